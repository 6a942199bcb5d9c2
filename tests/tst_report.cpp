// SPDX-License-Identifier: LGPL-2.1-or-later
#include "freshprocess.h"
#include "testharness.h"
#include "toolboxtestutil.h"

#include "modalanswer.h"

#include "ComputerInfo.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>

#include <sys/stat.h>
#include <unistd.h>

using BrivonTest::kScratchPrefix;
using BrivonTest::MarkingTranslator;
using BrivonTest::ModalAnswerer;
using BrivonTest::scratchEntries;

namespace {

// These texts are compared character for character with what the dialogs showed, so spacing and
// punctuation must stay exactly as ComputerInfo has them.
const QString UNABLE_TO_CREATE
    = QStringLiteral("Unable to create temporary execution program and generate report!");
const QString RUN_AGAIN_QUESTION = QStringLiteral(
    "Reporting program execution error. Permission problem may lead to program operation "
    "error.Do you want to run the reporting program again with administrator permission?");
const QString NO_ESCALATION
    = QStringLiteral("Can't run the escalation program with administrator privileges!");
const QString EXECUTION_ERROR = QStringLiteral("Reporting program execution error!");
const QString NEED_ADMIN = QStringLiteral(
    "In order to obtain system information, you need to use administrator privileges!");

using BrivonTest::EnvironmentOverride;

// One run of the stand-in collector (or of the fake front end) as it noted itself.
struct Run
{
    QString self;
    QStringList arguments;
    // Noted by the run itself, because the directory is gone by the time the test reads the log.
    bool workDirWasDir = false;
    // Empty for a run that was started directly, otherwise the path of the front end that started
    // it.
    QString privilegedBy;
    QStringList frontEndArguments;
};

// Turns the line based log into one Run per "run" line; the lines after it fill in that entry. The
// front end logs its arguments before the script it starts logs "run", so those are held back and
// handed to the next entry. An empty log gives an empty list, and unknown lines such as "frontend"
// are skipped.
QList<Run> readRuns(const QString &logPath)
{
    QList<Run> runs;
    QStringList frontEnd;
    const QStringList lines
        = QString::fromUtf8(BrivonTest::readFile(logPath)).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        if (line == QLatin1String("run")) {
            runs.append(Run());
            runs.last().frontEndArguments = frontEnd;
            // Cleared so that a later direct run does not inherit the arguments of an earlier
            // front end call.
            frontEnd.clear();
        } else if (line.startsWith(QLatin1String("frontend-arg:"))) {
            // 13 is the length of "frontend-arg:"; the other mid() calls below skip their prefixes
            // in the same way. This branch has to come before the check for an empty list, as a
            // front end may be logged before any run.
            frontEnd.append(line.mid(13));
        } else if (runs.isEmpty()) {
            // Without a first "run" line there is no entry to fill, and last() must not be called
            // on an empty list.
            continue;
        } else if (line.startsWith(QLatin1String("self:"))) {
            runs.last().self = line.mid(5);
        } else if (line.startsWith(QLatin1String("arg:"))) {
            runs.last().arguments.append(line.mid(4));
        } else if (line == QLatin1String("workdir:dir")) {
            runs.last().workDirWasDir = true;
        } else if (line.startsWith(QLatin1String("privileged:"))) {
            runs.last().privilegedBy = line.mid(11);
        }
    }
    return runs;
}

// A home and a temporary directory for one case, optionally with names that a
// split command line would break apart.
struct Places
{
    QString home;
    QString temp;
    QString log;
};

// Creates both directories but not the log, so a test can take a missing log as proof that the
// collector never ran. Each case needs its own name, or the logs and leftovers of two cases would
// mix.
Places makePlaces(const QString &caseName, bool awkwardNames)
{
    const QString base = BrivonTest::homeDir() + QLatin1Char('/') + caseName;
    Places p;
    // Between them the two awkward names hold blanks, double quotes and an apostrophe, so a
    // command line that is split or quoted wrongly would reach the collector as different
    // arguments.
    p.home = base + (awkwardNames ? QStringLiteral("/my \"home\" dir") : QStringLiteral("/home"));
    p.temp = base + (awkwardNames ? QStringLiteral("/tmp dir's") : QStringLiteral("/tmp"));
    // Beside the home directory and not in it, so the log does not count as something left in
    // home.
    p.log = base + QStringLiteral("/collector.log");
    QDir().mkpath(p.home);
    QDir().mkpath(p.temp);
    return p;
}

