// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef BRIVON_EVENTNAME_P_H
#define BRIVON_EVENTNAME_P_H

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QtGlobal>

// The store's names and days, for every part that makes, reads or prunes it (the
// recorder, its limits, the usage-data page and the tool): event file names, the
// day directories' "yyyy-MM-dd" and the one check of a day name.
namespace BrivonPrivate {

// What every event file's name begins with.
constexpr char kEventPrefix[] = "event-";

// The names of an event written at a moment: its day directory "yyyy-MM-dd" and
// its file "event-yyyy-MM-dd-hh-mm-ss-zzz", both in local time, from one
// conversion of the time.
struct EventName
{
    char day[11];
    char file[30];
};

EventName eventNameAt(qint64 msecsSinceEpoch);

// The time of an event file name of the form above, in milliseconds since the
// epoch (local time); -1 when the name is not of that form.
qint64 parseEventName(const char *fileName);

// True for a name of the form "yyyy-MM-dd" naming a real date (years 0001 to 9999).
bool isDayName(const char *name);
bool isDayName(const QString &name);

// The name of a day directory, yyyy-MM-dd, and the date a name stands for
// (invalid for any other name).
QString dayNameOf(const QDate &date);
QDate dateOfDayName(const QString &name);

} // namespace BrivonPrivate

#endif
