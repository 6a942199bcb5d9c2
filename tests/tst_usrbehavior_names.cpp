// SPDX-License-Identifier: LGPL-2.1-or-later
#include "testharness.h"

#include "eventname_p.h"
#include "eventnameclock_p.h"

#include <QDateTime>

using BrivonPrivate::EventNameClock;

// The names of event files: their form, and the clock that keeps them unique and
// in order whatever the wall clock does.
class TestUsrBehaviorNames : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void namesAreLocalTime_data()
    {
        QTest::addColumn<qint64>("msecs");
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        QTest::newRow("now") << now;
        QTest::newRow("before midnight")
            << QDateTime(QDate(2024, 3, 5), QTime(23, 59, 59, 999)).toMSecsSinceEpoch();
        QTest::newRow("midnight") << QDateTime(QDate(2024, 3, 6), QTime(0, 0)).toMSecsSinceEpoch();
        QTest::newRow("leap day")
            << QDateTime(QDate(2024, 2, 29), QTime(14, 7, 9, 42)).toMSecsSinceEpoch();
    }

    void namesAreLocalTime()
    {
        QFETCH(qint64, msecs);
        const QDateTime when = QDateTime::fromMSecsSinceEpoch(msecs);
        const BrivonPrivate::EventName name = BrivonPrivate::eventNameAt(msecs);
        QCOMPARE(QString::fromLatin1(name.day), when.toString(QStringLiteral("yyyy-MM-dd")));
        QCOMPARE(QString::fromLatin1(name.file),
            QStringLiteral("event-") + when.toString(QStringLiteral("yyyy-MM-dd-hh-mm-ss-zzz")));
        QCOMPARE(BrivonPrivate::parseEventName(name.file), msecs);
        QVERIFY(BrivonPrivate::isDayName(name.day));
    }

    void malformedNames_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("empty") << QByteArray("");
        QTest::newRow("no prefix") << QByteArray("evant-2024-03-05-14-07-09-042");
        QTest::newRow("short") << QByteArray("event-2024-03-05-14-07-09-42");
        QTest::newRow("month 13") << QByteArray("event-2024-13-05-14-07-09-042");
        QTest::newRow("30 February") << QByteArray("event-2024-02-30-14-07-09-042");
        QTest::newRow("hour 24") << QByteArray("event-2024-03-05-24-07-09-042");
        QTest::newRow("letters") << QByteArray("event-2024-03-05-14-0x-09-042");
        QTest::newRow("temporary") << QByteArray(".partial-123-4");
    }

    void malformedNames()
    {
        QFETCH(QByteArray, name);
        QCOMPARE(BrivonPrivate::parseEventName(name.constData()), qint64(-1));
    }

    void dayNames_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<bool>("day");
        QTest::newRow("plain") << QByteArray("2024-03-05") << true;
        QTest::newRow("29 February of a leap year") << QByteArray("2024-02-29") << true;
        QTest::newRow("29 February otherwise") << QByteArray("2023-02-29") << false;
        QTest::newRow("long") << QByteArray("2024-03-051") << false;
        QTest::newRow("CommonInfo") << QByteArray("CommonInfo") << false;
    }

    void dayNames()
    {
        QFETCH(QByteArray, name);
        QFETCH(bool, day);
        QCOMPARE(BrivonPrivate::isDayName(name.constData()), day);
    }

    // Every reader of the store (the writer's recovery, the limits, the usage-data
    // page, the tool) takes a day directory by the same rule, whichever form of the
    // check it calls, and the name made for a date is the name read back.
    void dayChecksAgree_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QDate>("date");
        QTest::newRow("plain") << "2024-03-05" << QDate(2024, 3, 5);
        QTest::newRow("leap day") << "2024-02-29" << QDate(2024, 2, 29);
        QTest::newRow("no leap day") << "2100-02-29" << QDate();
        QTest::newRow("leap day of 2000") << "2000-02-29" << QDate(2000, 2, 29);
        QTest::newRow("first year") << "0001-01-01" << QDate(1, 1, 1);
        QTest::newRow("last year") << "9999-12-31" << QDate(9999, 12, 31);
        QTest::newRow("year 0000") << "0000-06-15" << QDate();
        QTest::newRow("month 00") << "2024-00-05" << QDate();
        QTest::newRow("day 00") << "2024-03-00" << QDate();
        QTest::newRow("day 32") << "2024-01-32" << QDate();
        QTest::newRow("slashes") << "2024/03/05" << QDate();
        QTest::newRow("sign") << "-024-03-05" << QDate();
        QTest::newRow("blank") << " 024-03-05" << QDate();
        QTest::newRow("wide digits") << QString(QChar(0xff12)) + "024-03-05" << QDate();
        QTest::newRow("short") << "2024-3-5" << QDate();
        QTest::newRow("staging") << ".staging" << QDate();
    }

    void dayChecksAgree()
    {
        QFETCH(QString, name);
        QFETCH(QDate, date);
        QCOMPARE(BrivonPrivate::dateOfDayName(name), date);
        QCOMPARE(BrivonPrivate::isDayName(name), date.isValid());
        QCOMPARE(BrivonPrivate::isDayName(name.toUtf8().constData()), date.isValid());
        if (date.isValid())
            QCOMPARE(BrivonPrivate::dayNameOf(date), name);
    }

    // Many events in one millisecond: one name each, one millisecond apart, and the
    // names come back to the clock once it overtakes them (no reset, no repeat).
    void burstRunsAheadAndComesBack()
    {
        EventNameClock clock;
        const qint64 wall = 1700000000000;
        qint64 previous = 0;
        for (int i = 0; i < 5000; ++i) {
            const qint64 t = clock.next(wall, 100);
            QCOMPARE(t, wall + i);
            QVERIFY(t > previous);
            previous = t;
        }
        // Four seconds later the names are still ahead; ten seconds later the clock has overtaken
        // them.
        QCOMPARE(clock.next(wall + 4000, 4100), wall + 5000);
        QCOMPARE(clock.next(wall + 10000, 10100), wall + 10000);
    }

    // The wall clock set back an hour: names go on from where they were, at the pace
    // of the monotonic clock, until the wall clock has caught up.
    void clockSetBack()
    {
        EventNameClock clock;
        const qint64 wall = 1700000000000;
        QCOMPARE(clock.next(wall, 1000), wall);
        const qint64 hour = 3600 * 1000;
        QCOMPARE(clock.next(wall + 10 - hour, 1010), wall + 10);
        QCOMPARE(clock.next(wall + 500 - hour, 1500), wall + 500);
        QCOMPARE(clock.next(wall + 500 - hour, 1500), wall + 501);
        // Two hours on, the wall clock still shows one: the names keep the real pace.
        QCOMPARE(clock.next(wall + hour, 1000 + 2 * hour), wall + 2 * hour);
        // Set right again: the wall clock leads again.
        QCOMPARE(clock.next(wall + 2 * hour + 5, 1001 + 2 * hour), wall + 2 * hour + 5);
        QCOMPARE(clock.next(wall + 2 * hour + 6, 1002 + 2 * hour), wall + 2 * hour + 6);
    }

    // Small adjustments of the wall clock are no jump: names simply stay unique.
    void smallStepBack()
    {
        EventNameClock clock;
        const qint64 wall = 1700000000000;
        QCOMPARE(clock.next(wall, 0), wall);
        QCOMPARE(clock.next(wall - 200, 10), wall + 1);
        QCOMPARE(clock.next(wall + 50, 60), wall + 50);
    }

    void raisedAboveAStoresNewestName()
    {
        EventNameClock clock;
        const qint64 wall = 1700000000000;
        clock.raiseTo(wall + 900000);
        QCOMPARE(clock.next(wall, 0), wall + 900001);
        clock.raiseTo(wall);
        QCOMPARE(clock.next(wall, 1), wall + 900002);
    }
};

BRIVON_TEST_MAIN(TestUsrBehaviorNames)
#include "tst_usrbehavior_names.moc"
