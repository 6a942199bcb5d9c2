// SPDX-License-Identifier: LGPL-2.1-or-later
#include "recordingswitch_p.h"

#include "BrivonCommonSetting.h"
#include "testharness.h"

#include "behaviortestutil.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>
#include <vector>

using namespace BrivonPrivate::RecordingSwitch;

Q_DECLARE_METATYPE(BrivonPrivate::RecordingSwitch::Source)

class TestRecordingSwitch : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        QDir(BrivonTest::defaultStoreOf()).removeRecursively();
        QFile::remove(BrivonTest::settingsFileOf());
    }

    void parseSetting_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("setting");
        const int on = int(Setting::On);
        const int off = int(Setting::Off);
        const int unset = int(Setting::Unset);
        QTest::newRow("on") << "on" << on;
        QTest::newRow("TRUE") << "TRUE" << on;
        QTest::newRow("1 with blanks") << " 1 " << on;
        QTest::newRow("enabled") << "Enabled" << on;
        QTest::newRow("off") << "off" << off;
        QTest::newRow("No") << "No" << off;
        QTest::newRow("0") << "0" << off;
        QTest::newRow("disabled") << "disabled" << off;
        QTest::newRow("empty") << "" << unset;
        QTest::newRow("other") << "maybe" << unset;
        QTest::newRow("2") << "2" << unset;
    }
    void parseSetting()
    {
        QFETCH(QString, value);
        QTEST(int(BrivonPrivate::RecordingSwitch::parseSetting(value)), "setting");
    }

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
        QTest::newRow("DO_NOT_TRACK=0")
            << ""
            << "" << QByteArray("0") << QByteArray() << true << Source::Default;
        QTest::newRow("library variable")
            << ""
            << "on" << QByteArray() << QByteArray("1") << false << Source::LibraryVariable;
        QTest::newRow("system off named before the environment")
            << "off"
            << "" << QByteArray("1") << QByteArray("1") << false << Source::SystemFile;
        QTest::newRow("unreadable words of the user and the environment say nothing")
            << ""
            << "sometimes" << QByteArray("x") << QByteArray() << true << Source::Default;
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
        const SystemSwitch systemSwitch = system.isEmpty()
            ? SystemSwitch()
            : parseSystemFile("[behavior]\nRecording=" + system.toUtf8() + "\n");
        const Decision decision = decide({ systemSwitch, user, doNotTrack, library });
        QTEST(decision.enabled, "enabled");
        QTEST(decision.source, "source");
    }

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
        for (const char *name : { "uname", "lscpu", "udevadm", "lspci" })
            tools.emplace_back(new BrivonTest::FakeToolRecorder(QLatin1String(name)));

        QString program = QStringLiteral(BRIVON_CHILD_PATH);
        QStringList args { QStringLiteral("record"), QStringLiteral("3"), QStringLiteral("100") };
        QTemporaryDir etc;
        if (!systemFile.isEmpty()) {
            BRIVON_REQUIRE_NAMESPACE();
            const QString file = etc.filePath(QStringLiteral("usr-behavior.conf"));
            QVERIFY(BrivonTest::writeFile(file, systemFile));
            args = QStringList { QStringLiteral("--put"), QLatin1String(systemFilePath), file,
                QStringLiteral("--"), program }
                + args;
            program = BrivonTest::nsrunPath();
        }
        int rc = -1;
        const QByteArray out = BrivonTest::runChild(program, args, &rc, environment);
        QCOMPARE(rc, 0);
        const QMap<QString, QString> seen = BehaviorTest::childFacts(out);
        QCOMPARE(seen.value("written"), records ? QStringLiteral("3") : QStringLiteral("0"));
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
        QCOMPARE(anyTool, records);
        // Not recording, no machine-UUID store is written either.
        QCOMPARE(QFileInfo::exists(BrivonTest::homeDir() + QStringLiteral("/.brivon/.uuid_config")),
            records);
        QFile::remove(BrivonTest::homeDir() + QStringLiteral("/.brivon/.uuid_config"));
    }
};

BRIVON_TEST_MAIN(TestRecordingSwitch)
#include "tst_recordingswitch.moc"
