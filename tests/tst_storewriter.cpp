// SPDX-License-Identifier: LGPL-2.1-or-later
#include "testharness.h"

#include "behaviortestutil.h"

#include "UserBehaviorManager.h"
#include "eventname_p.h"
#include "eventnameclock_p.h"
#include "storestaging_p.h"
#include "storewriter_p.h"

#include <QDateTime>
#include <QFileInfo>
#include <QProcess>
#include <QSet>

#include <atomic>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace BrivonTest;

namespace {

const int g_writeTimeoutMs = 120 * 1000;
const uid_t g_other = 65534;

QByteArray path8(const QString &path)
{
    return QFile::encodeName(path);
}

qint64 maxRssKiB()
{
    struct rusage usage;
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

// The store's on-disk rules as another local user, a crash or a wrong clock would
// meet them: modes, what is read, names nobody else can take, recovery.
class TestStoreWriter : public QObject
{
    Q_OBJECT

    int m_count = 0;

    QString freshStore()
    {
        return BrivonTest::homeDir()
            + QStringLiteral("/w%1/.halvora/brivon-clUsrBhv").arg(++m_count);
    }

private Q_SLOTS:
    void initTestCase() { BRIVON_REQUIRE_NAMESPACE(); }

    // Another writer sweeps the staging directory while this one makes its
    // temporaries: a temporary handed out is never one the sweep took for stale,
    // so its name still leads to it.
    void temporaryNotSweptWhileMade()
    {
        const QString dir = QDir::homePath() + QStringLiteral("/sweep-race");
        QVERIFY(QDir().mkpath(dir));
        const int dirFd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY);
        QVERIFY(dirFd >= 0);
        std::atomic<bool> done { false };
        std::thread sweeper([&] {
            while (!done.load()) {
                const int listFd = ::dup(dirFd);
                DIR *listing = ::fdopendir(listFd);
                if (!listing) {
                    ::close(listFd);
                    continue;
                }
                ::rewinddir(listing);
                while (const dirent *entry = ::readdir(listing)) {
                    if (entry->d_name[0] != '.')
                        BrivonPrivate::removeIfStaleTemporary(
                            dirFd, entry->d_name, QDateTime::currentSecsSinceEpoch());
                }
                ::closedir(listing);
            }
        });
        int lost = 0;
        for (int i = 0; i < 20000; ++i) {
            QByteArray name;
            const int fd = BrivonPrivate::createTemporary(
                dirFd, BrivonPrivate::kStagingTemporaryPrefix, &name);
            if (fd < 0)
                continue;
            struct stat mine;
            struct stat named;
            if (::fstat(fd, &mine) != 0
                || ::fstatat(dirFd, name.constData(), &named, AT_SYMLINK_NOFOLLOW) != 0
                || named.st_ino != mine.st_ino)
                ++lost;
            ::unlinkat(dirFd, name.constData(), 0);
            ::close(fd);
        }
        done = true;
        sweeper.join();
        ::close(dirFd);
        QCOMPARE(lost, 0);
    }

    // Whatever the host's umask, only the owner writes the person's files.
    void modesWhateverTheUmask()
    {
        const QString store = freshStore();
        const mode_t old = ::umask(0);
        Probe probe;
        {
            auto recorder = makeRecorder(store);
            recorder->pushEvent(new TestEvent(QStringLiteral("a"), &probe));
            QVERIFY(recorder->flush(g_writeTimeoutMs));
            recorder->setCommonInfo(QStringLiteral("k"), QStringLiteral("v"));
        }
        ::umask(old);
        QCOMPARE(fileMode(QFileInfo(store).absolutePath()), 0755);
        QCOMPARE(fileMode(store), 01777);
        QCOMPARE(fileMode(store + QStringLiteral("/.staging")), 0700);
        QCOMPARE(fileMode(store + QStringLiteral("/CommonInfo")), 0644);
        const QStringList files = eventFiles(store);
        QCOMPARE(files.size(), 1);
        QCOMPARE(fileMode(files.first()), 0644);
        QCOMPARE(fileMode(QFileInfo(files.first()).absolutePath()), 0755);
    }

    // A CommonInfo that another name reaches, or that grew a 1 GiB sparse tail,
    // keeps its keys, costs no memory, and is taken back into a fresh file of one
    // link; the other name keeps the old inode, never written through.
    void commonInfoTakenBack_data()
    {
        QTest::addColumn<bool>("hardLink");
        QTest::newRow("hard link from elsewhere") << true;
        QTest::newRow("1 GiB sparse") << false;
    }
    void commonInfoTakenBack()
    {
        QFETCH(bool, hardLink);
        const QString store = freshStore();
        auto recorder = makeRecorder(store, false);
        recorder->setCommonInfo(QStringLiteral("userName"), QStringLiteral("bob"));
        recorder->setCommonInfo(QStringLiteral("seat"), QStringLiteral("7"));
        const QString file = store + QStringLiteral("/CommonInfo");
        const QString elsewhere = BrivonTest::homeDir() + QStringLiteral("/link-%1").arg(m_count);
        if (hardLink)
            QCOMPARE(::link(path8(file).constData(), path8(elsewhere).constData()), 0);
        else
            QCOMPARE(::truncate(path8(file).constData(), qint64(1) << 30), 0);
        const qint64 rssBefore = maxRssKiB();
        QCOMPARE(recorder->getCommonInfo(QStringLiteral("seat")), QStringLiteral("7"));
        recorder->setCommonInfo(QStringLiteral("desk"), QStringLiteral("3"));
        QCOMPARE(recorder->getCommonInfo(QStringLiteral("userName")), QStringLiteral("bob"));
        QVERIFY(maxRssKiB() - rssBefore < 64 * 1024);
        struct stat st;
        QCOMPARE(::stat(path8(file).constData(), &st), 0);
        QCOMPARE(st.st_nlink, nlink_t(1));
        QVERIFY(st.st_size < 1024);
        QCOMPARE(BrivonTest::readFile(file), QByteArray("userName=bob\nseat=7\ndesk=3\n"));
        if (hardLink)
            QCOMPARE(BrivonTest::readFile(elsewhere), QByteArray("userName=bob\nseat=7\n"));
    }

    // A FIFO or another user's file under the name is not read (no hang) and is
    // replaced by the next write.
    void commonInfoThatIsNotOurs()
    {
        BRIVON_REQUIRE_ROOT("a file of another user");
        const QString store = freshStore();
        auto recorder = makeRecorder(store, false);
        const QString file = store + QStringLiteral("/CommonInfo");
        QVERIFY(QFile::remove(file));
        QCOMPARE(::mkfifo(path8(file).constData(), 0666), 0);
        QCOMPARE(recorder->getCommonInfo(QStringLiteral("userName")), QString());
        recorder->setCommonInfo(QStringLiteral("a"), QStringLiteral("1"));
        QCOMPARE(BrivonTest::readFile(file), QByteArray("a=1\n"));
        QVERIFY(QFile::remove(file));
        QVERIFY(BrivonTest::writeFile(file, "a=forged\n"));
        QCOMPARE(::chown(path8(file).constData(), g_other, g_other), 0);
        QCOMPARE(recorder->getCommonInfo(QStringLiteral("a")), QString());
    }

    // Another user plants old-style temporaries' names and 400 future day
    // directories: every event is still written, into directories of this user.
    void plantedNamesDenyNothing()
    {
        BRIVON_REQUIRE_ROOT("entries of another user");
        const QString store = freshStore();
        QVERIFY(QDir().mkpath(store));
        QCOMPARE(::chmod(path8(store).constData(), 01777), 0);
        const QDate today = QDate::currentDate();
        for (int i = 0; i < 400; ++i) {
            const QString day
                = QDir(store).filePath(today.addDays(i).toString(QStringLiteral("yyyy-MM-dd")));
            QVERIFY(QDir().mkpath(day));
            QVERIFY(BrivonTest::writeFile(day + QStringLiteral("/theirs"), "x"));
            QCOMPARE(::chown(path8(day).constData(), g_other, g_other), 0);
        }
        const int pid = int(::getpid());
        for (int n = 0; n < 2000; ++n) {
            const QString name
                = QDir(store).filePath(QStringLiteral(".partial-%1-%2").arg(pid).arg(n));
            QVERIFY(BrivonTest::writeFile(name, ""));
            QCOMPARE(::chown(path8(name).constData(), g_other, g_other), 0);
        }
        Probe probe;
        auto recorder = makeRecorder(store);
        const int events = 50;
        for (int i = 0; i < events; ++i)
            recorder->pushEvent(new TestEvent(QString::number(i), &probe));
        QVERIFY(recorder->flush(g_writeTimeoutMs));
        QCOMPARE(recorder->eventCounters().written, quint64(events));
        const QStringList files = eventFiles(store);
        QCOMPARE(files.size(), events);
        for (const QString &f : files)
            QCOMPARE(QFileInfo(f).ownerId(), ::geteuid());
        QVERIFY(!BrivonPrivate::setAsideEntries(store).isEmpty());
    }

    // Two writers of one store (as in two process-id namespaces): a sweep of one
    // never removes the other's live temporaries.
    void liveTemporariesAreLocked()
    {
        const QString store = freshStore();
        BrivonPrivate::StoreWriter first;
        QVERIFY(first.prepare(store));
        for (int i = 0; i < 10; ++i)
            QCOMPARE(first.stage("{\n}\n"), BrivonPrivate::Outcome::Written);
        BrivonPrivate::StoreWriter second;
        QVERIFY(second.prepare(store));
        QVector<BrivonPrivate::Outcome> outcomes;
        first.commit(&outcomes);
        QCOMPARE(outcomes, QVector<BrivonPrivate::Outcome>(10, BrivonPrivate::Outcome::Written));
        QCOMPARE(eventFiles(store).size(), 10);
    }

    // A file-size limit below an event's size (SIGXFSZ blocked, as the recorder
    // thread has it) is a write error of that event only; the next is written.
    void fileSizeLimit()
    {
        const QString store = freshStore();
        BrivonPrivate::StoreWriter writer;
        QVERIFY(writer.prepare(store));
        struct sigaction ignore = {};
        struct sigaction old = {};
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGXFSZ, &ignore, &old);
        struct rlimit was;
        ::getrlimit(RLIMIT_FSIZE, &was);
        struct rlimit limit = was;
        limit.rlim_cur = 20000;
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &limit), 0);
        const BrivonPrivate::Outcome big = writer.stage(QByteArray(30000, 'x'));
        const BrivonPrivate::Outcome small = writer.stage("{\n}\n");
        QVector<BrivonPrivate::Outcome> outcomes;
        writer.commit(&outcomes);
        ::setrlimit(RLIMIT_FSIZE, &was);
        ::sigaction(SIGXFSZ, &old, nullptr);
        QCOMPARE(big, BrivonPrivate::Outcome::WriteError);
        QCOMPARE(small, BrivonPrivate::Outcome::Written);
        QCOMPARE(outcomes, QVector<BrivonPrivate::Outcome> { BrivonPrivate::Outcome::Written });
        QCOMPARE(eventFiles(store).size(), 1);
        QCOMPARE(hiddenEntries(store), QStringList());
    }

    // A recorder killed mid-write leaves its marker; the next start removes every
    // event after it that is not complete JSON, and nothing before it.
    void crashLeavesNoCutEvent()
    {
        const QString home = BrivonTest::homeDir() + QStringLiteral("/crash");
        const QString store = home + QStringLiteral("/.halvora/brivon-clUsrBhv");
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home);
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(BRIVON_CHILD_PATH),
            { QStringLiteral("record-forever"), QStringLiteral("100") });
        QVERIFY(p.waitForStarted());
        while (!p.readAllStandardOutput().contains("recording") && p.state() == QProcess::Running)
            p.waitForReadyRead(1000);
        QCOMPARE(::kill(pid_t(p.processId()), SIGKILL), 0);
        QVERIFY(p.waitForFinished(20000));
        const int written = eventFiles(store).size();
        QVERIFY(written > 0);

        // What a crash leaves when names reached the disk before the data.
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        const auto plant = [&store](qint64 ms, const QByteArray &bytes) {
            const BrivonPrivate::EventName n = BrivonPrivate::eventNameAt(ms);
            const QString path = QDir(store).filePath(
                QString::fromLatin1(n.day) + QLatin1Char('/') + QString::fromLatin1(n.file));
            BrivonTest::writeFile(path, bytes);
            return path;
        };
        const QString empty = plant(now + 5000, "");
        const QString cut = plant(now + 5001, "{\n    \"name\": \"x");
        const QString whole = plant(now + 5002, "{\n}\n");
        const QString before = plant(now - 3 * 3600 * 1000, "");
        {
            auto recorder = makeRecorder(store, false);
        }
        QVERIFY(!QFileInfo::exists(empty));
        QVERIFY(!QFileInfo::exists(cut));
        QVERIFY(QFileInfo::exists(whole));
        QVERIFY(QFileInfo::exists(before));
        QCOMPARE(eventFiles(store).size(), written + 2);
    }

    // A file system without hard links, without rename flags and refusing chmod:
    // every event still gets a name of its own, none replaced, and CommonInfo is
    // kept.
    void fileSystemWithoutLinksOrModes()
    {
#ifndef BRIVON_PLAINFS_PATH
        BRIVON_SKIP_FOR_WANT_OF(QStringLiteral("libfuse3-dev (scripts/setup installs it)"));
#else
        BRIVON_REQUIRE_ROOT("mounting a FUSE file system");
        const QString source = BrivonTest::homeDir() + QStringLiteral("/plain-source");
        const QString mount = BrivonTest::homeDir() + QStringLiteral("/plain");
        QVERIFY(QDir().mkpath(source));
        QVERIFY(QDir().mkpath(mount));
        int rc = -1;
        BrivonTest::runChild(QStringLiteral(BRIVON_PLAINFS_PATH), { source, mount }, &rc);
        QCOMPARE(rc, 0);
        const QString store = mount + QStringLiteral("/store");
        QByteArray link = path8(mount + QStringLiteral("/probe"));
        QVERIFY(BrivonTest::writeFile(QString::fromLocal8Bit(link), "x"));
        QVERIFY(::link(link.constData(), (link + "2").constData()) != 0);
        QVERIFY(::chmod(link.constData(), 0600) != 0);
        {
            StdoutCapture capture;
            Probe probe;
            auto recorder = makeRecorder(store);
            const int events = 40;
            for (int i = 0; i < events; ++i)
                recorder->pushEvent(new TestEvent(QString::number(i), &probe));
            const bool flushed = recorder->flush(g_writeTimeoutMs);
            recorder->setCommonInfo(QStringLiteral("k"), QStringLiteral("v"));
            QCOMPARE(capture.finish(), QByteArray());
            QVERIFY(flushed);
            QCOMPARE(recorder->eventCounters().written, quint64(events));
            const QStringList files = eventFiles(store);
            QCOMPARE(files.size(), events);
            QSet<QString> names;
            for (const QString &f : files)
                names.insert(eventName(f));
            QCOMPARE(names.size(), events);
            QCOMPARE(BrivonTest::readFile(store + QStringLiteral("/CommonInfo")),
                QByteArray("userName=\nk=v\n"));
        }
        QCOMPARE(::umount2(path8(mount).constData(), MNT_DETACH), 0);
#endif
    }

    // Names more than a day ahead of the clock (made under a wrong clock) give way
    // to the clock; a burst's names a little ahead keep their order.
    void namesFollowARightedClock()
    {
        const qint64 day = 24 * 60 * 60 * 1000;
        BrivonPrivate::EventNameClock clock;
        const qint64 wall = 1700000000000;
        QCOMPARE(clock.next(wall + 1000 * day, 10), wall + 1000 * day);
        QCOMPARE(clock.next(wall, 20), wall);
        clock.raiseTo(wall + 5000);
        QCOMPARE(clock.next(wall + 10, 30), wall + 5001);
    }

    // A new recorder names its events after the newest name another writer of the
    // store recorded, when that lies less than a day ahead of the clock (a burst's
    // names run ahead); one more than a day ahead (a wrong clock's) is not
    // followed. Last: it moves this process's names.
    void namesAfterAnotherWritersNewest()
    {
        const QString home = BrivonTest::homeDir() + QStringLiteral("/ahead");
        const QString store = home + QStringLiteral("/.halvora/brivon-clUsrBhv");
        const auto recordAt = [&home](const QString &offset) {
            int rc = -1;
            BrivonTest::runChild(QStringLiteral("faketime"),
                { QStringLiteral("-f"), offset, QStringLiteral(BRIVON_CHILD_PATH),
                    QStringLiteral("record"), QStringLiteral("1") },
                &rc,
                { QStringLiteral("HOME=") + home, QStringLiteral("FAKETIME_DONT_FAKE_MONOTONIC=1"),
                    // libfaketime is preloaded ahead of a sanitised child's runtime,
                    // and its allocations are its own.
                    QStringLiteral("ASAN_OPTIONS=") + qEnvironmentVariable("ASAN_OPTIONS")
                        + QStringLiteral(":verify_asan_link_order=0:detect_leaks=0") });
            return rc;
        };
        QCOMPARE(recordAt(QStringLiteral("+3d")), 0);
        QCOMPARE(recordAt(QStringLiteral("+2m")), 0);
        const QStringList children = eventFiles(store);
        QCOMPARE(children.size(), 2);
        const QString soon = children.first();
        QVERIFY2(soon.contains(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")))
                || soon.contains(
                    QDate::currentDate().addDays(1).toString(QStringLiteral("yyyy-MM-dd"))),
            qPrintable(soon));
        Probe probe;
        {
            auto recorder = makeRecorder(store);
            recorder->pushEvent(new TestEvent(QStringLiteral("mine"), &probe));
            QVERIFY(recorder->flush(g_writeTimeoutMs));
        }
        const QStringList files = eventFiles(store);
        QCOMPARE(files.size(), 3);
        // After the child two minutes ahead, before the one three days ahead.
        QCOMPARE(files.at(0), soon);
        QCOMPARE(eventName(files.at(1)), QStringLiteral("mine"));
        QCOMPARE(files.at(2), children.last());
    }
};

BRIVON_TEST_MAIN(TestStoreWriter)
#include "tst_storewriter.moc"
