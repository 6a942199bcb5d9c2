// SPDX-License-Identifier: LGPL-2.1-or-later
#include "recordingswitch_p.h"

#include "BrivonCommonSetting.h"
#include "testharness.h"

#include "behaviortestutil.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <vector>

using namespace BrivonPrivate::RecordingSwitch;

// Source is the type of a column in precedence_data(), and Qt Test keeps a row's values by
// metatype, so the enum has to be declared here, outside every namespace. Setting needs no such
// line because its rows carry it as an int.
Q_DECLARE_METATYPE(BrivonPrivate::RecordingSwitch::Source)

namespace {

// What one run of the tool left behind. A status of -1 also stands for a run that ended by a
// signal; after a timeout the other fields keep their defaults, so check the status before reading
// them.
struct ToolRun
{
    int status = -1; // -1: still running after 20 s, killed
    qint64 msecs = 0;
    QByteArray out;
    QByteArray err;
};

// The tool under umask 000, so that a mode it leaves to the umask shows; wrapped in
// the given command (a tracer) when there is one.
ToolRun runTool(const QString &command, const QStringList &wrapper = QStringList())
{
    QProcess p;
    // setProcessEnvironment() replaces the whole environment, so the test starts from a copy of
    // its own and HOME still reaches the tool. The leak option goes after whatever ASAN_OPTIONS
    // already holds, which keeps the caller's options.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The sanitizer build's leak check cannot run under ptrace.
    if (!wrapper.isEmpty())
        env.insert(QStringLiteral("ASAN_OPTIONS"),
            env.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":detect_leaks=0"));
    p.setProcessEnvironment(env);
    QElapsedTimer timer;
    timer.start();
    // The word "sh" after the script becomes $0, so "$@" starts at the wrapper, or at the tool
    // when there is none. Because of exec the shell is replaced: the process that is timed, killed
    // and asked for its exit code is the wrapper or tool itself.
    p.start(QStringLiteral("/bin/sh"),
        QStringList {
            QStringLiteral("-c"), QStringLiteral("umask 000 && exec \"$@\""), QStringLiteral("sh") }
            + wrapper + QStringList { QStringLiteral(BRIVON_HOST_PATH), command });
    ToolRun run;
    // After the limit the process is killed and waited for, so that it does not outlive this
    // QProcess. The run goes back unfilled, and its status of -1 fails the callers' checks instead
    // of hanging the test.
    if (!p.waitForFinished(20000)) {
        p.kill();
        p.waitForFinished();
        return run;
    }
    run.msecs = timer.elapsed();
    // exitCode() means something only after a normal exit. A crash becomes -1 here and cannot be
    // mistaken for the 0 or 1 a test expects.
    run.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    run.out = p.readAllStandardOutput();
    run.err = p.readAllStandardError();
    return run;
}

// What QSettings reads from the file, through a copy of it, so that no cached
// reading of an earlier file of the same name answers.
QMap<QString, QVariant> settingsOf(const QByteArray &text)
{
    // A null text, as for a settings file that does not exist yet, gives an empty map. The values
    // are what the INI reader makes of the text, so two files that differ in comments, blank lines
    // or order of keys compare equal.
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("copy.ini"));
    BrivonTest::writeFile(copy, text);
    QSettings settings(copy, QSettings::IniFormat);
    QMap<QString, QVariant> values;
    for (const QString &key : settings.allKeys())
        values.insert(key, settings.value(key));
    return values;
}

// lstat() describes a symbolic link itself and not its target, which is what shows whether a
// planted link was replaced. A path that cannot be examined gives a struct of zeros.
struct stat statOf(const QString &path)
{
    struct stat st = {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st;
}

// The System filter brings in FIFOs and dangling links, and Hidden brings in dot files. A
// temporary or lock file left next to the settings file therefore shows up as an extra entry.
QStringList settingsDirectoryEntries()
{
    return QDir(QFileInfo(BrivonTest::settingsFileOf()).path())
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

} // namespace

// Checks the recording switch from the inside out: first the parsers and decide() on plain values,
// then the command-line tool as a child process, and at the end a host process that records events
// or must not. The cases share the settings file and the default store under the test's home,
// which init() clears. System-wide files are put in place through a mount namespace, so the
// machine's own /etc is not written. Cases that plant files or list the settings directory also
// rebuild that directory themselves.
class TestRecordingSwitch : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each data row, not just once per test function, so a row that
    // failed half way leaves no settings file or store to the next. The settings directory itself
    // may stay behind.
    void init()
    {
        QDir(BrivonTest::defaultStoreOf()).removeRecursively();
        QFile::remove(BrivonTest::settingsFileOf());
    }

