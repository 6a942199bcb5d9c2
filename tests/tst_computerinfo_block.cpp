// SPDX-License-Identifier: LGPL-2.1-or-later
#include "testharness.h"

#include "probeclient.h"

#include <QDir>
#include <QTemporaryDir>

#include <memory>

using Devices = QMap<QString, QByteArray>; // kernel name -> udev property lines

// Block devices and the disk fingerprint on made-up machines: a directory of device
// names bound over /sys/block and a fake udevadm answering from property files.
class TestComputerInfoBlock : public QObject
{
    Q_OBJECT

    QTemporaryDir m_files;
    // Raised once per machine() call, so each machine gets a directory of its own and no device
    // names of an earlier row show up in a later listing.
    int m_serial = 0;
    // Belongs to the latest machine() call. A test reads the calls from it after the run and must
    // not build a second machine first, or the log it wants is gone.
    std::unique_ptr<BrivonTest::FakeToolRecorder> m_udev;

    // Builds the machine on disk, swaps in a matching udevadm and returns the arguments that put
    // the directory in place for runInNamespace(). An empty map still gives an existing, empty
    // directory.
    QStringList machine(const Devices &devices)
    {
        const QString base = m_files.filePath(QString::number(++m_serial));
        const QString sysBlock = base + QStringLiteral("/sys-block");
        const QString props = base + QStringLiteral("/props");
        QDir().mkpath(sysBlock);
        QDir().mkpath(props);
        // The entry in sysBlock stays empty because its name is what counts. The properties go to
        // a separate directory, where the script finds them under the same name.
        for (auto it = devices.cbegin(); it != devices.cend(); ++it) {
            BrivonTest::writeFile(sysBlock + QLatin1Char('/') + it.key(), QByteArray());
            BrivonTest::writeFile(props + QLatin1Char('/') + it.key(), it.value());
        }
        // The old recorder goes first, since it removes the tool of that name.
        m_udev.reset();
        // The script accepts one form of call, "info -q property" with a path: other options end
        // with 2, a path without a name or without a property file with 4. For /dev/sda it strips
        // /dev/ and prints props/sda. A path that does not start with /dev/ keeps its full text as
        // the name.
        m_udev = std::make_unique<BrivonTest::FakeToolRecorder>(QStringLiteral("udevadm"),
            "[ \"$1 $2 $3\" = 'info -q property' ] || exit 2\n"
            "name=${4#/dev/}\n"
            "[ -n \"$name\" ] && [ -f '"
                + props.toLocal8Bit()
                + "'/\"$name\" ] || exit 4\n"
                  "cat '"
                + props.toLocal8Bit() + "'/\"$name\"");
        // Mind the order: --bind takes the source before the target, --put the target before the
        // source.
        return { QStringLiteral("--bind"), sysBlock, QStringLiteral("/sys/block"),
            QStringLiteral("--put"), QStringLiteral("/opt/brivon/usr/bin/hoistrun"),
            ProbeClient::hoistrunStandIn() };
    }

    // Lets the sha224sum tool work out the digest, so the expected value does not come from the
    // code under test. The second "sh" fills $0 and the text arrives as $1; printf %s adds no
    // newline and leaves percent signs in the text alone.
    static QString sha224sum(const QByteArray &text)
    {
        int rc = -1;
        const QByteArray out = BrivonTest::runChild(QStringLiteral("sh"),
            { QStringLiteral("-c"), QStringLiteral("printf %s \"$1\" | sha224sum"),
                QStringLiteral("sh"), QString::fromUtf8(text) },
            &rc);
        // A SHA-224 digest is 28 bytes, thus 56 hex digits; the file name column after it is cut
        // off. A failed run gives an empty string, which the size check in fingerprint() catches.
        return rc == 0 ? QString::fromLatin1(out.left(56)) : QString();
    }

    // Property lines of an ATA disk. An empty serial leaves out the ID_SERIAL line altogether
    // instead of writing it without a value. The extra lines go last and need their own newlines.
    static QByteArray disk(
        const QByteArray &name, const QByteArray &serial, const QByteArray &extra = {})
    {
        return "DEVPATH=/devices/pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0/block/"
            + name + "\nDEVNAME=/dev/" + name
            + "\nDEVTYPE=disk\nMAJOR=8\nMINOR=0\nSUBSYSTEM=block\n"
            + (serial.isEmpty() ? QByteArray() : "ID_SERIAL=" + serial + "\n") + "ID_BUS=ata\n"
            + extra;
    }

