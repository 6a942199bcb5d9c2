// SPDX-License-Identifier: LGPL-2.1-or-later
#include "testharness.h"

#include "ComputerInfo.h"
#include "probeclient.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <memory>

// Processor identification on made-up machines: /proc/cpuinfo bound over the real
// one, lscpu, uname and cat as fake tools, one child process per machine.
class TestComputerInfoCpu : public QObject
{
    Q_OBJECT

    QTemporaryDir m_files;
    // Shared by all stems, so two files with the same stem, such as the two "vendor" files in
    // manufacturer(), do not overwrite each other.
    int m_serial = 0;

    // Writes the content under a fresh name and returns the path. The files stay until the test
    // object goes, so a path may be used in several runs.
    QString file(const QString &stem, const QByteArray &content)
    {
        const QString path = m_files.filePath(QStringLiteral("%1-%2").arg(stem).arg(++m_serial));
        BrivonTest::writeFile(path, content);
        return path;
    }

    // lscpu that speaks English only when the C locale is forced, as on a Chinese desktop.
    std::unique_ptr<BrivonTest::FakeToolRecorder> fakeLscpu(
        const QByteArray &english, const QByteArray &translated)
    {
        const QString en = file(QStringLiteral("lscpu-en"), english);
        const QString tr = file(QStringLiteral("lscpu-tr"), translated);
        // The script looks at LC_ALL alone, so LANG or LC_MESSAGES cannot bring out the English
        // text. The caller has to keep the returned recorder until the child has run and the calls
        // are counted.
        return std::make_unique<BrivonTest::FakeToolRecorder>(QStringLiteral("lscpu"),
            "if [ \"$LC_ALL\" = C ]; then cat '" + en.toLocal8Bit() + "'; else cat '"
                + tr.toLocal8Bit() + "'; fi");
    }

