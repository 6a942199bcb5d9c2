// SPDX-License-Identifier: LGPL-2.1-or-later
#include "OptCommand.h"

#include "testharness.h"
#include "toolboxtestutil.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMetaMethod>
#include <QMutex>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

#include <memory>
#include <signal.h>

// QtCore's object hooks (as used by debugging tools): called with every QObject
// constructed and destroyed. The runner's process object has no owner the test can
// reach, so the test sees whether it is freed through them.
namespace QHooks {
// Positions in qtHookData. The numbers have to match the array layout inside QtCore, because the
// test writes function addresses to two of these positions. initTestCase checks the version and
// size entries before it writes.
enum HookIndex {
    HookDataVersion = 0,
    HookDataSize = 1,
    QtVersion = 2,
    AddQObject = 3,
    RemoveQObject = 4
};
}
// Declared here by hand, so type and name have to match the symbol that QtCore exports. The same
// array holds plain numbers and function addresses, which is why both are read and written as
// quintptr.
extern Q_CORE_EXPORT quintptr qtHookData[];

namespace {

using CmdType = OptCommand::CMD_TYPE;
using Mode = OptCommand::COMPARE_OUTPUT_MODE;

// Guards g_tracked. The hooks run in whichever thread constructs or destroys a QObject, not just
// in the test's thread.
QBasicMutex g_trackedLock;
// Addresses of recorded objects that still exist. They serve as identities and are not
// dereferenced, since an object reaches the hooks while it is only partly constructed or already
// being destroyed.
QSet<QObject *> g_tracked;
// True just while newTrackedRunner constructs a runner. Signal spies and other objects created
// outside that moment stay out of the count.
bool g_recording = false;
// Address of the hook that was installed before, or 0 if there was none. The test's own hook
// passes each call on to it, and cleanupTestCase puts it back.
quintptr g_previousAdd = 0;
quintptr g_previousRemove = 0;

// QtCore calls this from the QObject constructor, when the derived part does not exist yet, so
// nothing but the address may be used. The lock is released before the earlier hook is called.
void objectAdded(QObject *object)
{
    if (g_recording) {
        QMutexLocker locker(&g_trackedLock);
        g_tracked.insert(object);
    }
    if (g_previousAdd)
        reinterpret_cast<void (*)(QObject *)>(g_previousAdd)(object);
}

// Does not look at g_recording, because tracked objects die long after recording has ended. It
// runs for untracked objects too; removing an address that is not in the set does nothing.
void objectRemoved(QObject *object)
{
    {
        // The inner block ends the lock before the chained call. The mutex is not recursive, so an
        // earlier hook that itself creates or destroys a QObject would otherwise block on it.
        QMutexLocker locker(&g_trackedLock);
        g_tracked.remove(object);
    }
    if (g_previousRemove)
        reinterpret_cast<void (*)(QObject *)>(g_previousRemove)(object);
}

// Counts the recorded objects that have not been destroyed yet; 0 means that the runner and
// everything its constructor created are gone.
int trackedCount()
{
    QMutexLocker locker(&g_trackedLock);
    return g_tracked.size();
}

// A runner whose QObjects (itself and its process object) are tracked until freed.
OptCommand *newTrackedRunner()
{
    {
        // Starts from an empty set, so an object left over from an earlier test cannot keep the
        // count of this one above 0.
        QMutexLocker locker(&g_trackedLock);
        g_tracked.clear();
    }
    // The window covers nothing but the constructor. The process object is counted because it is
    // created there; tests check for at least 2 objects before they rely on the count, since a
    // process object created later would go unnoticed.
    g_recording = true;
    auto *cmd = new OptCommand;
    g_recording = false;
    return cmd;
}

using BrivonTest::isLive;
using BrivonTest::joinedTexts;
using BrivonTest::pidIn;

// Keeps a path or text together when the runner splits the command line at blanks. Quotes inside
// the text are not escaped, so callers must pass text without them.
QString q(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// What prepare takes for a command line: the timed type wants the line and its
// seconds in a list, every other type the line alone.
QVariant commandParam(int type, const QString &line, const QString &seconds)
{
    // The seconds stay text because the runner has to parse them itself, which lets rows pass
    // "two" or "-1". For the other types they are ignored.
    return type == OptCommand::CMD_EXEC_WAIT_FINISHED_TIMEOUT
        ? QVariant(QStringList { line, seconds })
        : QVariant(line);
}

// A start that ran no child: the result is false, nothing runs or was read, and
// no finished signal comes even after a while.
void verifyNoChild(OptCommand &cmd, const QSignalSpy &finished, int waitMs)
{
    // The checks return from this helper when they fail, not from the test that called it, so the
    // caller carries on with its own checks.
    QCOMPARE(cmd.getCustomResult(), QVariant(false));
    QCOMPARE(cmd.getProcessState(), QProcess::NotRunning);
    QVERIFY(cmd.getTotalCmdStdOutput().isEmpty());
    QVERIFY(cmd.getTotalCmdErrOutput().isEmpty());
    // The wait processes events. A finished signal that was merely delayed would be delivered
    // during it and show up in the spy.
    QTest::qWait(waitMs);
    QVERIFY(finished.isEmpty());
}

} // namespace

// Most tests follow one path: prepare stores what to run and how to compare, start or startEx runs
// it, and the getters and signal spies show what was captured. The children are mainly small
// scripts that initTestCase writes and the command lines call by name. Timing is controlled with
// gate files: a child blocks until its gate exists, so a test decides when it may go on. The
// object hooks installed in initTestCase show whether a runner's process object is freed.
class TestOptCommand : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir { BrivonTest::homeDir() + QStringLiteral("/optcommand-XXXXXX") };

    QString path(const QString &name) const { return m_dir.filePath(name); }

    // Command line of a child that writes its pid, prints first, waits until the
    // gate file exists, prints second and then writes the done file.
    QString gatedLine(const QString &tag, const QString &first = QStringLiteral("-"),
        const QString &second = QStringLiteral("-")) const
    {
        // The five values are inserted in a single arg call, so a percent sign in a path is not
        // taken for a placeholder. Each tag must be used once: gate files are not removed, and a
        // second child with the same tag would find its gate open and not wait.
        return QStringLiteral("gated %1 %2 %3 %4 %5")
            .arg(q(path(tag + QStringLiteral(".pid"))), q(path(tag + QStringLiteral(".gate"))),
                q(path(tag + QStringLiteral(".done"))), q(first), q(second));
    }
    void openGate(const QString &tag) const
    {
        // The child looks for the gate every 20 ms, so it goes on shortly after this returns, not
        // at once.
        QVERIFY(BrivonTest::writeFile(path(tag + QStringLiteral(".gate")), "open"));
    }
    bool isDone(const QString &tag) const
    {
        // The done file is the last thing the script writes, so its existence means that both
        // texts have been printed. The process itself may exist a moment longer.
        return QFileInfo::exists(path(tag + QStringLiteral(".done")));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // out TEXT ERR CODE: TEXT on stdout, ERR on stderr, exit with CODE.
        QVERIFY(!BrivonTest::writeFakeTool(QStringLiteral("out"),
            "#!/bin/sh\nprintf '%b' \"$1\"\nprintf '%b' \"$2\" >&2\n"
            "exit \"${3:-0}\"\n")
                     .isEmpty());
        // args WORD...: each argument on its own line, in brackets.
        QVERIFY(!BrivonTest::writeFakeTool(QStringLiteral("args"),
            "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done\n")
                     .isEmpty());
        // gated PIDFILE GATE DONE FIRST SECOND ("-" prints nothing); PIDFILE.up
        // appears once FIRST is written.
        QVERIFY(!BrivonTest::writeFakeTool(QStringLiteral("gated"),
            "#!/bin/sh\necho $$ > \"$1\"\n[ \"$4\" = - ] || printf '%s' \"$4\"\n"
            "touch \"$1.up\"\n"
            "while [ ! -e \"$2\" ]; do sleep 0.02; done\n"
            "[ \"$5\" = - ] || printf '%s' \"$5\"\necho done > \"$3\"\n")
                     .isEmpty());
        // split A B: prints A, waits until the file B exists, prints the rest.
        QVERIFY(!BrivonTest::writeFakeTool(QStringLiteral("split"),
            "#!/bin/sh\nprintf '%s' \"$1\"\n"
            "while [ ! -e \"$2\" ]; do sleep 0.02; done\n"
            "printf '%s' \"$3\"\n")
                     .isEmpty());

        // Signal spies store arguments as QVariant, which for this enum needs a registered type;
        // tests read it back with value<QProcess::ExitStatus>().
        qRegisterMetaType<QProcess::ExitStatus>();
        // Makes sure that the array belongs to the Qt version compiled against and has at least
        // the five entries the enum describes. A failed check leaves initTestCase before an
        // address is written.
        QCOMPARE(qtHookData[QHooks::QtVersion], quintptr(QT_VERSION));
        QVERIFY(qtHookData[QHooks::HookDataSize] > QHooks::RemoveQObject);
        // The old values have to be saved before the hooks go in, because objectAdded and
        // objectRemoved use them from their first call on.
        g_previousAdd = qtHookData[QHooks::AddQObject];
        g_previousRemove = qtHookData[QHooks::RemoveQObject];
        qtHookData[QHooks::AddQObject] = reinterpret_cast<quintptr>(&objectAdded);
        qtHookData[QHooks::RemoveQObject] = reinterpret_cast<quintptr>(&objectRemoved);
    }