    // A machine with everything the filters care about.
    static Devices mixedMachine()
    {
        // The entries differ in what should drop them: nvme0n1 has no MAJOR, sdb is USB by its
        // ID_BUS, usbdisk0 has no bus and shows USB in its name alone. vda passes the filters but
        // has no serial. The expected lists, the query counts and the index in recordFields()
        // depend on this set.
        return {
            { "loop0",
                "DEVPATH=/devices/virtual/block/loop0\nDEVNAME=/dev/"
                "loop0\nDEVTYPE=disk\nMAJOR=7\nMINOR=0\n"
                "ID_SERIAL=LOOPSERIAL\n" },
            { "nvme0n1", "DEVNAME=/dev/nvme0n1\nDEVTYPE=disk\nMINOR=0\nID_SERIAL=NO-MAJOR\n" },
            { "sda", disk("sda", "WDC_WD10EZEX_WD-WCC6Y1", "ID_MODEL=WDC=WD10EZEX\n") },
            { "sdb",
                "DEVNAME=/dev/"
                "sdb\nDEVTYPE=disk\nMAJOR=8\nMINOR=16\nID_BUS=usb\nID_SERIAL=USB-STICK\n" },
            { "sr0",
                "DEVNAME=/dev/"
                "sr0\nDEVTYPE=disk\nMAJOR=11\nMINOR=0\nID_CDROM=1\nID_BUS=ata\nID_SERIAL=DVD-"
                "RW\n" },
            { "usbdisk0",
                "DEVNAME=/dev/usbdisk0\nDEVTYPE=disk\nMAJOR=259\nMINOR=3\nID_SERIAL=NAMED-USB\n" },
            { "vda", "DEVNAME=/dev/vda\nDEVTYPE=disk\nMAJOR=254\nMINOR=0\n" },
        };
    }

private Q_SLOTS:
    void fingerprint_data()
    {
        QTest::addColumn<Devices>("devices");
        QTest::addColumn<QByteArray>("hashed");
        QTest::addColumn<int>("queries"); // udev queries per fingerprint; none for the bare /dev/
        // The blank after the serial is part of the hashed text; the last serial has one too.
        QTest::newRow("one disk") << Devices { { "sda", disk("sda", "S1") } } << QByteArray("S1 ")
                                  << 1;
        QTest::newRow("two disks in listing order")
            << Devices { { "sda", disk("sda", "SER-A") }, { "sdb", disk("sdb", "SER-B") } }
            << QByteArray("SER-A SER-B ") << 2;
        // Together with the row above this shows that the serials are joined by device order and
        // not sorted: SER-B comes first because sda holds it.
        QTest::newRow("two disks swapped")
            << Devices { { "sda", disk("sda", "SER-B") }, { "sdb", disk("sdb", "SER-A") } }
            << QByteArray("SER-B SER-A ") << 2;
        // Seven names, five queries: loop0 and usbdisk0 go by name. Of the five answers, nvme0n1
        // falls for its missing MAJOR, sdb for its bus, and vda has no serial to add, which leaves
        // two serials.
        QTest::newRow("loop and USB left out, optical drive kept")
            << mixedMachine() << QByteArray("WDC_WD10EZEX_WD-WCC6Y1 DVD-RW ") << 5;
        // The disk is queried but adds nothing, so the result is the digest of an empty text, not
        // an empty string.
        QTest::newRow("no serial at all")
            << Devices { { "vda", disk("vda", "") } } << QByteArray() << 1;
        QTest::newRow("no device") << Devices() << QByteArray() << 0;
    }
    void fingerprint()
    {
        QFETCH(Devices, devices);
        QFETCH(QByteArray, hashed);
        const QString expected = sha224sum(hashed);
        // Stops the row if the tool failed, before an empty expected value can be compared with
        // the answer.
        QCOMPARE(expected.size(), 56);
        const ProbeClient::Result r = ProbeClient::runInNamespace(
            machine(devices), { QStringLiteral("fingerprint"), QStringLiteral("fingerprint") });
        PROBE_REQUIRE(r);
        QCOMPARE(r.text(0), expected);
        // Nothing is cached: the second answer asks udev again.
        QCOMPARE(r.text(1), expected);
        QFETCH(int, queries);
        // Both requests count, so the mixed machine must log ten calls.
        QCOMPARE(m_udev->calls(), 2 * queries);
    }

