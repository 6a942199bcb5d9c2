// SPDX-License-Identifier: LGPL-2.1-or-later
#include "testharness.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace {

// What one run of the program left behind. The first line of a test's checks is normally status,
// since a run that gave no proper exit has no output here either.
struct Result
{
    // Stays -1 when the program did not start, crashed or ran past the time limit. A real exit
    // code is never negative, so such a run cannot pass for a result.
    int status = -1;
    QString out;
    QString err;
};

// Runs the program to its end and collects its output. With a systemFile the program is started
// through nsrunPath(), which is told to put that text at /etc/brivon/usr-behavior.conf, so callers
// that pass one first check BRIVON_REQUIRE_NAMESPACE. With an empty systemFile the program is
// started directly.
Result runHost(const QStringList &args, const QStringList &environment = QStringList(),
    const QByteArray &systemFile = QByteArray())
{
    Result result;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The split is at the first equals sign: "A=b=c" sets A to "b=c". Variables not named here
    // keep the value the test itself runs with.
    for (const QString &kv : environment)
        env.insert(kv.section(QLatin1Char('='), 0, 0), kv.section(QLatin1Char('='), 1));
    p.setProcessEnvironment(env);
    // Declared outside the branch on purpose: the directory is deleted with this object, and the
    // file in it has to last until the program has ended.
    QTemporaryDir etc;
    if (systemFile.isEmpty()) {
        p.start(QStringLiteral(BRIVON_HOST_PATH), args);
    } else {
        const QString file = etc.filePath(QStringLiteral("usr-behavior.conf"));
        BrivonTest::writeFile(file, systemFile);
        p.start(BrivonTest::nsrunPath(),
            QStringList { QStringLiteral("--put"), QStringLiteral("/etc/brivon/usr-behavior.conf"),
                file, QStringLiteral("--"), QStringLiteral(BRIVON_HOST_PATH) }
                + args);
    }
    // Leaving early here keeps status at -1 and both texts empty, because they are filled in
    // below.
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit)
        return result;
    result.status = p.exitCode();
    result.out = QString::fromUtf8(p.readAllStandardOutput());
    result.err = QString::fromUtf8(p.readAllStandardError());
    return result;
}

// Gives the name of a day directory, counted back from the local date: day(0) is today, day(1)
// yesterday.
QString day(int daysAgo)
{
    return QDate::currentDate().addDays(-daysAgo).toString(QStringLiteral("yyyy-MM-dd"));
}

// Fills one day directory with count files of size bytes each. The content is no JSON, which is
// enough for commands that count, measure and remove. A failed check in here leaves this helper
// only; the calling test goes on, though it is already marked as failed.
void makeEvents(int daysAgo, int count, int size)
{
    // The index becomes the seconds of the file name, padded to two digits: 7 gives
    // event-<day>-09-00-07-000. A count above 60 would produce names that are no valid time.
    for (int i = 0; i < count; ++i)
        QVERIFY(BrivonTest::writeFile(QStringLiteral("%1/%2/event-%2-09-00-%3-000")
                                          .arg(BrivonTest::defaultStoreOf(), day(daysAgo))
                                          .arg(i, 2, 10, QLatin1Char('0')),
            QByteArray(size, 'x')));
}

} // namespace

// Runs the status, disable, enable and prune commands as separate processes and checks exit
// status, both output streams and what is left on disk. The tests share one home, so init() clears
// the store and the settings file first; a test then lays out event files or settings and starts
// the program. Nothing but those files carries state from one run to the next. Exit status 0 means
// done, 2 wrong usage and 3 that recording is switched off.
class TestStoreCommands : public QObject
{
    Q_OBJECT

private slots:
    // QTest calls this before each test function and again before each data row, so a row never
    // sees the store or settings of the one before. The directory above the store is left alone; a
    // test that changes that must clean it up itself.
    void init()
    {
        QDir(BrivonTest::defaultStoreOf()).removeRecursively();
        QFile::remove(BrivonTest::settingsFileOf());
    }