    void parseSetting_data()
    {
        QTest::addColumn<QString>("value");
        // The enum travels as an int, so the column needs no metatype and a mismatch is printed as
        // a number.
        QTest::addColumn<int>("setting");
        const int on = int(Setting::On);
        const int off = int(Setting::Off);
        const int unset = int(Setting::Unset);
        QTest::newRow("on") << "on" << on;
        QTest::newRow("TRUE") << "TRUE" << on;
        QTest::newRow("1 with blanks") << " 1 " << on;
        // This parser takes "enabled" and "disabled"; the one for the administrators' file refuses
        // "enabled", as systemFileText_data() shows.
        QTest::newRow("enabled") << "Enabled" << on;
        QTest::newRow("off") << "off" << off;
        QTest::newRow("No") << "No" << off;
        QTest::newRow("0") << "0" << off;
        QTest::newRow("disabled") << "disabled" << off;
        // Unset is an answer of its own, neither on nor off: it lets decide() go on to the next
        // source. An empty value, an unknown word and a number other than 0 and 1 all end here.
        QTest::newRow("empty") << "" << unset;
        QTest::newRow("other") << "maybe" << unset;
        QTest::newRow("2") << "2" << unset;
    }
    void parseSetting()
    {
        QFETCH(QString, value);
        // The qualified name is needed: inside the class, plain parseSetting would find this slot,
        // which hides the function under test.
        QTEST(int(BrivonPrivate::RecordingSwitch::parseSetting(value)), "setting");
    }

    // The rows fix one order. An off wins wherever it comes from, and the source names the first
    // one in the order system file, environment, user setting. An on counts only when nothing says
    // off, and is then credited to the user's setting before the system file. With nothing said,
    // recording is on by default. An empty system column means that there is no system file.
    void precedence_data()
    {
        QTest::addColumn<QString>("system");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QByteArray>("doNotTrack");
        QTest::addColumn<QByteArray>("library");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<Source>("source");
        QTest::newRow("nothing") << ""
                                 << "" << QByteArray() << QByteArray() << true << Source::Default;
        QTest::newRow("user on") << ""
                                 << "on" << QByteArray() << QByteArray() << true
                                 << Source::UserSetting;
        QTest::newRow("user off") << ""
                                  << "off" << QByteArray() << QByteArray() << false
                                  << Source::UserSetting;
        QTest::newRow("system off beats user on")
            << "off"
            << "on" << QByteArray() << QByteArray() << false << Source::SystemFile;
        QTest::newRow("system on, user off")
            << "on"
            << "off" << QByteArray() << QByteArray() << false << Source::UserSetting;
        QTest::newRow("system on")
            << "on"
            << "" << QByteArray() << QByteArray() << true << Source::SystemFile;
        QTest::newRow("DO_NOT_TRACK=1 beats user on")
            << ""
            << "on" << QByteArray("1") << QByteArray() << false << Source::DoNotTrack;
        // A 0 is not a vote for recording, it merely says nothing: the source is Default and not
        // DoNotTrack.
        QTest::newRow("DO_NOT_TRACK=0")
            << ""
            << "" << QByteArray("0") << QByteArray() << true << Source::Default;
        QTest::newRow("library variable")
            << ""
            << "on" << QByteArray() << QByteArray("1") << false << Source::LibraryVariable;
        // Both variables also say off here, so enabled alone would not tell the sources apart;
        // this row pins which of them is named.
        QTest::newRow("system off named before the environment")
            << "off"
            << "" << QByteArray("1") << QByteArray("1") << false << Source::SystemFile;
        QTest::newRow("unreadable words of the user and the environment say nothing")
            << ""
            << "sometimes" << QByteArray("x") << QByteArray() << true << Source::Default;
        // The opposite of the row before: a word nobody understands is ignored in the user's
        // setting, but in the administrators' file it turns recording off, even against a user's
        // on.
        QTest::newRow("an unknown word in the system file turns recording off")
            << "perhaps"
            << "on" << QByteArray() << QByteArray() << false << Source::SystemFile;
    }
    void precedence()
    {
        QFETCH(QString, system);
        QFETCH(QString, user);
        QFETCH(QByteArray, doNotTrack);
        QFETCH(QByteArray, library);
        // The word goes through the real parser, so a row such as "perhaps" tests the refusal as
        // well. An empty word must not take that way: the line "Recording=" is itself refused and
        // means off, whereas a default SystemSwitch says nothing.
        const SystemSwitch systemSwitch = system.isEmpty()
            ? SystemSwitch()
            : parseSystemFile("[behavior]\nRecording=" + system.toUtf8() + "\n");
        // The order is system, user, DO_NOT_TRACK, library variable. The last two are both byte
        // arrays, so swapping them would still compile; the rows that expect DoNotTrack and
        // LibraryVariable would catch it.
        const Decision decision = decide({ systemSwitch, user, doNotTrack, library });
        QTEST(decision.enabled, "enabled");
        QTEST(decision.source, "source");
    }