    void cleanupTestCase()
    {
        // Puts back what was found, so objects destroyed from here on no longer pass through the
        // functions of this test.
        qtHookData[QHooks::AddQObject] = g_previousAdd;
        qtHookData[QHooks::RemoveQObject] = g_previousRemove;
    }

    void freshRunnerHoldsNothing()
    {
        OptCommand cmd;
        // Before the first start the result is an invalid QVariant. It becomes false only when a
        // start fails or finds nothing, so the two states can be told apart.
        QVERIFY(!cmd.getCustomResult().isValid());
        QVERIFY(cmd.getLastCmdStdOutput().isEmpty());
        QVERIFY(cmd.getTotalCmdStdOutput().isEmpty());
        QVERIFY(cmd.getTotalCmdErrOutput().isEmpty());
        QCOMPARE(cmd.getProcessState(), QProcess::NotRunning);
    }

    void unpreparedRunnerRunsNothing_data()
    {
        QTest::addColumn<int>("how");
        // Selects the entry point: 0 is start, 1 is run and 2 is startEx.
        QTest::newRow("start") << 0;
        QTest::newRow("run") << 1;
        QTest::newRow("startEx") << 2;
    }
    void unpreparedRunnerRunsNothing()
    {
        QFETCH(int, how);
        OptCommand cmd;
        QSignalSpy out(&cmd, &OptCommand::signalStdOutput);
        QSignalSpy err(&cmd, &OptCommand::signalStdError);
        QSignalSpy finished(&cmd, &OptCommand::signalProcessFinished);
        if (how == 0)
            cmd.start();
        else if (how == 1)
            cmd.run();
        else
            cmd.startEx();
        verifyNoChild(cmd, finished, 100);
        // The error signal comes with each read even when there is no text, so its absence shows
        // that nothing was read at all.
        QVERIFY(out.isEmpty());
        QVERIFY(err.isEmpty());
    }