    // Arguments for a machine with this cpuinfo. The list can be extended: the UOS tests append
    // their os-release to it.
    QStringList machine(const QString &cpuinfo)
    {
        return { QStringLiteral("--bind"), cpuinfo, QStringLiteral("/proc/cpuinfo"),
            QStringLiteral("--put"), QStringLiteral("/opt/brivon/usr/bin/hoistrun"),
            ProbeClient::hoistrunStandIn() };
    }

private Q_SLOTS:
    void modelAndVendor_data()
    {
        QTest::addColumn<QByteArray>("cpuinfo");
        QTest::addColumn<QByteArray>("lscpu");
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("vendor"); // "<uuid>": the machine UUID
        QTest::addColumn<int>("lscpuRuns"); // after asking twice for the model and the vendor

        // Both answers stand in cpuinfo, so lscpu must not run at all. If it were asked, "ignored"
        // would turn up as model or vendor.
        QTest::newRow("x86") << QByteArray(
            "processor\t: 0\nvendor_id\t: GenuineIntel\ncpu family\t: 6\n"
            "model name\t: Intel(R) Core(TM) i7-8550U CPU @ 1.80GHz\n\nprocessor\t: 1\n"
            "vendor_id\t: GenuineIntel\nmodel name\t: Intel(R) Core(TM) i7-8550U CPU @ 1.80GHz\n")
                             << QByteArray("Model name: ignored\nVendor ID: ignored\n")
                             << "Intel(R) Core(TM) i7-8550U CPU @ 1.80GHz"
                             << "GenuineIntel" << 0;
        // Implementer 0x70 with part 0x660 gives the fixed model text, although a model name line
        // is present. The vendor is not in cpuinfo and comes from lscpu; one run covers both
        // vendor requests.
        QTest::newRow("Phytium rule beats the model name line")
            << QByteArray(
                   "processor\t: 0\nmodel name\t: ARMv8 Processor rev 3 (v8l)\nBogoMIPS\t: 100.00\n"
                   "CPU implementer\t: 0x70\nCPU architecture: 8\nCPU variant\t: 0x1\n"
                   "CPU part\t: 0x660\nCPU revision\t: 3\n")
            << QByteArray("Architecture: aarch64\nVendor ID: Phytium\n") << "Phytium,FT2000A,4-Core"
            << "Phytium" << 1;
        // Here cpuinfo has neither a model name nor a vendor_id line, and implementer 0x48 gives
        // no model by itself. Two runs serve the four requests. The padding after the colons must
        // not end up in the values.
        QTest::newRow("AArch64 without model name: lscpu")
            << QByteArray("processor\t: 0\nBogoMIPS\t: 200.00\nFeatures\t: fp asimd evtstrm\n"
                          "CPU implementer\t: 0x48\nCPU architecture: 8\nCPU revision\t: 0\n")
            << QByteArray("Architecture:                    aarch64\nCPU op-mode(s):               "
                          "   64-bit\n"
                          "Vendor ID:                       HiSilicon\nModel name:                 "
                          "     Kunpeng-920\n")
            << "Kunpeng-920"
            << "HiSilicon" << 2;
        // lscpu knows neither value: the model stays empty and the vendor falls back to the UUID.
        // Three runs, one more than in the row above, show that a lookup without a result is not
        // simply remembered like a found one.
        QTest::newRow("no vendor anywhere: the machine UUID")
            << QByteArray("processor\t: 0\nBogoMIPS\t: 50.00\n")
            << QByteArray("Architecture: aarch64\n") << ""
            << "<uuid>" << 3;
    }
    void modelAndVendor()
    {
        QFETCH(QByteArray, cpuinfo);
        QFETCH(QByteArray, lscpu);
        QFETCH(QString, vendor);
        // The translated text is empty, so a run without LC_ALL=C would find neither model nor
        // vendor in these rows.
        const auto lscpuTool = fakeLscpu(lscpu, QByteArray());
        const QString cpuinfoFile = file(QStringLiteral("cpuinfo"), cpuinfo);
        // The results are read by position: 0 and 1 the model, 2 and 3 the vendor, 4 the cpuinfo
        // text, 5 the UUID. All requests share one child, which is what lets the repeated ones
        // show what is remembered.
        const ProbeClient::Result r = ProbeClient::runInNamespace(machine(cpuinfoFile),
            { QStringLiteral("model"), QStringLiteral("model"), QStringLiteral("vendor"),
                QStringLiteral("vendor"), QStringLiteral("cpuInfo"),
                QStringLiteral("cachedUuid") });
        PROBE_REQUIRE(r);
        QTEST(r.text(0), "model");
        QTEST(r.text(1), "model");
        // The UUID differs from machine to machine, so its form is checked first: braces,
        // capitals, groups of 8-4-4-4-12. Then the placeholder gives way to the value the same
        // child reports, and the comparisons below serve every row.
        if (vendor == QLatin1String("<uuid>")) {
            QVERIFY(QRegularExpression(
                QStringLiteral("^\\{[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\\}$"))
                        .match(r.text(2))
                        .hasMatch());
            vendor = r.text(5);
        }
        QCOMPARE(r.text(2), vendor);
        QCOMPARE(r.text(3), vendor);
        // The text comes back trimmed at its ends, while inner tabs and the blank line between two
        // processors stay.
        QCOMPARE(r.text(4), QString::fromUtf8(cpuinfo).trimmed());
        QTEST(lscpuTool->calls(), "lscpuRuns");
    }

    // lscpu's keys are translated on a Chinese desktop; the library asks for the C locale.
    void lscpuUnderChineseLocale()
    {
        // The translated output has the same values under other keys and with a full-width colon.
        // A parser looking for "Model name:" finds nothing in it.
        const auto lscpuTool = fakeLscpu(
            "Architecture:                    aarch64\nVendor ID:                       HiSilicon\n"
            "Model name:                      Kunpeng-920\n",
            "架构：                           aarch64\n厂商 ID：                        HiSilicon\n"
            "型号名称：                       Kunpeng-920\n");
        // No model name and no vendor_id line, so both answers have to come from lscpu.
        const QString cpuinfoFile
            = file(QStringLiteral("cpuinfo"), "processor\t: 0\nCPU implementer\t: 0x48\n");
        // The environment asks for Chinese. The fake tool prints its English text when LC_ALL is
        // C, so that setting has to come from the library's own call.
        const ProbeClient::Result r = ProbeClient::runInNamespace(machine(cpuinfoFile),
            { QStringLiteral("model"), QStringLiteral("vendor") },
            { QStringLiteral("LANG=zh_CN.UTF-8"), QStringLiteral("LANGUAGE=zh_CN"),
                QStringLiteral("LC_ALL"), QStringLiteral("LC_MESSAGES=zh_CN.UTF-8") });
        PROBE_REQUIRE(r);
        QCOMPARE(r.text(0), QStringLiteral("Kunpeng-920"));
        QCOMPARE(r.text(1), QStringLiteral("HiSilicon"));
    }

