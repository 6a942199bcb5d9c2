// SPDX-License-Identifier: LGPL-2.1-or-later
#include "testharness.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <unistd.h>

// brivon-behavior events --json --follow, the live feed for log shippers, against
// events that the real recorder writes (through brivon-behavior record).
class TestEventFeed : public QObject
{
    Q_OBJECT

    QString m_home;
    QProcess *m_feed = nullptr;
    QByteArray m_pending;

    QString store() const { return BrivonTest::defaultStoreOf(m_home); }

    QProcessEnvironment environment(const QStringList &set = QStringList()) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), m_home);
        for (const QString &kv : set)
            env.insert(kv.section(QLatin1Char('='), 0, 0), kv.section(QLatin1Char('='), 1));
        return env;
    }

    // Records one event; its file's path.
    QString record(const QString &name, const QStringList &set = QStringList())
    {
        QProcess p;
        p.setProcessEnvironment(environment(set));
        p.start(QStringLiteral(BRIVON_HOST_PATH), { QStringLiteral("record"), name });
        if (!p.waitForFinished(60000) || p.exitCode() != 0) {
            qWarning("record %s: %s", qPrintable(name), p.readAllStandardError().constData());
            return QString();
        }
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }

    QByteArray listed(const QStringList &args)
    {
        QProcess p;
        p.setProcessEnvironment(environment());
        p.start(QStringLiteral(BRIVON_HOST_PATH), QStringList { QStringLiteral("events") } + args);
        p.waitForFinished(60000);
        return p.readAllStandardOutput();
    }

    void startFeed(const QStringList &args)
    {
        m_pending.clear();
        m_feed = new QProcess(this);
        m_feed->setProcessEnvironment(environment());
        m_feed->start(QStringLiteral(BRIVON_HOST_PATH),
            QStringList {
                QStringLiteral("events"), QStringLiteral("--json"), QStringLiteral("--follow") }
                + args);
        QVERIFY(m_feed->waitForStarted());
    }

    void stopFeed()
    {
        if (!m_feed)
            return;
        m_feed->terminate();
        m_feed->waitForFinished();
        delete m_feed;
        m_feed = nullptr;
    }

    // The next record of the feed, parsed; an empty object when none came in time.
    QJsonObject next(int msecs = 15000)
    {
        QElapsedTimer timer;
        timer.start();
        while (!m_pending.contains('\n') && timer.elapsed() < msecs
            && m_feed->state() == QProcess::Running) {
            m_feed->waitForReadyRead(200);
            m_pending += m_feed->readAllStandardOutput();
        }
        const int end = m_pending.indexOf('\n');
        if (end < 0)
            return QJsonObject();
        const QByteArray line = m_pending.left(end);
        m_pending.remove(0, end + 1);
        QJsonParseError error;
        const QJsonObject record = QJsonDocument::fromJson(line, &error).object();
        if (error.error != QJsonParseError::NoError)
            qWarning("not a JSON line: %s", line.constData());
        return record;
    }

    static QString nameOf(const QJsonObject &record)
    {
        return record.value(QStringLiteral("event"))
            .toObject()
            .value(QStringLiteral("name"))
            .toString();
    }
    static QString pathOf(const QJsonObject &record)
    {
        return record.value(QStringLiteral("path")).toString();
    }

    // Puts an event file into a day directory as a writer does: complete, by rename.
    QString putEvent(const QString &day, const QString &time, const char *name)
    {
        const QString dir = store() + QLatin1Char('/') + day;
        const QString path = dir + QStringLiteral("/event-") + day + QLatin1Char('-') + time;
        const QString staged = dir + QStringLiteral("/.staged");
        if (!BrivonTest::writeFile(staged, QByteArray("{\n    \"name\": \"") + name + "\"\n}\n")
            || !QFile::rename(staged, path))
            return QString();
        return path;
    }

    // CPU time the feed used so far, in clock ticks.
    qint64 feedTicks() const
    {
        const QList<QByteArray> fields
            = BrivonTest::readFile(QStringLiteral("/proc/%1/stat").arg(m_feed->processId()))
                  .split(')')
                  .value(1)
                  .split(' ');
        // After the name: state is field 3, utime 14 and stime 15.
        return fields.value(12).toLongLong() + fields.value(13).toLongLong();
    }

