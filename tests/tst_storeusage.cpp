// SPDX-License-Identifier: LGPL-2.1-or-later
// What the store's limits count and when they may remove: allocated blocks of
// this user's own single-link event files, totals kept in a ledger that is
// trusted only while a day directory is unchanged, and ages counted from a clock
// the boot clock vouches for. The attacks are made as another local account
// would make them (setpriv to uid 65534), the clock steps with faketime in child
// processes (the boot clock stays real).
#include "storeclock_p.h"
#include "storequota_p.h"

#include "testharness.h"

#include "behaviortestutil.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <sys/stat.h>
#include <unistd.h>

using namespace BrivonPrivate::StoreQuota;
using BrivonPrivate::StoreLimits;
using BrivonPrivate::StoreLedger::ClockAnchor;

namespace {

const uid_t g_otherUid = 65534;

QString store()
{
    return BrivonTest::defaultStoreOf();
}

QString dayName(int daysAgo)
{
    return QDate::currentDate().addDays(-daysAgo).toString(QStringLiteral("yyyy-MM-dd"));
}

QString dayPath(int daysAgo)
{
    return QDir(store()).filePath(dayName(daysAgo));
}

// count event files of size bytes (mode 0666, as older recorders left them) in
// the day directory daysAgo days back.
QStringList makeDay(int daysAgo, int count, int size)
{
    QStringList paths;
    for (int i = 0; i < count; ++i) {
        const QString path = QStringLiteral("%1/event-%2-10-00-%3-000")
                                 .arg(dayPath(daysAgo), dayName(daysAgo))
                                 .arg(i, 2, 10, QLatin1Char('0'));
        [&] { QVERIFY(BrivonTest::writeFile(path, QByteArray(size, 'x'))); }();
        ::chmod(QFile::encodeName(path).constData(), 0666);
        paths.append(path);
    }
    return paths;
}

int filesIn(const QString &dir)
{
    return QDir(dir).entryList(QDir::Files).size();
}

qint64 blocksOf(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? qint64(st.st_blocks) * 512 : -1;
}

void writeSettings(const QByteArray &behaviorSection)
{
    QVERIFY(BrivonTest::writeFile(BrivonTest::settingsFileOf(), "[behavior]\n" + behaviorSection));
}

// Runs a command as the other local account; its exit code.
int asOther(const QStringList &command)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(QStringLiteral("setpriv"),
        QStringList { QStringLiteral("--reuid=%1").arg(g_otherUid),
            QStringLiteral("--regid=%1").arg(g_otherUid), QStringLiteral("--clear-groups"),
            QStringLiteral("--") }
            + command);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit)
        return -1;
    return p.exitCode();
}

// The home is traversable by others, as on Debian, so that the other account can
// reach the store; the store itself keeps its 01777.
void openHomeToOthers()
{
    const QString home = BrivonTest::homeDir();
    ::chmod(QFile::encodeName(QFileInfo(home).path()).constData(), 0755);
    ::chmod(QFile::encodeName(home).constData(), 0755);
    ::chmod(QFile::encodeName(home + QStringLiteral("/.halvora")).constData(), 0755);
    ::chmod(QFile::encodeName(store()).constData(), 01777);
}

QString fakeTimeLibrary()
{
    for (const QString &dir : QDir(QStringLiteral("/usr/lib")).entryList(QDir::Dirs)) {
        const QString path = QStringLiteral("/usr/lib/%1/faketime/libfaketime.so.1").arg(dir);
        if (QFileInfo::exists(path))
            return path;
    }
    return QString();
}

// The child program under a wall clock offset read from clockFile at each call,
// with the monotonic and boot clocks left real: a real clock step.
QProcessEnvironment fakeClockEnvironment(const QString &clockFile)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LD_PRELOAD"), fakeTimeLibrary());
    env.insert(QStringLiteral("FAKETIME_TIMESTAMP_FILE"), clockFile);
    env.insert(QStringLiteral("FAKETIME_NO_CACHE"), QStringLiteral("1"));
    env.insert(QStringLiteral("FAKETIME_DONT_FAKE_MONOTONIC"), QStringLiteral("1"));
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("brivon.recorder=true"));
    // In the sanitizer build the preloaded clock comes before the ASan runtime.
    QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
    if (!asan.isEmpty())
        asan += QLatin1Char(':');
    env.insert(QStringLiteral("ASAN_OPTIONS"), asan + QStringLiteral("verify_asan_link_order=0"));
    return env;
}

