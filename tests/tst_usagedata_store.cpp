// SPDX-License-Identifier: LGPL-2.1-or-later
// Reading and clearing the store for the usage-data page, and the forget command.
#include "usagedatastore_p.h"

#include "testharness.h"
#include "usagedatatestutil.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>

#include <sys/stat.h>
#include <unistd.h>

using namespace BrivonPrivate::UsageData;
using BrivonTest::store;
using BrivonTest::writeEvent;

namespace {

// Runs the tool to its end and returns what it wrote to standard output. The status is its exit
// code, or -1 if it crashed or was killed. Its standard input is a pipe and not a terminal, which
// the forget tests rely on.
QByteArray runTool(const QStringList &arguments, int *status,
    const QByteArray &input = QByteArray(), QByteArray *errors = nullptr)
{
    QProcess tool;
    tool.start(QStringLiteral(BRIVON_HOST_PATH), arguments);
    tool.waitForStarted();
    tool.write(input);
    // Gives the tool an end of file after the input, so that a read for more does not leave it
    // waiting.
    tool.closeWriteChannel();
    tool.waitForFinished(30000);
    *status = tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
    if (errors)
        *errors = tool.readAllStandardError();
    return tool.readAllStandardOutput();
}

// Lists everything below the store by relative path. The Hidden and System filters bring in dot
// files, FIFOs and broken links, so leftovers of those kinds show up too. QDirIterator promises no
// order, hence the sort.
QStringList storeTree()
{
    QStringList entries;
    QDirIterator it(store(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System,
        QDirIterator::Subdirectories);
    // Cuts off the store's path and the slash after it, so an entry reads 2027-01-01/keep.txt.
    while (it.hasNext())
        entries << it.next().mid(store().size() + 1);
    entries.sort();
    return entries;
}

} // namespace

// The first tests call the store functions directly on files planted in the store; forgetCommand()
// then runs the installed command as a process and looks at its output, its status and what is
// left on disk.
class TestUsageDataStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { QDir(store()).removeRecursively(); }