// While it lives, a report run works in the places of one case: HOME, TMPDIR and
// the log the stand-in collector writes.
class PlacesInUse
{
public:
    // The overrides are members and last exactly as long as this object. It has to be a named
    // local that outlives the call under test; a temporary would be gone before the report starts.
    explicit PlacesInUse(const Places &places)
        : m_home("HOME", places.home)
        , m_temp("TMPDIR", places.temp)
        , m_log("BRIVON_COLLECT_LOG", places.log)
    { }

private:
    EnvironmentOverride m_home;
    EnvironmentOverride m_temp;
    EnvironmentOverride m_log;
};

// Places named after the current data row.
Places placesForCurrentRow(bool awkwardNames)
{
    // Turns "archive written" into "archive-written". Without the replacement even the rows with
    // plain names would run in a path with blanks. Only for data driven tests, since elsewhere
    // there is no data tag.
    QString name = QString::fromLatin1(QTest::currentDataTag());
    name.replace(QLatin1Char(' '), QLatin1Char('-'));
    return makePlaces(name, awkwardNames);
}

// The archive's directory: a private one of this user's, straight inside the
// temporary directory.
bool isPrivateArchiveDirectory(const QString &archivePath)
{
    // Works on the path alone, so the archive itself need not exist.
    const QFileInfo dir(QFileInfo(archivePath).absolutePath());
    struct stat st;
    // QDir::tempPath() follows TMPDIR, so this must be called while PlacesInUse is alive. lstat()
    // does not follow links, so a link to a directory fails S_ISDIR. The mask 07777 also covers
    // the setuid, setgid and sticky bits: 0700 passes, 01700 does not. The chain stops when
    // lstat() fails, so st is never read unfilled.
    return dir.absolutePath() == QDir::tempPath()
        && dir.fileName().startsWith(QLatin1String("Tolvane-system-diagnostics-"))
        && ::lstat(QFile::encodeName(dir.filePath()).constData(), &st) == 0 && S_ISDIR(st.st_mode)
        && (st.st_mode & 07777) == 0700 && st.st_uid == ::geteuid();
}

// The environment picks the behaviour, and the order of the checks matters: PRIVILEGED_BY comes
// first, so a privileged run succeeds even while BRIVON_DMESG_REFUSE is still set. With a gate,
// the script prints one line and polls for the gate file at most 600 times, 0.05 s apart, about 30
// s, before it prints the second line and leaves a ".done" file as a sign that it got to its end.
QString fakeDmesg()
{
    // Refused (after a partial line) unless run through the fake front end.
    return BrivonTest::writeFakeTool(QStringLiteral("dmesg"),
        "#!/bin/sh\n"
        "if [ -n \"$PRIVILEGED_BY\" ]; then printf 'privileged ring\\n'; exit 0; fi\n"
        "if [ -n \"$BRIVON_DMESG_GATE\" ]; then\n"
        "    printf 'early\\n'\n"
        "    i=0; while [ ! -e \"$BRIVON_DMESG_GATE\" ] && [ $i -lt 600 ]; do sleep 0.05; "
        "i=$((i+1)); done\n"
        "    printf 'late\\n'; touch \"$BRIVON_DMESG_GATE.done\"; exit 0\n"
        "fi\n"
        "if [ \"$BRIVON_DMESG_REFUSE\" = 1 ]; then\n"
        "    printf 'partial\\n'\n"
        "    echo 'dmesg: read kernel buffer failed: Operation not permitted' >&2\n"
        "    exit 1\n"
        "fi\n"
        "printf 'kernel ring\\n'\n");
}

