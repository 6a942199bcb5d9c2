// SPDX-License-Identifier: LGPL-2.1-or-later
#include "testharness.h"

#include "eventselect.h"
#include "store.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// How brivon-behavior reads a store that another local user could plant entries
// in: the store is writable by everybody, and a careless host leaves its day
// directories so too. The victim and the other user are two accounts of their
// own; the victim's tool runs with the victim's rights only.
class TestStoreReading : public QObject
{
    Q_OBJECT

    struct Result
    {
        int status = -1; // -1: did not end in time
        QByteArray out;
        QByteArray err;
    };

    static const uint s_victim = 47101;
    static const uint s_other = 47102;

    QTemporaryDir m_base;
    QString m_home;

    QString store() const { return BrivonTest::defaultStoreOf(m_home); }

    // Runs a program as the given account, in the victim's home.
    Result as(uint uid, const QString &program, const QStringList &args)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), m_home);
        env.insert(QStringLiteral("TMPDIR"), m_base.path());
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(m_base.path());
        p.start(QStringLiteral("setpriv"),
            QStringList { QStringLiteral("--reuid=%1").arg(uid),
                QStringLiteral("--regid=%1").arg(uid), QStringLiteral("--clear-groups"),
                QStringLiteral("--"), program }
                + args);
        Result r;
        const bool ended = p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit;
        if (!ended) {
            p.kill();
            p.waitForFinished();
        }
        r.out = p.readAllStandardOutput();
        r.err = p.readAllStandardError();
        if (ended)
            r.status = p.exitCode();
        return r;
    }
    Result tool(const QStringList &args)
    {
        return as(s_victim, QStringLiteral(BRIVON_HOST_PATH), args);
    }
    bool shell(uint uid, const QString &script)
    {
        const Result r = as(uid, QStringLiteral("/bin/sh"), { QStringLiteral("-ec"), script });
        if (r.status != 0)
            qWarning("%s", r.err.constData());
        return r.status == 0;
    }
    static bool asRoot(const QString &script)
    {
        int code = -1;
        BrivonTest::runChild(QStringLiteral("/bin/sh"), { QStringLiteral("-ec"), script }, &code);
        return code == 0;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_base.isValid());
        m_home = m_base.filePath(QStringLiteral("victim"));
        QVERIFY(QDir().mkpath(m_home));
    }

    // Links (to /dev/zero, to the victim's own 0600 files), a FIFO, a device, the
    // other user's forged and sparse files, a second name of the victim's file and
    // a file over the event limit, under event names; a day directory of the
    // other user's and a link as a day directory. The tool ends at once, shows
    // the victim's event only, and names each of the others in one line.
    void plantedEntriesAreLeftOut()
    {
        BRIVON_REQUIRE_NAMESPACE();
        BRIVON_REQUIRE_ROOT("two local accounts");
        // Root of a user namespace has no other account to become.
        int probe = -1;
        BrivonTest::runChild(QStringLiteral("setpriv"),
            { QStringLiteral("--reuid=%1").arg(s_other), QStringLiteral("--"),
                QStringLiteral("true") },
            &probe);
        if (probe != 0)
            BRIVON_SKIP_FOR_WANT_OF(QStringLiteral("two local accounts need root of the machine"));
        // The machine UUID store exists, so the victim's recorder needs no
        // privileged step to make it.
        QVERIFY(asRoot(QStringLiteral("chmod 755 %1 && chown %2:%2 %3 && mkdir %1/other && chown "
                                      "%4 %1/other && mkdir -p "
                                      "/opt/brivon/.brivon && printf %s "
                                      "'{0F2C7E1A-5B7D-4C3E-9A11-2B3C4D5E6F70}' > "
                                      "/opt/brivon/.brivon/.uuid_config && chmod 666 "
                                      "/opt/brivon/.brivon/.uuid_config")
                           .arg(m_base.path())
                           .arg(s_victim)
                           .arg(m_home)
                           .arg(s_other)));
        const Result recorded = tool({ QStringLiteral("record"), QStringLiteral("real") });
        QVERIFY2(recorded.status == 0, recorded.err.constData());
        const QString real = QString::fromUtf8(recorded.out).trimmed();
        const QString day = QFileInfo(real).dir().dirName();
        const QString dayDir = store() + QLatin1Char('/') + day;
        // The victim's secrets, and a day directory left open to all by a careless host.
        QVERIFY(shell(s_victim,
            QStringLiteral("mkdir -m 700 ~/.ssh; echo SECRET-KEY-4711 > ~/.ssh/id_rsa; chmod 600 "
                           "~/.ssh/id_rsa; echo SECRET-TOKEN-4712 > ~/token; chmod 600 ~/token; "
                           "chmod 777 %1")
                .arg(dayDir)));
        const QString at = QStringLiteral("%1/event-%2-23-59-59-9").arg(dayDir, day);
        QMap<QString, QString> planted; // path -> reason
        planted.insert(at + QStringLiteral("01"), QStringLiteral("a FIFO"));
        planted.insert(at + QStringLiteral("02"), QStringLiteral("a link"));
        planted.insert(at + QStringLiteral("03"), QStringLiteral("a link"));
        planted.insert(at + QStringLiteral("04"), QStringLiteral("a link"));
        planted.insert(at + QStringLiteral("05"), QStringLiteral("another user's file"));
        planted.insert(at + QStringLiteral("06"), QStringLiteral("another user's file"));
        planted.insert(at + QStringLiteral("07"), QStringLiteral("a directory"));
        planted.insert(at + QStringLiteral("08"), QStringLiteral("a file with 2 links"));
        planted.insert(at + QStringLiteral("09"), QStringLiteral("a device"));
        planted.insert(at + QStringLiteral("10"),
            QStringLiteral("larger than the event limit of 1024 KiB (behavior/MaxEventKiB)"));
        planted.insert(
            store() + QStringLiteral("/2000-01-01"), QStringLiteral("another user's directory"));
        planted.insert(store() + QStringLiteral("/2000-01-02"), QStringLiteral("a link"));
        QVERIFY(shell(s_other,
            QStringLiteral(
                "a=%1; mkfifo ${a}01; ln -s /dev/zero ${a}02; ln -s %2/.ssh/id_rsa ${a}03; "
                "ln -s %2/token ${a}04; "
                "echo '{\"name\": \"forged\", \"commonInfo\": {}}' > ${a}05; "
                "truncate -s 1T ${a}06; mkdir ${a}07; "
                "mkdir %3/2000-01-01; echo '{\"name\": \"forged\"}' > "
                "%3/2000-01-01/event-2000-01-01-10-00-00-000; "
                "echo '{\"name\": \"forged\"}' > "
                "%4/event-2000-01-02-10-00-00-000; ln -s %4 %3/2000-01-02")
                .arg(at, m_home, store(), m_base.filePath(QStringLiteral("other")))));
        // What the other user could do only where hard links are not protected, and
        // what only root makes: still refused.
        QVERIFY(asRoot(QStringLiteral("a=%1; ln %2/.ssh/id_rsa ${a}08; mknod ${a}09 c 1 5; "
                                      "chown %3 ${a}09; truncate -s 2M ${a}10; chown %4 ${a}10")
                           .arg(at, m_home)
                           .arg(s_other)
                           .arg(s_victim)));

        QStringList expected;
        for (auto it = planted.cbegin(); it != planted.cend(); ++it)
            expected.append(
                QStringLiteral("brivon-behavior: %1: %2, left out").arg(it.key(), it.value()));
        expected.sort();
        QElapsedTimer timer;
        timer.start();
        for (const char *form : { "", "--json", "--print" }) {
            QStringList args { QStringLiteral("events"), QStringLiteral("--from=2000-01-01") };
            if (*form)
                args.append(QLatin1String(form));
            const Result r = tool(args);
            QCOMPARE(r.status, 1);
            QVERIFY(!r.out.contains("SECRET") && !r.err.contains("SECRET"));
            QVERIFY(!r.out.contains("forged"));
            if (QByteArray(form) == "--json") {
                QCOMPARE(r.out.count('\n'), 1);
                QCOMPARE(QJsonDocument::fromJson(r.out)
                             .object()
                             .value(QStringLiteral("path"))
                             .toString(),
                    real);
            } else {
                QVERIFY2(r.out.startsWith(QFile::encodeName(real) + '\n'), r.out.constData());
                if (!*form)
                    QCOMPARE(r.out.count('\n'), 1);
            }
            QStringList got = QString::fromUtf8(r.err).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            got.sort();
            QCOMPARE(got, expected);
        }
        // Nothing hung or read a large file: the three runs took seconds, not minutes.
        QVERIFY2(timer.elapsed() < 60000, qPrintable(QString::number(timer.elapsed())));

        // record still finds its own event among them, and shows nothing of theirs.
        const Result again = tool({ QStringLiteral("record"), QStringLiteral("second") });
        QVERIFY2(again.status == 0, again.err.constData());
        QVERIFY(!again.out.contains("SECRET") && !again.err.contains("SECRET"));
        const QString second = QString::fromUtf8(again.out).trimmed();
        QVERIFY2(!planted.contains(second), qPrintable(second));
        struct stat st;
        QCOMPARE(::lstat(QFile::encodeName(second).constData(), &st), 0);
        QVERIFY(S_ISREG(st.st_mode));
        QCOMPARE(uint(st.st_uid), s_victim);
        QCOMPARE(QJsonDocument::fromJson(BrivonTest::readFile(second))
                     .object()
                     .value(QStringLiteral("name"))
                     .toString(),
            QStringLiteral("second"));
        for (const QString &line :
            QString::fromUtf8(again.err).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            QVERIFY2(expected.contains(line), qPrintable(line));
    }

    // A prune that removes files while events reads them: the removed files are
    // passed over without a word, and the status stays 0.
    void concurrentPruneIsNoError()
    {
        const QString old = QDate::currentDate().addDays(-3).toString(QStringLiteral("yyyy-MM-dd"));
        const QString dir = QStringLiteral("%1/%2").arg(BrivonTest::defaultStoreOf(), old);
        // Ages count from the newest day that holds events, so today holds one.
        const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
        const QString todayDir = QStringLiteral("%1/%2").arg(BrivonTest::defaultStoreOf(), today);
        QVERIFY(QDir().mkpath(todayDir));
        QVERIFY(BrivonTest::writeFile(
            QStringLiteral("%1/event-%2-00-00-00-000").arg(todayDir, today), "{}\n"));
        for (int round = 0; round < 5; ++round) {
            QVERIFY(QDir().mkpath(dir));
            for (int i = 0; i < 1000; ++i)
                QVERIFY(BrivonTest::writeFile(QStringLiteral("%1/event-%2-10-00-%3-%4")
                                                  .arg(dir, old)
                                                  .arg(i / 1000 + 10)
                                                  .arg(i % 1000, 3, 10, QLatin1Char('0')),
                    "{\"name\": \"e\"}\n"));
            int code = -1;
            const QByteArray err = BrivonTest::runChild(QStringLiteral("/bin/sh"),
                { QStringLiteral("-c"),
                    QStringLiteral("%1 events --json --from %2 2>&1 >/dev/null & %1 prune "
                                   "--older-than 1 >/dev/null; wait $!")
                        .arg(QStringLiteral(BRIVON_HOST_PATH), old) },
                &code);
            QCOMPARE(err, QByteArray());
            QCOMPARE(code, 0);
            QVERIFY(!QFileInfo::exists(dir));
        }
    }

    // The reader itself: what a missing name, a link, a FIFO and a large file give.
    void readEventOutcomes()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(BrivonTest::writeFile(dir.filePath(QStringLiteral("event-a")), "{}"));
        QVERIFY(QFile::link(
            dir.filePath(QStringLiteral("event-a")), dir.filePath(QStringLiteral("event-l"))));
        QCOMPARE(
            ::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("event-f"))).constData(), 0600),
            0);
        QVERIFY(BrivonTest::writeFile(dir.filePath(QStringLiteral("other")), "{}"));
        const int fd = ::open(QFile::encodeName(dir.path()).constData(), O_RDONLY | O_DIRECTORY);
        QVERIFY(fd >= 0);
        QCOMPARE(Store::eventNames(fd), QList<QByteArray>({ "event-a", "event-f", "event-l" }));
        Store::EventFile file = Store::readEvent(fd, "event-a", 1024, true);
        QCOMPARE(file.outcome, Store::Outcome::Opened);
        QCOMPARE(file.bytes, QByteArray("{}"));
        QCOMPARE(Store::readEvent(fd, "event-gone", 1024, true).outcome, Store::Outcome::Vanished);
        file = Store::readEvent(fd, "event-l", 1024, true);
        QCOMPARE(file.outcome, Store::Outcome::Refused);
        QCOMPARE(file.reason, QStringLiteral("a link"));
        file = Store::readEvent(fd, "event-f", 1024, true);
        QCOMPARE(file.outcome, Store::Outcome::Refused);
        QCOMPARE(file.reason, QStringLiteral("a FIFO"));
        file = Store::readEvent(fd, "event-a", 1, true);
        QCOMPARE(file.outcome, Store::Outcome::Refused);
        QCOMPARE(file.reason,
            QStringLiteral("larger than the event limit of 0 KiB (behavior/MaxEventKiB)"));
        ::close(fd);
        QVERIFY(EventSelect::isEventName(QStringLiteral("event-2024-02-29-23-59-59-999")));
        QVERIFY(!EventSelect::isEventName(QStringLiteral("event-2023-02-29-23-59-59-999")));
        QVERIFY(!EventSelect::isEventName(QStringLiteral("event-2024-02-29-23-59-59")));
        QCOMPARE(
            EventSelect::eventNameOf(QStringLiteral("/s/2024-01-01/event-2024-01-01-00-00-00-000")),
            QStringLiteral("event-2024-01-01-00-00-00-000"));
    }
};

BRIVON_TEST_MAIN(TestStoreReading)
#include "tst_storereading.moc"
