// SPDX-License-Identifier: LGPL-2.1-or-later
#include "storewriter_p.h"

#include "FileUtils.h"
#include "constants_p.h"
#include "eventname_p.h"
#include "eventnameclock_p.h"
#include "fdwrite_p.h"
#include "logging_p.h"
#include "storedirectory_p.h"
#include "storestaging_p.h"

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
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using BrivonPrivate::Durability;
using BrivonPrivate::monotonicMs;
using BrivonPrivate::Outcome;
using BrivonPrivate::UniqueFd;
using BrivonPrivate::wallMs;

// How often a store or a day directory that could not be used is tried again.
const qint64 g_retryMs = 1000;
// The local time zone is looked up again this often, not for every event.
const qint64 g_timeZoneRefreshMs = 60 * 1000;
// A name recorded further ahead of the clock than this is a wrong clock's, not a
// burst's: later names do not follow it.
const qint64 g_farAheadMs = 24 * 60 * 60 * 1000;
const char g_temporaryPrefix[] = "tmp-";

enum Cause {
    CauseStore = 1,
    CauseDay,
    CauseStage,
    CauseSync,
    CauseRename,
    CauseRemade,
    CauseSetAside,
    CauseStaging,
    CauseRecovered,
    CauseLate,
};

// Names are unique within the process, across every recorder and store.
QMutex g_clockMutex;
BrivonPrivate::EventNameClock g_clock;
qint64 g_lastTimeZoneRefresh = -g_timeZoneRefreshMs;

// A fork copies the name clock's lock as it is: held by a writer thread at that
// moment, it would stay held in the child, whose own writer would then wait for it
// until the teardown deadline. The forking thread takes it across the fork.
void lockClockForFork()
{
    g_clockMutex.lock();
}

void unlockClockAfterFork()
{
    g_clockMutex.unlock();
}

// The clock's lock, with the fork handlers in place before it is first taken.
QMutex *clockMutex()
{
    static const bool forkSafe
        = ::pthread_atfork(lockClockForFork, unlockClockAfterFork, unlockClockAfterFork) == 0;
    Q_UNUSED(forkSafe)
    return &g_clockMutex;
}

BrivonPrivate::EventName nextName(qint64 *ms)
{
    QMutexLocker locker(clockMutex());
    const qint64 mono = monotonicMs();
    if (mono - g_lastTimeZoneRefresh >= g_timeZoneRefreshMs) {
        ::tzset();
        g_lastTimeZoneRefresh = mono;
    }
    *ms = g_clock.next(wallMs(), mono);
    return BrivonPrivate::eventNameAt(*ms);
}

void raiseNames(qint64 ms)
{
    if (ms - wallMs() > g_farAheadMs)
        return;
    QMutexLocker locker(clockMutex());
    g_clock.raiseTo(ms);
}