    // The administrators' file as text: every line either understood or the switch is
    // off, and the reason names the line.
    void systemFileText_data()
    {
        // An off asked for in the file and an off that comes from a refused line give the same
        // setting. Only the reason tells them apart: it is empty when the text was understood.
        // That is why each row checks both.
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("setting");
        QTest::addColumn<QString>("reason");
        const int on = int(Setting::On);
        const int off = int(Setting::Off);
        const int unset = int(Setting::Unset);
        QTest::newRow("empty") << QByteArray() << unset << "";
        QTest::newRow("comments only") << QByteArray("; nothing\n# here\n\n") << unset << "";
        QTest::newRow("section without key") << QByteArray("[behavior]\n") << unset << "";
        QTest::newRow("on") << QByteArray("[behavior]\nRecording=on\n") << on << "";
        // What is tolerated: a byte order mark at the start, blanks around the section, the key
        // and the value, a value in capitals, and CR before the line end.
        QTest::newRow("TRUE, blanks, CRLF")
            << QByteArray("\xEF\xBB\xBF [behavior] \r\n Recording = TRUE \r\n") << on << "";
        QTest::newRow("yes and 1")
            << QByteArray("[behavior]\nRecording=yes\nRecording=1\n") << on << "";
        QTest::newRow("off") << QByteArray("[behavior]\nRecording=off\n") << off << "";
        QTest::newRow("No") << QByteArray("[behavior]\nRecording=No\n") << off << "";
        // Repeating the key is no error, so the reason stays empty, and the earlier on does not
        // survive the 0.
        QTest::newRow("on, then 0")
            << QByteArray("[behavior]\nRecording=on\nRecording=0\n") << off << "";
        // Names are matched with their case, unlike values. The line asks for off and the result
        // is off, yet the reason shows that it was the refusal that decided.
        QTest::newRow("section in another case") << QByteArray("[Behavior]\nRecording=off\n") << off
                                                 << "line 1: section [Behavior] is not [behavior]";
        QTest::newRow("key in another case") << QByteArray("[behavior]\nrecording=on\n") << off
                                             << "line 2: key recording is not Recording";
        QTest::newRow("key outside any section")
            << QByteArray("Recording=on\n") << off << "line 1: Recording is outside [behavior]";
        // A # after a value does not start a comment: everything behind the equals sign, bar the
        // outer blanks, is the value, and as a whole it is no known word.
        QTest::newRow("value with a comment")
            << QByteArray("[behavior]\nRecording=off # ticket 4711\n") << off
            << "line 2: \"off # ticket 4711\" is not one of on, true, yes, 1";
        QTest::newRow("disable") << QByteArray("[behavior]\nRecording=disable\n") << off
                                 << "line 2: \"disable\" is not one of on, true, yes, 1";
        QTest::newRow("never after on")
            << QByteArray("[behavior]\nRecording=on\nRecording=never\n") << off
            << "line 3: \"never\" is not one of on, true, yes, 1";
        QTest::newRow("enabled is not documented")
            << QByteArray("[behavior]\nRecording=enabled\n") << off
            << "line 2: \"enabled\" is not one of on, true, yes, 1";
        // Quotes are not stripped from the value. The message puts its own pair around the value
        // it quotes, hence the doubled ones.
        QTest::newRow("quoted") << QByteArray("[behavior]\nRecording=\"on\"\n") << off
                                << "line 2: \"\"on\"\" is not one of on, true, yes, 1";
        QTest::newRow("empty value") << QByteArray("[behavior]\nRecording=\n") << off
                                     << "line 2: \"\" is not one of on, true, yes, 1";
        QTest::newRow("another section") << QByteArray("[behavior]\nRecording=on\n[other]\n") << off
                                         << "line 3: section [other] is not [behavior]";
        QTest::newRow("a line without =") << QByteArray("[behavior]\nRecording off\n") << off
                                          << "line 2: \"Recording off\" is not KEY=VALUE";
    }
    void systemFileText()
    {
        QFETCH(QByteArray, text);
        const SystemSwitch parsed = BrivonPrivate::RecordingSwitch::parseSystemFile(text);
        QTEST(int(parsed.setting), "setting");
        QTEST(parsed.reason, "reason");
    }

