// SPDX-License-Identifier: LGPL-2.1-or-later
#include "storedurability_p.h"

#include "eventname_p.h"
#include "eventnameclock_p.h"
#include "storestaging_p.h"
#include "uniquefd_p.h"

#include <QJsonDocument>
#include <QRandomGenerator>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <signal.h>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using BrivonPrivate::UniqueFd;

const char g_markerPrefix[] = "mark-";
const int g_syncThreads = 8;
const size_t g_syncChunk = 64;
// Names are in local time: a step back of the local time (daylight saving) puts
// later events under earlier names, so the check reaches this far back.
const qint64 g_localStepMs = 2 * 60 * 60 * 1000;
// An event larger than this is not the writer's; it is left alone.
const qint64 g_largestEvent = 64 * 1024 * 1024;
// The marker: the time from which events may not be durable yet (-1: none), and
// the newest name written, in fixed width so that it is rewritten in place.
const int g_markerSize = 42;

bool syncFailed()
{
    // A descriptor that cannot be synced (a pipe, a file system without it) has
    // nothing to make durable.
    return errno != EINVAL && errno != EROFS;
}

// Runs fn on a new thread with every signal blocked, so that a host's signals
// are never handled on it. Throws std::system_error when no thread can be made.
template<typename Fn> std::thread quietThread(Fn fn)
{
    sigset_t all;
    sigset_t old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    try {
        std::thread t(std::move(fn));
        pthread_sigmask(SIG_SETMASK, &old, nullptr);
        return t;
    } catch (...) {
        pthread_sigmask(SIG_SETMASK, &old, nullptr);
        throw;
    }
}

bool writeMarker(int fd, qint64 since, qint64 newest)
{
    char text[g_markerSize + 1];
    std::snprintf(text, sizeof text, "%020lld %020lld\n", static_cast<long long>(since),
        static_cast<long long>(newest));
    return ::pwrite(fd, text, g_markerSize, 0) == g_markerSize;
}

bool readMarker(int fd, qint64 *since, qint64 *newest)
{
    char text[g_markerSize + 1] = {};
    if (::pread(fd, text, g_markerSize, 0) != g_markerSize)
        return false;
    long long s = 0;
    long long n = 0;
    if (std::sscanf(text, "%lld %lld", &s, &n) != 2)
        return false;
    *since = s;
    *newest = n;
    return true;
}

