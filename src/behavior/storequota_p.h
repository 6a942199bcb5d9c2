// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef BRIVON_STOREQUOTA_P_H
#define BRIVON_STOREQUOTA_P_H

#include "storelimits_p.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>

// Keeps the store directory within its limits. Only what the recorder itself makes
// is ever removed: day directories named yyyy-MM-dd, the "event-" files in them
// and the temporaries a killed writer left there. Every entry is reached through
// descriptors of directories opened without following links, so an entry swapped
// for a link is never followed.
namespace BrivonPrivate::StoreQuota {

// What a walk of the store found.
struct Usage
{
    qint64 bytes = 0; // sizes of the event files
    int files = 0; // event files
    int days = 0; // day directories
};

// What a prune removed: day directories and single event files, by path.
struct Removed
{
    QStringList paths;
    qint64 bytes = 0;
    int files = 0;
};

// The name of a day directory, yyyy-MM-dd, and the date a name stands for
// (invalid for any other name).
QString dayNameOf(const QDate &date);
QDate dateOfDayName(const QString &name);

Usage measure(const QString &storeDir);

// Removes the day directories dated before today minus the given number of days.
Removed removeOlderThan(const QString &storeDir, int days, const QDate &today);

// Applies the limits: days past the age limit go; then, when the event files
// together pass the size limit, the oldest days and then the oldest files of the
// oldest remaining day go until they are within 90 % of it. The day directory
// named keepDay is never removed itself, only emptied of its oldest files.
Removed enforce(const QString &storeDir, const StoreLimits &limits, const QDate &today,
    const QString &keepDay, Usage *after = nullptr);

// Called with the path of each day directory just before a prune opens it; lets
// the tests change the store at that moment.
void setBeforeOpenDayHook(std::function<void(const QString &)> hook);

// The recorder's running view of its store: one walk when the store is prepared,
// then the size of each event written, with a new walk only when the limit is
// passed, the day changes, or a twentieth of the limit was written since the last
// walk (which brings in what other processes wrote to the store).
class Tracker
{
public:
    explicit Tracker(const StoreLimits &limits);

    const StoreLimits &limits() const { return m_limits; }
    // False for an event whose JSON is too large to be written at all.
    bool admits(qint64 eventBytes) const { return eventBytes <= m_limits.maxEventBytes; }

    void prepare(const QString &storeDir);
    void added(const QString &storeDir, const QString &dayName, qint64 bytes);

    qint64 total() const { return m_total; }

private:
    void enforceNow(const QString &storeDir, const QString &dayName);

    StoreLimits m_limits;
    qint64 m_total = 0;
    qint64 m_sinceWalk = 0;
    QString m_day;
};

} // namespace BrivonPrivate::StoreQuota

#endif