    // The tool's status, run by a normal user (nobody) as the administrators left the
    // file: what it says for each, and that it says it at once.
    void statusOfSystemFile_data()
    {
        QTest::addColumn<QByteArray>("content"); // null: the row plants something else
        QTest::addColumn<QString>("kind"); // file, fifo, link, sparse, closed-directory
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("expected");
        // The %1 takes the reason for a file that was refused. Rows whose file is understood spell
        // out their text, since nothing follows the path then.
        const QString off
            = QStringLiteral("recording: off\ndecided by: /etc/brivon/usr-behavior.conf (%1)\n");
        const QByteArray on("[behavior]\nRecording=on\n");
        QTest::newRow("readable, on")
            << on << "file" << 0644 << "recording: on\ndecided by: /etc/brivon/usr-behavior.conf\n";
        QTest::newRow("readable, off")
            << QByteArray("[behavior]\nRecording=off\n") << "file" << 0644
            << "recording: off\ndecided by: /etc/brivon/usr-behavior.conf\n";
        // The file belongs to the user who runs the test, while the tool runs as uid 65534, so
        // owner-only rights shut it out. The next row leaves the file readable and closes the
        // directory above it instead.
        QTest::newRow("mode 0600") << on << "file" << 0600 << off.arg("cannot be read");
        QTest::newRow("/etc/brivon 0700")
            << on << "closed-directory" << 0644 << off.arg("cannot be read");
        QTest::newRow("a FIFO") << QByteArray() << "fifo" << 0644
                                << off.arg("is not a regular file");
        QTest::newRow("a link") << QByteArray() << "link" << 0644 << off.arg("is a symbolic link");
        // The file starts with a valid "on" and is stretched to 1 << 30 bytes by a hole. It takes
        // hardly any disk space, and only its size can be the reason for refusing it.
        QTest::newRow("1 GiB sparse")
            << QByteArray() << "sparse" << 0644 << off.arg("is too large");
        QTest::newRow("[Behavior]") << QByteArray("[Behavior]\nRecording=off\n") << "file" << 0644
                                    << off.arg("line 1: section [Behavior] is not [behavior]");
        QTest::newRow("recording=off") << QByteArray("[behavior]\nrecording=off\n") << "file"
                                       << 0644 << off.arg("line 2: key recording is not Recording");
        QTest::newRow("no section") << QByteArray("Recording=off\n") << "file" << 0644
                                    << off.arg("line 1: Recording is outside [behavior]");
        QTest::newRow("comment after the value")
            << QByteArray("[behavior]\nRecording=off # ticket 4711\n") << "file" << 0644
            << off.arg("line 2: \"off # ticket 4711\" is not one of on, true, yes, 1");
        QTest::newRow("never") << QByteArray("[behavior]\nRecording=never\n") << "file" << 0644
                               << off.arg("line 2: \"never\" is not one of on, true, yes, 1");
    }
    void statusOfSystemFile()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, kind);
        QFETCH(int, mode);
        BRIVON_REQUIRE_NAMESPACE();
        QTemporaryDir dir;
        // QTemporaryDir makes its directory for the owner alone. Without this the other user could
        // not reach anything below it, and each row would report a file that cannot be read.
        QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0755) == 0);
        const QString etc = dir.filePath(QStringLiteral("brivon"));
        QVERIFY(QDir().mkpath(etc));
        const QString file = etc + QStringLiteral("/usr-behavior.conf");
        const QByteArray path = QFile::encodeName(file);
        if (kind == QLatin1String("fifo")) {
            QVERIFY(::mkfifo(path.constData(), 0644) == 0);
        } else if (kind == QLatin1String("link")) {
            QVERIFY(BrivonTest::writeFile(
                dir.filePath(QStringLiteral("target")), "[behavior]\nRecording=on\n"));
            QVERIFY(QFile::link(dir.filePath(QStringLiteral("target")), file));
        } else if (kind == QLatin1String("sparse")) {
            QVERIFY(BrivonTest::writeFile(file, "[behavior]\nRecording=on\n"));
            QVERIFY(::truncate(path.constData(), qint64(1) << 30) == 0);
        } else {
            QVERIFY(BrivonTest::writeFile(file, content));
        }
        // The mode is set explicitly because the umask cuts what mkfifo() and a plain write ask
        // for. A link is left out since chmod() would follow it and change the target.
        if (kind != QLatin1String("link"))
            QVERIFY(::chmod(path.constData(), mode_t(mode)) == 0);
        // Closed only after the file inside has been made and given its mode.
        if (kind == QLatin1String("closed-directory"))
            QVERIFY(::chmod(QFile::encodeName(etc).constData(), 0700) == 0);
        const QString home = dir.filePath(QStringLiteral("home"));
        QVERIFY(QDir().mkpath(home));
        // The home goes to the uid the tool will run under, so that it finds a home directory of
        // its own.
        QVERIFY(::chown(QFile::encodeName(home).constData(), 65534, 65534) == 0);

        int rc = -1;
        // The order of the chain matters: the namespace gets its /etc/brivon while the rights for
        // it are still there, and only then does setpriv drop to the other user, supplementary
        // groups included. timeout sits outside, so a tool that blocks on the FIFO ends with a
        // status other than 0 instead of hanging the test.
        const QByteArray out = BrivonTest::runChild(QStringLiteral("timeout"),
            { QStringLiteral("60"), BrivonTest::nsrunPath(), QStringLiteral("--put"),
                QStringLiteral("/etc/brivon"), etc, QStringLiteral("--"), QStringLiteral("setpriv"),
                QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                QStringLiteral("--clear-groups"), QStringLiteral(BRIVON_HOST_PATH),
                QStringLiteral("status") },
            &rc, { QStringLiteral("HOME=") + home });
        QCOMPARE(rc, 0);
        // Two finished lines split into at least three pieces, the last one possibly empty, hence
        // more than 2. Whatever status prints after these two lines is not compared.
        const QList<QByteArray> lines = out.split('\n');
        QVERIFY2(lines.size() > 2, out.constData());
        QTEST(QString::fromUtf8(lines.at(0) + '\n' + lines.at(1) + '\n'), "expected");
    }

    // A FIFO in place of the user's settings file: status answers, with the defaults.
    void statusWithSettingsFifo()
    {
        QVERIFY(QDir().mkpath(BrivonTest::homeDir() + QStringLiteral("/.halvora")));
        QVERIFY(::mkfifo(QFile::encodeName(BrivonTest::settingsFileOf()).constData(), 0644) == 0);
        int rc = -1;
        const QByteArray out = BrivonTest::runChild(QStringLiteral("timeout"),
            { QStringLiteral("60"), QStringLiteral(BRIVON_HOST_PATH), QStringLiteral("status") },
            &rc);
        // The FIFO goes before the checks, because a failing QCOMPARE leaves the slot at once and
        // would leave it lying there.
        QFile::remove(BrivonTest::settingsFileOf());
        QCOMPARE(rc, 0);
        QVERIFY2(out.startsWith("recording: on\ndecided by: default\n"), out.constData());
    }

    // enable and disable with something planted in the settings file's place, as
    // another user (or a mistake) leaves it: each answers at once, exits 1 saying why,
    // and leaves the planted file, and what it points to, as it was.
    void userSwitchLeavesPlantedFilesAlone_data()
    {
        QTest::addColumn<QString>("kind");
        // The text after the path in the tool's message. A %1 in it stands for the settings
        // directory, whose path is known only when the row runs.
        QTest::addColumn<QString>("reason");
        QTest::newRow("FIFO") << "fifo"
                              << "it is not a regular file";
        QTest::newRow("link to another file") << "link"
                                              << "it is a symbolic link";
        QTest::newRow("hard link to another file") << "hardlink"
                                                   << "it has more than one name";
        QTest::newRow("another user's file") << "foreign"
                                             << "it belongs to another user";
        QTest::newRow("directory another user's") << "foreign-directory"
                                                  << "%1 belongs to another user";
    }
    void userSwitchLeavesPlantedFilesAlone()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        if (kind.startsWith(QLatin1String("foreign")))
            BRIVON_REQUIRE_ROOT("a file of another user");
        const QString file = BrivonTest::settingsFileOf();
        const QString directory = QFileInfo(file).path();
        const QByteArray path = QFile::encodeName(file);
        // Starting from an empty directory is what lets the loop below demand exactly one entry in
        // it.
        QDir(directory).removeRecursively();
        QVERIFY(QDir().mkpath(directory));
        QTemporaryDir elsewhere;
        const QString target = elsewhere.filePath(QStringLiteral("secret"));
        // The text already says on, so disable would have to change it and enable would not. Both
        // must refuse all the same.
        const QByteArray text("[behavior]\nRecording=on\n[other]\nkey=1\n");
        QVERIFY(BrivonTest::writeFile(target, text));
        QVERIFY(::chmod(QFile::encodeName(target).constData(), 0600) == 0);
        if (kind == QLatin1String("fifo")) {
            QVERIFY(::mkfifo(path.constData(), 0644) == 0);
        } else if (kind == QLatin1String("link")) {
            QVERIFY(QFile::link(target, file));
        } else if (kind == QLatin1String("hardlink")) {
            // A hard link works only within one file system, so the temporary directory and the
            // test's home have to be on the same one.
            QVERIFY(::link(QFile::encodeName(target).constData(), path.constData()) == 0);
        } else {
            QVERIFY(BrivonTest::writeFile(file, text));
            // Writable for everybody, so that the refusal can only come from the owner and not
            // from missing write permission.
            QVERIFY(::chmod(path.constData(), 0666) == 0);
            // "foreign" gives away the file alone. "foreign-directory" gives away the directory
            // and keeps the file the user's own, so the directory's owner has to be checked
            // separately.
            const QByteArray owned
                = QFile::encodeName(kind == QLatin1String("foreign") ? file : directory);
            if (::chown(owned.constData(), 4711, 4711) != 0)
                BRIVON_SKIP_FOR_WANT_OF(
                    QStringLiteral("a file of another user needs root of the machine"));
        }
        // Taken once, after planting and before the first command; both commands are measured
        // against it, so a change made by the first cannot become the norm for the second.
        const struct stat before = statOf(file);
        for (const char *command : { "disable", "enable" }) {
            const ToolRun run = runTool(QLatin1String(command));
            QVERIFY2(run.status >= 0, command);
            // A tool that opened the FIFO and waited for a peer would run into the 20 s limit.
            // This tighter one also catches a tool that waits for a while and then gives up.
            QVERIFY2(run.msecs < 5000, qPrintable(QString::number(run.msecs)));
            QCOMPARE(run.status, 1);
            QCOMPARE(run.out, QByteArray());
            // The two-argument arg() fills both places in one pass, so a percent sign in the
            // file's path is not taken for a place of the reason.
            QCOMPARE(QString::fromUtf8(run.err),
                QStringLiteral("brivon-behavior: cannot write %1: %2\n")
                    .arg(file, QString(reason).replace(QLatin1String("%1"), directory)));
            const struct stat after = statOf(file);
            // Writing a new file and renaming it over the old one would keep the content but
            // change the inode. The link count shows a hard link that was broken: it has to stay
            // at 2 in that row.
            QCOMPARE(after.st_ino, before.st_ino);
            QCOMPARE(after.st_mode, before.st_mode);
            QCOMPARE(after.st_uid, before.st_uid);
            QCOMPARE(after.st_nlink, before.st_nlink);
            QCOMPARE(BrivonTest::readFile(target), text);
            QCOMPARE(int(statOf(target).st_mode & 07777), 0600);
            // Just these two kinds have text of their own to compare. For the links the target has
            // been read already, and reading the FIFO would block.
            if (kind.startsWith(QLatin1String("foreign")))
                QCOMPARE(BrivonTest::readFile(file), text);
            QCOMPARE(settingsDirectoryEntries(), QStringList { QStringLiteral("tolvane.cfg") });
        }
        QFile::remove(file);
        QDir(directory).removeRecursively();
    }

    // enable and disable change the one key and nothing else QSettings reads from the
    // file; the file stays writable by its owner alone, and the plain edit waits for
    // no flush. Files the plain edit does not follow go through QSettings.
    void userSwitchKeepsTheRestOfTheFile_data()
    {
        QTest::addColumn<QByteArray>("text"); // null: no file yet
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("expectedMode");
        QTest::addColumn<bool>("withoutFlush");
        // The mode of 0 is not used without a file. runTool() sets umask 000, so a new file ends
        // up with 0644 only if the tool asks for that mode itself.
        QTest::newRow("no file") << QByteArray() << 0 << 0644 << true;
        QTest::newRow("other sections and keys")
            << QByteArray("; kept by hand\n[General]\ntop=7\n\n[config]\nuserId=42\n"
                          "MachineEnvUuid={7C9E6679-7425-40DE-944B-E07FC1F90AE7}\nlist=x, y\n\n"
                          "[behavior]\nMaxAgeDays=30\nRecording=on\nMaxStoreMiB=64\n\n"
                          "[later]\nsub\\key=\"quoted, value\"\n")
            << 0644 << 0644 << true;
        QTest::newRow("no [behavior] yet")
            << QByteArray("[config]\nuserId=42\n") << 0644 << 0644 << true;
        QTest::newRow("private") << QByteArray("[behavior]\nRecording=on\n") << 0600 << 0600
                                 << true;
        // Write permission for group and others is taken away and the rest is kept: 0666 becomes
        // 0644, and 0660 in the next row becomes 0640.
        QTest::newRow("world-writable")
            << QByteArray("[behavior]\nRecording=on\n") << 0666 << 0644 << true;
        QTest::newRow("group-writable")
            << QByteArray("[behavior]\nRecording=on\n") << 0660 << 0640 << true;
        // QSettings joins the two lines into userId=42. In this row and the two after it a flush
        // is allowed, as the edit may go through QSettings.
        QTest::newRow("a continued line")
            << QByteArray("[config]\nuserId=4\\\n2\n[behavior]\nRecording=on\n") << 0600 << 0600
            << false;
        // For QSettings this is the same key as Recording in [behavior]; an edit that looked only
        // for the section would add a second spelling of it.
        QTest::newRow("spelled in [General]")
            << QByteArray("[General]\nbehavior\\Recording=on\nother=1\n") << 0644 << 0644 << false;
        // The Recording of [other] must still say "keep" afterwards, so matching the key's name
        // without its section would fail here.
        QTest::newRow("same name in another section")
            << QByteArray("[other]\nRecording=keep\n[behavior]\nRecording=on\n") << 0666 << 0644
            << false;
        QTemporaryDir dir;
        const QString scratch = dir.filePath(QStringLiteral("written-by-qsettings.ini"));
        {
            // Values QSettings has to quote or escape: separators and quotes, a list, a leading @,
            // letters outside ASCII, a key with a slash. There is no behavior/Recording, so the
            // first command has to add it. The block ends the object's life, and with it flushes
            // the file, before the row reads it.
            QSettings settings(scratch, QSettings::IniFormat);
            settings.setValue(QStringLiteral("config/userId"), QStringLiteral("a, b; \"c\" = d"));
            settings.setValue(QStringLiteral("config/list"), QStringList { "x", "y" });
            settings.setValue(QStringLiteral("config/at"), QStringLiteral("@String"));
            settings.setValue(QStringLiteral("config/sub/key"), QStringLiteral("\u00e9\u4e2d"));
            settings.setValue(QStringLiteral("behavior/MaxAgeDays"), 30);
            settings.setValue(QStringLiteral("top"), 7);
        }
        QTest::newRow("written by QSettings")
            << BrivonTest::readFile(scratch) << 0644 << 0644 << true;
    }
    void userSwitchKeepsTheRestOfTheFile()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, mode);
        QFETCH(bool, withoutFlush);
        const QString file = BrivonTest::settingsFileOf();
        QDir(QFileInfo(file).path()).removeRecursively();
        // Null and not just empty: only the row without a file skips the writing, and the tool
        // then has to create the file, and its directory too.
        if (!text.isNull()) {
            QVERIFY(BrivonTest::writeFile(file, text));
            QVERIFY(::chmod(QFile::encodeName(file).constData(), mode_t(mode)) == 0);
        }
        const bool traced = !QStandardPaths::findExecutable(QStringLiteral("strace")).isEmpty();
        if (!traced)
            BRIVON_SKIP_FOR_WANT_OF(QStringLiteral("strace (scripts/setup installs it)"));
        QTemporaryDir traces;
        QMap<QString, QVariant> expected = settingsOf(text);
        // The second enable finds the key already on and must still succeed and leave the file as
        // it was. Each command works on the result of the one before, so expected is carried along
        // and not read again.
        for (const char *command : { "disable", "enable", "enable" }) {
            const QString trace = traces.filePath(QLatin1String(command));
            // strace follows threads and child processes and writes to its own file, which keeps
            // the tool's standard error free for the check below. It ends with the tool's exit
            // status, so that can be compared as usual.
            const ToolRun run = runTool(QLatin1String(command),
                { QStringLiteral("strace"), QStringLiteral("-f"), QStringLiteral("-qq"),
                    QStringLiteral("-e"), QStringLiteral("trace=fsync,fdatasync,syncfs,sync"),
                    QStringLiteral("-o"), trace });
            QCOMPARE(run.status, 0);
            QCOMPARE(run.err, QByteArray());
            const bool on = command == QByteArray("enable");
            QVERIFY2(run.out.startsWith(on ? "recording: on\n" : "recording: off\n"),
                run.out.constData());
            // insert() replaces the value or adds the key, so the same line serves files that had
            // no Recording. Everything else in the map stays as read from the original text.
            expected.insert(
                QLatin1String(recordingKey), on ? QStringLiteral("on") : QStringLiteral("off"));
            const QByteArray now = BrivonTest::readFile(file);
            QCOMPARE(settingsOf(now), expected);
            QTEST(int(statOf(file).st_mode & 07777), "expectedMode");
            QCOMPARE(int(statOf(file).st_nlink), 1);
            QCOMPARE(settingsDirectoryEntries(), QStringList { QStringLiteral("tolvane.cfg") });
            // "sync(" also matches fsync( and fdatasync(. For the rows that go through QSettings
            // the trace is not looked at.
            const QByteArray syncs = BrivonTest::readFile(trace);
            if (withoutFlush)
                QVERIFY2(!syncs.contains("sync("), syncs.constData());
        }
    }

    // gather() hands over the raw words: "yes" and "off" come back as written, and making sense of
    // them is left to decide(). The settings object is created after the file and the variables
    // are in place.
    void gatherReadsTheUserKeyAndTheEnvironment()
    {
        QVERIFY(BrivonTest::writeFile(BrivonTest::settingsFileOf(), "[behavior]\nRecording=off\n"));
        BrivonTest::EnvironmentOverride dnt("DO_NOT_TRACK", "1");
        BrivonTest::EnvironmentOverride own("BRIVON_USR_BEHAVIOR_DISABLE", "yes");
        BrivonCommonSetting setting;
        const Inputs inputs = gather(setting);
        QCOMPARE(inputs.userValue, QStringLiteral("off"));
        QCOMPARE(inputs.doNotTrack, QByteArray("1"));
        QCOMPARE(inputs.libraryVariable, QByteArray("yes"));
    }

    // A host process records one event under each combination of switches; the
    // system-wide file is made by a private mount namespace.
    void hostUnderSwitches_data()
    {
        QTest::addColumn<QByteArray>("systemFile");
        QTest::addColumn<QByteArray>("userSection");
        QTest::addColumn<QStringList>("environment");
        QTest::addColumn<bool>("records");
        QTest::newRow("default") << QByteArray() << QByteArray() << QStringList() << true;
        QTest::newRow("user off") << QByteArray() << QByteArray("Recording=off\n") << QStringList()
                                  << false;
        QTest::newRow("user on") << QByteArray() << QByteArray("Recording=on\n") << QStringList()
                                 << true;
        QTest::newRow("DO_NOT_TRACK") << QByteArray() << QByteArray("Recording=on\n")
                                      << QStringList { "DO_NOT_TRACK=1" } << false;
        QTest::newRow("library variable")
            << QByteArray() << QByteArray() << QStringList { "BRIVON_USR_BEHAVIOR_DISABLE=1" }
            << false;
        QTest::newRow("system off, user on")
            << QByteArray("[behavior]\nRecording=off\n") << QByteArray("Recording=on\n")
            << QStringList() << false;
        QTest::newRow("system on, user off")
            << QByteArray("[behavior]\nRecording=on\n") << QByteArray("Recording=off\n")
            << QStringList() << false;
        QTest::newRow("system on")
            << QByteArray("[behavior]\nRecording=on\n") << QByteArray() << QStringList() << true;
        // Both files ask for on, yet the misspelt section makes the system file a refused one, and
        // that means off for the host as well.
        QTest::newRow("system [Behavior], user on")
            << QByteArray("[Behavior]\nRecording=on\n") << QByteArray("Recording=on\n")
            << QStringList() << false;
        QTest::newRow("system off with a comment")
            << QByteArray("[behavior]\nRecording=off # ticket 4711\n") << QByteArray()
            << QStringList() << false;
    }
    void hostUnderSwitches()
    {
        QFETCH(QByteArray, systemFile);
        QFETCH(QByteArray, userSection);
        QFETCH(QStringList, environment);
        QFETCH(bool, records);
        if (!userSection.isEmpty())
            QVERIFY(
                BrivonTest::writeFile(BrivonTest::settingsFileOf(), "[behavior]\n" + userSection));
        // The machine queries of the common-info collection run these tools.
        std::vector<std::unique_ptr<BrivonTest::FakeToolRecorder>> tools;
        // Set up before the host starts and kept until the end, as they are asked afterwards
        // whether they were run.
        for (const char *name : { "uname", "lscpu", "udevadm", "lspci" })
            tools.emplace_back(new BrivonTest::FakeToolRecorder(QLatin1String(name)));

        QString program = QStringLiteral(BRIVON_CHILD_PATH);
        QStringList args { QStringLiteral("record"), QStringLiteral("3"), QStringLiteral("100") };
        QTemporaryDir etc;
        if (!systemFile.isEmpty()) {
            BRIVON_REQUIRE_NAMESPACE();
            const QString file = etc.filePath(QStringLiteral("usr-behavior.conf"));
            QVERIFY(BrivonTest::writeFile(file, systemFile));
            // The child becomes an argument of the namespace runner, behind "--", with its own
            // arguments last. This has to be put together before program is overwritten with the
            // runner's path.
            args = QStringList { QStringLiteral("--put"), QLatin1String(systemFilePath), file,
                QStringLiteral("--"), program }
                + args;
            program = BrivonTest::nsrunPath();
        }
        int rc = -1;
        const QByteArray out = BrivonTest::runChild(program, args, &rc, environment);
        QCOMPARE(rc, 0);
        const QMap<QString, QString> seen = BrivonTest::childFacts(out);
        // The host records three events, so it is all or nothing: 3 written and 0 dropped, or 0
        // written and 3 dropped because recording is off.
        QCOMPARE(seen.value("written"), records ? QStringLiteral("3") : QStringLiteral("0"));
        // The store's path and the next number are reported in either case; whether the directory
        // was really made is asked of the host and then checked from here too.
        QCOMPARE(seen.value("store"), BrivonTest::defaultStoreOf());
        QCOMPARE(seen.value("next-in-store"), QStringLiteral("1"));
        QCOMPARE(seen.value("dropped-recording-off"),
            records ? QStringLiteral("0") : QStringLiteral("3"));
        QCOMPARE(seen.value("store-exists"), records ? QStringLiteral("1") : QStringLiteral("0"));
        QCOMPARE(QFileInfo::exists(BrivonTest::defaultStoreOf()), records);
        // The host's common-info keys keep working either way.
        QCOMPARE(seen.value("common"), QStringLiteral("bob"));
        bool anyTool = false;
        for (const auto &tool : tools)
            anyTool = anyTool || tool->anyRun();
        // With recording off the host must not even start the tools that describe the machine;
        // with recording on at least one of them has to have run.
        QCOMPARE(anyTool, records);
        // Not recording, no machine-UUID store is written either.
        QCOMPARE(QFileInfo::exists(BrivonTest::homeDir() + QStringLiteral("/.brivon/.uuid_config")),
            records);
        // init() does not clear this file, and left here it would make the next row that does not
        // record fail.
        QFile::remove(BrivonTest::homeDir() + QStringLiteral("/.brivon/.uuid_config"));
    }
};

BRIVON_TEST_MAIN(TestRecordingSwitch)
#include "tst_recordingswitch.moc"