bool isTemporary(const QByteArray &name)
{
    return name.startsWith(BrivonPrivate::kStoreTemporaryPrefix);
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

// A file system that keeps no modes (vfat, some FUSE) refuses fchmod; the file is
// kept with what it has.
bool setMode(int fd, mode_t mode)
{
    return ::fchmod(fd, mode) == 0 || errno == EPERM || errno == EOPNOTSUPP || errno == ENOSYS;
}

bool renameUnsupported(int error)
{
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP;
}

// Renames without replacing an existing entry. Without that rename a new link
// does it (failing on an existing name too); without links either, an empty
// placeholder made exclusively under the final name takes the name first and the
// rename then replaces only that placeholder (a crash between the two leaves it
// empty, and the next start's check removes it). EEXIST: the name is taken.
bool renameNoReplace(int fromDir, const char *from, int toDir, const char *to)
{
    if (::renameat2(fromDir, from, toDir, to, RENAME_NOREPLACE) == 0)
        return true;
    if (!renameUnsupported(errno))
        return false;
    if (::linkat(fromDir, from, toDir, to, 0) == 0) {
        ::unlinkat(fromDir, from, 0);
        return true;
    }
    if (errno == EEXIST || errno == ENOENT || errno == ENOSPC || errno == EDQUOT)
        return false;
    const int placeholder
        = ::openat(toDir, to, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (placeholder < 0)
        return false;
    ::close(placeholder);
    if (::renameat(fromDir, from, toDir, to) == 0)
        return true;
    const int error = errno;
    ::unlinkat(toDir, to, 0);
    errno = error;
    return false;
}

// Writes bytes into a fresh temporary of dirFd (locked, 0644); its descriptor,
// or -1 with errno set.
int writeTemporary(int dirFd, const char *prefix, const QByteArray &bytes, QByteArray *name)
{
    UniqueFd fd(BrivonPrivate::createTemporary(dirFd, prefix, name));
    if (!fd.isOpen())
        return -1;
    // Readable by the product's other programs; writable by the owner only.
    if (BrivonPrivate::writeAllChecked(fd.get(), bytes) && setMode(fd.get(), 0644))
        return fd.release();
    const int failure = errno;
    ::unlinkat(dirFd, name->constData(), 0);
    errno = failure;
    return -1;
}

// Makes the missing directories of path, each 0755 whatever the umask.
bool makeParents(const QByteArray &path)
{
    if (path.isEmpty())
        return false;
    struct stat st;
    if (::stat(path.constData(), &st) == 0)
        return S_ISDIR(st.st_mode);
    const int slash = path.lastIndexOf('/');
    if (slash > 0 && !makeParents(path.left(slash)))
        return false;
    if (::mkdir(path.constData(), 0755) != 0)
        return errno == EEXIST;
    UniqueFd fd(::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.isOpen() && BrivonPrivate::isOwnDirectory(fd.get()))
        (void)::fchmod(fd.get(), 0755);
    return true;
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
        if (!makeParents(QFile::encodeName(QFileInfo(path).absolutePath())))
            return -1;
        if (::mkdir(name.constData(), 0700) == 0) {
            // Its mode (01777) is set through the descriptor by the writer.
            if (created)
                *created = true;
        } else if (errno != EEXIST) {
            return -1;
        }
    }
    return -1;
}

bool replaceStoreFile(
    const QString &storePath, const char *name, const QByteArray &bytes, bool durable)
{
    bool unsafe = false;
    UniqueFd store(openStoreDirectory(storePath, false, &unsafe));
    if (!store.isOpen())
        return false;
    // In the private staging directory: no name there can be taken by anybody else.
    UniqueFd staging(openStagingDirectory(store.get()));
    const int dirFd = staging.isOpen() ? staging.get() : store.get();
    QByteArray temporary;
    UniqueFd fd(writeTemporary(dirFd,
        staging.isOpen() ? g_temporaryPrefix : BrivonPrivate::kStoreTemporaryPrefix, bytes,
        &temporary));
    if (!fd.isOpen())
        return false;
    // Durable: the content is on disk before the name moves to it, so a crash
    // leaves the old file. Otherwise the rename still replaces atomically.
    bool ok = !durable || ::fdatasync(fd.get()) == 0 || errno == EINVAL;
    if (ok) {
        ok = ::renameat(dirFd, temporary.constData(), store.get(), name) == 0;
        // An empty directory planted under the name.
        if (!ok && (errno == EISDIR || errno == ENOTEMPTY || errno == EEXIST)
            && ::unlinkat(store.get(), name, AT_REMOVEDIR) == 0)
            ok = ::renameat(dirFd, temporary.constData(), store.get(), name) == 0;
    }
    if (!ok)
        ::unlinkat(dirFd, temporary.constData(), 0);
    else if (durable)
        syncDirectory(store.get());
    return ok;
}

bool readStoreFile(const QString &storePath, const char *name, QByteArray *bytes, bool *replace)
{
    if (replace)
        *replace = false;
    bool unsafe = false;
    UniqueFd store(openStoreDirectory(storePath, false, &unsafe));
    if (!store.isOpen())
        return false;
    UniqueFd fd(::openat(store.get(), name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd.isOpen())
        return false;
    struct stat st;
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    // The inode is this user's, so its bytes are; but a further name for it (a
    // hard link from elsewhere) or a size past the limit (a sparse tail) means the
    // file is taken back into a fresh one of a single link, never written through.
    const qint64 want = qMin<qint64>(st.st_size, kStoreFileLimit);
    QByteArray read(int(want), Qt::Uninitialized);
    qint64 got = 0;
    while (got < want) {
        const ssize_t n = ::read(fd.get(), read.data() + got, size_t(want - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        got += n;
    }
    read.truncate(int(got));
    // NULs at the end are a sparse tail, not text.
    int end = read.size();
    while (end > 0 && read.at(end - 1) == '\0')
        --end;
    const bool tail = end < read.size();
    read.truncate(end);
    if (replace)
        *replace = st.st_nlink != 1 || st.st_size > kStoreFileLimit || tail;
    *bytes = read;
    return true;
}

StoreWriter::~StoreWriter()
{
    QVector<Outcome> dropped;
    discardStaged(&dropped, Outcome::WriteError);
    finishDurability(kFinishMsecs);
    closeStore();
}

bool StoreWriter::finishDurability(int msecs)
{
    return m_checkpointer.finish(msecs);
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
        if (m_dayTouched && m_durability != Durability::Checkpoint)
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
    // The checkpoint thread keeps its own descriptor of the store and goes on
    // alone; what it has not made durable is the next start's to check.
    m_checkpointer.finish(0);
    if (m_stagingFd >= 0)
        ::close(m_stagingFd);
    m_stagingFd = -1;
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

bool StoreWriter::ensureStaging()
{
    if (m_stagingFd >= 0)
        return true;
    m_stagingFd = openStagingDirectory(m_storeFd);
    if (m_stagingFd >= 0)
        return true;
    logOnce(CauseStaging,
        QStringLiteral("store %1 has no staging directory of this user (%2); its events are "
                       "dropped")
            .arg(m_storePath, errorText(errno)));
    return false;
}

// What a start needs of the store's past, in time independent of its size: the
// store directory's own entries (temporaries of older writers) and the staging
// directory (stale temporaries, the markers of writers that are gone).
void StoreWriter::sweep()
{
    const qint64 now = std::time(nullptr);
    for (const QByteArray &name : BrivonPrivate::directoryEntries(m_storeFd)) {
        if (isTemporary(name))
            removeIfStaleTemporary(m_storeFd, name.constData(), now);
    }
    if (!ensureStaging())
        return;
    int removed = 0;
    const qint64 newest = sweepStaging(m_storeFd, m_stagingFd, wallMs() + g_farAheadMs, &removed);
    if (removed > 0)
        logOnce(CauseRecovered,
            QStringLiteral("%1 events of store %2 left incomplete by a crash were removed")
                .arg(removed)
                .arg(m_storePath));
    if (newest > 0)
        raiseNames(newest);
    startCheckpoints();
}

// The checkpoint thread puts its marker on disk while the first events are
// still being staged, so that naming them never waits for it.
void StoreWriter::startCheckpoints()
{
    if (m_durability != Durability::Checkpoint || m_stagingFd < 0)
        return;
    // Later names lie at the wall clock or after it; one that does not (a clock
    // set back by more than a day) moves the marker back first.
    m_checkpointer.start(m_storeFd, m_stagingFd, wallMs() - 1000);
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
    sweep();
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
            replaceStoreFile(m_storePath, "CommonInfo", initialCommonInfo(), false);
            logOnce(CauseRemade,
                QStringLiteral("store %1 was removed and has been made again").arg(m_storePath));
        }
    } else if (created) {
        (void)::fchmod(m_storeFd, 0755);
    }
    sweep();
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
        bool created = false;
        const int fd = makeOwnDirectoryAt(m_storeFd, day, 0755, &error, &created);
        if (fd >= 0) {
            if (created)
                m_storeCreatedDay = true;
            m_dayFd = fd;
            m_dayName = day;
            m_badDayName.clear();
            return Outcome::Written;
        }
        // A link, a file or another user's directory in its place: moved aside
        // (the store is this user's, so its sticky bit lets the owner), and the
        // day is written into a fresh directory of this user's own.
        if (error == ELOOP || error == ENOTDIR || error == EPERM) {
            failure = Outcome::UnsafeDirectory;
            if (!setAside(m_storeFd, day))
                break;
            ++m_setAside;
            logOnce(CauseSetAside,
                QStringLiteral("day directory %1 of store %2 was not this user's; it was "
                               "renamed aside and the day is written into a new one")
                    .arg(QString::fromLatin1(day), m_storePath));
            continue;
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
    if (m_staged.empty()) {
        // Today's directory first, before the group's temporaries take the last
        // free space or inodes; the commit finds it open.
        qint64 at = wallMs();
        {
            QMutexLocker locker(clockMutex());
            if (g_clock.last() - at <= g_farAheadMs)
                at = qMax(at, g_clock.last() + 1);
        }
        const Outcome day = ensureDay(eventNameAt(at).day);
        if (day != Outcome::Written)
            return day;
    }
    QByteArray name;
    int fd = ensureStaging() ? writeTemporary(m_stagingFd, g_temporaryPrefix, bytes, &name) : -1;
    if (fd < 0 && errno == ENOENT && reopenStore() && ensureStaging()) {
        // The store was removed under the recorder.
        fd = writeTemporary(m_stagingFd, g_temporaryPrefix, bytes, &name);
    }
    if (fd < 0) {
        logOnce(CauseStage,
            QStringLiteral("events cannot be written into store %1 (%2); they are "
                           "dropped")
                .arg(m_storePath, errorText(errno)));
        return Outcome::WriteError;
    }
    m_staged.push_back({ name, UniqueFd(fd) });
    if (int(m_staged.size()) >= kMaxStaged)
        commitStaged(&m_committed, kNoDeadline);
    return Outcome::Written;
}

void StoreWriter::discardStaged(QVector<Outcome> *outcomes, Outcome outcome)
{
    for (const Staged &staged : m_staged) {
        if (m_stagingFd >= 0)
            ::unlinkat(m_stagingFd, staged.name.constData(), 0);
        outcomes->append(outcome);
    }
    m_staged.clear();
}

void StoreWriter::commit(QVector<Outcome> *outcomes, qint64 deadlineMs)
{
    commitStaged(&m_committed, deadlineMs);
    *outcomes += m_committed;
    m_committed.clear();
}

void StoreWriter::commitStaged(QVector<Outcome> *outcomes, qint64 deadlineMs)
{
    if (m_staged.empty())
        return;
    bool synced = true;
    if (m_durability == Durability::SyncfsPerGroup) {
        synced = ::syncfs(m_stagingFd) == 0;
    } else if (m_durability == Durability::ConcurrentFdatasync) {
        std::vector<int> fds;
        fds.reserve(m_staged.size());
        for (const Staged &staged : m_staged)
            fds.push_back(staged.fd.get());
        synced = syncDataConcurrently(fds);
    }
    if (!synced) {
        // Nothing is named whose content might not be on disk.
        logOnce(CauseSync,
            QStringLiteral("store %1 cannot be synced (%2); events are dropped")
                .arg(m_storePath, errorText(errno)));
        discardStaged(outcomes, Outcome::WriteError);
        return;
    }
    for (Staged &staged : m_staged) {
        Outcome outcome = Outcome::Written;
        bool dayRetried = false;
        for (;;) {
            qint64 ms = 0;
            const EventName name = nextName(&ms);
            outcome = ensureDay(name.day);
            if (outcome != Outcome::Written)
                break;
            if (m_durability == Durability::Checkpoint) {
                const Checkpointer::Admission admission
                    = m_checkpointer.admit(m_storeFd, m_stagingFd, ms, deadlineMs);
                // Without a checkpoint to cover it, an event is made durable before
                // its name, unless that would wait past the deadline.
                if (admission == Checkpointer::Admission::Late
                    || (admission == Checkpointer::Admission::Unavailable
                        && deadlineMs != kNoDeadline)) {
                    outcome = Outcome::WriteError;
                    logOnce(CauseLate,
                        QStringLiteral("events of store %1 dropped: they could not be made "
                                       "durable by the deadline")
                            .arg(m_storePath));
                    break;
                }
                if (admission == Checkpointer::Admission::Unavailable
                    && ::fdatasync(staged.fd.get()) != 0 && errno != EINVAL) {
                    outcome = Outcome::WriteError;
                    logOnce(CauseSync,
                        QStringLiteral("store %1 cannot be synced (%2); events are dropped")
                            .arg(m_storePath, errorText(errno)));
                    break;
                }
            }
            if (renameNoReplace(m_stagingFd, staged.name.constData(), m_dayFd, name.file)) {
                m_dayTouched = true;
                if (m_durability == Durability::Checkpoint)
                    m_checkpointer.named(name.day, name.file, ms);
                break;
            }
            // Another writer of the store has the name: the next one is later still.
            if (errno == EEXIST)
                continue;
            if (errno == ENOENT && !dayRetried
                && ::faccessat(m_stagingFd, staged.name.constData(), F_OK, AT_SYMLINK_NOFOLLOW)
                    == 0) {
                // The day directory was removed under the recorder.
                dayRetried = true;
                closeDay();
                continue;
            }
            warnOnce();
            logOnce(CauseRename,
                QStringLiteral("events cannot be named in store %1 (%2); they are "
                               "dropped")
                    .arg(m_storePath, errorText(errno)));
            outcome = Outcome::WriteError;
            break;
        }
        if (outcome != Outcome::Written && m_stagingFd >= 0)
            ::unlinkat(m_stagingFd, staged.name.constData(), 0);
        staged.fd.reset();
        outcomes->append(outcome);
    }
    m_staged.clear();
    if (m_durability == Durability::Checkpoint)
        return;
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
    qint64 ms = 0;
    const EventName name = nextName(&ms);
    const QString dayDir = QDir(m_storePath).filePath(QString::fromLatin1(name.day));
    *usable = ensureStore() && ensureDay(name.day) == Outcome::Written;
    return QDir(dayDir).filePath(QString::fromLatin1(name.file));
}

} // namespace BrivonPrivate