    void list_data()
    {
        QTest::addColumn<int>("mask");
        QTest::addColumn<QStringList>("names");
        // Devices udev was asked about: never the bare /dev/ that ends the names.
        QTest::addColumn<QStringList>("queried");
        // Lacks nvme0n1, which everyPath has: its missing MAJOR shows in udev's answer, so it is
        // queried first and dropped afterwards.
        const QStringList all
            = { "/dev/loop0", "/dev/sda", "/dev/sdb", "/dev/sr0", "/dev/usbdisk0", "/dev/vda" };
        const QStringList everyPath = { "/dev/loop0", "/dev/nvme0n1", "/dev/sda", "/dev/sdb",
            "/dev/sr0", "/dev/usbdisk0", "/dev/vda" };
        QTest::newRow("0: no filter, devices without MAJOR dropped") << 0 << all << everyPath;
        QTest::newRow("2 equals 0") << 2 << all << everyPath;
        QTest::newRow("16 equals 0") << 16 << all << everyPath;
        QTest::newRow("1 is not tested") << 1 << all << everyPath;
        // mid(1) takes off the leading /dev/loop0, so a query for the loop device would fail the
        // row.
        QTest::newRow("4: loop devices, before the query")
            << 4 << QStringList { "/dev/sda", "/dev/sdb", "/dev/sr0", "/dev/usbdisk0", "/dev/vda" }
            << QStringList(everyPath.mid(1));
        // sdb stays among the queried paths although mask 8 drops it from the result, since its
        // bus is known from the answer alone.
        QStringList noUsbName = everyPath;
        noUsbName.removeOne(QStringLiteral("/dev/usbdisk0"));
        QTest::newRow("8: USB by bus after the query, by name before")
            << 8 << QStringList { "/dev/loop0", "/dev/sda", "/dev/sr0", "/dev/vda" } << noUsbName;
        // 28 is 4 + 8 + 16. As 16 changes nothing, the result is that of 4 and 8 together: two
        // names skipped before the query, sdb after it, five queries as in the fingerprint.
        QTest::newRow("28: the fingerprint's mask")
            << 28 << QStringList { "/dev/sda", "/dev/sr0", "/dev/vda" }
            << QStringList(noUsbName.mid(1));
    }
    void list()
    {
        QFETCH(int, mask);
        QFETCH(QStringList, names);
        QFETCH(QStringList, queried);
        const ProbeClient::Result r = ProbeClient::runInNamespace(
            machine(mixedMachine()), { QStringLiteral("blockList:%1").arg(mask) });
        PROBE_REQUIRE(r);
        QStringList got;
        const QJsonArray devices = r.at(0).toArray();
        for (const QJsonValue &v : devices)
            got << v.toObject().value(QStringLiteral("name")).toString();
        // Compared unsorted: the records must come in listing order, whatever order the queries
        // finish in.
        QCOMPARE(got, names);
        // The queries run together, so they reach the log in any order.
        QStringList expectedLog;
        for (const QString &q : queried)
            expectedLog << QStringLiteral("info -q property ") + q;
        expectedLog.sort();
        QStringList log = m_udev->callLines();
        log.sort();
        // Comparing whole lists also catches a path that is asked twice or with other options.
        QCOMPARE(log, expectedLog);
    }

    void recordFields()
    {
        const ProbeClient::Result r = ProbeClient::runInNamespace(
            machine(mixedMachine()), { QStringLiteral("blockList:0") });
        PROBE_REQUIRE(r);
        // Index 1 is sda because loop0 comes first and nvme0n1 is dropped. A new device in
        // mixedMachine() that is listed before sda would shift it.
        const QJsonObject sda = r.at(0).toArray().at(1).toObject();
        QCOMPARE(sda.value("name").toString(), QStringLiteral("/dev/sda"));
        QCOMPARE(sda.value("serial").toString(), QStringLiteral("WDC_WD10EZEX_WD-WCC6Y1"));
        QCOMPARE(sda.value("major").toString(), QStringLiteral("8"));
        QCOMPARE(sda.value("minor").toString(), QStringLiteral("0"));
        QCOMPARE(sda.value("bus").toString(), QStringLiteral("ata"));
        QCOMPARE(sda.value("type").toString(), QStringLiteral("disk"));
        QCOMPARE(sda.value("model").toString(), QStringLiteral("WDC")); // cut at the second "="
        // Holds for an empty field and for an absent one, as toString() gives an empty string in
        // both cases.
        QCOMPARE(sda.value("kname").toString(), QString());
        QCOMPARE(sda.value("pkName").toString(), QString());
    }

