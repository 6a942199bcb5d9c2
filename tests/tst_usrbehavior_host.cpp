// SPDX-License-Identifier: LGPL-2.1-or-later
#include "testharness.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>

// The brivon-behavior program, run as a person would run it, in a home of its own.
class TestUsrBehaviorHost : public QObject
{
    Q_OBJECT

    struct Result
    {
        // Stays -1 when the program did not start, ran past the time limit or crashed. The tests
        // expect 0, 1 or 2, so such a run fails their status check.
        int status = -1;
        QByteArray out;
        QByteArray err;
    };

    // Set by init() before a test function or data row runs. host() passes it on as HOME, and
    // store() derives the store's path from it.
    QString m_home;

    // Runs the program once with the given arguments and waits for it to end. Two calls in one
    // test are two processes, so what the second knows of the first comes from files under m_home.
    // Names in unset are removed from the child's environment only; the test's own stays as it is.
    Result host(const QStringList &args, const QStringList &unset = QStringList())
    {
        QProcess p;
        // Starts from the test's own environment, so display settings and sanitizer options reach
        // the program unless they are changed below.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), m_home);
        for (const QString &name : unset)
            env.remove(name);
        // libxkbcommon-x11 reads past the end of a string it hands to strndup; that is
        // the system library's, so the strict string check is off for the host.
        if (env.contains(QStringLiteral("ASAN_OPTIONS")))
            env.insert(QStringLiteral("ASAN_OPTIONS"),
                env.value(QStringLiteral("ASAN_OPTIONS"))
                    + QStringLiteral(":strict_string_checks=0"));
        // Has to come before start(): a process that is already running does not see later
        // changes.
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(BRIVON_HOST_PATH), args);
        Result r;
        // The limit is two minutes. waitForFinished() is false on a timeout and also when the
        // program could not be started; a crash ends the wait with true, which is why the exit
        // status is checked as well.
        const bool ended = p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit;
        // Both streams are read however the run ended, so a failing check can still show what the
        // program wrote.
        r.out = p.readAllStandardOutput();
        r.err = p.readAllStandardError();
        // exitCode() means something only after a normal exit; otherwise the -1 stays.
        if (ended)
            r.status = p.exitCode();
        return r;
    }

    // Worked out at the time of the call, so it follows m_home from row to row. Several tests use
    // it to check that nothing exists at this path.
    QString store() const { return BrivonTest::defaultStoreOf(m_home); }

