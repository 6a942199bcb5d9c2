// SPDX-License-Identifier: LGPL-2.1-or-later
#include "testharness.h"

#include "behaviortestutil.h"

#include <sys/mount.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

// The recorder under pressure and in unusual hosts, in whole processes: a queue
// that is not drained, hosts whose events throw, a file-size limit, a push after
// the manager is gone, an event that never finishes at exit, and forking hosts.
// A forked child of a process whose other threads allocate can find the allocator
// of AddressSanitizer locked for ever (unlike glibc's, it is not made fork-safe),
// and its writer then waits until the teardown deadline. Under the sanitizers a
// forking case is tried again in a fresh home when that happened; the plain build
// gives each case one try.
#ifdef __SANITIZE_ADDRESS__
const int g_forkAttempts = 3;
#else
const int g_forkAttempts = 1;
#endif

class TestUsrBehaviorPressure : public QObject
{
    Q_OBJECT

    int m_homeCount = 0;

    // Each home on a tmpfs of its own (the test runs in a private mount namespace):
    // a sync then waits for the home's own writes only, not for every other
    // program's dirty data on the shared disk, which can take longer than the
    // teardown deadline the children are held to.
    static void ownFileSystem(const QString &home)
    {
        ::mount(
            "brivon-home", QFile::encodeName(home).constData(), "tmpfs", 0, "size=1g,mode=0755");
    }

    QString freshHome(const QByteArray &settings = QByteArray())
    {
        const QString home
            = BrivonTest::homeDir() + QStringLiteral("/pressure-%1").arg(++m_homeCount);
        QDir().mkpath(home);
        ownFileSystem(home);
        if (!settings.isEmpty())
            BrivonTest::writeFile(BrivonTest::settingsFileOf(home), settings);
        return home;
    }

    static QString storeOf(const QString &home) { return BrivonTest::defaultStoreOf(home); }

    static QStringList run(
        const QString &program, const QString &home, const QStringList &args, int *status = nullptr)
    {
        int rc = -1;
        const QByteArray out = BrivonTest::runChild(
            program, args, &rc, QStringList { QStringLiteral("HOME=") + home });
        if (status)
            *status = rc;
        return QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    static QStringList child(const QString &home, const QStringList &args, int *status = nullptr)
    {
        return run(QStringLiteral(BRIVON_CHILD_PATH), home, args, status);
    }

    // A counters line of the child, {"kind":"counters","pushed":N,...}, as a map.
    static QMap<QString, qint64> counters(const QString &line)
    {
        QMap<QString, qint64> map;
        const QJsonObject object = QJsonDocument::fromJson(line.toUtf8()).object();
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (it.value().isDouble())
                map.insert(it.key(), qint64(it.value().toDouble()));
        }
        return map;
    }

    static qint64 droppedSum(const QMap<QString, qint64> &c)
    {
        qint64 sum = 0;
        for (const char *key :
            { "teardown", "writeerror", "unsafe", "toolarge", "off", "full", "eventerror" })
            sum += c.value(QLatin1String(key));
        return sum;
    }

    static QString lineStarting(const QStringList &lines, const QString &prefix)
    {
        for (const QString &line : lines) {
            if (line.startsWith(prefix))
                return line;
        }
        return QString();
    }

    // The line of counters the child printed (of the named process of a forking host).
    static QString countersOf(const QStringList &lines, const QString &process = QString())
    {
        return lineStarting(lines,
            process.isEmpty()
                ? QStringLiteral(R"({"kind":"counters","pushed")")
                : QStringLiteral(R"({"kind":"counters","process":"%1")").arg(process));
    }

    QString check(const QString &home) { return child(home, { "check", storeOf(home) }).value(0); }

private Q_SLOTS:
    void initTestCase() { BRIVON_REQUIRE_NAMESPACE(); }

    // The queue's bounds decide alone while the recorder's thread does not run:
    // the events beyond them are destroyed at once and counted, the rest written.
    void queueBound_data()
    {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<int>("payload");
        QTest::addColumn<int>("maxQueued");
        QTest::newRow("1000 events")
            << QByteArray("[behavior]\nMaxQueueEvents=1000\n") << 0 << 1000;
        QTest::newRow("1 MiB") << QByteArray("[behavior]\nMaxQueueMiB=1\n") << 0 << 1024;
    }