// Whether an event file holds a whole JSON object; unreadable or foreign files
// count as complete (they are not the writer's to remove).
bool isIncompleteEvent(int dayFd, const char *name)
{
    UniqueFd fd(::openat(dayFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st;
    if (!fd.isOpen() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)
        || st.st_uid != ::geteuid() || st.st_nlink != 1 || st.st_size > g_largestEvent)
        return false;
    if (st.st_size == 0)
        return true;
    QByteArray bytes(int(st.st_size), Qt::Uninitialized);
    qint64 got = 0;
    while (got < st.st_size) {
        const ssize_t n = ::read(fd.get(), bytes.data() + got, size_t(st.st_size - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += n;
    }
    if (got != st.st_size)
        return true;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    return error.error != QJsonParseError::NoError || !document.isObject();
}

} // namespace

namespace BrivonPrivate {

bool syncDataConcurrently(const std::vector<int> &fds)
{
    if (fds.empty())
        return true;
    std::atomic<size_t> next { 0 };
    std::atomic<bool> ok { true };
    auto work = [&fds, &next, &ok] {
        for (size_t i = next++; i < fds.size(); i = next++) {
            if (::fdatasync(fds[i]) != 0 && syncFailed())
                ok = false;
        }
    };
    std::vector<std::thread> helpers;
    const size_t wanted = std::min<size_t>(g_syncThreads - 1, fds.size() - 1);
    for (size_t i = 0; i < wanted; ++i) {
        try {
            helpers.push_back(quietThread(work));
        } catch (const std::system_error &) {
            break; // fewer threads, the same work
        }
    }
    work();
    for (std::thread &t : helpers)
        t.join();
    return ok;
}

int removeIncompleteEvents(int storeFd, qint64 since)
{
    const EventName from = eventNameAt(std::max<qint64>(0, since - g_localStepMs));
    int removed = 0;
    for (const QByteArray &day : directoryEntries(storeFd)) {
        if (!isDayName(day.constData()) || qstrcmp(day.constData(), from.day) < 0)
            continue;
        UniqueFd dayFd(openOwnDirectoryAt(storeFd, day.constData()));
        if (!dayFd.isOpen())
            continue;
        for (const QByteArray &name : directoryEntries(dayFd.get())) {
            if (!name.startsWith(kEventPrefix) || qstrcmp(name.constData(), from.file) < 0)
                continue;
            if (isIncompleteEvent(dayFd.get(), name.constData())
                && ::unlinkat(dayFd.get(), name.constData(), 0) == 0)
                ++removed;
        }
    }
    return removed;
}

qint64 sweepStaging(int storeFd, int stagingFd, qint64 notAfter, int *removed)
{
    if (removed)
        *removed = 0;
    const qint64 now = std::time(nullptr);
    qint64 newest = 0;
    QByteArray newestClean;
    qint64 newestCleanAt = 0;
    for (const QByteArray &name : directoryEntries(stagingFd)) {
        if (name.startsWith(BrivonPrivate::kStagingTemporaryPrefix)) {
            removeIfStaleTemporary(stagingFd, name.constData(), now);
            continue;
        }
        if (!name.startsWith(g_markerPrefix))
            continue;
        UniqueFd fd(
            ::openat(stagingFd, name.constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat st;
        if (!fd.isOpen() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)
            || st.st_uid != ::geteuid())
            continue;
        qint64 since = -1;
        qint64 last = 0;
        const bool read = readMarker(fd.get(), &since, &last);
        // A wrong clock's names are no guide to later ones.
        const bool guide = read && last <= notAfter;
        if (guide)
            newest = std::max(newest, last);
        // A live writer holds its marker locked.
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
            continue;
        if (read && since >= 0) {
            const int n = removeIncompleteEvents(storeFd, since);
            if (removed)
                *removed += n;
            since = -1;
            writeMarker(fd.get(), since, last);
        }
        // One marker of a writer that is gone keeps the newest name known.
        if (guide && (newestClean.isEmpty() || last >= newestCleanAt)) {
            if (!newestClean.isEmpty())
                ::unlinkat(stagingFd, newestClean.constData(), 0);
            newestClean = name;
            newestCleanAt = last;
            continue;
        }
        ::unlinkat(stagingFd, name.constData(), 0);
    }
    return newest;
}

struct Checkpointer::Shared
{
    struct Item
    {
        EventName name;
        qint64 ms;
    };

    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable done;
    UniqueFd store;
    UniqueFd staging;
    // Read-only, for the lock only: a descriptor open for writing would keep the
    // file system from being remounted read-only.
    UniqueFd marker;
    QByteArray markerName;
    std::vector<Item> pending;
    qint64 since = -1; // what the marker on disk says
    qint64 newest = 0;
    bool stop = false;
    bool busy = false;
    bool failed = false;
    bool ready = false; // the marker is on disk
    bool unavailable = false; // it could not be made

    bool makeMarker(qint64 since);

    void run();
    bool makeDurable(const std::vector<Item> &batch);
    bool setMarker(qint64 since, qint64 last, bool durable);
};

bool Checkpointer::Shared::setMarker(qint64 since, qint64 last, bool durable)
{
    UniqueFd fd(::openat(staging.get(), markerName.constData(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC));
    return fd.isOpen() && writeMarker(fd.get(), since, last)
        && (!durable || ::fdatasync(fd.get()) == 0 || !syncFailed());
}

bool Checkpointer::Shared::makeDurable(const std::vector<Item> &batch)
{
    std::map<QByteArray, UniqueFd> days;
    bool ok = true;
    // A few descriptors at a time: the writer and the host need theirs.
    for (size_t from = 0; from < batch.size(); from += g_syncChunk) {
        std::vector<UniqueFd> files;
        std::vector<int> fds;
        const size_t to = std::min(batch.size(), from + g_syncChunk);
        for (size_t i = from; i < to; ++i) {
            const Item &item = batch[i];
            auto day = days.find(QByteArray(item.name.day));
            if (day == days.end())
                day = days.emplace(QByteArray(item.name.day),
                              UniqueFd(openOwnDirectoryAt(store.get(), item.name.day)))
                          .first;
            if (!day->second.isOpen())
                continue; // removed since: nothing left to make durable
            const int fd = ::openat(
                day->second.get(), item.name.file, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                files.emplace_back(fd);
                fds.push_back(fd);
            } else if (errno != ENOENT) {
                ok = false;
            }
        }
        if (!syncDataConcurrently(fds))
            ok = false;
    }
    for (const auto &day : days) {
        if (day.second.isOpen() && ::fsync(day.second.get()) != 0 && syncFailed())
            ok = false;
    }
    // New day directories' own names.
    if (::fsync(store.get()) != 0 && syncFailed())
        ok = false;
    return ok;
}

void Checkpointer::Shared::run()
{
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        wake.wait(lock, [this] { return stop || !pending.empty(); });
        if (pending.empty())
            break;
        std::vector<Item> batch;
        batch.swap(pending);
        busy = true;
        lock.unlock();
        const bool ok = makeDurable(batch);
        qint64 batchNewest = 0;
        for (const Item &item : batch)
            batchNewest = std::max(batchNewest, item.ms);
        lock.lock();
        newest = std::max(newest, batchNewest);
        if (!ok)
            failed = true;
        if (!failed) {
            // Later names of this writer lie after the batch, or were admitted
            // below it with the marker lowered first.
            qint64 next = batchNewest + 1;
            for (const Item &item : pending)
                next = std::min(next, item.ms);
            lock.unlock();
            const bool written = setMarker(next, newest, true);
            lock.lock();
            if (written)
                since = next;
        }
        busy = false;
        done.notify_all();
    }
    if (!failed && setMarker(-1, newest, false))
        since = -1;
    busy = false;
    done.notify_all();
}

Checkpointer::~Checkpointer()
{
    finish(0);
}

bool Checkpointer::isStarted() const
{
    return m_shared && m_pid == ::getpid();
}

bool Checkpointer::Shared::makeMarker(qint64 at)
{
    // Made under a temporary's name, locked, written, on disk, then renamed: a
    // sweep never sees a marker that is not locked or not yet written. (A sweep
    // between the creation and the lock removes the temporary; the rename then
    // fails and this writer syncs each event itself.)
    const QByteArray id
        = QByteArray::number(qulonglong(QRandomGenerator::system()->generate64()), 16);
    const QByteArray temporary = QByteArray(BrivonPrivate::kStagingTemporaryPrefix) + id;
    const QByteArray name = QByteArray(g_markerPrefix) + id;
    const int stagingFd = staging.get();
    UniqueFd writing(::openat(stagingFd, temporary.constData(),
        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!writing.isOpen())
        return false;
    UniqueFd lock(::openat(stagingFd, temporary.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    const bool ok = lock.isOpen() && ::flock(lock.get(), LOCK_EX | LOCK_NB) == 0
        && writeMarker(writing.get(), at, at) && (::fdatasync(writing.get()) == 0 || !syncFailed())
        && ::renameat(stagingFd, temporary.constData(), stagingFd, name.constData()) == 0
        && (::fsync(stagingFd) == 0 || !syncFailed());
    writing.reset();
    if (!ok) {
        ::unlinkat(stagingFd, temporary.constData(), 0);
        return false;
    }
    marker = std::move(lock);
    markerName = name;
    return true;
}

bool Checkpointer::start(int storeFd, int stagingFd, qint64 since)
{
    if (m_shared && m_pid != ::getpid()) {
        // A child of a fork: the thread is the parent's. Its state stays as the
        // fork left it (its mutex may be held), never destroyed here.
        new std::shared_ptr<Shared>(std::move(m_shared));
    }
    if (m_shared)
        return true;
    auto shared = std::make_shared<Shared>();
    shared->store.reset(::fcntl(storeFd, F_DUPFD_CLOEXEC, 0));
    shared->staging.reset(::fcntl(stagingFd, F_DUPFD_CLOEXEC, 0));
    if (!shared->store.isOpen() || !shared->staging.isOpen())
        return false;
    shared->since = since;
    try {
        std::thread thread = quietThread([shared, since] {
            const bool made = shared->makeMarker(since);
            {
                std::lock_guard<std::mutex> lock(shared->mutex);
                shared->ready = made;
                shared->unavailable = !made;
                shared->failed = !made;
            }
            shared->done.notify_all();
            if (made)
                shared->run();
        });
        thread.detach();
    } catch (const std::system_error &) {
        return false;
    }
    m_shared = shared;
    m_pid = ::getpid();
    return true;
}

Checkpointer::Admission Checkpointer::admit(
    int storeFd, int stagingFd, qint64 ms, qint64 deadlineMs)
{
    if (!isStarted() && !start(storeFd, stagingFd, ms))
        return Admission::Unavailable;
    std::unique_lock<std::mutex> lock(m_shared->mutex);
    while (!m_shared->ready && !m_shared->unavailable) {
        const qint64 left = deadlineMs - monotonicMs();
        if (left <= 0)
            return Admission::Late;
        m_shared->done.wait_for(lock, std::chrono::milliseconds(std::min<qint64>(left, 1000)));
    }
    if (m_shared->unavailable || m_shared->failed)
        return Admission::Unavailable;
    if (m_shared->since >= 0 && ms >= m_shared->since)
        return Admission::Covered;
    // A name before what the marker covers (the clock came back from far ahead):
    // the marker goes back first, on disk.
    while (m_shared->busy)
        m_shared->done.wait(lock);
    if (!m_shared->setMarker(ms, m_shared->newest, true))
        return Admission::Unavailable;
    m_shared->since = ms;
    return Admission::Covered;
}

void Checkpointer::named(const char *day, const char *file, qint64 ms)
{
    if (!isStarted())
        return;
    Shared::Item item;
    std::memcpy(item.name.day, day, sizeof item.name.day);
    std::memcpy(item.name.file, file, sizeof item.name.file);
    item.ms = ms;
    {
        std::lock_guard<std::mutex> lock(m_shared->mutex);
        m_shared->pending.push_back(item);
    }
    m_shared->wake.notify_one();
}

bool Checkpointer::finish(int msecs)
{
    if (!isStarted()) {
        if (m_shared)
            new std::shared_ptr<Shared>(std::move(m_shared));
        return true;
    }
    std::shared_ptr<Shared> shared = std::move(m_shared);
    std::unique_lock<std::mutex> lock(shared->mutex);
    shared->stop = true;
    shared->wake.notify_one();
    // The thread goes on alone past the wait: what it had not made durable is
    // then checked by the next start (the marker still says from where).
    return shared->done.wait_for(lock, std::chrono::milliseconds(std::max(msecs, 0)), [&shared] {
        return shared->unavailable
            || (shared->pending.empty() && !shared->busy && shared->since < 0);
    });
}

} // namespace BrivonPrivate
