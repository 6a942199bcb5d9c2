// SPDX-License-Identifier: LGPL-2.1-or-later
// Throughput of the recorder: the cost of pushEvent for the host thread, and how
// many events per second the recorder thread writes into the store.

#include "UserBehaviorManager.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <memory>

namespace {

QAtomicInt g_destroyed;

class BenchEvent : public UsrBehv_Event
{
public:
    explicit BenchEvent(int index) : m_index(index) { }
    ~BenchEvent() override { g_destroyed.ref(); }
    QJsonObject toJsonObject() const override
    {
        return { { QStringLiteral("index"), m_index },
            { QStringLiteral("name"), QStringLiteral("bench") },
            { QStringLiteral("text"), QString(200, QLatin1Char('x')) } };
    }
    bool fromJsonObject(const QJsonObject &) override { return false; }

private:
    int m_index;
};

} // namespace

class BenchPushEvent : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        qputenv("HOME", QFile::encodeName(m_home.path()));
    }

    // Host-thread cost of one pushEvent while the recorder writes concurrently.
    void pushEvent()
    {
        std::unique_ptr<UserBehaviorInterface> recorder(new UserBehaviorInterface());
        recorder->setStoreDirPath(m_home.filePath(QStringLiteral("push")));
        recorder->start();
        int index = 0;
        QBENCHMARK
        {
            recorder->pushEvent(new BenchEvent(index++));
        }
    }

    // Events written per second by the recorder thread, from four pushing threads.
    void writeThroughput_data()
    {
        QTest::addColumn<int>("events");
        QTest::newRow("2000") << 2000;
        QTest::newRow("10000") << 10000;
    }

    void writeThroughput()
    {
        QFETCH(int, events);
        std::unique_ptr<UserBehaviorInterface> recorder(new UserBehaviorInterface());
        recorder->setStoreDirPath(m_home.filePath(QStringLiteral("write-%1").arg(events)));
        recorder->start();
        g_destroyed.storeRelease(0);
        QElapsedTimer timer;
        timer.start();
        QList<QThread *> threads;
        for (int t = 0; t < 4; ++t) {
            threads.append(QThread::create([&recorder, events, t] {
                for (int i = t; i < events; i += 4)
                    recorder->pushEvent(new BenchEvent(i));
            }));
        }
        for (QThread *t : threads)
            t->start();
        for (QThread *t : threads) {
            t->wait();
            delete t;
        }
        const qint64 pushedMs = timer.elapsed();
        while (g_destroyed.loadAcquire() < events)
            QThread::usleep(500);
        const qint64 writtenMs = timer.elapsed();
        qInfo("%d events: pushed in %lld ms, all written in %lld ms (%.0f events/s)", events,
            pushedMs, writtenMs, writtenMs ? events * 1000.0 / writtenMs : 0.0);
    }
};

QTEST_GUILESS_MAIN(BenchPushEvent)
#include "bench_pushevent.moc"
