// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef BRIVON_STOREQUOTA_P_H
#define BRIVON_STOREQUOTA_P_H

#include "eventname_p.h"
#include "storeledger_p.h"
#include "storelimits_p.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <vector>

// Keeps the store directory within its limits. Only what the recorder itself makes
// is ever removed: day directories named yyyy-MM-dd, the "event-" files in them
// and the temporaries a killed writer left there. Every entry is reached through
// descriptors of directories opened without following links, so an entry swapped
// for a link is never followed.
//
// What counts: this user's own regular "event-" files with one link, by the
// blocks they hold (st_blocks), so that the limit bounds the disk the store takes
// and a sparse file (apparent size 1 TiB, no blocks) weighs what it costs. A file
// of this user's with further links is not counted: removing its name in the
// store frees nothing while another name holds it, and that other name (another
// user's hard link, or a file of the person's own linked into the store) is not
// the store's to remove. The prune still removes the store's name of it with its
// day, so nothing the person pruned stays reachable through the store.
//
// Totals come from the ledger (per-day totals kept outside the store) where a day
// directory is unchanged since, and from one fstatat per file of the days that
// changed.
namespace BrivonPrivate::StoreQuota {

// What the store holds.
struct Usage
{
    qint64 bytes = 0; // disk the counted event files take: what the size limit counts
    qint64 apparentBytes = 0; // their sizes
    int files = 0; // counted event files
    int linkedFiles = 0; // this user's event files with more than one link, not counted
    int days = 0; // day directories
};

// What a prune removed: day directories and single event files, by path.
struct Removed
{
    QStringList paths;
    qint64 bytes = 0; // sizes of the removed event files
    qint64 diskBytes = 0; // the disk they took, of those counted
    int files = 0;
};

Usage measure(const QString &storeDir);

// The day the age limit counts from: today by the wall clock, unless the clock is
// ahead of what this boot's clock and the store allow (see storeclock_p.h).
QDate referenceDay(const QString &storeDir);

// Removes the day directories dated before today minus the given number of days.
Removed removeOlderThan(const QString &storeDir, int days, const QDate &today);

// Applies the limits: days past the age limit go; then, when the event files
// together pass the size limit, the oldest days and then the oldest files of the
// oldest remaining day go until they are within 90 % of it. The day directory
// named keepDay is never removed itself, only emptied of its oldest files.
// Ages count from today, but never from a day later than the newest day the
// store holds events of: a clock far ahead of everything in the store removes
// nothing by age.
Removed enforce(const QString &storeDir, const StoreLimits &limits, const QDate &today,
    const QString &keepDay, Usage *after = nullptr);

// Called with the path of each day directory just before a prune opens it; lets
// the tests change the store at that moment.
void setBeforeOpenDayHook(std::function<void(const QString &)> hook);

// One day directory as the store's view holds it.
struct Day
{
    StoreLedger::DayTotals totals;
    bool known = false; // totals match the directory as it was last seen
};

// The recorder's running view of its store. Preparing reads the ledger and checks
// each day directory's inode and change time (one fstatat a day, no walk of the
// files); a changed day is walked once, after the first events are written. Then
// each group written adds its files' sizes; a day directory whose change time
// moved between two groups (another process wrote into it) is walked again at the
// next check, which comes when the limit is passed, the day changes, or a
// twentieth of the limit was written since the last. Inside a recorder the store
// is the writer's descriptor (storeFd), checked when the writer opened it; without
// one (-1) each step opens the store itself, as measure() and enforce() do.
class Tracker
{
public:
    explicit Tracker(const StoreLimits &limits);
    ~Tracker();

    const StoreLimits &limits() const { return m_limits; }
    // False for an event whose JSON is too large to be written at all.
    bool admits(qint64 eventBytes) const { return eventBytes <= m_limits.maxEventBytes; }

    void prepare(const QString &storeDir, int storeFd = -1);
    // Just before a group is written into the store.
    void beforeWrite(const QString &storeDir, int storeFd = -1);
    // After a group was named: the sizes of its files in the day directory.
    void added(const QString &storeDir, const QString &dayName, const QVector<qint64> &sizes,
        int storeFd = -1);

    qint64 total() const { return m_total; }

private:
    Tracker(const Tracker &) = delete;
    Tracker &operator=(const Tracker &) = delete;

    QDate trustedDay();
    void check(const QString &dayName, int storeFd);
    void saveLedger();
    Day *dayNamed(const QByteArray &name);

    StoreLimits m_limits;
    QString m_storeDir;
    QString m_ledgerPath;
    StoreLedger::Ledger m_header; // the store's identity and the clock anchor
    std::vector<Day> m_days;
    qint64 m_total = 0;
    qint64 m_sinceCheck = 0;
    qint64 m_blockSize = 4096;
    qint64 m_savedAtMs = 0;
    bool m_checkDue = false;
    bool m_unsaved = false;
    bool m_clockLogged = false;
    QString m_day;
};

} // namespace BrivonPrivate::StoreQuota

#endif
