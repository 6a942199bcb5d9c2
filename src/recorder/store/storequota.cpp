// SPDX-License-Identifier: LGPL-2.1-or-later
#include "storequota_p.h"

#include "constants_p.h"
#include "eventname_p.h"
#include "eventnameclock_p.h"
#include "logging_p.h"
#include "storeclock_p.h"
#include "storestaging_p.h"
#include "uniquefd_p.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cstring>
#include <ctime>

#include <dirent.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using BrivonPrivate::StoreLimits;
using BrivonPrivate::UniqueFd;
using BrivonPrivate::StoreLedger::DayTotals;
using BrivonPrivate::StoreLedger::Ledger;
using BrivonPrivate::StoreQuota::Day;
using BrivonPrivate::StoreQuota::Removed;
using BrivonPrivate::StoreQuota::Usage;

namespace {

// A walk of more files than this leaves enough freed heap behind to hand back.
const qint64 g_trimAfterFiles = 10000;
// A running recorder shares its totals this often with the processes that start.
const qint64 g_saveEveryMs = 1000;

// Never destroyed: a recorder may prune while the process exits.
std::function<void(const QString &)> &beforeOpenDayHook()
{
    static auto *hook = new std::function<void(const QString &)>;
    return *hook;
}

bool isEventName(const char *name)
{
    return std::strncmp(name, BrivonPrivate::kEventPrefix, sizeof BrivonPrivate::kEventPrefix - 1)
        == 0;
}

void takeIdentity(DayTotals *totals, const struct stat &st)
{
    totals->inode = quint64(st.st_ino);
    totals->ctimeSec = qint64(st.st_ctim.tv_sec);
    totals->ctimeNsec = qint64(st.st_ctim.tv_nsec);
}

bool sameIdentity(const DayTotals &totals, const struct stat &st)
{
    return totals.inode == quint64(st.st_ino) && totals.ctimeSec == qint64(st.st_ctim.tv_sec)
        && totals.ctimeNsec == qint64(st.st_ctim.tv_nsec);
}

// A store entry that is a day directory of this user's, not followed if a link.
bool statOwnDay(int storeFd, const char *name, struct stat *st)
{
    return ::fstatat(storeFd, name, st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st->st_mode)
        && st->st_uid == ::geteuid();
}

// How one event file counts.
enum class Kind { Other, Counted, Linked };

Kind kindOf(const struct stat &st)
{
    if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
        return Kind::Other;
    return st.st_nlink == 1 ? Kind::Counted : Kind::Linked;
}

// Totals of one day from its files: one fstatat per event file. False when the
// directory can no longer be opened as one of this user's.
bool walkDay(int storeFd, Day *day, qint64 *visited)
{
    UniqueFd dayFd(BrivonPrivate::openOwnDirectoryAt(storeFd, day->totals.name.constData()));
    struct stat st;
    if (!dayFd.isOpen() || ::fstat(dayFd.get(), &st) != 0)
        return false;
    // Taken before the entries are read: a file added meanwhile moves the change
    // time past this one, and the next look walks the day again.
    DayTotals totals;
    totals.name = day->totals.name;
    takeIdentity(&totals, st);
    DIR *dir = ::fdopendir(::openat(dayFd.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir)
        return false;
    while (const struct dirent *entry = ::readdir(dir)) {
        if (!isEventName(entry->d_name))
            continue;
        ++*visited;
        struct stat file;
        if (::fstatat(dayFd.get(), entry->d_name, &file, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        switch (kindOf(file)) {
        case Kind::Counted:
            ++totals.files;
            totals.diskBytes += qint64(file.st_blocks) * 512;
            totals.apparentBytes += qint64(file.st_size);
            break;
        case Kind::Linked:
            ++totals.linkedFiles;
            break;
        case Kind::Other:
            break;
        }
    }
    ::closedir(dir);
    day->totals = totals;
    day->known = true;
    return true;
}

// The store's day directories, oldest first, with the totals of the reference
// list (a ledger) wherever the directory is unchanged since.
std::vector<Day> listDays(int storeFd, const std::vector<DayTotals> &reference)
{
    std::vector<Day> days;
    for (const QByteArray &name : BrivonPrivate::directoryEntries(storeFd)) {
        struct stat st;
        if (!BrivonPrivate::isDayName(name.constData())
            || !statOwnDay(storeFd, name.constData(), &st))
            continue;
        Day day;
        const auto it = std::lower_bound(reference.begin(), reference.end(), name,
            [](const DayTotals &t, const QByteArray &n) { return t.name < n; });
        if (it != reference.end() && it->name == name && sameIdentity(*it, st)) {
            day.totals = *it;
            day.known = true;
        } else {
            day.totals.name = name;
            takeIdentity(&day.totals, st);
        }
        days.push_back(day);
    }
    return days;
}

// Walks the days whose totals are not known; the number of files visited.
qint64 walkUnknown(int storeFd, std::vector<Day> *days)
{
    qint64 visited = 0;
    for (auto it = days->begin(); it != days->end();) {
        if (it->known || walkDay(storeFd, &*it, &visited))
            ++it;
        else
            it = days->erase(it);
    }
    return visited;
}

// A big walk's freed heap goes back to the system: an idle host keeps no more
// than it did before.
void trimAfter(qint64 visited)
{
    if (visited > g_trimAfterFiles)
        ::malloc_trim(0);
}

Usage usageOf(const std::vector<Day> &days)
{
    Usage usage;
    for (const Day &day : days) {
        ++usage.days;
        usage.files += int(day.totals.files);
        usage.linkedFiles += int(day.totals.linkedFiles);
        usage.bytes += day.totals.diskBytes;
        usage.apparentBytes += day.totals.apparentBytes;
    }
    return usage;
}

Ledger ledgerOf(const Ledger &header, const std::vector<Day> &days)
{
    Ledger ledger;
    ledger.storeDevice = header.storeDevice;
    ledger.storeInode = header.storeInode;
    ledger.anchor = header.anchor;
    for (const Day &day : days) {
        if (day.known)
            ledger.days.push_back(day.totals);
    }
    return ledger;
}

class Pruner
{
public:
    Pruner(const QString &storeDir, int storeFd) : m_storeDir(storeDir), m_storeFd(storeFd) { }

    Removed removed;

    // Removes the day's event files, oldest first, until the counted total is at
    // most target (all of them with a negative target); then the directory itself
    // when wholeDay is set and nothing else is left in it. True when the directory
    // went, or cannot be reached any more.
    bool removeFromDay(Day *day, qint64 *total, qint64 target, bool wholeDay)
    {
        const QString dayPath = QDir(m_storeDir).filePath(QString::fromLatin1(day->totals.name));
        if (beforeOpenDayHook())
            beforeOpenDayHook()(dayPath);
        UniqueFd dayFd(BrivonPrivate::openOwnDirectoryAt(m_storeFd, day->totals.name.constData()));
        if (!dayFd.isOpen())
            return true;
        QStringList files;
        // Each file as it is now, through the descriptor just opened: the entry may
        // have been replaced since the totals were taken.
        for (const QByteArray &name : BrivonPrivate::directoryEntries(dayFd.get())) {
            if (target >= 0 && *total <= target)
                break;
            if (!name.startsWith(BrivonPrivate::kEventPrefix))
                continue;
            struct stat st;
            if (::fstatat(dayFd.get(), name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            const Kind kind = kindOf(st);
            if (kind == Kind::Other || ::unlinkat(dayFd.get(), name.constData(), 0) != 0)
                continue;
            DayTotals &totals = day->totals;
            if (kind == Kind::Counted) {
                const qint64 disk = qint64(st.st_blocks) * 512;
                *total -= disk;
                removed.diskBytes += disk;
                totals.diskBytes = qMax<qint64>(0, totals.diskBytes - disk);
                totals.apparentBytes = qMax<qint64>(0, totals.apparentBytes - st.st_size);
                totals.files = qMax<qint64>(0, totals.files - 1);
            } else {
                totals.linkedFiles = qMax<qint64>(0, totals.linkedFiles - 1);
            }
            removed.bytes += st.st_size;
            ++removed.files;
            files.append(QDir(dayPath).filePath(QString::fromLatin1(name)));
        }
        if (wholeDay) {
            // The temporaries an older writer left in the day and nobody holds.
            BrivonPrivate::removeStaleTemporaries(
                dayFd.get(), BrivonPrivate::kStoreTemporaryPrefix);
            // Fails, and leaves the directory, when anything else is in it; a link
            // put in its place is not a directory and is not removed either.
            if (::unlinkat(m_storeFd, day->totals.name.constData(), AT_REMOVEDIR) == 0) {
                removed.paths.append(dayPath);
                return true;
            }
        }
        removed.paths.append(files);
        struct stat st;
        if (::fstat(dayFd.get(), &st) == 0)
            takeIdentity(&day->totals, st);
        return false;
    }

private:
    QString m_storeDir;
    int m_storeFd;
};

// Removes the days dated before the cutoff name, whole.
void removeDaysBefore(
    Pruner *pruner, std::vector<Day> *days, const QString &cutoff, const char *reason)
{
    qint64 total = 0;
    for (auto it = days->begin(); it != days->end();) {
        if (QString::fromLatin1(it->totals.name) >= cutoff) {
            ++it;
            continue;
        }
        qCInfo(BrivonPrivate::lcRecorder, "removing the day %s of the store: %s",
            it->totals.name.constData(), reason);
        if (pruner->removeFromDay(&*it, &total, -1, true))
            it = days->erase(it);
        else
            ++it;
    }
}

// The newest day up to upTo that holds events (or may: not walked yet).
QDate newestDayWithEvents(const std::vector<Day> &days, const QDate &upTo)
{
    for (auto it = days.rbegin(); it != days.rend(); ++it) {
        const QDate date = BrivonPrivate::dateOfDayName(QString::fromLatin1(it->totals.name));
        if (date <= upTo && (!it->known || it->totals.files + it->totals.linkedFiles > 0))
            return date;
    }
    return QDate();
}

// A time within the newest day holding events, for a boot's first judgement of the
// clock: that day's directory's change time, kept within the day its name gives.
qint64 storeNewestSec(const std::vector<Day> &days)
{
    const QDate newest = newestDayWithEvents(days, QDate(9999, 12, 31));
    if (!newest.isValid())
        return 0;
    const qint64 start = BrivonPrivate::StoreClock::dayStart(newest);
    const qint64 end = BrivonPrivate::StoreClock::dayStart(newest.addDays(1)) - 1;
    for (const Day &day : days) {
        if (BrivonPrivate::dateOfDayName(QString::fromLatin1(day.totals.name)) == newest)
            return qBound(start, day.totals.ctimeSec, end);
    }
    return start;
}

void removeByAge(Pruner *pruner, std::vector<Day> *days, const QDate &today, int maxAgeDays)
{
    const QDate newest = newestDayWithEvents(*days, today);
    const QDate reference = newest.isValid() ? qMin(today, newest) : today;
    const QByteArray reason = "older than " + QByteArray::number(maxAgeDays) + " days before "
        + BrivonPrivate::dayNameOf(reference).toLatin1();
    removeDaysBefore(
        pruner, days, BrivonPrivate::dayNameOf(reference.addDays(-maxAgeDays)), reason.constData());
}

// The size limit over days whose totals are all known.
void removeBySize(
    Pruner *pruner, std::vector<Day> *days, const StoreLimits &limits, const QString &keepDay)
{
    qint64 total = usageOf(*days).bytes;
    if (total <= limits.maxStoreBytes)
        return;
    const qint64 target = limits.maxStoreBytes / 10 * 9;
    const int filesBefore = pruner->removed.files;
    const qint64 diskBefore = pruner->removed.diskBytes;
    for (auto it = days->begin(); it != days->end() && total > target;) {
        const bool whole = total - it->totals.diskBytes >= target
            && QString::fromLatin1(it->totals.name) != keepDay;
        if (pruner->removeFromDay(&*it, &total, whole ? -1 : target, whole))
            it = days->erase(it);
        else
            ++it;
    }
    qCInfo(BrivonPrivate::lcRecorder,
        "removed %d event files (%lld bytes on disk), the oldest: the store passed its "
        "limit of %lld bytes",
        pruner->removed.files - filesBefore,
        static_cast<long long>(pruner->removed.diskBytes - diskBefore),
        static_cast<long long>(limits.maxStoreBytes));
}

int openStore(const QString &storeDir)
{
    bool unsafe = false;
    return BrivonPrivate::openStoreDirectory(storeDir, false, &unsafe);
}

// The store's descriptor: the one given (a recorder's writer holds it open, checked),
// or one opened here, kept in *own.
int storeDescriptor(const QString &storeDir, int given, UniqueFd *own)
{
    if (given >= 0)
        return given;
    own->reset(openStore(storeDir));
    return own->get();
}

// The day directory's status in the store, not following a link.
bool statDay(int storeFd, const QByteArray &name, struct stat *st)
{
    return storeFd >= 0 && ::fstatat(storeFd, name.constData(), st, AT_SYMLINK_NOFOLLOW) == 0;
}

// The store's days with the ledger's totals where they still hold; header gets
// the store's identity and the ledger's clock anchor.
std::vector<Day> openView(const QString &storeDir, int storeFd, Ledger *header)
{
    Ledger ledger = BrivonPrivate::StoreLedger::load(BrivonPrivate::StoreLedger::pathFor(storeDir));
    struct stat st;
    if (::fstat(storeFd, &st) != 0)
        return {};
    if (ledger.storeDevice != quint64(st.st_dev) || ledger.storeInode != quint64(st.st_ino))
        ledger.days.clear();
    header->storeDevice = quint64(st.st_dev);
    header->storeInode = quint64(st.st_ino);
    header->anchor = ledger.anchor;
    return listDays(storeFd, ledger.days);
}

void saveView(const QString &storeDir, const Ledger &header, const std::vector<Day> &days)
{
    BrivonPrivate::StoreLedger::save(
        BrivonPrivate::StoreLedger::pathFor(storeDir), ledgerOf(header, days));
}

// The day ages count from, by the clock rule; the anchor in header moves on.
QDate judgedDay(Ledger *header, const std::vector<Day> &days, bool *logged)
{
    const BrivonPrivate::StoreClock::Judgement judgement = BrivonPrivate::StoreClock::judge(
        header->anchor, BrivonPrivate::StoreClock::bootId(), BrivonPrivate::StoreClock::bootNs(),
        qint64(::time(nullptr)), storeNewestSec(days), &header->anchor);
    const QDate day = BrivonPrivate::StoreClock::localDay(judgement.trustedSec);
    if (judgement.aheadSec > 0 && !(logged && *logged)) {
        qCWarning(BrivonPrivate::lcRecorder,
            "the wall clock is %lld days ahead of what this boot's clock and the store "
            "allow; ages in the store count from %s",
            static_cast<long long>((judgement.aheadSec + 12 * 60 * 60) / (24 * 60 * 60)),
            qPrintable(BrivonPrivate::dayNameOf(day)));
        if (logged)
            *logged = true;
    }
    return day;
}

} // namespace

namespace BrivonPrivate::StoreQuota {

void setBeforeOpenDayHook(std::function<void(const QString &)> hook)
{
    beforeOpenDayHook() = std::move(hook);
}

Usage measure(const QString &storeDir)
{
    UniqueFd storeFd(openStore(storeDir));
    if (!storeFd.isOpen())
        return Usage();
    Ledger header;
    std::vector<Day> days = openView(storeDir, storeFd.get(), &header);
    const qint64 visited = walkUnknown(storeFd.get(), &days);
    if (visited > 0)
        saveView(storeDir, header, days);
    const Usage usage = usageOf(days);
    days.clear();
    days.shrink_to_fit();
    trimAfter(visited);
    return usage;
}

QDate referenceDay(const QString &storeDir)
{
    UniqueFd storeFd(openStore(storeDir));
    if (!storeFd.isOpen())
        return StoreClock::localDay(qint64(::time(nullptr)));
    Ledger header;
    const std::vector<Day> days = openView(storeDir, storeFd.get(), &header);
    const QDate day = judgedDay(&header, days, nullptr);
    saveView(storeDir, header, days);
    return day;
}

Removed removeOlderThan(const QString &storeDir, int days, const QDate &today)
{
    UniqueFd storeFd(openStore(storeDir));
    if (!storeFd.isOpen())
        return Removed();
    Ledger header;
    std::vector<Day> view = openView(storeDir, storeFd.get(), &header);
    Pruner pruner(storeDir, storeFd.get());
    const QByteArray reason = "older than " + QByteArray::number(days) + " days, as asked";
    removeDaysBefore(&pruner, &view, dayNameOf(today.addDays(-days)), reason.constData());
    saveView(storeDir, header, view);
    return pruner.removed;
}

Removed enforce(const QString &storeDir, const StoreLimits &limits, const QDate &today,
    const QString &keepDay, Usage *after)
{
    UniqueFd storeFd(openStore(storeDir));
    if (!storeFd.isOpen())
        return Removed();
    Ledger header;
    std::vector<Day> days = openView(storeDir, storeFd.get(), &header);
    const qint64 visited = walkUnknown(storeFd.get(), &days);
    Pruner pruner(storeDir, storeFd.get());
    removeByAge(&pruner, &days, today, limits.maxAgeDays);
    removeBySize(&pruner, &days, limits, keepDay);
    saveView(storeDir, header, days);
    if (after)
        *after = usageOf(days);
    days.clear();
    days.shrink_to_fit();
    trimAfter(visited);
    return pruner.removed;
}

Tracker::Tracker(const StoreLimits &limits) : m_limits(limits) { }

Tracker::~Tracker()
{
    if (m_unsaved)
        saveLedger();
}

Day *Tracker::dayNamed(const QByteArray &name)
{
    const auto it = std::lower_bound(m_days.begin(), m_days.end(), name,
        [](const Day &d, const QByteArray &n) { return d.totals.name < n; });
    return it != m_days.end() && it->totals.name == name ? &*it : nullptr;
}

QDate Tracker::trustedDay()
{
    m_unsaved = true;
    return judgedDay(&m_header, m_days, &m_clockLogged);
}

void Tracker::saveLedger()
{
    if (!m_ledgerPath.isEmpty())
        StoreLedger::save(m_ledgerPath, ledgerOf(m_header, m_days));
    m_unsaved = false;
    m_savedAtMs = monotonicMs();
}

void Tracker::prepare(const QString &storeDir, int givenStoreFd)
{
    m_storeDir = storeDir;
    m_ledgerPath = StoreLedger::pathFor(storeDir);
    m_day = dayNameOf(StoreClock::localDay(qint64(::time(nullptr))));
    m_sinceCheck = 0;
    UniqueFd own;
    const int storeFd = storeDescriptor(storeDir, givenStoreFd, &own);
    if (storeFd < 0) {
        m_days.clear();
        m_total = 0;
        m_checkDue = true;
        return;
    }
    struct stat st;
    if (::fstat(storeFd, &st) == 0 && st.st_blksize > 0)
        m_blockSize = qint64(st.st_blksize);
    m_days = openView(storeDir, storeFd, &m_header);
    // Only what needs no walk: the ages, and the size when every day is known.
    // Changed days are walked at the first check, after the first events are down.
    Pruner pruner(storeDir, storeFd);
    removeByAge(&pruner, &m_days, trustedDay(), m_limits.maxAgeDays);
    m_checkDue = std::any_of(m_days.begin(), m_days.end(), [](const Day &d) { return !d.known; });
    if (!m_checkDue)
        removeBySize(&pruner, &m_days, m_limits, m_day);
    m_total = usageOf(m_days).bytes;
    saveLedger();
}

void Tracker::beforeWrite(const QString &storeDir, int givenStoreFd)
{
    if (storeDir != m_storeDir) {
        prepare(storeDir, givenStoreFd);
        return;
    }
    const QByteArray name = dayNameOf(StoreClock::localDay(qint64(::time(nullptr)))).toLatin1();
    Day *day = dayNamed(name);
    if (!day || !day->known)
        return;
    // Changed since this recorder last wrote into it: another process wrote too.
    UniqueFd own;
    struct stat st;
    if (!statDay(storeDescriptor(storeDir, givenStoreFd, &own), name, &st)
        || !sameIdentity(day->totals, st))
        day->known = false;
}

void Tracker::added(
    const QString &storeDir, const QString &dayName, const QVector<qint64> &sizes, int givenStoreFd)
{
    if (storeDir != m_storeDir) {
        prepare(storeDir, givenStoreFd);
        check(dayName, givenStoreFd);
        return;
    }
    const QByteArray name = dayName.toLatin1();
    Day *day = dayNamed(name);
    if (!day) {
        Day fresh;
        fresh.totals.name = name;
        const auto at = std::lower_bound(m_days.begin(), m_days.end(), name,
            [](const Day &d, const QByteArray &n) { return d.totals.name < n; });
        day = &*m_days.insert(at, fresh);
        m_checkDue = true;
    }
    qint64 disk = 0;
    for (qint64 size : sizes) {
        const qint64 blocks = (size + m_blockSize - 1) / m_blockSize * m_blockSize;
        disk += blocks;
        day->totals.diskBytes += blocks;
        day->totals.apparentBytes += size;
        ++day->totals.files;
    }
    if (day->known) {
        UniqueFd own;
        struct stat st;
        if (statDay(storeDescriptor(storeDir, givenStoreFd, &own), name, &st))
            takeIdentity(&day->totals, st);
        else
            day->known = false;
    }
    m_total += disk;
    m_sinceCheck += disk;
    m_unsaved = true;
    if (m_checkDue || dayName != m_day || m_total > m_limits.maxStoreBytes
        || m_sinceCheck >= m_limits.maxStoreBytes / 20)
        check(dayName, givenStoreFd);
    else if (monotonicMs() - m_savedAtMs >= g_saveEveryMs)
        saveLedger();
}

void Tracker::check(const QString &dayName, int givenStoreFd)
{
    m_day = dayName;
    m_sinceCheck = 0;
    m_checkDue = false;
    UniqueFd own;
    const int storeFd = storeDescriptor(m_storeDir, givenStoreFd, &own);
    if (storeFd < 0) {
        m_days.clear();
        m_total = 0;
        return;
    }
    std::vector<DayTotals> known;
    for (const Day &day : m_days) {
        if (day.known)
            known.push_back(day.totals);
    }
    m_days = listDays(storeFd, known);
    known.clear();
    const qint64 visited = walkUnknown(storeFd, &m_days);
    Pruner pruner(m_storeDir, storeFd);
    removeByAge(&pruner, &m_days, trustedDay(), m_limits.maxAgeDays);
    removeBySize(&pruner, &m_days, m_limits, dayName);
    m_total = usageOf(m_days).bytes;
    saveLedger();
    trimAfter(visited);
}

} // namespace BrivonPrivate::StoreQuota
