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
        int status = -1;
        QByteArray out;
        QByteArray err;
    };

    QString m_home;

    Result host(const QStringList &args, const QStringList &unset = QStringList())
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), m_home);
        for (const QString &name : unset)
            env.remove(name);
        // libxkbcommon-x11 reads past the end of a string it hands to strndup; that is
        // the system library's, so the strict string check is off for the host.
        if (env.contains(QStringLiteral("ASAN_OPTIONS")))
            env.insert(QStringLiteral("ASAN_OPTIONS"),
                       env.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":strict_string_checks=0"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(BRIVON_HOST_PATH), args);
        Result r;
        if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit)
            return r;
        r.status = p.exitCode();
        r.out = p.readAllStandardOutput();
        r.err = p.readAllStandardError();
        return r;
    }

    QString store() const { return m_home + QStringLiteral("/.halvora/brivon-clUsrBhv"); }

private Q_SLOTS:
    void initTestCase()
    {
        BRIVON_REQUIRE_NAMESPACE();
    }

    void init()
    {
        static int count = 0;
        m_home = BrivonTest::homeDir() + QStringLiteral("/host-%1").arg(++count);
        QVERIFY(QDir().mkpath(m_home));
    }

    void recordThenPrint()
    {
        const Result rec = host({QStringLiteral("record"), QStringLiteral("opened"),
                                 QStringLiteral("window=main"), QStringLiteral("note=a=b c"),
                                 QStringLiteral("empty=")});
        QCOMPARE(rec.status, 0);
        QVERIFY(rec.err.isEmpty());
        const QString path = QString::fromLocal8Bit(rec.out).trimmed();
        const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
        QVERIFY2(QFileInfo(path).isFile(), qPrintable(path));
        QVERIFY(path.startsWith(store() + QLatin1Char('/')));
        QVERIFY(QFileInfo(path).fileName().startsWith(QStringLiteral("event-")));

        const Result second = host({QStringLiteral("record"), QStringLiteral("closed")});
        QCOMPARE(second.status, 0);

        const Result list = host({QStringLiteral("events")});
        QCOMPARE(list.status, 0);
        const QStringList listed = QString::fromLocal8Bit(list.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(listed.size(), 2);
        QCOMPARE(listed.first(), path);
        QCOMPARE(listed.last(), QString::fromLocal8Bit(second.out).trimmed());

        const Result printed = host({QStringLiteral("events"), today, QStringLiteral("--print")});
        QCOMPARE(printed.status, 0);
        // The path line, then the file's JSON text up to the next path line.
        const QByteArray text = printed.out;
        const int start = text.indexOf(path.toLocal8Bit() + '\n');
        QVERIFY(start >= 0);
        const int jsonStart = start + path.toLocal8Bit().size() + 1;
        const int jsonEnd = text.indexOf("\n}\n", jsonStart) + 3;
        QJsonParseError error;
        const QJsonObject event = QJsonDocument::fromJson(text.mid(jsonStart, jsonEnd - jsonStart), &error).object();
        QCOMPARE(error.error, QJsonParseError::NoError);
        QCOMPARE(event.value(QStringLiteral("name")).toString(), QStringLiteral("opened"));
        const QJsonObject fields = event.value(QStringLiteral("fields")).toObject();
        QCOMPARE(fields.value(QStringLiteral("window")).toString(), QStringLiteral("main"));
        QCOMPARE(fields.value(QStringLiteral("note")).toString(), QStringLiteral("a=b c"));
        QCOMPARE(fields.value(QStringLiteral("empty")).toString(), QString());
        QCOMPARE(fields.size(), 3);
        QCOMPARE(event.value(QStringLiteral("commonInfo")).toObject().size(), 25);
        QVERIFY(QDateTime::fromString(event.value(QStringLiteral("time")).toString(), Qt::ISODateWithMs).isValid());

        const Result otherDay = host({QStringLiteral("events"), QStringLiteral("2001-02-03")});
        QCOMPARE(otherDay.status, 0);
        QVERIFY(otherDay.out.isEmpty());
    }

    void infoIsTheCommonInfoRecord()
    {
        QVERIFY(BrivonTest::writeFile(m_home + QStringLiteral("/.halvora/tolvane.cfg"),
                                      "[config]\nBrivonInstallVersion=3.2.1\n"));
        const Result r = host({QStringLiteral("info")});
        QCOMPARE(r.status, 0);
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(r.out, &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
        const QJsonObject o = doc.object();
        QCOMPARE(o.size(), 25);
        for (auto it = o.constBegin(); it != o.constEnd(); ++it)
            QVERIFY2(it.value().isString(), qPrintable(it.key()));
        QCOMPARE(o.value(QStringLiteral("brivonBigVersion")).toString(), QStringLiteral("3"));
        QCOMPARE(o.value(QStringLiteral("brivonSmallVersion")).toString(), QStringLiteral("3.2.1"));
        QCOMPARE(o.value(QStringLiteral("CPUID")).toString(), o.value(QStringLiteral("UUID")).toString());
    }

    void infoWithTheDisplay()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("no X server (scripts/test starts one)");
        const Result r = host({QStringLiteral("--gui"), QStringLiteral("info")});
        QCOMPARE(r.status, 0);
        const QString size = QJsonDocument::fromJson(r.out).object().value(QStringLiteral("WindowSize")).toString();
        QVERIFY2(QRegularExpression(QStringLiteral("^[1-9]\\d* x [1-9]\\d*$")).match(size).hasMatch(), qPrintable(size));
    }

    void commonSetAndGet()
    {
        const Result set = host({QStringLiteral("common"), QStringLiteral("set"), QStringLiteral("userName"),
                                 QStringLiteral("bob")});
        QCOMPARE(set.status, 0);
        QCOMPARE(BrivonTest::readFile(store() + QStringLiteral("/CommonInfo")), QByteArray("userName=bob\n"));
        // Each run creates the recorder, which resets the file first.
        const Result get = host({QStringLiteral("common"), QStringLiteral("get"), QStringLiteral("userName")});
        QCOMPARE(get.status, 0);
        QCOMPARE(get.out, QByteArray("\n"));
        QCOMPARE(BrivonTest::readFile(store() + QStringLiteral("/CommonInfo")), QByteArray("userName="));
    }

    void paths()
    {
        const Result r = host({QStringLiteral("paths")});
        QCOMPARE(r.status, 0);
        const QStringList lines = QString::fromLocal8Bit(r.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines, QStringList({"install: /opt/brivon", "log: /opt/brivon/usr/log/",
                                     "bin: /opt/brivon/usr/bin",
                                     "explorer: /opt/brivon/usr/bin/brivon-explorer",
                                     "ui: /opt/brivon/usr/bin/BrivonUI", "store: " + store(),
                                     "clUsrBhv: /opt/brivon/usr/bin/brivon-clUsrBhv"}));
    }

    void help_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("usage");
        QTest::newRow("main") << QStringList{"--help"} << "Usage: brivon-behavior [--gui] COMMAND";
        QTest::newRow("info") << QStringList{"info", "--help"} << "Usage: brivon-behavior info";
        QTest::newRow("record") << QStringList{"record", "--help"} << "Usage: brivon-behavior record NAME";
        QTest::newRow("events") << QStringList{"events", "--help"} << "Usage: brivon-behavior events";
        QTest::newRow("common") << QStringList{"common", "--help"} << "Usage: brivon-behavior common get";
        QTest::newRow("common get") << QStringList{"common", "get", "--help"} << "Usage: brivon-behavior common get KEY";
        QTest::newRow("common set") << QStringList{"common", "set", "--help"} << "Usage: brivon-behavior common set KEY VALUE";
        QTest::newRow("paths") << QStringList{"paths", "--help"} << "Usage: brivon-behavior paths";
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
        const Result r = host({QStringLiteral("--version")});
        QCOMPARE(r.status, 0);
        QCOMPARE(r.out, QByteArray("brivon-behavior 1.0.0\n"));
    }

    // With a plain file where ~/.halvora should be, the library warns on standard
    // output without a line end; the program's own output still starts a line.
    void unusableStore_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("warnings");
        QTest::addColumn<QByteArray>("body"); // the rest of standard output; "<json>": the record
        QTest::newRow("info") << QStringList{"info"} << 0 << 1 << QByteArray("<json>");
        QTest::newRow("paths") << QStringList{"paths"} << 0 << 1
                               << QByteArray("install: /opt/brivon\nlog: /opt/brivon/usr/log/\n"
                                             "bin: /opt/brivon/usr/bin\n"
                                             "explorer: /opt/brivon/usr/bin/brivon-explorer\n"
                                             "ui: /opt/brivon/usr/bin/BrivonUI\n");
        QTest::newRow("events") << QStringList{"events"} << 0 << 1 << QByteArray();
        QTest::newRow("common get") << QStringList{"common", "get", "userName"} << 0 << 1 << QByteArray("\n");
        // The store and then the day directory.
        QTest::newRow("record") << QStringList{"record", "lost"} << 1 << 2 << QByteArray();
    }

    void unusableStore()
    {
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QFETCH(int, warnings);
        QFETCH(QByteArray, body);
        QVERIFY(BrivonTest::writeFile(m_home + QStringLiteral("/.halvora"), "not a directory"));
        const Result r = host(args);
        QCOMPARE(r.status, status);
        QByteArray rest = r.out;
        for (int i = 0; i < warnings; ++i) {
            const QByteArray line("Warning: Brivon User behavior directory can not be accessed!\n");
            QVERIFY2(rest.startsWith(line), r.out.constData());
            rest = rest.mid(line.size());
        }
        if (body == "<json>") {
            QJsonParseError error;
            QCOMPARE(QJsonDocument::fromJson(rest, &error).object().size(), 25);
            QCOMPARE(error.error, QJsonParseError::NoError);
        } else if (args.first() == QLatin1String("paths")) {
            QVERIFY2(rest.startsWith(body), rest.constData());
            QVERIFY(rest.contains("\nstore: " + QFile::encodeName(store()) + '\n'));
        } else {
            QCOMPARE(rest, body);
        }
        QCOMPARE(r.err.count('\n'), status == 0 ? 0 : 1);
    }

    void guiWithoutDisplay()
    {
        const Result r = host({QStringLiteral("--gui"), QStringLiteral("info")},
                              {QStringLiteral("DISPLAY"), QStringLiteral("WAYLAND_DISPLAY"),
                               QStringLiteral("QT_QPA_PLATFORM")});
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
        QTest::newRow("unknown command") << QStringList{"frobnicate"};
        QTest::newRow("record without name") << QStringList{"record"};
        QTest::newRow("record bad field") << QStringList{"record", "x", "novalue"};
        QTest::newRow("record empty key") << QStringList{"record", "x", "=v"};
        QTest::newRow("events bad date") << QStringList{"events", "2024-13-01"};
        QTest::newRow("events two dates") << QStringList{"events", "2024-01-01", "2024-01-02"};
        QTest::newRow("events bad option") << QStringList{"events", "--all"};
        QTest::newRow("common alone") << QStringList{"common"};
        QTest::newRow("common unknown") << QStringList{"common", "del", "k"};
        QTest::newRow("common get no key") << QStringList{"common", "get"};
        QTest::newRow("common set no value") << QStringList{"common", "set", "k"};
        QTest::newRow("common set key with equals") << QStringList{"common", "set", "a=b", "v"};
        QTest::newRow("info extra") << QStringList{"info", "x"};
        QTest::newRow("paths extra") << QStringList{"paths", "x"};
        QTest::newRow("version extra") << QStringList{"--version", "x"};
    }

    void usageErrors()
    {
        QFETCH(QStringList, args);
        const Result r = host(args);
        QCOMPARE(r.status, 2);
        QVERIFY(r.out.isEmpty());
        QVERIFY(r.err.startsWith("brivon-behavior: "));
        QVERIFY(r.err.endsWith('\n'));
        QCOMPARE(r.err.count('\n'), 1);
        QVERIFY(!QFileInfo::exists(store()));
    }
};

BRIVON_TEST_MAIN(TestUsrBehaviorHost)
#include "tst_usrbehavior_host.moc"
