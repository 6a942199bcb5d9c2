// SPDX-License-Identifier: LGPL-2.1-or-later
#include "ComputerInfo.h"
#include "parse/drmcard_p.h"

#include "freshprocess.h"
#include "testharness.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>

#include <memory>

#include <unistd.h>

// Graphics adapters: DRM cards from a made-up /dev/dri and /sys/dev/char mounted in a
// private namespace (one child process of this program per layout), the GPU line and
// the cached tool outputs with fake tools on PATH, and the screen answers of a process
// that has no GUI application and so no screen.
namespace {

// Checks the graphics answers of ComputerInfo at three levels: two small parsers on plain strings,
// the card list on a directory tree bound over the real one, and the tool-backed texts on fake
// tools. The tree and the tool output files lie under homeDir(). A tool test creates its recorder
// with countingTool(), then changes what the next run prints with setToolOutput(), so the number
// of runs shows whether an answer came from a cache. describe() turns a card list into one
// "index|driver|boot or -|name" line per card, which lets a table row state its expected cards as
// a single string; an empty list gives an empty string.
QString describe(const QList<GraphicCard> &cards)
{
    QStringList out;
    for (const GraphicCard &card : cards) {
        // The three texts go in through a single arg() call, so a sequence such as "%1" inside a
        // driver or card name is not taken for a placeholder.
        out << QStringLiteral("%1|%2|%3|%4")
                   .arg(card.index)
                   .arg(card.driver, card.bootVga ? QStringLiteral("boot") : QStringLiteral("-"),
                       card.name);
    }
    return out.join(QLatin1Char('\n'));
}

// A made-up DRM layout: the card numbers present in /dev/dri, and per number in
// /sys/dev/char a "number|driver link target|boot_vga text" entry; an empty link
// target leaves the link out, a boot_vga text of "-" leaves the file out.
bool buildDrmTree(const QString &root, const QList<int> &devices, const QStringList &sysEntries)
{
    // Both directories are made even for a row without cards, because drmCards() mounts them in
    // every case.
    if (!QDir().mkpath(root + QStringLiteral("/dri"))
        || !QDir().mkpath(root + QStringLiteral("/char")))
        return false;
    for (int n : devices) {
        if (!BrivonTest::writeFile(root + QStringLiteral("/dri/card%1").arg(n), QByteArray()))
            return false;
    }
    for (const QString &entry : sysEntries) {
        // An entry needs both bars, since parts 0 to 2 are read without a size check: "0||1\n"
        // splits into "0", an empty link target and "1\n".
        const QStringList parts = entry.split(QLatin1Char('|'));
        const QString device = root + QStringLiteral("/char/226:%1/device").arg(parts.at(0));
        if (!QDir().mkpath(device))
            return false;
        // The link may dangle, as symlink() only stores the target text. It fails if the link
        // already exists, so each layout needs a root of its own.
        if (!parts.at(1).isEmpty()
            && ::symlink(QFile::encodeName(parts.at(1)).constData(),
                   QFile::encodeName(device + QStringLiteral("/driver")).constData())
                != 0)
            return false;
        if (parts.at(2) != QLatin1String("-")
            && !BrivonTest::writeFile(device + QStringLiteral("/boot_vga"), parts.at(2).toUtf8()))
            return false;
    }
    return true;
}

// A tool that records each run and prints HOME/<name>-output as it is at that moment.
std::unique_ptr<BrivonTest::FakeToolRecorder> countingTool(const QString &name)
{
    auto tool = std::make_unique<BrivonTest::FakeToolRecorder>(name);
    tool->printFile(BrivonTest::homeDir() + QLatin1Char('/') + name + QStringLiteral("-output"));
    return tool;
}

// Sets what later runs of the tool print. The path has to match the one in countingTool(): for
// lspci both use homeDir()/lspci-output.
void setToolOutput(const QString &name, const QByteArray &output)
{
    BrivonTest::writeFile(
        BrivonTest::homeDir() + QLatin1Char('/') + name + QStringLiteral("-output"), output);
}

} // namespace

