// SPDX-License-Identifier: LGPL-2.1-or-later
// The recorder's write throughput against a floor that does the same work in the
// plainest way: the host's thread pushes each event into a std::mutex and
// std::deque queue while the clock runs, and one consumer thread takes up to 1024
// events per lock, serialises each as an indented QJsonDocument, writes it into a
// temporary made with openat(O_EXCL) (one write, fchmod, close), deletes the
// event, then per group one syncfs, a renameat2(RENAME_NOREPLACE) of each into the
// day directory under its event name, and an fsync of that directory. The
// recorder's writer is set to the same policy, one syncfs per group (the
// recorder's default, the checkpoint, faces a floor of its own in
// bench_durability). Both at the default store limits on an empty store; each
// sample a fresh process. Also the
// memory a queued event costs the host, against a std::deque of event pointers.

#include "benchutil.h"
#include "recorderstate_p.h"
#include "storedurability_p.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QJsonDocument>
#include <QThread>

#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

using BrivonBench::BenchEvent;

namespace {

const int g_group = 1024;

class FloorRecorder
{
public:
    explicit FloorRecorder(const QString &store)
    {
        QDir().mkpath(store);
        m_storeFd
            = ::open(QFile::encodeName(store).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        m_thread.reset(QThread::create([this] { run(); }));
        m_thread->start();
    }
    ~FloorRecorder()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_done = true;
        }
        m_condition.notify_all();
        m_thread->wait();
        for (UsrBehv_Event *e : m_queue)
            delete e;
        if (m_dayFd >= 0)
            ::close(m_dayFd);
        ::close(m_storeFd);
    }

    void push(UsrBehv_Event *event)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        const bool wasEmpty = m_queue.empty();
        m_queue.push_back(event);
        lock.unlock();
        if (wasEmpty)
            m_condition.notify_all();
    }

    // Until this many events are named in the store.
    void waitForWritten(long long count)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_condition.wait(lock, [&] { return m_written >= count || m_failed; });
    }
    bool failed() const { return m_failed; }

private:
    void run()
    {
        std::vector<UsrBehv_Event *> batch;
        for (;;) {
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_condition.wait(lock, [this] { return m_done || !m_queue.empty(); });
                if (m_done)
                    return;
                while (!m_queue.empty() && int(batch.size()) < g_group) {
                    batch.push_back(m_queue.front());
                    m_queue.pop_front();
                }
            }
            const bool ok = writeGroup(batch);
            batch.clear();
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_failed = m_failed || !ok;
            }
            m_condition.notify_all();
        }
    }

    bool writeGroup(const std::vector<UsrBehv_Event *> &batch)
    {
        std::vector<std::string> staged;
        for (UsrBehv_Event *event : batch) {
            const QByteArray bytes
                = QJsonDocument(event->toJsonObject()).toJson(QJsonDocument::Indented);
            delete event;
            char tmp[64];
            std::snprintf(tmp, sizeof tmp, ".partial-%d-%lld", int(::getpid()), m_serial++);
            const int fd = ::openat(
                m_storeFd, tmp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd < 0 || ::write(fd, bytes.constData(), size_t(bytes.size())) != bytes.size()
                || ::fchmod(fd, 0666) != 0 || ::close(fd) != 0) {
                std::perror("bench_recorder: floor write");
                return false;
            }
            staged.emplace_back(tmp);
        }
        ::syncfs(m_storeFd);
        for (const std::string &t : staged) {
            const qint64 now = QDateTime::currentMSecsSinceEpoch();
            m_ms = now > m_ms ? now : m_ms + 1;
            const time_t secs = time_t(m_ms / 1000);
            struct tm tm;
            ::localtime_r(&secs, &tm);
            char today[16];
            std::strftime(today, sizeof today, "%Y-%m-%d", &tm);
            if (std::strcmp(today, m_day) != 0) {
                if (m_dayFd >= 0)
                    ::close(m_dayFd);
                ::mkdirat(m_storeFd, today, 0777);
                m_dayFd
                    = ::openat(m_storeFd, today, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                std::strcpy(m_day, today);
            }
            char name[64];
            std::snprintf(name, sizeof name, "event-%s-%02d-%02d-%02d-%03d", today, tm.tm_hour,
                tm.tm_min, tm.tm_sec, int(m_ms % 1000));
            if (::renameat2(m_storeFd, t.c_str(), m_dayFd, name, RENAME_NOREPLACE) != 0) {
                std::perror("bench_recorder: floor rename");
                return false;
            }
        }
        ::fsync(m_dayFd);
        std::lock_guard<std::mutex> lock(m_mutex);
        m_written += (long long)staged.size();
        return true;
    }

    int m_storeFd = -1;
    int m_dayFd = -1;
    char m_day[16] = "";
    qint64 m_ms = 0;
    long long m_serial = 0;
    std::mutex m_mutex;
    std::condition_variable m_condition;
    std::deque<UsrBehv_Event *> m_queue;
    long long m_written = 0;
    bool m_done = false;
    bool m_failed = false;
    std::unique_ptr<QThread> m_thread;
};

// Events per second from the first push to the last event named in the store.
double floorThroughput(const QString &store, int events)
{
    FloorRecorder floor(store);
    const qint64 start = BrivonBench::nowNanos();
    for (int i = 0; i < events; ++i)
        floor.push(new BenchEvent(i));
    floor.waitForWritten(events);
    const double seconds = double(BrivonBench::nowNanos() - start) / 1e9;
    return floor.failed() ? 0 : events / seconds;
}

