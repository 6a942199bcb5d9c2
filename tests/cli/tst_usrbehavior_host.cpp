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
        // Stays -1 when the program crashed or did not end in time, which no expected status
        // matches.
        int status = -1;
        // Raw bytes, so that tests can compare line ends and encoding exactly.
        QByteArray out;
        QByteArray err;
    };

    // The home of the current test, set by init() and handed to the program as HOME. store() is
    // derived from it.
    QString m_home;

    // Runs the program in m_home and waits for it. Variables are removed before others are set, so
    // a name found in both lists ends up set.
    Result host(const QStringList &args, const QStringList &unset = QStringList(),
        const QStringList &set = QStringList())
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), m_home);
        for (const QString &name : unset)
            env.remove(name);
        // Only the first equals sign separates name and value; later ones belong to the value.
        for (const QString &kv : set)
            env.insert(kv.section(QLatin1Char('='), 0, 0), kv.section(QLatin1Char('='), 1));
        // libxkbcommon-x11 reads past the end of a string it hands to strndup; that is
        // the system library's, so the strict string check is off for the host.
        if (env.contains(QStringLiteral("ASAN_OPTIONS")))
            env.insert(QStringLiteral("ASAN_OPTIONS"),
                env.value(QStringLiteral("ASAN_OPTIONS"))
                    + QStringLiteral(":strict_string_checks=0"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(BRIVON_HOST_PATH), args);
        Result r;
        // Two minutes at most. A program still running then is killed when the QProcess goes out
        // of scope.
        const bool ended = p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit;
        // Read even after a crash or a timeout, so that a failed check can still print what the
        // program said.
        r.out = p.readAllStandardOutput();
        r.err = p.readAllStandardError();
        if (ended)
            r.status = p.exitCode();
        return r;
    }

    QString store() const { return BrivonTest::defaultStoreOf(m_home); }

