// SPDX-License-Identifier: LGPL-2.1-or-later
#include "ComputerInfo.h"
#include "parse/audiolisting_p.h"

#include "freshprocess.h"
#include "testharness.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <memory>
#include <vector>

// Audio devices: the pacmd sink listing and the arecord device listing parsed from
// fixture text, the builders with fake pacmd and arecord tools on PATH, and the cached
// choice of source on a plain machine and on a UOS machine with a Kirin processor.
namespace {

// Keys come out in QMap's sorted order whatever order they were inserted in, so the expected
// strings in the tables must list them sorted: "active port" before "flags". Values of one key are
// joined with "|", and an empty map gives "{}".
QString describe(const QMap<QString, QStringList> &map)
{
    QStringList entries;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        entries << it.key() + QLatin1String("=[") + it.value().join(QLatin1Char('|'))
                + QLatin1Char(']');
    return QLatin1Char('{') + entries.join(QLatin1String("; ")) + QLatin1Char('}');
}

// A default sink starts with "*", any other with "-". The three map texts go in through one
// multi-argument arg() call, which substitutes them in a single pass, so a "%" followed by a digit
// inside a listing value is not taken for a placeholder.
QString describe(const AudioDvice_PacmdSink &sink)
{
    return QStringLiteral("%1 %2 attributes%3 properties%4 ports%5")
        .arg(sink.isDefault ? QStringLiteral("*") : QStringLiteral("-"))
        .arg(sink.index)
        .arg(describe(sink.attributes), describe(sink.properties), describe(sink.ports));
}

// One string per sink, so a failed QCOMPARE names the index of the first sink that differs.
QStringList describe(const QList<AudioDvice_PacmdSink> &sinks)
{
    QStringList out;
    for (const AudioDvice_PacmdSink &sink : sinks)
        out << describe(sink);
    return out;
}

// Flattens each device to "card index|card name|device index|device name", the form used by every
// expected device list below.
QStringList describe(const QList<AudioDevice> &devices)
{
    QStringList out;
    for (const AudioDevice &d : devices)
        out << QStringLiteral("%1|%2|%3|%4")
                   .arg(d.cardIndex)
                   .arg(d.cardName)
                   .arg(d.deviceIndex)
                   .arg(d.deviceName);
    return out;
}

// The flattened form of a default-constructed AudioDevice. The builders return one such entry when
// their tool yields nothing, whereas the parsers return an empty list; the tests below keep the
// two apart.
const QString placeholder = QStringLiteral("0|None|0|None");

QString fixture(const char *name)
{
    return BrivonTest::fixturePath(QLatin1String("audio/") + QLatin1String(name));
}

// Gives the parsers the decoded contents, while fixture() gives the path that a fake tool prints
// from.
QString fixtureText(const char *name)
{
    return QString::fromUtf8(BrivonTest::readFile(fixture(name)));
}

// A tool that records its arguments and locale, prints a file and ends with `tail`.
std::unique_ptr<BrivonTest::FakeToolRecorder> fakeAudioTool(
    const QString &name, const QString &output, const QByteArray &tail = "exit 0")
{
    auto tool = std::make_unique<BrivonTest::FakeToolRecorder>(name, tail);
    // Recording LC_ALL is what puts the "LC_ALL=C" prefix in callLines(), which
    // devicesFromArecord() checks.
    tool->recordEnvironment({ QStringLiteral("LC_ALL") }).printFile(output);
    return tool;
}

// The names keep both the short form and the bracketed long form, as they stand between the colon
// and the comma or line end.
const QStringList fixtureArecordDevices = {
    QStringLiteral("0|PCH [HDA Intel PCH]|0|ALC3234 Analog [ALC3234 Analog]"),
    QStringLiteral("1|Device [USB PnP Sound Device]|2|USB Audio [USB Audio]"),
};

// Card name and device number come from the ALSA properties; the device name is the active port's
// description, cut before its parenthesised details. It stays "None" for the second sink, because
// only a port found in the ports map can supply a name.
const QStringList fixturePacmdDevices = {
    QStringLiteral("0|HDA Intel HDMI|3|HDMI / DisplayPort"),
    QStringLiteral("1|HDA Intel PCH|0|None"),
};

} // namespace

