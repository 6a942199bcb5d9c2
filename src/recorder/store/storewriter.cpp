// SPDX-License-Identifier: LGPL-2.1-or-later
#include "storewriter_p.h"

#include "FileUtils.h"
#include "constants_p.h"
#include "eventname_p.h"
#include "eventnameclock_p.h"
#include "logging_p.h"
#include "storestaging_p.h"

#include <QAtomicInteger>
#include <QDir>
#include <QFile>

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

using BrivonPrivate::Durability;
using BrivonPrivate::monotonicMs;
using BrivonPrivate::Outcome;
using BrivonPrivate::UniqueFd;
using BrivonPrivate::wallMs;

// How often a store or a day directory that could not be used is tried again.
const qint64 g_retryMs = 1000;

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

// Writable by everybody as documented; the sticky bit keeps other users from
// removing or replacing this user's entries. Only on this user's own directory.
void shareStore(int storeFd)
{
    struct stat st;
    if (::fstat(storeFd, &st) == 0 && (st.st_mode & 07777) != 01777)
        ::fchmod(storeFd, 01777);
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
    if (!UniqueFd(::openat(toDir, to, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600))
             .isOpen())
        return false;
    if (::renameat(fromDir, from, toDir, to) == 0)
        return true;
    const int error = errno;
    ::unlinkat(toDir, to, 0);
    errno = error;
    return false;
}

QString errorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

namespace BrivonPrivate {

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
    if (m_dayFd.isOpen() && m_dayTouched && m_durability != Durability::Checkpoint)
        syncDirectory(m_dayFd.get());
    m_dayFd.reset();
    m_dayTouched = false;
    m_dayName.clear();
}

void StoreWriter::closeStore()
{
    closeDay();
    // The checkpoint thread keeps its own descriptor of the store and goes on
    // alone; what it has not made durable is the next start's to check.
    m_checkpointer.finish(0);
    m_stagingFd.reset();
    m_storeFd.reset();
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
    if (m_stagingFd.isOpen())
        return true;
    m_stagingFd.reset(openStagingDirectory(m_storeFd.get()));
    if (m_stagingFd.isOpen())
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
    removeStaleTemporaries(m_storeFd.get(), kStoreTemporaryPrefix);
    if (!ensureStaging())
        return;
    int removed = 0;
    const qint64 newest = sweepStaging(
        m_storeFd.get(), m_stagingFd.get(), wallMs() + BrivonPrivate::kNameFarAheadMs, &removed);
    if (removed > 0)
        logOnce(CauseRecovered,
            QStringLiteral("%1 events of store %2 left incomplete by a crash were removed")
                .arg(removed)
                .arg(m_storePath));
    if (newest > 0)
        raiseEventNames(newest);
    startCheckpoints();
}

// The checkpoint thread puts its marker on disk while the first events are
// still being staged, so that naming them never waits for it.
void StoreWriter::startCheckpoints()
{
    if (m_durability != Durability::Checkpoint || !m_stagingFd.isOpen())
        return;
    // Later names lie at the wall clock or after it; one that does not (a clock
    // set back by more than a day) moves the marker back first.
    m_checkpointer.start(m_storeFd.get(), m_stagingFd.get(), wallMs() - 1000);
}

bool StoreWriter::prepare(const QString &path)
{
    closeStore();
    m_primaryPath = path;
    m_storePath = path;
    m_warned = false;
    m_warningDue = false;
    bool unsafe = false;
    m_storeFd.reset(openStoreDirectory(path, true, &unsafe));
    if (!m_storeFd.isOpen()) {
        // The caller prints the warning for the store itself; the first event that
        // cannot be written prints it once more, as for a day directory.
        m_storeUnsafe = unsafe;
        m_storeRetryAt = monotonicMs() + g_retryMs;
        return false;
    }
    shareStore(m_storeFd.get());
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
    m_storeFd.reset(openStoreDirectory(m_storePath, true, &unsafe, &created));
    if (!m_storeFd.isOpen()) {
        failStore(unsafe);
        return false;
    }
    m_storeUnsafe = false;
    if (m_storePath == m_primaryPath) {
        shareStore(m_storeFd.get());
        if (created) {
            // Made again after it was removed: the same as a new store.
            replaceStoreFile(m_storePath, "CommonInfo", initialCommonInfo(), false);
            logOnce(CauseRemade,
                QStringLiteral("store %1 was removed and has been made again").arg(m_storePath));
        }
    } else if (created) {
        (void)::fchmod(m_storeFd.get(), 0755);
    }
    sweep();
    m_warned = false;
    return true;
}