struct ChildRun
{
    int status = -1;
    QByteArray out;
    QByteArray err;
};

ChildRun recordUnder(const QProcessEnvironment &env, int count)
{
    ChildRun run;
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(BRIVON_CHILD_PATH),
        { QStringLiteral("record"), QString::number(count), QStringLiteral("100") });
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit)
        return run;
    run.status = p.exitCode();
    run.out = p.readAllStandardOutput();
    run.err = p.readAllStandardError();
    return run;
}

// The days of the right clock that every case keeps: today, the week before it,
// and one 80 days back; plus one 120 days back that the age limit takes.
void makeRightClockHistory()
{
    makeDay(0, 3, 100);
    for (int d = 1; d <= 6; ++d)
        makeDay(d, 2, 100);
    makeDay(80, 2, 100);
    makeDay(120, 2, 100);
}

void verifyRightClockHistoryKept()
{
    QVERIFY2(filesIn(dayPath(0)) >= 3, qPrintable(dayName(0)));
    for (int d = 1; d <= 6; ++d)
        QVERIFY2(filesIn(dayPath(d)) == 2, qPrintable(dayName(d)));
    QVERIFY2(filesIn(dayPath(80)) == 2, qPrintable(dayName(80)));
}

qint64 days(qint64 n)
{
    return n * 24 * 60 * 60;
}

} // namespace