    void architecture_data()
    {
        QTest::addColumn<QByteArray>("machine");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("unameRuns"); // after asking twice for name and kind
        QTest::addColumn<QString>("name");
        // The text is returned as it stands but matches no known kind in capitals. It still counts
        // as an answer, so one run serves all four requests.
        QTest::newRow("I686 in capitals")
            << QByteArray("I686") << int(ComputerInfo::CPU_ARCH_UNKNOWN) << 1 << "I686";
        QTest::newRow("x86_64") << QByteArray("x86_64") << int(ComputerInfo::CPU_ARCH_X86_64) << 1
                                << "x86_64";
        // Nothing is kept from a failed run, so each of the four requests starts uname again.
        QTest::newRow("uname prints nothing: asked again")
            << QByteArray() << int(ComputerInfo::CPU_ARCH_UNKNOWN) << 4 << "";
        // Neither line is picked: the whole output is rejected, the name stays empty and the next
        // request asks anew.
        QTest::newRow("two lines are no machine name: asked again")
            << QByteArray("x86_64\naarch64") << int(ComputerInfo::CPU_ARCH_UNKNOWN) << 4 << "";
    }
    void architecture()
    {
        QFETCH(QByteArray, machine);
        // This local hides the member function machine(), which is not needed here as the test
        // runs without a namespace. The blanks around the name check the trimming: "  x86_64  "
        // must come back as "x86_64". An empty row makes uname fail instead of printing an empty
        // line.
        const BrivonTest::FakeToolRecorder uname(QStringLiteral("uname"),
            machine.isEmpty() ? QByteArray("exit 1") : "echo '  " + machine + "  '");
        const ProbeClient::Result r = ProbeClient::runPlain({ QStringLiteral("archType"),
            QStringLiteral("archName"), QStringLiteral("archType"), QStringLiteral("archName") });
        PROBE_REQUIRE(r);
        // Kind and name are asked in turn, so a single run in the table means that both draw on
        // the same remembered answer.
        QTEST(r.at(0).toInt(), "type");
        QTEST(r.at(2).toInt(), "type");
        QTEST(r.text(1), "name");
        QTEST(r.text(3), "name");
        QFETCH(int, unameRuns);
        QCOMPARE(uname.calls(), unameRuns);
        QStringList each;
        for (int i = 0; i < unameRuns; ++i)
            each << QStringLiteral("-m");
        // One "-m" per run and nothing else, so an extra option in one of the calls would fail
        // here.
        QCOMPARE(uname.arguments(), each);
    }

    void uosKirin_data()
    {
        QTest::addColumn<QByteArray>("osName");
        QTest::addColumn<QByteArray>("cpuinfo");
        QTest::addColumn<bool>("kirin");
        QTest::newRow("UOS, Kirin board")
            << QByteArray("UOS") << QByteArray("Hardware\t: HUAWEI Kirin 990\n") << true;
        // The system name is in small letters and PANGU in capitals, the reverse of the next row,
        // so neither match may depend on case.
        QTest::newRow("UOS, PANGU model")
            << QByteArray("uos") << QByteArray("model name\t: PANGU M900\nvendor_id\t: HiSilicon\n")
            << true;
        // The model says nothing useful; the vendor alone has to decide.
        QTest::newRow("UOS, vendor only")
            << QByteArray("UOS") << QByteArray("model name\t: ARMv8\nvendor_id\t: pangu-tech\n")
            << true;
        // The system fits but the processor does not, so being UOS is not enough.
        QTest::newRow("UOS, Intel")
            << QByteArray("UOS")
            << QByteArray("vendor_id\t: GenuineIntel\nmodel name\t: Intel Core\n") << false;
    }
    void uosKirin()
    {
        QFETCH(QByteArray, osName);
        QFETCH(QByteArray, cpuinfo);
        const QString osRelease
            = file(QStringLiteral("os-release"), "NAME=\"" + osName + "\"\nVERSION_ID=20\n");
        QStringList ns = machine(file(QStringLiteral("cpuinfo"), cpuinfo));
        ns << QStringLiteral("--put") << QStringLiteral("/etc/os-release") << osRelease;
        // The host's own lsb-release could name another distribution than the os-release put in
        // above, so it is hidden where there is one.
        if (QFileInfo::exists(QStringLiteral("/etc/lsb-release")))
            ns << QStringLiteral("--hide") << QStringLiteral("/etc/lsb-release");
        const ProbeClient::Result r = ProbeClient::runInNamespace(ns, { QStringLiteral("kirin") });
        PROBE_REQUIRE(r);
        QTEST(r.at(0).toBool(), "kirin");
    }

