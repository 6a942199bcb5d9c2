// SPDX-License-Identifier: LGPL-2.1-or-later
#include "freshprocess.h"
#include "testharness.h"
#include "toolboxtestutil.h"

#include "MyTerminalCommand.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

namespace {

using BrivonTest::EnvironmentOverride;
using BrivonTest::MessageCapture;

using BrivonTest::kScratchPrefix;
using BrivonTest::scratchEntries;

// Whether the script was made in a scratch directory straight inside home.
bool inScratchDirectoryOf(const QString &scriptPath, const QString &home)
{
    // Works on names alone, so it still answers after the script has been deleted. For
    // "/h/.temp-x/s.sh" the directory is "/h/.temp-x" and its parent "/h" must equal the home; a
    // script one level deeper fails.
    const QFileInfo directory(QFileInfo(QDir::cleanPath(scriptPath)).absolutePath());
    return directory.absolutePath() == QDir::cleanPath(home)
        && directory.fileName().startsWith(kScratchPrefix);
}

QStringList lines(const QByteArray &bytes)
{
    // Text ending in a line feed yields an empty last element, which is dropped: "a\nb\n" gives
    // "a" and "b". Empty input splits into one empty string and so ends as an empty list. Only one
    // element is dropped, so a blank line before the end stays visible.
    QStringList result = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
    if (result.constLast().isEmpty())
        result.removeLast();
    return result;
}

} // namespace

// The tested calls return true when the script exits with a non-zero status and false when it
// exits with 0. Because the script is deleted before the call returns, each test lets the script
// itself leave evidence at m_marker and inspects that afterwards. The tests of the sudo variant
// also change which front ends the machine appears to have.
class TestTempScript : public QObject
{
    Q_OBJECT

private:
    // File to which a running script writes its own path; its absence shows that no script ran.
    // The same name with ".copy" receives the script's text.
    QString m_marker;

    static QString frontEndFixture()
    {
        return BrivonTest::fixturePath(QStringLiteral("tempscript/frontend"));
    }

    // A machine without any graphical front end, and without sudo (a test that
    // wants one puts a fake sudo first on PATH).
    static QStringList withoutFrontEnds()
    {
        // Each "--hide" applies to the path that follows it.
        return { QStringLiteral("--hide"), QStringLiteral("/usr/bin/pkexec"),
            QStringLiteral("--hide"), QStringLiteral("/usr/bin/kdesudo"), QStringLiteral("--hide"),
            QStringLiteral("/usr/bin/sudo") };
    }

    // Neither way of running commands through a script runs them, and no script is
    // made executable.
    void verifyNothingRuns(const QString &scriptName) const
    {
        // Stands in for chmod during both calls, so that an attempt to make a script executable is
        // noticed.
        BrivonTest::FakeToolRecorder chmod(QStringLiteral("chmod"));
        // With "exit 3" a script that ran would give true, so the false results below cannot come
        // from a completed run.
        const QString commands = recordingCommands(QStringLiteral("exit 3"));
        QVERIFY(!MyTerminalCommand::doCommandUsingTempScriptFile(commands, scriptName));
        QVERIFY(!MyTerminalCommand::doCommandUsingTempScriptFile_bySudoer(commands, scriptName));
        QVERIFY(!chmod.anyRun());
        QVERIFY(!QFileInfo::exists(m_marker));
    }

    // Commands that leave the script's own path and content behind for the test.
    QString recordingCommands(const QString &tail) const
    {
        // The path is written without a line end, so the marker holds exactly $0. Both values go
        // into one arg() call, which replaces them in a single pass; a "%1" inside the tail would
        // stay as it is. The tail comes last because its status becomes the script's exit status.
        return QStringLiteral("printf '%s' \"$0\" > '%1'\ncat \"$0\" > '%1.copy'\n%2")
            .arg(m_marker, tail);
    }

private Q_SLOTS:
    void init()
    {
        // The marker lies beside the home directory, outside each scratch directory, and so
        // survives their removal. Deleting it before each row keeps an earlier run from passing as
        // a new one.
        m_marker = QDir::cleanPath(BrivonTest::homeDir() + QStringLiteral("/../script-ran"));
        QFile::remove(m_marker);
        QFile::remove(m_marker + QStringLiteral(".copy"));
    }