// The machines of the report: without a privilege front end and boot log, with a
// front end and a boot log, without a front end and with a boot log of nothing.
QStringList reportMachine(const QString &name)
{
    // Holds just the option; the path it applies to is added in noPkexec below.
    const QString hidePkexec = QStringLiteral("--hide");
    // Hidden on each of the machines, so that pkexec alone decides whether there is a front end.
    const QStringList noKdesudo { QStringLiteral("--hide"), QStringLiteral("/usr/bin/kdesudo") };
    const auto fixture = [](const char *file) {
        return BrivonTest::fixturePath(QStringLiteral("report/") + QLatin1String(file));
    };
    if (name == QLatin1String("frontend"))
        return QStringList { QStringLiteral("--put"), QStringLiteral("/usr/bin/pkexec"),
            fixture("pkexec") }
        + noKdesudo
            + QStringList { QStringLiteral("--put"), QStringLiteral("/var/log/dmesg"),
                  fixture("dmesg-boot") };
    const QStringList noPkexec { hidePkexec, QStringLiteral("/usr/bin/pkexec") };
    if (name == QLatin1String("bootlognothing"))
        return noPkexec + noKdesudo
            + QStringList { QStringLiteral("--put"), QStringLiteral("/var/log/dmesg"),
                  fixture("dmesg-nothing") };
    // Reached for any name not handled above, so a misspelt machine name quietly gives the machine
    // without front end and boot log.
    return noPkexec + noKdesudo
        + QStringList { QStringLiteral("--hide"), QStringLiteral("/var/log/dmesg") };
}

} // namespace

