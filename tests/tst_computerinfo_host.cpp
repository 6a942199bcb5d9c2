// SPDX-License-Identifier: LGPL-2.1-or-later
#include "testharness.h"

#include "ComputerInfo.h"
#include "probeclient.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QMap>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

// ComputerInfo against the machine the suite runs on, asked in this process with the
// real tools; and concurrent first calls from several threads, in a child.
class TestComputerInfoHost : public QObject
{
    Q_OBJECT

    static QString shell(const QString &script)
    {
        int rc = -1;
        const QByteArray out = BrivonTest::runChild(
            QStringLiteral("/bin/sh"), { QStringLiteral("-c"), script }, &rc);
        return rc == 0 ? QString::fromUtf8(out).trimmed()
                       : QStringLiteral("<failed: %1>").arg(script);
    }

private Q_SLOTS:
    // The machines the library is built for; every other kind is covered, on fake
    // tools, by tst_computerinfo_cpu.
    void architectureMatchesUname()
    {
        const QString machine = shell(QStringLiteral("uname -m"));
        QCOMPARE(ComputerInfo::getCpuArchitectureName(), machine);
        const QMap<QString, ComputerInfo::CPU_ARCH_TYPE> built {
            { QStringLiteral("x86_64"), ComputerInfo::CPU_ARCH_X86_64 },
            { QStringLiteral("aarch64"), ComputerInfo::CPU_ARCH_AARCH64 }
        };
        QVERIFY2(built.contains(machine), qPrintable(machine));
        QCOMPARE(ComputerInfo::getCpuArchitectureType(), built.value(machine));
    }

    void distributionMatchesReleaseFiles()
    {
        // The shell reads the release file as the distribution meant it; a name in
        // lsb-release takes precedence over os-release.
        const QString lsbName = shell(QStringLiteral(
            "[ -r /etc/lsb-release ] && . /etc/lsb-release; printf %s \"$DISTRIB_ID\""));
        QString name, version;
        if (!lsbName.isEmpty()) {
            name = lsbName;
            version = shell(QStringLiteral(". /etc/lsb-release; printf %s \"$DISTRIB_RELEASE\""));
        } else {
            if (!QFileInfo::exists(QStringLiteral("/etc/os-release")))
                BRIVON_SKIP_FOR_WANT_OF(QStringLiteral(
                    "this machine has neither /etc/lsb-release nor /etc/os-release"));
            name = shell(QStringLiteral(". /etc/os-release; printf %s \"$NAME\""));
            version = shell(QStringLiteral(". /etc/os-release; printf %s \"$VERSION_ID\""));
        }
        QVERIFY(!name.isEmpty());
        QCOMPARE(ComputerInfo::getOsName(), name);
        // The version text is the cache itself, not a copy; hosts may bind it as it is.
        QString &kept = ComputerInfo::getOsVersion();
        QCOMPARE(kept, version);
        QCOMPARE(&ComputerInfo::getOsVersion(), &kept);
    }

    void kernelMatchesUname()
    {
        // The process-wide record itself, not a copy.
        LinuxKernelInfo &k = ComputerInfo::getLinuxKernelInfo();
        QCOMPARE(&ComputerInfo::getLinuxKernelInfo(), &k);
        const QString release = shell(QStringLiteral("uname -r"));
        QCOMPARE(k.m_kernelRelease, release);
        QCOMPARE(k.m_fullVersion, release);
        QCOMPARE(k.m_kernelName, shell(QStringLiteral("uname -s")));
        QCOMPARE(k.m_kernelVersion, shell(QStringLiteral("uname -v")));
        // The numbers read from every release this library runs on; the rule for
        // others is in the kernelRelease table of tst_computerinfo_parse.
        QVERIFY2(k.m_major >= 3, qPrintable(release));
        const QString numbers
            = QStringLiteral("%1.%2.%3").arg(k.m_major).arg(k.m_minor).arg(k.m_patch);
        QVERIFY2(release.startsWith(numbers) && release.size() > numbers.size()
                && !release.at(numbers.size()).isDigit(),
            qPrintable(release));
    }

