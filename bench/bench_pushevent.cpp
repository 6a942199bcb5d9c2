// SPDX-License-Identifier: LGPL-2.1-or-later
// The cost of pushEvent for the host's threads, by the README's path
// UserBehaviorManager::getInstance()->getInterface()->pushEvent(e) and through a
// kept pointer, while the recorder thread writes what arrives; against a floor
// queue of a std::mutex and a std::deque of heap-allocated events, whose consumer
// takes a batch per lock and is then busy for a while with each event, as the
// writer is. Pushes are timed in batches of g_batch, so that the clock's own cost
// and resolution vanish from the figure per push; each sample process reports the
// median and the 99th percentile of its batches' means.
//
// A sample pushes far more events in its few milliseconds than any writer can
// write, so the recorder's queue is given bounds that hold them all, as the floor's
// deque does: with the default bounds (65,536 events of 1 KB) about half of the
// pushes of a one-thread sample would find the queue full. That path, where the
// event is destroyed at once, is measured on its own against a floor bounded the
// same way ("full-" samples: a queue of one event behind a busy consumer).

#include "benchutil.h"

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <limits>
#include <memory>
#include <mutex>

using BrivonBench::BenchEvent;

namespace {

const int g_batch = 64;

struct FloorQueue
{
    std::mutex mutex;
    std::condition_variable condition;
    std::deque<UsrBehv_Event *> items;
    bool done = false;
    // At most this many queued; a push beyond it destroys its event at once.
    size_t bound = std::numeric_limits<size_t>::max();

    void push(UsrBehv_Event *event)
    {
        std::unique_lock<std::mutex> lock(mutex);
        const bool wasEmpty = items.empty();
        if (items.size() >= bound) {
            lock.unlock();
            delete event;
            return;
        }
        items.push_back(event);
        lock.unlock();
        if (wasEmpty)
            condition.notify_one();
    }

    // Up to 1024 events per lock, then about as long as writing each takes.
    void consume()
    {
        std::vector<UsrBehv_Event *> batch;
        for (;;) {
            {
                std::unique_lock<std::mutex> lock(mutex);
                condition.wait(lock, [this] { return done || !items.empty(); });
                if (done)
                    return;
                while (!items.empty() && batch.size() < 1024) {
                    batch.push_back(items.front());
                    items.pop_front();
                }
            }
            for (UsrBehv_Event *event : batch) {
                delete event;
                const qint64 until = BrivonBench::nowNanos() + 50000;
                while (BrivonBench::nowNanos() < until) { }
            }
            batch.clear();
        }
    }

