// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef BRIVON_TESTHARNESS_H
#define BRIVON_TESTHARNESS_H

#include <QApplication>
#include <QByteArray>
#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <QtTest>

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

// The directory put first on PATH; fake tools written here shadow the real ones.
QString fakeBinDir();

// Writes an executable script into fakeBinDir() (or into dir when given).
// Returns the script's absolute path.
QString writeFakeTool(const QString &name, const QByteArray &script, const QString &dir = QString());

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

// The machine scenario CTest asked this process to run (BRIVON_SCENARIO), or empty.
QString scenario();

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

// While it lives, a fake tool NAME first on PATH that appends each of its
// arguments, one per line, to a log and then runs the shell text `then` (for
// instance exec "$@" to pass the call on). The tool and its log go with it.
class FakeToolRecorder
{
public:
    explicit FakeToolRecorder(const QString &name, const QByteArray &then = QByteArray());
    ~FakeToolRecorder();
    FakeToolRecorder(const FakeToolRecorder &) = delete;
    FakeToolRecorder &operator=(const FakeToolRecorder &) = delete;

    bool anyRun() const;
    // Every argument of every call so far, in order.
    QStringList arguments() const;

private:
    QString m_tool;
    QString m_log;
};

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

// Skips the current test function unless the process runs in the private mount
// namespace of tests/harness/nsrun; CI runs as root and never skips.
#define BRIVON_REQUIRE_NAMESPACE()                                                                 \
    do {                                                                                           \
        if (!BrivonTest::inNamespace())                                                            \
            QSKIP(qPrintable(BrivonTest::namespaceUnavailableReason()));                           \
    } while (false)

// Skips the current test function unless it is the scenario this process was started for.
#define BRIVON_REQUIRE_SCENARIO(name)                                                              \
    do {                                                                                           \
        if (BrivonTest::scenario() != QLatin1String(name))                                         \
            QSKIP("scenario " name " runs in its own process");                                    \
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