// The device list is cached for the whole process, and QtTest runs these slots one after another
// in that process. Tests that depend on an unfilled cache therefore start a process of their own;
// the others call a builder directly first, which overwrites whatever an earlier test left behind.
class TestComputerInfoAudio : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void defaultDeviceIsThePlaceholder()
    {
        QCOMPARE(describe(QList<AudioDevice> { AudioDevice() }), QStringList { placeholder });
        const AudioDvice_PacmdSink sink;
        QCOMPARE(describe(sink), QStringLiteral("- 0 attributes{} properties{} ports{}"));
    }

    void sinkListingFixture()
    {
        const QList<AudioDvice_PacmdSink> sinks
            = BrivonPrivate::parsePacmdSinks(fixtureText("pacmd-list-sinks"));
        // A failed QCOMPARE returns from the test, so the at() calls below are not reached with
        // too few sinks.
        QCOMPARE(sinks.size(), 2);
        const AudioDvice_PacmdSink &hdmi = sinks.at(0);
        const AudioDvice_PacmdSink &analog = sinks.at(1);

        QCOMPARE(hdmi.isDefault, false);
        QCOMPARE(hdmi.index, 0);
        QCOMPARE(analog.isDefault, true);
        QCOMPARE(analog.index, 1);

        // The balance line below the volume line continues the volume key.
        QCOMPARE(hdmi.attributes.value(QStringLiteral("volume")),
            (QStringList {
                QStringLiteral(
                    "front-left: 65536 / 100% / 0.00 dB,   front-right: 65536 / 100% / 0.00 dB"),
                QStringLiteral("balance 0.00") }));
        QCOMPARE(hdmi.attributes.value(QStringLiteral("channel map")),
            (QStringList { QStringLiteral("front-left,front-right"), QStringLiteral("Stereo") }));
        // The angle brackets that pacmd prints around names are removed; in the card value below
        // they are removed from the middle of the text too.
        QCOMPARE(hdmi.attributes.value(QStringLiteral("name")),
            QStringList { QStringLiteral("alsa_output.pci-0000_00_03.0.hdmi-stereo") });
        QCOMPARE(hdmi.attributes.value(QStringLiteral("card")),
            QStringList { QStringLiteral("0 alsa_card.pci-0000_00_03.0") });
        QCOMPARE(hdmi.attributes.value(QStringLiteral("active port")),
            QStringList { QStringLiteral("hdmi-output-0") });
        // The index line and the block headings steer the parser and must not turn up as
        // attributes, with or without the default sink's asterisk. The key doubles as the failure
        // message.
        for (const char *key : { "index", "* index", "properties", "ports" }) {
            QVERIFY2(!hdmi.attributes.contains(QLatin1String(key)), key);
            QVERIFY2(!analog.attributes.contains(QLatin1String(key)), key);
        }

        QCOMPARE(hdmi.properties.value(QStringLiteral("alsa.card_name")),
            QStringList { QStringLiteral("HDA Intel HDMI") });
        QCOMPARE(hdmi.properties.value(QStringLiteral("alsa.device")),
            QStringList { QStringLiteral("3") });
        // A quoted value holding a colon is split at that colon.
        QCOMPARE(hdmi.properties.value(QStringLiteral("device.bus_path = \"pci-0000")),
            QStringList { QStringLiteral("00:03.0") });
        // The colon wins over " = " as separator, so the line never yields the plain key.
        QVERIFY(!hdmi.properties.contains(QStringLiteral("device.bus_path")));
        // The port's own properties join the sink's.
        QCOMPARE(hdmi.properties.value(QStringLiteral("device.icon_name")),
            (QStringList { QStringLiteral("audio-card-pci"), QStringLiteral("video-display") }));
        QCOMPARE(describe(hdmi.ports),
            QStringLiteral("{hdmi-output-0=[HDMI / DisplayPort (priority 5900, latency offset 0 "
                           "usec, available: yes)]}"));

        // After the first port's properties block the next port is read as a property.
        QCOMPARE(describe(analog.ports),
            QStringLiteral("{analog-output-speaker=[Speakers (priority 10000, latency offset 0 "
                           "usec, available: unknown)]}"));
        QCOMPARE(analog.properties.value(QStringLiteral("analog-output-headphones")),
            QStringList { QStringLiteral(
                "Headphones (priority 9900, latency offset 0 usec, available: no)") });
        // One value from the sink and one from each of its two ports, in listing order: repeated
        // keys append and do not overwrite.
        QCOMPARE(analog.properties.value(QStringLiteral("device.icon_name")),
            (QStringList { QStringLiteral("audio-card-pci"), QStringLiteral("audio-speakers"),
                QStringLiteral("audio-headphones") }));
    }

    void parsePacmdSinks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("sinks");

        QTest::newRow("no sink") << QStringLiteral("0 sink(s) available.\n") << QStringList();
        QTest::newRow("empty output") << QString() << QStringList();
        // Nothing is collected until an index line opens a sink, so the early name and the card
        // number 7 are lost.
        QTest::newRow("lines before the first sink")
            << QStringLiteral("name: early\nalsa.card = \"7\"\nindex: 4\n\tname: <s>\n")
            << QStringList { QStringLiteral("- 4 attributes{name=[s]} properties{} ports{}") };
        // Sink 0 carries the asterisk but has no attribute line before sink 1 opens. It is dropped
        // along with its default mark, which does not pass to sink 1.
        QTest::newRow("sink without attributes is dropped")
            << QStringLiteral("  * index: 0\n    index: 1\n\tstate: IDLE\n")
            << QStringList { QStringLiteral("- 1 attributes{state=[IDLE]} properties{} ports{}") };
        // "x" converts to 0 and still opens a sink, and the asterisk still counts.
        QTest::newRow("index keys in any case, index not a number")
            << QStringLiteral("  * INDEX: x\n\tmuted: no\n    Index: 12\n\tmuted: yes\n")
            << QStringList { QStringLiteral("* 0 attributes{muted=[no]} properties{} ports{}"),
                   QStringLiteral("- 12 attributes{muted=[yes]} properties{} ports{}") };
        // "flags" occurs twice and gives [A|B]. "more" has no separator, so it is appended to the
        // last key, giving a=[1|more]; "cont" does the same for port p. The "active port" line
        // ends the ports block and is an attribute again.
        QTest::newRow("repeated key and continuation in each block")
            << QStringLiteral("index: 2\n\tflags: A\n\tflags: B\n\tproperties:\n\t\ta = \"<1>\"\n"
                              "\t\tmore\n\tports:\n\t\tp: P (x)\n\t\tcont\n\tactive port: <p>\n")
            << QStringList { QStringLiteral("- 2 attributes{active port=[p]; flags=[A|B]} "
                                            "properties{a=[1|more]} ports{p=[P (x)|cont]}") };
        // Brackets are removed wherever they stand, in keys as well as values: "<dr<iver>" becomes
        // "driver", and the quoted "<x>" with its trailing blank becomes "x".
        QTest::newRow("brackets and quotes")
            << QStringLiteral("index: 3\n\t<dr<iver>: \"<x>\" \n")
            << QStringList { QStringLiteral("- 3 attributes{driver=[x]} properties{} ports{}") };
    }

    void parsePacmdSinks()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, sinks);
        QCOMPARE(describe(BrivonPrivate::parsePacmdSinks(text)), sinks);
    }

    void devicesFromSinks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("devices");

        QTest::newRow("fixture") << fixtureText("pacmd-list-sinks") << fixturePacmdDevices;
        // The state line keeps the sink from being dropped, so it still yields a device, with
        // every field at its default.
        QTest::newRow("sink without ALSA properties or ports")
            << QStringLiteral("index: 0\n\tstate: IDLE\n") << QStringList { placeholder };
        // Without a parenthesis there is nothing to cut, and the whole description is the name.
        // The active port line is also the attribute that keeps this sink.
        QTest::newRow("port description without details")
            << QStringLiteral("index: 0\n\tports:\n\t\tout: Line Out\n\tactive port: <out>\n")
            << QStringList { QStringLiteral("0|None|0|Line Out") };
        QTest::newRow("active port that is not listed")
            << QStringLiteral("index: 0\n\tports:\n\t\tout: Line Out\n\tactive port: <other>\n")
            << QStringList { placeholder };
        // Each number is converted by itself: card "x" falls back to 0 while device "2" and the
        // card name are kept.
        QTest::newRow("card numbers that are no numbers") << QStringLiteral(
            "index: 0\n\tstate: IDLE\n\tproperties:\n\t\talsa.card = \"x\"\n\t\talsa.device = "
            "\"2\"\n"
            "\t\talsa.card_name = \"Card\"\n") << QStringList { QStringLiteral("0|Card|2|None") };
    }

    // Rows are listing text and not built sinks, so a change in parsePacmdSinks() can fail here as
    // well.
    void devicesFromSinks()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, devices);
        QCOMPARE(
            describe(BrivonPrivate::audioDevicesFromSinks(BrivonPrivate::parsePacmdSinks(text))),
            devices);
    }

    void parseArecordDevices_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("devices");

        QTest::newRow("two capture devices") << fixtureText("arecord-l") << fixtureArecordDevices;
        QTest::newRow("no capture device") << fixtureText("arecord-l-none") << QStringList();
        // Only the first colon after the device number separates; later ones belong to the name,
        // so "A: B [C]" stays whole.
        QTest::newRow("device name holding a colon")
            << QStringLiteral("card 3: X [Y], device 4: A: B [C]\n")
            << QStringList { QStringLiteral("3|X [Y]|4|A: B [C]") };
        // A device line needs both separators. The first two lines have a colon but no comma, the
        // last a comma but no colon, and the result is an empty list without a placeholder.
        QTest::newRow("lines without a comma or a colon")
            << QStringLiteral("card 1: PCH [HDA Intel PCH]\n  Subdevices: 1/1\nnothing, here\n")
            << QStringList();
    }

    void parseArecordDevices()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, devices);
        QCOMPARE(describe(BrivonPrivate::parseArecordDevices(text)), devices);
    }

    void sinkListFromPacmd()
    {
        const auto pacmd = fakeAudioTool(QStringLiteral("pacmd"), fixture("pacmd-list-sinks"));
        const QList<AudioDvice_PacmdSink> sinks = ComputerInfo::getAudioPacmdSinkList();
        QCOMPARE(describe(sinks),
            describe(BrivonPrivate::parsePacmdSinks(fixtureText("pacmd-list-sinks"))));
        // Guards the comparison above, which would also hold if both sides were empty.
        QCOMPARE(sinks.size(), 2);
        // value(0) gives an empty list if the tool never ran, so that case fails the comparison
        // and does not read out of range.
        QCOMPARE(pacmd->callArguments().value(0), QStringList { QStringLiteral("list-sinks") });
    }

    void devicesFromPacmd_data()
    {
        QTest::addColumn<QString>("listing");
        QTest::addColumn<QStringList>("devices");
        QTest::newRow("two sinks") << fixture("pacmd-list-sinks") << fixturePacmdDevices;
        // The arecord text serves as a listing in which no sink is found.
        QTest::newRow("no sink") << fixture("arecord-l-none") << QStringList { placeholder };
        // An empty path tells the test to install no fake tool.
        QTest::newRow("no pacmd") << QString() << QStringList { placeholder };
    }

    void devicesFromPacmd()
    {
        QFETCH(QString, listing);
        QFETCH(QStringList, devices);
        // Held in a local so that the recorder lives until the end of the row.
        const auto pacmd
            = listing.isEmpty() ? nullptr : fakeAudioTool(QStringLiteral("pacmd"), listing);
        QCOMPARE(describe(ComputerInfo::getAudioDeviceList_fromPacmd()), devices);
        // Must come after the direct build: it checks that the build above also replaced the
        // cached list.
        QCOMPARE(describe(ComputerInfo::getAudioDeviceList()), devices);
    }

    void devicesFromArecord_data()
    {
        QTest::addColumn<QString>("listing");
        QTest::addColumn<QByteArray>("tail");
        QTest::addColumn<QStringList>("devices");
        QTest::newRow("two devices")
            << fixture("arecord-l") << QByteArray("exit 0") << fixtureArecordDevices;
        QTest::newRow("no device")
            << fixture("arecord-l-none") << QByteArray("exit 0") << QStringList { placeholder };
        // The listing is printed in full here and in the crash row, yet a run that does not end
        // with exit code 0 counts as no answer.
        QTest::newRow("exit code 1")
            << fixture("arecord-l") << QByteArray("exit 1") << QStringList { placeholder };
        // $$ is the shell's own process id, so the tool itself dies from the signal after
        // printing.
        QTest::newRow("crash") << fixture("arecord-l") << QByteArray("kill -SEGV $$")
                               << QStringList { placeholder };
        QTest::newRow("no arecord") << QString() << QByteArray() << QStringList { placeholder };
    }

    void devicesFromArecord()
    {
        QFETCH(QString, listing);
        QFETCH(QByteArray, tail);
        QFETCH(QStringList, devices);
        const auto arecord
            = listing.isEmpty() ? nullptr : fakeAudioTool(QStringLiteral("arecord"), listing, tail);
        const QByteArray savedLocale = qgetenv("LC_ALL");
        // A foreign locale in the test's environment shows that the builder sets LC_ALL=C for the
        // tool itself and does not merely inherit it.
        qputenv("LC_ALL", "fr_FR.UTF-8");
        const QList<AudioDevice> built = ComputerInfo::getAudioDeviceList_fromArecord();
        // Restored before the first QCOMPARE, since a failing one returns at once and would leave
        // the French locale to later tests.
        qputenv("LC_ALL", savedLocale);
        QCOMPARE(describe(built), devices);
        QCOMPARE(describe(ComputerInfo::getAudioDeviceList()), devices);
        // There is no recorder in the row without a tool. Exactly one line also shows that
        // getAudioDeviceList() above answered from the cache.
        if (arecord)
            QCOMPARE(arecord->callLines(), QStringList { QStringLiteral("LC_ALL=C -l") });
    }

    // The device lines printed before the limit are no answer: the tool is killed
    // there, and the list is the placeholder of a tool that found nothing.
    void slowArecordIsKilledAtItsTimeLimit()
    {
        // exec keeps the shell's process id, so the number in the file is that of the sleep that
        // has to be killed. Seven seconds lies beyond the upper bound below, so merely waiting for
        // the tool to end would fail.
        const auto arecord = fakeAudioTool(QStringLiteral("arecord"), fixture("arecord-l"),
            "echo $$ > \"$HOME/arecord-pid\"; exec sleep 7");
        QElapsedTimer timer;
        timer.start();
        const QList<AudioDevice> built = ComputerInfo::getAudioDeviceList_fromArecord();
        const qint64 elapsed = timer.elapsed();
        // The lower bound shows that the tool was given its time, the upper one that it was cut
        // off before its sleep ended.
        QVERIFY2(elapsed >= 4900 && elapsed < 6500, qPrintable(QString::number(elapsed)));
        QCOMPARE(describe(built), QStringList { placeholder });
        QVERIFY(BrivonTest::childIsGone(BrivonTest::homeDir() + QStringLiteral("/arecord-pid")));
    }

    void listIsBuiltOnceFromArecord()
    {
        // Earlier tests have already filled this process's cache, which would hide the first
        // build.
        BRIVON_RUN_IN_OWN_PROCESS();
        // The choice of source depends on this; on such a machine pacmd would be asked and the
        // counts below would not hold.
        QVERIFY(!ComputerInfo::isComputer_UOS_Kirin());
        const auto arecord = fakeAudioTool(QStringLiteral("arecord"), fixture("arecord-l-none"));
        const auto pacmd = fakeAudioTool(QStringLiteral("pacmd"), fixture("pacmd-list-sinks"));
        QCOMPARE(describe(ComputerInfo::getAudioDeviceList()), QStringList { placeholder });
        QCOMPARE(describe(ComputerInfo::getAudioDeviceList()), QStringList { placeholder });
        // A placeholder result is cached like any other: finding no device does not make the
        // second call run arecord again.
        QCOMPARE(arecord->calls(), 1);
        // pacmd has two sinks to offer here, but it is not a fallback for an empty arecord
        // listing.
        QVERIFY(!pacmd->anyRun());

        // A direct build from the other source becomes the cached list.
        QCOMPARE(describe(ComputerInfo::getAudioDeviceList_fromPacmd()), fixturePacmdDevices);
        QCOMPARE(describe(ComputerInfo::getAudioDeviceList()), fixturePacmdDevices);
        // Both counts stay at one: reading the replaced list runs neither tool again.
        QCOMPARE(arecord->calls(), 1);
        QCOMPARE(pacmd->calls(), 1);
    }

    void concurrentFirstCallsBuildTheListOnce()
    {
        BRIVON_RUN_IN_OWN_PROCESS();
        // Slow enough that every thread asks while the first build is still running.
        const BrivonTest::FakeToolRecorder arecord(QStringLiteral("arecord"),
            "sleep 0.5\ncat '" + QFile::encodeName(fixture("arecord-l")) + "'");
        // Sized before the threads are made and never resized, so the references they capture stay
        // valid. Each thread writes only its own element, so no lock is needed.
        std::vector<QStringList> seen(4);
        std::vector<std::unique_ptr<QThread>> threads;
        for (QStringList &result : seen) {
            threads.emplace_back(QThread::create(
                [&result]() { result = describe(ComputerInfo::getAudioDeviceList()); }));
        }
        // Started in a loop of their own, after all are created, to bring the first calls close
        // together.
        for (const auto &thread : threads)
            thread->start();
        // The results may be read only once every thread has finished. The 30 second limit turns a
        // deadlock in the cache into a failure instead of an endless run.
        for (const auto &thread : threads)
            QVERIFY(thread->wait(30000));
        for (const QStringList &result : seen)
            QCOMPARE(result, fixtureArecordDevices);
        QCOMPARE(arecord.calls(), 1);
    }

    void listIsBuiltOnceFromPacmdOnUosKirin()
    {
        // A UOS machine with a Kirin processor.
        BRIVON_RUN_ON_MACHINE({ QStringLiteral("--put"), QStringLiteral("/etc/os-release"),
            BrivonTest::fixturePath(QStringLiteral("os/os-release-uos")), QStringLiteral("--hide"),
            QStringLiteral("/etc/lsb-release"), QStringLiteral("--bind"),
            BrivonTest::fixturePath(QStringLiteral("cpu/cpuinfo-kirin")),
            QStringLiteral("/proc/cpuinfo") });
        // Confirms that the replaced system files took effect before the choice of source is
        // judged. lsb-release is hidden because a name found there takes precedence over
        // os-release.
        QVERIFY(ComputerInfo::isComputer_UOS_Kirin());
        const auto arecord = fakeAudioTool(QStringLiteral("arecord"), fixture("arecord-l"));
        const auto pacmd = fakeAudioTool(QStringLiteral("pacmd"), fixture("pacmd-list-sinks"));
        QCOMPARE(describe(ComputerInfo::getAudioDeviceList()), fixturePacmdDevices);
        QCOMPARE(describe(ComputerInfo::getAudioDeviceList()), fixturePacmdDevices);
        QCOMPARE(pacmd->calls(), 1);
        // arecord would have had two devices to report, so its silence shows that the machine type
        // alone decided the source.
        QVERIFY(!arecord->anyRun());
    }
};

BRIVON_TEST_MAIN(TestComputerInfoAudio)
#include "tst_computerinfo_audio.moc"