    // On another distribution the answer comes without any CPU command.
    void notUosRunsNoCpuCommand()
    {
        // Calls the real cat by its full path, so the fake does not start itself and a caller
        // still gets the file's content. A use of cat would thus show in the log, not as a broken
        // answer.
        const BrivonTest::FakeToolRecorder cat(QStringLiteral("cat"), "exec /bin/cat \"$@\"");
        // Both lscpu and the cpuinfo below name a Kirin, so the false answer can come from the
        // system name alone.
        const BrivonTest::FakeToolRecorder lscpu(
            QStringLiteral("lscpu"), "echo 'Model name: Kirin 990'");
        const QString osRelease
            = file(QStringLiteral("os-release"), "NAME=\"Ubuntu\"\nVERSION_ID=\"22.04\"\n");
        QStringList ns = machine(file(QStringLiteral("cpuinfo"), "Hardware\t: HUAWEI Kirin 990\n"));
        ns << QStringLiteral("--put") << QStringLiteral("/etc/os-release") << osRelease;
        if (QFileInfo::exists(QStringLiteral("/etc/lsb-release")))
            ns << QStringLiteral("--hide") << QStringLiteral("/etc/lsb-release");
        const ProbeClient::Result r = ProbeClient::runInNamespace(
            ns, { QStringLiteral("kirin"), QStringLiteral("osType") });
        PROBE_REQUIRE(r);
        QCOMPARE(r.at(0).toBool(), false);
        QCOMPARE(r.at(1).toInt(), 0);
        QVERIFY(!cat.anyRun());
        QVERIFY(!lscpu.anyRun());
    }

    void manufacturer()
    {
        const QString missing = m_files.filePath(QStringLiteral("no-such-file"));
        // Blanks in front and empty lines at the end, which the answer must not contain.
        const QString thtf = file(QStringLiteral("vendor"), "  thtf Computer Co.\n\n");
        const QString other = file(QStringLiteral("vendor"), "Lenovo\n");
        // The order matters, as all four requests share one child. The missing file gives an empty
        // answer that is not kept, the thtf file sets the value, and the two requests for the
        // Lenovo file then get that value back.
        const ProbeClient::Result r = ProbeClient::runPlain(
            { QStringLiteral("manufacturer:") + missing, QStringLiteral("thtf:") + thtf,
                QStringLiteral("manufacturer:") + other, QStringLiteral("thtf:") + other });
        PROBE_REQUIRE(r);
        QCOMPARE(r.text(0), QString());
        QCOMPARE(r.at(1).toBool(), true);
        // Once known, the first answer stays, whatever file is named.
        QCOMPARE(r.text(2), QStringLiteral("thtf Computer Co."));
        QCOMPARE(r.at(3).toBool(), true);

        // A new child has nothing remembered. The same request that gave true above now reads the
        // Lenovo file and gives false.
        const ProbeClient::Result l = ProbeClient::runPlain({ QStringLiteral("thtf:") + other });
        PROBE_REQUIRE(l);
        QCOMPARE(l.at(0).toBool(), false);
    }
};

BRIVON_TEST_MAIN(TestComputerInfoCpu)
#include "tst_computerinfo_cpu.moc"