class TestStoreUsage : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        QDir(store()).removeRecursively();
        QFile::remove(BrivonTest::settingsFileOf());
        QVERIFY(QDir().mkpath(store()));
        for (const QString &name : QDir(BrivonTest::homeDir() + QStringLiteral("/.halvora"))
                                       .entryList({ QStringLiteral(".store-ledger-*") },
                                           QDir::Files | QDir::Hidden | QDir::System))
            QFile::remove(BrivonTest::homeDir() + QStringLiteral("/.halvora/") + name);
    }

    // Another account extends one of the person's 0666 event files to 1 TiB
    // (sparse: no blocks) and plants a 2 MiB file of its own in a day directory
    // that an older recorder made writable for all.
    void sparseAndForeignFilesDoNotEvict()
    {
        BRIVON_REQUIRE_ROOT("another local account");
        for (int d = 3; d >= 1; --d)
            makeDay(d, 5, 100);
        const QStringList today = makeDay(0, 3, 100);
        ::chmod(QFile::encodeName(dayPath(1)).constData(), 0777);
        openHomeToOthers();
        QCOMPARE(asOther({ QStringLiteral("truncate"), QStringLiteral("-s"), QStringLiteral("1T"),
                     today.first() }),
            0);
        QCOMPARE(QFileInfo(today.first()).size(), qint64(1) << 40);
        const QString planted = dayPath(1) + QStringLiteral("/event-planted");
        QCOMPARE(asOther({ QStringLiteral("sh"), QStringLiteral("-c"),
                     QStringLiteral("head -c 2097152 /dev/urandom > \"$0\""), planted }),
            0);

        writeSettings("MaxStoreMiB=1\n");
        int rc = -1;
        const QMap<QString, QString> facts
            = BrivonTest::childFacts(BrivonTest::runChild(QStringLiteral(BRIVON_CHILD_PATH),
                { QStringLiteral("record"), QStringLiteral("1") }, &rc));
        QCOMPARE(rc, 0);
        // Nothing went: the store takes a few dozen blocks, far below 1 MiB.
        for (int d = 3; d >= 1; --d)
            QCOMPARE(filesIn(dayPath(d)), d == 1 ? 6 : 5);
        QCOMPARE(filesIn(dayPath(0)), 4);
        QVERIFY(QFileInfo::exists(planted));

        qint64 disk = 0;
        for (int d = 0; d <= 3; ++d) {
            for (const QString &name : QDir(dayPath(d)).entryList(QDir::Files)) {
                if (name != QLatin1String("event-planted"))
                    disk += blocksOf(QDir(dayPath(d)).filePath(name));
            }
        }
        const Usage usage = measure(store());
        QCOMPARE(usage.bytes, disk);
        QCOMPARE(usage.files, 19);
        QVERIFY(usage.apparentBytes > qint64(1) << 40);
    }

    // Another account hard-links the person's events: the linked files are not
    // counted against the person's limit (removing the store's name frees nothing
    // while the other name holds them), and when their day goes the store's names
    // go with it; the other account's names are its own.
    void hardLinkedEventsAreNotCountedAndGoByName()
    {
        BRIVON_REQUIRE_ROOT("another local account");
        const QStringList old = makeDay(100, 3, 100);
        makeDay(2, 4, 100);
        const QStringList big = makeDay(1, 1, 2 << 20);
        makeDay(0, 2, 100);
        openHomeToOthers();
        const QString loot = QFileInfo(BrivonTest::homeDir()).path() + QStringLiteral("/loot");
        QVERIFY(QDir().mkpath(loot));
        QCOMPARE(::chown(QFile::encodeName(loot).constData(), g_otherUid, g_otherUid), 0);
        QCOMPARE(asOther({ QStringLiteral("ln"), old.first(), loot + QStringLiteral("/a") }), 0);
        QCOMPARE(asOther({ QStringLiteral("ln"), big.first(), loot + QStringLiteral("/b") }), 0);

        const Usage before = measure(store());
        QCOMPARE(before.linkedFiles, 2);
        QCOMPARE(before.files, 3 + 4 + 2 - 1);
        QVERIFY(before.bytes < 1 << 20);

        // The 2 MiB linked file does not push the store past 1 MiB; the 100-day
        // old day goes by age, with the name that was linked.
        writeSettings("MaxStoreMiB=1\n");
        int rc = -1;
        BrivonTest::runChild(QStringLiteral(BRIVON_CHILD_PATH),
            { QStringLiteral("record"), QStringLiteral("1") }, &rc);
        QCOMPARE(rc, 0);
        QVERIFY(!QFileInfo::exists(dayPath(100)));
        QCOMPARE(filesIn(dayPath(2)), 4);
        QCOMPARE(filesIn(dayPath(1)), 1);
        QVERIFY(QFileInfo::exists(loot + QStringLiteral("/a")));
        QCOMPARE(QFileInfo(loot + QStringLiteral("/a")).size(), qint64(100));
        QDir(loot).removeRecursively();
    }

    // The ledger is believed only while a day directory keeps its inode and
    // change time; what changes neither (a file grown in place) is not seen until
    // the day changes, which shows that an unchanged day is not walked.
    void ledgerTrustedWhileDayUnchanged()
    {
        const QStringList files = makeDay(1, 4, 100);
        makeDay(0, 2, 100);
        const Usage first = measure(store());
        QCOMPARE(first.files, 6);
        QVERIFY(!QDir(BrivonTest::homeDir() + QStringLiteral("/.halvora"))
                     .entryList({ QStringLiteral(".store-ledger-*") }, QDir::Files | QDir::Hidden)
                     .isEmpty());

        QFile grown(files.first());
        QVERIFY(grown.open(QIODevice::Append));
        grown.write(QByteArray(64 * 1024, 'y'));
        grown.close();
        QCOMPARE(measure(store()).bytes, first.bytes);

        makeDay(1, 5, 100);
        const Usage changed = measure(store());
        QCOMPARE(changed.files, 7);
        QCOMPARE(changed.bytes,
            first.bytes + blocksOf(files.first()) - blocksOf(files.at(1))
                + blocksOf(dayPath(1) + QStringLiteral("/event-%1-10-00-04-000").arg(dayName(1))));

        // A directory put in the day's place (another inode) is walked afresh.
        QVERIFY(QDir().rename(dayPath(0), dayPath(0) + QStringLiteral(".aside")));
        makeDay(0, 1, 100);
        QCOMPARE(measure(store()).files, 6);
        QDir(dayPath(0) + QStringLiteral(".aside")).removeRecursively();
    }

    // A ledger that is not a plain file of this user's is not read: a FIFO would
    // hang the reader, a link would make another file the person's ledger.
    void ledgerThatIsNotAPlainFileIsIgnored_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("fifo") << "fifo";
        QTest::newRow("link") << "link";
        QTest::newRow("garbage") << "garbage";
    }
    void ledgerThatIsNotAPlainFileIsIgnored()
    {
        QFETCH(QString, kind);
        makeDay(0, 3, 100);
        const QString ledger = BrivonPrivate::StoreLedger::pathFor(store());
        const QString decoy = QFileInfo(ledger).path() + QStringLiteral("/decoy");
        QVERIFY(BrivonTest::writeFile(
            decoy, BrivonPrivate::StoreLedger::serialize(BrivonPrivate::StoreLedger::Ledger())));
        if (kind == QLatin1String("fifo"))
            QCOMPARE(::mkfifo(QFile::encodeName(ledger).constData(), 0666), 0);
        else if (kind == QLatin1String("link"))
            QVERIFY(QFile::link(decoy, ledger));
        else
            QVERIFY(BrivonTest::writeFile(ledger, "brivon-store-ledger 1 x y\nday 2020\n\n"));
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(measure(store()).files, 3);
        QVERIFY(timer.elapsed() < 10000);
        QFile::remove(ledger);
        QFile::remove(decoy);
    }

    void ledgerRoundTrip()
    {
        BrivonPrivate::StoreLedger::Ledger ledger;
        ledger.storeDevice = 64768;
        ledger.storeInode = 1234567;
        ledger.anchor.bootId = "0f6c2a4e-1b7d-4c3e-9a55-2f0e1d3c4b5a";
        ledger.anchor.bootNs = 987654321012;
        ledger.anchor.wallSec = 1800000000;
        for (const char *name : { "2026-12-30", "2027-01-02" }) {
            BrivonPrivate::StoreLedger::DayTotals day;
            day.name = name;
            day.inode = 42;
            day.ctimeSec = 1800000000;
            day.ctimeNsec = 999999999;
            day.diskBytes = 4096 * 7;
            day.apparentBytes = 700;
            day.files = 7;
            day.linkedFiles = 1;
            ledger.days.push_back(day);
        }
        const QByteArray text = BrivonPrivate::StoreLedger::serialize(ledger);
        const BrivonPrivate::StoreLedger::Ledger back = BrivonPrivate::StoreLedger::parse(text);
        QCOMPARE(BrivonPrivate::StoreLedger::serialize(back), text);
        QCOMPARE(back.days.size(), size_t(2));
        QCOMPARE(back.days.at(1).linkedFiles, qint64(1));
        QCOMPARE(back.anchor.bootId, ledger.anchor.bootId);
        // Days out of order or with negative numbers are dropped, not trusted.
        QByteArray bad = text;
        bad.replace("day 2027-01-02", "day 2026-01-02");
        QCOMPARE(BrivonPrivate::StoreLedger::parse(bad).days.size(), size_t(1));
        bad = text;
        bad.replace(" 700 ", " -700 ");
        QCOMPARE(BrivonPrivate::StoreLedger::parse(bad).days.size(), size_t(0));
        QVERIFY(BrivonPrivate::StoreLedger::parse("brivon-store-ledger 2 1 2\n").days.empty());
    }

    void clockJudgement_data()
    {
        QTest::addColumn<QByteArray>("anchorBoot");
        QTest::addColumn<qint64>("anchorWall");
        QTest::addColumn<qint64>("elapsed");
        QTest::addColumn<qint64>("wall");
        QTest::addColumn<qint64>("storeNewest");
        QTest::addColumn<qint64>("trusted");
        const qint64 t = 1800000000;
        QTest::newRow("same boot, clock agrees")
            << QByteArray("b") << t << days(2) << t + days(2) + 60 << t << t + days(2) + 60;
        QTest::newRow("same boot, clock 1000 days ahead")
            << QByteArray("b") << t << qint64(600) << t + days(1000) << t << t + 600;
        QTest::newRow("same boot, clock years back")
            << QByteArray("b") << t << qint64(600) << t - days(3000) << t << t - days(3000);
        QTest::newRow("new boot, near the store")
            << QByteArray("old") << t << qint64(5) << t + days(1) - 60 << t << t + days(1) - 60;
        QTest::newRow("new boot, far ahead of the store")
            << QByteArray("old") << t << qint64(5) << t + days(1000) << t << t;
        QTest::newRow("new boot, empty store")
            << QByteArray("old") << t << qint64(5) << t + days(1000) << qint64(0) << t + days(1000);
    }
    void clockJudgement()
    {
        QFETCH(QByteArray, anchorBoot);
        QFETCH(qint64, anchorWall);
        QFETCH(qint64, elapsed);
        QFETCH(qint64, wall);
        QFETCH(qint64, storeNewest);
        ClockAnchor anchor;
        anchor.bootId = anchorBoot;
        anchor.bootNs = 1000000000;
        anchor.wallSec = anchorWall;
        ClockAnchor next;
        const BrivonPrivate::StoreClock::Judgement j = BrivonPrivate::StoreClock::judge(
            anchor, "b", anchor.bootNs + elapsed * 1000000000, wall, storeNewest, &next);
        QTEST(j.trustedSec, "trusted");
        QCOMPARE(j.aheadSec, wall - j.trustedSec);
        QCOMPARE(next.bootId, QByteArray("b"));
        QCOMPARE(next.wallSec, j.trustedSec);
    }

    // A clock far ahead of everything in the store ages nothing by it.
    void agesCountFromTheNewestDayOfTheStore()
    {
        makeDay(300, 2, 100);
        makeDay(200, 2, 100);
        makeDay(150, 2, 100);
        const StoreLimits limits = BrivonPrivate::StoreLimitsSetting::fromValues(
            QString(), QStringLiteral("90"), QString());
        Removed removed = enforce(store(), limits, QDate::currentDate(), dayName(0));
        QCOMPARE(removed.paths, QStringList { dayPath(300) });
        QVERIFY(QFileInfo::exists(dayPath(200)));
        // Asked for by the person, the days go by the calendar.
        removed = removeOlderThan(store(), 90, QDate::currentDate());
        QCOMPARE(removed.paths, QStringList({ dayPath(200), dayPath(150) }));
    }

    // One recorder start with the clock 1000 days ahead, then starts with the
    // clock right again: every day written under the right clock stays, the day
    // past the age limit goes, and what went is logged.
    void clockAheadAtStartThenRight()
    {
        if (fakeTimeLibrary().isEmpty())
            BRIVON_SKIP_FOR_WANT_OF(QStringLiteral("libfaketime (Debian package faketime)"));
        makeRightClockHistory();
        const QString clock = BrivonTest::homeDir() + QStringLiteral("/../clock");
        QVERIFY(BrivonTest::writeFile(clock, "+1000d\n"));
        const QProcessEnvironment env = fakeClockEnvironment(clock);
        ChildRun run = recordUnder(env, 3);
        QCOMPARE(run.status, 0);
        verifyRightClockHistoryKept();
        QVERIFY(!QFileInfo::exists(dayPath(120)));
        QVERIFY2(run.err.contains("the wall clock is 1000 days ahead"), run.err.constData());
        QVERIFY2(
            run.err.contains("removing the day " + dayName(120).toLatin1()), run.err.constData());
        QCOMPARE(filesIn(dayPath(-1000)), 3);

        QVERIFY(BrivonTest::writeFile(clock, "+0d\n"));
        for (int i = 0; i < 2; ++i) {
            run = recordUnder(env, 1);
            QCOMPARE(run.status, 0);
            verifyRightClockHistoryKept();
            QVERIFY2(!run.err.contains("removing the day"), run.err.constData());
        }
        QFile::remove(clock);
    }

    // A host records, the clock steps 1000 days ahead while it runs (its day
    // changes, so the recorder checks the store), then back.
    void clockStepWhileRunning()
    {
        if (fakeTimeLibrary().isEmpty())
            BRIVON_SKIP_FOR_WANT_OF(QStringLiteral("libfaketime (Debian package faketime)"));
        makeRightClockHistory();
        // A boot anchor from a start under the right clock.
        const QString clock = BrivonTest::homeDir() + QStringLiteral("/../clock");
        QVERIFY(BrivonTest::writeFile(clock, "+0d\n"));
        const QProcessEnvironment env = fakeClockEnvironment(clock);
        QCOMPARE(recordUnder(env, 1).status, 0);

        QProcess host;
        host.setProcessEnvironment(env);
        host.start(QStringLiteral(BRIVON_CHILD_PATH),
            { QStringLiteral("record-forever"), QStringLiteral("100") });
        QVERIFY(host.waitForReadyRead(60000));
        const auto waitFor = [&](int daysAgo) {
            QElapsedTimer timer;
            timer.start();
            while (filesIn(dayPath(daysAgo)) < 20 && timer.elapsed() < 60000)
                QTest::qWait(20);
            return filesIn(dayPath(daysAgo)) >= 20;
        };
        QVERIFY(waitFor(0));
        QVERIFY(BrivonTest::writeFile(clock, "+1000d\n"));
        QVERIFY(waitFor(-1000));
        QVERIFY(BrivonTest::writeFile(clock, "+0d\n"));
        const auto written = [] { return filesIn(dayPath(0)) + filesIn(dayPath(-1000)); };
        const int before = written();
        QElapsedTimer timer;
        timer.start();
        while (written() < before + 20 && timer.elapsed() < 60000)
            QTest::qWait(20);
        host.kill();
        host.waitForFinished();
        verifyRightClockHistoryKept();
        QVERIFY(written() >= before + 20);
        const QByteArray err = host.readAllStandardError();
        QVERIFY2(err.contains("the wall clock is 1000 days ahead"), err.constData());
        QVERIFY2(!err.contains("removing the day"), err.constData());
        QFile::remove(clock);
    }
};

BRIVON_TEST_MAIN(TestStoreUsage)
#include "tst_storeusage.moc"