private Q_SLOTS:
    void initTestCase() { BRIVON_REQUIRE_NAMESPACE(); }

    // Qt Test calls this before each test function and again before each data row, so every row
    // starts with a home of its own. The checks that a run left no store behind depend on that.
    void init()
    {
        // Static, so the numbers go on from one test to the next: host-1, host-2 and so on, with
        // no home used twice in a run.
        static int count = 0;
        m_home = BrivonTest::homeDir() + QStringLiteral("/host-%1").arg(++count);
        // Only the home itself is made here. The store below it is left to the program or to the
        // helpers that write files.
        QVERIFY(QDir().mkpath(m_home));
    }

    // Records two events in separate runs, then reads them back through the program's own listing
    // and printing, so the path that record prints ties the steps together.
    void recordThenPrint()
    {
        // A field is split at its first equals sign: "note=a=b c" gives the key note and the value
        // "a=b c", and "empty=" gives an empty value. The arguments go to the program without a
        // shell, so the space needs no quoting.
        const Result rec = host(
            { QStringLiteral("record"), QStringLiteral("opened"), QStringLiteral("window=main"),
                QStringLiteral("note=a=b c"), QStringLiteral("empty=") });
        QCOMPARE(rec.status, 0);
        QVERIFY(rec.err.isEmpty());
        // On success record writes the path of the new event file to standard output; trimmed()
        // takes off the line end.
        const QString path = QString::fromLocal8Bit(rec.out).trimmed();
        const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
        QVERIFY2(QFileInfo(path).isFile(), qPrintable(path));
        // The slash is part of the comparison, so a neighbouring directory whose name merely
        // begins with the store's path does not pass.
        QVERIFY(path.startsWith(store() + QLatin1Char('/')));
        QVERIFY(QFileInfo(path).fileName().startsWith(QStringLiteral("event-")));

        // An event without any fields is accepted too. Its path has to come last in the listing
        // below.
        const Result second = host({ QStringLiteral("record"), QStringLiteral("closed") });
        QCOMPARE(second.status, 0);

        const Result list = host({ QStringLiteral("events") });
        QCOMPARE(list.status, 0);
        // The output ends with a line end, which would give an empty last piece; dropping it makes
        // the size the number of paths.
        const QStringList listed
            = QString::fromLocal8Bit(list.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(listed.size(), 2);
        QCOMPARE(listed.first(), path);
        QCOMPARE(listed.last(), QString::fromLocal8Bit(second.out).trimmed());

        const Result printed = host({ QStringLiteral("events"), today, QStringLiteral("--print") });
        QCOMPARE(printed.status, 0);
        // The path line, then the file's JSON text up to the next path line.
        const QByteArray text = printed.out;
        // The line end is searched for along with the path, so start is where the complete path
        // line begins, or -1 if it is not there.
        const int start = text.indexOf(path.toLocal8Bit() + '\n');
        QVERIFY(start >= 0);
        // Skips the path's bytes and one line end: with start 0 and a path of 60 bytes, the JSON
        // begins at 61. The size is taken from the encoded path, as the offsets count bytes and
        // not characters.
        const int jsonStart = start + path.toLocal8Bit().size() + 1;
        // Braces of nested objects are indented, so the first closing brace alone on a line ends
        // the event. Adding 3 takes in the line end, the brace and the line end after it.
        const int jsonEnd = text.indexOf("\n}\n", jsonStart) + 3;
        QJsonParseError error;
        const QJsonObject event
            = QJsonDocument::fromJson(text.mid(jsonStart, jsonEnd - jsonStart), &error).object();
        QCOMPARE(error.error, QJsonParseError::NoError);
        QCOMPARE(event.value(QStringLiteral("name")).toString(), QStringLiteral("opened"));
        const QJsonObject fields = event.value(QStringLiteral("fields")).toObject();
        QCOMPARE(fields.value(QStringLiteral("window")).toString(), QStringLiteral("main"));
        QCOMPARE(fields.value(QStringLiteral("note")).toString(), QStringLiteral("a=b c"));
        // A missing key would give an empty string here as well; the count of three below shows
        // that the empty field was really written.
        QCOMPARE(fields.value(QStringLiteral("empty")).toString(), QString());
        QCOMPARE(fields.size(), 3);
        // The same number of entries that infoIsTheCommonInfoRecord() expects from the info
        // command, so a change to the record has to be made in both tests.
        QCOMPARE(event.value(QStringLiteral("commonInfo")).toObject().size(), 25);
        QVERIFY(
            QDateTime::fromString(event.value(QStringLiteral("time")).toString(), Qt::ISODateWithMs)
                .isValid());

        // A day without events is no error: the status is 0 and nothing is printed.
        const Result otherDay = host({ QStringLiteral("events"), QStringLiteral("2001-02-03") });
        QCOMPARE(otherDay.status, 0);
        QVERIFY(otherDay.out.isEmpty());
    }

    // Checks the shape of the record that info prints, and the two entries derived from the
    // installed version.
    void infoIsTheCommonInfoRecord()
    {
        // Written before the run, since the version entries checked below come from this file.
        QVERIFY(BrivonTest::writeFile(
            BrivonTest::settingsFileOf(m_home), "[config]\nBrivonInstallVersion=3.2.1\n"));
        const Result r = host({ QStringLiteral("info") });
        QCOMPARE(r.status, 0);
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(r.out, &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
        const QJsonObject o = doc.object();
        QCOMPARE(o.size(), 25);
        // toString() gives an empty string for a number or an object, so the type is checked on
        // its own, with the key as the message on failure.
        for (auto it = o.constBegin(); it != o.constEnd(); ++it)
            QVERIFY2(it.value().isString(), qPrintable(it.key()));
        // From 3.2.1 the big version is the part before the first dot, 3, while the small version
        // is the whole text.
        QCOMPARE(o.value(QStringLiteral("brivonBigVersion")).toString(), QStringLiteral("3"));
        QCOMPARE(o.value(QStringLiteral("brivonSmallVersion")).toString(), QStringLiteral("3.2.1"));
        QCOMPARE(o.value(QStringLiteral("CPUID")).toString(),
            o.value(QStringLiteral("UUID")).toString());
    }

    void infoWithTheDisplay()
    {
        BRIVON_REQUIRE_DISPLAY();
        const Result r = host({ QStringLiteral("--gui"), QStringLiteral("info") });
        QVERIFY2(r.status == 0, r.err.constData());
        const QString size = QJsonDocument::fromJson(r.out)
                                 .object()
                                 .value(QStringLiteral("WindowSize"))
                                 .toString();
        // Width and height must both be above zero: "1920 x 1080" matches, while "0 x 0" and an
        // empty string do not.
        QVERIFY2(
            QRegularExpression(QStringLiteral("^[1-9]\\d* x [1-9]\\d*$")).match(size).hasMatch(),
            qPrintable(size));
    }

    // Shows that a value lasts in the file after the run that set it, but not into the next run.
    void commonSetAndGet()
    {
        const Result set = host({ QStringLiteral("common"), QStringLiteral("set"),
            QStringLiteral("userName"), QStringLiteral("bob") });
        QCOMPARE(set.status, 0);
        // The whole file is compared, so userName has to be its only entry and its line has to be
        // ended.
        QCOMPARE(BrivonTest::readFile(store() + QStringLiteral("/CommonInfo")),
            QByteArray("userName=bob\n"));
        // Each run creates the recorder, which resets the file first.
        const Result get
            = host({ QStringLiteral("common"), QStringLiteral("get"), QStringLiteral("userName") });
        QCOMPARE(get.status, 0);
        // The key is known but its value is empty after the reset, so get succeeds and prints just
        // the line end.
        QCOMPARE(get.out, QByteArray("\n"));
        // The reset leaves the entry without a line end, unlike the file that set wrote above.
        QCOMPARE(
            BrivonTest::readFile(store() + QStringLiteral("/CommonInfo")), QByteArray("userName="));
    }

    void paths()
    {
        const Result r = host({ QStringLiteral("paths") });
        QCOMPARE(r.status, 0);
        const QStringList lines
            = QString::fromLocal8Bit(r.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // The whole list is compared, which fixes the order and number of the lines as well as
        // their text. Only the store line depends on the home.
        QCOMPARE(lines,
            QStringList({ "install: /opt/brivon", "log: /opt/brivon/usr/log/",
                "bin: /opt/brivon/usr/bin", "explorer: /opt/brivon/usr/bin/brivon-explorer",
                "ui: /opt/brivon/usr/bin/BrivonUI", "store: " + store(),
                "clUsrBhv: /opt/brivon/usr/bin/brivon-clUsrBhv" }));
    }

    // Event files written by hand into day directories of the store, as the
    // recorder lays them out; the host only reads them.
    QString putEvent(const QString &day, const QString &time, const QByteArray &json)
    {
        // The day appears twice, as the directory and in the file name: 2024-01-02 with
        // 09-00-00-000 gives 2024-01-02/event-2024-01-02-09-00-00-000 below the store. With
        // fixed-width parts, sorting by name is sorting by time.
        const QString path = store() + QLatin1Char('/') + day + QStringLiteral("/event-") + day
            + QLatin1Char('-') + time;
        // An empty string tells that the file could not be written.
        return BrivonTest::writeFile(path, json) ? path : QString();
    }

    // The name is put in without escaping, so it must not hold quotes or backslashes. The text
    // spans several lines on purpose of the --json check, where an event has to come out on a
    // single line.
    static QByteArray eventJson(const char *name)
    {
        return QByteArray("{\n    \"name\": \"") + name + "\",\n    \"fields\": {\n    }\n}\n";
    }

    // The letter of a key stands for the day and the digit for the place within it: a is
    // 2024-01-01, b is 2024-01-02, c is 2024-01-03 and e is 2024-02-10.
    void eventsSelect_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QStringList>("expected"); // keys of the events put below
        QTest::newRow("one day") << QStringList { "2024-01-02" } << QStringList { "b1", "b2" };
        // Both ends of the range belong to it: the events of the 2nd and of the 3rd are expected.
        QTest::newRow("from to") << QStringList { "--from", "2024-01-02", "--to", "2024-01-03" }
                                 << QStringList { "b1", "b2", "c1" };
        // Uses the form with an equals sign. Without --to the range is open, so it reaches e1 in
        // February.
        QTest::newRow("from only")
            << QStringList { "--from=2024-01-03" } << QStringList { "c1", "e1" };
        QTest::newRow("to only") << QStringList { "--to", "2024-01-01" } << QStringList { "a1" };
        // No event falls on these days. A range in the right order that matches nothing succeeds
        // with no output, unlike the reversed range in usageErrors_data().
        QTest::newRow("range between days")
            << QStringList { "--from", "2024-01-04", "--to", "2024-01-09" } << QStringList();
        // The start lies before all the events, so the name alone decides: b1 is closed and c1 is
        // saved, and both drop out.
        QTest::newRow("name") << QStringList { "--from", "2000-01-01", "--name", "opened" }
                              << QStringList { "a1", "b2", "e1" };
        // A repeated --name widens the choice: an event passes if it has either name. The options
        // may also stand in any order around --to.
        QTest::newRow("two names") << QStringList { "--name", "closed", "--to", "2024-12-31",
            "--name", "saved" } << QStringList { "b1", "c1" };
        QTest::newRow("name on one day")
            << QStringList { "2024-01-02", "--name=opened" } << QStringList { "b2" };
    }

    // --from, --to and --name pick events across day directories, in the order
    // of days and then of file names; --json writes one object a line.
    void eventsSelect()
    {
        // The events are written anew for each row, as init() has given it an empty home.
        QFETCH(QStringList, args);
        QFETCH(QStringList, expected);
        // Maps the short keys of the data rows to the real paths, which are known only once the
        // home is set. It is searched backwards below to turn output into keys.
        QMap<QString, QString> paths;
        paths.insert(
            QStringLiteral("a1"), putEvent("2024-01-01", "10-00-00-000", eventJson("opened")));
        paths.insert(
            QStringLiteral("b1"), putEvent("2024-01-02", "09-00-00-000", eventJson("closed")));
        paths.insert(
            QStringLiteral("b2"), putEvent("2024-01-02", "11-30-00-000", eventJson("opened")));
        paths.insert(
            QStringLiteral("c1"), putEvent("2024-01-03", "08-00-00-000", eventJson("saved")));
        paths.insert(
            QStringLiteral("e1"), putEvent("2024-02-10", "08-00-00-000", eventJson("opened")));
        // Neither a day directory nor an event file.
        QVERIFY(BrivonTest::writeFile(
            store() + QStringLiteral("/2024-01-2x/event-x"), eventJson("opened")));
        // This one lies in a real day directory and holds a valid event, so only its file name can
        // keep it out.
        QVERIFY(BrivonTest::writeFile(
            store() + QStringLiteral("/2024-01-02/partial-x"), eventJson("opened")));

        // The same selection is run plainly and with --json; both must give the same events in the
        // same order.
        for (const bool json : { false, true }) {
            QStringList command = QStringList { QStringLiteral("events") } + args;
            if (json)
                command.append(QStringLiteral("--json"));
            const Result r = host(command);
            QCOMPARE(r.status, 0);
            QVERIFY2(r.err.isEmpty(), r.err.constData());
            QStringList got;
            for (const QByteArray &line : r.out.split('\n')) {
                // The piece after the last line end is empty, and so is the only piece when
                // nothing was selected.
                if (line.isEmpty())
                    continue;
                QString path = QString::fromUtf8(line);
                if (json) {
                    QJsonParseError error;
                    const QJsonObject o = QJsonDocument::fromJson(line, &error).object();
                    QCOMPARE(error.error, QJsonParseError::NoError);
                    // An output object holds the path and the event and nothing else.
                    QCOMPARE(o.size(), 2);
                    path = o.value(QStringLiteral("path")).toString();
                    // Parsed objects are compared, not text, because the file is spread over lines
                    // and the output is not.
                    QCOMPARE(o.value(QStringLiteral("event")).toObject(),
                        QJsonDocument::fromJson(BrivonTest::readFile(path)).object());
                }
                // Checked before key(), which would return an empty key for an unknown path and
                // hide which file was listed wrongly.
                QVERIFY2(paths.values().contains(path), qPrintable(path));
                got.append(paths.key(path));
            }
            QCOMPARE(got, expected);
        }
    }

    // A file that is no JSON event is named on standard error and left out where
    // its content is needed; the others are still written, and the status is 1.
    void eventsUnreadableFile()
    {
        const QString good = putEvent("2024-03-01", "10-00-00-000", eventJson("opened"));
        // Cut off before the closing brace, so it does not parse. Its time is one second later,
        // which puts it after the good file.
        const QString bad = putEvent("2024-03-01", "10-00-01-000", "{\"name\": \"opened\",");
        // Plain listing does not need the content, so both files are named and the status is 0.
        const Result plain = host({ QStringLiteral("events"), QStringLiteral("2024-03-01") });
        QCOMPARE(plain.status, 0);
        QCOMPARE(plain.out, (good + QLatin1Char('\n') + bad + QLatin1Char('\n')).toUtf8());
        const Result json = host(
            { QStringLiteral("events"), QStringLiteral("2024-03-01"), QStringLiteral("--json") });
        QCOMPARE(json.status, 1);
        QCOMPARE(json.out.count('\n'), 1);
        QCOMPARE(
            QJsonDocument::fromJson(json.out).object().value(QStringLiteral("path")).toString(),
            good);
        QCOMPARE(json.err.count('\n'), 1);
        // The line names the program and then the file. The reason after the last colon is left
        // unchecked.
        QVERIFY(json.err.startsWith("brivon-behavior: " + bad.toUtf8() + ": "));
    }

    // "--" ends the options: what follows is taken as arguments, also with a dash.
    void optionsEnd()
    {
        // Without the "--" a value that begins with a dash is a usage error, as the last row of
        // usageErrors_data() shows.
        const Result set = host({ QStringLiteral("common"), QStringLiteral("set"),
            QStringLiteral("--"), QStringLiteral("key"), QStringLiteral("--gui") });
        QCOMPARE(set.status, 0);
        // The first line comes from the reset at the start of the run; the new key is added after
        // it.
        QCOMPARE(BrivonTest::readFile(store() + QStringLiteral("/CommonInfo")),
            QByteArray("userName=\nkey=--gui\n"));
        // Split like any other field once the options have ended: the key is -w and the value -1.
        const Result rec = host({ QStringLiteral("record"), QStringLiteral("opened"),
            QStringLiteral("--"), QStringLiteral("-w=-1") });
        QCOMPARE(rec.status, 0);
        const QJsonObject event = QJsonDocument::fromJson(
            BrivonTest::readFile(QString::fromLocal8Bit(rec.out).trimmed()))
                                      .object();
        QCOMPARE(
            event.value(QStringLiteral("fields")).toObject().value(QStringLiteral("-w")).toString(),
            QStringLiteral("-1"));
        // Ending the options does not make every argument valid: an event name of -x is still
        // refused, with the status of a usage error.
        const Result name
            = host({ QStringLiteral("record"), QStringLiteral("--"), QStringLiteral("-x") });
        QCOMPARE(name.status, 2);
        QCOMPARE(name.err.count('\n'), 1);
    }

    // The option is taken after the command as well as before it. The form of the size is checked
    // in infoWithTheDisplay(), so here it only has to be present.
    void guiAfterTheCommand()
    {
        BRIVON_REQUIRE_DISPLAY();
        const Result r = host({ QStringLiteral("info"), QStringLiteral("--gui") });
        QVERIFY2(r.status == 0, r.err.constData());
        QVERIFY(!QJsonDocument::fromJson(r.out)
                     .object()
                     .value(QStringLiteral("WindowSize"))
                     .toString()
                     .isEmpty());
    }

    // The usage column holds just the beginning of the expected text, so the rest of a help page
    // can change without touching these rows.
    void help_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("usage");
        QTest::newRow("main") << QStringList { "--help" }
                              << "Usage: brivon-behavior [--gui] COMMAND";
        QTest::newRow("info") << QStringList { "info", "--help" } << "Usage: brivon-behavior info";
        QTest::newRow("record") << QStringList { "record", "--help" }
                                << "Usage: brivon-behavior record NAME";
        QTest::newRow("events") << QStringList { "events", "--help" }
                                << "Usage: brivon-behavior events";
        QTest::newRow("common") << QStringList { "common", "--help" }
                                << "Usage: brivon-behavior common get";
        QTest::newRow("common get")
            << QStringList { "common", "get", "--help" } << "Usage: brivon-behavior common get KEY";
        QTest::newRow("common set") << QStringList { "common", "set", "--help" }
                                    << "Usage: brivon-behavior common set KEY VALUE";
        QTest::newRow("paths") << QStringList { "paths", "--help" }
                               << "Usage: brivon-behavior paths";
        // The command is still looked at after --help, so this gives the page of events and not
        // the main one.
        QTest::newRow("help before command")
            << QStringList { "--help", "events" } << "Usage: brivon-behavior events";
        QTest::newRow("short help")
            << QStringList { "record", "-h" } << "Usage: brivon-behavior record NAME";
        QTest::newRow("gui and help")
            << QStringList { "--gui", "info", "--help" } << "Usage: brivon-behavior info";
    }

    void help()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, usage);
        const Result r = host(args);
        QCOMPARE(r.status, 0);
        QVERIFY2(QString::fromLocal8Bit(r.out).startsWith(usage), r.out.constData());
        // Help does not touch the store.
        QVERIFY(!QFileInfo::exists(store()));
    }

    void version()
    {
        const Result r = host({ QStringLiteral("--version") });
        QCOMPARE(r.status, 0);
        // The whole output is compared, so this text has to change together with the program's
        // version.
        QCOMPARE(r.out, QByteArray("brivon-behavior 1.1.0\n"));
    }

    // With a plain file where ~/.halvora should be, the library warns on standard
    // output without a line end; the program moves that warning to standard error,
    // on a line of its own, so that standard output carries the results only.
    void unusableStore_data()
    {
        // This function runs before init() makes the home for a row, so a body cannot contain the
        // store's path. That is why the paths row stops before its store line.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("warnings");
        QTest::addColumn<QByteArray>("body"); // standard output; "<json>": the record
        QTest::newRow("info") << QStringList { "info" } << 0 << 1 << QByteArray("<json>");
        QTest::newRow("paths") << QStringList { "paths" } << 0 << 1
                               << QByteArray("install: /opt/brivon\nlog: /opt/brivon/usr/log/\n"
                                             "bin: /opt/brivon/usr/bin\n"
                                             "explorer: /opt/brivon/usr/bin/brivon-explorer\n"
                                             "ui: /opt/brivon/usr/bin/BrivonUI\n");
        QTest::newRow("events") << QStringList { "events" } << 0 << 1 << QByteArray();
        QTest::newRow("events json")
            << QStringList { "events", "--json", "--from", "2001-01-01" } << 0 << 1 << QByteArray();
        // A lookup still succeeds without a store and gives an empty value, printed as a bare line
        // end.
        QTest::newRow("common get")
            << QStringList { "common", "get", "userName" } << 0 << 1 << QByteArray("\n");
        // The store and then the day directory.
        QTest::newRow("record") << QStringList { "record", "lost" } << 1 << 2 << QByteArray();
    }

    void unusableStore()
    {
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QFETCH(int, warnings);
        QFETCH(QByteArray, body);
        // Has to be in place before the run: a plain file with this name keeps the directory from
        // being created.
        QVERIFY(BrivonTest::writeFile(m_home + QStringLiteral("/.halvora"), "not a directory"));
        const Result r = host(args);
        QCOMPARE(r.status, status);
        // The expected warnings are taken off the front one at a time, and what remains is the
        // program's own message. For record, two warnings go and one line is left.
        QByteArray rest = r.err;
        for (int i = 0; i < warnings; ++i) {
            const QByteArray line("Warning: Brivon User behavior directory can not be accessed!\n");
            QVERIFY2(rest.startsWith(line), r.err.constData());
            rest = rest.mid(line.size());
        }
        // A failed command says so in one line of its own after the warnings.
        QCOMPARE(rest.count('\n'), status == 0 ? 0 : 1);
        QVERIFY(!r.out.contains("Warning"));
        // Three ways to check the output: a record of 25 entries, a known beginning plus the store
        // line, or the exact text.
        if (body == "<json>") {
            QJsonParseError error;
            // The parse in this comparison also fills error, so the check of error has to follow
            // it.
            QCOMPARE(QJsonDocument::fromJson(r.out, &error).object().size(), 25);
            QCOMPARE(error.error, QJsonParseError::NoError);
        } else if (args.first() == QLatin1String("paths")) {
            QVERIFY2(r.out.startsWith(body), r.out.constData());
            // The path is encoded as a file name, since standard output is compared as bytes.
            QVERIFY(r.out.contains("\nstore: " + QFile::encodeName(store()) + '\n'));
        } else {
            QCOMPARE(r.out, body);
        }
    }

    // Asking for the display where there is none must end with a message and status 1, not with a
    // crash, which host() would report as -1.
    void guiWithoutDisplay()
    {
        // QT_QPA_PLATFORM goes as well, because it could select a Qt platform that works without a
        // display, such as offscreen.
        const Result r = host({ QStringLiteral("--gui"), QStringLiteral("info") },
            { QStringLiteral("DISPLAY"), QStringLiteral("WAYLAND_DISPLAY"),
                QStringLiteral("QT_QPA_PLATFORM") });
        QCOMPARE(r.status, 1);
        QVERIFY(r.out.isEmpty());
        QVERIFY(r.err.startsWith("brivon-behavior: "));
        QCOMPARE(r.err.count('\n'), 1);
        // The failure has to come before the store is created.
        QVERIFY(!QFileInfo::exists(store()));
    }

    // Each row is a command line that must be refused before any work is done; usageErrors() holds
    // them all to the same result.
    void usageErrors_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("no command") << QStringList();
        QTest::newRow("unknown command") << QStringList { "frobnicate" };
        QTest::newRow("record without name") << QStringList { "record" };
        QTest::newRow("record bad field") << QStringList { "record", "x", "novalue" };
        // There is an equals sign, but nothing before it to serve as the key.
        QTest::newRow("record empty key") << QStringList { "record", "x", "=v" };
        QTest::newRow("events bad date") << QStringList { "events", "2024-13-01" };
        QTest::newRow("events two dates") << QStringList { "events", "2024-01-01", "2024-01-02" };
        QTest::newRow("events bad option") << QStringList { "events", "--all" };
        QTest::newRow("common alone") << QStringList { "common" };
        QTest::newRow("common unknown") << QStringList { "common", "del", "k" };
        QTest::newRow("common get no key") << QStringList { "common", "get" };
        QTest::newRow("common set no value") << QStringList { "common", "set", "k" };
        // CommonInfo keeps a line as key=value, so this would be stored as a=b=v, where the end of
        // the key can no longer be told.
        QTest::newRow("common set key with equals") << QStringList { "common", "set", "a=b", "v" };
        QTest::newRow("info extra") << QStringList { "info", "x" };
        QTest::newRow("paths extra") << QStringList { "paths", "x" };
        QTest::newRow("version extra") << QStringList { "--version", "x" };
        // Unlike --gui and --help, --version is not accepted after a command.
        QTest::newRow("version after command") << QStringList { "info", "--version" };
        QTest::newRow("unknown global option") << QStringList { "--all", "info" };
        QTest::newRow("unknown option after command") << QStringList { "info", "--all" };
        // After "--" the word --gui is a field and no longer an option, and as a field it lacks an
        // equals sign.
        QTest::newRow("field after options end") << QStringList { "record", "x", "--", "--gui" };
        QTest::newRow("events from without value") << QStringList { "events", "--from" };
        // Well formed, but February has no 30th, so the date itself has to be checked and not just
        // its pattern.
        QTest::newRow("events from bad day") << QStringList { "events", "--from", "2024-02-30" };
        QTest::newRow("events to empty") << QStringList { "events", "--to=" };
        // A reversed range is an error and not an empty result.
        QTest::newRow("events from after to")
            << QStringList { "events", "--from", "2024-02-02", "--to", "2024-02-01" };
        QTest::newRow("events day and range")
            << QStringList { "events", "2024-02-02", "--to", "2024-02-03" };
        // --from may be given once, whereas --name may be repeated.
        QTest::newRow("events from twice")
            << QStringList { "events", "--from", "2024-02-02", "--from", "2024-02-03" };
        // The two output forms exclude each other.
        QTest::newRow("events print and json") << QStringList { "events", "--print", "--json" };
        QTest::newRow("events name without value") << QStringList { "events", "--name" };
        QTest::newRow("common set dash value") << QStringList { "common", "set", "k", "-v" };
    }

    void usageErrors()
    {
        QFETCH(QStringList, args);
        const Result r = host(args);
        // Status 2 is kept for wrong usage, apart from the 1 of a command that was understood but
        // failed.
        QCOMPARE(r.status, 2);
        QVERIFY(r.out.isEmpty());
        QVERIFY(r.err.startsWith("brivon-behavior: "));
        QVERIFY(r.err.endsWith('\n'));
        // Together with the check of the ending above, this means exactly one complete line.
        QCOMPARE(r.err.count('\n'), 1);
        // Arguments therefore have to be checked before anything that creates the store.
        QVERIFY(!QFileInfo::exists(store()));
    }
};

BRIVON_TEST_MAIN(TestUsrBehaviorHost)
#include "tst_usrbehavior_host.moc"