double libraryThroughput(const QString &store, int events)
{
    std::unique_ptr<UserBehaviorInterface> r(new UserBehaviorInterface());
    r->setStoreDirPath(store);
    BrivonPrivate::stateOf(r.get())->writer.setDurability(
        BrivonPrivate::Durability::SyncfsPerGroup);
    r->start();
    // The writer has looked at its store and waits for events.
    r->flush(60 * 1000);
    const qint64 start = BrivonBench::nowNanos();
    for (int i = 0; i < events; ++i)
        r->pushEvent(new BenchEvent(i));
    if (!r->flush(3600 * 1000))
        std::fprintf(stderr, "bench_recorder: the queue was not written\n");
    const double seconds = double(BrivonBench::nowNanos() - start) / 1e9;
    const UsrBehv_EventCounters c = r->eventCounters();
    if (c.written != quint64(events)) {
        std::fprintf(stderr,
            "bench_recorder: %llu of %d written (write errors %llu, unsafe %llu, too large "
            "%llu, off %llu, teardown %llu)\n",
            static_cast<unsigned long long>(c.written), events,
            static_cast<unsigned long long>(c.droppedWriteError),
            static_cast<unsigned long long>(c.droppedUnsafeDirectory),
            static_cast<unsigned long long>(c.droppedTooLarge),
            static_cast<unsigned long long>(c.droppedRecordingOff),
            static_cast<unsigned long long>(c.droppedAtTeardown));
        return 0;
    }
    return events / seconds;
}

// Bytes the host's heap holds per queued event beyond the event object itself.
double queuedEventCost(bool floor, int events)
{
    std::vector<UsrBehv_Event *> made;
    made.reserve(size_t(events));
    for (int i = 0; i < events; ++i)
        made.push_back(new BenchEvent(i));
    if (floor) {
        std::deque<UsrBehv_Event *> queue;
        const size_t before = ::mallinfo2().uordblks;
        for (UsrBehv_Event *e : made)
            queue.push_back(e);
        const size_t after = ::mallinfo2().uordblks;
        for (UsrBehv_Event *e : made)
            delete e;
        return (double(after) - double(before)) / events;
    }
    std::unique_ptr<UserBehaviorInterface> r(new UserBehaviorInterface());
    r->setStoreDirPath(QDir::homePath() + QStringLiteral("/store"));
    const size_t before = ::mallinfo2().uordblks;
    for (UsrBehv_Event *e : made)
        r->pushEvent(e);
    const size_t after = ::mallinfo2().uordblks;
    return (double(after) - double(before)) / events;
}

int sample(const QString &kind)
{
    // The memory row's recorder, never started, must not write its queue at teardown.
    // The floor's queue holds every event of a sample, so the recorder's queue is
    // bounded above the sample too: what is timed is writing, never the drops of
    // a full queue.
    if (!BrivonBench::writeSettings("[config]\nRecorderDrainMsecs=0\n"
                                    "[behavior]\nMaxQueueEvents=100000000\nMaxQueueMiB=1048576\n"))
        return 1;
    const QStringList parts = kind.split(QLatin1Char('-'));
    const QString store = QDir::homePath() + QStringLiteral("/store");
    const int events = parts.value(2).toInt();
    double figure = 0;
    if (parts.first() == QLatin1String("memory"))
        figure = queuedEventCost(parts.value(1) == QLatin1String("floor"), events);
    else if (parts.value(1) == QLatin1String("floor"))
        figure = floorThroughput(store, events);
    else
        figure = libraryThroughput(store, events);
    if (figure <= 0)
        return 1;
    BrivonBench::printSample({ figure });
    return 0;
}

int eventBytes()
{
    return QJsonDocument(BenchEvent(0).toJsonObject()).toJson(QJsonDocument::Indented).size();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QString kind = BrivonBench::sampleKind();
    if (!kind.isEmpty())
        return sample(kind);
    const std::vector<int> counts
        = BrivonBench::quick() ? std::vector<int> { 200 } : std::vector<int> { 10000, 100000 };
    for (int events : counts) {
        const QString n = QString::number(events);
        const QString library = QStringLiteral("write-library-") + n;
        const QString floor = QStringLiteral("write-floor-") + n;
        std::map<QString, BrivonBench::Samples> samples
            = BrivonBench::runSamples({ library, floor }, BrivonBench::repetitions());
        const std::string what = "recorder events/s, " + std::to_string(events) + " events of "
            + std::to_string(eventBytes())
            + " bytes pushed while it writes, syncfs per group, default store limits (floor: C "
              "loop, same "
              "serialisation "
              "and steps)";
        BrivonBench::printRow(what, "events/s", BrivonBench::figure(samples[library], 0),
            BrivonBench::figure(samples[floor], 0), BrivonBench::Goal::ratioAtLeast(0.9));
    }
    const QString n = QString::number(BrivonBench::quick() ? 1000 : 100000);
    const QString library = QStringLiteral("memory-library-") + n;
    const QString floor = QStringLiteral("memory-floor-") + n;
    std::map<QString, BrivonBench::Samples> samples
        = BrivonBench::runSamples({ library, floor }, BrivonBench::repetitions());
    BrivonBench::printRow("bytes a queued event costs the host beyond its object (floor: "
                          "std::deque of pointers)",
        "B", BrivonBench::figure(samples[library], 0), BrivonBench::figure(samples[floor], 0),
        BrivonBench::Goal::valueAtMost(16));
    return 0;
}