    void exitCodeDecidesResult_data()
    {
        QTest::addColumn<QString>("tail");
        QTest::addColumn<bool>("expected");
        QTest::newRow("exit 3") << QStringLiteral("exit 3") << true;
        QTest::newRow("exit 0") << QStringLiteral("exit 0") << false;
        // A shell script ends with the status of its last command, so this gives 1 and therefore
        // true. The next row has the failure first and ends with 0, which shows that the script
        // does not stop at the first failing command.
        QTest::newRow("last command fails") << QStringLiteral("true\nfalse") << true;
        QTest::newRow("last command succeeds") << QStringLiteral("false\ntrue") << false;
        QTest::newRow("no line end after the last command") << QStringLiteral("exit 7") << true;
    }

    void exitCodeDecidesResult()
    {
        QFETCH(QString, tail);
        QFETCH(bool, expected);
        const QString commands = recordingCommands(tail);
        // No name is passed, so the default name checked below is used.
        QCOMPARE(MyTerminalCommand::doCommandUsingTempScriptFile(commands), expected);

        const QString scriptPath = QString::fromUtf8(BrivonTest::readFile(m_marker));
        const QFileInfo script(scriptPath);
        QVERIFY2(inScratchDirectoryOf(scriptPath, QDir::homePath()), qPrintable(scriptPath));
        // The pattern is anchored at both ends, so nothing may stand before or after the groups of
        // digits. "tempCommandScript-1.sh" would not match.
        const QRegularExpression defaultName(QStringLiteral(
            "^tempCommandScript-\\d{4}-\\d\\d-\\d\\d-\\d\\d-\\d\\d-\\d\\d-\\d{3}\\.sh$"));
        QVERIFY2(defaultName.match(script.fileName()).hasMatch(), qPrintable(script.fileName()));
        // The script consists of the interpreter line and the commands unchanged; not even a final
        // line end is added.
        QCOMPARE(BrivonTest::readFile(m_marker + QStringLiteral(".copy")),
            QByteArray("#!/bin/sh\n") + commands.toUtf8());
        // Neither the script nor its directory outlives the call.
        QVERIFY(!script.exists());
        QVERIFY(!QFileInfo::exists(script.absolutePath()));
        QVERIFY(scratchEntries(QDir::homePath()).isEmpty());
    }

    void givenScriptNameIsUsed_data()
    {
        QTest::addColumn<QString>("scriptName");
        QTest::addColumn<QString>("fileName");
        QTest::newRow("with a blank")
            << QStringLiteral("my script.sh") << QStringLiteral("my script.sh");
        // Dots within a longer name are ordinary characters. Only names that are wholly "." or
        // ".." refer to directories, and those are refused in a later test.
        QTest::newRow("dots inside the name")
            << QStringLiteral("..script..sh") << QStringLiteral("..script..sh");
    }

    void givenScriptNameIsUsed()
    {
        QFETCH(QString, scriptName);
        QFETCH(QString, fileName);
        MessageCapture capture;
        // "exit 1" makes true the expected result, which a script that never started would not
        // give.
        const bool result = MyTerminalCommand::doCommandUsingTempScriptFile(
            recordingCommands(QStringLiteral("exit 1")), scriptName);
        const QStringList warnings = capture.finish();
        QVERIFY(result);
        // A usable name must not cause a message.
        QCOMPARE(warnings, QStringList());
        const QString scriptPath = QString::fromUtf8(BrivonTest::readFile(m_marker));
        QCOMPARE(QFileInfo(QDir::cleanPath(scriptPath)).fileName(), fileName);
        QVERIFY2(inScratchDirectoryOf(scriptPath, QDir::homePath()), qPrintable(scriptPath));
        QVERIFY(scratchEntries(QDir::homePath()).isEmpty());
    }