    void finishingTypes_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QVariant>("param");
        // The line is split into three arguments, and the script's printf expands the escape in
        // the first. "a b" and a line break go to standard output, "oops" goes to error output,
        // and the exit code is 3. The types differ in how long they may wait, and this child ends
        // well within each limit.
        QTest::newRow("130") << int(OptCommand::CMD_EXEC_WAIT_FINISHED)
                             << QVariant(QStringLiteral("out \"a b\\n\" oops 3"));
        QTest::newRow("131") << int(OptCommand::CMD_EXEC_WAIT_FINISHED_30S)
                             << QVariant(QStringLiteral("out \"a b\\n\" oops 3"));
        QTest::newRow("120") << int(OptCommand::CMD_EXEC_WAIT_FINISHED_3S)
                             << QVariant(QStringLiteral("out \"a b\\n\" oops 3"));
        QTest::newRow("132") << int(OptCommand::CMD_EXEC_WAIT_FINISHED_TIMEOUT)
                             << QVariant(QStringList { QStringLiteral("out \"a b\\n\" oops 3"),
                                    QStringLiteral("20") });
        // Seconds whose milliseconds overflow an int still wait for the end.
        QTest::newRow("132 huge count")
            << int(OptCommand::CMD_EXEC_WAIT_FINISHED_TIMEOUT)
            << QVariant(QStringList {
                   QStringLiteral("out \"a b\\n\" oops 3"), QStringLiteral("99999999") });
    }
    void finishingTypes()
    {
        QFETCH(int, type);
        QFETCH(QVariant, param);
        OptCommand cmd;
        cmd.prepare(CmdType(type), param, false, OptCommand::COMPARE_NONE, QString());
        // In the last row 99999999 seconds are 99999999000 ms, far above the int limit of
        // 2147483647. A value that wrapped around to something small or negative could end the
        // wait before the output and exit code were there.
        cmd.start();
        // True says that the wait took place, not that the command succeeded; the exit code is 3
        // in these rows.
        QCOMPARE(cmd.getCustomResult(), QVariant(true));
        QCOMPARE(cmd.getProcessState(), QProcess::NotRunning);
        QCOMPARE(cmd.getTotalCmdStdOutput(), QStringLiteral("a b\n"));
        QCOMPARE(cmd.getTotalCmdErrOutput(), QStringLiteral("oops"));
        QCOMPARE(cmd.getCmdProcessExitCode(), 3);
        QCOMPARE(cmd.getCmdProcessExitStatus(), QProcess::NormalExit);
    }

    void startExRunsBashWithTheList()
    {
        OptCommand cmd;
        // bash receives the list unchanged: "x y" becomes $0 and stays one word, and the quotes
        // around z remain part of $1. BASH_VERSION is set by bash itself, so the trailing "bash"
        // shows which shell ran the script.
        cmd.prepareEx(OptCommand::CMD_EXEC_WAIT_FINISHED,
            { QStringLiteral("-c"),
                QStringLiteral("printf '%s|%s|' \"$0\" \"$1\"; "
                               "[ -n \"$BASH_VERSION\" ] && printf bash; exit 4"),
                QStringLiteral("x y"), QStringLiteral("\"z\"") },
            false, OptCommand::COMPARE_NONE, QString());
        cmd.startEx();
        QCOMPARE(cmd.getCustomResult(), QVariant(true));
        QCOMPARE(cmd.getTotalCmdStdOutput(), QStringLiteral("x y|\"z\"|bash"));
        QCOMPARE(cmd.getCmdProcessExitCode(), 4);
    }

    void startExKnowsOnlyWaitFinished_data()
    {
        QTest::addColumn<int>("type");
        // startEx accepts CMD_EXEC_WAIT_FINISHED and none of these types, although start runs
        // children for three of them.
        QTest::newRow("100") << int(OptCommand::CMD_EXEC_WAIT_READ);
        QTest::newRow("131") << int(OptCommand::CMD_EXEC_WAIT_FINISHED_30S);
        QTest::newRow("132") << int(OptCommand::CMD_EXEC_WAIT_FINISHED_TIMEOUT);
        QTest::newRow("200") << int(OptCommand::CMD_FILE_EXISTS);
    }
    void startExKnowsOnlyWaitFinished()
    {
        QFETCH(int, type);
        const QString marker = path(QStringLiteral("startex-%1").arg(type));
        OptCommand cmd;
        QSignalSpy finished(&cmd, &OptCommand::signalProcessFinished);
        // The comparison is chosen to expose itself. Empty output is not equal to "x", so if it
        // ran after the refused start it would turn the result into true, and verifyNoChild
        // expects false.
        cmd.prepareEx(CmdType(type),
            { QStringLiteral("-c"), QStringLiteral("touch \"$0\""), marker }, false,
            OptCommand::COMPARE_NOT_EQUAL, QStringLiteral("x"));
        cmd.startEx();
        verifyNoChild(cmd, finished, 200);
        // The script would create this file from its $0, so its absence shows that bash was not
        // run.
        QVERIFY(!QFileInfo::exists(marker));
    }

    void readWaitTypesReturnAtFirstOutput_data()
    {
        QTest::addColumn<int>("type");
        QTest::newRow("100") << int(OptCommand::CMD_EXEC_WAIT_READ);
        QTest::newRow("110") << int(OptCommand::CMD_EXEC_SCRIPT);
    }
    void readWaitTypesReturnAtFirstOutput()
    {
        QFETCH(int, type);
        const QString tag = QStringLiteral("read%1").arg(type);
        // Not const, because the script type needs the path of a file here and not a command line.
        QString param = gatedLine(tag, QStringLiteral("first"), QStringLiteral("second"));
        // The script hands its process over to the gated tool with exec, so the process that the
        // runner watches is the one that waits at the gate.
        if (type == OptCommand::CMD_EXEC_SCRIPT) {
            // The file itself is the program, with its own interpreter line.
            const QString script = BrivonTest::writeFakeTool(QStringLiteral("gated-script"),
                QStringLiteral("#!/bin/sh\nexec %1\n").arg(param).toUtf8(), m_dir.path());
            param = script;
        }
        OptCommand cmd;
        cmd.prepare(CmdType(type), param, false, OptCommand::COMPARE_NONE, QString());
        cmd.start();
        QCOMPARE(cmd.getCustomResult(), QVariant(true));
        // The child prints "first" and then blocks at the gate, so no more than this can have been
        // read, and the process has to be running still. A type that waited for the end would not
        // return from start here.
        QCOMPARE(cmd.getTotalCmdStdOutput(), QStringLiteral("first"));
        QCOMPARE(cmd.getProcessState(), QProcess::Running);
        openGate(tag);
        // Later output is captured while this thread processes events.
        QTRY_COMPARE(cmd.getProcessState(), QProcess::NotRunning);
        // Later reads are appended to the total, so both parts are there although start returned
        // after the first one.
        QCOMPARE(cmd.getTotalCmdStdOutput(), QStringLiteral("firstsecond"));
        QVERIFY(isDone(tag));
    }

    void scriptTypeNeedsAnExistingFile_data()
    {
        QTest::addColumn<QString>("script");
        QTest::newRow("empty") << QString();
        QTest::newRow("missing") << QStringLiteral("no-such-script");
    }
    void scriptTypeNeedsAnExistingFile()
    {
        QFETCH(QString, script);
        OptCommand cmd;
        QSignalSpy finished(&cmd, &OptCommand::signalProcessFinished);
        // The empty row passes the empty text itself. path() would turn it into the test
        // directory, which exists, and the row would no longer check an empty name.
        cmd.prepare(OptCommand::CMD_EXEC_SCRIPT, script.isEmpty() ? script : path(script), false,
            OptCommand::COMPARE_NONE, QString());
        cmd.start();
        verifyNoChild(cmd, finished, 100);
    }

    void startedTypeReturnsOnceStarted()
    {
        OptCommand cmd;
        cmd.prepare(OptCommand::CMD_EXEC_WAIT_STARTED,
            gatedLine(QStringLiteral("started"), QStringLiteral("-"), QStringLiteral("later")),
            false, OptCommand::COMPARE_NONE, QString());
        cmd.start();
        QCOMPARE(cmd.getCustomResult(), QVariant(true));
        // The child prints nothing before its gate, so the start must have returned without
        // waiting for output.
        QCOMPARE(cmd.getProcessState(), QProcess::Running);
        QVERIFY(cmd.getTotalCmdStdOutput().isEmpty());
        // What the child prints after start has returned is still captured, as soon as this thread
        // processes events.
        openGate(QStringLiteral("started"));
        QTRY_COMPARE(cmd.getProcessState(), QProcess::NotRunning);
        QCOMPARE(cmd.getTotalCmdStdOutput(), QStringLiteral("later"));
    }

    // A wait that runs out ends silently; the child runs on.
    void timedWaitsEnd_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("seconds");
        QTest::addColumn<int>("minimumMs");
        // The 3 second type has its limit built in; its seconds column is empty and is not passed
        // on.
        QTest::newRow("120 waits 3 s")
            << int(OptCommand::CMD_EXEC_WAIT_FINISHED_3S) << QString() << 3000;
        QTest::newRow("132 waits the given seconds")
            << int(OptCommand::CMD_EXEC_WAIT_FINISHED_TIMEOUT) << QStringLiteral("2") << 2000;
        // Text that is not a number and a negative count both count as 0 ms. A negative value must
        // not reach QProcess, where -1 means to wait without a limit, and this child does not end
        // until the gate opens.
        QTest::newRow("132 with no number waits 0 ms")
            << int(OptCommand::CMD_EXEC_WAIT_FINISHED_TIMEOUT) << QStringLiteral("two") << 0;
        QTest::newRow("132 with a negative count waits 0 ms")
            << int(OptCommand::CMD_EXEC_WAIT_FINISHED_TIMEOUT) << QStringLiteral("-1") << 0;
    }
    void timedWaitsEnd()
    {
        QFETCH(int, type);
        QFETCH(QString, seconds);
        QFETCH(int, minimumMs);
        // The data tag is part of the name because three rows share one type. With the type alone,
        // the second of them would find the gate that the first had opened.
        const QString tag = QStringLiteral("timed-%1-%2").arg(type).arg(QTest::currentDataTag());
        const QString line = gatedLine(tag, QStringLiteral("early"));
        OptCommand cmd;
        cmd.prepare(CmdType(type), commandParam(type, line, seconds), false,
            OptCommand::COMPARE_NONE, QString());
        // Only a lower bound is checked, since a busy machine may take longer: the 3000 ms row
        // must last at least 2950 ms. For the 0 ms rows the bound is -50 and holds trivially;
        // there the process state is the real check.
        QElapsedTimer timer;
        timer.start();
        cmd.start();
        // Timers count whole milliseconds; allow for their rounding.
        QVERIFY(timer.elapsed() >= minimumMs - 50);
        QCOMPARE(cmd.getCustomResult(), QVariant(true));
        // Not compared with Running, because after a wait of 0 ms the process may still be in its
        // Starting state.
        QVERIFY(cmd.getProcessState() != QProcess::NotRunning);
        QVERIFY(!isDone(tag));
        openGate(tag);
        QTRY_COMPARE(cmd.getProcessState(), QProcess::NotRunning);
        // The child reached its last step, so the expired wait did not kill it.
        QVERIFY(isDone(tag));
        QCOMPARE(cmd.getTotalCmdStdOutput(), QStringLiteral("early"));
    }

    void shortTimeoutListRunsNothing_data()
    {
        QTest::addColumn<QStringList>("list");
        // The timed type needs two entries, the command and the seconds. The second row has a
        // command that could run, so the marker file shows that an incomplete list is refused as a
        // whole.
        QTest::newRow("empty") << QStringList();
        QTest::newRow("command only")
            << QStringList { QStringLiteral("touch ") + q(path(QStringLiteral("short-list"))) };
    }
    void shortTimeoutListRunsNothing()
    {
        QFETCH(QStringList, list);
        OptCommand cmd;
        QSignalSpy finished(&cmd, &OptCommand::signalProcessFinished);
        // "Not equal to x" would be true for empty output, so the false result also shows that no
        // comparison followed.
        cmd.prepare(OptCommand::CMD_EXEC_WAIT_FINISHED_TIMEOUT, list, false,
            OptCommand::COMPARE_NOT_EQUAL, QStringLiteral("x"));
        cmd.start();
        verifyNoChild(cmd, finished, 200);
        QVERIFY(!QFileInfo::exists(path(QStringLiteral("short-list"))));
    }

    void emptyCommandStartsNoChild_data()
    {
        QTest::addColumn<int>("type");
        QTest::newRow("100") << int(OptCommand::CMD_EXEC_WAIT_READ);
        QTest::newRow("120") << int(OptCommand::CMD_EXEC_WAIT_FINISHED_3S);
        QTest::newRow("121") << int(OptCommand::CMD_EXEC_WAIT_STARTED);
        QTest::newRow("130") << int(OptCommand::CMD_EXEC_WAIT_FINISHED);
        QTest::newRow("131") << int(OptCommand::CMD_EXEC_WAIT_FINISHED_30S);
        QTest::newRow("132") << int(OptCommand::CMD_EXEC_WAIT_FINISHED_TIMEOUT);
        // A negative number marks the row that goes through prepareEx and startEx; the test turns
        // the sign back.
        QTest::newRow("130 startEx") << -int(OptCommand::CMD_EXEC_WAIT_FINISHED);
    }
    void emptyCommandStartsNoChild()
    {
        QFETCH(int, type);
        OptCommand cmd;
        QSignalSpy finished(&cmd, &OptCommand::signalProcessFinished);
        if (type < 0) {
            cmd.prepareEx(CmdType(-type), QStringList(), false, OptCommand::COMPARE_NOT_EQUAL,
                QStringLiteral("x"));
            cmd.startEx();
        } else {
            // The timed type gets a complete list with an empty command, so the empty command is
            // what stops it and not a missing number of seconds.
            cmd.prepare(CmdType(type), commandParam(type, QString(), QStringLiteral("1")), false,
                OptCommand::COMPARE_NOT_EQUAL, QStringLiteral("x"));
            cmd.start();
        }
        // The failed start also keeps the comparison from running.
        verifyNoChild(cmd, finished, 100);
    }

    void missingProgramStillGivesTrue()
    {
        const QString missing = path(QStringLiteral("no-such-program"));
        OptCommand cmd;
        QSignalSpy finished(&cmd, &OptCommand::signalProcessFinished);
        cmd.prepare(OptCommand::CMD_EXEC_WAIT_FINISHED, missing, false, OptCommand::COMPARE_NONE,
            QString());
        cmd.start();
        // Unlike an empty command, a program that does not exist gives true. Callers cannot tell
        // from the result alone that nothing ran.
        QCOMPARE(cmd.getCustomResult(), QVariant(true));
        QCOMPARE(cmd.getProcessState(), QProcess::NotRunning);
        QVERIFY(cmd.getTotalCmdStdOutput().isEmpty());
        QVERIFY(cmd.getTotalCmdErrOutput().isEmpty());
        // QProcess emits finished only for a process that did start, so a host that waits for this
        // signal gets none here.
        QVERIFY(finished.isEmpty());
        // The exit code is whatever the process object reports for a failed start.
        QProcess reference;
        reference.start(missing, QStringList());
        // Returns at once, as there is no process to wait for.
        reference.waitForFinished(-1);
        QCOMPARE(reference.error(), QProcess::FailedToStart);
        // Compared with a second QProcess that failed in the same way, not with a fixed number, so
        // the test does not depend on the value Qt reports in this case.
        QCOMPARE(cmd.getCmdProcessExitCode(), reference.exitCode());
    }

    void fileTypes_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QStringList>("names");
        // A bool for the first two types, but an index for CMD_FILES_FIRST_EXISTING, with -1 when
        // no name exists.
        QTest::addColumn<QVariant>("expected");
        const QString file = QStringLiteral("exists-file");
        const QString dir = QStringLiteral("exists-dir");
        const QString none = QStringLiteral("missing");
        QTest::newRow("200 file") << int(OptCommand::CMD_FILE_EXISTS) << QStringList { file }
                                  << QVariant(true);
        // A directory counts as existing, just like a file.
        QTest::newRow("200 dir") << int(OptCommand::CMD_FILE_EXISTS) << QStringList { dir }
                                 << QVariant(true);
        QTest::newRow("200 missing")
            << int(OptCommand::CMD_FILE_EXISTS) << QStringList { none } << QVariant(false);
        QTest::newRow("200 empty")
            << int(OptCommand::CMD_FILE_EXISTS) << QStringList { QString() } << QVariant(false);
        QTest::newRow("201 all") << int(OptCommand::CMD_FILES_ALL_EXIST)
                                 << QStringList { file, dir } << QVariant(true);
        QTest::newRow("201 one missing") << int(OptCommand::CMD_FILES_ALL_EXIST)
                                         << QStringList { file, none, dir } << QVariant(false);
        // With no names there is none that could be missing, so the answer is true. The search for
        // a first existing name gives -1 for the same list.
        QTest::newRow("201 empty list")
            << int(OptCommand::CMD_FILES_ALL_EXIST) << QStringList() << QVariant(true);
        QTest::newRow("202 at 0") << int(OptCommand::CMD_FILES_FIRST_EXISTING)
                                  << QStringList { file, dir } << QVariant(0);
        // Two names exist, at positions 2 and 3, and the lower position is the result.
        QTest::newRow("202 at 2") << int(OptCommand::CMD_FILES_FIRST_EXISTING)
                                  << QStringList { none, none, dir, file } << QVariant(2);
        QTest::newRow("202 none") << int(OptCommand::CMD_FILES_FIRST_EXISTING)
                                  << QStringList { none, none } << QVariant(-1);
        QTest::newRow("202 empty list")
            << int(OptCommand::CMD_FILES_FIRST_EXISTING) << QStringList() << QVariant(-1);
    }
    void fileTypes()
    {
        QFETCH(int, type);
        QFETCH(QStringList, names);
        QFETCH(QVariant, expected);
        QVERIFY(BrivonTest::writeFile(path(QStringLiteral("exists-file")), "x"));
        QVERIFY(QDir().mkpath(path(QStringLiteral("exists-dir"))));
        QStringList paths;
        // An empty name must stay empty; path() would make it the test directory, which exists,
        // and the "200 empty" row would give true.
        for (const QString &name : names)
            paths << (name.isEmpty() ? name : path(name));
        OptCommand cmd;
        QSignalSpy finished(&cmd, &OptCommand::signalProcessFinished);
        // The single-file type takes one text, while the other two take the whole list.
        cmd.prepare(CmdType(type),
            type == OptCommand::CMD_FILE_EXISTS ? QVariant(paths.value(0)) : QVariant(paths), false,
            OptCommand::COMPARE_NONE, QString());
        cmd.start();
        QCOMPARE(cmd.getCustomResult(), expected);
        QCOMPARE(cmd.getProcessState(), QProcess::NotRunning);
        // These types look at the file system and start no process, so there is no finished signal
        // either.
        QVERIFY(finished.isEmpty());
    }

    void compareModes_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("caseSensitive");
        QTest::addColumn<QVariant>("expected");
        // The script prints without a line break, so the captured output is exactly "abc".
        const QString abc = QStringLiteral("out abc");
        // The two enumerators for "equal" have to behave alike, so they share their rows. The pair
        // for "not equal" below does the same.
        for (int mode : { int(OptCommand::COMPARE_EQUAL), int(OptCommand::COMPARE_EQUAL_2) }) {
            const QByteArray m = QByteArray::number(mode);
            QTest::newRow((m + " same").constData())
                << abc << mode << QStringLiteral("abc") << false << QVariant(true);
            QTest::newRow((m + " other").constData())
                << abc << mode << QStringLiteral("abd") << false << QVariant(false);
            // Passes false, so no case sensitivity is set. Equality still tells "ABC" from "abc";
            // the case-insensitive default affects the line matching only.
            QTest::newRow((m + " other case").constData())
                << abc << mode << QStringLiteral("ABC") << false << QVariant(false);
            QTest::newRow((m + " part").constData())
                << abc << mode << QStringLiteral("ab") << false << QVariant(false);
        }
        for (int mode :
            { int(OptCommand::COMPARE_NOT_EQUAL), int(OptCommand::COMPARE_NOT_EQUAL_2) }) {
            const QByteArray m = QByteArray::number(mode);
            QTest::newRow((m + " same").constData())
                << abc << mode << QStringLiteral("abc") << false << QVariant(false);
            QTest::newRow((m + " other").constData())
                << abc << mode << QStringLiteral("abd") << false << QVariant(true);
            QTest::newRow((m + " other case").constData())
                << abc << mode << QStringLiteral("ABC") << true << QVariant(true);
        }
        const int lines = OptCommand::COMPARE_MATCH_LINES;
        QTest::newRow("300 empty line dropped")
            << QStringLiteral("out a\\n\\nb\\n") << lines << QStringLiteral(".") << false
            << QVariant(QStringList { QStringLiteral("a"), QStringLiteral("b") });
        // Case is ignored unless the host asks otherwise, so "^b" finds "Brivon" as well as
        // "bravo". The next row sets case sensitivity and keeps only "bravo".
        QTest::newRow("300 case-insensitive by default")
            << QStringLiteral("out Brivon\\nbravo\\nalpha\\n") << lines << QStringLiteral("^b")
            << false << QVariant(QStringList { QStringLiteral("Brivon"), QStringLiteral("bravo") });
        QTest::newRow("300 case-sensitive")
            << QStringLiteral("out Brivon\\nbravo\\nalpha\\n") << lines << QStringLiteral("^b")
            << true << QVariant(QStringList { QStringLiteral("bravo") });
        // The pattern needs digits up to the end of the line: "id=12" and "id=345" match, "id=x"
        // does not.
        QTest::newRow("300 rich syntax")
            << QStringLiteral("out id=12\\nid=x\\nid=345\\n") << lines << QStringLiteral("id=\\d+$")
            << false << QVariant(QStringList { QStringLiteral("id=12"), QStringLiteral("id=345") });
        // Lines are separated at the line feed alone, so a carriage return stays at the end of the
        // matching line.
        QTest::newRow("300 keeps carriage returns")
            << QStringLiteral("out a\\r\\nb\\r\\n") << lines << QStringLiteral("a") << false
            << QVariant(QStringList { QStringLiteral("a\r") });
        // The result is then an empty list, not false.
        QTest::newRow("300 no match")
            << abc << lines << QStringLiteral("z") << false << QVariant(QStringList());
        // A mode that the runner does not know leaves the true of the finished command in place.
        QTest::newRow("unknown mode keeps the result")
            << abc << 7 << QStringLiteral("abc") << false << QVariant(true);
        QTest::newRow("none") << abc << int(OptCommand::COMPARE_NONE) << QStringLiteral("zzz")
                              << false << QVariant(true);
    }
    void compareModes()
    {
        QFETCH(QString, command);
        QFETCH(int, mode);
        QFETCH(QString, text);
        QFETCH(bool, caseSensitive);
        QFETCH(QVariant, expected);
        OptCommand cmd;
        // Called only for rows that ask for it, so the others test the runner's default.
        if (caseSensitive)
            cmd.setCompareCaseSensitivity(Qt::CaseSensitive);
        cmd.prepare(OptCommand::CMD_EXEC_WAIT_FINISHED, command, false, Mode(mode), text);
        cmd.start();
        QCOMPARE(cmd.getCustomResult(), expected);
    }

    void equalityLooksAtTheLastReadOnly()
    {
        const QString gate = path(QStringLiteral("two-reads.gate"));
        OptCommand cmd;
        // The child prints its second part only once the first has been read.
        connect(&cmd, &OptCommand::signalStdOutput, this, [gate](const QString &text) {
            // The handler runs inside start, during the read. It needs the standard output signal,
            // which is why prepare is called with true.
            if (text == QLatin1String("ab"))
                BrivonTest::writeFile(gate, "open");
        });
        // The reads bring "ab" and then "c". The total is "abc", yet the comparison sees just "c",
        // so equality with "abc" fails.
        cmd.prepare(OptCommand::CMD_EXEC_WAIT_FINISHED,
            QStringLiteral("split ab %1 c").arg(q(gate)), true, OptCommand::COMPARE_EQUAL,
            QStringLiteral("abc"));
        cmd.start();
        QCOMPARE(cmd.getTotalCmdStdOutput(), QStringLiteral("abc"));
        QCOMPARE(cmd.getLastCmdStdOutput(), QStringLiteral("c"));
        QCOMPARE(cmd.getCustomResult(), QVariant(false));

        // With the old gate still there the child would not wait, and both parts could arrive in
        // one read as "abc". The second run would then not compare "c".
        QFile::remove(gate);
        cmd.prepare(OptCommand::CMD_EXEC_WAIT_FINISHED,
            QStringLiteral("split ab %1 c").arg(q(gate)), true, OptCommand::COMPARE_EQUAL,
            QStringLiteral("c"));
        cmd.start();
        QCOMPARE(cmd.getCustomResult(), QVariant(true));
    }

    void matchLinesWithBashPipeline()
    {
        OptCommand cmd;
        // grep removes the line "x" before the runner sees the output. The pattern then keeps
        // lines that start with k and a digit, which both remaining lines do.
        cmd.prepareEx(OptCommand::CMD_EXEC_WAIT_FINISHED,
            { QStringLiteral("-c"), QStringLiteral("printf 'k1=v\\nx\\nk2=w\\n' | grep =") }, false,
            OptCommand::COMPARE_MATCH_LINES, QStringLiteral("^k\\d"));
        cmd.startEx();
        QCOMPARE(cmd.getCustomResult(),
            QVariant(QStringList { QStringLiteral("k1=v"), QStringLiteral("k2=w") }));
    }

    // An index of 0 reads as false, so the comparison is skipped; -1 reads as true.
    void firstExistingAndComparison_data()
    {
        QTest::addColumn<bool>("firstExists");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QVariant>("expected");
        // Trace of the rows: index 0 stays 0 whatever the mode. With no file found, -1 lets the
        // comparison run and replace the index: "" equals "", so "equal" gives true and "not
        // equal" gives false. Without a mode, -1 itself remains.
        QTest::newRow("index 0, equal") << true << int(OptCommand::COMPARE_EQUAL) << QVariant(0);
        QTest::newRow("index 0, not equal")
            << true << int(OptCommand::COMPARE_NOT_EQUAL) << QVariant(0);
        QTest::newRow("none, equal") << false << int(OptCommand::COMPARE_EQUAL) << QVariant(true);
        QTest::newRow("none, not equal")
            << false << int(OptCommand::COMPARE_NOT_EQUAL) << QVariant(false);
        QTest::newRow("none, no mode") << false << int(OptCommand::COMPARE_NONE) << QVariant(-1);
    }
    void firstExistingAndComparison()
    {
        QFETCH(bool, firstExists);
        QFETCH(int, mode);
        QFETCH(QVariant, expected);
        // Files in the test directory are shared by all tests, so no test may create "missing" or
        // "missing-too".
        QVERIFY(BrivonTest::writeFile(path(QStringLiteral("first-existing")), "x"));
        const QStringList paths { path(firstExists ? QStringLiteral("first-existing")
                                                   : QStringLiteral("missing")),
            path(QStringLiteral("missing-too")) };
        OptCommand cmd;
        // The last read output is still empty: the equality test compares "" with "".
        cmd.prepare(OptCommand::CMD_FILES_FIRST_EXISTING, paths, false, Mode(mode), QString());
        cmd.start();
        QCOMPARE(cmd.getCustomResult(), expected);
    }

    void outputSignals_data()
    {
        QTest::addColumn<bool>("emitStdOutput");
        QTest::newRow("stdout signal on") << true;
        QTest::newRow("stdout signal off") << false;
    }
    void outputSignals()
    {
        QFETCH(bool, emitStdOutput);
        OptCommand cmd;
        QSignalSpy out(&cmd, &OptCommand::signalStdOutput);
        QSignalSpy err(&cmd, &OptCommand::signalStdError);
        QSignalSpy finished(&cmd, &OptCommand::signalProcessFinished);
        cmd.prepare(OptCommand::CMD_EXEC_WAIT_FINISHED, QStringLiteral("out result problem 5"),
            emitStdOutput, OptCommand::COMPARE_NONE, QString());
        cmd.start();

        // The text may arrive in one read or in several, so the tests join the signal texts and do
        // not count on a certain number of signals.
        const QString outText = joinedTexts(out);
        const QString errText = joinedTexts(err);
        // Every read emits the error signal, also with an empty text.
        QVERIFY(!err.isEmpty());
        QCOMPARE(errText, QStringLiteral("problem"));
        if (emitStdOutput) {
            // With the flag on, each read emits both signals, so their numbers agree even if a
            // read brought text on one channel only.
            QCOMPARE(out.size(), err.size());
            QCOMPARE(outText, QStringLiteral("result"));
        } else {
            QVERIFY(out.isEmpty());
        }
        // No events are processed between start and this check, so the signal was emitted before
        // start returned.
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.at(0).at(0).toInt(), 5);
        QCOMPARE(finished.at(0).at(1).value<QProcess::ExitStatus>(), QProcess::NormalExit);
    }

    void readsBothChannelsEachTime()
    {
        const QString gate = path(QStringLiteral("channels.gate"));
        OptCommand cmd;
        QSignalSpy err(&cmd, &OptCommand::signalStdError);
        connect(&cmd, &OptCommand::signalStdOutput, this, [gate](const QString &text) {
            // Lets the child write its error output only after "one" has been read, so that the
            // two texts cannot end up in the same read.
            if (text == QLatin1String("one"))
                BrivonTest::writeFile(gate, "open");
        });
        // Standard output first; error output only after that read.
        cmd.prepareEx(OptCommand::CMD_EXEC_WAIT_FINISHED,
            { QStringLiteral("-c"),
                QStringLiteral("printf one; while [ ! -e \"$0\" ]; do sleep 0.02; done; "
                               "printf two >&2"),
                gate },
            true, OptCommand::COMPARE_NONE, QString());
        cmd.startEx();
        QCOMPARE(cmd.getTotalCmdStdOutput(), QStringLiteral("one"));
        // Each channel has its own total, and the text of one does not appear in the other.
        QCOMPARE(cmd.getTotalCmdErrOutput(), QStringLiteral("two"));
        // The read for the error output found no standard output.
        QCOMPARE(cmd.getLastCmdStdOutput(), QString());
        QVERIFY(err.size() >= 2);
        // The first error signal belongs to the read that brought "one", when there was no error
        // output yet.
        QCOMPARE(err.first().at(0).toString(), QString());
    }

    void crashIsReported()
    {
        OptCommand cmd;
        QSignalSpy finished(&cmd, &OptCommand::signalProcessFinished);
        // The shell kills itself with a signal it cannot catch, after it has printed. Output from
        // before the crash has to be kept.
        cmd.prepareEx(OptCommand::CMD_EXEC_WAIT_FINISHED,
            { QStringLiteral("-c"), QStringLiteral("printf before; kill -KILL $$") }, false,
            OptCommand::COMPARE_NONE, QString());
        cmd.startEx();
        // The exit code is not checked, because QProcess gives it a meaning only for a normal
        // exit.
        QCOMPARE(cmd.getCmdProcessExitStatus(), QProcess::CrashExit);
        QCOMPARE(cmd.getTotalCmdStdOutput(), QStringLiteral("before"));
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.at(0).at(1).value<QProcess::ExitStatus>(), QProcess::CrashExit);
    }

    void decodesUtf8UpToNul_data()
    {
        QTest::addColumn<QString>("printed");
        QTest::addColumn<QString>("expected");
        QTest::newRow("utf-8") << QStringLiteral("\\303\\251t\\303\\251")
                               << QStringLiteral("\u00e9t\u00e9");
        // Decoding ends at the first NUL byte, so "cd" is lost from the text.
        QTest::newRow("nul") << QStringLiteral("ab\\000cd") << QStringLiteral("ab");
        // Octal 377 is the byte FF, which cannot occur in UTF-8, so it becomes one replacement
        // character and decoding goes on with "b".
        QTest::newRow("invalid byte") << QStringLiteral("a\\377b") << QStringLiteral("a\ufffdb");
        // E2 82 begins a three-byte character that is never finished. Each of the two bytes gives
        // a replacement character of its own.
        QTest::newRow("sequence cut off at the end")
            << QStringLiteral("a\\303\\251\\342\\202") << QStringLiteral("a\u00e9\ufffd\ufffd");
    }

    // The child writes the first part, and the rest only after the runner has read it.
    void characterSplitBetweenReads_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("rest");
        QTest::addColumn<QString>("expected");
        // C3 ends the first read and A9 begins the second. Decoded one by one, both would become
        // replacement characters; held over, they give U+00E9.
        QTest::newRow("2 bytes, 1+1")
            << QStringLiteral("a\\303") << QStringLiteral("\\251b") << QStringLiteral("a\u00e9b");
        QTest::newRow("3 bytes, 1+2")
            << QStringLiteral("\\342") << QStringLiteral("\\202\\254") << QStringLiteral("\u20ac");
        QTest::newRow("3 bytes, 2+1") << QStringLiteral("x\\342\\202") << QStringLiteral("\\254")
                                      << QStringLiteral("x\u20ac");
        // F0 9F 98 and then 80 form U+1F600, the longest kind of UTF-8 sequence.
        QTest::newRow("4 bytes, 3+1") << QStringLiteral("\\360\\237\\230")
                                      << QStringLiteral("\\200!") << QStringLiteral("\U0001F600!");
        // A control row: nothing is pending after the first read, so nothing may be held back or
        // repeated.
        QTest::newRow("whole characters")
            << QStringLiteral("\\303\\251") << QStringLiteral("\\303\\251")
            << QStringLiteral("\u00e9\u00e9");
    }
    void characterSplitBetweenReads()
    {
        QFETCH(QString, first);
        QFETCH(QString, rest);
        QFETCH(QString, expected);
        // Named after the row, so that no row finds the gate of another. The name contains blanks,
        // so the script has to quote $0.
        const QString gate
            = path(QStringLiteral("split-char-%1.gate").arg(QTest::currentDataTag()));
        OptCommand cmd;
        QSignalSpy out(&cmd, &OptCommand::signalStdOutput);
        // The error signal comes with every read.
        connect(&cmd, &OptCommand::signalStdError, this,
            [gate](const QString &) { BrivonTest::writeFile(gate, "open"); });
        cmd.prepareEx(OptCommand::CMD_EXEC_WAIT_FINISHED,
            { QStringLiteral("-c"),
                QStringLiteral("printf '%1'; while [ ! -e \"$0\" ]; do sleep 0.02; done; "
                               "printf '%2'")
                    .arg(first, rest),
                gate },
            true, OptCommand::COMPARE_NONE, QString());
        cmd.startEx();
        QCOMPARE(cmd.getTotalCmdStdOutput(), expected);
        // Confirms that the output really came in more than one read; otherwise the row would not
        // test a split character.
        QVERIFY(out.size() >= 2);
        // The signals have to carry correct text too, so a partial character is kept back until
        // its remaining bytes arrive and is not sent in pieces.
        QCOMPARE(joinedTexts(out), expected);
    }
    void decodesUtf8UpToNul()
    {
        QFETCH(QString, printed);
        QFETCH(QString, expected);
        OptCommand cmd;
        // The bytes as they are, whatever the caller's locale.
        cmd.prepareEx(OptCommand::CMD_EXEC_WAIT_FINISHED,
            { QStringLiteral("-c"), QStringLiteral("export LC_ALL=C; printf '%1'").arg(printed) },
            false, OptCommand::COMPARE_NONE, QString());
        cmd.startEx();
        QCOMPARE(cmd.getTotalCmdStdOutput(), expected);
        // The child prints everything with one printf, so the last read and the total hold the
        // same text.
        QCOMPARE(cmd.getLastCmdStdOutput(), expected);
    }

    void commandLineIsSplitWithoutShell_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("expected");
        // The args tool prints one bracketed line for each argument it gets, which makes the
        // splitting visible: the bar arrives as a separate word.
        QTest::newRow("bar") << QStringLiteral("args a | b") << QStringLiteral("[a]\n[|]\n[b]\n");
        QTest::newRow("quoted blanks")
            << QStringLiteral("args \"x  y\" z") << QStringLiteral("[x  y]\n[z]\n");
        // Qt's splitting reads three quotes in a row as one literal quote, so the argument is q
        // with a quote on either side.
        QTest::newRow("triple quotes")
            << QStringLiteral("args \"\"\"q\"\"\"") << QStringLiteral("[\"q\"]\n");
        QTest::newRow("shell text stays text") << QStringLiteral(
            "args $HOME * > f ; x") << QStringLiteral("[$HOME]\n[*]\n[>]\n[f]\n[;]\n[x]\n");
    }
    void commandLineIsSplitWithoutShell()
    {
        QFETCH(QString, line);
        QFETCH(QString, expected);
        OptCommand cmd;
        cmd.prepare(
            OptCommand::CMD_EXEC_WAIT_FINISHED, line, false, OptCommand::COMPARE_NONE, QString());
        cmd.start();
        QCOMPARE(cmd.getTotalCmdStdOutput(), expected);
    }

    void pipelineOnlyThroughBash()
    {
        const QString pipeline = QStringLiteral("echo left | tr l r");
        OptCommand cmd;
        cmd.prepare(OptCommand::CMD_EXEC_WAIT_FINISHED, pipeline, false, OptCommand::COMPARE_NONE,
            QString());
        cmd.start();
        // echo receives the bar and the tr words as arguments. Below, bash builds a pipeline from
        // the same text, and tr turns "left" into "reft".
        QCOMPARE(cmd.getTotalCmdStdOutput(), QStringLiteral("left | tr l r\n"));
        cmd.prepareEx(OptCommand::CMD_EXEC_WAIT_FINISHED, { QStringLiteral("-c"), pipeline }, false,
            OptCommand::COMPARE_NONE, QString());
        cmd.startEx();
        QCOMPARE(cmd.getTotalCmdStdOutput(), QStringLiteral("reft\n"));
    }

    void prepareAndPrepareExKeepEachOthersValue()
    {
        OptCommand cmd;
        cmd.prepare(OptCommand::CMD_EXEC_WAIT_FINISHED, QStringLiteral("out from-prepare"), false,
            OptCommand::COMPARE_NONE, QString());
        // prepareEx stores its list beside the command line from prepare and does not replace it.
        // start uses the line and startEx the list, in whatever order they were prepared.
        cmd.prepareEx(OptCommand::CMD_EXEC_WAIT_FINISHED,
            { QStringLiteral("-c"), QStringLiteral("printf from-prepareEx") }, false,
            OptCommand::COMPARE_NONE, QString());
        cmd.start();
        QCOMPARE(cmd.getTotalCmdStdOutput(), QStringLiteral("from-prepare"));
        cmd.startEx();
        QCOMPARE(cmd.getTotalCmdStdOutput(), QStringLiteral("from-prepareEx"));
        // The last prepare's flags and mode hold for both.
        cmd.prepare(OptCommand::CMD_EXEC_WAIT_FINISHED, QStringLiteral("out from-prepare"), false,
            OptCommand::COMPARE_EQUAL, QStringLiteral("from-prepareEx"));
        // Runs the list from the earlier prepareEx, but with the comparison that the last prepare
        // set: "from-prepareEx" equals the expected text, so the result is true.
        cmd.startEx();
        QCOMPARE(cmd.getCustomResult(), QVariant(true));
    }

    void restartClearsTotalsAndResult()
    {
        OptCommand cmd;
        cmd.prepare(OptCommand::CMD_EXEC_WAIT_FINISHED, QStringLiteral("out first"), false,
            OptCommand::COMPARE_EQUAL, QStringLiteral("first"));
        cmd.start();
        QCOMPARE(cmd.getCustomResult(), QVariant(true));
        // The second run prints nothing at all: the last read of the first stays.
        cmd.prepare(OptCommand::CMD_EXEC_WAIT_FINISHED, QStringLiteral("true"), false,
            OptCommand::COMPARE_NONE, QString());
        cmd.start();
        QCOMPARE(cmd.getTotalCmdStdOutput(), QString());
        QCOMPARE(cmd.getTotalCmdErrOutput(), QString());
        // The totals are cleared at each start, but the last read changes only when something is
        // read. A comparison after a silent command would therefore see the old text.
        QCOMPARE(cmd.getLastCmdStdOutput(), QStringLiteral("first"));
        QCOMPARE(cmd.getCmdProcessExitCode(), 0);
        // Starting again re-reads the prepared values.
        cmd.prepare(OptCommand::CMD_FILE_EXISTS, path(QStringLiteral("missing")), false,
            OptCommand::COMPARE_NONE, QString());
        // The same runner may change between file checks and commands; a false from one run does
        // not carry over to the next.
        cmd.start();
        QCOMPARE(cmd.getCustomResult(), QVariant(false));
        cmd.prepare(OptCommand::CMD_EXEC_WAIT_FINISHED, QStringLiteral("out second"), false,
            OptCommand::COMPARE_NONE, QString());
        // run takes the prepared values in the same way as start.
        cmd.run();
        QCOMPARE(cmd.getTotalCmdStdOutput(), QStringLiteral("second"));
        QCOMPARE(cmd.getCustomResult(), QVariant(true));
    }

    void restartClosesAStillRunningChild()
    {
        const QString tag = QStringLiteral("replaced");
        OptCommand cmd;
        // This type returns without waiting for output, so the child is still at its gate when the
        // runner is started again.
        cmd.prepare(OptCommand::CMD_EXEC_WAIT_STARTED, gatedLine(tag, QStringLiteral("old")), false,
            OptCommand::COMPARE_NONE, QString());
        cmd.start();
        // Wait without processing events, so that "old" stays unread in the pipe.
        QElapsedTimer timer;
        timer.start();
        // The ".up" file is created after "old" has been printed, so once it exists the text is in
        // the pipe. The loop gives up after 10 seconds, and the check on the pid then fails.
        while (!QFileInfo::exists(path(tag + QStringLiteral(".pid.up"))) && timer.elapsed() < 10000)
            QThread::msleep(10);
        // Read before the second start, because the test needs the first child's pid to see what
        // became of it.
        const qint64 pid = pidIn(path(tag + QStringLiteral(".pid")));
        QVERIFY(isLive(pid));
        cmd.prepare(OptCommand::CMD_EXEC_WAIT_FINISHED, QStringLiteral("out next"), false,
            OptCommand::COMPARE_NONE, QString());
        cmd.start();
        // What the closed child left unread is not part of the new run.
        QCOMPARE(cmd.getTotalCmdStdOutput(), QStringLiteral("next"));
        QCOMPARE(cmd.getLastCmdStdOutput(), QStringLiteral("next"));
        // The old child is gone by the time the second start returns.
        QVERIFY(!isLive(pid));
        // A child that had survived would see the gate within about 20 ms and write its done file
        // well before the 200 ms are over.
        openGate(tag);
        QTest::qWait(200);
        QVERIFY(!isDone(tag));
    }

    void closeConnectionsStopsCapture()
    {
        OptCommand cmd;
        QSignalSpy finished(&cmd, &OptCommand::signalProcessFinished);
        QSignalSpy err(&cmd, &OptCommand::signalStdError);
        // Called before prepare and start; the effect lasts for the run that follows.
        cmd.closeConnections();
        cmd.prepare(OptCommand::CMD_EXEC_WAIT_FINISHED, QStringLiteral("out unseen unseen 2"),
            false, OptCommand::COMPARE_NONE, QString());
        cmd.start();
        QCOMPARE(cmd.getTotalCmdStdOutput(), QString());
        QCOMPARE(cmd.getTotalCmdErrOutput(), QString());
        // Each read emits this signal, so an empty spy means that output was not read at all, not
        // just that it was not stored.
        QVERIFY(err.isEmpty());
        // The end of the process is still reported, and its exit code is still available.
        QCOMPARE(finished.size(), 1);
        QCOMPARE(cmd.getCmdProcessExitCode(), 2);
    }

    // The caller's environment at each start. (The library's own tool runs set
    // theirs on the child layer: tst_childprocess.)
    void childGetsTheCallersEnvironment()
    {
        // printenv prints the value of the variable, or prints nothing and exits with 1 if it is
        // not set.
        const QString line = QStringLiteral("printenv BRIVON_RUNNER_CHECK");
        OptCommand cmd;
        cmd.prepare(
            OptCommand::CMD_EXEC_WAIT_FINISHED, line, false, OptCommand::COMPARE_NONE, QString());
        {
            // The override lasts until the end of the block, so the second start sees the variable
            // unset again.
            BrivonTest::EnvironmentOverride check("BRIVON_RUNNER_CHECK", "caller's value");
            cmd.start();
            QCOMPARE(cmd.getTotalCmdStdOutput(), QStringLiteral("caller's value\n"));
        }
        // Nothing was prepared again, so the environment is taken at the start and not when the
        // command was prepared or the runner created.
        cmd.start();
        QCOMPARE(cmd.getTotalCmdStdOutput(), QString());
        QCOMPARE(cmd.getCmdProcessExitCode(), 1);
    }

    void finishedChildFreesProcessWithRunner()
    {
        OptCommand *cmd = newTrackedRunner();
        QVERIFY(trackedCount() >= 2);
        cmd->prepare(OptCommand::CMD_EXEC_WAIT_FINISHED, QStringLiteral("out done"), false,
            OptCommand::COMPARE_NONE, QString());
        cmd->start();
        delete cmd;
        // Checked right after the delete, without processing events, so a process object whose
        // child has ended has to be freed together with its runner and not later.
        QCOMPARE(trackedCount(), 0);
    }

    // The runner's destruction neither kills nor waits for a running child (the
    // gate is opened only afterwards); the process object is freed once it ended.
    void childOutlivesRunner_data()
    {
        QTest::addColumn<int>("type");
        QTest::newRow("121") << int(OptCommand::CMD_EXEC_WAIT_STARTED);
        // The timed type gets 1 second and a closed gate, so its wait runs out and start returns
        // while the child is running.
        QTest::newRow("132 timed out") << int(OptCommand::CMD_EXEC_WAIT_FINISHED_TIMEOUT);
        QTest::newRow("100") << int(OptCommand::CMD_EXEC_WAIT_READ);
    }
    void childOutlivesRunner()
    {
        QFETCH(int, type);
        const QString tag = QStringLiteral("outlives-%1").arg(type);
        const QString line = gatedLine(tag, QStringLiteral("early"), QStringLiteral("late output"));
        {
            // The unique_ptr destroys the runner at the end of the block, also when a check inside
            // fails and leaves the test early.
            std::unique_ptr<OptCommand> cmd(newTrackedRunner());
            QVERIFY(trackedCount() >= 2);
            cmd->prepare(CmdType(type), commandParam(type, line, QStringLiteral("1")), false,
                OptCommand::COMPARE_NONE, QString());
            cmd->start();
            // start can return before the script has written its pid, so this waits until the file
            // holds a usable number.
            QTRY_VERIFY(pidIn(path(tag + QStringLiteral(".pid"))) > 0);
            QCOMPARE(cmd->getProcessState(), QProcess::Running);
        }
        const qint64 pid = pidIn(path(tag + QStringLiteral(".pid")));
        QVERIFY(isLive(pid));
        // The process object is still there without its runner, because it has to notice the end
        // of the child.
        QVERIFY(trackedCount() > 0);
        // Processes events for a while, so that a kill or a deletion that was merely postponed
        // would take effect before the next checks.
        QTest::qWait(100);
        QVERIFY(isLive(pid));
        QVERIFY(!isDone(tag));
        openGate(tag);
        QTRY_VERIFY(isDone(tag));
        // The done file is written just before the script exits, so the end of the process has to
        // be awaited separately.
        QTRY_VERIFY(!isLive(pid));
        // The process object is freed from the event loop after the child's end, which is why the
        // count is polled and not read once.
        QTRY_COMPARE(trackedCount(), 0);
    }

    // A host may delete the runner from its own finished signal, once start has returned.
    void runnerDeletedFromFinishedSignal_data()
    {
        QTest::addColumn<int>("type");
        QTest::newRow("121") << int(OptCommand::CMD_EXEC_WAIT_STARTED);
        QTest::newRow("132 timed out") << int(OptCommand::CMD_EXEC_WAIT_FINISHED_TIMEOUT);
    }
    void runnerDeletedFromFinishedSignal()
    {
        QFETCH(int, type);
        const QString line = QStringLiteral("sh -c \"sleep 0.3; printf handled; exit 7\"");
        OptCommand *cmd = newTrackedRunner();
        // Filled by the handler, which holds a reference to it, so it must stay in scope until the
        // signal has come.
        QString seen;
        connect(cmd, &OptCommand::signalProcessFinished, this,
            [cmd, &seen](int code, QProcess::ExitStatus) {
                // The runner's data is read before the delete; after it, cmd must not be used any
                // more, neither here nor in the rest of the test.
                seen = cmd->getTotalCmdStdOutput() + QString::number(code);
                delete cmd;
            });
        // With "0" the timed row returns at once, while the child still sleeps for 0.3 seconds.
        cmd->prepare(CmdType(type), commandParam(type, line, QStringLiteral("0")), false,
            OptCommand::COMPARE_NONE, QString());
        cmd->start();
        // The handler has not run yet, which confirms that the deletion happens after start has
        // returned and not inside it.
        QCOMPARE(seen, QString());
        // The captured text and the exit code 7 are both complete when the signal is emitted.
        QTRY_COMPARE(seen, QStringLiteral("handled7"));
        QTRY_COMPARE(trackedCount(), 0);
    }

    void counterTypeEmitsEvery800Ms()
    {
        QProcess child;
        QElapsedTimer timer;
        child.start(QStringLiteral(BRIVON_COUNTER_CHILD), QStringList());
        timer.start();
        QVERIFY(child.waitForStarted(10000));
        QStringList lines;
        QList<qint64> arrivals;
        while (lines.size() < 3 && timer.elapsed() < 60000) {
            // Lines that are already buffered are taken first, since waiting would block for new
            // data although a whole line is there. A wait that runs out returns to the loop
            // condition, which limits the whole test to 60 seconds.
            if (!child.canReadLine() && !child.waitForReadyRead(1000))
                continue;
            while (child.canReadLine() && lines.size() < 3) {
                lines << QString::fromUtf8(child.readLine()).trimmed();
                arrivals << timer.elapsed();
            }
        }
        // The test ends the child once it has its three lines. Waiting afterwards keeps the
        // QProcess from being destroyed while its process is still running.
        child.kill();
        child.waitForFinished(10000);
        QCOMPARE(
            lines, QStringList({ QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2") }));
        // The n-th emission comes after n sleeps of 800 ms.
        for (int i = 0; i < arrivals.size(); ++i)
            QVERIFY2(arrivals.at(i) >= 800 * (i + 1),
                qPrintable(QStringLiteral("emission %1 after %2 ms").arg(i).arg(arrivals.at(i))));
    }

    // Bytes that begin a character the child's output never completes are decoded
    // once it has ended: they end the last read, the totals and the signals' texts.
    void cutSequenceAtTheEndOfOutput_data()
    {
        QTest::addColumn<bool>("toErrorOutput");
        QTest::newRow("standard output") << false;
        QTest::newRow("error output") << true;
    }
    void cutSequenceAtTheEndOfOutput()
    {
        QFETCH(bool, toErrorOutput);
        const QString expected = QStringLiteral("caf\ufffd");
        OptCommand cmd;
        QString stdSignalled;
        QString errSignalled;
        // Recorded inside the finished handler to show that the unfinished bytes are decoded
        // before the signal goes out, not just by the time startEx returns.
        QString totalAtFinish;
        connect(&cmd, &OptCommand::signalStdOutput, this,
            [&stdSignalled](const QString &text) { stdSignalled += text; });
        connect(&cmd, &OptCommand::signalStdError, this,
            [&errSignalled](const QString &text) { errSignalled += text; });
        connect(&cmd, &OptCommand::signalProcessFinished, this,
            [&cmd, &totalAtFinish, toErrorOutput](int, QProcess::ExitStatus) {
                totalAtFinish
                    = toErrorOutput ? cmd.getTotalCmdErrOutput() : cmd.getTotalCmdStdOutput();
            });
        // The byte E9 announces a character of three bytes, but the output ends there, so one
        // replacement character follows "caf".
        cmd.prepareEx(OptCommand::CMD_EXEC_WAIT_FINISHED,
            { QStringLiteral("-c"),
                toErrorOutput ? QStringLiteral("printf 'caf\\351' >&2")
                              : QStringLiteral("printf 'caf\\351'") },
            true, OptCommand::COMPARE_EQUAL, expected);
        cmd.startEx();
        QCOMPARE(totalAtFinish, expected);
        QCOMPARE(cmd.getTotalCmdStdOutput(), toErrorOutput ? QString() : expected);
        QCOMPARE(cmd.getTotalCmdErrOutput(), toErrorOutput ? expected : QString());
        QCOMPARE(cmd.getLastCmdStdOutput(), toErrorOutput ? QString() : expected);
        // The comparison looks at standard output only. It includes the late replacement character
        // in the first row, while in the error output row the last read is empty and does not
        // equal the expected text.
        QCOMPARE(cmd.getCustomResult(), QVariant(!toErrorOutput));
        QCOMPARE(stdSignalled, toErrorOutput ? QString() : expected);
        QCOMPARE(errSignalled, toErrorOutput ? expected : QString());
    }

    // Hosts connect by these signatures and may look the methods up by index.
    void metaObjectData()
    {
        struct Method
        {
            QMetaMethod::MethodType type;
            QByteArray signature;
            QList<QByteArray> names;
        };
        // The order is part of the check, as the index of a method follows from it. An empty name
        // stands for a parameter declared without one, so naming it in the class would change the
        // data.
        const QList<Method> expected {
            { QMetaMethod::Signal, "signalStdOutput(QString)", { QByteArray() } },
            { QMetaMethod::Signal, "signalStdError(QString)", { QByteArray() } },
            { QMetaMethod::Signal, "signalProcessFinished(int,QProcess::ExitStatus)",
                { "exitCode", "exitStatus" } },
            { QMetaMethod::Slot, "onCmdProcessReadyRead()", {} },
            { QMetaMethod::Slot, "onCmdProcessStarted()", {} },
            { QMetaMethod::Slot, "onCmdProcessErrorOccurred(QProcess::ProcessError)", { "error" } },
        };
        const QMetaObject &meta = OptCommand::staticMetaObject;
        // Subtracting the offset leaves out the methods inherited from QObject, so the table lists
        // just what the class adds, and an extra signal or slot makes the count differ.
        QCOMPARE(meta.methodCount() - meta.methodOffset(), expected.size());
        for (int i = 0; i < expected.size(); ++i) {
            const QMetaMethod method = meta.method(meta.methodOffset() + i);
            QCOMPARE(method.methodSignature(), expected.at(i).signature);
            QCOMPARE(method.methodType(), expected.at(i).type);
            QCOMPARE(method.access(), QMetaMethod::Public);
            QCOMPARE(method.parameterNames(), expected.at(i).names);
        }
        // The class adds no properties, registered enums or invokable constructors; one added
        // later would change what hosts can look up.
        QCOMPARE(meta.propertyCount() - meta.propertyOffset(), 0);
        QCOMPARE(meta.enumeratorCount() - meta.enumeratorOffset(), 0);
        QCOMPARE(meta.constructorCount(), 0);
    }
};

// The generated moc code is included after the class because a Q_OBJECT class defined in a source
// file needs its meta-object code in the same translation unit.
BRIVON_TEST_MAIN(TestOptCommand)
#include "tst_optcommand.moc"
