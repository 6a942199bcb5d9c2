// SPDX-License-Identifier: LGPL-2.1-or-later
#include "storewriter_p.h"

#include "FileUtils.h"
#include "constants_p.h"
#include "eventname_p.h"
#include "eventnameclock_p.h"
#include "fdwrite_p.h"
#include "logging_p.h"
#include "storedirectory_p.h"

#include <QAtomicInteger>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using BrivonPrivate::monotonicMs;
using BrivonPrivate::Outcome;
using BrivonPrivate::wallMs;

// A temporary of a live writer lives for one group commit; this old, it is left over
// whatever its process id says (process ids are reused).
const qint64 g_staleTemporarySeconds = 3600;
// How often a store or a day directory that could not be used is tried again.
const qint64 g_retryMs = 1000;
// The local time zone is looked up again this often, not for every event.
const qint64 g_timeZoneRefreshMs = 60 * 1000;

enum Cause { CauseStore = 1, CauseDay, CauseStage, CauseSync, CauseRename, CauseRemade };

// Names are unique within the process, across every recorder and store.
QMutex g_clockMutex;
BrivonPrivate::EventNameClock g_clock;
qint64 g_lastTimeZoneRefresh = -g_timeZoneRefreshMs;
QAtomicInteger<quint64> g_temporarySequence;

BrivonPrivate::EventName nextName()
{
    QMutexLocker locker(&g_clockMutex);
    const qint64 mono = monotonicMs();
    if (mono - g_lastTimeZoneRefresh >= g_timeZoneRefreshMs) {
        ::tzset();
        g_lastTimeZoneRefresh = mono;
    }
    return BrivonPrivate::eventNameAt(g_clock.next(wallMs(), mono));
}

void raiseNames(qint64 ms)
{
    QMutexLocker locker(&g_clockMutex);
    g_clock.raiseTo(ms);
}

QByteArray temporaryName()
{
    char name[64];
    std::snprintf(name, sizeof name, "%s%d-%llu", BrivonPrivate::kStoreTemporaryPrefix,
        int(::getpid()),
        static_cast<unsigned long long>(g_temporarySequence.fetchAndAddRelaxed(1)));
    return QByteArray(name);
}

// The process id a temporary's name carries, or 0 for a name without one.
int temporaryPid(const char *name)
{
    const char *p = name + sizeof BrivonPrivate::kStoreTemporaryPrefix - 1;
    char *end = nullptr;
    const long pid = std::strtol(p, &end, 10);
    return (end != p && *end == '-' && pid > 0) ? int(pid) : 0;
}