    void homeWithBlanksAndQuotes_data()
    {
        QTest::addColumn<QString>("homeName");
        // Each name breaks a different way of putting the path into a shell command: a blank
        // splits an unquoted path, a double quote ends a double-quoted one, and a single quote
        // ends a single-quoted one. The dollar would be expanded if a shell read it unprotected.
        QTest::newRow("blank") << QStringLiteral("my home");
        QTest::newRow("double quotes") << QStringLiteral("say \"hi\" there");
        QTest::newRow("single quote and dollar") << QStringLiteral("it's $HOME");
    }

    void homeWithBlanksAndQuotes()
    {
        QFETCH(QString, homeName);
        const QString home = BrivonTest::homeDir() + QLatin1Char('/') + homeName;
        QVERIFY(QDir().mkpath(home));
        // Stays in force to the end of the test, so both calls below see this home.
        EnvironmentOverride at("HOME", home);
        QVERIFY(MyTerminalCommand::doCommandUsingTempScriptFile(
            recordingCommands(QStringLiteral("exit 3"))));
        const QString scriptPath = QString::fromUtf8(BrivonTest::readFile(m_marker));
        QVERIFY2(inScratchDirectoryOf(scriptPath, home), qPrintable(scriptPath));
        // A shell that could not find its script would exit with a non-zero status and give true.
        // False here shows that the path reached the shell whole.
        QVERIFY(!MyTerminalCommand::doCommandUsingTempScriptFile(QStringLiteral("exit 0")));
        QVERIFY(scratchEntries(home).isEmpty());
    }

    void nothingRunsWithoutScript_data()
    {
        QTest::addColumn<QString>("home");
        QTest::addColumn<QString>("scriptName");
        QTest::newRow("directory cannot be made") << QStringLiteral("/missing/home") << QString();
        // The home is usable in this row, so only writing the script can fail: the name has more
        // than 300 characters, while common Linux file systems allow 255 bytes.
        QTest::newRow("script cannot be written")
            << QString()
            << QStringLiteral("name-too-long-%1.sh").arg(QString(300, QLatin1Char('x')));
    }

    void nothingRunsWithoutScript()
    {
        QFETCH(QString, home);
        QFETCH(QString, scriptName);
        const QString usedHome = BrivonTest::homeDir() + home;
        EnvironmentOverride at("HOME", usedHome);
        verifyNothingRuns(scriptName);
        // A failed check inside the helper returns only from the helper, so the test has to stop
        // itself here.
        if (QTest::currentTestFailed())
            return;
        // A home that does not exist has nothing to list. When it does exist, the scratch
        // directory made before the failed write must be gone again.
        if (QFileInfo(usedHome).isDir())
            QVERIFY(scratchEntries(usedHome).isEmpty());
    }

    void scriptNameThatIsAPathIsRefused_data()
    {
        QTest::addColumn<QString>("scriptName");
        // Seen from a scratch directory straight inside home, this name leads to the .bashrc that
        // the test fills beforehand.
        QTest::newRow("parent, into the home") << QStringLiteral("../.bashrc");
        // Two levels up from the scratch directory this is the marker file itself, so a script
        // written there would also be caught by the marker check.
        QTest::newRow("two levels up") << QStringLiteral("../../script-ran");
        QTest::newRow("parent alone") << QStringLiteral("..");
        QTest::newRow("the directory itself") << QStringLiteral(".");
        QTest::newRow("leading slash") << QStringLiteral("/leading-slash.sh");
        QTest::newRow("subdirectory") << QStringLiteral("sub/script.sh");
        QTest::newRow("dot slash") << QStringLiteral("./script.sh");
        // A C string ends at the NUL, so a file call would see the name "a" instead of the one
        // that was given.
        QTest::newRow("NUL") << QStringLiteral("a") + QChar(0) + QStringLiteral("b");
    }

    void scriptNameThatIsAPathIsRefused()
    {
        QFETCH(QString, scriptName);
        const QString bashrc = QDir::homePath() + QStringLiteral("/.bashrc");
        QVERIFY(BrivonTest::writeFile(bashrc, "kept\n"));
        verifyNothingRuns(scriptName);
        QCOMPARE(BrivonTest::readFile(bashrc), QByteArray("kept\n"));
        QVERIFY(scratchEntries(QDir::homePath()).isEmpty());
        // Removed so that the next test finds the home directory as it was.
        QVERIFY(QFile::remove(bashrc));
    }