class TestComputerInfoGraphics : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void driverName_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("driver");
        QTest::newRow("pci driver")
            << QStringLiteral("../../../bus/pci/drivers/amdgpu") << QStringLiteral("amdgpu");
        QTest::newRow("absolute") << QStringLiteral("/sys/bus/platform/drivers/vc4-drm")
                                  << QStringLiteral("vc4-drm");
        QTest::newRow("bare name") << QStringLiteral("i915") << QStringLiteral("i915");
        // The name is what follows the last slash, so here it is empty and not "drivers".
        QTest::newRow("trailing slash") << QStringLiteral("drivers/") << QString();
    }

    void driverName()
    {
        QFETCH(QString, target);
        QFETCH(QString, driver);
        QCOMPARE(BrivonPrivate::driverNameFromLinkTarget(target), driver);
    }

    void bootVga_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("bootVga");
        QTest::newRow("1 and line feed") << QStringLiteral("1\n") << true;
        QTest::newRow("0 and line feed") << QStringLiteral("0\n") << false;
        QTest::newRow("padded") << QStringLiteral("  1 \n") << true;
        // Only the number 1 marks the boot adapter; other non-zero values do not.
        QTest::newRow("2") << QStringLiteral("2\n") << false;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("no number") << QStringLiteral("yes") << false;
    }

    void bootVga()
    {
        QFETCH(QString, text);
        QFETCH(bool, bootVga);
        QCOMPARE(BrivonPrivate::parseBootVga(text), bootVga);
    }

    void drmCards_data()
    {
        QTest::addColumn<QList<int>>("devices");
        QTest::addColumn<QStringList>("sysEntries");
        QTest::addColumn<QString>("cards");

        // A card without a driver link is left out, even with boot_vga 1, and the search goes on:
        // card 1 is still listed and keeps its own index.
        QTest::newRow("card0 without driver link")
            << QList<int> { 0, 1 }
            << QStringList { QStringLiteral("0||1\n"),
                   QStringLiteral("1|../../../bus/pci/drivers/radeon|0\n") }
            << QStringLiteral("1|radeon|-|");
        // The search ends at the first missing number, so card 2 is not reported although its
        // sysfs entry is complete.
        QTest::newRow("gap in the numbering")
            << QList<int> { 0, 2 }
            << QStringList { QStringLiteral("0|../../../bus/pci/drivers/i915|1\n"),
                   QStringLiteral("2|../../../bus/pci/drivers/nouveau|0\n") }
            << QStringLiteral("0|i915|boot|");
        // Cards come in the order of their numbers; the boot adapter is not moved to the front.
        QTest::newRow("boot_vga 1 and 0")
            << QList<int> { 0, 1 }
            << QStringList { QStringLiteral("0|../../../bus/pci/drivers/nouveau|0\n"),
                   QStringLiteral("1|../../../bus/pci/drivers/amdgpu|1\n") }
            << QStringLiteral("0|nouveau|-|\n1|amdgpu|boot|");
        QTest::newRow("no boot_vga file")
            << QList<int> { 0 }
            << QStringList { QStringLiteral("0|../../../bus/platform/drivers/vc4-drm|-") }
            << QStringLiteral("0|vc4-drm|-|");
        QTest::newRow("no DRM device") << QList<int> {} << QStringList {} << QString();
        QList<int> many;
        QStringList manyEntries;
        QStringList manyCards;
        // Seventeen cards, 0 to 16, are laid out but only 0 to 15 are expected, so card 16 is the
        // first one past the limit. arg(n) fills both "%1" places, giving "3|drivers/d3|-" for n =
        // 3.
        for (int n = 0; n < 17; ++n) {
            many << n;
            manyEntries << QStringLiteral("%1|drivers/d%1|-").arg(n);
            if (n < 16)
                manyCards << QStringLiteral("%1|d%1|-|").arg(n);
        }
        QTest::newRow("sixteen cards at most")
            << many << manyEntries << manyCards.join(QLatin1Char('\n'));
    }

    void drmCards()
    {
        QFETCH(QList<int>, devices);
        QFETCH(QStringList, sysEntries);
        QFETCH(QString, cards);

        // The row's tag names its directory, for example drm-gap-in-the-numbering, which keeps the
        // layouts apart; two rows with the same tag would collide.
        const QString root = BrivonTest::homeDir() + QStringLiteral("/drm-")
            + QString::fromLatin1(QTest::currentDataTag())
                  .replace(QLatin1Char(' '), QLatin1Char('-'));
        QVERIFY(buildDrmTree(root, devices, sysEntries));
        // Without a /dev/dri of its own the machine gets one; otherwise it is covered.
        const QStringList driArgs = QFileInfo::exists(QStringLiteral("/dev/dri"))
            ? QStringList { QStringLiteral("--bind"), root + QStringLiteral("/dri"),
                  QStringLiteral("/dev/dri") }
            : QStringList { QStringLiteral("--put"), QStringLiteral("/dev/dri"),
                  root + QStringLiteral("/dri") };
        BRIVON_RUN_ON_MACHINE(driArgs
            + QStringList { QStringLiteral("--bind"), root + QStringLiteral("/char"),
                QStringLiteral("/sys/dev/char") });
        QCOMPARE(describe(ComputerInfo::getGraphicCards()), cards);
    }

    void gpuInfo_data()
    {
        QTest::addColumn<QByteArray>("listing");
        QTest::addColumn<QString>("gpu");
        // The text after the class name keeps its leading blank, the lines are joined with a line
        // feed, and only the ends of the whole are trimmed. That is why the second adapter starts
        // with a blank and the first does not.
        QTest::newRow("two adapters") << QByteArray(
            "00:02.0 VGA compatible controller: Intel Corporation HD Graphics 530 (rev 06)\n"
            "00:1f.3 Audio device: Intel Corporation 100 Series HD Audio (rev 31)\n"
            "01:00.0 VGA compatible controller: NVIDIA Corporation GP107 (rev a1)\n")
                                      << QStringLiteral("Intel Corporation HD Graphics 530 (rev "
                                                        "06)\n NVIDIA Corporation GP107 (rev a1)");
        // Trimming touches the ends only: the double blank inside the name stays.
        QTest::newRow("vga in any case")
            << QByteArray("00:01.0 vga compatible controller: Bochs  stdvga  \n")
            << QStringLiteral("Bochs  stdvga");
        QTest::newRow("no adapter") << QByteArray("00:1f.3 Audio device: Intel\n") << QString();
    }

    void gpuInfo()
    {
        QFETCH(QByteArray, listing);
        QFETCH(QString, gpu);
        const auto lspci = countingTool(QStringLiteral("lspci"));
        setToolOutput(QStringLiteral("lspci"), listing);
        QCOMPARE(ComputerInfo::getGpuInfo(), gpu);
        QCOMPARE(ComputerInfo::getGpuInfo(), gpu);
        // Asked each time, never with arguments.
        QCOMPARE(lspci->calls(), 2);
        QCOMPARE(lspci->arguments(), QStringList());
    }

    void toolOutputIsCachedOnceNotEmpty_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::newRow("lshw") << QStringLiteral("lshw");
        QTest::newRow("lspci") << QStringLiteral("lspci");
        QTest::newRow("glxinfo") << QStringLiteral("glxinfo");
    }

    void toolOutputIsCachedOnceNotEmpty()
    {
        QFETCH(QString, tool);
        // Any name other than lshw and lspci ends up at getGlxInfo(), so a row for a further tool
        // needs its own branch here.
        const auto read = [&tool]() {
            if (tool == QLatin1String("lshw"))
                return ComputerInfo::getHardwareInfo_lshw();
            if (tool == QLatin1String("lspci"))
                return ComputerInfo::getHardwareInfo_lspci();
            return ComputerInfo::getGlxInfo();
        };
        const auto recorder = countingTool(tool);
        setToolOutput(tool, "  \n");
        // A blank output gives an empty answer and must not be cached. This also relies on nothing
        // earlier in the process having filled this tool's cache; gpuInfo() runs lspci before the
        // lspci row, but through a call that leaves that cache alone.
        QCOMPARE(read(), QString());
        setToolOutput(tool, "\n first " + tool.toUtf8() + " output \n\n");
        QCOMPARE(read(), QLatin1String("first ") + tool + QLatin1String(" output"));
        // The tool would now print something else, so getting the first text again shows that the
        // answer comes from the cache.
        setToolOutput(tool, "second output\n");
        QCOMPARE(read(), QLatin1String("first ") + tool + QLatin1String(" output"));
        // Three reads, two runs: the blank one and the first with text; the third read started no
        // tool.
        QCOMPARE(recorder->calls(), 2);
        QCOMPARE(recorder->arguments(), QStringList());
    }

    void screensWithoutGuiApplication()
    {
        // The precondition for the values below: with a primary screen they would depend on the
        // machine.
        QVERIFY(!QGuiApplication::primaryScreen());
        // Without a screen the primary and available geometry fall back to a fixed 1024x768 at the
        // origin, while the total and task bar geometry are null rectangles, so callers cannot
        // expect one common fallback.
        QCOMPARE(ComputerInfo::getPrimaryScreenGeometry(), QRect(0, 0, 1024, 768));
        QCOMPARE(ComputerInfo::getAvailableScreenGeometry(), QRect(0, 0, 1024, 768));
        QVERIFY(ComputerInfo::getTotalScreenGeometry().isNull());
        QVERIFY(ComputerInfo::getTaskBarGeometry().isNull());
        QCOMPARE(ComputerInfo::getTaskBarOrientation(), 1);
        QCOMPARE(ComputerInfo::getPrimaryScreenPixelRatio(), 1.0);
    }
};

BRIVON_TEST_MAIN(TestComputerInfoGraphics)
#include "tst_computerinfo_graphics.moc"
