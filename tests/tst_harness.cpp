// SPDX-License-Identifier: LGPL-2.1-or-later
#include "freshprocess.h"
#include "testharness.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <signal.h>

// Checks the test harness itself: the temporary HOME, the fake-tools PATH and the
// mount-namespace wrapper, seen through real child processes.
class TestHarness : public QObject
{
    Q_OBJECT

    // A machine with its own host name, without os-release, and with a tool in a
    // directory that does not exist on the real one.
    static QStringList fixtureMachine()
    {
        const QString hostname = BrivonTest::fixturePath(QStringLiteral("harness-hostname"));
        return { QStringLiteral("--bind"), hostname, QStringLiteral("/etc/hostname"),
            QStringLiteral("--hide"), QStringLiteral("/etc/os-release"), QStringLiteral("--put"),
            QStringLiteral("/opt/brivon-harness-check/usr/bin/tool"), hostname };
    }

private Q_SLOTS:
    void homeIsPrivate()
    {
        const QString home = QDir::homePath();
        QCOMPARE(home, BrivonTest::homeDir());
        QVERIFY(QFileInfo(home).isDir());
        QVERIFY(
            QDir(home).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden).isEmpty());
        int rc = -1;
        QCOMPARE(BrivonTest::runChild(QStringLiteral("sh"),
                     { QStringLiteral("-c"), QStringLiteral("printf %s \"$HOME\"") }, &rc),
            home.toLocal8Bit());
        QCOMPARE(rc, 0);
    }

    void fakeToolShadowsRealOne()
    {
        BrivonTest::writeFakeTool(QStringLiteral("uname"), "#!/bin/sh\necho fake-uname \"$@\"\n");
        int rc = -1;
        QCOMPARE(BrivonTest::runChild(QStringLiteral("uname"), { QStringLiteral("-m") }, &rc),
            QByteArray("fake-uname -m\n"));
        QCOMPARE(rc, 0);
        QCOMPARE(BrivonTest::runChild(
                     QStringLiteral("sh"), { QStringLiteral("-c"), QStringLiteral("uname -r") }),
            QByteArray("fake-uname -r\n"));
    }

    void notInNamespaceWithoutWrapper()
    {
        QVERIFY(!BrivonTest::inNamespace());
        QVERIFY(!BrivonTest::namespaceUnavailableReason().isEmpty());
    }

    void bindMountedFileSeenByChild()
    {
        BRIVON_RUN_ON_MACHINE(fixtureMachine());
        int rc = -1;
        QCOMPARE(
            BrivonTest::runChild(QStringLiteral("cat"), { QStringLiteral("/etc/hostname") }, &rc),
            QByteArray("fixture hostname\n"));
        QCOMPARE(rc, 0);
    }

    void overlaidFileIsAbsent()
    {
        BRIVON_RUN_ON_MACHINE(fixtureMachine());
        QVERIFY(!QFileInfo::exists(QStringLiteral("/etc/os-release")));
        int rc = -1;
        BrivonTest::runChild(QStringLiteral("cat"), { QStringLiteral("/etc/os-release") }, &rc);
        QCOMPARE(rc, 1);
        // The rest of the directory is still the real one.
        QVERIFY(QFileInfo::exists(QStringLiteral("/etc/passwd")));
    }

    void putFileAppearsUnderMissingDirectories()
    {
        BRIVON_RUN_ON_MACHINE(fixtureMachine());
        int rc = -1;
        QCOMPARE(BrivonTest::runChild(QStringLiteral("cat"),
                     { QStringLiteral("/opt/brivon-harness-check/usr/bin/tool") }, &rc),
            QByteArray("fixture hostname\n"));
        QCOMPARE(rc, 0);
        // The overlay is writable, and what is written stays inside the namespace.
        QVERIFY(BrivonTest::writeFile(QStringLiteral("/opt/brivon-harness-check/written"), "x"));
    }

    void misbehavingTool_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("prints") << int(BrivonTest::ToolMode::Prints);
        QTest::newRow("hangs") << int(BrivonTest::ToolMode::Hangs);
        QTest::newRow("floods") << int(BrivonTest::ToolMode::Floods);
        QTest::newRow("binary") << int(BrivonTest::ToolMode::Binary);
        QTest::newRow("truncated") << int(BrivonTest::ToolMode::Truncated);
        QTest::newRow("killed") << int(BrivonTest::ToolMode::Killed);
    }

    // The fake tools misbehave as their mode says, and log who they are.
    void misbehavingTool()
    {
        QFETCH(int, mode);
        const auto m = static_cast<BrivonTest::ToolMode>(mode);
        const QByteArray output = "first line\nsecond line\n";
        const QString pidLog = BrivonTest::homeDir() + QStringLiteral("/pids");
        QFile::remove(pidLog);
        const QString tool
            = BrivonTest::writeMisbehavingTool(QStringLiteral("lspci"), m, output, pidLog);
        QProcess p;
        p.start(tool, QStringList());
        QVERIFY(p.waitForStarted());
        if (m == BrivonTest::ToolMode::Hangs) {
            QByteArray printed;
            QTRY_COMPARE(printed += p.readAllStandardOutput(), output);
            QTRY_COMPARE(BrivonTest::readFile(pidLog).count('\n'), 2);
            p.terminate();
            QVERIFY(!p.waitForFinished(300));
            for (const QByteArray &line : BrivonTest::readFile(pidLog).trimmed().split('\n'))
                ::kill(line.split(' ').value(0).toInt(), SIGKILL);
            QVERIFY(p.waitForFinished());
            return;
        }
        qint64 floodBytes = 0;
        QByteArray printed;
        while (p.state() != QProcess::NotRunning || p.bytesAvailable() > 0) {
            p.waitForReadyRead(100);
            const QByteArray chunk = p.readAllStandardOutput();
            const int keep = m == BrivonTest::ToolMode::Floods
                ? qBound(0, output.size() + 64 - printed.size(), chunk.size())
                : chunk.size();
            printed += chunk.left(keep);
            floodBytes += chunk.size() - keep;
        }
        QCOMPARE(BrivonTest::readFile(pidLog).count('\n'), 1);
        switch (m) {
        case BrivonTest::ToolMode::Floods:
            QCOMPARE(printed.left(output.size()), output);
            QCOMPARE(floodBytes + printed.size() - output.size(), qint64(256) * 1024 * 1024);
            QVERIFY(printed.mid(output.size()).startsWith("second line\nsecond line\n"));
            break;
        case BrivonTest::ToolMode::Binary:
            QCOMPARE(printed, BrivonTest::misbehavingToolOutput(m, output));
            QVERIFY(printed.contains('\0'));
            for (char c : printed)
                QVERIFY(c == '\n' || c < 0x20 || c >= 0x7f);
            break;
        case BrivonTest::ToolMode::Killed:
            QCOMPARE(printed, output.left(output.size() / 2));
            QCOMPARE(p.exitStatus(), QProcess::CrashExit);
            QCOMPARE(p.exitCode(), int(SIGKILL));
            return;
        default:
            QCOMPARE(printed, BrivonTest::misbehavingToolOutput(m, output));
            break;
        }
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
    }
};

BRIVON_TEST_MAIN(TestHarness)
#include "tst_harness.moc"
