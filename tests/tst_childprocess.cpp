// SPDX-License-Identifier: LGPL-2.1-or-later
#include "ComputerInfo.h"
#include "MyTerminalCommand.h"
#include "OptCommand.h"
#include "child_p.h"
#include "toolrun_p.h"

#include "testharness.h"
#include "toolboxtestutil.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <functional>

using BrivonTest::isLive;
using BrivonTest::pidIn;

namespace {

std::atomic<int> g_forkHandlerRuns { 0 };

void countForkHandlerRun()
{
    ++g_forkHandlerRuns;
}

} // namespace

// The library's own child processes: what a child inherits from its host, how
// long a start takes in a large host, and what the time limit and the output bound
// of the library's tool runs do. The OptCommand and MyTerminalCommand case tables
// run through the same spawner in their own test programs.
class TestChildProcess : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir { BrivonTest::homeDir() + QStringLiteral("/childprocess-XXXXXX") };

    QString path(const QString &name) const { return m_dir.filePath(name); }

    // The fastest of several runs: the figure least disturbed by a busy machine.
    static qint64 fastestNs(const std::function<void()> &run, int times)
    {
        qint64 best = -1;
        for (int i = 0; i < times; ++i) {
            QElapsedTimer timer;
            timer.start();
            run();
            const qint64 ns = timer.nsecsElapsed();
            if (best < 0 || ns < best)
                best = ns;
        }
        return best;
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // A fork copies the page tables of the whole host; vfork does not.
    void largeHostStartsChildrenAsFast()
    {
#if defined(__SANITIZE_THREAD__)
        QSKIP("ThreadSanitizer builds start children by _Fork (see spawn.cpp), which copies the "
              "host's page tables and TSan's shadow: a large host is slower by design there");
#endif
        auto run = []() { MyTerminalCommand::getCommandOutput(QStringLiteral("true")); };
        // The floor: posix_spawn and wait of the same program in the same host.
        auto spawnTrue = []() {
            char name[] = "/bin/true";
            char *argv[] = { name, nullptr };
            pid_t pid = 0;
            if (::posix_spawn(&pid, name, nullptr, nullptr, argv, environ) == 0)
                ::waitpid(pid, nullptr, 0);
        };
        const qint64 small = fastestNs(run, 15);
        const size_t size = size_t(1) << 30;
        void *memory
            = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        QVERIFY(memory != MAP_FAILED);
        const long page = sysconf(_SC_PAGESIZE);
        for (size_t at = 0; at < size; at += size_t(page))
            static_cast<char *>(memory)[at] = 1;
        const qint64 large = fastestNs(run, 15);
        const qint64 floor = fastestNs(spawnTrue, 15);
        munmap(memory, size);
        // On hardware the floor stays near the small host's figure, so this is "about
        // as fast as in a small host". Under qemu-user, which runs every vfork as a
        // full fork, the floor itself grows with the host, and the library may not
        // be faster than that.
        QVERIFY2(large < 5 * std::max(small, floor),
            qPrintable(QStringLiteral("small host %1 us, 1 GiB host %2 us, posix_spawn there %3 us")
                           .arg(small / 1000)
                           .arg(large / 1000)
                           .arg(floor / 1000)));
    }

    // Descriptors of the host, also those it opened without close-on-exec and the
    // pipes of another child still running, stay out of every child.
    void hostDescriptorsStayOut_data()
    {
        QTest::addColumn<int>("how");
        QTest::newRow("command line") << 0;
        QTest::newRow("bash arguments") << 1;
        QTest::newRow("tool run") << 2;
    }
    void hostDescriptorsStayOut()
    {
        QFETCH(int, how);
        const int inherited = ::open("/dev/null", O_RDONLY);
        QVERIFY(inherited > 2);
        int pipeEnds[2];
        QVERIFY(::pipe(pipeEnds) == 0);
        OptCommand running;
        running.prepare(OptCommand::CMD_EXEC_WAIT_STARTED, QStringLiteral("sleep 1"), false,
            OptCommand::COMPARE_NONE, QString());
        running.start();
        QCOMPARE(running.getProcessState(), QProcess::Running);

        // The shell lists its own descriptors through a child of its own.
        const QString listing = QStringLiteral("ls /proc/$$/fd; true");
        QString out;
        if (how == 0)
            out = MyTerminalCommand::getCommandOutput(QStringLiteral("sh -c \"%1\"").arg(listing));
        else if (how == 1)
            out = MyTerminalCommand::getCommandOutputEx({ QStringLiteral("-c"), listing });
        else
            out = BrivonPrivate::runToolBash({ QStringLiteral("-c"), listing }, 5000).output;
        ::close(inherited);
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
        QStringList fds = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        fds.sort();
        QCOMPARE(fds, (QStringList { "0", "1", "2" }));
        QTRY_COMPARE_WITH_TIMEOUT(running.getProcessState(), QProcess::NotRunning, 10000);
    }

    // Ignored and blocked signals of the host are not handed down.
    void signalDispositionsAndMaskReset()
    {
        struct sigaction ignore;
        memset(&ignore, 0, sizeof ignore);
        ignore.sa_handler = SIG_IGN;
        struct sigaction oldPipe, oldInt, oldHup;
        sigaction(SIGPIPE, &ignore, &oldPipe);
        sigaction(SIGINT, &ignore, &oldInt);
        sigaction(SIGHUP, &ignore, &oldHup);
        sigset_t block, oldMask;
        sigemptyset(&block);
        sigaddset(&block, SIGUSR1);
        sigaddset(&block, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &block, &oldMask);

        const QString status = MyTerminalCommand::getCommandOutput(
            QStringLiteral("grep -E \"^Sig(Ign|Blk):\" /proc/self/status"));

        pthread_sigmask(SIG_SETMASK, &oldMask, nullptr);
        sigaction(SIGPIPE, &oldPipe, nullptr);
        sigaction(SIGINT, &oldInt, nullptr);
        sigaction(SIGHUP, &oldHup, nullptr);
        QCOMPARE(status, QStringLiteral("SigBlk:\t0000000000000000\nSigIgn:\t0000000000000000\n"));
    }

    // A host's pthread_atfork handlers are for its own forks, and may take locks that
    // the thread starting a child holds: no start of the library runs them.
    void startRunsNoForkHandlers()
    {
        static const bool registered = ::pthread_atfork(countForkHandlerRun, nullptr, nullptr) == 0;
        QVERIFY(registered);
        const int before = g_forkHandlerRuns;
        QCOMPARE(MyTerminalCommand::getCommandOutput(QStringLiteral("echo started")),
            QStringLiteral("started\n"));
        const BrivonPrivate::ToolRun run = BrivonPrivate::runTool(QStringLiteral("true"), 5000);
        QVERIFY(run.answered);
        QCOMPARE(g_forkHandlerRuns.load(), before);
    }

    void childLeadsItsOwnProcessGroup()
    {
        // Fields 1 and 5 of the stat line: the process id and the process group.
        const QStringList ids = MyTerminalCommand::getCommandOutput(
            QStringLiteral("cut -d \" \" -f 1,5 /proc/self/stat"))
                                    .trimmed()
                                    .split(QLatin1Char(' '));
        QCOMPARE(ids.size(), 2);
        QCOMPARE(ids.at(1), ids.at(0));
        QVERIFY(ids.at(0).toLongLong() != qint64(getpgrp()));
    }

    void workingDirectoryAndFailedStart()
    {
        BrivonPrivate::ChildProcess child;
        child.setWorkingDirectory(m_dir.path());
        child.start(QStringLiteral("pwd"), {});
        QVERIFY(child.waitForFinished(10000));
        QCOMPARE(child.readAllStandardOutput(), QFile::encodeName(m_dir.path()) + '\n');
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);

        child.setWorkingDirectory(path(QStringLiteral("no-such-directory")));
        child.start(QStringLiteral("pwd"), {});
        QCOMPARE(child.state(), QProcess::NotRunning);
        QCOMPARE(child.error(), QProcess::FailedToStart);
        QCOMPARE(child.exitCode(), 255);
    }

    // A tool runs in the environment given to it, else in the caller's.
    void toolRunEnvironment()
    {
        const QString line = QStringLiteral("printenv BRIVON_RUNNER_CHECK");
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("BRIVON_RUNNER_CHECK"), QStringLiteral("given value"));
        const BrivonPrivate::ToolRun given = BrivonPrivate::runTool(line, 5000, &environment);
        QVERIFY(given.answered);
        QCOMPARE(given.output, QStringLiteral("given value\n"));
        const BrivonPrivate::ToolRun plain = BrivonPrivate::runTool(line, 5000);
        QVERIFY(plain.answered);
        QCOMPARE(plain.output, QString());
        QCOMPARE(plain.exitCode, 1);
    }

    // The parsers of tool output get a read up to its first NUL byte, as OptCommand
    // decodes it: a tool that prints binary gives the text before the NUL.
    void toolOutputEndsAtNul_data()
    {
        QTest::addColumn<QString>("printed");
        QTest::addColumn<QString>("expected");
        QTest::newRow("nul") << QStringLiteral("ab\\000cd") << QStringLiteral("ab");
        QTest::newRow("utf-8 and an invalid byte")
            << QStringLiteral("\\303\\251\\377") << QStringLiteral("\u00e9\ufffd");
        QTest::newRow("sequence cut off at the end")
            << QStringLiteral("a\\342\\202") << QStringLiteral("a\ufffd\ufffd");
    }
    void toolOutputEndsAtNul()
    {
        QFETCH(QString, printed);
        QFETCH(QString, expected);
        const BrivonPrivate::ToolRun run = BrivonPrivate::runToolBash(
            { QStringLiteral("-c"), QStringLiteral("export LC_ALL=C; printf '%1'").arg(printed) },
            5000);
        QVERIFY(run.answered);
        QCOMPARE(run.output, expected);
    }

    // A tool that hangs is killed at its limit with everything it started, and
    // nothing of it is left to the host or to init.
    void hungToolIsKilledWithItsGroup()
    {
        const QString shellPid = path(QStringLiteral("hung.pid"));
        const QString sleeperPid = path(QStringLiteral("hung-sleeper.pid"));
        QElapsedTimer timer;
        timer.start();
        const BrivonPrivate::ToolRun run = BrivonPrivate::runToolBash(
            { QStringLiteral("-c"),
                QStringLiteral("echo $$ > \"$0\"; sleep 60 & echo $! > \"$1\"; printf early; wait"),
                shellPid, sleeperPid },
            500);
        const qint64 elapsed = timer.elapsed();
        QVERIFY2(elapsed >= 450 && elapsed < 5000, qPrintable(QString::number(elapsed)));
        QVERIFY(!run.answered);
        QCOMPARE(run.output, QString());
        QCOMPARE(run.exitCode, int(SIGKILL));
        // The tool itself is reaped before the run returns.
        QVERIFY(BrivonTest::childIsGone(shellPid));
        // Its own child died with the group (init reaps it).
        const qint64 sleeper = pidIn(sleeperPid);
        QVERIFY(sleeper > 0);
        QTRY_VERIFY(!isLive(sleeper));
    }

    void hugeOutputIsBounded()
    {
        const qint64 limit = BrivonPrivate::MAX_CHILD_OUTPUT_BYTES;
        // Even a run without a time limit ends once the bound is reached.
        const QString out = MyTerminalCommand::getCommandOutput(QStringLiteral("yes"));
        QCOMPARE(qint64(out.size()), limit);
        QVERIFY(out.startsWith(QLatin1String("y\ny\n")));
        // For a tool, output past the bound is no answer.
        const BrivonPrivate::ToolRun run = BrivonPrivate::runTool(QStringLiteral("yes"), 60000);
        QVERIFY(!run.answered);
        QCOMPARE(run.output, QString());
        // Just below the bound is a whole answer.
        const BrivonPrivate::ToolRun below = BrivonPrivate::runToolBash(
            { QStringLiteral("-c"),
                QStringLiteral("head -c %1 /dev/zero | tr \"\\\\0\" x").arg(limit - 1) },
            60000);
        QVERIFY(below.answered);
        QCOMPARE(qint64(below.output.size()), limit - 1);
    }

    // What a tool printed before it was killed is not its answer.
    void toolKilledMidOutputGivesNothing_data()
    {
        QTest::addColumn<QString>("script");
        QTest::newRow("killed") << QStringLiteral("printf 'card 0: Partial'; kill -KILL $$");
        QTest::newRow("crashed") << QStringLiteral("printf 'card 0: Partial'; kill -SEGV $$");
    }
    void toolKilledMidOutputGivesNothing()
    {
        QFETCH(QString, script);
        const BrivonPrivate::ToolRun run
            = BrivonPrivate::runToolBash({ QStringLiteral("-c"), script }, 5000);
        QVERIFY(!run.answered);
        QCOMPARE(run.output, QString());
        // The host's own runs keep what they read, as before.
        OptCommand cmd;
        cmd.prepareEx(OptCommand::CMD_EXEC_WAIT_FINISHED, { QStringLiteral("-c"), script }, false,
            OptCommand::COMPARE_NONE, QString());
        cmd.startEx();
        QCOMPARE(cmd.getTotalCmdStdOutput(), QStringLiteral("card 0: Partial"));
        QCOMPARE(cmd.getCmdProcessExitStatus(), QProcess::CrashExit);
    }

    void machineInformationFromAKilledTool()
    {
        BrivonTest::writeFakeTool(
            QStringLiteral("uname"), "#!/bin/sh\nprintf x86_64\nkill -KILL $$\n");
        QCOMPARE(ComputerInfo::getCpuArchitectureName(), QString());
    }

    // One after another the three would take at least 3 s.
    void toolsStartedTogetherAnswerInOrder()
    {
        QElapsedTimer timer;
        timer.start();
        const QList<BrivonPrivate::ToolRun> runs = BrivonPrivate::runToolsTogether(
            { QStringLiteral("sh -c \"sleep 1; echo one\""),
                QStringLiteral("sh -c \"sleep 1; echo two\""),
                QStringLiteral("sh -c \"sleep 1; echo three; exit 3\"") },
            10000);
        QVERIFY2(timer.elapsed() < 2500, qPrintable(QString::number(timer.elapsed())));
        QCOMPARE(runs.size(), 3);
        QCOMPARE(runs.at(0).output, QStringLiteral("one\n"));
        QCOMPARE(runs.at(1).output, QStringLiteral("two\n"));
        QCOMPARE(runs.at(2).output, QStringLiteral("three\n"));
        QCOMPARE(runs.at(2).exitCode, 3);
        QVERIFY(runs.at(2).answered);
    }

    // No child outlives its host: not when the host is killed outright, not when
    // it exits with a child still running that a finished thread started.
    void noChildOutlivesTheHost_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("killHost");
        QTest::newRow("host killed") << QStringList { QStringLiteral("wait") } << true;
        QTest::newRow("host exits, child of a thread")
            << QStringList { QStringLiteral("exit"), QStringLiteral("thread") } << false;
    }
    void noChildOutlivesTheHost()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, killHost);
        const QString pidFile = path(QStringLiteral("host-%1.pid").arg(QTest::currentDataTag()));
        QProcess host;
        host.start(QStringLiteral(BRIVON_CHILD_HOST), QStringList { pidFile } + arguments);
        QVERIFY(host.waitForStarted(10000));
        QByteArray said;
        QElapsedTimer timer;
        timer.start();
        // A slow start (an emulator, a sanitizer) may take longer than one wait.
        while (!said.contains('\n') && timer.elapsed() < 20000
            && host.state() != QProcess::NotRunning) {
            host.waitForReadyRead(1000);
            said += host.readAllStandardOutput();
        }
        QVERIFY2(said.startsWith("ready"), said.constData());
        const qint64 child = pidIn(pidFile);
        QVERIFY(child > 0);
        if (killHost) {
            QVERIFY(isLive(child));
            host.kill();
        }
        QVERIFY(host.waitForFinished(20000));
        QTRY_VERIFY_WITH_TIMEOUT(!isLive(child), 10000);
    }
};

BRIVON_TEST_MAIN(TestChildProcess)
#include "tst_childprocess.moc"