private Q_SLOTS:
    // The check stands here because a skip or failure in initTestCase keeps QTest from running the
    // tests of the class at all.
    void initTestCase() { BRIVON_REQUIRE_NAMESPACE(); }

    // Gives every test function and every data row a new home, host-1, host-2 and so on. The
    // checks that a command did not create the store rely on this, since a store left by an
    // earlier row would make them fail.
    void init()
    {
        static int count = 0;
        m_home = BrivonTest::homeDir() + QStringLiteral("/host-%1").arg(++count);
        QVERIFY(QDir().mkpath(m_home));
    }

    // Follows an event all the way round: record writes it and prints its path, events lists that
    // path, and --print gives back the content.
    void recordThenPrint()
    {
        // The fields try the edges of KEY=VALUE: a value that itself holds an equals sign and a
        // blank, and a value that is empty.
        const Result rec = host(
            { QStringLiteral("record"), QStringLiteral("opened"), QStringLiteral("window=main"),
                QStringLiteral("note=a=b c"), QStringLiteral("empty=") });
        QCOMPARE(rec.status, 0);
        QVERIFY(rec.err.isEmpty());
        // On success record prints the path of the new file and a line end, which trimmed() takes
        // off.
        const QString path = QString::fromLocal8Bit(rec.out).trimmed();
        const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
        QVERIFY2(QFileInfo(path).isFile(), qPrintable(path));
        QVERIFY(path.startsWith(store() + QLatin1Char('/')));
        QVERIFY(QFileInfo(path).fileName().startsWith(QStringLiteral("event-")));

        const Result second = host({ QStringLiteral("record"), QStringLiteral("closed") });
        QCOMPARE(second.status, 0);

        const Result list = host({ QStringLiteral("events") });
        QCOMPARE(list.status, 0);
        const QStringList listed
            = QString::fromLocal8Bit(list.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(listed.size(), 2);
        // The listing runs from the older event to the newer one.
        QCOMPARE(listed.first(), path);
        QCOMPARE(listed.last(), QString::fromLocal8Bit(second.out).trimmed());

        const Result printed = host({ QStringLiteral("events"), today, QStringLiteral("--print") });
        QCOMPARE(printed.status, 0);
        // The path line, then the file's JSON text up to the next path line.
        const QByteArray text = printed.out;
        // The line end is part of the search, so the path is matched as a line that ends there.
        const int start = text.indexOf(path.toLocal8Bit() + '\n');
        QVERIFY(start >= 0);
        // Skips the path and its line end: a path of 60 bytes found at 0 puts the JSON text at 61.
        const int jsonStart = start + path.toLocal8Bit().size() + 1;
        // Inner objects are indented, so a closing brace alone at the start of a line ends the
        // outermost one. The 3 takes in the brace and both line ends.
        const int jsonEnd = text.indexOf("\n}\n", jsonStart) + 3;
        QJsonParseError error;
        const QJsonObject event
            = QJsonDocument::fromJson(text.mid(jsonStart, jsonEnd - jsonStart), &error).object();
        QCOMPARE(error.error, QJsonParseError::NoError);
        QCOMPARE(event.value(QStringLiteral("name")).toString(), QStringLiteral("opened"));
        const QJsonObject fields = event.value(QStringLiteral("fields")).toObject();
        QCOMPARE(fields.value(QStringLiteral("window")).toString(), QStringLiteral("main"));
        QCOMPARE(fields.value(QStringLiteral("note")).toString(), QStringLiteral("a=b c"));
        QCOMPARE(fields.value(QStringLiteral("empty")).toString(), QString());
        // This count is what proves that the empty field was written: toString() of a missing key
        // is an empty string too, so the check before it would pass without the field.
        QCOMPARE(fields.size(), 3);
        // The event carries the complete record that info prints, which has the same 25 keys.
        QCOMPARE(event.value(QStringLiteral("commonInfo")).toObject().size(), 25);
        QVERIFY(
            QDateTime::fromString(event.value(QStringLiteral("time")).toString(), Qt::ISODateWithMs)
                .isValid());

        // A day without events is an empty answer, not an error.
        const Result otherDay = host({ QStringLiteral("events"), QStringLiteral("2001-02-03") });
        QCOMPARE(otherDay.status, 0);
        QVERIFY(otherDay.out.isEmpty());
    }

    // Checks the record that info prints: a JSON object of 25 members, each of them a string. The
    // version in the settings file shows how two of them come about: 3.2.1 gives "3" as the big
    // version and the full "3.2.1" as the small one.
    void infoIsTheCommonInfoRecord()
    {
        QVERIFY(BrivonTest::writeFile(
            BrivonTest::settingsFileOf(m_home), "[config]\nBrivonInstallVersion=3.2.1\n"));
        const Result r = host({ QStringLiteral("info") });
        QCOMPARE(r.status, 0);
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(r.out, &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
        const QJsonObject o = doc.object();
        QCOMPARE(o.size(), 25);
        // Readers can count on strings throughout, also for values that look like numbers.
        for (auto it = o.constBegin(); it != o.constEnd(); ++it)
            QVERIFY2(it.value().isString(), qPrintable(it.key()));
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
        // Two sizes above zero without leading zeros, such as "1920 x 1080"; "0 x 0" or an empty
        // value does not match.
        QVERIFY2(
            QRegularExpression(QStringLiteral("^[1-9]\\d* x [1-9]\\d*$")).match(size).hasMatch(),
            qPrintable(size));
    }

    // Shows that a value set by one run does not reach the next: set writes the file, and the get
    // that follows finds the name empty again.
    void commonSetAndGet()
    {
        const Result set = host({ QStringLiteral("common"), QStringLiteral("set"),
            QStringLiteral("userName"), QStringLiteral("bob") });
        QCOMPARE(set.status, 0);
        QCOMPARE(BrivonTest::readFile(store() + QStringLiteral("/CommonInfo")),
            QByteArray("userName=bob\n"));
        // Each run creates the recorder, which resets the file first.
        const Result get
            = host({ QStringLiteral("common"), QStringLiteral("get"), QStringLiteral("userName") });
        QCOMPARE(get.status, 0);
        // The value is empty, so the line end is all that is printed.
        QCOMPARE(get.out, QByteArray("\n"));
        // The file as a reset leaves it has no line end, unlike the one that set wrote above.
        QCOMPARE(
            BrivonTest::readFile(store() + QStringLiteral("/CommonInfo")), QByteArray("userName="));
    }

    void paths()
    {
        const Result r = host({ QStringLiteral("paths") });
        QCOMPARE(r.status, 0);
        const QStringList lines
            = QString::fromLocal8Bit(r.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // The comparison covers the order and the exact spelling, such as the slash that ends the
        // log directory and no other entry. The store depends on the home directory; the rest is
        // fixed.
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
        // The day appears twice, in the directory and in the file name: 2024-01-02 with
        // 09-00-00-000 gives 2024-01-02/event-2024-01-02-09-00-00-000 below the store.
        const QString path = store() + QLatin1Char('/') + day + QStringLiteral("/event-") + day
            + QLatin1Char('-') + time;
        // A failed write gives an empty path, which then fails the caller's comparison with what
        // the program printed.
        return BrivonTest::writeFile(path, json) ? path : QString();
    }

    // Builds a small event with no fields. The name goes in as it is, so it must not contain
    // characters that JSON would need escaped.
    static QByteArray eventJson(const char *name)
    {
        return QByteArray("{\n    \"name\": \"") + name + "\",\n    \"fields\": {\n    }\n}\n";
    }

    // In the keys the letter stands for the day and the digit for the event within it: a is
    // 2024-01-01, b 2024-01-02, c 2024-01-03 and e 2024-02-10. The rows write options both as
    // "--from DAY" and as "--from=DAY".
    void eventsSelect_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QStringList>("expected"); // keys of the events put below
        QTest::newRow("one day") << QStringList { "2024-01-02" } << QStringList { "b1", "b2" };
        // Both ends of the range count, so the event of 2024-01-03 is in.
        QTest::newRow("from to") << QStringList { "--from", "2024-01-02", "--to", "2024-01-03" }
                                 << QStringList { "b1", "b2", "c1" };
        QTest::newRow("from only")
            << QStringList { "--from=2024-01-03" } << QStringList { "c1", "e1" };
        QTest::newRow("to only") << QStringList { "--to", "2024-01-01" } << QStringList { "a1" };
        // No directory lies between these days, and the result is an empty list with status 0.
        QTest::newRow("range between days")
            << QStringList { "--from", "2024-01-04", "--to", "2024-01-09" } << QStringList();
        QTest::newRow("name") << QStringList { "--from", "2000-01-01", "--name", "opened" }
                              << QStringList { "a1", "b2", "e1" };
        // A repeated --name widens the choice: b1 is "closed" and c1 is "saved", while the
        // "opened" events drop out.
        QTest::newRow("two names") << QStringList { "--name", "closed", "--to", "2024-12-31",
            "--name", "saved" } << QStringList { "b1", "c1" };
        QTest::newRow("name on one day")
            << QStringList { "2024-01-02", "--name=opened" } << QStringList { "b2" };
        // --after: strictly after that event, every later day unless a day is given.
        QTest::newRow("after") << QStringList { "--after", "event-2024-01-02-09-00-00-000" }
                               << QStringList { "b2", "c1", "e1" };
        // The directory does not exist; the position comes from the file name at the end of the
        // path alone.
        QTest::newRow("after a path")
            << QStringList { "--after=/elsewhere/2024-01-02/event-2024-01-02-11-30-00-000" }
            << QStringList { "c1", "e1" };
        // No event has this name. Its time, 10:00, falls between b1 at 09:00 and b2 at 11:30, so
        // the list starts with b2.
        QTest::newRow("after an unknown event") << QStringList { "--after",
            "event-2024-01-02-10-00-00-000" } << QStringList { "b2", "c1", "e1" };
        // The named day still limits the result, so c1 and e1 stay out although they are later.
        QTest::newRow("after on one day")
            << QStringList { "2024-01-02", "--after", "event-2024-01-01-00-00-00-000" }
            << QStringList { "b1", "b2" };
        QTest::newRow("after to") << QStringList { "--after", "event-2024-01-01-10-00-00-000",
            "--to", "2024-01-02" } << QStringList { "b1", "b2" };
        QTest::newRow("after from") << QStringList { "--after", "event-2024-01-01-10-00-00-000",
            "--from", "2024-01-03" } << QStringList { "c1", "e1" };
        QTest::newRow("after name") << QStringList { "--after", "event-2024-01-01-10-00-00-000",
            "--name", "opened" } << QStringList { "b2", "e1" };
    }

    // --from, --to and --name pick events across day directories, in the order
    // of days and then of file names; --json writes one object a line.
    void eventsSelect()
    {
        QFETCH(QStringList, args);
        QFETCH(QStringList, expected);
        // Maps the short keys of the data rows to real paths, which differ from row to row because
        // the home does.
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
        QVERIFY(BrivonTest::writeFile(
            store() + QStringLiteral("/2024-01-02/partial-x"), eventJson("opened")));

        // Each row runs with and without --json, since both forms must select the same events in
        // the same order.
        for (const bool json : { false, true }) {
            QStringList command = QStringList { QStringLiteral("events") } + args;
            if (json)
                command.append(QStringLiteral("--json"));
            const Result r = host(command);
            QCOMPARE(r.status, 0);
            QVERIFY2(r.err.isEmpty(), r.err.constData());
            QStringList got;
            // The text ends in a line break, so the split leaves an empty last piece, which is
            // passed over.
            for (const QByteArray &line : r.out.split('\n')) {
                if (line.isEmpty())
                    continue;
                QString path = QString::fromUtf8(line);
                if (json) {
                    QJsonParseError error;
                    const QJsonObject o = QJsonDocument::fromJson(line, &error).object();
                    QCOMPARE(error.error, QJsonParseError::NoError);
                    // A line holds the members path and event and nothing else.
                    QCOMPARE(o.size(), 2);
                    path = o.value(QStringLiteral("path")).toString();
                    // The event must equal the content of the file it names, compared as JSON
                    // because the layout differs.
                    QCOMPARE(o.value(QStringLiteral("event")).toObject(),
                        QJsonDocument::fromJson(BrivonTest::readFile(path)).object());
                }
                // Must come before the lookup: key() answers an unknown path with an empty string,
                // which would hide which path was wrong.
                QVERIFY2(paths.values().contains(path), qPrintable(path));
                got.append(paths.key(path));
            }
            // Compares lists, so a wrong order fails as well as a wrong choice.
            QCOMPARE(got, expected);
        }
    }

    // A file that is no JSON event is named on standard error and left out where
    // its content is needed; the others are still written, and the status is 1.
    void eventsUnreadableFile()
    {
        const QString good = putEvent("2024-03-01", "10-00-00-000", eventJson("opened"));
        // Cut off after the comma, so it has a valid event name but does not parse.
        const QString bad = putEvent("2024-03-01", "10-00-01-000", "{\"name\": \"opened\",");
        const Result plain = host({ QStringLiteral("events"), QStringLiteral("2024-03-01") });
        // The plain listing prints names without needing the content, so the broken file is listed
        // and the status is 0.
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
        // The message gives the full path first and then the cause, whose wording is left open.
        QVERIFY(json.err.startsWith("brivon-behavior: " + bad.toUtf8() + ": "));
    }

    // "--" ends the options: what follows is taken as arguments, also with a dash.
    void optionsEnd()
    {
        const Result set = host({ QStringLiteral("common"), QStringLiteral("set"),
            QStringLiteral("--"), QStringLiteral("key"), QStringLiteral("--gui") });
        QCOMPARE(set.status, 0);
        // The new run has reset the file to an empty userName, and set adds its own line after
        // that.
        QCOMPARE(BrivonTest::readFile(store() + QStringLiteral("/CommonInfo")),
            QByteArray("userName=\nkey=--gui\n"));
        // After "--" a key may begin with a dash: "-w=-1" is the key -w with the value -1.
        const Result rec = host({ QStringLiteral("record"), QStringLiteral("opened"),
            QStringLiteral("--"), QStringLiteral("-w=-1") });
        QCOMPARE(rec.status, 0);
        const QJsonObject event = QJsonDocument::fromJson(
            BrivonTest::readFile(QString::fromLocal8Bit(rec.out).trimmed()))
                                      .object();
        QCOMPARE(
            event.value(QStringLiteral("fields")).toObject().value(QStringLiteral("-w")).toString(),
            QStringLiteral("-1"));
        // Ending the options does not make every name valid: an event name that begins with a dash
        // is still wrong usage.
        const Result name
            = host({ QStringLiteral("record"), QStringLiteral("--"), QStringLiteral("-x") });
        QCOMPARE(name.status, 2);
        QCOMPARE(name.err.count('\n'), 1);
    }

    // --gui works after the command as well as before it. The window size serves as proof, since
    // infoWithTheDisplay() gets it from the other order.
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

    void help_data()
    {
        QTest::addColumn<QStringList>("args");
        // Only the start of the help text is compared, so the rest can change without touching
        // these rows.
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
        // With --help first, the command after it still decides whose help is shown.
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

    // The version is compared in full, here and in helpAndVersionAnywhere_data(); both change with
    // a new version number.
    void version()
    {
        const Result r = host({ QStringLiteral("--version") });
        QCOMPARE(r.status, 0);
        QCOMPARE(r.out, QByteArray("brivon-behavior 1.1.0\n"));
    }

    // With a plain file where ~/.halvora should be, the library warns on standard
    // output without a line end, once for the store and again for each day
    // directory; the program shows that warning once, on standard error, on a line
    // of its own, so that standard output carries the results only. A command
    // that fails then says why in one line of its own.
    void unusableStore_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("warning");
        QTest::addColumn<QByteArray>("body"); // standard output; "<json>": the record
        QTest::addColumn<QByteArray>("problem"); // the failure's line, after the prefix
        // Shared by the two events rows. unusableStore() replaces <home> and <store>, since the
        // paths are not known when the rows are built.
        const QByteArray reason = " cannot be used: <home>/.halvora is not a directory";
        QTest::newRow("info") << QStringList { "info" } << 0 << true << QByteArray("<json>")
                              << QByteArray();
        // Holds only the lines that are the same for every home; the store line is checked
        // separately.
        QTest::newRow("paths") << QStringList { "paths" } << 0 << true
                               << QByteArray("install: /opt/brivon\nlog: /opt/brivon/usr/log/\n"
                                             "bin: /opt/brivon/usr/bin\n"
                                             "explorer: /opt/brivon/usr/bin/brivon-explorer\n"
                                             "ui: /opt/brivon/usr/bin/BrivonUI\n")
                               << QByteArray();
        // events reads the store without a recorder, so without its warning.
        QTest::newRow("events") << QStringList { "events" } << 1 << false << QByteArray()
                                << "the store <store>" + reason;
        QTest::newRow("events json") << QStringList { "events", "--json", "--from", "2001-01-01" }
                                     << 1 << false << QByteArray() << "the store <store>" + reason;
        // The same answer as with a usable store: an empty value and status 0, with the warning as
        // the only difference.
        QTest::newRow("common get") << QStringList { "common", "get", "userName" } << 0 << true
                                    << QByteArray("\n") << QByteArray();
        // Here the store is needed for the result, so the warning is followed by a failure.
        QTest::newRow("record") << QStringList { "record", "lost" } << 1 << true << QByteArray()
                                << QByteArray("the event could not be written into <store>: "
                                              "<home>/.halvora is not a directory");
    }

    void unusableStore()
    {
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QFETCH(bool, warning);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, problem);
        // The store lies below .halvora, so with a plain file of that name it can be neither
        // opened nor created.
        QVERIFY(BrivonTest::writeFile(m_home + QStringLiteral("/.halvora"), "not a directory"));
        const Result r = host(args);
        QCOMPARE(r.status, status);
        // Built in the order the program must write: the library's warning first, then the line
        // that explains the failure.
        QByteArray expected;
        if (warning)
            expected += "Warning: Brivon User behavior directory can not be accessed!\n";
        if (!problem.isEmpty())
            expected += "brivon-behavior: "
                + problem.replace("<store>", QFile::encodeName(store()))
                      .replace("<home>", QFile::encodeName(m_home))
                + '\n';
        // An exact comparison, so a second copy of the warning or a missing line end fails here.
        QCOMPARE(r.err, expected);
        if (body == "<json>") {
            QJsonParseError error;
            QCOMPARE(QJsonDocument::fromJson(r.out, &error).object().size(), 25);
            // Filled in by the parse in the check above, so it has to come after it.
            QCOMPARE(error.error, QJsonParseError::NoError);
        } else if (args.first() == QLatin1String("paths")) {
            QVERIFY2(r.out.startsWith(body), r.out.constData());
            // The path is still printed: paths tells where the store would be, usable or not.
            QVERIFY(r.out.contains("\nstore: " + QFile::encodeName(store()) + '\n'));
        } else {
            QCOMPARE(r.out, body);
        }
    }

    // Without a display the program must end by itself with one line and status 1. Qt aborts when
    // no platform plugin can start, and such an end would leave status at -1.
    void guiWithoutDisplay()
    {
        // QT_QPA_PLATFORM goes too, because a value such as offscreen would let the GUI start
        // without any display.
        const Result r = host({ QStringLiteral("--gui"), QStringLiteral("info") },
            { QStringLiteral("DISPLAY"), QStringLiteral("WAYLAND_DISPLAY"),
                QStringLiteral("QT_QPA_PLATFORM") });
        QCOMPARE(r.status, 1);
        QVERIFY(r.out.isEmpty());
        QVERIFY(r.err.startsWith("brivon-behavior: "));
        QCOMPARE(r.err.count('\n'), 1);
        QVERIFY(!QFileInfo::exists(store()));
    }

    void usageErrors_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("no command") << QStringList();
        QTest::newRow("unknown command") << QStringList { "frobnicate" };
        QTest::newRow("record without name") << QStringList { "record" };
        QTest::newRow("record bad field") << QStringList { "record", "x", "novalue" };
        // An empty value is allowed, as in "empty=", but an empty key is not.
        QTest::newRow("record empty key") << QStringList { "record", "x", "=v" };
        QTest::newRow("events bad date") << QStringList { "events", "2024-13-01" };
        QTest::newRow("events two dates") << QStringList { "events", "2024-01-01", "2024-01-02" };
        QTest::newRow("events bad option") << QStringList { "events", "--all" };
        QTest::newRow("common alone") << QStringList { "common" };
        QTest::newRow("common unknown") << QStringList { "common", "del", "k" };
        QTest::newRow("common get no key") << QStringList { "common", "get" };
        QTest::newRow("common set no value") << QStringList { "common", "set", "k" };
        // CommonInfo holds KEY=VALUE lines, where "a=b=v" could as well be the key a with the
        // value b=v.
        QTest::newRow("common set key with equals") << QStringList { "common", "set", "a=b", "v" };
        QTest::newRow("info extra") << QStringList { "info", "x" };
        QTest::newRow("paths extra") << QStringList { "paths", "x" };
        // --version does not cover an unknown command; before a known one, as in "--version
        // status", it is accepted.
        QTest::newRow("version and an unknown command") << QStringList { "--version", "x" };
        QTest::newRow("help of an unknown command") << QStringList { "help", "x" };
        // A day alone is no event name; the time down to the milliseconds is required.
        QTest::newRow("events after no event name")
            << QStringList { "events", "--after", "event-2024-01-01" };
        // Both names are valid by themselves, so the repetition is what is refused.
        QTest::newRow("events after twice") << QStringList { "events", "--after",
            "event-2024-01-01-00-00-00-000", "--after", "event-2024-01-01-00-00-00-001" };
        // --follow is refused together with a day, and in the next row together with --to.
        QTest::newRow("events follow a day") << QStringList { "events", "--follow", "2024-01-01" };
        QTest::newRow("events follow to")
            << QStringList { "events", "--follow", "--to", "2024-01-01" };
        QTest::newRow("unknown global option") << QStringList { "--all", "info" };
        QTest::newRow("unknown option after command") << QStringList { "info", "--all" };
        // After "--" the word --gui is read as a field, and it lacks the equals sign that a field
        // needs.
        QTest::newRow("field after options end") << QStringList { "record", "x", "--", "--gui" };
        QTest::newRow("events from without value") << QStringList { "events", "--from" };
        QTest::newRow("events from bad day") << QStringList { "events", "--from", "2024-02-30" };
        // An empty value is an error and not the same as leaving the option out.
        QTest::newRow("events to empty") << QStringList { "events", "--to=" };
        // A reversed range is refused, while a range that merely holds no events gives an empty
        // list.
        QTest::newRow("events from after to")
            << QStringList { "events", "--from", "2024-02-02", "--to", "2024-02-01" };
        QTest::newRow("events day and range")
            << QStringList { "events", "2024-02-02", "--to", "2024-02-03" };
        QTest::newRow("events from twice")
            << QStringList { "events", "--from", "2024-02-02", "--from", "2024-02-03" };
        // Each of the two asks for its own form of output, so they exclude each other.
        QTest::newRow("events print and json") << QStringList { "events", "--print", "--json" };
        QTest::newRow("events name without value") << QStringList { "events", "--name" };
        // Without "--" before it, a value with a dash is taken for an option; optionsEnd() shows
        // the accepted form.
        QTest::newRow("common set dash value") << QStringList { "common", "set", "k", "-v" };
    }

    void usageErrors()
    {
        QFETCH(QStringList, args);
        const Result r = host(args);
        // Status 2 is kept for wrong usage. A command that was understood but failed gives 1, and
        // record gives 3 while recording is off.
        QCOMPARE(r.status, 2);
        QVERIFY(r.out.isEmpty());
        // One style for every message, the parser's too: lower case first, no full
        // stop, the hint last.
        QVERIFY2(QRegularExpression(QStringLiteral("^brivon-behavior: [-a-z'][^\\n]*[^.] \\(try "
                                                   "--help\\)\\n$"))
                     .match(QString::fromUtf8(r.err))
                     .hasMatch(),
            r.err.constData());
        // Arguments are checked before a recorder is made, so even "record x novalue" leaves no
        // store.
        QVERIFY(!QFileInfo::exists(store()));
    }

    // --help and --version mean the same wherever they stand; help is a command too.
    void helpAndVersionAnywhere_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("start"); // of standard output
        const QString version = QStringLiteral("brivon-behavior 1.1.0\n");
        const QString main = QStringLiteral("Usage: brivon-behavior [--gui] COMMAND");
        QTest::newRow("version") << QStringList { "--version" } << version;
        QTest::newRow("version before command") << QStringList { "--version", "status" } << version;
        QTest::newRow("version after command") << QStringList { "status", "--version" } << version;
        // A complete record command: with --version at the end it must print the version and write
        // no event.
        QTest::newRow("version after arguments")
            << QStringList { "record", "x", "k=v", "--version" } << version;
        // When both are given, help wins in either order.
        QTest::newRow("help and version") << QStringList { "--help", "--version" } << main;
        QTest::newRow("version and help") << QStringList { "--version", "--help" } << main;
        QTest::newRow("command help and version") << QStringList { "--version", "events",
            "--help" } << QStringLiteral("Usage: brivon-behavior events");
        QTest::newRow("help command") << QStringList { "help" } << main;
        QTest::newRow("help of a command") << QStringList { "help", "record" }
                                           << QStringLiteral("Usage: brivon-behavior record NAME");
        QTest::newRow("help of a subcommand") << QStringList { "help", "common",
            "set" } << QStringLiteral("Usage: brivon-behavior common set");
        QTest::newRow("help of help")
            << QStringList { "help", "help" } << QStringLiteral("Usage: brivon-behavior help");
    }
    void helpAndVersionAnywhere()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, start);
        const Result r = host(args);
        QCOMPARE(r.status, 0);
        QVERIFY2(QString::fromUtf8(r.out).startsWith(start), r.out.constData());
        QCOMPARE(r.err, QByteArray());
        // Neither runs the command: no store, no event.
        QVERIFY(!QFileInfo::exists(store()));
    }

    // The same help, however it is asked for.
    void helpCommandMatchesOption()
    {
        // The top-level commands by name; a new one has to be added here to be covered.
        for (const char *command : { "info", "record", "events", "common", "paths", "status",
                 "disable", "enable", "prune" }) {
            const QString name = QLatin1String(command);
            const Result option = host({ name, QStringLiteral("--help") });
            const Result asked = host({ QStringLiteral("help"), name });
            QCOMPARE(asked.status, 0);
            // Two empty outputs would compare as equal, so the text has to be there first.
            QVERIFY(!option.out.isEmpty());
            QCOMPARE(asked.out, option.out);
        }
        QCOMPARE(host({ QStringLiteral("help") }).out, host({ QStringLiteral("--help") }).out);
    }

    // Recording switched off, record says so and which switch decides, with a
    // status of its own; nothing is written and the store is not made.
    void recordWhileOff_data()
    {
        QTest::addColumn<QStringList>("environment");
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QString>("source");
        // The source is expected with a tilde, as the program prints it, and not with the real
        // home directory.
        QTest::newRow("user") << QStringList() << QByteArray("[behavior]\nRecording=off\n")
                              << "~/.halvora/tolvane.cfg";
        QTest::newRow("DO_NOT_TRACK")
            << QStringList { "DO_NOT_TRACK=1" } << QByteArray() << "DO_NOT_TRACK";
        QTest::newRow("library variable") << QStringList { "BRIVON_USR_BEHAVIOR_DISABLE=1" }
                                          << QByteArray() << "BRIVON_USR_BEHAVIOR_DISABLE";
    }
    void recordWhileOff()
    {
        QFETCH(QStringList, environment);
        QFETCH(QByteArray, settings);
        QFETCH(QString, source);
        // Only the row for the user's switch has settings; the others run without a settings file.
        if (!settings.isEmpty())
            QVERIFY(BrivonTest::writeFile(BrivonTest::settingsFileOf(m_home), settings));
        // The empty list fills the place of the variables to remove; environment holds those to
        // set.
        const Result r
            = host({ QStringLiteral("record"), QStringLiteral("opened") }, {}, environment);
        QCOMPARE(r.status, 3);
        QCOMPARE(r.out, QByteArray());
        QCOMPARE(QString::fromUtf8(r.err),
            QStringLiteral("brivon-behavior: recording is off (decided by %1)\n").arg(source));
        QVERIFY(!QFileInfo::exists(store()));
    }

    // An event over the event limit is not written, and record says so.
    void recordTooLarge()
    {
        // One KiB is 1024 bytes, so the 3000 characters of the field below are over the limit by
        // themselves.
        QVERIFY(BrivonTest::writeFile(
            BrivonTest::settingsFileOf(m_home), "[behavior]\nMaxEventKiB=1\n"));
        const Result r = host({ QStringLiteral("record"), QStringLiteral("big"),
            QStringLiteral("text=") + QString(3000, QLatin1Char('x')) });
        QCOMPARE(r.status, 1);
        QCOMPARE(r.out, QByteArray());
        QCOMPARE(r.err,
            QByteArray("brivon-behavior: the event is larger than the event limit of 1 KiB "
                       "(behavior/MaxEventKiB)\n"));
        // The refused event must not leave a file that events would list.
        const Result list = host({ QStringLiteral("events") });
        QCOMPARE(list.status, 0);
        QCOMPARE(list.out, QByteArray());
    }
};

BRIVON_TEST_MAIN(TestUsrBehaviorHost)
#include "tst_usrbehavior_host.moc"