    // The front end found first: pkexec, else kdesudo.
    void frontEndGetsSudoAndScriptAsSeparateArguments_data()
    {
        // homeName is appended directly to the test home, so it is either empty or begins with a
        // slash.
        QTest::addColumn<QString>("frontEnd");
        QTest::addColumn<QStringList>("machine");
        QTest::addColumn<QString>("homeName");
        QTest::addColumn<QString>("tail");
        QTest::addColumn<bool>("expected");
        const QStringList pkexec { QStringLiteral("--put"), QStringLiteral("/usr/bin/pkexec"),
            frontEndFixture() };
        // pkexec is hidden here because it would otherwise be found before kdesudo.
        const QStringList kdesudo { QStringLiteral("--hide"), QStringLiteral("/usr/bin/pkexec"),
            QStringLiteral("--put"), QStringLiteral("/usr/bin/kdesudo"), frontEndFixture() };
        for (const QStringList &machine : { pkexec, kdesudo }) {
            // Both lists end with the front end's path followed by the fixture, so the path is the
            // last but one: index 1 of 3 for pkexec and index 3 of 5 for kdesudo.
            const QString frontEnd = machine.at(machine.size() - 2);
            const QByteArray name = QFileInfo(frontEnd).fileName().toUtf8();
            QTest::newRow((name + ", plain home, exit 3").constData())
                << frontEnd << machine << QString() << QStringLiteral("exit 3") << true;
            QTest::newRow((name + ", plain home, exit 0").constData())
                << frontEnd << machine << QString() << QStringLiteral("exit 0") << false;
            QTest::newRow((name + ", home with blank and quote").constData())
                << frontEnd << machine << QStringLiteral("/a \"b\" c") << QStringLiteral("exit 5")
                << true;
        }
    }

    void frontEndGetsSudoAndScriptAsSeparateArguments()
    {
        QFETCH(QString, frontEnd);
        QFETCH(QStringList, machine);
        BRIVON_RUN_ON_MACHINE(machine);
        QFETCH(QString, homeName);
        QFETCH(QString, tail);
        QFETCH(bool, expected);
        // Checks the prepared machine first, so that a setup problem is not mistaken for a wrong
        // result of the call.
        QVERIFY(QFileInfo(frontEnd).isExecutable());
        const QString home = BrivonTest::homeDir() + homeName;
        QVERIFY(QDir().mkpath(home));
        EnvironmentOverride at("HOME", home);
        const QString log = m_marker + QStringLiteral(".frontend");
        // The fixture runs as a child process and learns from the environment where to write its
        // log.
        qputenv("BRIVON_FRONTEND_LOG", QFile::encodeName(log));

        QCOMPARE(MyTerminalCommand::doCommandUsingTempScriptFile_bySudoer(recordingCommands(tail)),
            expected);
        const QString scriptPath = QString::fromUtf8(BrivonTest::readFile(m_marker));
        QVERIFY2(inScratchDirectoryOf(scriptPath, home), qPrintable(scriptPath));
        // Exactly three lines are expected: the program, "sudo" and the script path. A home such
        // as /a "b" c would change them if the command were split at blanks or had its quotes
        // removed.
        QCOMPARE(lines(BrivonTest::readFile(log)),
            (QStringList { frontEnd, QStringLiteral("sudo"), scriptPath }));
        QVERIFY(!QFileInfo::exists(scriptPath));
        QVERIFY(scratchEntries(home).isEmpty());
    }

