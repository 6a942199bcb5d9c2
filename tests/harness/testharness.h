// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef BRIVON_TESTHARNESS_H
#define BRIVON_TESTHARNESS_H

#include <QApplication>
#include <QByteArray>
#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <QtTest>

#include <unistd.h>

// Shared set-up of every test process.
//
// prepareProcess() runs before the first QCoreApplication: it gives the process a
// fresh temporary HOME (and XDG_RUNTIME_DIR), and puts a per-process fake-tools
// directory first on PATH. Both are removed when the process exits, unless
// BRIVON_KEEP_TEST_HOME is set.
namespace BrivonTest {

void prepareProcess();

// The temporary HOME of this process.
QString homeDir();

// The shared settings file and the default event store of a home (this process's
// own by default), where the library documents them.
QString settingsFileOf(const QString &home = homeDir());
QString defaultStoreOf(const QString &home = homeDir());

// The directory put first on PATH; fake tools written here shadow the real ones.
QString fakeBinDir();

// Writes an executable script into fakeBinDir() (or into dir when given).
// Returns the script's absolute path.
QString writeFakeTool(
    const QString &name, const QByteArray &script, const QString &dir = QString());

// Writes a file with the given bytes, making missing parent directories.
bool writeFile(const QString &path, const QByteArray &bytes);
QByteArray readFile(const QString &path);

// Absolute path of a file below tests/fixtures.
QString fixturePath(const QString &relative);

// Absolute path of the mount-namespace wrapper tests/harness/nsrun.
QString nsrunPath();

// True when this process runs inside the wrapper's private mount namespace.
bool inNamespace();
// Why the namespace could not be made (empty when it was made).
QString namespaceUnavailableReason();

// True when this process is the machine's root: uid 0 outside any user namespace.
// The root of a user namespace that nsrun made for a normal user cannot give files
// to another account, make accounts or pass the machine's permission checks.
bool isMachineRoot();

// True under CI (CI=true), where the machine has everything the suite needs, so that
// a test that would skip for want of a namespace, root, a display or a tool fails.
bool underCi();

// Runs a real child process and returns its standard output; exit code in *exitCode.
QByteArray runChild(const QString &program, const QStringList &arguments, int *exitCode = nullptr,
    const QStringList &extraEnvironment = QStringList());

// Waits, running the event loop, until the child whose process id a fake tool wrote
// into pidFile has ended and been reaped, so that a runner that left it running after
// its time limit can release what it kept for it. False after 30 seconds.
bool waitForLeftChild(const QString &pidFile);

// Whether the process whose id a fake tool wrote into pidFile is gone already:
// ended and reaped, as a runner leaves a child that it killed at its time limit.
bool childIsGone(const QString &pidFile);

// While it lives, a fake tool NAME first on PATH that records each call as one line
// of its log, then prints a file and runs the shell text `then` (for instance
// exec "$@" to pass the call on), when these are given. A call's line is written by
// one printf, which the shell makes one write(2) to the log opened for appending, so
// calls from several processes at once never mix their lines. The tool and its log
// go with the object.
class FakeToolRecorder
{
public:
    explicit FakeToolRecorder(const QString &name, const QByteArray &then = QByteArray());
    ~FakeToolRecorder();
    FakeToolRecorder(const FakeToolRecorder &) = delete;
    FakeToolRecorder &operator=(const FakeToolRecorder &) = delete;

    // Each call also records these environment variables, as NAME=value (empty
    // when unset), ahead of its arguments.
    FakeToolRecorder &recordEnvironment(const QStringList &names);
    // Each call prints this file, read when the call runs (nothing when it is missing).
    FakeToolRecorder &printFile(const QString &path);
    // The shell text each call runs last; its exit status is the tool's.
    FakeToolRecorder &then(const QByteArray &script);

    bool anyRun() const;
    // How many times the tool ran.
    int calls() const;
    // Every argument of every call so far, in order.
    QStringList arguments() const;
    // The arguments of each call, exactly as the tool got them, one list a call.
    QList<QStringList> callArguments() const;
    // Each call as one text: its recorded variables, then its arguments, joined by
    // blanks (for comparisons that read well; callArguments() is the exact form).
    QStringList callLines() const;

private:
    struct Call
    {
        QStringList environment;
        QStringList arguments;
    };
    QList<Call> recorded() const;
    void writeTool();