    void queueBound()
    {
        QFETCH(QByteArray, settings);
        QFETCH(int, payload);
        QFETCH(int, maxQueued);
        const QString home = freshHome(settings);
        int rc = -1;
        const QStringList lines
            = child(home, { "queue-bound", "5000", QString::number(payload) }, &rc);
        QCOMPARE(rc, 0);
        const int queued = lineStarting(lines, QStringLiteral("queued ")).mid(7).toInt();
        QVERIFY2(queued > 0 && queued <= maxQueued, qPrintable(lines.join(QLatin1Char('|'))));
        const QMap<QString, qint64> c = counters(countersOf(lines));
        QCOMPARE(c.value("full"), 5000 - queued);
        QCOMPARE(c.value("written"), qint64(queued));
        QCOMPARE(c.value("written") + droppedSum(c), qint64(5000));
        QVERIFY(check(home).startsWith(
            QStringLiteral(R"({"kind":"check","files":%1,"malformed":0,"empty":0,"temporaries":0,)"
                           R"("ordered":true)")
                .arg(queued)));
    }

    // Every second event's toJsonObject() throws: those are counted and dropped,
    // the host lives on, the others are written, no temporary is left.
    void throwingEvents()
    {
        const QString home = freshHome();
        int rc = -1;
        const QStringList lines = child(home, { "throwing", "20" }, &rc);
        QCOMPARE(rc, 0);
        QCOMPARE(countersOf(lines),
            QStringLiteral(
                R"({"kind":"counters","pushed":20,"written":10,"teardown":0,"writeerror":0,)"
                R"("unsafe":0,"toolarge":0,"off":0,"full":0,"eventerror":10})"));
        QVERIFY(check(home).startsWith(QStringLiteral(
            R"({"kind":"check","files":10,"malformed":0,"empty":0,"temporaries":0,"ordered":true)")));
    }

    // Under a file-size limit smaller than some events (prlimit), those are write
    // errors and the host is not killed by SIGXFSZ; the smaller ones are written.
    void fileSizeLimit()
    {
        const QString prlimit = QStringLiteral("/usr/bin/prlimit");
        if (!QFileInfo::exists(prlimit))
            QFAIL("prlimit (util-linux) is missing");
        const QString home = freshHome();
        int rc = -1;
        const QStringList lines = run(prlimit, home,
            { "--fsize=20000", QStringLiteral(BRIVON_CHILD_PATH), "file-size", "5", "5", "30000" },
            &rc);
        QCOMPARE(rc, 0);
        QCOMPARE(countersOf(lines),
            QStringLiteral(
                R"({"kind":"counters","pushed":10,"written":5,"teardown":0,"writeerror":5,)"
                R"("unsafe":0,"toolarge":0,"off":0,"full":0,"eventerror":0})"));
        QVERIFY(check(home).startsWith(QStringLiteral(
            R"({"kind":"check","files":5,"malformed":0,"empty":0,"temporaries":0,"ordered":true)")));
    }

    // An event far over the limit for one event (1 MiB by default) is refused
    // without a copy of its text: the host's own object is all the memory it takes
    // (its indented JSON alone would be 30 MiB more, with the writer's copies more still).
    void hugeEventRefusedWithoutCopies()
    {
        const QString home = freshHome();
        int rc = -1;
        const QString line = countersOf(child(home, { "huge", "30" }, &rc));
        QCOMPARE(rc, 0);
        const QMap<QString, qint64> c = counters(line);
        QCOMPARE(c.value("written"), qint64(1));
        QCOMPARE(c.value("toolarge"), qint64(1));
        QVERIFY2(c.value("rss-peak-kib") - c.value("rss-before-kib") < 8 * 1024, qPrintable(line));
    }

    // A host's static destructor that runs after the manager's pushes into the
    // recorder it gets then: the events are destroyed and counted, no new recorder
    // is made, the process ends normally.
    void pushAfterTheManagerIsGone()
    {
        const QString home = freshHome();
        int rc = -1;
        QCOMPARE(child(home, { "static-push" }, &rc),
            QStringList({ "destroyed early", "leaving main", "destroyed late",
                "destroyed late-common", "late teardown 2 written 0" }));
        QCOMPARE(rc, 0);
        QCOMPARE(BrivonTest::eventFiles(storeOf(home)).size(), 1);
    }

