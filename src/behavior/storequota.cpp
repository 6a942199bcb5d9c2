// SPDX-License-Identifier: LGPL-2.1-or-later
#include "storequota_p.h"

#include "constants_p.h"
#include "storedirectory_p.h"
#include "storestaging_p.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <ctime>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char g_eventPrefix[] = "event-";

// Never destroyed: a recorder may prune while the process exits.
std::function<void(const QString &)> &beforeOpenDayHook()
{
    static auto *hook = new std::function<void(const QString &)>;
    return *hook;
}

// A descriptor closed when it goes.
class Fd
{
public:
    explicit Fd(int fd = -1) : m_fd(fd) { }
    ~Fd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    int get() const { return m_fd; }
    bool isOpen() const { return m_fd >= 0; }

private:
    int m_fd;
};

bool isDayName(const QByteArray &name)
{
    return BrivonPrivate::StoreQuota::dateOfDayName(QString::fromLatin1(name)).isValid();
}

struct EventFile
{
    QByteArray name;
    qint64 size;
};

struct Day
{
    QByteArray name;
    std::vector<EventFile> files; // oldest first: the names carry the time of writing
    qint64 bytes = 0;
};

// The event files of one open day directory.
void readDay(int dayFd, Day *day)
{
    for (const QByteArray &name : BrivonPrivate::directoryEntries(dayFd)) {
        if (!name.startsWith(g_eventPrefix))
            continue;
        struct stat st;
        if (::fstatat(dayFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0
            || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
            continue;
        day->files.push_back({ name, static_cast<qint64>(st.st_size) });
        day->bytes += st.st_size;
    }
}

// The day directories of the store, oldest first, each with its event files.
std::vector<Day> readStore(int storeFd)
{
    std::vector<Day> days;
    for (const QByteArray &name : BrivonPrivate::directoryEntries(storeFd)) {
        if (!isDayName(name))
            continue;
        Fd dayFd(BrivonPrivate::openOwnDirectoryAt(storeFd, name.constData()));
        if (!dayFd.isOpen())
            continue;
        Day day;
        day.name = name;
        readDay(dayFd.get(), &day);
        days.push_back(std::move(day));
    }
    return days;
}

// Removes the temporaries an older writer left in the day and nobody holds.
void removeStaleTemporaries(int dayFd)
{
    const qint64 now = ::time(nullptr);
    for (const QByteArray &name : BrivonPrivate::directoryEntries(dayFd)) {
        if (name.startsWith(BrivonPrivate::kStoreTemporaryPrefix))
            BrivonPrivate::removeIfStaleTemporary(dayFd, name.constData(), now);
    }
}

class Pruner
{
public:
    Pruner(const QString &storeDir, int storeFd) : m_storeDir(storeDir), m_storeFd(storeFd) { }

    BrivonPrivate::StoreQuota::Removed removed;

    // Removes the day's event files, oldest first, until the total is at most
    // target (all of them with a negative target); then the directory itself when
    // wholeDay is set and nothing else is left in it.
    void removeFromDay(const Day &day, qint64 *total, qint64 target, bool wholeDay)
    {
        const QString dayPath = QDir(m_storeDir).filePath(QString::fromLatin1(day.name));
        if (beforeOpenDayHook())
            beforeOpenDayHook()(dayPath);
        Fd dayFd(BrivonPrivate::openOwnDirectoryAt(m_storeFd, day.name.constData()));
        if (!dayFd.isOpen())
            return;
        // Sizes as they are now, through the descriptor just opened: the entry may
        // have been replaced since the store was read.
        Day now;
        readDay(dayFd.get(), &now);
        QStringList files;
        for (const EventFile &file : now.files) {
            if (target >= 0 && *total <= target)
                break;
            if (::unlinkat(dayFd.get(), file.name.constData(), 0) != 0)
                continue;
            *total -= file.size;
            removed.bytes += file.size;
            ++removed.files;
            files.append(QDir(dayPath).filePath(QString::fromLatin1(file.name)));
        }
        if (wholeDay) {
            removeStaleTemporaries(dayFd.get());
            // Fails, and leaves the directory, when anything else is in it; a link
            // put in its place is not a directory and is not removed either.
            if (::unlinkat(m_storeFd, day.name.constData(), AT_REMOVEDIR) == 0) {
                removed.paths.append(dayPath);
                return;
            }
        }
        removed.paths.append(files);
    }

private:
    QString m_storeDir;
    int m_storeFd;
};

// Removes the days of the list dated before oldestKept; true when there was one,
// so that the list no longer shows the store.
bool removeDaysBefore(Pruner *pruner, const std::vector<Day> &days, const QString &oldestKept)
{
    bool any = false;
    qint64 total = 0;
    for (const Day &day : days) {
        if (QString::fromLatin1(day.name) < oldestKept) {
            pruner->removeFromDay(day, &total, -1, true);
            any = true;
        }
    }
    return any;
}

int openStore(const QString &storeDir)
{
    return BrivonPrivate::openOwnDirectoryAt(AT_FDCWD, QFile::encodeName(storeDir).constData());
}

BrivonPrivate::StoreQuota::Usage usageOf(const std::vector<Day> &days)
{
    BrivonPrivate::StoreQuota::Usage usage;
    for (const Day &day : days) {
        ++usage.days;
        usage.files += static_cast<int>(day.files.size());
        usage.bytes += day.bytes;
    }
    return usage;
}

} // namespace

namespace BrivonPrivate::StoreQuota {

// By hand rather than through QDate's formats: the recorder may drain its queue
// while the process exits, after the locale data those use is gone.
QString dayNameOf(const QDate &date)
{
    return QString::asprintf("%04d-%02d-%02d", date.year(), date.month(), date.day());
}

QDate dateOfDayName(const QString &name)
{
    if (name.size() != 10 || name.at(4) != QLatin1Char('-') || name.at(7) != QLatin1Char('-'))
        return QDate();
    for (int i : { 0, 1, 2, 3, 5, 6, 8, 9 }) {
        if (name.at(i) < QLatin1Char('0') || name.at(i) > QLatin1Char('9'))
            return QDate();
    }
    return QDate(name.leftRef(4).toInt(), name.midRef(5, 2).toInt(), name.midRef(8, 2).toInt());
}

void setBeforeOpenDayHook(std::function<void(const QString &)> hook)
{
    beforeOpenDayHook() = std::move(hook);
}

Usage measure(const QString &storeDir)
{
    Fd storeFd(openStore(storeDir));
    if (!storeFd.isOpen())
        return Usage();
    return usageOf(readStore(storeFd.get()));
}

Removed removeOlderThan(const QString &storeDir, int days, const QDate &today)
{
    Fd storeFd(openStore(storeDir));
    if (!storeFd.isOpen())
        return Removed();
    Pruner pruner(storeDir, storeFd.get());
    removeDaysBefore(&pruner, readStore(storeFd.get()), dayNameOf(today.addDays(-days)));
    return pruner.removed;
}

Removed enforce(const QString &storeDir, const StoreLimits &limits, const QDate &today,
    const QString &keepDay, Usage *after)
{
    Fd storeFd(openStore(storeDir));
    if (!storeFd.isOpen())
        return Removed();
    Pruner pruner(storeDir, storeFd.get());
    std::vector<Day> days = readStore(storeFd.get());
    if (removeDaysBefore(&pruner, days, dayNameOf(today.addDays(-limits.maxAgeDays))))
        days = readStore(storeFd.get());
    qint64 total = usageOf(days).bytes;
    const bool overLimit = total > limits.maxStoreBytes;
    if (overLimit) {
        const qint64 target = limits.maxStoreBytes / 10 * 9;
        for (const Day &day : days) {
            if (total <= target)
                break;
            const bool whole
                = total - day.bytes >= target && QString::fromLatin1(day.name) != keepDay;
            pruner.removeFromDay(day, &total, whole ? -1 : target, whole);
        }
    }
    if (after)
        *after = usageOf(overLimit ? readStore(storeFd.get()) : days);
    return pruner.removed;
}

Tracker::Tracker(const StoreLimits &limits) : m_limits(limits) { }

void Tracker::prepare(const QString &storeDir)
{
    enforceNow(storeDir, dayNameOf(QDate::currentDate()));
}

void Tracker::added(const QString &storeDir, const QString &dayName, qint64 bytes)
{
    m_total += bytes;
    m_sinceWalk += bytes;
    if (dayName != m_day || m_total > m_limits.maxStoreBytes
        || m_sinceWalk >= m_limits.maxStoreBytes / 20)
        enforceNow(storeDir, dayName);
}

void Tracker::enforceNow(const QString &storeDir, const QString &dayName)
{
    const QDate day = dateOfDayName(dayName);
    Usage after;
    enforce(storeDir, m_limits, day.isValid() ? day : QDate::currentDate(), dayName, &after);
    m_total = after.bytes;
    m_sinceWalk = 0;
    m_day = dayName;
}

} // namespace BrivonPrivate::StoreQuota