    ~FloorQueue()
    {
        for (UsrBehv_Event *event : items)
            delete event;
    }
};

// Nanoseconds per push of every batch of every thread.
template<typename Push> std::vector<double> measure(int threadCount, int batches, Push push)
{
    std::vector<std::vector<double>> each { size_t(threadCount) };
    std::atomic<int> ready { 0 };
    QList<QThread *> threads;
    for (int t = 0; t < threadCount; ++t) {
        threads.append(QThread::create([&, t] {
            std::vector<double> &mine = each[size_t(t)];
            UsrBehv_Event *events[g_batch];
            ++ready;
            while (ready.load() < threadCount) { }
            for (int b = 0; b < batches; ++b) {
                for (int i = 0; i < g_batch; ++i)
                    events[i] = new BenchEvent(b * g_batch + i);
                const qint64 start = BrivonBench::nowNanos();
                for (UsrBehv_Event *event : events)
                    push(event);
                mine.push_back(double(BrivonBench::nowNanos() - start) / g_batch);
            }
        }));
    }
    for (QThread *t : threads)
        t->start();
    for (QThread *t : threads) {
        t->wait();
        delete t;
    }
    std::vector<double> all;
    for (const auto &v : each)
        all.insert(all.end(), v.begin(), v.end());
    return all;
}

int sample(const QString &kind)
{
    QStringList parts = kind.split(QLatin1Char('-'));
    const bool full = parts.first() == QLatin1String("full");
    if (full)
        parts.removeFirst();
    const int threads = parts.value(1).toInt();
    const int batches = BrivonBench::quick() ? 20 : 2000;
    // The recorder's teardown drops what is still queued instead of writing it.
    // The queue holds every push of the sample, or (full) one event.
    const QByteArray bounds = full ? QByteArray("MaxQueueEvents=1\n")
                                   : QByteArray("MaxQueueEvents=100000000\nMaxQueueMiB=1048576\n");
    if (!BrivonBench::writeSettings("[config]\nRecorderDrainMsecs=0\n[behavior]\n" + bounds))
        return 1;
    std::vector<double> perPush;
    if (parts.first() == QLatin1String("floor")) {
        FloorQueue floor;
        if (full)
            floor.bound = 1;
        std::unique_ptr<QThread> consumer(QThread::create([&floor] { floor.consume(); }));
        consumer->start();
        perPush = measure(threads, batches, [&floor](UsrBehv_Event *e) { floor.push(e); });
        {
            std::lock_guard<std::mutex> lock(floor.mutex);
            floor.done = true;
        }
        floor.condition.notify_all();
        consumer->wait();
    } else {
        // Made and started before the clock runs, as a host's first call does it.
        UserBehaviorInterface *recorder = UserBehaviorManager::getInstance()->getInterface();
        if (full) {
            // The writer takes the first event and is busy with it from then on.
            recorder->pushEvent(new BenchEvent(-1));
            recorder->pushEvent(new BenchEvent(-2));
        }
        if (parts.first() == QLatin1String("kept"))
            perPush = measure(
                threads, batches, [recorder](UsrBehv_Event *e) { recorder->pushEvent(e); });
        else
            perPush = measure(threads, batches, [](UsrBehv_Event *e) {
                UserBehaviorManager::getInstance()->getInterface()->pushEvent(e);
            });
    }
    BrivonBench::printSample(
        { BrivonBench::quantile(perPush, 0.5), BrivonBench::quantile(perPush, 0.99) });
    // The manager's recorder would be torn down by the static destructors, after the
    // application object, with the queue still full: not what this program measures,
    // and a teardown that has been seen to abort there (a logging category first
    // made during exit).
    std::_Exit(0);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QString kind = BrivonBench::sampleKind();
    if (!kind.isEmpty())
        return sample(kind);
    for (int threads : { 1, 16 }) {
        const QString n = QString::number(threads);
        const QString floor = QStringLiteral("floor-") + n;
        const QString readme = QStringLiteral("readme-") + n;
        const QString kept = QStringLiteral("kept-") + n;
        std::map<QString, BrivonBench::Samples> samples
            = BrivonBench::runSamples({ floor, readme, kept }, BrivonBench::repetitions());
        const std::string context = ", " + std::to_string(threads)
            + (threads == 1 ? " thread" : " threads")
            + ", writer busy, batches of 64 (floor: mutex + deque of heap events)";
        const struct
        {
            const QString &kind;
            const char *what;
        } paths[] = { { readme, "getInstance()->getInterface()->pushEvent" },
            { kept, "pushEvent through a kept pointer" } };
        for (const auto &path : paths) {
            BrivonBench::printRow(std::string(path.what) + " p50" + context, "ns",
                BrivonBench::figure(samples[path.kind], 0), BrivonBench::figure(samples[floor], 0),
                BrivonBench::Goal::ratioAtMost(1.2));
            BrivonBench::printRow(std::string(path.what) + " p99" + context, "ns",
                BrivonBench::figure(samples[path.kind], 1), BrivonBench::figure(samples[floor], 1),
                BrivonBench::Goal::none());
        }
    }
    // The full queue, one thread: every push destroys its event.
    std::map<QString, BrivonBench::Samples> full
        = BrivonBench::runSamples({ QStringLiteral("full-floor-1"), QStringLiteral("full-kept-1") },
            BrivonBench::repetitions());
    BrivonBench::printRow("pushEvent into a full queue p50, 1 thread, writer busy, batches of 64 "
                          "(floor: bounded mutex + deque, the event destroyed)",
        "ns", BrivonBench::figure(full["full-kept-1"], 0),
        BrivonBench::figure(full["full-floor-1"], 0), BrivonBench::Goal::ratioAtMost(1.2));
    return 0;
}