    QString m_name;
    QString m_tool;
    QString m_log;
    QStringList m_environment;
    QString m_printed;
    QByteArray m_then;
};

// The ways a fake tool written by writeMisbehavingTool() goes wrong.
enum class ToolMode {
    Prints, // prints its output and exits 0
    Hangs, // prints its output, then never exits: it and a child of its own ignore SIGTERM
    Floods, // prints its output, then 256 MiB more of its last line, streamed
    Binary, // prints 64 KiB of NULs, control characters and bytes that are not UTF-8, exits 0
    Truncated, // prints the first half of its output, cut mid-line, and exits 0
    Killed, // prints the first half of its output, then kills itself with SIGKILL
};

// What a tool in `mode` prints before it exits (nothing for Hangs and Killed, whose
// output no caller may take as an answer, nor for Floods).
QByteArray misbehavingToolOutput(ToolMode mode, const QByteArray &output);

// Writes a fake tool NAME into dir (fakeBinDir() when empty) that behaves as `mode`
// says with `output` as its regular output. It appends "PID PGID" of itself, and of
// the child it leaves behind when it hangs, to pidLog. It runs the real helper
// programs by absolute path, so other fake tools on PATH do not disturb it.
QString writeMisbehavingTool(const QString &name, ToolMode mode, const QByteArray &output,
    const QString &pidLog, const QString &dir = QString());

// Sets an environment variable for the life of the object, then puts back what
// was there before (or unsets it).
class EnvironmentOverride
{
public:
    EnvironmentOverride(const char *name, const QByteArray &value);
    EnvironmentOverride(const char *name, const QString &value);
    EnvironmentOverride(const char *name, const char *value);
    ~EnvironmentOverride();
    EnvironmentOverride(const EnvironmentOverride &) = delete;
    EnvironmentOverride &operator=(const EnvironmentOverride &) = delete;

private:
    const char *m_name;
    bool m_had;
    QByteArray m_old;
};

} // namespace BrivonTest

// Skips the current test function for want of something this machine lacks (a
// namespace, root, a display, a tool), with the reason; under CI it fails instead.
#define BRIVON_SKIP_FOR_WANT_OF(reason)                                                            \
    do {                                                                                           \
        const QString brivonWanting_ = (reason);                                                   \
        if (BrivonTest::underCi())                                                                 \
            QFAIL(qPrintable(                                                                      \
                QStringLiteral("under CI, nothing may be missing: ") + brivonWanting_));           \
        QSKIP(qPrintable(brivonWanting_));                                                         \
    } while (false)

// Skips (under CI: fails) the current test function unless the process runs in the
// private mount namespace of tests/harness/nsrun.
#define BRIVON_REQUIRE_NAMESPACE()                                                                 \
    do {                                                                                           \
        if (!BrivonTest::inNamespace())                                                            \
            BRIVON_SKIP_FOR_WANT_OF(BrivonTest::namespaceUnavailableReason());                     \
    } while (false)

// Skips (under CI: fails) the current test function unless the process runs as the
// machine's root.
#define BRIVON_REQUIRE_ROOT(what)                                                                  \
    do {                                                                                           \
        if (!BrivonTest::isMachineRoot())                                                          \
            BRIVON_SKIP_FOR_WANT_OF(QStringLiteral(what " needs root"));                           \
    } while (false)

// Skips (under CI: fails) the current test function when there is no X server.
#define BRIVON_REQUIRE_DISPLAY()                                                                   \
    do {                                                                                           \
        if (qEnvironmentVariableIsEmpty("DISPLAY"))                                                \
            BRIVON_SKIP_FOR_WANT_OF(QStringLiteral("no X server (scripts/test starts one)"));      \
    } while (false)

#define BRIVON_TEST_MAIN_IMPL(AppClass, TestObject)                                                \
    int main(int argc, char *argv[])                                                               \
    {                                                                                              \
        BrivonTest::prepareProcess();                                                              \
        AppClass app(argc, argv);                                                                  \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                   \
        TestObject tc;                                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }

// A test process without GUI.
#define BRIVON_TEST_MAIN(TestObject) BRIVON_TEST_MAIN_IMPL(QCoreApplication, TestObject)
// A test process with a QApplication (needs the X server that scripts/test starts).
#define BRIVON_TEST_GUI_MAIN(TestObject) BRIVON_TEST_MAIN_IMPL(QApplication, TestObject)

#endif
