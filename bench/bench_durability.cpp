// SPDX-License-Identifier: LGPL-2.1-or-later
// The store's durability policies side by side, each against plain POSIX code
// doing the same work (a locked temporary written and checked, the policy's sync,
// a rename that never replaces), quiet and beside a neighbour process that keeps
// gigabytes of page cache dirty on the same file system.
//   BRIVON_BENCH_QUICK=1      fewer events (the 1,000,000 row scaled to 100,000)
//   BRIVON_BENCH_DIRTY_MIB=N  the neighbour's dirty data (default 2048, 256 quick)
//   BRIVON_BENCH_DIR=path     where the stores go (default /var/tmp)
#include "benchutil.h"

#include "eventname_p.h"
#include "eventnameclock_p.h"
#include "storedurability_p.h"
#include "storewriter_p.h"

#include <QByteArray>
#include <QJsonDocument>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using BrivonBench::nowNanos;
using BrivonPrivate::Durability;

namespace {

// Groups are as large as the writer's own staging limit, and throughput() commits both sides at
// this same count.
const int g_group = BrivonPrivate::StoreWriter::kMaxStaged;

[[noreturn]] void fail(const char *what)
{
    std::fprintf(
        stderr, "bench_durability: the floor could not make %s: %s\n", what, std::strerror(errno));
    std::exit(1);
}

// One event is serialised once and the same bytes go to both sides, so JSON work stays out of the
// timings.
QByteArray eventBytes()
{
    return QJsonDocument(BrivonBench::BenchEvent(7).toJsonObject()).toJson(QJsonDocument::Indented);
}

std::string baseDir()
{
    const char *dir = std::getenv("BRIVON_BENCH_DIR");
    return dir && *dir ? dir : "/var/tmp";
}

std::string freshDir(const char *what)
{
    // mkdtemp rewrites the six X in place, so they must stay at the end of the name and the buffer
    // must be writable.
    std::string path = baseDir() + "/brivon-bench-" + what + "-XXXXXX";
    if (!::mkdtemp(&path[0]))
        std::abort();
    return path;
}

void removeTree(const std::string &path)
{
    const std::string command = "rm -rf '" + path + "'";
    if (std::system(command.c_str()) != 0)
        std::fprintf(stderr, "bench_durability: could not remove %s\n", path.c_str());
}

// The plain code: what one writer of the store must do at the least.
class Floor
{
public:
    // Opens the store and its staging directory once, so that later calls work relative to these
    // descriptors. Only the Checkpoint policy gets a marker file and a thread.
    Floor(const std::string &store, Durability policy) : m_policy(policy)
    {
        ::mkdir(store.c_str(), 01777);
        m_store = ::open(store.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::mkdirat(m_store, ".staging", 0700);
        m_staging = ::openat(m_store, ".staging", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (m_policy == Durability::Checkpoint) {
            m_marker = ::openat(m_staging, "mark", O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            ::fdatasync(m_marker);
            // Started last, because checkpoints() uses m_store and m_marker without a lock: both
            // must be set before the thread runs and stay unchanged while it does.
            m_thread = std::thread([this] { checkpoints(); });
        }
    }
    // Joins the thread before closing the descriptors it still uses. The thread empties m_pending
    // before it returns, so destroying a Floor waits for the outstanding syncs; this falls outside
    // the times that throughput() and timeToName() take.
    ~Floor()
    {
        if (m_thread.joinable()) {
            {
                // m_stop changes under the mutex, so the thread cannot test its wait condition,
                // miss the change and then sleep through the notification.
                std::lock_guard<std::mutex> lock(m_mutex);
                m_stop = true;
            }
            m_wake.notify_one();
            m_thread.join();
        }
        if (m_day >= 0)
            ::close(m_day);
        if (m_marker >= 0)
            ::close(m_marker);
        ::close(m_staging);
        ::close(m_store);
    }

    void stage(const QByteArray &bytes)
    {
        char name[32];
        // The serial gives each temporary of this Floor its own name, which O_EXCL insists on.
        // "tmp-", at most 16 hex digits and the terminator take 21 of the 32 bytes.
        std::snprintf(name, sizeof name, "tmp-%llx", static_cast<unsigned long long>(++m_serial));
        const int fd = ::openat(m_staging, name, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        ::flock(fd, LOCK_EX | LOCK_NB);
        if (fd < 0 || ::write(fd, bytes.constData(), size_t(bytes.size())) != bytes.size())
            fail("a temporary");
        struct stat st;
        ::fstat(fd, &st);
        ::fchmod(fd, 0644);
        // The descriptor stays open until commit() has renamed the file: it holds the lock, and
        // the fdatasync policy syncs through it without opening the file again.
        m_staged.push_back({ fd, std::string(name) });
    }

    // Names everything staged. The two synchronous policies sync the data before the renames, so
    // that a final name does not appear ahead of its contents; Checkpoint renames first and leaves
    // the syncing to its thread.
    void commit()
    {
        // One call covers the whole group, but it writes back the entire file system, the
        // neighbour's dirty pages included.
        if (m_policy == Durability::SyncfsPerGroup) {
            ::syncfs(m_staging);
        } else if (m_policy == Durability::ConcurrentFdatasync) {
            std::vector<int> fds;
            for (const auto &s : m_staged)
                fds.push_back(s.first);
            BrivonPrivate::syncDataConcurrently(fds);
        }
        for (const auto &s : m_staged) {
            qint64 ms = BrivonPrivate::wallMs();
            // Times rise strictly even when the clock stands still or steps back: three events at
            // wall time 1000 get 1000, 1001 and 1002. Each event thus has a millisecond of its own
            // to be named from.
            ms = m_last = std::max(ms, m_last + 1);
            const BrivonPrivate::EventName n = BrivonPrivate::eventNameAt(ms);
            // m_dayName starts empty, so the first event opens its day directory here; later
            // events reuse m_day until the day's name changes.
            if (std::strcmp(n.day, m_dayName) != 0) {
                if (m_day >= 0)
                    ::close(m_day);
                ::mkdirat(m_store, n.day, 0755);
                m_day = ::openat(m_store, n.day, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
                std::memcpy(m_dayName, n.day, sizeof m_dayName);
            }
            if (::renameat2(m_staging, s.second.c_str(), m_day, n.file, RENAME_NOREPLACE) != 0)
                fail("a name");
            ::close(s.first);
            // Queued only after the rename, because the thread opens the file by its final name.
            if (m_policy == Durability::Checkpoint) {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_pending.push_back(n);
                m_wake.notify_one();
            }
        }
        m_staged.clear();
        // One directory sync after all the renames makes the group's names durable, instead of one
        // sync per event.
        if (m_policy != Durability::Checkpoint)
            ::fsync(m_day);
    }

private:
    // Thread body for the Checkpoint policy: takes all pending names at once, syncs their data,
    // then the directories, then the marker. Names that arrive meanwhile form the next batch.
    void checkpoints()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_stop || !m_pending.empty(); });
            // The wait ends with nothing pending only when m_stop is set, so a stop request still
            // lets the queued names be synced first.
            if (m_pending.empty())
                return;
            std::vector<BrivonPrivate::EventName> batch;
            // The swap keeps the lock short: commit() can go on queueing names while the slow
            // syncs run without it.
            batch.swap(m_pending);
            lock.unlock();
            const int day
                = ::openat(m_store, batch.front().day, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            // At most 64 files are open at a time, however large the batch: 150 names go as 64, 64
            // and 22.
            for (size_t from = 0; from < batch.size(); from += 64) {
                std::vector<int> fds;
                for (size_t i = from; i < std::min(batch.size(), from + 64); ++i)
                    fds.push_back(::openat(day, batch[i].file, O_RDONLY | O_CLOEXEC));
                BrivonPrivate::syncDataConcurrently(fds);
                for (int fd : fds)
                    ::close(fd);
            }
            ::fsync(day);
            ::close(day);
            // The checkpoint itself: the store's new names, then the marker.
            ::fsync(m_store);
            // Two numbers of 20 digits, a space, a newline and the terminator make exactly 43
            // bytes. Each write has the same length at offset 0, so it replaces the previous
            // marker in place.
            char marker[43];
            const int size = std::snprintf(marker, sizeof marker, "%020lld %020lld\n", 0LL, 0LL);
            if (::pwrite(m_marker, marker, size_t(size), 0) == size)
                ::fdatasync(m_marker);
            // The condition variable's wait at the top of the loop needs the lock held again.
            lock.lock();
        }
    }

    Durability m_policy;
    int m_store = -1;
    int m_staging = -1;
    int m_day = -1;
    int m_marker = -1;
    char m_dayName[11] = {};
    qint64 m_last = 0;
    unsigned long long m_serial = 0;
    std::vector<std::pair<int, std::string>> m_staged;
    // Guards m_pending and m_stop, the two members that both threads change or read while the
    // checkpoint thread runs.
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::vector<BrivonPrivate::EventName> m_pending;
    bool m_stop = false;
    std::thread m_thread;
};

// One measurement: events/s over n events in groups, or the time from staging one
// event alone to its name (p50 in microseconds, over `samples`).
template<typename Writer> double throughput(Writer &w, int n, const QByteArray &bytes)
{
    const qint64 start = nowNanos();
    for (int i = 0; i < n; ++i) {
        w.stage(bytes);
        // The second condition commits a last, partial group: with groups of 4, ten events are
        // committed after the 4th, 8th and 10th.
        if ((i + 1) % g_group == 0 || i + 1 == n)
            w.commit();
    }
    // Under Checkpoint the floor's clock stops when the last names exist, not when their data is
    // synced.
    return double(n) / (double(nowNanos() - start) / 1e9);
}

template<typename Writer>
void timeToName(Writer &w, int samples, const QByteArray &bytes, std::vector<qint64> *times)
{
    // The pause after each sample lies outside the timed span and lets background work from the
    // last one proceed.
    for (int i = 0; i < samples; ++i) {
        const qint64 start = nowNanos();
        w.stage(bytes);
        w.commit();
        times->push_back(nowNanos() - start);
        ::usleep(5000);
    }
}

// Gives StoreWriter the same stage() and commit() as Floor, so that the measuring templates take
// either side.
struct Library
{
    BrivonPrivate::StoreWriter writer;
    QVector<BrivonPrivate::Outcome> outcomes;
    Library(const std::string &store, Durability policy)
    {
        writer.setDurability(policy);
        writer.prepare(QString::fromStdString(store));
    }
    void stage(const QByteArray &bytes) { writer.stage(bytes); }
    void commit()
    {
        writer.commit(&outcomes);
        outcomes.clear();
    }
};

const std::string g_floorName = " (floor: plain POSIX code, the same steps)";

const char *policyName(Durability p)
{
    switch (p) {
    case Durability::Checkpoint:
        return "checkpoint";
    case Durability::SyncfsPerGroup:
        return "syncfs per group";
    case Durability::ConcurrentFdatasync:
        return "concurrent fdatasync";
    }
    return "?";
}

// A neighbour keeping mib MiB of page cache dirty on the bench's file system:
// rewrites its file over and over. Returns once the first pass is written.
pid_t startNeighbour(const std::string &dir, int mib)
{
    // The child sends one byte through this pipe when its first pass is written, which holds the
    // caller back until the dirty data exists.
    int ready[2];
    if (::pipe(ready) != 0)
        std::abort();
    const pid_t pid = ::fork();
    // The child never leaves this block: it writes until it is killed or a write fails. The death
    // signal ends it if the bench dies first.
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        ::close(ready[0]);
        ::close(STDOUT_FILENO);
        const std::string path = dir + "/neighbour";
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        std::vector<char> chunk(8 << 20, 'n');
        for (int pass = 0;; ++pass) {
            // Whole chunks of 8 MiB only: 2048 gives 256 writes, and 20 rounds down to 16 MiB.
            // Every pass covers the same offsets, so the file does not grow.
            for (int i = 0; i < mib / 8; ++i) {
                if (::pwrite(fd, chunk.data(), chunk.size(), off_t(i) * off_t(chunk.size())) < 0)
                    ::_exit(1);
            }
            if (pass == 0) {
                (void)::write(ready[1], "r", 1);
                ::close(ready[1]);
            }
        }
    }
    ::close(ready[1]);
    // Returns at end of file too if the child dies early, which works only because the parent has
    // closed its own write end.
    char c;
    (void)::read(ready[0], &c, 1);
    ::close(ready[0]);
    return pid;
}

// The child is reaped before the unlink, so no open descriptor keeps the file's space in use
// afterwards.
void stopNeighbour(pid_t pid, const std::string &dir)
{
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    ::unlink((dir + "/neighbour").c_str());
}

} // namespace

int main()
{
    // Being set is enough: even BRIVON_BENCH_QUICK=0 selects the quick run.
    const bool quick = qEnvironmentVariableIsSet("BRIVON_BENCH_QUICK");
    const int dirtyMib = qEnvironmentVariableIsSet("BRIVON_BENCH_DIRTY_MIB")
        ? qEnvironmentVariableIntValue("BRIVON_BENCH_DIRTY_MIB")
        : (quick ? 256 : 2048);
    const QByteArray bytes = eventBytes();
    // Spread over the four repetitions below, 30 a side in each or 10 when quick; the divisor
    // there must match the repetition count.
    const int samples = quick ? 40 : 120;
    const Durability policies[]
        = { Durability::SyncfsPerGroup, Durability::ConcurrentFdatasync, Durability::Checkpoint };

    // Made under the same base directory as the stores, so that the neighbour's dirty pages belong
    // to their file system.
    const std::string scratch = freshDir("neighbour");
    for (int loaded = 0; loaded < 2; ++loaded) {
        const pid_t neighbour = loaded ? startNeighbour(scratch, dirtyMib) : 0;
        for (Durability p : policies) {
            // Interleaved, each side first in turn, so that neither meets the
            // neighbour's writeback at a better moment.
            std::vector<qint64> floorTimes;
            std::vector<qint64> libraryTimes;
            for (int rep = 0; rep < 4; ++rep) {
                const std::string dir = freshDir("ttn");
                const bool floorFirst = rep % 2 == 0;
                for (int side = 0; side < 2; ++side) {
                    // Repetition 0 runs the floor and then the library, repetition 1 the reverse.
                    // Each writer is destroyed at the end of its block, so the floor's checkpoint
                    // thread has finished before the other side starts.
                    if ((side == 0) == floorFirst) {
                        Floor floor(dir + "/floor", p);
                        timeToName(floor, samples / 4, bytes, &floorTimes);
                    } else {
                        Library lib(dir + "/library", p);
                        timeToName(lib, samples / 4, bytes, &libraryTimes);
                    }
                }
                removeTree(dir);
            }
            const double f = BrivonBench::percentile(floorTimes, 50) / 1000.0;
            const double l = BrivonBench::percentile(libraryTimes, 50) / 1000.0;
            const QByteArray what = QByteArrayLiteral("durability: time to name p50, ")
                + policyName(p)
                + (loaded ? QByteArray(", neighbour ") + QByteArray::number(dirtyMib) + " MiB dirty"
                          : QByteArray(", quiet"));
            BrivonBench::printRow(
                what.toStdString() + g_floorName, "us", { l }, { f }, BrivonBench::Goal::none());
        }
        if (neighbour)
            stopNeighbour(neighbour, scratch);
    }
    removeTree(scratch);

    const int small = quick ? 2000 : 10000;
    const int large = quick ? 100000 : 1000000;
    for (Durability p : policies) {
        const int counts[] = { small, large };
        for (int n : counts) {
            // The large count for the chosen policy only: the others are slower by far.
            if (n == large && p != Durability::Checkpoint)
                continue;
            // The best of two runs each, interleaved.
            double f = 0;
            double l = 0;
            const int reps = 2;
            for (int rep = 0; rep < reps; ++rep) {
                for (int side = 0; side < 2; ++side) {
                    // Each side on a quiet disk: the other's files gone and written back.
                    const std::string dir = freshDir("rate");
                    if ((side == 0) == (rep % 2 == 0)) {
                        Floor floor(dir + "/floor", p);
                        // The higher rate is kept, so a run disturbed by other work on the machine
                        // does not set the figure.
                        f = std::max(f, throughput(floor, n, bytes));
                    } else {
                        Library lib(dir + "/library", p);
                        l = std::max(l, throughput(lib, n, bytes));
                    }
                    removeTree(dir);
                    ::sync();
                }
            }
            const QByteArray what = QByteArrayLiteral("durability: events/s quiet, ")
                + policyName(p) + ", " + QByteArray::number(n) + " events";
            BrivonBench::printRow(what.toStdString() + g_floorName, "events/s", { l }, { f },
                BrivonBench::Goal::none());
        }
    }
    return 0;
}
