// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef BRIVON_EVENTNAME_P_H
#define BRIVON_EVENTNAME_P_H

#include <QByteArray>
#include <QtGlobal>

namespace BrivonPrivate {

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

// True for a name of the form "yyyy-MM-dd" naming a real date.
bool isDayName(const char *name);

} // namespace BrivonPrivate

#endif