// Removes a temporary that no live writer holds: not locked (as older writers
// locked theirs), and of a process that is gone, or old.
void removeIfStale(int dirFd, const char *name)
{
    const int fd = ::openat(dirFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat st;
    bool stale = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid()
        && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (stale) {
        const int pid = temporaryPid(name);
        const bool old = std::time(nullptr) - st.st_mtime > g_staleTemporarySeconds;
        if (pid > 0 && !old)
            stale = ::kill(pid, 0) != 0 && errno == ESRCH;
    }
    if (stale)
        ::unlinkat(dirFd, name, 0);
    ::close(fd);
}

bool isTemporary(const QByteArray &name)
{
    return name.startsWith(BrivonPrivate::kStoreTemporaryPrefix);
}

// Sweeps the store and its day directories of left-over temporaries; returns the
// time of the newest event name in the newest day directory of this user.
qint64 sweepStore(int storeFd)
{
    std::vector<QByteArray> days;
    for (const QByteArray &name : BrivonPrivate::directoryEntries(storeFd)) {
        if (isTemporary(name))
            removeIfStale(storeFd, name.constData());
        else if (BrivonPrivate::isDayName(name.constData()))
            days.push_back(name);
    }
    qint64 newest = 0;
    for (auto it = days.rbegin(); it != days.rend(); ++it) {
        const int dayFd = BrivonPrivate::openOwnDirectoryAt(storeFd, it->constData());
        if (dayFd < 0)
            continue;
        const bool newestDay = newest == 0;
        for (const QByteArray &name : BrivonPrivate::directoryEntries(dayFd)) {
            if (isTemporary(name))
                removeIfStale(dayFd, name.constData());
            else if (newestDay)
                newest = std::max(newest, BrivonPrivate::parseEventName(name.constData()));
        }
        if (newest == 0)
            newest = -1; // only the newest day of this user counts, even without events
        ::close(dayFd);
    }
    return newest;
}

// Writable by everybody as documented; the sticky bit keeps other users from
// removing or replacing this user's entries. Only on this user's own directory.
void shareStore(int storeFd)
{
    struct stat st;
    if (::fstat(storeFd, &st) == 0 && (st.st_mode & 07777) != 01777)
        ::fchmod(storeFd, 01777);
}

bool syncDirectory(int fd)
{
    return ::fsync(fd) == 0 || errno == EINVAL || errno == EROFS;
}

// Renames without replacing an existing entry; file systems without that rename
// get a new link instead, which fails on an existing name too.
bool renameNoReplace(int fromDir, const char *from, int toDir, const char *to)
{
    if (::renameat2(fromDir, from, toDir, to, RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return false;
    if (::linkat(fromDir, from, toDir, to, 0) != 0)
        return false;
    ::unlinkat(fromDir, from, 0);
    return true;
}

// Writes bytes into a fresh temporary of dirFd; its name on success.
QByteArray writeTemporary(int dirFd, const QByteArray &bytes, bool *ok)
{
    const QByteArray name = temporaryName();
    *ok = false;
    const int fd = ::openat(
        dirFd, name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return name;
    bool written = BrivonPrivate::writeAllChecked(fd, bytes);
    // Readable by the product's other programs, as every text file of the library.
    if (written && ::fchmod(fd, 0666) != 0)
        written = false;
    const int saved = errno;
    if (::close(fd) != 0)
        written = false;
    else
        errno = saved;
    if (!written) {
        const int failure = errno;
        ::unlinkat(dirFd, name.constData(), 0);
        errno = failure;
        return name;
    }
    *ok = true;
    return name;
}

QString errorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

namespace BrivonPrivate {

QByteArray initialCommonInfo()
{
    return QByteArrayLiteral("userName=");
}

int openStoreDirectory(const QString &path, bool create, bool *unsafe, bool *created)
{
    *unsafe = false;
    if (created)
        *created = false;
    const QByteArray name = QFile::encodeName(path);
    if (name.isEmpty())
        return -1;
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int fd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) {
            if (BrivonPrivate::isOwnDirectory(fd))
                return fd;
            ::close(fd);
            *unsafe = true;
            return -1;
        }
        // A link in the store's place (O_DIRECTORY makes that ENOTDIR rather than ELOOP).
        struct stat st;
        if (errno == ELOOP
            || (errno == ENOTDIR && ::lstat(name.constData(), &st) == 0 && S_ISLNK(st.st_mode))) {
            *unsafe = true;
            return -1;
        }

        if (errno != ENOENT || !create)
            return -1;
        const QString parent = QFileInfo(path).absolutePath();
        if (!FileUtils::makePath(parent))
            return -1;
        if (::mkdir(name.constData(), 0777) == 0) {
            if (created)
                *created = true;
        } else if (errno != EEXIST) {
            return -1;
        }
    }
    return -1;
}

bool replaceStoreFile(const QString &storePath, const char *name, const QByteArray &bytes)
{
    bool unsafe = false;
    const int storeFd = openStoreDirectory(storePath, false, &unsafe);
    if (storeFd < 0)
        return false;
    bool ok = false;
    const QByteArray temporary = writeTemporary(storeFd, bytes, &ok);
    if (ok) {
        // The content is on disk before the name moves to it: a crash leaves the old file.
        int fd = ::openat(storeFd, temporary.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        ok = fd >= 0 && ::fdatasync(fd) == 0;
        if (fd >= 0)
            ::close(fd);
        if (ok) {
            ok = ::renameat(storeFd, temporary.constData(), storeFd, name) == 0;
            // An empty directory planted under the name.
            if (!ok && (errno == EISDIR || errno == ENOTEMPTY || errno == EEXIST)
                && ::unlinkat(storeFd, name, AT_REMOVEDIR) == 0)
                ok = ::renameat(storeFd, temporary.constData(), storeFd, name) == 0;
        }
        if (ok)
            syncDirectory(storeFd);
        else
            ::unlinkat(storeFd, temporary.constData(), 0);
    }
    ::close(storeFd);
    return ok;
}

bool readStoreFile(const QString &storePath, const char *name, QByteArray *bytes)
{
    bool unsafe = false;
    const int storeFd = openStoreDirectory(storePath, false, &unsafe);
    if (storeFd < 0)
        return false;
    const int fd = ::openat(storeFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    ::close(storeFd);
    if (fd < 0)
        return false;
    struct stat st;
    // A second name would be a hard link planted to a file outside the store.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()
        || st.st_nlink != 1) {
        ::close(fd);
        return false;
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    *bytes = file.readAll();
    return file.error() == QFileDevice::NoError;
}

StoreWriter::~StoreWriter()
{
    QVector<Outcome> dropped;
    discardStaged(&dropped, Outcome::WriteError);
    closeDay();
    closeStore();
}

void StoreWriter::logOnce(int cause, const QString &message)
{
    if (m_logged.contains(cause))
        return;
    m_logged.insert(cause);
    qCWarning(BrivonPrivate::lcRecorder).noquote() << message;
}

bool StoreWriter::takeWarning()
{
    if (!m_warningDue)
        return false;
    m_warningDue = false;
    return true;
}

void StoreWriter::closeDay()
{
    if (m_dayFd >= 0) {
        if (m_dayTouched)
            syncDirectory(m_dayFd);
        ::close(m_dayFd);
    }
    m_dayFd = -1;
    m_dayTouched = false;
    m_dayName.clear();
}

void StoreWriter::closeStore()
{
    closeDay();
    if (m_storeFd >= 0)
        ::close(m_storeFd);
    m_storeFd = -1;
    m_badDayName.clear();
}

void StoreWriter::failStore(bool unsafe)
{
    const int error = errno;
    closeStore();
    m_storeUnsafe = unsafe;
    m_storeRetryAt = monotonicMs() + g_retryMs;
    warnOnce();
    logOnce(CauseStore,
        unsafe ? QStringLiteral("store %1 is not a directory of this user; its events "
                                "are dropped")
                     .arg(m_storePath)
               : QStringLiteral("store %1 cannot be used (%2); its events are dropped")
                     .arg(m_storePath, errorText(error)));
}

bool StoreWriter::prepare(const QString &path)
{
    closeStore();
    m_primaryPath = path;
    m_storePath = path;
    m_warned = false;
    m_warningDue = false;
    bool unsafe = false;
    m_storeFd = openStoreDirectory(path, true, &unsafe);
    if (m_storeFd < 0) {
        // The caller prints the warning for the store itself; the first event that
        // cannot be written prints it once more, as for a day directory.
        m_storeUnsafe = unsafe;
        m_storeRetryAt = monotonicMs() + g_retryMs;
        return false;
    }
    shareStore(m_storeFd);
    const qint64 newest = sweepStore(m_storeFd);
    if (newest > 0)
        raiseNames(newest);
    return true;
}

void StoreWriter::setEventStore(const QString &path)
{
    if (path == m_storePath)
        return;
    closeStore();
    m_storePath = path;
    m_storeRetryAt = 0;
    m_warned = false;
}

bool StoreWriter::reopenStore()
{
    closeStore();
    bool unsafe = false;
    bool created = false;
    m_storeFd = openStoreDirectory(m_storePath, true, &unsafe, &created);
    if (m_storeFd < 0) {
        failStore(unsafe);
        return false;
    }
    m_storeUnsafe = false;
    if (m_storePath == m_primaryPath) {
        shareStore(m_storeFd);
        if (created) {
            // Made again after it was removed: the same as a new store.
            replaceStoreFile(m_storePath, "CommonInfo", initialCommonInfo());
            logOnce(CauseRemade,
                QStringLiteral("store %1 was removed and has been made again").arg(m_storePath));
        }
    }
    m_warned = false;
    return true;
}

bool StoreWriter::ensureStore()
{
    if (m_storeFd >= 0)
        return true;
    if (monotonicMs() < m_storeRetryAt) {
        warnOnce();
        return false;
    }
    return reopenStore();
}

void StoreWriter::warnOnce()
{
    if (!m_warned) {
        m_warned = true;
        m_warningDue = true;
    }
}

Outcome StoreWriter::ensureDay(const char *day)
{
    if (m_dayFd >= 0 && m_dayName == day)
        return Outcome::Written;
    if (!m_badDayName.isEmpty() && m_badDayName == day && monotonicMs() < m_badDayRetryAt)
        return m_badDayOutcome;
    closeDay();
    int error = 0;
    Outcome failure = Outcome::WriteError;
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int fd = BrivonPrivate::openOwnDirectoryAt(m_storeFd, day, &error);
        if (fd >= 0) {
            m_dayFd = fd;
            m_dayName = day;
            m_badDayName.clear();
            return Outcome::Written;
        }
        if (error == ENOENT) {
            if (::mkdirat(m_storeFd, day, 0777) == 0) {
                m_storeCreatedDay = true;
                continue;
            }
            error = errno;
            if (error == EEXIST)
                continue;
            failure = Outcome::WriteError;
            break;
        }
        // A link, a file or another user's directory in its place: removed when
        // this user may (the store is this user's), else the day is not written into.
        if (error == ELOOP || error == ENOTDIR) {
            failure = Outcome::UnsafeDirectory;
            if (::unlinkat(m_storeFd, day, 0) == 0)
                continue;
            break;
        }
        if (error == EPERM) {
            failure = Outcome::UnsafeDirectory;
            if (::unlinkat(m_storeFd, day, AT_REMOVEDIR) == 0)
                continue;
            break;
        }
        failure = Outcome::WriteError;
        break;
    }
    m_badDayName = day;
    m_badDayOutcome = failure;
    m_badDayRetryAt = monotonicMs() + g_retryMs;
    warnOnce();
    if (failure == Outcome::UnsafeDirectory)
        logOnce(CauseDay,
            QStringLiteral("day directory %1 of store %2 is not this user's and "
                           "cannot be replaced; its events are dropped")
                .arg(QString::fromLatin1(day), m_storePath));
    else
        logOnce(CauseDay,
            QStringLiteral("day directory %1 of store %2 cannot be made (%3); its "
                           "events are dropped")
                .arg(QString::fromLatin1(day), m_storePath, errorText(error)));
    return failure;
}

Outcome StoreWriter::stage(const QByteArray &bytes)
{
    if (!ensureStore())
        return m_storeUnsafe ? Outcome::UnsafeDirectory : Outcome::WriteError;
    if (m_staged.isEmpty()) {
        // Today's directory first, before the group's temporaries take the last
        // free space or inodes; the commit finds it open.
        qint64 at = wallMs();
        {
            QMutexLocker locker(&g_clockMutex);
            at = qMax(at, g_clock.last() + 1);
        }
        const Outcome day = ensureDay(eventNameAt(at).day);
        if (day != Outcome::Written)
            return day;
    }
    bool ok = false;
    QByteArray name = writeTemporary(m_storeFd, bytes, &ok);
    if (!ok && errno == ENOENT && reopenStore()) {
        // The store was removed under the recorder.
        name = writeTemporary(m_storeFd, bytes, &ok);
    }
    if (!ok) {
        logOnce(CauseStage,
            QStringLiteral("events cannot be written into store %1 (%2); they are "
                           "dropped")
                .arg(m_storePath, errorText(errno)));
        return Outcome::WriteError;
    }
    m_staged.append(name);
    return Outcome::Written;
}

void StoreWriter::discardStaged(QVector<Outcome> *outcomes, Outcome outcome)
{
    for (const QByteArray &name : qAsConst(m_staged)) {
        if (m_storeFd >= 0)
            ::unlinkat(m_storeFd, name.constData(), 0);
        outcomes->append(outcome);
    }
    m_staged.clear();
}

void StoreWriter::commit(QVector<Outcome> *outcomes)
{
    if (m_staged.isEmpty())
        return;
    // One sync makes the whole group's content durable before any of it is named,
    // so that no crash leaves an empty or cut event file under an event name.
    if (::syncfs(m_storeFd) != 0) {
        logOnce(CauseSync,
            QStringLiteral("store %1 cannot be synced (%2); events are dropped")
                .arg(m_storePath, errorText(errno)));
        discardStaged(outcomes, Outcome::WriteError);
        return;
    }
    for (const QByteArray &temporary : qAsConst(m_staged)) {
        Outcome outcome = Outcome::Written;
        bool dayRetried = false;
        for (;;) {
            const EventName name = nextName();
            outcome = ensureDay(name.day);
            if (outcome != Outcome::Written)
                break;
            if (renameNoReplace(m_storeFd, temporary.constData(), m_dayFd, name.file)) {
                m_dayTouched = true;
                break;
            }
            // Another writer of the store has the name: the next one is later still.
            if (errno == EEXIST)
                continue;
            if (errno == ENOENT && !dayRetried
                && ::faccessat(m_storeFd, temporary.constData(), F_OK, AT_SYMLINK_NOFOLLOW) == 0) {
                // The day directory was removed under the recorder.
                dayRetried = true;
                closeDay();
                continue;
            }
            logOnce(CauseRename,
                QStringLiteral("events cannot be named in store %1 (%2); they are "
                               "dropped")
                    .arg(m_storePath, errorText(errno)));
            outcome = Outcome::WriteError;
            break;
        }
        if (outcome != Outcome::Written && m_storeFd >= 0)
            ::unlinkat(m_storeFd, temporary.constData(), 0);
        outcomes->append(outcome);
    }
    m_staged.clear();
    if (m_dayFd >= 0 && m_dayTouched) {
        syncDirectory(m_dayFd);
        m_dayTouched = false;
    }
    if (m_storeCreatedDay && m_storeFd >= 0) {
        syncDirectory(m_storeFd);
        m_storeCreatedDay = false;
    }
}

QString StoreWriter::nextEventPath(bool *usable)
{
    const EventName name = nextName();
    const QString dayDir = QDir(m_storePath).filePath(QString::fromLatin1(name.day));
    *usable = ensureStore() && ensureDay(name.day) == Outcome::Written;
    return QDir(dayDir).filePath(QString::fromLatin1(name.file));
}

} // namespace BrivonPrivate
