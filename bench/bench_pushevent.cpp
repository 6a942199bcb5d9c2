// SPDX-License-Identifier: LGPL-2.1-or-later
// The cost of pushEvent for the host's threads: latency of each call from 16
// threads while the recorder thread is busy writing, against a floor queue made
// of a std::mutex, a std::deque and notify_one, whose consumer takes one item
// per lock and is busy for a while with each.
//
//   bench_pushevent [--quick]

#include "benchutil.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

using BrivonBench::BenchEvent;

namespace {

const int g_threads = 16;

struct FloorQueue
{
    std::mutex mutex;
    std::condition_variable condition;
    std::deque<UsrBehv_Event *> items;
    bool done = false;

    void push(UsrBehv_Event *event)
    {
        std::lock_guard<std::mutex> lock(mutex);
        items.push_back(event);
        condition.notify_one();
    }

    // The consumer: one item per lock, then about as long as the writing of an event.
    void consume()
    {
        for (;;) {
            UsrBehv_Event *event = nullptr;
            {
                std::unique_lock<std::mutex> lock(mutex);
                condition.wait(lock, [this] { return done || !items.empty(); });
                if (items.empty())
                    return;
                event = items.front();
                items.pop_front();
            }
            delete event;
            const qint64 until = BrivonBench::nowNanos() + 50000;
            while (BrivonBench::nowNanos() < until) { }
        }
    }
};

// Latencies of every push from g_threads threads, perThread pushes each.
template<typename Push> std::vector<qint64> measure(int perThread, Push push)
{
    std::vector<std::vector<qint64>> each(g_threads);
    std::atomic<int> ready { 0 };
    QList<QThread *> threads;
    for (int t = 0; t < g_threads; ++t) {
        threads.append(QThread::create([&, t] {
            std::vector<qint64> &mine = each[size_t(t)];
            mine.reserve(size_t(perThread));
            ++ready;
            while (ready.load() < g_threads) { }
            for (int i = 0; i < perThread; ++i) {
                auto *event = new BenchEvent(i);
                const qint64 start = BrivonBench::nowNanos();
                push(event);
                mine.push_back(BrivonBench::nowNanos() - start);
            }
        }));
    }
    for (QThread *t : threads)
        t->start();
    for (QThread *t : threads) {
        t->wait();
        delete t;
    }
    std::vector<qint64> all;
    for (const auto &v : each)
        all.insert(all.end(), v.begin(), v.end());
    return all;
}

QString micros(double nanos)
{
    return QString::number(nanos / 1000.0, 'f', 2) + QStringLiteral(" us");
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const bool quick = app.arguments().contains(QStringLiteral("--quick"))
        || qEnvironmentVariableIntValue("BRIVON_BENCH_QUICK") == 1;
    const int perThread = quick ? 200 : 20000;
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    qputenv("HOME", QFile::encodeName(home.path()));

    FloorQueue floor;
    std::unique_ptr<QThread> consumer(QThread::create([&floor] { floor.consume(); }));
    consumer->start();
    std::vector<qint64> floorTimes
        = measure(perThread, [&floor](UsrBehv_Event *e) { floor.push(e); });
    {
        std::lock_guard<std::mutex> lock(floor.mutex);
        floor.done = true;
        for (UsrBehv_Event *e : floor.items)
            delete e;
        floor.items.clear();
    }
    floor.condition.notify_all();
    consumer->wait();

    std::unique_ptr<UserBehaviorInterface> recorder(new UserBehaviorInterface());
    recorder->setStoreDirPath(home.path() + QStringLiteral("/store"));
    recorder->start();
    // Busy from the start: a backlog the writer works on while the threads push.
    for (int i = 0; i < 2000; ++i)
        recorder->pushEvent(new BenchEvent(i));
    std::vector<qint64> libraryTimes
        = measure(perThread, [&recorder](UsrBehv_Event *e) { recorder->pushEvent(e); });
    recorder->flush(3600 * 1000);

    for (const double p : { 50.0, 99.0 }) {
        const double f = BrivonBench::percentile(floorTimes, p);
        const double l = BrivonBench::percentile(libraryTimes, p);
        const QByteArray what = "pushEvent p" + QByteArray::number(int(p)) + ", "
            + QByteArray::number(g_threads)
            + " threads, writer busy (floor: mutex+deque+notify_one)";
        BrivonBench::row(what.constData(), micros(f), micros(l), f > 0 ? l / f : 0);
    }
    return 0;
}
