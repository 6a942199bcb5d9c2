// SPDX-License-Identifier: LGPL-2.1-or-later
#include "ComputerInfo.h"
#include "parse/dftable_p.h"
#include "parse/meminfo_p.h"

#include "freshprocess.h"
#include "testharness.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>

#include <memory>

// Memory figures from /proc/meminfo and file-system usage from df: the parsers on
// fixture text, the operations with a fake df on PATH or a fixture meminfo mounted
// over the real one, and both against this machine.
namespace {

// Flattens the seven figures into a list so that one QCOMPARE covers them all. The order is a
// contract: the expected lists in the meminfo tests are written by position, so a field added or
// moved here must move in the other overload and in those lists too.
QList<quint64> figuresOf(const BrivonPrivate::MemInfoFigures &f)
{
    return { f.memTotal, f.memFree, f.memAvailable, f.active, f.inactive, f.swapTotal, f.swapFree };
}

// Same order as the parser overload, which lets fixtureFigures serve as the expected value for
// both the parser and ComputerInfo::getMemoryInfo().
QList<quint64> figuresOf(const ComputerInfo::MemoryInfo &m)
{
    return { m.memTotal, m.memFree, m.memAvailable, m.active, m.inactive, m.swapTotal, m.swapFree };
}

// Joins the six fields with bars, so a record compares as one string and a failed check prints the
// whole record. A default record goes through here as well and stands for "not found" in
// dirSpaceUsage_data().
QString describe(const FileSystemSpaceUsage &u)
{
    return QStringLiteral("%1|%2|%3|%4|%5|%6")
        .arg(u.fileSystem)
        .arg(u.totalSize)
        .arg(u.usedSize)
        .arg(u.availableSize)
        .arg(u.usePercent)
        .arg(u.mountedOn);
}

// Keeps the order of the list, so comparing with fixtureTable checks the sequence of the records
// as well as their content.
QStringList describe(const QList<FileSystemSpaceUsage> &list)
{
    QStringList out;
    for (const FileSystemSpaceUsage &u : list)
        out << describe(u);
    return out;
}

// What the df fixture gives: the mount point with a blank is missing.
const QStringList fixtureTable = {
    QStringLiteral("udev|4100087808|0|4100087808|0|/dev"),
    QStringLiteral("tmpfs|823222272|1896448|821325824|1|/run"),
    QStringLiteral("/dev/sda2|250897195008|88323629056|149755400192|37|/"),
    QStringLiteral("tiny|2048|1024|1024|50|/mnt/tiny"),
    QStringLiteral("/dev/sda1|535805952|6369280|529436672|2|/boot/efi"),
};

// In the order of figuresOf(): total, free, available, active, inactive, swap total, swap free.
// The numbers are the kB values unscaled, unlike the df sizes, which are turned into bytes.
const QList<quint64> fixtureFigures
    = { 8039264, 512340, 4218876, 2894512, 3730068, 2097148, 2031356 };

// The same text is parsed directly in parseDfTable_data() and printed by the fake df, so both
// routes are held to fixtureTable.
QString dfFixture()
{
    return BrivonTest::fixturePath(QStringLiteral("memory/df-table"));
}

// A df that records its arguments and locale, prints `output` and ends with `tail`.
std::unique_ptr<BrivonTest::FakeToolRecorder> fakeDf(
    const QString &output, const QByteArray &tail = "exit 0")
{
    // The tail comes after the printed table, so a failing tail still leaves complete output
    // behind. Tests keep the returned pointer in a local, because the number of calls and the
    // recorded lines are read from it afterwards.
    auto df = std::make_unique<BrivonTest::FakeToolRecorder>(QStringLiteral("df"), tail);
    df->recordEnvironment({ QStringLiteral("LC_ALL") }).printFile(output);
    return df;
}

} // namespace

