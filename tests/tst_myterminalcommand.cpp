// SPDX-License-Identifier: LGPL-2.1-or-later
#include "MyTerminalCommand.h"
#include "commandline_p.h"
#include "toolrun_p.h"

#include "testharness.h"
#include "toolboxtestutil.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace {

using BrivonTest::entryModeOf;

// Calls chmod(2) directly instead of running the chmod program that the tests exercise, so the
// starting mode of a file does not depend on the code under test. The call sets the bits exactly
// as given, without applying the umask. The name has to be encoded the way Qt encodes file names,
// or a non-ASCII path would miss the file.
bool setMode(const QString &path, int mode)
{
    return ::chmod(QFile::encodeName(path).constData(), mode_t(mode)) == 0;
}

using BrivonTest::EnvironmentOverride;

} // namespace

// The tests work in subdirectories of one temporary directory below the test home. A row that
// needs a clean tree takes it from freshDir, may make a directory in it the current one, and calls
// the static functions of MyTerminalCommand. It then looks at the result on disk. The current
// directory is shared by the whole process, so cleanup puts it back after each row.
class TestMyTerminalCommand : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir { BrivonTest::homeDir() + QStringLiteral("/terminal-XXXXXX") };
    // The current directory at program start. It is an absolute path, so returning to it works
    // from wherever a test has moved.
    QString m_startDir;

    QString path(const QString &name) const { return m_dir.filePath(name); }

    // A fresh empty directory for one test row.
    QString freshDir(const QString &name) const
    {
        // Data rows of one test reuse the same name, so whatever the row before left has to go
        // first. Without this, a directory made by a "mkdir" row could already exist for a
        // "mkpath" row and hide a failure.
        QDir(path(name)).removeRecursively();
        QDir().mkpath(path(name));
        return path(name);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The directory is created in a member initialiser, which cannot report a failure to the
        // test framework. Checking it here stops the run before a test slot works with an unusable
        // path.
        QVERIFY(m_dir.isValid());
        m_startDir = QDir::currentPath();
    }

    // Runs after each data row, also after a failed one. Rows leave the current directory inside a
    // tree that freshDir deletes for the next row, and relative names would then have nothing to
    // resolve against.
    void cleanup() { QDir::setCurrent(m_startDir); }

    void makeDirectories_data()
    {
        QTest::addColumn<bool>("useMkdir");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("base"); // "", "cwd-other" or "base"
        // Empty where the call must fail; the check for a created directory is then skipped.
        QTest::addColumn<QString>("expected"); // below the row's directory
        QTest::addColumn<bool>("result");
        // Both functions have to give the same results for the same seven cases, which makes
        // fourteen rows. The tag is built in a temporary byte array; newRow copies it, so it may
        // go at the end of the statement.
        for (bool useMkdir : { false, true }) {
            const QByteArray f = useMkdir ? "mkdir " : "mkpath ";
            QTest::newRow((f + "relative, empty base").constData())
                << useMkdir << QStringLiteral("a/b/c") << QString() << QStringLiteral("cwd/a/b/c")
                << true;
            QTest::newRow((f + "relative in base").constData())
                << useMkdir << QStringLiteral("x/y") << QStringLiteral("base")
                << QStringLiteral("base/x/y") << true;
            QTest::newRow((f + "absolute ignores base").constData())
                << useMkdir << QStringLiteral("@/abs/p") << QStringLiteral("base")
                << QStringLiteral("abs/p") << true;
            QTest::newRow((f + "existing").constData())
                << useMkdir << QStringLiteral("already") << QStringLiteral("base")
                << QStringLiteral("base/already") << true;
            // "base/file" is a regular file, so no directory can be created below it. The call has
            // to report that and leave the file as it is.
            QTest::newRow((f + "below a file").constData())
                << useMkdir << QStringLiteral("file/sub") << QStringLiteral("base") << QString()
                << false;
            // With an empty name the base itself is the directory asked for. It exists here, so
            // the result is true; in the next row it does not, so the result is false and the base
            // must not be created.
            QTest::newRow((f + "empty names the base").constData())
                << useMkdir << QString() << QStringLiteral("base") << QStringLiteral("base")
                << true;
            QTest::newRow((f + "empty with missing base").constData())
                << useMkdir << QString() << QStringLiteral("missing-base") << QString() << false;
        }
    }
    void makeDirectories()
    {
        QFETCH(bool, useMkdir);
        QFETCH(QString, name);
        QFETCH(QString, base);
        QFETCH(QString, expected);
        QFETCH(bool, result);
        const QString root = freshDir(QStringLiteral("mk"));
        // The current directory and the base are different directories, so a relative name
        // resolved against the wrong one ends in the wrong place: "x/y" has to appear as
        // "base/x/y", not as "cwd/x/y".
        QVERIFY(QDir(root).mkpath(QStringLiteral("cwd")));
        QVERIFY(QDir(root).mkpath(QStringLiteral("base/already")));
        QVERIFY(BrivonTest::writeFile(root + QStringLiteral("/base/file"), "x"));
        QVERIFY(QDir::setCurrent(root + QStringLiteral("/cwd")));
        // The row's directory is not known when the data is built, so "@" marks its place:
        // "@/abs/p" becomes the root followed by "/abs/p".
        if (name.startsWith(QLatin1Char('@')))
            name = root + name.mid(1);
        // An empty base has to stay empty. Joined to the root it would name the root, and the row
        // for the current directory would test something else.
        const QString baseDir = base.isEmpty() ? base : root + QLatin1Char('/') + base;

        const bool made = useMkdir ? MyTerminalCommand::mkdir(name, baseDir)
                                   : MyTerminalCommand::mkpath(name, baseDir);
        QCOMPARE(made, result);
        if (!expected.isEmpty())
            QVERIFY(QFileInfo(root + QLatin1Char('/') + expected).isDir());
        // Holds for all rows: even a function that creates parent directories must not create a
        // base that is missing.
        QVERIFY(!QFileInfo::exists(root + QStringLiteral("/missing-base")));
        QVERIFY(QFileInfo(root + QStringLiteral("/base/file")).isFile());
    }

    void doCommandReturnsExitCode_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("code");
        QTest::newRow("zero") << QStringLiteral("sh -c \"echo hi; exit 0\"") << 0;
        QTest::newRow("three") << QStringLiteral("sh -c \"exit 3\"") << 3;
        // The largest exit code a child can return comes back unchanged and is not mistaken for an
        // error value.
        QTest::newRow("255 from the child") << QStringLiteral("sh -c \"exit 255\"") << 255;
        // A program that cannot be started and an empty command both give 0, the same value as a
        // successful child.
        QTest::newRow("missing program") << QStringLiteral("no-such-program-here arg") << 0;
        QTest::newRow("empty") << QString() << 0;
    }
    void doCommandReturnsExitCode()
    {
        QFETCH(QString, command);
        QFETCH(int, code);
        QCOMPARE(MyTerminalCommand::doCommand(command), code);
    }

    void doCommandWaitsForTheChild()
    {
        // The child creates the marker after its sleep, so finding it right after the call shows
        // that the call waited. The code 6 confirms that the child ran to its end. The single
        // quotes reach sh and keep a path with blanks in one piece.
        const QString marker = path(QStringLiteral("waited"));
        QCOMPARE(MyTerminalCommand::doCommand(
                     QStringLiteral("sh -c \"sleep 0.5; echo x > '%1'; exit 6\"").arg(marker)),
            6);
        QVERIFY(QFileInfo::exists(marker));
    }

    void getCommandOutput_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("expected");
        QTest::newRow("lines") << QStringLiteral("printf \"one\\ntwo\\n\"")
                               << QStringLiteral("one\ntwo\n");
        QTest::newRow("error output dropped")
            << QStringLiteral("sh -c \"echo out; echo err >&2; echo more\"")
            << QStringLiteral("out\nmore\n");
        // The child's printf turns the octal escapes into bytes: 303 244 is C3 A4, the UTF-8 form
        // of U+00E4, and 342 202 254 is E2 82 AC, U+20AC.
        QTest::newRow("utf-8") << QStringLiteral("printf \"\\303\\244\\342\\202\\254\"")
                               << QStringLiteral("\u00e4\u20ac");
        // No shell reads the command line, so echo receives the bar and the words after it as
        // plain arguments and prints them.
        QTest::newRow("bar is an argument")
            << QStringLiteral("echo a | tr a b") << QStringLiteral("a | tr a b\n");
        QTest::newRow("missing program") << QStringLiteral("no-such-program-here") << QString();
        QTest::newRow("empty") << QString() << QString();
    }
    void getCommandOutput()
    {
        QFETCH(QString, command);
        QFETCH(QString, expected);
        QCOMPARE(MyTerminalCommand::getCommandOutput(command), expected);
    }

    void getCommandOutputIsComplete()
    {
        // Far more than one pipe buffer, written in many pieces over some time.
        const QString output = MyTerminalCommand::getCommandOutput(
            QStringLiteral("sh -c \"for i in 1 2 3 4 5; do seq 1 20000; sleep 0.05; done\""));
        // One pass of seq gives 108894 characters, so the five passes have to give 544470.
        QString expected;
        QString once;
        for (int i = 1; i <= 20000; ++i)
            once += QString::number(i) + QLatin1Char('\n');
        for (int i = 0; i < 5; ++i)
            expected += once;
        // Sizes come first because a mismatch then prints two short numbers. The texts are
        // compared with QVERIFY, which does not print them.
        QCOMPARE(output.size(), expected.size());
        QVERIFY(output == expected);
    }

    void getCommandOutputEx_data()
    {
        // The list goes to bash as its arguments: "-c", the script, and then the values of $0, $1
        // and so on.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("expected");
        QTest::newRow("pipeline") << QStringList { QStringLiteral("-c"),
            QStringLiteral("echo a | tr a b") }
                                  << QStringLiteral("b\n");
        QTest::newRow("arguments stay whole") << QStringList { QStringLiteral("-c"),
            QStringLiteral("printf '[%s]' \"$0\" \"$1\""), QStringLiteral("x \"y\""),
            QStringLiteral("--z") } << QStringLiteral("[x \"y\"][--z]");
        // The array has two elements, and cut keeps the first character of the line, so the
        // version printed after the count does not affect the result.
        QTest::newRow("bash features") << QStringList { QStringLiteral("-c"),
            QStringLiteral("a=(p q); echo ${#a[@]} $BASH_VERSION | cut -c1") }
                                       << QStringLiteral("2\n");
        // An exit code other than 0 does not discard the output.
        QTest::newRow("error output dropped")
            << QStringList { QStringLiteral("-c"), QStringLiteral("echo e >&2; echo o; exit 9") }
            << QStringLiteral("o\n");
        QTest::newRow("empty list") << QStringList() << QString();
        QTest::newRow("UTF-8 decoded")
            << QStringList { QStringLiteral("-c"), QStringLiteral("printf 'caf\\303\\251'") }
            << QStringLiteral("caf\u00e9");
        // A byte that starts a sequence the output never completes still shows.
        QTest::newRow("cut sequence at the end") << QStringList { QStringLiteral("-c"),
            QStringLiteral("printf 'caf\\351'") } << QStringLiteral("caf\ufffd");
        QTest::newRow("cut sequence at the end of error output, output kept") << QStringList {
            QStringLiteral("-c"), QStringLiteral("printf 'ok'; printf '\\342\\202' >&2")
        } << QStringLiteral("ok");
    }
    void getCommandOutputEx()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, expected);
        QCOMPARE(MyTerminalCommand::getCommandOutputEx(arguments), expected);
    }

    void giveFileAthority_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("after");
        // Files named like the pieces a split command line would make; untouched.
        QTest::addColumn<QStringList>("decoys");
        QTest::newRow("octal") << QStringLiteral("plain") << QStringLiteral("0600") << 0644 << 0600
                               << QStringList();
        // Without a letter for user, group or others, chmod leaves out the bits set in the umask.
        // The expected 0644 + 0111 = 0755 therefore needs a umask that masks no execute bit, such
        // as 022.
        QTest::newRow("+x") << QStringLiteral("plain") << QStringLiteral("+x") << 0644 << 0755
                            << QStringList();
        QTest::newRow("-x") << QStringLiteral("plain") << QStringLiteral("-x") << 0755 << 0644
                            << QStringList();
        QTest::newRow("-w") << QStringLiteral("plain") << QStringLiteral("-w") << 0644 << 0444
                            << QStringList();
        QTest::newRow("symbolic list") << QStringLiteral("plain") << QStringLiteral("u=rw,go=")
                                       << 0755 << 0600 << QStringList();
        // If the name were split at the blank, "a" and "b" would be changed in place of "a b";
        // both exist so that this would show.
        QTest::newRow("blanks") << QStringLiteral("a b") << QStringLiteral("0600") << 0644 << 0600
                                << QStringList { QStringLiteral("a"), QStringLiteral("b") };
        QTest::newRow("quotes") << QStringLiteral("x\" \"y") << QStringLiteral("+x") << 0644 << 0755
                                << QStringList { QStringLiteral("x"), QStringLiteral("y"),
                                       QStringLiteral("x\""), QStringLiteral("\"y") };
        QTest::newRow("leading dash, dash mode")
            << QStringLiteral("-w") << QStringLiteral("-x") << 0755 << 0644 << QStringList();
        // GNU chmod reads "--reference=ref" as an order to copy the mode of "ref". That file has
        // 0664, so the expected 0640 can come only from the mode that was passed.
        QTest::newRow("looks like an option")
            << QStringLiteral("--reference=ref") << QStringLiteral("0640") << 0644 << 0640
            << QStringList { QStringLiteral("ref") };
        // Run by a shell, this name would create "pwned" or "pwned2" and expand "*" to the decoy
        // "plain". The entry count and the decoy's mode would show it.
        QTest::newRow("shell characters")
            << QStringLiteral("$(touch pwned); `touch pwned2` *") << QStringLiteral("0600") << 0644
            << 0600 << QStringList { QStringLiteral("plain") };
    }
    void giveFileAthority()
    {
        QFETCH(QString, name);
        QFETCH(QString, mode);
        QFETCH(int, before);
        QFETCH(int, after);
        QFETCH(QStringList, decoys);
        const QString base = freshDir(QStringLiteral("chmod"));
        const QString target = base + QLatin1Char('/') + name;
        QVERIFY(BrivonTest::writeFile(target, "t"));
        QVERIFY(setMode(target, before));
        for (const QString &decoy : qAsConst(decoys)) {
            QVERIFY(BrivonTest::writeFile(base + QLatin1Char('/') + decoy, "d"));
            // Each mode used in a row with decoys would change 0664, so a decoy that was touched
            // by mistake cannot keep its mode by chance.
            QVERIFY(setMode(base + QLatin1Char('/') + decoy, 0664));
        }

        // Anything a shell would run here would land in the checked directory.
        QVERIFY(QDir::setCurrent(base));
        MyTerminalCommand::giveFileAthority(name, mode, base);

        // Compared as octal text so that a failure prints modes in their usual form.
        QCOMPARE(QString::number(entryModeOf(target), 8), QString::number(after, 8));
        for (const QString &decoy : qAsConst(decoys))
            QCOMPARE(QString::number(entryModeOf(base + QLatin1Char('/') + decoy), 8),
                QStringLiteral("664"));
        const QStringList entries = QDir(base).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        // The target and its decoys are the only visible entries, so a file created by a stray
        // command makes the count too high.
        QCOMPARE(entries.size(), decoys.size() + 1);
    }

    void giveFileAthorityResolvesNames_data()
    {
        QTest::addColumn<QString>("name"); // "@" stands for the row's directory
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("changed"); // empty: nothing changes
        QTest::newRow("relative in base")
            << QStringLiteral("f") << QStringLiteral("@/base") << QStringLiteral("base/f");
        QTest::newRow("relative, empty base: current directory")
            << QStringLiteral("f") << QString() << QStringLiteral("cwd/f");
        QTest::newRow("absolute ignores base")
            << QStringLiteral("@/other/f") << QStringLiteral("@/base") << QStringLiteral("other/f");
        QTest::newRow("missing in base")
            << QStringLiteral("nothing-here") << QStringLiteral("@/base") << QString();
        QTest::newRow("empty name") << QString() << QStringLiteral("@/base") << QString();
        QTest::newRow("empty name, empty base") << QString() << QString() << QString();
    }
    void giveFileAthorityResolvesNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, base);
        QFETCH(QString, changed);
        const QString root = freshDir(QStringLiteral("resolve"));
        // Directories stand before the files inside them because the loop creates the entries in
        // this order. A slash in the entry is what marks it as a file.
        const QStringList all { QStringLiteral("base"), QStringLiteral("cwd"),
            QStringLiteral("other"), QStringLiteral("base/f"), QStringLiteral("cwd/f"),
            QStringLiteral("other/f") };
        for (const QString &entry : all) {
            if (entry.contains(QLatin1Char('/')))
                QVERIFY(BrivonTest::writeFile(root + QLatin1Char('/') + entry, "x"));
            else
                QVERIFY(QDir(root).mkpath(entry));
            // Modes are set explicitly so that the umask has no say in them. Neither 0644 nor 0755
            // equals the 0700 requested later, so a change to an entry is visible.
            QVERIFY(setMode(
                root + QLatin1Char('/') + entry, entry.contains(QLatin1Char('/')) ? 0644 : 0755));
        }
        QVERIFY(QDir::setCurrent(root + QStringLiteral("/cwd")));
        name.replace(QLatin1Char('@'), root);
        base.replace(QLatin1Char('@'), root);

        MyTerminalCommand::giveFileAthority(name, QStringLiteral("0700"), base);

        // Checks the directories as well as the files. With an empty name, a path built from the
        // base alone would name the base directory and turn its 0755 into 0700. In those rows no
        // entry equals the empty "changed", so the starting modes must all remain.
        for (const QString &entry : all) {
            const bool isFile = entry.contains(QLatin1Char('/'));
            const int expected = entry == changed ? 0700 : (isFile ? 0644 : 0755);
            QVERIFY2(entryModeOf(root + QLatin1Char('/') + entry) == expected, qPrintable(entry));
        }
        QVERIFY(!QFileInfo::exists(root + QStringLiteral("/base/nothing-here")));
    }

    // chmod gets "--", the mode and the path, one argument each, and runs only for
    // names that exist, in list order.
    void giveFileAthorityArguments()
    {
        const BrivonTest::FakeToolRecorder chmod(QStringLiteral("chmod"));
        const QString base = freshDir(QStringLiteral("listed"));
        QVERIFY(BrivonTest::writeFile(base + QStringLiteral("/one"), "1"));
        QVERIFY(BrivonTest::writeFile(base + QStringLiteral("/-two \"2\""), "2"));
        MyTerminalCommand::giveFileAthority(
            QStringList { QStringLiteral("-two \"2\""), QStringLiteral("missing"), QString(),
                QStringLiteral("one") },
            QStringLiteral("-w"), base);
        // Two of the four names exist, so two runs are expected. The missing name and the empty
        // one start nothing. The arguments of both runs come back as one flat list of 2 x 3
        // strings. "--" has to come before the mode, since "-w" would otherwise be read as an
        // option.
        QCOMPARE(chmod.calls(), 2);
        QCOMPARE(chmod.arguments(),
            (QStringList { QStringLiteral("--"), QStringLiteral("-w"),
                base + QStringLiteral("/-two \"2\""), QStringLiteral("--"), QStringLiteral("-w"),
                base + QStringLiteral("/one") }));
    }

    void giveFileAthorityListChangesEach()
    {
        const QString base = freshDir(QStringLiteral("list"));
        // "s" exists but is not passed to the call, so it shows that files outside the list keep
        // 0600.
        const QStringList names { QStringLiteral("p"), QStringLiteral("q r"), QStringLiteral("s") };
        for (const QString &n : names) {
            QVERIFY(BrivonTest::writeFile(base + QLatin1Char('/') + n, "x"));
            QVERIFY(setMode(base + QLatin1Char('/') + n, 0600));
        }
        // The missing name stands between two existing ones and must not end the loop early. "a+r"
        // names everyone explicitly, so the umask does not matter: 0600 + 0444 = 0644.
        MyTerminalCommand::giveFileAthority(
            QStringList { names.at(0), QStringLiteral("gone"), names.at(1) }, QStringLiteral("a+r"),
            base);
        QCOMPARE(entryModeOf(base + QStringLiteral("/p")), 0644);
        QCOMPARE(entryModeOf(base + QStringLiteral("/q r")), 0644);
        QCOMPARE(entryModeOf(base + QStringLiteral("/s")), 0600);
        QVERIFY(!QFileInfo::exists(base + QStringLiteral("/gone")));
    }

    void cLocaleForParsedTools()
    {
        // A locale other than C has to be in force here, or the checks could not tell a replaced
        // LC_ALL from an inherited one. The second variable shows that the rest of the environment
        // is passed on.
        EnvironmentOverride locale("LC_ALL", "de_DE.UTF-8");
        EnvironmentOverride marker("BRIVON_LOCALE_CHECK", "kept");

        const QProcessEnvironment env = BrivonPrivate::cLocaleEnvironment();
        QCOMPARE(env.value(QStringLiteral("LC_ALL")), QStringLiteral("C"));
        QCOMPARE(env.value(QStringLiteral("BRIVON_LOCALE_CHECK")), QStringLiteral("kept"));
        QCOMPARE(env.value(QStringLiteral("PATH")), qEnvironmentVariable("PATH"));

        // The command line is split without a shell, so the variables are expanded by the sh that
        // was started and show the environment of the child itself.
        const QString show
            = QStringLiteral("sh -c \"printf '%s %s' $LC_ALL $BRIVON_LOCALE_CHECK\"");
        // One command line goes through both functions: toolOutputCLocale replaces LC_ALL, while
        // getCommandOutput hands on the caller's value.
        QCOMPARE(BrivonPrivate::toolOutputCLocale(show), QStringLiteral("C kept"));
        QCOMPARE(MyTerminalCommand::getCommandOutput(show), QStringLiteral("de_DE.UTF-8 kept"));

        const QStringList showEx { QStringLiteral("-c"),
            QStringLiteral("printf '%s %s' \"$LC_ALL\" \"$BRIVON_LOCALE_CHECK\" | cat") };
        // For bash the changed environment has to be passed in explicitly; getCommandOutputEx,
        // called next with the same list, keeps the caller's locale.
        QCOMPARE(
            BrivonPrivate::runToolBash(showEx, BrivonPrivate::QUICK_TOOL_LIMIT_MS, &env).output,
            QStringLiteral("C kept"));
        QCOMPARE(MyTerminalCommand::getCommandOutputEx(showEx), QStringLiteral("de_DE.UTF-8 kept"));
    }

    void cLocaleOutputIsWholeOutput()
    {
        QCOMPARE(BrivonPrivate::toolOutputCLocale(
                     QStringLiteral("sh -c \"echo one; echo two >&2; echo three\"")),
            QStringLiteral("one\nthree\n"));
        QCOMPARE(
            BrivonPrivate::toolOutputCLocale(QStringLiteral("no-such-program-here")), QString());
        // An empty argument list gives empty output here too, even with an environment supplied.
        const QProcessEnvironment env = BrivonPrivate::cLocaleEnvironment();
        QCOMPARE(BrivonPrivate::runToolBash(QStringList(), BrivonPrivate::QUICK_TOOL_LIMIT_MS, &env)
                     .output,
            QString());
    }
};

BRIVON_TEST_MAIN(TestMyTerminalCommand)
#include "tst_myterminalcommand.moc"