    void statusShowsSwitchStoreAndLimits()
    {
        // Together 3 * 100 + 2 * 50 = 400 bytes in 5 files and 2 directories, the figures expected
        // below.
        makeEvents(1, 3, 100);
        makeEvents(0, 2, 50);
        QVERIFY(BrivonTest::writeFile(
            BrivonTest::settingsFileOf(), "[behavior]\nMaxStoreMiB=64\nMaxAgeDays=30\n"));
        // The space taken on disk depends on the file system, so it is measured here instead of
        // written down. st_blocks counts units of 512 bytes whatever the block size: a 100-byte
        // file that takes one 4096-byte block has 8 of them.
        qint64 diskUsed = 0;
        for (int daysAgo : { 0, 1 }) {
            const QDir dir(QDir(BrivonTest::defaultStoreOf()).filePath(day(daysAgo)));
            for (const QString &name : dir.entryList(QDir::Files)) {
                struct stat st;
                QCOMPARE(::stat(QFile::encodeName(dir.filePath(name)).constData(), &st), 0);
                diskUsed += qint64(st.st_blocks) * 512;
            }
        }
        const Result r = runHost({ QStringLiteral("status") });
        QCOMPARE(r.status, 0);
        QCOMPARE(r.err, QString());
        // The settings name two limits only; the 1024 KiB event limit is the default, which status
        // lists all the same.
        QCOMPARE(r.out,
            QStringLiteral("recording: on\n"
                           "decided by: default\n"
                           "store: %1\n"
                           "size: 400 bytes\n"
                           "disk used: %2 bytes\n"
                           "event files: 5\n"
                           "day directories: 2\n"
                           "limit size: 64 MiB (behavior/MaxStoreMiB)\n"
                           "limit age: 30 days (behavior/MaxAgeDays)\n"
                           "limit event: 1024 KiB (behavior/MaxEventKiB)\n")
                .arg(BrivonTest::defaultStoreOf())
                .arg(diskUsed));
        // Looking creates no recorder: the CommonInfo file is not made.
        QVERIFY(!QFileInfo::exists(
            QDir(BrivonTest::defaultStoreOf()).filePath(QStringLiteral("CommonInfo"))));
    }

    void disableThenEnable()
    {
        Result r = runHost({ QStringLiteral("disable") });
        QCOMPARE(r.status, 0);
        QCOMPARE(r.out, QStringLiteral("recording: off\ndecided by: ~/.halvora/tolvane.cfg\n"));
        QVERIFY(BrivonTest::readFile(BrivonTest::settingsFileOf()).contains("Recording=off"));
        // A new process has to find the switch in the settings file, so this shows that disable
        // outlasts its own run.
        QVERIFY(runHost({ QStringLiteral("status") })
                    .out.startsWith(QStringLiteral("recording: off\n")));
        // Recording off, a recording command writes nothing, and says so.
        r = runHost({ QStringLiteral("record"), QStringLiteral("opened") });
        QCOMPARE(r.status, 3);
        QCOMPARE(r.err,
            QStringLiteral(
                "brivon-behavior: recording is off (decided by ~/.halvora/tolvane.cfg)\n"));
        // init() removed the store, so its absence shows that disable, status and the refused
        // record all left it unmade.
        QVERIFY(!QFileInfo::exists(BrivonTest::defaultStoreOf()));

        r = runHost({ QStringLiteral("enable") });
        QCOMPARE(r.status, 0);
        QCOMPARE(r.out, QStringLiteral("recording: on\ndecided by: ~/.halvora/tolvane.cfg\n"));
        QCOMPARE(r.err, QString());
        QVERIFY(BrivonTest::readFile(BrivonTest::settingsFileOf()).contains("Recording=on"));
    }

    void enableSaysWhatOverridesIt_data()
    {
        QTest::addColumn<QStringList>("environment");
        QTest::addColumn<QByteArray>("systemFile");
        // QTest stores a plain literal in a data row as a QString, which suits this column; the
        // QByteArray column needs its type spelled out.
        QTest::addColumn<QString>("source");
        QTest::newRow("DO_NOT_TRACK")
            << QStringList { "DO_NOT_TRACK=1" } << QByteArray() << "DO_NOT_TRACK";
        QTest::newRow("library variable") << QStringList { "BRIVON_USR_BEHAVIOR_DISABLE=1" }
                                          << QByteArray() << "BRIVON_USR_BEHAVIOR_DISABLE";
        QTest::newRow("system file") << QStringList() << QByteArray("[behavior]\nRecording=off\n")
                                     << "/etc/brivon/usr-behavior.conf";
    }
    // enable succeeds even when something stronger keeps recording off. Standard output gives the
    // state in force, standard error the reason, and the user's choice is still written to the
    // settings file.
    void enableSaysWhatOverridesIt()
    {
        QFETCH(QStringList, environment);
        QFETCH(QByteArray, systemFile);
        QFETCH(QString, source);
        // The rows that work through variables need no namespace and run without this check.
        if (!systemFile.isEmpty())
            BRIVON_REQUIRE_NAMESPACE();
        const Result r = runHost({ QStringLiteral("enable") }, environment, systemFile);
        QCOMPARE(r.status, 0);
        QCOMPARE(r.out, QStringLiteral("recording: off\ndecided by: %1\n").arg(source));
        QCOMPARE(r.err,
            QStringLiteral("brivon-behavior: recording stays off: %1 turns it off\n").arg(source));
        QVERIFY(BrivonTest::readFile(BrivonTest::settingsFileOf()).contains("Recording=on"));
    }