    void namesAndProperties()
    {
        const ProbeClient::Result r = ProbeClient::runInNamespace(
            machine({ { "sda", disk("sda", "S1") }, { "sr0", "MAJOR=11\nMINOR=0" } }),
            { QStringLiteral("blockNames"), QStringLiteral("blockProps:/dev/sr0"),
                QStringLiteral("blockProps:/dev/none"), QStringLiteral("blockProps:/dev/"),
                QStringLiteral("blockProps:") });
        PROBE_REQUIRE(r);
        // The bare /dev/ closes the list of names, while blockList leaves it out.
        QCOMPARE(
            r.at(0).toVariant().toStringList(), (QStringList { "/dev/sda", "/dev/sr0", "/dev/" }));
        QCOMPARE(r.at(1).toVariant().toStringList(), (QStringList { "MAJOR=11", "MINOR=0" }));
        // The script ends with 4 for an unknown device. A failed query gives a list with one empty
        // string, not an empty list.
        QCOMPARE(r.at(2).toVariant().toStringList(), QStringList { QString() });
        // A path without a device name gives the same empty answer without asking udev.
        QCOMPARE(r.at(3).toVariant().toStringList(), QStringList { QString() });
        QCOMPARE(r.at(4).toVariant().toStringList(), QStringList { QString() });
        // Two calls for five requests: listing the names asks udev nothing, and neither do the two
        // paths without a device.
        QCOMPARE(m_udev->callArguments(),
            (QList<QStringList> { { "info", "-q", "property", "/dev/sr0" },
                { "info", "-q", "property", "/dev/none" } }));
    }

    void deviceNameThatIsNotOneDevicePathIsRefused_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<QStringList>("properties");
        QTest::addColumn<QStringList>("udevCalls");
        // The same answer as for a failed query, so the udevCalls column is what tells a refusal
        // from a query that failed.
        const QStringList failed { QString() };
        // The control row: it proves that the fake tool answers on this machine, so the empty
        // answers below are due to the names.
        QTest::newRow("one device") << "/dev/sr0" << QStringList { "MAJOR=11", "MINOR=0" }
                                    << QStringList { "info -q property /dev/sr0" };
        QTest::newRow("option after a blank") << "/dev/sda --cleanup-db" << failed << QStringList();
        QTest::newRow("option after a tab") << "/dev/sda\t--cleanup-db" << failed << QStringList();
        QTest::newRow("option on a line of its own")
            << "/dev/sda\n--cleanup-db" << failed << QStringList();
        QTest::newRow("quoted words") << "/dev/\"sda\" \"-x\"" << failed << QStringList();
        QTest::newRow("single quote") << "/dev/sd'a" << failed << QStringList();
        QTest::newRow("backslash") << "/dev/sda\\ -x" << failed << QStringList();
        // Begins with /dev/ and holds no blank or quote, so a check of the prefix alone would let
        // it pass.
        QTest::newRow("out of /dev") << "/dev/../etc/passwd" << failed << QStringList();
        QTest::newRow("not below /dev") << "/etc/passwd" << failed << QStringList();
        QTest::newRow("bare name") << "sda" << failed << QStringList();
        QTest::newRow("option alone") << "--cleanup-db" << failed << QStringList();
        QTest::newRow("empty") << "" << failed << QStringList();
    }
    void deviceNameThatIsNotOneDevicePathIsRefused()
    {
        QFETCH(QString, device);
        const ProbeClient::Result r = ProbeClient::runInNamespace(
            machine({ { "sda", disk("sda", "S1") }, { "sr0", "MAJOR=11\nMINOR=0" } }),
            { QStringLiteral("blockProps:") + device });
        PROBE_REQUIRE(r);
        QTEST(r.at(0).toVariant().toStringList(), "properties");
        // The empty answer is not enough: the log must be empty too, which shows the name was
        // refused before udevadm started.
        QTEST(m_udev->callLines(), "udevCalls");
    }
};

BRIVON_TEST_MAIN(TestComputerInfoBlock)
#include "tst_computerinfo_block.moc"