    // Only a name of the exact form gives a time. One without milliseconds, with a letter among
    // the digits or with a fourth digit at the end comes back unchanged, so a row still has
    // something to show.
    void eventTime_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("time");
        QTest::newRow("event") << QByteArray("event-2026-12-31-23-59-58-007") << "23:59:58.007";
        QTest::newRow("short") << QByteArray("event-2026-12-31-23-59-58")
                               << "event-2026-12-31-23-59-58";
        QTest::newRow("letters") << QByteArray("event-2026-12-31-2x-59-58-007")
                                 << "event-2026-12-31-2x-59-58-007";
        QTest::newRow("longer") << QByteArray("event-2026-12-31-23-59-58-0071")
                                << "event-2026-12-31-23-59-58-0071";
    }
    void eventTime()
    {
        QFETCH(QByteArray, file);
        QTEST(eventTimeOf(file), "time");
    }

    // The name is empty unless the document is an object whose "name" is a string: a number, an
    // array and broken JSON all give an empty one. Text that does not parse is passed on by
    // prettyJson() as it is.
    void jsonText_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("pretty");
        // The keys come out sorted, "n" before "name", because QJsonObject keeps them in that
        // order whatever the input has.
        QTest::newRow("compact") << QByteArray("{\"name\":\"x\",\"n\":[1]}") << "x"
                                 << "{\n    \"n\": [\n        1\n    ],\n    \"name\": \"x\"\n}\n";
        QTest::newRow("no name") << QByteArray("{\"n\":1}") << ""
                                 << "{\n    \"n\": 1\n}\n";
        QTest::newRow("name not text") << QByteArray("{\"name\":5}") << ""
                                       << "{\n    \"name\": 5\n}\n";
        QTest::newRow("not JSON") << QByteArray("{\"name\":") << ""
                                  << "{\"name\":";
        QTest::newRow("array") << QByteArray("[1]") << ""
                               << "[\n    1\n]\n";
    }
    void jsonText()
    {
        QFETCH(QByteArray, json);
        QTEST(eventNameOf(json), "name");
        QTEST(prettyJson(json), "pretty");
    }

    void summaryCountsOnlyOwnEventFiles()
    {
        writeEvent(
            QStringLiteral("2026-12-30"), QStringLiteral("09-00-00-000"), QStringLiteral("a"));
        writeEvent(
            QStringLiteral("2026-12-31"), QStringLiteral("09-00-00-000"), QStringLiteral("b"));
        writeEvent(
            QStringLiteral("2026-12-31"), QStringLiteral("10-00-00-000"), QStringLiteral("c"));
        const QString day = store() + QStringLiteral("/2026-12-31/");
        QCOMPARE(
            ::mkfifo(qPrintable(day + QStringLiteral("event-2026-12-31-11-00-00-000")), 0600), 0);
        QVERIFY(QFile::link(day + QStringLiteral("event-2026-12-31-09-00-00-000"),
            day + QStringLiteral("event-2026-12-31-12-00-00-000")));
        // There is no month 13, so the directory is not a day and its file is not counted,
        // although both names have the right shape.
        BrivonTest::writeFile(
            store() + QStringLiteral("/2026-13-01/event-2026-13-01-00-00-00-000"), "{}");
        // A sparse file counts with its size, without being read.
        const QString sparse = day + QStringLiteral("event-2026-12-31-13-00-00-000");
        BrivonTest::writeFile(sparse, "");
        // Sets the length to 2 to the power of 40 bytes, one tebibyte, without writing data; the
        // file system stores it as a hole.
        QVERIFY(QFile(sparse).resize(qint64(1) << 40));

        QElapsedTimer timer;
        timer.start();
        const StoreSummary summary = summarize(store());
        QVERIFY(timer.elapsed() < 5000);
        QVERIFY(summary.readable);
        // The days come oldest first here, while the page lists them newest first. The 31st has 3
        // events: 09:00, 10:00 and the sparse file of 13:00. With the one of the 30th that makes
        // 4.
        QCOMPARE(summary.days.size(), 2);
        QCOMPARE(summary.days.at(0).name, QStringLiteral("2026-12-30"));
        QCOMPARE(summary.days.at(1).events, 3);
        QCOMPARE(summary.events, 4);
        // Strictly more than the sparse file alone, since the three small events add their sizes.
        QVERIFY(summary.bytes > (qint64(1) << 40));

        // The day's list skips the FIFO without waiting on it, the link, and
        // names the sparse file's event without reading a terabyte.
        timer.restart();
        const QVector<EventEntry> events = dayEvents(store(), QStringLiteral("2026-12-31"));
        QVERIFY(timer.elapsed() < 5000);
        QCOMPARE(events.size(), 3);
        QCOMPARE(events.at(0).name, QStringLiteral("b"));
        QCOMPARE(events.at(1).name, QStringLiteral("c"));
        // The sparse file contains no JSON, so it is listed without a name and not left out.
        QCOMPARE(events.at(2).name, QString());
        QVERIFY(
            !readEvent(store(), QStringLiteral("2026-12-31"), "event-2026-12-31-11-00-00-000", 100)
                 .ok);
        QVERIFY(
            !readEvent(store(), QStringLiteral("2026-12-31"), "event-2026-12-31-12-00-00-000", 100)
                 .ok);
        // The path leads to an event that exists, so the refusal cannot come from a missing file:
        // a name that steps out of the day's directory is not accepted.
        QVERIFY(!readEvent(store(), QStringLiteral("2026-12-31"),
            "../2026-12-30/event-2026-12-30-09-00-00-000", 100)
                     .ok);
        // A limit of 100 bytes on the huge file succeeds, returns exactly 100 bytes and marks the
        // text as cut.
        const EventText cut = readEvent(
            store(), QStringLiteral("2026-12-31"), "event-2026-12-31-13-00-00-000", 100);
        QVERIFY(cut.ok && cut.truncated);
        QCOMPARE(cut.bytes.size(), 100);
    }

    void storeThatIsALinkIsNotRead()
    {
        const QString real = BrivonTest::homeDir() + QStringLiteral("/real-store");
        BrivonTest::writeFile(
            real + QStringLiteral("/2026-12-31/event-2026-12-31-09-00-00-000"), "{}");
        // init() removed the store itself; its parent has to exist before a link can be made
        // there.
        QVERIFY(QDir().mkpath(QFileInfo(store()).path()));
        QVERIFY(QFile::link(real, store()));
        // A store reached through a link counts as unreadable, and forgetting removes nothing from
        // the directory it points to.
        QVERIFY(!summarize(store()).readable);
        const ForgetReport report = forgetAll(store(), true);
        QCOMPARE(report.files, 0);
        QVERIFY(
            QFileInfo::exists(real + QStringLiteral("/2026-12-31/event-2026-12-31-09-00-00-000")));
        // Takes away the link and leaves its target, so the next test does not start with a store
        // that leads elsewhere.
        QFile::remove(store());
    }

    // Status 0 means removed, 1 declined at the prompt and 2 refused. The "no terminal" row pipes
    // in a "y" that must not count: without a terminal only --yes is a consent.
    void forgetCommand_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("terminal");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("removed");
        QTest::addColumn<bool>("commonInfoRemoved");
        QTest::newRow("--yes") << QStringList { QStringLiteral("forget"), QStringLiteral("--yes") }
                               << false << QByteArray() << 0 << true << false;
        QTest::newRow("--yes --common-info") << QStringList { QStringLiteral("forget"),
            QStringLiteral("--yes"), QStringLiteral("--common-info") }
                                             << false << QByteArray() << 0 << true << true;
        QTest::newRow("no terminal") << QStringList { QStringLiteral("forget") } << false
                                     << QByteArray("y\n") << 2 << false << false;
        QTest::newRow("terminal, yes") << QStringList { QStringLiteral("forget") } << true
                                       << QByteArray("y\n") << 0 << true << false;
        QTest::newRow("terminal, no") << QStringList { QStringLiteral("forget") } << true
                                      << QByteArray("n\n") << 1 << false << false;
    }
    void forgetCommand()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, terminal);
        QFETCH(QByteArray, input);
        QFETCH(bool, removed);
        QFETCH(bool, commonInfoRemoved);
        const QString a = writeEvent(
            QStringLiteral("2026-12-31"), QStringLiteral("09-00-00-000"), QStringLiteral("a"));
        const QString b = writeEvent(
            QStringLiteral("2027-01-01"), QStringLiteral("09-00-00-000"), QStringLiteral("b"));
        BrivonTest::writeFile(store() + QStringLiteral("/CommonInfo"), "userName=\n");
        BrivonTest::writeFile(store() + QStringLiteral("/2027-01-01/keep.txt"), "kept");
        int status = -1;
        QByteArray out;
        if (terminal) {
            // script(1) gives the tool a terminal of its own on its standard input.
            QString line = QStringLiteral(BRIVON_HOST_PATH);
            // script takes the command as one line for a shell. The arguments are joined without
            // quoting, so a new row must not use any that a shell would split or expand.
            for (const QString &argument : arguments)
                line += QLatin1Char(' ') + argument;
            QProcess script;
            // The -e option makes script return the exit code of the command it ran; the status
            // column depends on that. The transcript goes to /dev/null.
            script.start(QStringLiteral("script"),
                { QStringLiteral("-qec"), line, QStringLiteral("/dev/null") });
            QVERIFY(script.waitForStarted());
            // Gives the tool time to start and ask before the answer is typed.
            QTest::qWait(500);
            script.write(input);
            QVERIFY(script.waitForFinished(30000));
            status = script.exitCode();
            out = script.readAllStandardOutput();
            QVERIFY2(out.contains("Delete all 2 recorded events (2 days)"), out.constData());
        } else {
            out = runTool(arguments, &status, input);
        }
        QTEST(status, "status");
        QCOMPARE(!QFileInfo::exists(a), removed);
        QCOMPARE(!QFileInfo::exists(b), removed);
        QCOMPARE(!QFileInfo::exists(store() + QStringLiteral("/CommonInfo")), commonInfoRemoved);
        // Not an event, so it stays in every row, whether the events were removed or not.
        QVERIFY(QFileInfo::exists(store() + QStringLiteral("/2027-01-01/keep.txt")));
        if (removed) {
            // Both events go, but only the folder 2026-12-31 becomes empty. 2027-01-01 still holds
            // keep.txt and stays, hence 1 day directory.
            QVERIFY2(out.contains("removed 2 event files, 1 day directories"), out.constData());
            QVERIFY2(out.contains("kept " + QFile::encodeName(store()) + "/2027-01-01/keep.txt"),
                out.constData());
            // Compares the whole remaining tree, so any leftover fails the test. CommonInfo
            // belongs at the end because storeTree() sorts by character code and digits come
            // before letters.
            QCOMPARE(storeTree(),
                QStringList({ QStringLiteral("2027-01-01"), QStringLiteral("2027-01-01/keep.txt") })
                    + (commonInfoRemoved ? QStringList()
                                         : QStringList { QStringLiteral("CommonInfo") }));
        }
    }
};

BRIVON_TEST_MAIN(TestUsageDataStore)

#include "tst_usagedata_store.moc"