// The tests share one pattern: choose a machine, point the environment at directories of their
// own, line up the dialog answers, call ComputerInfo, then compare the result with the dialogs
// seen, the log and what is left on disk. The environment and the answers must be in place before
// the call.
class TestReport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // One fake dmesg serves all tests, as each sets the variables that steer it; an empty path
    // means that it could not be written.
    void initTestCase() { QVERIFY(!fakeDmesg().isEmpty()); }

    // With the script's resource gone, the report must give up before it does anything: one
    // warning, an empty result, no chmod, no collector run and nothing left in home.
    void withoutResource()
    {
        BRIVON_RUN_ON_MACHINE(reportMachine(QStringLiteral("nofrontend")));
        const Places places = makePlaces(QStringLiteral("noresource"), false);
        const PlacesInUse inUse(places);
        // Passes the call on to the real chmod, so recording it does not change what the report
        // does.
        BrivonTest::FakeToolRecorder chmod(QStringLiteral("chmod"), "exec /bin/chmod \"$@\"");
        // Checked first, since the absence tested after the cleanup would mean nothing if the
        // script had never been there.
        QVERIFY(QFileInfo::exists(QStringLiteral(":script/collect-bug-info")));
        Q_CLEANUP_RESOURCE(collector);
        QVERIFY(!QFileInfo::exists(QStringLiteral(":script/collect-bug-info")));
        // Not empty to begin with, so the check for an empty result below can only pass if the
        // call returned one.
        QString result = QStringLiteral("untouched");
        {
            ModalAnswerer answers({ QStringLiteral("Yes") });
            result = ComputerInfo::generateReportFile();
            QCOMPARE(answers.seen.size(), 1);
            QCOMPARE(answers.seen.at(0).title, QStringLiteral("Warning"));
            QCOMPARE(answers.seen.at(0).text, UNABLE_TO_CREATE);
        }
        // Registered again before the checks below, each of which leaves the test at once when it
        // fails.
        Q_INIT_RESOURCE(collector);
        QVERIFY(result.isEmpty());
        QVERIFY(!chmod.anyRun());
        QVERIFY(!QFileInfo::exists(places.log));
        QVERIFY(scratchEntries(places.home).isEmpty());
    }

    void firstRunSucceeds_data()
    {
        QTest::addColumn<bool>("awkwardNames");
        QTest::addColumn<bool>("writeArchive");
        QTest::newRow("archive written") << false << true;
        // The collector exits with 0 but writes no file: the exit code decides whether a path is
        // returned, not the presence of the archive.
        QTest::newRow("archive not written, path still returned") << false << false;
        QTest::newRow("blanks and quotes in home and temp") << true << true;
    }

    void firstRunSucceeds()
    {
        BRIVON_RUN_ON_MACHINE(reportMachine(QStringLiteral("nofrontend")));
        QFETCH(bool, awkwardNames);
        QFETCH(bool, writeArchive);
        const Places places = placesForCurrentRow(awkwardNames);
        const PlacesInUse inUse(places);
        EnvironmentOverride exits("BRIVON_COLLECT_EXITS", QStringLiteral("0"));
        EnvironmentOverride write(
            "BRIVON_COLLECT_WRITE", writeArchive ? QStringLiteral("1") : QStringLiteral("0"));
        // The file name holds whole seconds, so its stamp may be up to 999 ms older than the call.
        // For a call at 10:00:00.700 the name says 10-00-00, which is before the call but after
        // 09:59:59.701.
        const QDateTime before = QDateTime::currentDateTime().addMSecs(-999);
        ModalAnswerer answers({});
        const QString result = ComputerInfo::generateReportFile();
        const QDateTime after = QDateTime::currentDateTime();
        QCOMPARE(answers.seen.size(), 0);

        QVERIFY2(isPrivateArchiveDirectory(result), qPrintable(result));
        // isPrivateArchiveDirectory() compares with QDir::tempPath(); this ties that path to the
        // directory of this case.
        QCOMPARE(QDir::tempPath(), QDir::cleanPath(places.temp));
        const QRegularExpression name(QStringLiteral(
            "^Tolvane-system-diagnostics-(\\d{4}-\\d\\d-\\d\\d-\\d\\d-\\d\\d-\\d\\d)\\.tar\\.gz$"));
        const QRegularExpressionMatch match = name.match(QFileInfo(result).fileName());
        QVERIFY2(match.hasMatch(), qPrintable(result));
        const QDateTime stamp
            = QDateTime::fromString(match.captured(1), QStringLiteral("yyyy-MM-dd-hh-mm-ss"));
        QVERIFY(stamp >= before && stamp <= after);

        const QList<Run> runs = readRuns(places.log);
        QCOMPARE(runs.size(), 1);
        const Run &run = runs.first();
        QCOMPARE(run.arguments.size(), 2);
        // The path returned to the caller is the very one the collector was told to write to.
        QCOMPARE(run.arguments.at(1), result);
        QVERIFY(run.workDirWasDir);
        const QFileInfo workDir(run.arguments.at(0));
        const QFileInfo script(run.self);
        // Working directory and script directory both lie straight inside home, but are two
        // different directories, so the collector does not find its own script among its working
        // files.
        QCOMPARE(workDir.absolutePath(), QDir::cleanPath(places.home));
        QVERIFY(workDir.fileName().startsWith(kScratchPrefix));
        QCOMPARE(script.fileName(), QStringLiteral("collect-bug-info"));
        QCOMPARE(QFileInfo(script.absolutePath()).absolutePath(), QDir::cleanPath(places.home));
        QVERIFY(script.absolutePath() != workDir.absoluteFilePath());
        QVERIFY(run.privilegedBy.isEmpty());

        // The scratch directories go with the call, the archive stays.
        QVERIFY(!workDir.exists());
        QVERIFY(!QFileInfo::exists(script.absolutePath()));
        QVERIFY(scratchEntries(places.home).isEmpty());
        // Also covers the row without an archive, where the returned path must lead to no file.
        QCOMPARE(QFileInfo::exists(result), writeArchive);
        // The archive's directory is the host's to pick up, like the archive.
        QVERIFY(QFileInfo(QFileInfo(result).absolutePath()).isDir());
    }

    // Links planted under every name the archive could get in the next seconds, in the
    // shared temporary directory, lead nowhere: the archive is made elsewhere.
    void plantedLinksAreNotWrittenThrough()
    {
        BRIVON_RUN_ON_MACHINE(reportMachine(QStringLiteral("nofrontend")));
        const Places places = makePlaces(QStringLiteral("planted"), false);
        const PlacesInUse inUse(places);
        EnvironmentOverride exits("BRIVON_COLLECT_EXITS", QStringLiteral("0"));
        // The archive has to be written for real, otherwise the links could not be followed and
        // the test would pass for nothing.
        EnvironmentOverride write("BRIVON_COLLECT_WRITE", QStringLiteral("1"));
        const QString victim = places.home + QStringLiteral("/.bashrc");
        QVERIFY(BrivonTest::writeFile(victim, "kept\n"));
        const QDateTime now = QDateTime::currentDateTime();
        // The archive name carries the time to the second, so the links cover 31 names, from one
        // second before now to 29 seconds after. A run that picks its name in that span meets a
        // link if it uses the shared directory.
        for (int second = -1; second < 30; ++second) {
            const QString name
                = QStringLiteral("Tolvane-system-diagnostics-%1.tar.gz")
                      .arg(now.addSecs(second).toString(QStringLiteral("yyyy-MM-dd-hh-mm-ss")));
            QVERIFY(QFile::link(victim, QDir(places.temp).filePath(name)));
        }
        ModalAnswerer answers({});
        const QString result = ComputerInfo::generateReportFile();
        QVERIFY2(isPrivateArchiveDirectory(result), qPrintable(result));
        QVERIFY(QFileInfo(result).isFile() && !QFileInfo(result).isSymLink());
        // Writing through any of the links would have replaced this content.
        QCOMPARE(BrivonTest::readFile(victim), QByteArray("kept\n"));
    }

    void failedRunDeclined()
    {
        BRIVON_RUN_ON_MACHINE(reportMachine(QStringLiteral("nofrontend")));
        const Places places = makePlaces(QStringLiteral("declined"), false);
        const PlacesInUse inUse(places);
        // One exit code for each run in turn. The second would let an unwanted second run succeed,
        // which would then show in the result and in the number of runs.
        EnvironmentOverride exits("BRIVON_COLLECT_EXITS", QStringLiteral("1 0"));
        ModalAnswerer answers({ QStringLiteral("No") });
        const QString result = ComputerInfo::generateReportFile();
        QVERIFY(result.isEmpty());
        QCOMPARE(answers.seen.size(), 1);
        QCOMPARE(answers.seen.at(0).title, QStringLiteral("Hint"));
        QCOMPARE(answers.seen.at(0).text, RUN_AGAIN_QUESTION);
        QCOMPARE(readRuns(places.log).size(), 1);
        QVERIFY(scratchEntries(places.home).isEmpty());
    }

    void failedRunAcceptedWithoutFrontEnd()
    {
        BRIVON_RUN_ON_MACHINE(reportMachine(QStringLiteral("nofrontend")));
        // Makes sure that the machine really offers no front end; otherwise the second warning
        // would not be due.
        QVERIFY(ComputerInfo::getSudoOperator().isEmpty());
        const Places places = makePlaces(QStringLiteral("nofrontend"), false);
        const PlacesInUse inUse(places);
        EnvironmentOverride exits("BRIVON_COLLECT_EXITS", QStringLiteral("1 0"));
        // The first answer accepts the second run, the other closes the warning that it cannot be
        // started.
        ModalAnswerer answers({ QStringLiteral("Yes"), QStringLiteral("Yes") });
        const QString result = ComputerInfo::generateReportFile();
        QVERIFY(result.isEmpty());
        QCOMPARE(answers.seen.size(), 2);
        QCOMPARE(answers.seen.at(0).text, RUN_AGAIN_QUESTION);
        QCOMPARE(answers.seen.at(1).title, QStringLiteral("Warning"));
        QCOMPARE(answers.seen.at(1).text, NO_ESCALATION);
        QCOMPARE(readRuns(places.log).size(), 1);
    }

    void failedRunRetriedThroughFrontEnd_data()
    {
        QTest::addColumn<QString>("exits");
        QTest::addColumn<bool>("awkwardNames");
        QTest::addColumn<bool>("succeeds");
        QTest::newRow("second run succeeds") << "1 0" << false << true;
        // Exit code 2 instead of 1, so the question is shown to depend on failure and not on one
        // certain code.
        QTest::newRow("second run succeeds, awkward names") << "2 0" << true << true;
        QTest::newRow("second run fails") << "1 1" << false << false;
    }

    void failedRunRetriedThroughFrontEnd()
    {
        BRIVON_RUN_ON_MACHINE(reportMachine(QStringLiteral("frontend")));
        QFETCH(QString, exits);
        QFETCH(bool, awkwardNames);
        QFETCH(bool, succeeds);
        QCOMPARE(ComputerInfo::getSudoOperator(), QStringLiteral("/usr/bin/pkexec"));
        const Places places = placesForCurrentRow(awkwardNames);
        const PlacesInUse inUse(places);
        EnvironmentOverride exitCodes("BRIVON_COLLECT_EXITS", exits);
        // The second answer is used only when the retry fails and the error is shown; the
        // successful rows see one dialog.
        ModalAnswerer answers({ QStringLiteral("Yes"), QStringLiteral("Yes") });
        const QString result = ComputerInfo::generateReportFile();

        const QList<Run> runs = readRuns(places.log);
        QCOMPARE(runs.size(), 2);
        QVERIFY(runs.at(0).frontEndArguments.isEmpty());
        QVERIFY(runs.at(0).privilegedBy.isEmpty());
        QCOMPARE(runs.at(1).privilegedBy, QStringLiteral("/usr/bin/pkexec"));
        // The front end gets the script, the working directory and the archive path,
        // each as one argument; the second run has the first one's working directory,
        // and an archive of the same name in a fresh directory of its own.
        QCOMPARE(runs.at(0).arguments.size(), 2);
        QCOMPARE(runs.at(1).arguments.size(), 2);
        QCOMPARE(runs.at(1).frontEndArguments,
            QStringList(
                { runs.at(0).self, runs.at(0).arguments.value(0), runs.at(1).arguments.value(1) }));
        QCOMPARE(runs.at(1).self, runs.at(0).self);
        QCOMPARE(runs.at(1).arguments.at(0), runs.at(0).arguments.at(0));
        const QString firstArchive = runs.at(0).arguments.at(1);
        const QString secondArchive = runs.at(1).arguments.at(1);
        // The same name means that the time stamp of the first run is kept for the second.
        QCOMPARE(QFileInfo(secondArchive).fileName(), QFileInfo(firstArchive).fileName());
        QVERIFY(QFileInfo(secondArchive).absolutePath() != QFileInfo(firstArchive).absolutePath());
        QVERIFY(runs.at(1).workDirWasDir);
        QCOMPARE(QDir::tempPath(), QDir::cleanPath(places.temp));
        // The failed first run leaves no directory behind.
        QVERIFY(!QFileInfo::exists(QFileInfo(firstArchive).absolutePath()));
        // A successful retry leaves its archive directory for the caller, a failed one removes it
        // just like the first run's.
        if (succeeds)
            QVERIFY2(isPrivateArchiveDirectory(secondArchive), qPrintable(secondArchive));
        else
            QVERIFY(!QFileInfo::exists(QFileInfo(secondArchive).absolutePath()));

        QCOMPARE(answers.seen.size(), succeeds ? 1 : 2);
        QCOMPARE(answers.seen.at(0).text, RUN_AGAIN_QUESTION);
        if (succeeds) {
            QCOMPARE(result, secondArchive);
        } else {
            QVERIFY(result.isEmpty());
            QCOMPARE(answers.seen.at(1).title, QStringLiteral("Warning"));
            QCOMPARE(answers.seen.at(1).text, EXECUTION_ERROR);
        }
        QVERIFY(scratchEntries(places.home).isEmpty());
    }

    void kernelLog_data()
    {
        QTest::addColumn<QString>("machineName");
        QTest::addColumn<bool>("refuse");
        QTest::addColumn<QByteArray>("bootLog");
        QTest::addColumn<QString>("tail");
        // Read from the same fixture that the "frontend" machine puts at /var/log/dmesg, so the
        // expected text follows the file when it changes.
        const QByteArray fixture
            = BrivonTest::readFile(BrivonTest::fixturePath(QStringLiteral("report/dmesg-boot")));
        QTest::newRow("no boot log, dmesg allowed")
            << "nofrontend" << false << QByteArray() << "kernel ring\n";
        QTest::newRow("no boot log, dmesg refused, no front end")
            << "nofrontend" << true << QByteArray() << "partial\n";
        QTest::newRow("boot log followed directly by dmesg")
            << "frontend" << false << fixture << "kernel ring\n";
        // The output of the refused run is kept and the privileged output comes after it: boot
        // log, "partial", then "privileged ring".
        QTest::newRow("dmesg refused, privileged run appended")
            << "frontend" << true << fixture << "partial\nprivileged ring\n";
        QTest::newRow("nothing logged yet contributes nothing")
            << "bootlognothing" << false << QByteArray() << "kernel ring\n";
        QTest::newRow("nothing logged yet, dmesg refused, no front end")
            << "bootlognothing" << true << QByteArray() << "partial\n";
    }

    // The expected log is the boot log with the row's tail directly behind it, with no separator
    // between them. The front end's own log shows whether a privileged dmesg was started, and with
    // which arguments.
    void kernelLog()
    {
        // Fetched before the machine is set up, because the row decides which machine that is.
        QFETCH(QString, machineName);
        BRIVON_RUN_ON_MACHINE(reportMachine(machineName));
        QFETCH(bool, refuse);
        QFETCH(QByteArray, bootLog);
        QFETCH(QString, tail);
        const Places places = placesForCurrentRow(false);
        EnvironmentOverride frontEndLog("BRIVON_COLLECT_LOG", places.log);
        EnvironmentOverride refused(
            "BRIVON_DMESG_REFUSE", refuse ? QStringLiteral("1") : QStringLiteral("0"));
        ModalAnswerer answers({ QStringLiteral("Yes") });
        const QString log = ComputerInfo::getLinuxDmesgLog();
        QCOMPARE(log, QString::fromUtf8(bootLog) + tail);
        QStringList frontEndCalls;
        for (const QString &line :
            QString::fromUtf8(BrivonTest::readFile(places.log)).split(QLatin1Char('\n'))) {
            if (!line.isEmpty())
                frontEndCalls.append(line);
        }
        // Refusal alone is not enough: on a machine without a front end the user sees the notice,
        // but no second dmesg is started.
        const bool privileged = refuse && !ComputerInfo::getSudoOperator().isEmpty();
        QCOMPARE(frontEndCalls,
            privileged
                ? QStringList({ QStringLiteral("frontend"), QStringLiteral("frontend-arg:dmesg") })
                : QStringList());
        if (refuse) {
            QCOMPARE(answers.seen.size(), 1);
            QCOMPARE(answers.seen.at(0).title, QStringLiteral("Hint"));
            QCOMPARE(answers.seen.at(0).text, NEED_ADMIN);
        } else {
            QCOMPARE(answers.seen.size(), 0);
        }
    }

    void kernelLogMessageContext()
    {
        BRIVON_RUN_ON_MACHINE(reportMachine(QStringLiteral("nofrontend")));
        // The kernel-log notice is translated in the ComputerInfo context, the
        // report's messages in the QObject context.
        MarkingTranslator translator;
        QVERIFY(QCoreApplication::installTranslator(&translator));
        EnvironmentOverride refused("BRIVON_DMESG_REFUSE", QStringLiteral("1"));
        QStringList texts;
        {
            // No answers are lined up, yet the dialogs are still recorded, and their texts are all
            // this test needs.
            ModalAnswerer answers({});
            ComputerInfo::getLinuxDmesgLog();
            // Taking the script away is the shortest way to a report message, as the call then
            // ends with the warning that withoutResource() checks.
            Q_CLEANUP_RESOURCE(collector);
            ComputerInfo::generateReportFile();
            Q_INIT_RESOURCE(collector);
            // Copied out here because the answerer ends with this block.
            for (const ModalAnswerer::Seen &s : answers.seen)
                texts.append(s.text);
        }
        QCoreApplication::removeTranslator(&translator);
        QCOMPARE(texts,
            QStringList({ QStringLiteral("<ComputerInfo|%1>").arg(NEED_ADMIN),
                QStringLiteral("<QObject|%1>").arg(UNABLE_TO_CREATE) }));
    }

    void kernelLogRunsGetFiveSeconds()
    {
        BRIVON_RUN_ON_MACHINE(reportMachine(QStringLiteral("nofrontend")));
        // dmesg prints a line, then hangs until the gate opens (or for 30 s).
        const Places places = makePlaces(QStringLiteral("slowdmesg"), false);
        const QString gate = places.home + QStringLiteral("/gate");
        EnvironmentOverride hang("BRIVON_DMESG_GATE", gate);
        ModalAnswerer answers({ QStringLiteral("Yes") });
        QElapsedTimer clock;
        clock.start();
        const QString log = ComputerInfo::getLinuxDmesgLog();
        const qint64 elapsed = clock.elapsed();
        // Opened only after the time was taken. A child still alive would notice the gate within
        // about 0.05 s and create the ".done" file, so the 300 ms below are ample for it to give
        // itself away.
        BrivonTest::writeFile(gate, "open");
        // The child is killed at the limit: it never ends on its own, and the line it
        // printed before is no answer.
        QTest::qWait(300);
        QVERIFY(!QFileInfo::exists(gate + QStringLiteral(".done")));
        QCOMPARE(log, QString());
        // The lower bound allows 100 ms of timer slack below five seconds; the upper one stays
        // well under the 30 s after which the script would end by itself, so only a killed child
        // fits between them.
        QVERIFY2(elapsed >= 4900 && elapsed < 20000, qPrintable(QString::number(elapsed)));
        // Killed, it ends with the signal's number, not 0: the user is told that the
        // log needs administrator rights (no front end here, so nothing more runs).
        QCOMPARE(answers.seen.size(), 1);
        QCOMPARE(answers.seen.at(0).text, NEED_ADMIN);
    }
};

// The Q_OBJECT class is defined in this source file and not in a header, so its moc output has to
// be included here, after the class.
BRIVON_TEST_GUI_MAIN(TestReport)
#include "tst_report.moc"