    // Before any call every cache holds its load-time value; the operations fill the
    // very members that hosts may read.
    void cachesBeforeAndAfterFirstUse()
    {
        const ProbeClient::Result r = ProbeClient::runPlain({ QStringLiteral("caches"),
            QStringLiteral("osType"), QStringLiteral("archType"), QStringLiteral("caches") });
        PROBE_REQUIRE(r);
        const QJsonObject emptyKernel { { "major", 0 }, { "minor", 0 }, { "patch", 0 },
            { "version", "" }, { "release", "" }, { "name", "" }, { "full", "" } };
        const QJsonObject initial { { "osName", "" }, { "osVersion", "" }, { "osType", 10000 },
            { "kernel", emptyKernel }, { "desktop", 9 }, { "cpuInfo", "" }, { "model", "" },
            { "implementer", 0 }, { "revision", 0 }, { "vendor", "" }, { "archName", "" },
            { "archType", 6 }, { "manufacturer", "" }, { "uuid", "" } };
        QCOMPARE(r.at(0).toObject(), initial);
        const QJsonObject after = r.at(3).toObject();
        QCOMPARE(after.value("osType").toInt(), r.at(1).toInt());
        QVERIFY(after.value("osType").toInt() != 10000);
        QCOMPARE(after.value("archType").toInt(), r.at(2).toInt());
        QCOMPARE(after.value("archName").toString(), shell(QStringLiteral("uname -m")));
    }

    void userMatchesId()
    {
        // A user id without a password entry has no name: id fails and prints nothing.
        QCOMPARE(
            ComputerInfo::getLinuxUserName(), shell(QStringLiteral("id -un 2>/dev/null || true")));
        QCOMPARE(ComputerInfo::isRootUser(), shell(QStringLiteral("id -u")) == QLatin1String("0"));
        QCOMPARE(ComputerInfo::getUserName(), QFileInfo(BrivonTest::homeDir()).fileName());
    }

    void blockDevicesOfThisMachine()
    {
        const QList<ComputerInfo::BlockDevice> devices = ComputerInfo::getBlockDeviceList(0);
        for (const ComputerInfo::BlockDevice &d : devices) {
            QVERIFY(!d.major.isEmpty());
            QVERIFY(!d.minor.isEmpty());
        }
        // The serial of every disk udev knows, loop and USB devices left out, each
        // followed by a blank, as SHA-224.
        if (QStandardPaths::findExecutable(QStringLiteral("udevadm")).isEmpty())
            BRIVON_SKIP_FOR_WANT_OF(
                QStringLiteral("udevadm is not installed (scripts/setup installs udev)"));
        const QString expected = shell(QStringLiteral(
            "for d in $(ls /sys/block); do case $d in loop*) continue ;; esac; "
            "p=$(udevadm info -q property /dev/$d) || continue; "
            "printf '%s\\n' \"$p\" | grep -qi '^ID_BUS=.*usb' && continue; "
            "printf '%s\\n' \"$p\" | grep -q '^MAJOR=.' || continue; "
            "printf '%s\\n' \"$p\" | grep -q '^MINOR=.' || continue; "
            "s=$(printf '%s\\n' \"$p\" | sed -n 's/^ID_SERIAL=\\([^=]*\\).*/\\1/p'); "
            "[ -n \"$s\" ] && printf '%s ' \"$s\"; "
            "done | sha224sum | cut -d' ' -f1"));
        QCOMPARE(ComputerInfo::getMachineIdentification_blockSerials(), expected);
    }