    // An event whose toJsonObject() never returns is in hand at exit: the process
    // still ends within the teardown deadline plus half a second.
    void teardownDeadlineHoldsWithAStuckEvent()
    {
        const QString home = freshHome("[config]\nRecorderDrainMsecs=500\n");
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home);
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(BRIVON_CHILD_PATH), { QStringLiteral("stuck-exit") });
        QVERIFY(p.waitForStarted());
        QByteArray out;
        while (!out.contains("leaving main") && p.state() == QProcess::Running) {
            p.waitForReadyRead(100);
            out += p.readAllStandardOutput();
        }
        QElapsedTimer clock;
        clock.start();
        QVERIFY(p.waitForFinished(10000));
        const qint64 elapsed = clock.elapsed();
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
        QVERIFY2(elapsed <= 1000, qPrintable(QStringLiteral("exit took %1 ms").arg(elapsed)));
        QVERIFY(BrivonTest::eventFiles(storeOf(home)).isEmpty());
    }

    // A host that forks while its writer holds one event and 100 more are queued:
    // the child (leaving by exit(), by returning from main, or having used only
    // getCommonInterface() before the fork in the parent) ends at once, writes its
    // own 50 events, and every event is written once.
    void forkedChild_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("parentPushed");
        QTest::newRow("child calls exit()") << "exit" << 101;
        QTest::newRow("child returns from main") << "return" << 101;
        QTest::newRow("parent used only getCommonInterface()") << "common" << 100;
    }

    void forkedChild()
    {
        QFETCH(QString, how);
        QFETCH(int, parentPushed);
        const QString childLine = QStringLiteral(
            R"({"kind":"counters","process":"child","pushed":50,"written":50,"teardown":0,)"
            R"("writeerror":0,"unsafe":0,"toolarge":0,"off":0,"full":0,"eventerror":0})");
        QString home;
        int rc = -1;
        QStringList lines;
        for (int attempt = 0; attempt < g_forkAttempts; ++attempt) {
            home = freshHome();
            lines = child(home, { "fork", how, "100", "50" }, &rc);
            if (countersOf(lines, "child") == childLine)
                break;
        }
        QCOMPARE(rc, 0);
        QVERIFY2(
            lineStarting(lines, QStringLiteral("child-status")) == QLatin1String("child-status 0"),
            qPrintable(lines.join(QLatin1Char('\n'))));
        QCOMPARE(countersOf(lines, "child"), childLine);
        QCOMPARE(counters(countersOf(lines, "parent")).value("written"), qint64(parentPushed));
        QVERIFY2(
            check(home).startsWith(QStringLiteral(
                R"({"kind":"check","files":%1,"malformed":0,"empty":0,"temporaries":0,"ordered":true)")
                                       .arg(parentPushed + 50)),
            qPrintable(check(home)));
    }

    // A daemonising host: the parent returns from main right after the fork, the
    // child records on its own writer.
    void daemonisingHost()
    {
        // A deadline long enough for a busy disk's sync: the parent's queue is
        // written by its teardown.
        QString home;
        QString report;
        for (int attempt = 0; attempt < g_forkAttempts; ++attempt) {
            home = freshHome("[config]\nRecorderDrainMsecs=60000\n");
            report = home + QStringLiteral("/child-report");
            int rc = -1;
            QCOMPARE(child(home, { "fork-daemon", "100", "50", report }, &rc),
                QStringList { "parent leaving" });
            QCOMPARE(rc, 0);
            if (QTest::qWaitFor([&report] { return QFileInfo::exists(report); }, 30000))
                break;
        }
        QVERIFY(QFileInfo::exists(report));
        QCOMPARE(QString::fromUtf8(BrivonTest::readAll(report)).trimmed(),
            QStringLiteral(
                R"({"kind":"counters","pushed":50,"written":50,"teardown":0,"writeerror":0,)"
                R"("unsafe":0,"toolarge":0,"off":0,"full":0,"eventerror":0})"));
        QVERIFY2(
            check(home).startsWith(QStringLiteral(
                R"({"kind":"check","files":150,"malformed":0,"empty":0,"temporaries":0,"ordered":true)")),
            qPrintable(check(home)));
    }

    // Pushing flat out from 16 threads for two seconds: every event is counted,
    // written or dropped, and the memory stays bounded by the queue.
    void floodIsCountedAndBounded()
    {
        // The size limit counts allocated blocks: a limit that the flood's files never
        // reach, so that every event written stays in the store.
        const QString home = freshHome("[behavior]\nMaxQueueEvents=20000\nMaxStoreMiB=65536\n");
        int rc = -1;
        const QStringList lines = child(home, { "flood", "2", "16" }, &rc);
        QCOMPARE(rc, 0);
        const QString line = countersOf(lines);
        const QMap<QString, qint64> c = counters(line);
        QVERIFY2(c.value("pushed") > 0, qPrintable(line));
        QCOMPARE(c.value("written") + droppedSum(c), c.value("pushed"));
        QCOMPARE(qint64(BrivonTest::eventFiles(storeOf(home)).size()), c.value("written"));
        // 20,000 queued events and their serialised estimate are a few MiB; a queue
        // without bound reaches hundreds of MiB in two seconds.
#ifdef __SANITIZE_ADDRESS__
        // AddressSanitizer keeps up to 256 MiB of freed memory in quarantine.
        const qint64 capKiB = 700 * 1024;
#else
        const qint64 capKiB = 300 * 1024;
#endif
        QVERIFY2(c.value("rss-peak-kib") < capKiB, qPrintable(line));
    }
};

BRIVON_TEST_MAIN(TestUsrBehaviorPressure)
#include "tst_usrbehavior_pressure.moc"