    // The administrators' switch: record names that file.
    void recordWhileOffBySystemFile()
    {
        BRIVON_REQUIRE_NAMESPACE();
        const Result r = runHost({ QStringLiteral("record"), QStringLiteral("opened") }, {},
            "[behavior]\nRecording=off\n");
        QCOMPARE(r.status, 3);
        QCOMPARE(r.out, QString());
        QCOMPARE(r.err,
            QStringLiteral(
                "brivon-behavior: recording is off (decided by /etc/brivon/usr-behavior.conf)\n"));
        QVERIFY(!QFileInfo::exists(BrivonTest::defaultStoreOf()));
    }

    // status says when the store cannot be used, and why, on the line after its path.
    void statusOfAnUnusableStore_data()
    {
        QTest::addColumn<QString>("setUp"); // shell text run with $store and $home set
        QTest::addColumn<QString>("reason");
        QTest::newRow("a file") << "mkdir -p $home/.halvora && echo x > $store"
                                << "a regular file is in its place";
        QTest::newRow("a link") << "mkdir -p $home/.halvora $home/elsewhere && ln -s "
                                   "$home/elsewhere $store"
                                << "a link is in its place";
        QTest::newRow("a FIFO") << "mkdir -p $home/.halvora && mkfifo $store"
                                << "a FIFO is in its place";
        // Here the parent of the store is a plain file, so the reason names the parent and not the
        // store.
        QTest::newRow("a file above") << "echo x > $home/.halvora"
                                      << "$home/.halvora is not a directory";
        QTest::newRow("another user's") << "mkdir -p $store && chown 4711:4711 $store"
                                        << "it is another user's directory";
    }
    void statusOfAnUnusableStore()
    {
        QFETCH(QString, setUp);
        QFETCH(QString, reason);
        // Rows that need root are told by the word chown in their shell text, so a new row of that
        // kind must use it.
        if (setUp.contains(QLatin1String("chown"))) {
            BRIVON_REQUIRE_ROOT("a directory of another user");
            // Root of a user namespace has no other user to give it to.
            int probe = -1;
            // Tries the change of owner on the home directory and gives it back to root at once,
            // so that the tests after this one find it as it was.
            BrivonTest::runChild(QStringLiteral("/bin/sh"),
                { QStringLiteral("-c"),
                    QStringLiteral("chown 4711 \"$HOME\" && chown 0 \"$HOME\"") },
                &probe);
            if (probe != 0)
                BRIVON_SKIP_FOR_WANT_OF(
                    QStringLiteral("another user's directory needs root of the machine"));
        }
        int code = -1;
        // The whole of .halvora goes first: init() clears the store only, and a row that failed
        // stopped before its own clean-up below.
        BrivonTest::runChild(QStringLiteral("/bin/sh"),
            { QStringLiteral("-c"), QStringLiteral("rm -rf $home/.halvora && ") + setUp }, &code,
            { QStringLiteral("home=") + BrivonTest::homeDir(),
                QStringLiteral("store=") + BrivonTest::defaultStoreOf() });
        // Without this a setup that failed would leave a missing store, and the test would be
        // about something else.
        QCOMPARE(code, 0);
        const Result r = runHost({ QStringLiteral("status") });
        // An unusable store is a finding that status reports, not a failure of the command.
        QCOMPARE(r.status, 0);
        QCOMPARE(r.err, QString());
        // The leading line break ties the match to the start of a line, and the two lines must
        // follow each other directly. $home in the reason is replaced here because no shell sees
        // that text.
        const QString expected
            = QStringLiteral("\nstore: %1\nstore unusable: %2\n")
                  .arg(BrivonTest::defaultStoreOf(),
                      QString(reason).replace(QLatin1String("$home"), BrivonTest::homeDir()));
        QVERIFY2(r.out.contains(expected), qPrintable(r.out));
        // A usable store has no such line.
        BrivonTest::runChild(QStringLiteral("/bin/rm"),
            { QStringLiteral("-rf"), BrivonTest::homeDir() + QStringLiteral("/.halvora") });
        // A plain directory in the same place is the counter-check for the line tested above.
        QVERIFY(QDir().mkpath(BrivonTest::defaultStoreOf()));
        QVERIFY(!runHost({ QStringLiteral("status") }).out.contains(QLatin1String("unusable")));
    }