    void refusedAuthorisationGivesTrue()
    {
        BRIVON_RUN_ON_MACHINE(
            { QStringLiteral("--put"), QStringLiteral("/usr/bin/pkexec"), frontEndFixture() });
        qputenv("BRIVON_FRONTEND_LOG", QFile::encodeName(m_marker + QStringLiteral(".frontend")));
        qputenv("BRIVON_FRONTEND_REFUSE", "1");
        const bool result = MyTerminalCommand::doCommandUsingTempScriptFile_bySudoer(
            recordingCommands(QStringLiteral("exit 0")));
        // Unset before the checks, since a failed check leaves the test at once and the setting
        // would stay in the environment.
        qunsetenv("BRIVON_FRONTEND_REFUSE");
        // The script would have exited with 0 and given false, so true can only stem from the
        // refusal. The missing marker confirms that it never ran.
        QVERIFY(result);
        QVERIFY(!QFileInfo::exists(m_marker));
        QVERIFY(scratchEntries(QDir::homePath()).isEmpty());
    }

    void withoutFrontEndSudoIsTheProgram_data()
    {
        QTest::addColumn<QString>("tail");
        QTest::addColumn<bool>("expected");
        QTest::newRow("exit 4") << QStringLiteral("exit 4") << true;
        QTest::newRow("exit 0") << QStringLiteral("exit 0") << false;
    }

    void withoutFrontEndSudoIsTheProgram()
    {
        BRIVON_RUN_ON_MACHINE(withoutFrontEnds());
        QFETCH(QString, tail);
        QFETCH(bool, expected);
        QVERIFY(!QFileInfo::exists(QStringLiteral("/usr/bin/pkexec")));
        QVERIFY(!QFileInfo::exists(QStringLiteral("/usr/bin/kdesudo")));
        // The fake passes control to its arguments with exec, so the script really runs and its
        // exit status comes back unchanged.
        BrivonTest::FakeToolRecorder sudo(QStringLiteral("sudo"), "exec \"$@\"");

        QCOMPARE(MyTerminalCommand::doCommandUsingTempScriptFile_bySudoer(recordingCommands(tail)),
            expected);
        const QString scriptPath = QString::fromUtf8(BrivonTest::readFile(m_marker));
        QVERIFY(!scriptPath.isEmpty());
        // Here sudo is the program itself, so the script path is its only argument; the extra
        // "sudo" word belongs to the front end route.
        QCOMPARE(sudo.arguments(), QStringList { scriptPath });
        QVERIFY(scratchEntries(QDir::homePath()).isEmpty());
    }

    void frontEndThatCannotStartGivesFalse()
    {
        // A directory where the front end should be: found, but it cannot be started.
        BRIVON_RUN_ON_MACHINE({ QStringLiteral("--put"), QStringLiteral("/usr/bin/pkexec/frontend"),
            frontEndFixture() });
        // Putting a file below this path has turned the path into a directory.
        QVERIFY(QFileInfo(QStringLiteral("/usr/bin/pkexec")).isDir());
        BrivonTest::FakeToolRecorder sudo(QStringLiteral("sudo"), "exec \"$@\"");
        QVERIFY(!MyTerminalCommand::doCommandUsingTempScriptFile_bySudoer(
            recordingCommands(QStringLiteral("exit 3"))));
        QVERIFY(!QFileInfo::exists(m_marker));
        // Once a front end has been found, its failure to start does not lead to a second attempt
        // through sudo.
        QVERIFY(!sudo.anyRun());
        QVERIFY(scratchEntries(QDir::homePath()).isEmpty());
    }

    void withoutFrontEndAndSudoNothingRuns()
    {
        BRIVON_RUN_ON_MACHINE(withoutFrontEnds());
        // Searches the whole PATH, because hiding /usr/bin/sudo says nothing about a sudo in
        // another directory.
        QVERIFY(QStandardPaths::findExecutable(QStringLiteral("sudo")).isEmpty());
        // A program that cannot be started counts as success of the script.
        QVERIFY(!MyTerminalCommand::doCommandUsingTempScriptFile_bySudoer(
            recordingCommands(QStringLiteral("exit 3"))));
        QVERIFY(!QFileInfo::exists(m_marker));
        QVERIFY(scratchEntries(QDir::homePath()).isEmpty());
    }
};

BRIVON_TEST_MAIN(TestTempScript)
#include "tst_tempscript.moc"
