// SPDX-License-Identifier: LGPL-2.1-or-later
#include "storequota_p.h"

#include "testharness.h"
#include "uniquefd_p.h"

#include "behaviortestutil.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

using namespace BrivonPrivate::StoreQuota;
using BrivonPrivate::dateOfDayName;
using BrivonPrivate::dayNameOf;
using BrivonPrivate::StoreLimits;

namespace {

// Pattern of the day directory names. The same text is also the middle part of the event file
// names.
const QString g_dayFormat = QStringLiteral("yyyy-MM-dd");

// Counts back from the local date at the moment of the call, so 0 is today and 91 is one day past
// the default age limit of 90.
QString dayName(int daysAgo)
{
    return QDate::currentDate().addDays(-daysAgo).toString(g_dayFormat);
}

// A file of the given size, dated daysAgo days back.
void makeFile(const QString &path, qint64 size, int daysAgo = 0)
{
    // The size goes through an int for QByteArray, so it has to stay below 2 GiB.
    QVERIFY(BrivonTest::writeFile(path, QByteArray(static_cast<int>(size), 'x')));
    const QDateTime when = QDateTime::currentDateTime().addDays(-daysAgo);
    struct timeval times[2];
    // utimes takes the access time and the modification time, in that order. Both get the same
    // whole second, so the file looks neither used nor changed since that day.
    times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(when.toSecsSinceEpoch());
    times[0].tv_usec = times[1].tv_usec = 0;
    // A failed check here returns from this helper only. It marks the test as failed, but the
    // calling test goes on.
    QCOMPARE(::utimes(QFile::encodeName(path).constData(), times), 0);
}

// count event files of size bytes in the day directory daysAgo days back, named
// by times of that day in order.
QStringList makeDay(const QString &store, int daysAgo, int count, qint64 size)
{
    // The names are returned in ascending order, oldest first, which lets a test work out which
    // files a prune should have taken.
    QStringList names;
    const QString day = dayName(daysAgo);
    for (int i = 0; i < count; ++i) {
        // The index stands in the seconds place, padded to two digits: i = 4 gives
        // event-<day>-10-00-04-000. Padding keeps name order equal to time order up to 100 files,
        // and up to 60 files the seconds are also real ones.
        const QString name
            = QStringLiteral("event-%1-10-00-%2-000").arg(day).arg(i, 2, 10, QLatin1Char('0'));
        makeFile(QDir(store).filePath(day + QLatin1Char('/') + name), size, daysAgo);
        names.append(name);
    }
    return names;
}

// Hidden entries have to be asked for, or a .partial file would be missing from the list. Sorting
// by name lets the result be compared with an expected list, and a directory that does not exist
// gives an empty one.
QStringList filesIn(const QString &dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// Goes through the same text parser as the settings do. The event limit is left unset and so takes
// its default of 1 MiB.
StoreLimits limitsMiB(int storeMiB, int ageDays = 90)
{
    return BrivonPrivate::StoreLimitsSetting::fromValues(
        QString::number(storeMiB), QString::number(ageDays), QString());
}

// Puts the section header before the given keys. An empty argument leaves a section without keys,
// under which the default limits apply.
void writeSettings(const QByteArray &behaviorSection)
{
    QVERIFY(BrivonTest::writeFile(BrivonTest::settingsFileOf(), "[behavior]\n" + behaviorSection));
}

// Runs the recorder in a process of its own, which finds the settings file and the default store
// by itself. Settings and old days therefore have to be in place before this call.
QMap<QString, QString> recordInChild(int count, int payload)
{
    int rc = -1;
    const QByteArray out = BrivonTest::runChild(QStringLiteral(BRIVON_CHILD_PATH),
        { QStringLiteral("record"), QString::number(count), QString::number(payload) }, &rc);
    // QCOMPARE leaves the enclosing function with a plain return, which a function that returns a
    // map cannot contain, so the check sits in a lambda. After a failure the facts are still
    // parsed and returned.
    [&] { QCOMPARE(rc, 0); }();
    return BrivonTest::childFacts(out);
}

} // namespace

// Tests of the store's age and size limits at three levels: the free functions enforce, measure
// and removeOlderThan on a private store, a Tracker fed by hand, and real recorder processes that
// write to the default store. Tests with child processes use the default store, the others use
// m_store, and both start without files.
class TestStoreQuota : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // The child processes share this store and the settings file, so what one test left there
        // would change the counts and limits of the next.
        QDir(BrivonTest::defaultStoreOf()).removeRecursively();
        QFile::remove(BrivonTest::settingsFileOf());
        QVERIFY(m_dir.isValid());
        m_store = m_dir.path() + QStringLiteral("/store");
        QVERIFY(QDir().mkpath(m_store));
    }
    void cleanup()
    {
        // The hook outlives the test that set it, and its lambda holds references to that test's
        // local variables. Resetting it here also covers a test that failed halfway, since QtTest
        // runs cleanup then too.
        setBeforeOpenDayHook(nullptr);
        QDir(m_store).removeRecursively();
    }

    // The first three columns are the settings as text, the last three the limits expected from
    // them. The units differ: the store size is in MiB, the age in days and the event size in KiB.
    // Each value that cannot be used falls back to its own default: 256 MiB, 90 days or 1 MiB.
    void limitsFromSettings_data()
    {
        QTest::addColumn<QString>("store");
        QTest::addColumn<QString>("age");
        QTest::addColumn<QString>("event");
        QTest::addColumn<qint64>("storeBytes");
        QTest::addColumn<int>("ageDays");
        QTest::addColumn<qint64>("eventBytes");
        const qint64 mib = 1 << 20;
        QTest::newRow("absent") << QString() << QString() << QString() << 256 * mib << 90 << mib;
        QTest::newRow("set") << "512"
                             << "30"
                             << "64" << 512 * mib << 30 << 64ll * 1024;
        // Blanks around a number are ignored, so " 2 " is 2 MiB and "8 " is 8 KiB, or 8192 bytes.
        QTest::newRow("blanks") << " 2 "
                                << " 7"
                                << "8 " << 2 * mib << 7 << 8ll * 1024;
        // Zero means neither "no limit" nor "keep nothing"; it counts as unusable and gives the
        // default.
        QTest::newRow("zero") << "0"
                              << "0"
                              << "0" << 256 * mib << 90 << mib;
        QTest::newRow("negative") << "-1"
                                  << "-5"
                                  << "-2" << 256 * mib << 90 << mib;
        // Only plain whole numbers count. "1.5" is refused as a whole and not cut to 1, and "1e3"
        // is not read as 1000.
        QTest::newRow("words") << "lots"
                               << "1e3"
                               << "1.5" << 256 * mib << 90 << mib;
        // The age 99999999 would still fit an int, so it is a range check that refuses it and not
        // a failed conversion.
        QTest::newRow("too large") << "9999999999"
                                   << "99999999"
                                   << "9999999999" << 256 * mib << 90 << mib;
    }
    void limitsFromSettings()
    {
        QFETCH(QString, store);
        QFETCH(QString, age);
        QFETCH(QString, event);
        const StoreLimits limits = BrivonPrivate::StoreLimitsSetting::fromValues(store, age, event);
        QTEST(limits.maxStoreBytes, "storeBytes");
        QTEST(limits.maxAgeDays, "ageDays");
        QTEST(limits.maxEventBytes, "eventBytes");
    }

    // An invalid QDate stands for "not a day name". Pruning depends on this strictness, because a
    // directory whose name is no day is left alone.
    void dayNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QDate>("date");
        QTest::newRow("day") << "2024-03-05" << QDate(2024, 3, 5);
        QTest::newRow("leap day") << "2024-02-29" << QDate(2024, 2, 29);
        QTest::newRow("no such day") << "2023-02-29" << QDate();
        QTest::newRow("month 13") << "1999-13-01" << QDate();
        // This name has ten characters and its dashes in the right places, and a number parser
        // would accept "+3" as 3, so the digits themselves have to be checked.
        QTest::newRow("sign") << "2024-+3-05" << QDate();
        QTest::newRow("short") << "2024-3-05" << QDate();
        QTest::newRow("longer") << "2024-03-05x" << QDate();
    }
    void dayNames()
    {
        QFETCH(QString, name);
        QFETCH(QDate, date);
        QCOMPARE(dateOfDayName(name), date);
        // Only a valid date has a name to convert back to.
        if (date.isValid())
            QCOMPARE(dayNameOf(date), name);
    }

    void oldDaysGoOtherEntriesStay()
    {
        makeDay(m_store, 120, 3, 100);
        makeDay(m_store, 91, 3, 100);
        // A temporary of a writer still at work keeps its day directory.
        makeFile(QDir(m_store).filePath(dayName(91) + QStringLiteral("/.partial-1-1")), 10, 0);
        // A day exactly as old as the limit stays: with 90 days allowed, 91 goes and 90 is kept.
        makeDay(m_store, 90, 3, 100);
        makeDay(m_store, 0, 3, 100);
        // The next three files are dated 200 days back, yet none of them lies in a directory with
        // a valid day name: one is at the top level, one is under notes, and one is under a month
        // 13. File age alone must not get them removed.
        makeFile(QDir(m_store).filePath(QStringLiteral("CommonInfo")), 9, 200);
        makeFile(QDir(m_store).filePath(QStringLiteral("notes/event-old")), 10, 200);
        makeFile(QDir(m_store).filePath(QStringLiteral("1999-13-01/event-x")), 10, 200);
        // A day with a file of somebody else's making keeps that file and itself.
        makeFile(QDir(m_store).filePath(dayName(100) + QStringLiteral("/keep.txt")), 10, 100);
        makeDay(m_store, 100, 2, 100);

        const Removed removed = enforce(m_store, limitsMiB(256), QDate::currentDate(), dayName(0));
        // Three files go from day 120, three from day 91 and two from day 100. The temporary and
        // keep.txt are not among them.
        QCOMPARE(removed.files, 3 + 3 + 2);
        QCOMPARE(removed.bytes, qint64(800));
        QVERIFY(!QFileInfo::exists(QDir(m_store).filePath(dayName(120))));
        QCOMPARE(filesIn(QDir(m_store).filePath(dayName(91))), QStringList { ".partial-1-1" });
        QCOMPARE(filesIn(QDir(m_store).filePath(dayName(90))).size(), 3);
        QCOMPARE(filesIn(QDir(m_store).filePath(dayName(0))).size(), 3);
        QCOMPARE(filesIn(QDir(m_store).filePath(dayName(100))), QStringList { "keep.txt" });
        QVERIFY(QFileInfo::exists(QDir(m_store).filePath(QStringLiteral("CommonInfo"))));
        QVERIFY(QFileInfo::exists(QDir(m_store).filePath(QStringLiteral("notes/event-old"))));
        QVERIFY(QFileInfo::exists(QDir(m_store).filePath(QStringLiteral("1999-13-01/event-x"))));
        // The removed paths name the day directory itself once it is gone.
        QVERIFY(removed.paths.contains(QDir(m_store).filePath(dayName(120))));
    }

    void sizeLimitTakesOldestDaysThenOldestFiles()
    {
        // 20 KiB is a whole number of 4 KiB blocks, so length and allocated size are normally the
        // same and the sums below come out exactly.
        const qint64 size = 20 * 1024;
        makeDay(m_store, 5, 20, size);
        // Unlike the fresh temporary in oldDaysGoOtherEntriesStay, this one is as old as its day.
        // It must not keep the directory from going.
        makeFile(QDir(m_store).filePath(dayName(5) + QStringLiteral("/.partial-left")), 50, 5);
        const QStringList fourDaysAgo = makeDay(m_store, 4, 20, size);
        makeFile(QDir(m_store).filePath(dayName(4) + QStringLiteral("/notes.txt")), 10, 4);
        makeDay(m_store, 3, 20, size);
        makeDay(m_store, 0, 10, size);
        // Only the 70 event files count; the temporary and notes.txt add nothing.
        QCOMPARE(measure(m_store).bytes, 70 * size);

        Usage after;
        const Removed removed
            = enforce(m_store, limitsMiB(1), QDate::currentDate(), dayName(0), &after);
        const qint64 limit = 1 << 20;
        // Down to 90 % of the limit, and not a file further.
        QVERIFY2(after.bytes <= limit / 10 * 9, qPrintable(QString::number(after.bytes)));
        // The mark is 1048576 / 10 * 9 = 943713 bytes. Of 70 files, the 20 of day 5 go first,
        // which leaves 1024000 bytes: under the limit, but still over the mark. Four more bring it
        // to 46 files or 942080 bytes, and putting one back would exceed the mark again.
        QVERIFY(after.bytes + size > limit / 10 * 9);
        QCOMPARE(after.bytes, measure(m_store).bytes);
        QVERIFY(!QFileInfo::exists(QDir(m_store).filePath(dayName(5))));
        // The expected rest of day 4 is its list without the four oldest names, plus notes.txt,
        // sorted the way filesIn lists it.
        QStringList left = fourDaysAgo;
        left.erase(left.begin(), left.begin() + 4);
        left.prepend(QStringLiteral("notes.txt"));
        left.sort();
        QCOMPARE(filesIn(QDir(m_store).filePath(dayName(4))), left);
        QCOMPARE(filesIn(QDir(m_store).filePath(dayName(3))).size(), 20);
        QCOMPARE(filesIn(QDir(m_store).filePath(dayName(0))).size(), 10);
        QCOMPARE(removed.files, 24);
    }

    void currentDayIsOnlyEmptied()
    {
        // 60 files make 1228800 bytes, over the 1 MiB limit, and there is no older day to take
        // them from.
        makeDay(m_store, 0, 60, 20 * 1024);
        const Removed removed = enforce(m_store, limitsMiB(1), QDate::currentDate(), dayName(0));
        // The day passed as the last argument of enforce may lose files but keeps its directory,
        // however much has to go.
        QVERIFY(QFileInfo(QDir(m_store).filePath(dayName(0))).isDir());
        QVERIFY(measure(m_store).bytes <= (1 << 20) / 10 * 9);
        QVERIFY(removed.files > 0);
        QVERIFY(!removed.paths.contains(QDir(m_store).filePath(dayName(0))));
    }

    void linksAreNotFollowed()
    {
        const QString outside = m_dir.path() + QStringLiteral("/outside");
        makeDay(outside, 200, 3, 100);
        // A day-named link in the store, and the store reached through a link.
        QVERIFY(QFile::link(
            QDir(outside).filePath(dayName(200)), QDir(m_store).filePath(dayName(150))));
        enforce(m_store, limitsMiB(256), QDate::currentDate(), dayName(0));
        QCOMPARE(filesIn(QDir(outside).filePath(dayName(200))).size(), 3);
        QVERIFY(QFileInfo(QDir(m_store).filePath(dayName(150))).isSymLink());

        const QString linkedStore = m_dir.path() + QStringLiteral("/linked-store");
        QVERIFY(QFile::link(outside, linkedStore));
        // When the store path is itself a link, the functions see an empty store and do not go
        // through to the target.
        QCOMPARE(measure(linkedStore).files, 0);
        QCOMPARE(removeOlderThan(linkedStore, 1, QDate::currentDate()).files, 0);
        QCOMPARE(filesIn(QDir(outside).filePath(dayName(200))).size(), 3);
        // This removes the link and not the directory behind it. The temporary directory lasts for
        // the whole test class and cleanup only clears the store, so "outside" has to go as well:
        // the next test uses the same path.
        QFile::remove(linkedStore);
        QDir(outside).removeRecursively();
    }

    void dayReplacedByLinkDuringPrune()
    {
        const QString outside = m_dir.path() + QStringLiteral("/outside");
        const QString moved = m_dir.path() + QStringLiteral("/moved");
        makeDay(outside, 100, 3, 100);
        makeDay(m_store, 100, 3, 100);
        makeDay(m_store, 95, 3, 100);
        makeDay(m_store, 0, 1, 100);
        const QString victim = QDir(m_store).filePath(dayName(100));
        QStringList seen;
        // The hook runs just before a day directory is opened, after the prune has already chosen
        // that day. Swapping the directory for a link at this moment reproduces the gap between
        // choosing and opening.
        setBeforeOpenDayHook([&](const QString &dayPath) {
            seen.append(dayPath);
            if (dayPath != victim)
                return;
            // A failed check in here only leaves the lambda, so the prune carries on and the
            // checks after it still run.
            QVERIFY(QDir().rename(victim, moved));
            QVERIFY(QFile::link(QDir(outside).filePath(dayName(100)), victim));
        });
        const Removed removed = enforce(m_store, limitsMiB(256), QDate::currentDate(), dayName(0));
        QVERIFY(seen.contains(victim));
        // Neither side of the swap may lose files: not the directory the link points to, and not
        // the real day that was moved away.
        QCOMPARE(filesIn(QDir(outside).filePath(dayName(100))).size(), 3);
        QCOMPARE(filesIn(moved).size(), 3);
        QVERIFY(QFileInfo(victim).isSymLink());
        // The other day went as usual.
        QVERIFY(!QFileInfo::exists(QDir(m_store).filePath(dayName(95))));
        // The three files are those of day 95. The swapped day adds nothing to the count.
        QCOMPARE(removed.files, 3);
        QFile::remove(victim);
        QDir(outside).removeRecursively();
        QDir(moved).removeRecursively();
    }

    void removeOlderThanDays()
    {
        makeDay(m_store, 10, 2, 100);
        makeDay(m_store, 3, 2, 100);
        makeDay(m_store, 2, 2, 100);
        // "Older than 2" is strict: days 10 and 3 go while day 2 stays, and the paths are reported
        // oldest first.
        const Removed removed = removeOlderThan(m_store, 2, QDate::currentDate());
        QCOMPARE(removed.paths,
            QStringList(
                { QDir(m_store).filePath(dayName(10)), QDir(m_store).filePath(dayName(3)) }));
        QCOMPARE(measure(m_store).files, 2);
    }

    // Inside a recorder the tracker works on the writer's descriptor of the store,
    // not on its path: the directory the writer holds is the one pruned, also once
    // another directory stands at the path.
    void trackerPrunesTheStoreItIsGiven()
    {
        makeDay(m_store, 100, 2, 1024);
        makeDay(m_store, 1, 2, 1024);
        const QString held = m_store + QStringLiteral(".held");
        // O_DIRECTORY makes the open fail for anything but a directory. UniqueFd owns the
        // descriptor and keeps it open until the test ends, past both tracker calls.
        const BrivonPrivate::UniqueFd storeFd(
            ::open(QFile::encodeName(m_store).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        QVERIFY(storeFd.isOpen());
        // A descriptor follows the directory and not its name, so after the rename storeFd refers
        // to the directory now at "held".
        QVERIFY(QDir().rename(m_store, held));
        // This creates a second store at the old path, with a day that is also past the age limit.
        // If the tracker went by path, this file would be the one removed.
        makeDay(m_store, 100, 1, 1024);
        Tracker tracker(limitsMiB(1, 90));
        tracker.prepare(m_store, storeFd.get());
        QVERIFY(!QFileInfo::exists(QDir(held).filePath(dayName(100))));
        QCOMPARE(filesIn(QDir(held).filePath(dayName(1))).size(), 2);
        QCOMPARE(filesIn(QDir(m_store).filePath(dayName(100))).size(), 1);
        // The first group's check walks the days it is given, not those at the path.
        tracker.added(m_store, dayName(1), {}, storeFd.get());
        // The held store has two files left and the one at the path has a single file, so a total
        // taken from the wrong directory would not match.
        QCOMPARE(tracker.total(), measure(held).bytes);
        QVERIFY(tracker.total() > 0);
    }

    void trackerKeepsTheTotal()
    {
        // 30 files of 20 KiB are 614400 bytes, which is below the limit, so the first walk has
        // nothing to prune.
        makeDay(m_store, 2, 30, 20 * 1024);
        Tracker tracker(limitsMiB(1));
        // Without a ledger the days are walked only once the first group is down.
        tracker.prepare(m_store);
        QCOMPARE(tracker.total(), qint64(0));
        // An empty size list reports no new file, but the call still triggers the first walk of
        // the days.
        tracker.added(m_store, dayName(0), {});
        QCOMPARE(tracker.total(), measure(m_store).bytes);
        QCOMPARE(tracker.total(), qint64(30 * 20 * 1024));
        // Files written as the recorder writes them, reported one by one.
        for (int i = 0; i < 30; ++i) {
            // The order matters: beforeWrite comes before the file exists, and added follows with
            // its size. 51 files, or 1044480 bytes, still fit in 1 MiB, so the 22nd file of this
            // loop is the first that needs older ones to go.
            tracker.beforeWrite(m_store);
            makeFile(QDir(m_store).filePath(QStringLiteral("%1/event-%1-10-00-%2-000")
                                                .arg(dayName(0))
                                                .arg(i, 2, 10, QLatin1Char('0'))),
                20 * 1024);
            tracker.added(m_store, dayName(0), { 20 * 1024 });
            QVERIFY(tracker.total() <= (1 << 20));
        }
        // After pruning, the running total still has to equal a fresh count, which shows that
        // removed files were subtracted as well.
        QCOMPARE(tracker.total(), measure(m_store).bytes);
        QVERIFY(tracker.total() <= (1 << 20));
        // The event is judged by its own size and not by the space left: exactly 1 MiB is admitted
        // although the store already holds files, and one byte more is refused. The store limit
        // and the default event limit are both 1 MiB here.
        QVERIFY(!tracker.admits((1 << 20) + 1));
        QVERIFY(tracker.admits(1 << 20));
    }

    void recorderPrunesWhenItStarts()
    {
        writeSettings("MaxStoreMiB=1\n");
        makeDay(BrivonTest::defaultStoreOf(), 120, 2, 100);
        makeDay(BrivonTest::defaultStoreOf(), 3, 40, 20 * 1024);
        makeDay(BrivonTest::defaultStoreOf(), 2, 40, 20 * 1024);
        const QMap<QString, QString> facts = recordInChild(1, 100);
        // The child's "written" is compared with the number of event files now in the store,
        // including those made above, and not with the single event recorded here.
        QCOMPARE(facts.value("written"),
            QStringLiteral("%1").arg(measure(BrivonTest::defaultStoreOf()).files));
        QVERIFY(!QFileInfo::exists(QDir(BrivonTest::defaultStoreOf()).filePath(dayName(120))));
        // The oldest files of the older day went, the newer day stayed whole.
        const int leftOfOlderDay
            = filesIn(QDir(BrivonTest::defaultStoreOf()).filePath(dayName(3))).size();
        // The two days together hold 1638400 bytes, and 46 files of 20 KiB fit under the 90 % mark
        // of 943713. With 40 of them in the newer day, about 6 remain in the older one.
        QVERIFY(leftOfOlderDay > 0 && leftOfOlderDay < 40);
        QCOMPARE(filesIn(QDir(BrivonTest::defaultStoreOf()).filePath(dayName(2))).size(), 40);
        const qint64 total = measure(BrivonTest::defaultStoreOf()).bytes;
        QVERIFY2(total <= (1 << 20) / 10 * 9 + 1024, qPrintable(QString::number(total)));
        QVERIFY(QFileInfo::exists(
            QDir(BrivonTest::defaultStoreOf()).filePath(QStringLiteral("CommonInfo"))));
    }

    void tooLargeEventIsDropped_data()
    {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<int>("payload");
        QTest::addColumn<int>("written");
        QTest::newRow("default limit, small") << QByteArray() << 1000 << 1;
        // The payload alone equals the default limit of 1 MiB, so whatever else the event holds
        // puts it over.
        QTest::newRow("default limit, over 1 MiB") << QByteArray() << (1 << 20) << 0;
        // The limit is 2048 bytes for the whole event. A payload of 1500 leaves 548 for the rest,
        // while 3000 is too much by itself.
        QTest::newRow("2 KiB limit, under") << QByteArray("MaxEventKiB=2\n") << 1500 << 1;
        QTest::newRow("2 KiB limit, over") << QByteArray("MaxEventKiB=2\n") << 3000 << 0;
    }
    void tooLargeEventIsDropped()
    {
        QFETCH(QByteArray, settings);
        QFETCH(int, payload);
        writeSettings(settings);
        const QMap<QString, QString> facts = recordInChild(1, payload);
        QTEST(facts.value("written").toInt(), "written");
        QCOMPARE(measure(BrivonTest::defaultStoreOf()).files, facts.value("written").toInt());
        // One event is recorded, so it is either written or counted as dropped; it may not vanish
        // without a count.
        QCOMPARE(facts.value("dropped-too-large").toInt(), 1 - facts.value("written").toInt());
    }

    void twoProcessesStayWithinOnePruneStep()
    {
        writeSettings("MaxStoreMiB=1\n");
        const int payload = 20 * 1024;
        QProcess a;
        QProcess b;
        const QStringList args { QStringLiteral("record"), QStringLiteral("70"),
            QString::number(payload) };
        // Both are started before either is waited for, so the two recorders write to and prune
        // the same store at the same time.
        a.start(QStringLiteral(BRIVON_CHILD_PATH), args);
        b.start(QStringLiteral(BRIVON_CHILD_PATH), args);
        QVERIFY(a.waitForFinished(120000));
        QVERIFY(b.waitForFinished(120000));
        QCOMPARE(a.exitCode(), 0);
        QCOMPARE(b.exitCode(), 0);
        const Usage usage = measure(BrivonTest::defaultStoreOf());
        const qint64 limit = 1 << 20;
        // 140 events of about 20 KiB were written, 2.7 MiB; what is left is within
        // one prune step (10 % of the limit) of it, and the prunes took no more
        // than they had to.
        QVERIFY2(usage.bytes <= limit + limit / 10 + 2 * (payload + 512),
            qPrintable(QString::number(usage.bytes)));
        QVERIFY2(usage.bytes >= limit / 2, qPrintable(QString::number(usage.bytes)));
        // A restart counts the same total the store holds.
        Tracker tracker(limitsMiB(1));
        tracker.prepare(BrivonTest::defaultStoreOf());
        // No file is reported; the call only makes the new tracker take stock of the store. It may
        // prune while doing so, which is why the store is measured again below and the earlier
        // usage is not reused.
        tracker.added(BrivonTest::defaultStoreOf(), dayName(0), {});
        QCOMPARE(tracker.total(), measure(BrivonTest::defaultStoreOf()).bytes);
        // With one tracker working alone the limit itself holds, without the allowance made above
        // for two processes.
        QVERIFY(tracker.total() <= limit);
    }

private:
    // One directory serves the whole class and is deleted with the object. Only the store inside
    // it is renewed for each test.
    QTemporaryDir m_dir;
    QString m_store;
};

BRIVON_TEST_MAIN(TestStoreQuota)
#include "tst_storequota.moc"