// Qt Test runs each private slot as a test and feeds it the rows of the slot with the same name
// plus _data. Renaming one without the other cuts the test off from its rows.
class TestComputerInfoMemory : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parseMemInfo_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<quint64>>("figures");

        QTest::newRow("kernel file") << QString::fromUtf8(
            BrivonTest::readFile(BrivonTest::fixturePath(QStringLiteral("memory/meminfo"))))
                                     << fixtureFigures;
        QTest::newRow("padded value with unit") << QStringLiteral(
            "MemTotal:    \t  16314600 kB   \n") << QList<quint64> { 16314600, 0, 0, 0, 0, 0, 0 };
        // The lines come in the reverse of the field order, which shows that the key picks the
        // field: 78 lands in the sixth place and 77 in the seventh.
        QTest::newRow("unit in any case") << QStringLiteral("SwapFree: 77 KB\nSwapTotal: 78 Kb")
                                          << QList<quint64> { 0, 0, 0, 0, 0, 78, 77 };
        // A match on the start of the key would put 5 or 6 into active and 7 or 8 into inactive;
        // the whole key has to match.
        QTest::newRow("anonymous and file-backed lines only") << QStringLiteral(
            "Active(anon): 5 kB\nActive(file): 6 kB\nInactive(anon): 7 kB\n"
            "Inactive(file): 8 kB\n") << QList<quint64> { 0, 0, 0, 0, 0, 0, 0 };
        QTest::newRow("exact key among its variants")
            << QStringLiteral("Active(anon): 5 kB\nActive: 9 kB\nActive(file): 6 kB\n")
            << QList<quint64> { 0, 0, 0, 9, 0, 0, 0 };
        QTest::newRow("repeated key keeps the last") << QStringLiteral(
            "MemFree: 1 kB\nMemFree: 2 kB\n") << QList<quint64> { 0, 2, 0, 0, 0, 0, 0 };
        QTest::newRow("key letter case matters") << QStringLiteral("memtotal: 9 kB\nMEMFREE: 3 kB")
                                                 << QList<quint64> { 0, 0, 0, 0, 0, 0, 0 };
        // Each value is rejected as a whole: -3 does not wrap to a huge unsigned number, and "1 2"
        // yields neither 1 nor 12.
        QTest::newRow("value that is no number")
            << QStringLiteral("MemTotal: lots kB\nMemFree: -3 kB\nMemAvailable: 1 2 kB")
            << QList<quint64> { 0, 0, 0, 0, 0, 0, 0 };
        QTest::newRow("value ends at a second colon") << QStringLiteral("MemAvailable: 12 kB: 99\n")
                                                      << QList<quint64> { 0, 0, 12, 0, 0, 0, 0 };
        QTest::newRow("empty text") << QString() << QList<quint64> { 0, 0, 0, 0, 0, 0, 0 };
    }

    void parseMemInfo()
    {
        QFETCH(QString, text);
        QFETCH(QList<quint64>, figures);
        QCOMPARE(figuresOf(BrivonPrivate::parseMemInfo(text)), figures);
    }

    // The start values are all different and not zero, so a field that was cleared, or written in
    // the wrong place, shows up in the comparison.
    void linesWithoutNumbersKeepTheirFields_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<quint64>>("figures");
        const QList<quint64> start = { 11, 12, 13, 14, 15, 16, 17 };
        // The empty value leaves 11 in place, and the next line is still read: MemFree goes from
        // 12 to 5.
        QTest::newRow("MemTotal without value") << QStringLiteral("MemTotal:\nMemFree: 5 kB\n")
                                                << QList<quint64> { 11, 5, 13, 14, 15, 16, 17 };
        QTest::newRow("only the unit") << QStringLiteral("MemAvailable:   kB\n") << start;
        QTest::newRow("blanks only") << QStringLiteral("SwapTotal:    \t \n") << start;
        QTest::newRow("text, negative, two numbers")
            << QStringLiteral("MemTotal: lots kB\nMemFree: -3 kB\nActive: 1 2 kB\n") << start;
        // The limit of quint64 is 18446744073709551615. One more does not fit, so inactive keeps
        // its 15, while the limit itself is accepted for swapFree.
        QTest::newRow("beyond 64 bits")
            << QStringLiteral(
                   "Inactive: 18446744073709551616 kB\nSwapFree: 18446744073709551615 kB\n")
            << QList<quint64> { 11, 12, 13, 14, 15, 16, 18446744073709551615ull };
        QTest::newRow("key without colon") << QStringLiteral("MemTotal\n") << start;
    }
    void linesWithoutNumbersKeepTheirFields()
    {
        QFETCH(QString, text);
        const BrivonPrivate::MemInfoFigures start { 11, 12, 13, 14, 15, 16, 17 };
        // The second argument gives the figures to start from; parseMemInfo() above leaves it out
        // and gets zeros for lines that are absent. QTEST fetches the "figures" column itself.
        QTEST(figuresOf(BrivonPrivate::parseMemInfo(text, start)), "figures");
    }

    void memoryInfoReadsThisMachine()
    {
        QFile file(QStringLiteral("/proc/meminfo"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromLatin1(file.readAll());
        // MultilineOption lets ^ and $ match at line ends; without it the pattern would have to
        // span the whole text.
        const auto total = QRegularExpression(
            QStringLiteral("^MemTotal:\\s+(\\d+) kB$"), QRegularExpression::MultilineOption)
                               .match(text);
        const auto swap = QRegularExpression(
            QStringLiteral("^SwapTotal:\\s+(\\d+) kB$"), QRegularExpression::MultilineOption)
                              .match(text);
        // Without a match captured(1) is empty and converts to 0, so the comparisons below would
        // be made against a false zero.
        QVERIFY(total.hasMatch());
        QVERIFY(swap.hasMatch());

        const ComputerInfo::MemoryInfo info = ComputerInfo::getMemoryInfo();
        QCOMPARE(info.memTotal, total.captured(1).toULongLong());
        QCOMPARE(info.swapTotal, swap.captured(1).toULongLong());
        // Free and available memory change between the two reads of the file, so they are checked
        // against bounds and not for equality.
        QVERIFY(info.memFree > 0);
        QVERIFY(info.memFree <= info.memTotal);
        QVERIFY(info.memAvailable <= info.memTotal);
    }

    void memoryInfoReadsTheKernelFile()
    {
        BRIVON_RUN_ON_MACHINE(
            { QStringLiteral("--bind"), BrivonTest::fixturePath(QStringLiteral("memory/meminfo")),
                QStringLiteral("/proc/meminfo") });
        QCOMPARE(figuresOf(ComputerInfo::getMemoryInfo()), fixtureFigures);
        ComputerInfo::MemoryInfo info;
        // Values that differ from the fixture show that init() overwrites a record already in use:
        // 1 becomes 8039264 and 2 becomes 2031356.
        info.memTotal = 1;
        info.swapFree = 2;
        info.init();
        QCOMPARE(figuresOf(info), fixtureFigures);
    }

    void memoryInfoKeepsFiguresOfMissingLines()
    {
        BRIVON_RUN_ON_MACHINE({ QStringLiteral("--bind"),
            BrivonTest::fixturePath(QStringLiteral("memory/meminfo-partial")),
            QStringLiteral("/proc/meminfo") });
        // No MemAvailable, Active or SwapFree line: a fresh record has 0 there.
        const QList<quint64> fromFile = { 4017624, 301220, 0, 0, 1330068, 0, 0 };
        QCOMPARE(figuresOf(ComputerInfo::getMemoryInfo()), fromFile);

        // Reading again sets only the fields whose line is there.
        ComputerInfo::MemoryInfo info;
        // The fields without a line keep 2, 3 and 5. swapTotal goes from 4 to 0, which shows that
        // its zero is read from the file and is not just the default of a fresh record.
        info.memTotal = 1;
        info.memAvailable = 2;
        info.active = 3;
        info.swapTotal = 4;
        info.swapFree = 5;
        info.init();
        QCOMPARE(figuresOf(info), (QList<quint64> { 4017624, 301220, 2, 3, 1330068, 0, 5 }));
    }

    void parseDfTable_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("table");

        QTest::newRow("df output")
            << QString::fromUtf8(BrivonTest::readFile(dfFixture())) << fixtureTable;
        QTest::newRow("heading only")
            << QStringLiteral("Filesystem 1K-blocks Used Available Use% Mounted on\n")
            << QStringList();
        // The first line is dropped by position, whatever it holds. Sizes are multiplied by 1024,
        // so 2 blocks become 2048 bytes.
        QTest::newRow("six-column first line is the heading")
            << QStringLiteral("tmpfs 2 1 1 37% /heading\ntmpfs 2 1 1 37% /run\n")
            << QStringList { QStringLiteral("tmpfs|2048|1024|1024|37|/run") };
        QTest::newRow("blank lines and padding")
            << QStringLiteral("h\n\n   \n   fs   4  2  2  50%   /m   \n")
            << QStringList { QStringLiteral("fs|4096|2048|2048|50|/m") };
        // A column that is no number becomes 0 and the record stays, in contrast to negative
        // values, which drop the line.
        QTest::newRow("columns that are no numbers") << QStringLiteral(
            "h\nfs abc 1.5 - x% /m\n") << QStringList { QStringLiteral("fs|0|0|0|0|/m") };
        // 9007199254740992 is 2^53, and times 1024 it gives 2^63, one more than a signed 64-bit
        // integer holds. Both oversized counts become 0 instead of wrapping, and the remaining
        // columns are still read.
        QTest::newRow("byte count beyond 64 bits")
            << QStringLiteral("h\nbig 9223372036854775807 9007199254740992 1 1% /big\n")
            << QStringList { QStringLiteral("big|0|0|1024|1|/big") };
        QTest::newRow("negative sizes and percentage are no df line")
            << QStringLiteral("h\nneg 4 -1 5 10% /used\nneg 4 1 -5 10% /avail\n"
                              "neg -4 1 5 10% /total\nneg 4 1 5 -10% /percent\nok 4 1 3 25% /ok\n")
            << QStringList { QStringLiteral("ok|4096|1024|3072|25|/ok") };
        // Columns are split at blanks, so the mount point "/a b" makes seven of them. A line needs
        // exactly six to be taken.
        QTest::newRow("seven and five columns")
            << QStringLiteral("h\nfs 1 1 1 1% /a b\nfs 1 1 1 1%\n") << QStringList();
        QTest::newRow("empty text") << QString() << QStringList();
    }

    void parseDfTable()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, table);
        QCOMPARE(describe(BrivonPrivate::parseDfTable(text)), table);
    }

    void fileSystemListRunsDfUnderCLocale()
    {
        const auto df = fakeDf(dfFixture());
        const QByteArray savedLocale = qgetenv("LC_ALL");
        // A different locale in the parent process proves that the C locale df sees is set by the
        // operation and not inherited.
        qputenv("LC_ALL", "de_DE.UTF-8");
        const QList<FileSystemSpaceUsage> list = ComputerInfo::getFileSystemSpaceUsageList();
        // Restored before the comparisons, because a failed QCOMPARE returns from the function and
        // would leave the German locale to the tests that follow.
        qputenv("LC_ALL", savedLocale);
        QCOMPARE(describe(list), fixtureTable);
        // One run, without arguments, in the C locale.
        QCOMPARE(df->callLines(), QStringList { QStringLiteral("LC_ALL=C") });
    }

    void failingDfGivesEmptyList_data()
    {
        QTest::addColumn<QByteArray>("tail");
        QTest::newRow("exit code 1") << QByteArray("exit 1");
        // $$ is the shell's own process id, so the fake ends by a signal rather than with an exit
        // code.
        QTest::newRow("crash") << QByteArray("kill -SEGV $$");
    }

    void failingDfGivesEmptyList()
    {
        QFETCH(QByteArray, tail);
        const auto df = fakeDf(dfFixture(), tail);
        QVERIFY(ComputerInfo::getFileSystemSpaceUsageList().isEmpty());
        // One call shows that the empty list comes from a run that failed, not from a df that was
        // never started, and that no second attempt is made.
        QCOMPARE(df->calls(), 1);
        QVERIFY(!FileSystemInfo().isValid());
    }

    // The lines printed before the limit are no answer: df is killed there.
    void slowDfIsKilledAtItsTimeLimit()
    {
        // exec replaces the shell with sleep under the same process id, so the id written to the
        // file is that of the process that has to be gone at the end.
        const auto df = fakeDf(dfFixture(), "echo $$ > \"$HOME/df-pid\"; exec sleep 5");
        QElapsedTimer timer;
        timer.start();
        const QList<FileSystemSpaceUsage> list = ComputerInfo::getFileSystemSpaceUsageList();
        const qint64 elapsed = timer.elapsed();
        // The lower bound shows that df is given about three seconds. The upper bound lies below
        // the five seconds of the sleep, so the call cannot have waited for df to end by itself.
        QVERIFY2(elapsed >= 2900 && elapsed < 4500, qPrintable(QString::number(elapsed)));
        QVERIFY(list.isEmpty());
        QVERIFY(BrivonTest::childIsGone(BrivonTest::homeDir() + QStringLiteral("/df-pid")));
    }

    void fileSystemInfoKeepsItsFirstList()
    {
        const auto df = fakeDf(dfFixture());
        // The constructor runs df and stores the list; isValid() then answers from it, which is
        // why the count is still 1.
        FileSystemInfo info;
        QVERIFY(info.isValid());
        QCOMPARE(df->calls(), 1);

        // From here on df fails. The getter runs it again and returns the new, empty result, but
        // the stored list stays: isValid() and getDirSpaceUsage() still answer from the first run.
        df->then("exit 2");
        QVERIFY(info.getFileSystemSpaceUsageList().isEmpty());
        QCOMPARE(df->calls(), 2);
        QVERIFY(info.isValid());
        QCOMPARE(describe(info.getDirSpaceUsage(QStringLiteral("/mnt/tiny"))), fixtureTable.at(3));
        QVERIFY(!FileSystemInfo().isValid());
    }

    void dirSpaceUsage_data()
    {
        QTest::addColumn<QString>("mountPoint");
        QTest::addColumn<QString>("record");
        const QString none = describe(FileSystemSpaceUsage());
        QTest::newRow("root") << QStringLiteral("/") << fixtureTable.at(2);
        QTest::newRow("nested mount point") << QStringLiteral("/boot/efi") << fixtureTable.at(4);
        // The lookup compares the mount point exactly. It does not climb to the file system that
        // holds the directory, so /run/user does not find /run.
        QTest::newRow("directory below a mount point") << QStringLiteral("/run/user") << none;
        QTest::newRow("trailing slash") << QStringLiteral("/run/") << none;
        QTest::newRow("letter case") << QStringLiteral("/RUN") << none;
        QTest::newRow("mount point with a blank")
            << QStringLiteral("/media/user/USB STICK") << none;
        QTest::newRow("empty") << QString() << none;
    }

    void dirSpaceUsage()
    {
        QFETCH(QString, mountPoint);
        QFETCH(QString, record);
        const auto df = fakeDf(dfFixture());
        // The fake must be in place before this line, because the object runs df as it is
        // constructed.
        QCOMPARE(describe(FileSystemInfo().getDirSpaceUsage(mountPoint)), record);
    }

    void fileSystemListMatchesThisMachine()
    {
        int rc = -1;
        // A direct run of the real df, in the same locale the operation uses, gives the lines to
        // compare with.
        const QString real = QString::fromUtf8(
            BrivonTest::runChild(QStringLiteral("df"), {}, &rc, { QStringLiteral("LC_ALL=C") }));
        QCOMPARE(rc, 0);
        const QList<FileSystemSpaceUsage> list = ComputerInfo::getFileSystemSpaceUsageList();

        int sixColumnLines = 0;
        bool rootListed = false;
        const QStringList lines = real.split(QLatin1Char('\n'));
        // Starts at 1 to pass over the heading. The empty piece after the last newline has no
        // columns and is skipped by the count below.
        for (int i = 1; i < lines.size(); ++i) {
            const QStringList columns = lines.at(i).split(QLatin1Char(' '), Qt::SkipEmptyParts);
            if (columns.size() != 6)
                continue;
            ++sixColumnLines;
            rootListed = rootListed || columns.at(5) == QLatin1String("/");
            bool found = false;
            for (const FileSystemSpaceUsage &u : list) {
                // Names such as tmpfs can occur on several lines, so a record is identified by
                // file system and mount point together.
                if (u.fileSystem == columns.at(0) && u.mountedOn == columns.at(5)) {
                    found = true;
                    // The total is compared exactly, in bytes from 1K blocks. Used space may
                    // change between the two runs of df, so it gets only a bound.
                    QCOMPARE(u.totalSize, columns.at(1).toLongLong() * 1024);
                    QVERIFY(u.usePercent >= 0 && u.usePercent <= 100);
                    QVERIFY(u.usedSize <= u.totalSize);
                }
            }
            QVERIFY2(found, qPrintable(lines.at(i)));
        }
        // Without a single six-column line the loop would have checked nothing, and two empty
        // results would pass as equal.
        QVERIFY(sixColumnLines > 0);
        // The loop finds each df line in the list; equal counts add that the list holds no further
        // records.
        QCOMPARE(list.size(), sixColumnLines);
        // In a chroot the root is no mount point, and df lists none for it.
        QCOMPARE(FileSystemInfo().getDirSpaceUsage(QStringLiteral("/")).mountedOn,
            rootListed ? QStringLiteral("/") : QString());
    }
};

// The class with Q_OBJECT is declared in a source file, so the moc output has to be included here,
// after the declaration.
BRIVON_TEST_MAIN(TestComputerInfoMemory)
#include "tst_computerinfo_memory.moc"