    void pruneOlderThan()
    {
        makeEvents(10, 2, 100);
        makeEvents(4, 2, 100);
        makeEvents(0, 2, 100);
        const Result r = runHost(
            { QStringLiteral("prune"), QStringLiteral("--older-than"), QStringLiteral("3") });
        QCOMPARE(r.status, 0);
        // Directories are reported oldest first, one line for each, and the files in them are only
        // counted: 2 + 2 files of 100 bytes make 4 files and 400 bytes.
        QCOMPARE(r.out,
            QStringLiteral("removed %1/%2\nremoved %1/%3\nremoved 4 event files, 400 bytes\n")
                .arg(BrivonTest::defaultStoreOf(), day(10), day(4)));
        QVERIFY(QFileInfo::exists(QDir(BrivonTest::defaultStoreOf()).filePath(day(0))));
    }

    // Makes both limits bite. The 9-day-old directory is past the 5 days and goes whole; the other
    // day holds 60 * 20 KiB = 1200 KiB, over the 1024 KiB allowed, and loses single files.
    void pruneAppliesTheLimits()
    {
        QVERIFY(BrivonTest::writeFile(
            BrivonTest::settingsFileOf(), "[behavior]\nMaxStoreMiB=1\nMaxAgeDays=5\n"));
        makeEvents(9, 1, 10);
        makeEvents(2, 60, 20 * 1024);
        const Result r = runHost({ QStringLiteral("prune") });
        QCOMPARE(r.status, 0);
        QVERIFY2(r.out.startsWith(
                     QStringLiteral("removed %1/%2\n").arg(BrivonTest::defaultStoreOf(), day(9))),
            qPrintable(r.out));
        QVERIFY(r.out.contains(
            QStringLiteral("removed %1/%2/event-").arg(BrivonTest::defaultStoreOf(), day(2))));
        QVERIFY(r.out.endsWith(QStringLiteral(" bytes\n")));
        qint64 left = 0;
        for (const QFileInfo &f :
            QDir(QDir(BrivonTest::defaultStoreOf()).filePath(day(2))).entryInfoList(QDir::Files))
            left += f.size();
        // Pruning has to go down to nine tenths of the limit, not just below it. The bound is
        // 1048576 / 10 * 9 = 943713 bytes, room for 46 files of 20480 bytes, so at least 14 of the
        // 60 must be gone.
        QVERIFY(left <= (1 << 20) / 10 * 9);
        // Nothing left to do the second time.
        QCOMPARE(runHost({ QStringLiteral("prune") }).out,
            QStringLiteral("removed 0 event files, 0 bytes\n"));
    }

    void badUsage_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("status argument") << QStringList { "status", "now" };
        QTest::newRow("disable argument") << QStringList { "disable", "all" };
        QTest::newRow("enable option") << QStringList { "enable", "--force" };
        QTest::newRow("prune argument") << QStringList { "prune", "everything" };
        QTest::newRow("prune negative") << QStringList { "prune", "--older-than", "-1" };
        QTest::newRow("prune word") << QStringList { "prune", "--older-than", "week" };
        QTest::newRow("prune no value") << QStringList { "prune", "--older-than" };
    }
    // Wrong usage gives status 2, an empty standard output and exactly one line on standard error.
    void badUsage()
    {
        QFETCH(QStringList, args);
        const Result r = runHost(args);
        QCOMPARE(r.status, 2);
        QCOMPARE(r.out, QString());
        QVERIFY2(r.err.startsWith(QStringLiteral("brivon-behavior: ")) && r.err.count('\n') == 1,
            qPrintable(r.err));
        // Rows such as "disable all" must be refused before the switch is written.
        QVERIFY(!QFileInfo::exists(BrivonTest::settingsFileOf()));
    }

    void help_data()
    {
        QTest::addColumn<QString>("command");
        for (const char *c : { "status", "disable", "enable", "prune" })
            QTest::newRow(c) << QString::fromLatin1(c);
    }
    void help()
    {
        QFETCH(QString, command);
        const Result r = runHost({ command, QStringLiteral("--help") });
        QCOMPARE(r.status, 0);
        QVERIFY(r.out.startsWith(QStringLiteral("Usage: brivon-behavior %1").arg(command)));
        // The general help must list the command too, indented by two spaces at the start of a
        // line.
        QVERIFY(runHost({ QStringLiteral("--help") })
                    .out.contains(QStringLiteral("\n  %1 ").arg(command)));
        // Asking for the help of enable or disable must not throw the switch.
        QVERIFY(!QFileInfo::exists(BrivonTest::settingsFileOf()));
    }
};

// The .moc include after this line is needed because the Q_OBJECT class is defined in a .cpp file.
BRIVON_TEST_MAIN(TestStoreCommands)
#include "tst_storecommands.moc"