bool StoreWriter::ensureStore()
{
    if (m_storeFd.isOpen())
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
    if (m_dayFd.isOpen() && m_dayName == day)
        return Outcome::Written;
    if (!m_badDayName.isEmpty() && m_badDayName == day && monotonicMs() < m_badDayRetryAt)
        return m_badDayOutcome;
    closeDay();
    int error = 0;
    Outcome failure = Outcome::WriteError;
    for (int attempt = 0; attempt < 3; ++attempt) {
        bool created = false;
        UniqueFd fd(makeOwnDirectoryAt(m_storeFd.get(), day, 0755, &error, &created));
        if (fd.isOpen()) {
            if (created)
                m_storeCreatedDay = true;
            m_dayFd = std::move(fd);
            m_dayName = day;
            m_badDayName.clear();
            return Outcome::Written;
        }
        // A link, a file or another user's directory in its place: moved aside
        // (the store is this user's, so its sticky bit lets the owner), and the
        // day is written into a fresh directory of this user's own.
        if (error == ELOOP || error == ENOTDIR || error == EPERM) {
            failure = Outcome::UnsafeDirectory;
            if (!setAside(m_storeFd.get(), day))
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
        const Outcome day = ensureDay(eventNameAt(earliestNextEventMs()).day);
        if (day != Outcome::Written)
            return day;
    }
    QByteArray name;
    UniqueFd fd(ensureStaging()
            ? writeTemporary(m_stagingFd.get(), kStagingTemporaryPrefix, bytes, &name)
            : -1);
    if (!fd.isOpen() && errno == ENOENT && reopenStore() && ensureStaging()) {
        // The store was removed under the recorder.
        fd.reset(writeTemporary(m_stagingFd.get(), kStagingTemporaryPrefix, bytes, &name));
    }
    if (!fd.isOpen()) {
        logOnce(CauseStage,
            QStringLiteral("events cannot be written into store %1 (%2); they are "
                           "dropped")
                .arg(m_storePath, errorText(errno)));
        return Outcome::WriteError;
    }
    m_staged.push_back({ name, std::move(fd) });
    if (int(m_staged.size()) >= kMaxStaged)
        commitStaged(&m_committed, kNoDeadline);
    return Outcome::Written;
}

void StoreWriter::discardStaged(QVector<Outcome> *outcomes, Outcome outcome)
{
    for (const Staged &staged : m_staged) {
        if (m_stagingFd.isOpen())
            ::unlinkat(m_stagingFd.get(), staged.name.constData(), 0);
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
        synced = ::syncfs(m_stagingFd.get()) == 0;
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
            const EventName name = nextEventName(&ms);
            outcome = ensureDay(name.day);
            if (outcome != Outcome::Written)
                break;
            if (m_durability == Durability::Checkpoint) {
                const Checkpointer::Admission admission
                    = m_checkpointer.admit(m_storeFd.get(), m_stagingFd.get(), ms, deadlineMs);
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
            if (renameNoReplace(
                    m_stagingFd.get(), staged.name.constData(), m_dayFd.get(), name.file)) {
                m_dayTouched = true;
                if (m_durability == Durability::Checkpoint)
                    m_checkpointer.named(name.day, name.file, ms);
                break;
            }
            // Another writer of the store has the name: the next one is later still.
            if (errno == EEXIST)
                continue;
            if (errno == ENOENT && !dayRetried
                && ::faccessat(
                       m_stagingFd.get(), staged.name.constData(), F_OK, AT_SYMLINK_NOFOLLOW)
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
        if (outcome != Outcome::Written && m_stagingFd.isOpen())
            ::unlinkat(m_stagingFd.get(), staged.name.constData(), 0);
        staged.fd.reset();
        outcomes->append(outcome);
    }
    m_staged.clear();
    if (m_durability == Durability::Checkpoint)
        return;
    if (m_dayFd.isOpen() && m_dayTouched) {
        syncDirectory(m_dayFd.get());
        m_dayTouched = false;
    }
    if (m_storeCreatedDay && m_storeFd.isOpen()) {
        syncDirectory(m_storeFd.get());
        m_storeCreatedDay = false;
    }
}

QString StoreWriter::nextEventPath(bool *usable)
{
    qint64 ms = 0;
    const EventName name = nextEventName(&ms);
    const QString dayDir = QDir(m_storePath).filePath(QString::fromLatin1(name.day));
    *usable = ensureStore() && ensureDay(name.day) == Outcome::Written;
    return QDir(dayDir).filePath(QString::fromLatin1(name.file));
}

} // namespace BrivonPrivate
