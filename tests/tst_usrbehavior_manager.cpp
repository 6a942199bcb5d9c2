// SPDX-License-Identifier: LGPL-2.1-or-later
#include "testharness.h"

#include "behaviortestutil.h"

#include <sys/mount.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

#include <signal.h>

// The manager and the recorder's life in whole processes: every case runs the
// child program, a fresh process with a fresh manager, in a home of its own.
class TestUsrBehaviorManager : public QObject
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

    QString freshHome(bool ownFs = true)
    {
        const QString home = BrivonTest::homeDir() + QStringLiteral("/child-%1").arg(++m_homeCount);
        QDir().mkpath(home);
        if (ownFs)
            ownFileSystem(home);
        return home;
    }

    static QString storeOf(const QString &home) { return BrivonTest::defaultStoreOf(home); }

    // Runs the child program with HOME set to the given home, followed by any extra variables, and
    // returns its standard output as lines. Empty lines are dropped, so the final newline adds no
    // entry. The exit code is handed back only when the caller passes a pointer for it.
    static QStringList child(const QString &home, const QStringList &args, int *status = nullptr,
        const QStringList &env = QStringList())
    {
        int rc = -1;
        const QByteArray out = BrivonTest::runChild(QStringLiteral(BRIVON_CHILD_PATH), args, &rc,
            QStringList { QStringLiteral("HOME=") + home } + env);
        if (status)
            *status = rc;
        return QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // Runs the child's info mode and parses the last line it prints, so earlier output does no
    // harm. A non-zero exit code, no output or text that is not JSON all give an empty object,
    // which callers tell from a real result by checking for 25 entries.
    static QJsonObject info(const QString &home, const QStringList &extra = QStringList(),
        const QStringList &env = QStringList())
    {
        int rc = -1;
        const QStringList lines
            = child(home, QStringList { QStringLiteral("info") } + extra, &rc, env);
        if (rc != 0 || lines.isEmpty())
            return QJsonObject();
        return QJsonDocument::fromJson(lines.last().toUtf8()).object();
    }

private Q_SLOTS:
    void initTestCase() { BRIVON_REQUIRE_NAMESPACE(); }

    void singleInstance()
    {
        int rc = -1;
        // The whole list is compared, so an extra, missing or reordered line fails the case as
        // much as a 0 in place of a 1.
        QCOMPARE(child(freshHome(), { QStringLiteral("instance") }, &rc),
            QStringList({ "null-before 1", "equal-after 1", "same-again 1", "no-parent 1",
                "class UserBehaviorManager" }));
        QCOMPARE(rc, 0);
    }

    void commonInterfaceThenInterface()
    {
        int rc = -1;
        // Getting the common interface must not start the recorder. The later getInterface call
        // returns the same object and does start it, which is why the running flag goes from 0 to
        // 1 while "same" stays 1.
        QCOMPARE(child(freshHome(), { QStringLiteral("common-then-interface") }, &rc),
            QStringList({ "running-after-common 0", "same 1", "running-after-interface 1",
                "same-again 1" }));
        QCOMPARE(rc, 0);
    }

    void concurrentFirstCalls()
    {
        const QString home = freshHome();
        int rc = -1;
        QCOMPARE(child(home, { QStringLiteral("concurrent-first") }, &rc),
            QStringList({ "same 1", "running 1" }));
        QCOMPARE(rc, 0);
        QCOMPARE(BrivonTest::readAll(storeOf(home) + QStringLiteral("/CommonInfo")),
            QByteArray("userName="));
    }

    // "name payloadSize" of every event file of the home's store, in name order.
    static QStringList eventSummaries(const QString &home)
    {
        QStringList summaries;
        for (const QString &f : BrivonTest::eventFiles(storeOf(home))) {
            const QJsonObject event = QJsonDocument::fromJson(BrivonTest::readAll(f)).object();
            summaries.append(event.value(QStringLiteral("name")).toString() + QLatin1Char(' ')
                + QString::number(event.value(QStringLiteral("payload")).toString().size()));
        }
        return summaries;
    }

    // The queue at the end of a host: written in push order, after the event in hand,
    // whether the recorder's thread ran or not, with no temporary left behind. The
    // event in hand sees the stop request and pushing while it is written does not
    // wait for the disk, or the child would never exit.
    void queueWrittenAtTeardown_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("events");
        // An event with an empty payload and one with no payload at all both count as 0 here.
        const QStringList small { "A 0", "B 0", "C 0" };
        // With no recorder thread running, nothing may be destroyed or written before exit, hence
        // the two zeros. The three events are then destroyed in push order during teardown.
        QTest::newRow("never started: written on the exiting thread")
            << "queued-unstarted"
            << QStringList { "destroyed-before-exit 0 files 0", "destroyed A", "destroyed B",
                   "destroyed C" }
            << small;
        // The queue filled before the start is not lost: the destroyed count goes from 0 to 3 once
        // the recorder runs.
        QTest::newRow("queued, then started by getInterface")
            << "queued-then-started"
            << QStringList { "destroyed-unstarted 0", "destroyed-started 3" } << small;
        // The large first payload keeps A in hand while main returns. "leaving main" has to come
        // before "destroyed A", which shows that the event was finished during exit and not before
        // it.
        QTest::newRow("event in hand at exit: finished, then the queue")
            << "exit-in-hand"
            << QStringList { "leaving main", "destroyed A", "destroyed B", "destroyed C" }
            << QStringList { "A 100000", "B 0", "C 0" };
    }

    void queueWrittenAtTeardown()
    {
        QFETCH(QString, mode);
        QFETCH(QStringList, lines);
        QFETCH(QStringList, events);
        const QString home = freshHome();
        int rc = -1;
        QCOMPARE(child(home, { mode }, &rc), lines);
        QCOMPARE(rc, 0);
        QCOMPARE(eventSummaries(home), events);
        QVERIFY(BrivonTest::hiddenEntries(storeOf(home)).isEmpty());
    }

    // A host that pushes and returns from main: every event is written at exit.
    void pushedThenReturnedFromMain()
    {
        const QString home = freshHome();
        int rc = -1;
        child(home, { QStringLiteral("push-return"), QStringLiteral("1000") }, &rc);
        QCOMPARE(rc, 0);
        QCOMPARE(child(home, { QStringLiteral("check"), storeOf(home) }).value(0),
            QStringLiteral(
                R"({"kind":"check","files":1000,"malformed":0,"empty":0,"temporaries":0,)"
                R"("ordered":true,"mode":"1777","commoninfo":"userName="})"));
    }

    // Two processes into one store at once: every event once, each process's in order.
    void twoProcessesIntoOneStore()
    {
        const QString home = freshHome();
        const int perProcess = 3000;
        QList<QProcess *> processes;
        for (const char *tag : { "a", "b" }) {
            auto *p = new QProcess;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("HOME"), home);
            p->setProcessEnvironment(env);
            p->start(QStringLiteral(BRIVON_CHILD_PATH),
                { QStringLiteral("push-many"), QString::number(perProcess), QStringLiteral("4"),
                    QString::fromLatin1(tag) });
            processes.append(p);
        }
        for (QProcess *p : processes) {
            QVERIFY(p->waitForFinished(300000));
            QCOMPARE(p->exitCode(), 0);
            QVERIFY2(p->readAllStandardOutput().contains(QStringLiteral(
                         R"("pushed":%1,"written":%1,"teardown":0,"writeerror":0,"unsafe":0,)")
                                                             .arg(perProcess)
                                                             .toUtf8()),
                "not every event written");
            delete p;
        }
        QVERIFY(child(home, { QStringLiteral("check"), storeOf(home) })
                    .value(0)
                    .startsWith(QStringLiteral(
                        R"({"kind":"check","files":%1,"malformed":0,"empty":0,"temporaries":0,)"
                        R"("ordered":true)")
                                    .arg(2 * perProcess)));
    }

    void commonInfoResetOnEveryCreation()
    {
        const QString home = freshHome();
        const QString file = storeOf(home) + QStringLiteral("/CommonInfo");
        QVERIFY(BrivonTest::writeFile(file, "userName=bob\nk=v\n"));
        int rc = -1;
        child(home, { QStringLiteral("prepare") }, &rc);
        QCOMPARE(rc, 0);
        QCOMPARE(BrivonTest::readAll(file), QByteArray("userName="));
    }

    void killedWriterLeavesNoPartialEvent()
    {
        // On the shared disk: a tmpfs is written so fast that the store's size limit
        // prunes what the rounds are counted by.
        const QString home = freshHome(false);
        const QString store = storeOf(home);
        const int payload = 300000;
        int seenBefore = 0;
        for (int round = 0; round < 12; ++round) {
            QProcess p;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("HOME"), home);
            p.setProcessEnvironment(env);
            p.start(QStringLiteral(BRIVON_CHILD_PATH),
                { QStringLiteral("record-forever"), QString::number(payload) });
            QVERIFY(p.waitForStarted());
            while (
                !p.readAllStandardOutput().contains("recording") && p.state() == QProcess::Running)
                p.waitForReadyRead(1000);
            QThread::msleep(QRandomGenerator::global()->bounded(5, 60));
            // A child that never started reports pid 0, and kill(0) would hit the
            // whole process group, the test runner included.
            const pid_t pid = static_cast<pid_t>(p.processId());
            QVERIFY2(pid > 0, "the recording child has no process id");
            QCOMPARE(::kill(pid, SIGKILL), 0);
            QVERIFY(p.waitForFinished(20000));
            QCOMPARE(p.exitStatus(), QProcess::CrashExit);

            const QStringList files = BrivonTest::eventFiles(store);
            QVERIFY(files.size() > seenBefore);
            seenBefore = files.size();
            for (const QString &f : files) {
                QJsonParseError error;
                const QJsonObject o
                    = QJsonDocument::fromJson(BrivonTest::readAll(f), &error).object();
                QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(f));
                QCOMPARE(o.value(QStringLiteral("payload")).toString().size(), payload);
            }
        }
        // A recorder that prepares the store again removes what the killed ones left.
        int rc = -1;
        child(home, { QStringLiteral("prepare") }, &rc);
        QCOMPARE(rc, 0);
        QCOMPARE(BrivonTest::hiddenEntries(store), QStringList());
    }

    void installVersionFields_data()
    {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QString>("big");
        QTest::addColumn<QString>("small");
        QTest::addColumn<QString>("userid");
        // The big version is the part before the first dot and the small version is the whole
        // string: 3.2.1 gives "3" and "3.2.1". Without a dot, as with 7 in the next row, both are
        // the same.
        QTest::newRow("3.2.1") << QByteArray("[config]\nBrivonInstallVersion=3.2.1\nuserId=u-42\n")
                               << "3"
                               << "3.2.1"
                               << "u-42";
        QTest::newRow("7") << QByteArray("[config]\nBrivonInstallVersion=7\n") << "7"
                           << "7"
                           << "";
        // The null array stands for a home without a settings file, where the versions fall back
        // to "1" and "1.0" and the user id is empty.
        QTest::newRow("no file") << QByteArray() << "1"
                                 << "1.0"
                                 << "";
    }

    void installVersionFields()
    {
        QFETCH(QByteArray, settings);
        QFETCH(QString, big);
        QFETCH(QString, small);
        QFETCH(QString, userid);
        const QString home = freshHome();
        // The test is for null and not for empty, so a row with an empty but non-null array would
        // still write a file. The file has to exist before info() starts the child that reads it.
        if (!settings.isNull())
            QVERIFY(BrivonTest::writeFile(BrivonTest::settingsFileOf(home), settings));
        const QJsonObject o = info(home);
        QCOMPARE(o.size(), 25);
        QCOMPARE(o.value(QStringLiteral("brivonBigVersion")).toString(), big);
        QCOMPARE(o.value(QStringLiteral("brivonSmallVersion")).toString(), small);
        QCOMPARE(o.value(QStringLiteral("userid")).toString(), userid);
    }

    void collectedFields()
    {
        const QString home = freshHome();
        const QJsonObject o = info(home);
        QCOMPARE(o.size(), 25);
        for (auto it = o.constBegin(); it != o.constEnd(); ++it)
            QVERIFY2(it.value().isString(), qPrintable(it.key()));
        const QString uuid = o.value(QStringLiteral("UUID")).toString();
        QVERIFY(!uuid.isEmpty());
        QCOMPARE(o.value(QStringLiteral("CPUID")).toString(), uuid);
        QCOMPARE(o.value(QStringLiteral("mainboard")).toString(), uuid);
        // The persistent machine UUID, as kept in the user's store.
        QCOMPARE(
            QString::fromUtf8(BrivonTest::readAll(home + QStringLiteral("/.brivon/.uuid_config")))
                .trimmed()
                .toUpper(),
            uuid.toUpper());
        for (const char *key : { "username", "oems", "oemsType", "memory", "operators",
                 "networkType", "country", "province", "city", "WindowSize" })
            QCOMPARE(o.value(QLatin1String(key)).toString(), QString());
    }

    void fieldsFromTheMachine()
    {
        // A made-up machine: processor, distribution and graphics adapter from fixtures.
        BrivonTest::writeFakeTool(QStringLiteral("lspci"),
            "#!/bin/sh\ncat '"
                + QFile::encodeName(BrivonTest::fixturePath(QStringLiteral("graphics/lspci")))
                + "'\n");
        BrivonTest::writeFakeTool(QStringLiteral("lscpu"),
            "#!/bin/sh\ncat '"
                + QFile::encodeName(BrivonTest::fixturePath(QStringLiteral("cpu/lscpu-x86")))
                + "'\n");
        const QString home = freshHome();
        int rc = -1;
        const QByteArray out = BrivonTest::runChild(BrivonTest::nsrunPath(),
            { QStringLiteral("--bind"), BrivonTest::fixturePath(QStringLiteral("cpu/cpuinfo-x86")),
                QStringLiteral("/proc/cpuinfo"), QStringLiteral("--put"),
                QStringLiteral("/etc/os-release"),
                BrivonTest::fixturePath(QStringLiteral("os/os-release-fixture")),
                QStringLiteral("--hide"), QStringLiteral("/etc/lsb-release"), QStringLiteral("--"),
                QStringLiteral(BRIVON_CHILD_PATH), QStringLiteral("info") },
            &rc, { QStringLiteral("HOME=") + home });
        QCOMPARE(rc, 0);
        const QJsonObject o = QJsonDocument::fromJson(out.trimmed()).object();
        QCOMPARE(o.size(), 25);
        QCOMPARE(o.value(QStringLiteral("cpu")).toString(), QStringLiteral("FixtureVendorId"));
        QCOMPARE(o.value(QStringLiteral("cpuType")).toString(),
            QStringLiteral("Fixture Model 9000 @ 2.00GHz"));
        QCOMPARE(o.value(QStringLiteral("os")).toString(), QStringLiteral("Fixture Linux"));
        QCOMPARE(o.value(QStringLiteral("osVersion")).toString(), QStringLiteral("42.7"));
        QVERIFY2(o.value(QStringLiteral("gpuType"))
                     .toString()
                     .contains(QStringLiteral("Fixture Graphics FX-1")),
            qPrintable(o.value(QStringLiteral("gpuType")).toString()));
    }

    void windowSizeOnAnXServer()
    {
        // An X server of its own, with a screen size nobody else uses.
        int display = 0;
        // Looks for the first display number from 620 to 699 with neither a socket nor a lock
        // file, as either one means that a server may be using it.
        for (display = 620; display < 700; ++display) {
            if (!QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(display))
                && !QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(display)))
                break;
        }
        QProcess xvfb;
        xvfb.start(QStringLiteral("Xvfb"),
            { QStringLiteral(":%1").arg(display), QStringLiteral("-screen"), QStringLiteral("0"),
                QStringLiteral("1234x777x24"), QStringLiteral("-nolisten"),
                QStringLiteral("tcp") });
        if (!xvfb.waitForStarted())
            BRIVON_SKIP_FOR_WANT_OF(
                QStringLiteral("Xvfb is not installed (scripts/setup installs it)"));
        // A started process is not yet a server that accepts connections, so the test polls for
        // its socket for up to 20 seconds before running a child against it.
        QTRY_VERIFY_WITH_TIMEOUT(
            QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(display)), 20000);
        // The platform is set explicitly so that a value inherited from the test run cannot keep
        // the child away from the X server.
        QStringList env { QStringLiteral("DISPLAY=:%1").arg(display),
            QStringLiteral("QT_QPA_PLATFORM=xcb") };
        // libxkbcommon-x11 reads past the end of a string it hands to strndup; that is
        // the system library's, so the strict string check is off for this child only.
        if (qEnvironmentVariableIsSet("ASAN_OPTIONS"))
            env.append(QStringLiteral("ASAN_OPTIONS=") + qEnvironmentVariable("ASAN_OPTIONS")
                + QStringLiteral(":strict_string_checks=0"));

        // Both runs see the same display and differ only in the --gui argument, so a display in
        // the environment alone must not fill in the window size.
        const QJsonObject withGui = info(freshHome(), { QStringLiteral("--gui") }, env);
        const QJsonObject withoutGui = info(freshHome(), {}, env);
        // The server is stopped before the comparisons because a failed QCOMPARE returns from the
        // function at once.
        xvfb.terminate();
        xvfb.waitForFinished(10000);
        QCOMPARE(
            withGui.value(QStringLiteral("WindowSize")).toString(), QStringLiteral("1234 x 777"));
        // A failed run would also give an empty WindowSize, so the full count of 25 is checked
        // before the empty value is accepted.
        QCOMPARE(withoutGui.size(), 25);
        QCOMPARE(withoutGui.value(QStringLiteral("WindowSize")).toString(), QString());
    }
};

BRIVON_TEST_MAIN(TestUsrBehaviorManager)
#include "tst_usrbehavior_manager.moc"