    // Threads that make their first calls at the same moment each see complete
    // records, and each cache is filled by one run of its command.
    void concurrentFirstCalls()
    {
        QTemporaryDir dir;
        const BrivonTest::FakeToolRecorder uname(QStringLiteral("uname"),
            "sleep 0.2\n"
            "case \"$1\" in -s) echo Linux ;; -v) echo '#1 SMP' ;; -r) echo "
            "4.19.90-24.4.ky10.aarch64 ;; -m) echo aarch64 ;; esac");
        const BrivonTest::FakeToolRecorder alternatives(
            QStringLiteral("update-alternatives"), "sleep 0.2\necho /usr/bin/startdde");
        const BrivonTest::FakeToolRecorder lscpu(
            QStringLiteral("lscpu"), "sleep 0.2\necho 'Model name: Kunpeng-920'");
        const QString privilegedLog = dir.filePath(QStringLiteral("hoistrun.log"));
        const QString osRelease = dir.filePath(QStringLiteral("os-release"));
        const QString cpuinfo = dir.filePath(QStringLiteral("cpuinfo"));
        BrivonTest::writeFile(osRelease, "NAME=\"Deepin\"\nVERSION_ID=\"20.9\"\n");
        BrivonTest::writeFile(cpuinfo, "processor\t: 0\nCPU implementer\t: 0x48\n");
        QStringList ns = { QStringLiteral("--put"), QStringLiteral("/etc/os-release"), osRelease,
            QStringLiteral("--bind"), cpuinfo, QStringLiteral("/proc/cpuinfo"),
            QStringLiteral("--put"), QStringLiteral("/opt/brivon/usr/bin/hoistrun"),
            ProbeClient::hoistrunStandIn() };
        if (QFileInfo::exists(QStringLiteral("/etc/lsb-release")))
            ns << QStringLiteral("--hide") << QStringLiteral("/etc/lsb-release");
        if (QFileInfo::exists(QStringLiteral("/opt/brivon/.brivon")))
            ns << QStringLiteral("--hide") << QStringLiteral("/opt/brivon/.brivon");
        const QString home = dir.filePath(QStringLiteral("home"));
        QDir().mkpath(home);
        const int threads = 8;
        const ProbeClient::Result r
            = ProbeClient::runInNamespace(ns, { QStringLiteral("threads:%1").arg(threads) },
                { QStringLiteral("HOME=") + home,
                    QStringLiteral("BRIVON_HOISTRUN_LOG=") + privilegedLog });
        PROBE_REQUIRE(r);

        const QJsonArray results = r.at(0).toArray();
        QCOMPARE(results.size(), threads);
        const QJsonObject first = results.at(0).toObject();
        QCOMPARE(first.value("osName").toString(), QStringLiteral("Deepin"));
        QCOMPARE(first.value("osVersion").toString(), QStringLiteral("20.9"));
        QCOMPARE(first.value("osType").toInt(), 5);
        const QJsonObject kernel = first.value("kernel").toObject();
        QCOMPARE(kernel.value("release").toString(), QStringLiteral("4.19.90-24.4.ky10.aarch64"));
        QCOMPARE(kernel.value("patch").toInt(), 90);
        QCOMPARE(first.value("archName").toString(), QStringLiteral("aarch64"));
        QCOMPARE(first.value("archType").toInt(), 3);
        QCOMPARE(first.value("desktop").toInt(), 2);
        QCOMPARE(first.value("model").toString(), QStringLiteral("Kunpeng-920"));
        QVERIFY(!first.value("uuid").toString().isEmpty());
        for (int i = 1; i < threads; ++i)
            QCOMPARE(results.at(i).toObject(), first);

        // Each command ran once, however many threads asked.
        QStringList kernelCalls = uname.callLines();
        kernelCalls.sort();
        QCOMPARE(kernelCalls, (QStringList { "-m", "-r", "-s", "-v" }));
        QCOMPARE(alternatives.callLines(), QStringList { "--display x-session-manager" });
        QCOMPARE(lscpu.callArguments(), QList<QStringList> { QStringList() });
        const QStringList privileged = QString::fromUtf8(BrivonTest::readFile(privilegedLog))
                                           .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // One privileged line, for the system store; the user's own store needs none.
        QCOMPARE(privileged.filter(QRegularExpression(QStringLiteral("^program="))).size(), 1);
        QCOMPARE(privileged.filter(QRegularExpression(QStringLiteral("^argc="))),
            (QStringList { "argc=1" }));
    }
};

BRIVON_TEST_MAIN(TestComputerInfoHost)
#include "tst_computerinfo_host.moc"