private Q_SLOTS:
    void initTestCase() { BRIVON_REQUIRE_NAMESPACE(); }

    void init()
    {
        static int count = 0;
        m_home = BrivonTest::homeDir() + QStringLiteral("/feed-%1").arg(++count);
        QVERIFY(QDir().mkpath(m_home));
    }

    void cleanup() { stopFeed(); }

    // Today's events first, then each new one as it is written, a whole JSON Lines
    // record at a time in the format of events --json; the feed sleeps meanwhile.
    void followsNewEvents()
    {
        const QString before = record(QStringLiteral("before"));
        QVERIFY(!before.isEmpty());
        startFeed({});
        QJsonObject r = next();
        QCOMPARE(pathOf(r), before);
        QCOMPARE(nameOf(r), QStringLiteral("before"));
        QByteArray fed = QJsonDocument(r).toJson(QJsonDocument::Compact) + '\n';
        for (const char *name : { "one", "two", "three" }) {
            const QString path = record(QLatin1String(name));
            r = next();
            QCOMPARE(pathOf(r), path);
            QCOMPARE(nameOf(r), QLatin1String(name));
            fed += QJsonDocument(r).toJson(QJsonDocument::Compact) + '\n';
        }
        // The records of events --json, in the same order.
        QCOMPARE(listed({ QStringLiteral("--json") }), fed);
        // An event file that a writer put in place with an earlier name than the
        // last one shown is shown all the same.
        const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
        const QString early = putEvent(today, QStringLiteral("00-00-00-000"), "early");
        r = next();
        QCOMPARE(pathOf(r), early);
        // No polling: idle, the feed uses no CPU time.
        const qint64 ticks = feedTicks();
        QTest::qWait(1500);
        QVERIFY2(feedTicks() - ticks <= 2, qPrintable(QString::number(feedTicks() - ticks)));
        QVERIFY(m_pending.isEmpty());
    }

    // A new day directory, a prune that removes a followed day, a store removed
    // and made again, and a store that is unusable for a while: the feed goes on.
    void survivesTheStoreChanging()
    {
        const QDate today = QDate::currentDate();
        const QString yesterday = today.addDays(-1).toString(QStringLiteral("yyyy-MM-dd"));
        const QString tomorrow = today.addDays(1).toString(QStringLiteral("yyyy-MM-dd"));
        const QString old = putEvent(yesterday, QStringLiteral("12-00-00-000"), "yesterday");
        QVERIFY(!old.isEmpty());
        startFeed({ QStringLiteral("--from"), yesterday });
        QCOMPARE(pathOf(next()), old);

        // The day changes: the recorder writes into a new day directory.
        QVERIFY(QDir().mkpath(store() + QLatin1Char('/') + tomorrow));
        const QString next1 = putEvent(tomorrow, QStringLiteral("00-00-01-000"), "tomorrow");
        QCOMPARE(pathOf(next()), next1);

        // A prune removes the followed past day.
        QProcess prune;
        prune.setProcessEnvironment(environment());
        prune.start(QStringLiteral(BRIVON_HOST_PATH),
            { QStringLiteral("prune"), QStringLiteral("--older-than"), QStringLiteral("0") });
        QVERIFY(prune.waitForFinished(60000));
        QCOMPARE(prune.exitCode(), 0);
        QVERIFY(!QFileInfo::exists(QFileInfo(old).path()));
        const QString recorded = record(QStringLiteral("after-prune"));
        QCOMPARE(pathOf(next()), recorded);

        // The store removed, and made again by the next recorder.
        QVERIFY(QDir(m_home + QStringLiteral("/.halvora")).removeRecursively());
        const QString remade = record(QStringLiteral("remade"));
        QVERIFY(!remade.isEmpty());
        QCOMPARE(pathOf(next()), remade);

        // A file in the store's place: said once, then the feed waits for a store.
        QVERIFY(QDir(m_home + QStringLiteral("/.halvora")).removeRecursively());
        QVERIFY(BrivonTest::writeFile(store(), "not a directory"));
        QTest::qWait(500);
        QVERIFY(QFile::remove(store()));
        const QString back = record(QStringLiteral("back"));
        QCOMPARE(pathOf(next()), back);
        QCOMPARE(QString::fromUtf8(m_feed->readAllStandardError()),
            QStringLiteral("brivon-behavior: the store %1 cannot be used: a regular file is in "
                           "its place; waiting for it\n")
                .arg(store()));
        QCOMPARE(m_feed->state(), QProcess::Running);
    }

    // A shipper that restarts resumes with --after the last record it sent: no
    // event is lost, none sent twice, also for events written while it was down.
    void resumesAfterTheLastRecord()
    {
        QStringList written;
        for (const char *name : { "a", "b" })
            written.append(record(QLatin1String(name)));
        startFeed({});
        QStringList sent;
        sent.append(pathOf(next()));
        sent.append(pathOf(next()));
        written.append(record(QStringLiteral("c")));
        sent.append(pathOf(next()));
        stopFeed();
        for (const char *name : { "d", "e" })
            written.append(record(QLatin1String(name)));
        // Without --follow: exactly what came after.
        const QByteArray rest
            = listed({ QStringLiteral("--json"), QStringLiteral("--after"), sent.last() });
        QCOMPARE(rest.count('\n'), 2);
        startFeed({ QStringLiteral("--after"), sent.last() });
        sent.append(pathOf(next()));
        sent.append(pathOf(next()));
        written.append(record(QStringLiteral("f")));
        sent.append(pathOf(next()));
        QCOMPARE(sent, written);
        QVERIFY(next(1000).isEmpty());
    }
};

BRIVON_TEST_MAIN(TestEventFeed)
#include "tst_eventfeed.moc"
