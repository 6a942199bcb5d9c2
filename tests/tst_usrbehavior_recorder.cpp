// SPDX-License-Identifier: LGPL-2.1-or-later
#include "testharness.h"

#include "behaviortestutil.h"

#include "DeployPathSet.h"
#include "UserBehaviorManager.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryFile>

#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace BrivonTest;

namespace {

// Waits until the thread of this process named name sleeps and is not woken for
// 100 ms, as a thread blocked on its condition is. Read from the thread's state and
// its count of voluntary context switches; its syscall number would do too, but
// under an emulator /proc shows the host's numbers. False after 20 seconds.
bool threadReachesItsWait(const QByteArray &name)
{
    QElapsedTimer timer;
    timer.start();
    int settled = 0;
    QByteArray lastSwitches;
    // The loop ends as soon as ten samples in a row agree. With a 10 ms pause after each sample,
    // that gives the 100 ms of rest.
    while (timer.elapsed() < 20000 && settled < 10) {
        QByteArray state;
        QByteArray switches;
        // The task list is read afresh on each pass, so a thread that has not started yet is
        // picked up once it appears.
        QDirIterator tasks(QStringLiteral("/proc/self/task"), QDir::Dirs | QDir::NoDotAndDotDot);
        while (tasks.hasNext()) {
            const QString task = tasks.next();
            if (BrivonTest::readAll(task + QStringLiteral("/comm")).trimmed() != name)
                continue;
            const QByteArray stat = BrivonTest::readAll(task + QStringLiteral("/stat"));
            // The thread name stands in parentheses and may itself hold blanks or a parenthesis,
            // so the search runs from the right. In "42 (rec-waits) S 1" the last ")" plus 2 lands
            // on "S".
            state = stat.mid(stat.lastIndexOf(')') + 2, 1);
            const QByteArray status = BrivonTest::readAll(task + QStringLiteral("/status"));
            // The leading line break keeps the search from matching inside
            // "nonvoluntary_ctxt_switches:". It also makes the first part of the split empty,
            // which is why value(1) holds the wanted line.
            const int at = status.indexOf("\nvoluntary_ctxt_switches:");
            switches = at < 0 ? QByteArray() : status.mid(at).split('\n').value(1);
        }
        // An empty count means the thread or its status was not found, and that must not pass for
        // two equal samples.
        const bool asleep = state == "S" && !switches.isEmpty() && switches == lastSwitches;
        // One wake-up between two samples changes the count and starts the run of ten again.
        settled = asleep ? settled + 1 : 0;
        lastSwitches = switches;
        QThread::msleep(10);
    }
    return settled >= 10;
}

// An upper bound for slow machines. The waits that use it return as soon as their condition holds,
// so a large value costs nothing when the test passes.
const int g_writeTimeoutMs = 120 * 1000;

// A host's recorder that keeps its events somewhere else.
class RedirectedRecorder : public UserBehaviorInterface
{
public:
    // Does not return the directory given to setStoreDirPath(), so a test can tell which of the
    // two the recorder really uses.
    QString &getStoreDataDir() override { return m_redirected; }
    QString m_redirected;
};

// Gives the day in local time, the form in which the store names its day directories. Tests use it
// to plant entries exactly where the recorder will look next.
QString dayOf(qint64 msecs)
{
    return QDateTime::fromMSecsSinceEpoch(msecs).toString(QStringLiteral("yyyy-MM-dd"));
}

} // namespace

// The recorder thread, its queue, its event files and its common-info file, on
// recorders made directly in this process, each on a store directory of its own.
class TestUsrBehaviorRecorder : public QObject
{
    Q_OBJECT

    int m_storeCount = 0;

    // Returns a new path at each call, also within one test, and does not create the directory. A
    // test that needs it before the recorder prepares it has to call mkpath() itself.
    QString freshStore()
    {
        return BrivonTest::homeDir() + QStringLiteral("/stores/store-%1").arg(++m_storeCount);
    }

private Q_SLOTS:
    // Outside its namespace the recorder would write this machine's own /opt.
    void initTestCase() { BRIVON_REQUIRE_NAMESPACE(); }

    // Constructing a recorder is enough to prepare the default store: the directory and the
    // common-info file are checked without start() or a push.
    void defaultStoreDirectory()
    {
        UserBehaviorInterface recorder;
        const QString store = BrivonTest::defaultStoreOf();
        QCOMPARE(recorder.getStoreDataDir(), store);
        QVERIFY(QFileInfo(store).isDir());
        // The mode is octal: anyone may create entries, and the sticky bit keeps ordinary users
        // from removing those of others.
        QCOMPARE(fileMode(store), 01777);
        QCOMPARE(
            BrivonTest::readAll(store + QStringLiteral("/CommonInfo")), QByteArray("userName="));
        QCOMPARE(fileMode(store + QStringLiteral("/CommonInfo")), 0644);
        QVERIFY(recorder.getUserBehavior());
        // Counts the top-level keys of the behavior document, so adding or dropping one there has
        // to be matched here.
        QCOMPARE(recorder.getUserBehavior()->toJsonDocument().object().size(), 25);
    }

    void execFilePath()
    {
        UserBehaviorInterface recorder;
        QString &first = recorder.getClUsrBhvExecFilePath();
        QCOMPARE(first, QStringLiteral("/opt/brivon/usr/bin/brivon-clUsrBhv"));
        QCOMPARE(first,
            DeployPathSet::brivonAppInstallPath() + QStringLiteral("/usr/bin/brivon-clUsrBhv"));
        // Compares addresses, not text: the getter has to hand out the same string object at each
        // call, as callers hold a reference to it.
        QCOMPARE(&recorder.getClUsrBhvExecFilePath(), &first);
    }

    // Destruction of an event is the signal that its file can be read. The recorder therefore has
    // to delete an event only after the file has its final name and content; deleting earlier
    // would make the checks below race with the write.
    void eventsWrittenInPushOrder()
    {
        const QString store = freshStore();
        // Locals are destroyed in reverse order, so declaring the probe first lets it outlive the
        // recorder and the events that point to it.
        Probe probe;
        auto recorder = makeRecorder(store);
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        recorder->pushEvent(new TestEvent(QStringLiteral("A"), &probe));
        // A null event must neither stop the thread nor leave a file: four pushes give three files
        // and three destructions.
        recorder->pushEvent(nullptr);
        recorder->pushEvent(new TestEvent(QStringLiteral("B"), &probe));
        recorder->pushEvent(new TestEvent(QStringLiteral("C"), &probe));
        QTRY_COMPARE_WITH_TIMEOUT(probe.destroyed.loadAcquire(), 3, g_writeTimeoutMs);
        const qint64 after = QDateTime::currentMSecsSinceEpoch();

        const QStringList files = BrivonTest::eventFiles(store);
        QCOMPARE(files.size(), 3);
        // The back reference \1 demands the same day in the directory and in the file name, as in
        // 2024-03-05/event-2024-03-05-14-07-09-042.
        const QRegularExpression form(
            QStringLiteral("^(\\d{4}-\\d\\d-\\d\\d)/event-(\\1-\\d\\d-\\d\\d-\\d\\d-\\d{3})$"));
        QStringList names;
        for (const QString &path : files) {
            const QString rel = QDir(store).relativeFilePath(path);
            const QRegularExpressionMatch m = form.match(rel);
            QVERIFY2(m.hasMatch(), qPrintable(rel));
            const QDateTime when
                = QDateTime::fromString(m.captured(2), QStringLiteral("yyyy-MM-dd-hh-mm-ss-zzz"));
            QVERIFY(when.isValid());
            QVERIFY(when.toMSecsSinceEpoch() >= before - 1);
            // The 10 ms leave room for names slightly ahead of the clock, which can come about
            // because no two events may share a millisecond.
            QVERIFY(when.toMSecsSinceEpoch() <= after + 10);
            QCOMPARE(fileMode(path), 0644);
            names.append(eventName(path));
            // The file holds exactly the indented JSON text of the event.
            const TestEvent same(eventName(path), nullptr);
            // The expected text comes from a second event of the same name. It has no probe, so
            // destroying it does not disturb the count.
            QCOMPARE(BrivonTest::readAll(path),
                QJsonDocument(same.toJsonObject()).toJson(QJsonDocument::Indented));
        }
        QCOMPARE(names, QStringList({ "A", "B", "C" }));
        // Temporaries have hidden names such as .partial-AAAAAAAAAA; none may remain once the
        // events are written.
        QVERIFY(BrivonTest::hiddenEntries(store).isEmpty());
    }

    // Events have to go where the virtual getStoreDataDir() points, even when setStoreDirPath()
    // named another directory. Both name generation and the write by the thread are checked, since
    // either could bypass the override.
    void storeDirectoryAsTheHostOverridesIt()
    {
        const QString store = freshStore();
        const QString redirected = freshStore();
        Probe probe;
        RedirectedRecorder recorder;
        recorder.setStoreDirPath(store);
        recorder.m_redirected = redirected;
        const QFileInfo name(recorder.generateEventFileName());
        // "event-" takes 6 characters and the day the next 10, so event-2024-03-05-14-07-09-042
        // must lie in the directory 2024-03-05.
        QCOMPARE(name.absolutePath(), QDir(redirected).filePath(name.fileName().mid(6, 10)));
        recorder.start();
        recorder.pushEvent(new TestEvent(QStringLiteral("moved"), &probe));
        QTRY_COMPARE_WITH_TIMEOUT(probe.destroyed.loadAcquire(), 1, g_writeTimeoutMs);
        const QStringList files = BrivonTest::eventFiles(redirected);
        QCOMPARE(files.size(), 1);
        QCOMPARE(eventName(files.first()), QStringLiteral("moved"));
        QVERIFY(BrivonTest::eventFiles(store).isEmpty());
    }

    void eventsOfTheSameMillisecondAreAllKept()
    {
        const QString store = freshStore();
        Probe probe;
        // With false the thread is not started, so the 300 events are queued first and then
        // written in one burst, far closer together than separate pushes would be.
        auto recorder = makeRecorder(store, false);
        const int count = 300;
        for (int i = 0; i < count; ++i)
            recorder->pushEvent(new TestEvent(QString::number(i), &probe));
        recorder->start();
        QTRY_COMPARE_WITH_TIMEOUT(probe.destroyed.loadAcquire(), count, g_writeTimeoutMs);
        const QStringList files = BrivonTest::eventFiles(store);
        QCOMPARE(files.size(), count);
        // Name order is write order, which is push order.
        for (int i = 0; i < count; ++i)
            QCOMPARE(eventName(files.at(i)), QString::number(i));
    }

    // Names have to be unique and rising even when the calls come faster than the millisecond
    // clock advances.
    void generatedNamesNeverRepeat()
    {
        const QString store = freshStore();
        auto recorder = makeRecorder(store, false);
        QString previous;
        for (int i = 0; i < 200; ++i) {
            const QString path = recorder->generateEventFileName();
            const QFileInfo info(path);
            // Asking for a name also creates its day directory, so the path can be opened at once.
            QVERIFY(info.absoluteDir().exists());
            QCOMPARE(info.absolutePath(), QDir(store).filePath(info.fileName().mid(6, 10)));
            // sizeof counts the closing null byte, hence the minus 1: 6 characters of prefix and
            // 23 of time stamp make 29.
            QCOMPARE(info.fileName().size(), int(sizeof("event-yyyy-MM-dd-hh-mm-ss-zzz")) - 1);
            // Comparing text is the same as comparing time here because each field has a fixed
            // width: a name ending in 09-099 sorts before one ending in 09-100.
            QVERIFY2(path > previous, qPrintable(path));
            previous = path;
        }
    }

    // A taken name must lead to the next free one, never to an overwrite. Should the push come
    // more than 300 ms after the planting began, the first name is simply free and the checks
    // still hold.
    void namesTakenByAnotherWriterAreSkipped()
    {
        const QString store = freshStore();
        Probe probe;
        auto recorder = makeRecorder(store);
        // Another writer of the store holds the names of the next 300 milliseconds.
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        QSet<QString> planted;
        for (qint64 t = now; t < now + 300; ++t) {
            const QDateTime when = QDateTime::fromMSecsSinceEpoch(t);
            // The day is worked out for each millisecond, so names planted across midnight land in
            // the right directory.
            const QString path = QDir(store).filePath(dayOf(t) + QStringLiteral("/event-")
                + when.toString(QStringLiteral("yyyy-MM-dd-hh-mm-ss-zzz")));
            QVERIFY(BrivonTest::writeFile(path, "planted"));
            planted.insert(path);
        }
        recorder->pushEvent(new TestEvent(QStringLiteral("mine"), &probe));
        QTRY_COMPARE_WITH_TIMEOUT(probe.destroyed.loadAcquire(), 1, g_writeTimeoutMs);
        const QStringList files = BrivonTest::eventFiles(store);
        // The 300 planted files and the one event.
        QCOMPARE(files.size(), 301);
        int mine = 0;
        for (const QString &path : files) {
            if (planted.contains(path)) {
                QCOMPARE(BrivonTest::readAll(path), QByteArray("planted"));
            } else {
                QCOMPARE(eventName(path), QStringLiteral("mine"));
                ++mine;
            }
        }
        QCOMPARE(mine, 1);
    }

    // Destroying a recorder has to wake a thread that is blocked on its empty queue and then join
    // it.
    void destructionWhileWaitingReturns()
    {
        auto recorder = makeRecorder(freshStore(), false);
        // Qt passes the object name to the system when the thread starts, so it has to be set
        // before start(). Linux keeps 15 characters of it, which this name fits.
        recorder->setObjectName(QStringLiteral("rec-waits"));
        recorder->start();
        // Without this wait the destructor could run before the thread blocks, and the wake-up
        // would not be tested.
        QVERIFY(threadReachesItsWait("rec-waits"));
        // Ownership passes to the lambda; if the smart pointer kept it, the recorder would be
        // deleted twice.
        UserBehaviorInterface *raw = recorder.release();
        // The deletion runs on a thread of its own so that a destructor that hangs shows up as a
        // failed wait after 20 seconds instead of blocking the test.
        std::unique_ptr<QThread> deleter(QThread::create([raw] { delete raw; }));
        deleter->start();
        QVERIFY(deleter->wait(20000));
    }

    // Pushes from different threads may interleave in any way. What has to hold is that no event
    // is lost or doubled, that each file is complete JSON, and that the events of one thread stay
    // in order.
    void eventsFromFourThreads()
    {
        const QString store = freshStore();
        Probe probe;
        auto recorder = makeRecorder(store);
        const int perThread = 500;
        QVERIFY(pushFromThreads(recorder.get(), &probe, 4, perThread, g_writeTimeoutMs));
        QTRY_COMPARE_WITH_TIMEOUT(probe.destroyed.loadAcquire(), 4 * perThread, g_writeTimeoutMs);
        const QStringList files = BrivonTest::eventFiles(store);
        QCOMPARE(files.size(), 4 * perThread);
        QSet<QString> names;
        // Starts at -1 so that index 0 of each thread passes the strict comparison below.
        int last[4] = { -1, -1, -1, -1 };
        for (const QString &path : files) {
            QJsonParseError error;
            const QJsonDocument doc = QJsonDocument::fromJson(BrivonTest::readAll(path), &error);
            QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(path));
            const QString name = doc.object().value(QStringLiteral("name")).toString();
            names.insert(name);
            // Each thread's events keep their order.
            const int t = name.section(QLatin1Char('-'), 0, 0).toInt();
            // Names have the form thread-index: "2-17" is event 17 of thread 2.
            const int i = name.section(QLatin1Char('-'), 1, 1).toInt();
            QVERIFY(i > last[t]);
            last[t] = i;
        }
        // As many different names as files means that no event was written twice in place of
        // another.
        QCOMPARE(names.size(), 4 * perThread);
    }

    // An unusable store costs the events pushed meanwhile, but neither the thread nor later
    // events.
    void storeThatCannotBeMade()
    {
        // A plain file where the store's parent directory should be.
        const QString blocker = BrivonTest::homeDir() + QStringLiteral("/blocked");
        // A file in the place of a directory makes creation fail for root too, which a lack of
        // permissions would not.
        QVERIFY(BrivonTest::writeFile(blocker, "a file"));
        Probe probe;
        StdoutCapture capture;
        // The store is prepared inside makeRecorder(), so the capture has to begin before it. The
        // exact comparison also shows that the warning appears once and without a line end.
        auto recorder = makeRecorder(blocker + QStringLiteral("/store"), true);
        const QByteArray printed = capture.finish();
        QCOMPARE(
            printed, QByteArray("Warning: Brivon User behavior directory can not be accessed!"));

        recorder->pushEvent(new TestEvent(QStringLiteral("lost"), &probe));
        recorder->pushEvent(new TestEvent(QStringLiteral("lost too"), &probe));
        // Events that cannot be written are still deleted. Waiting for both before the store
        // changes also keeps them from being written into the new one, which would give three
        // files below instead of one.
        QTRY_COMPARE_WITH_TIMEOUT(probe.destroyed.loadAcquire(), 2, g_writeTimeoutMs);
        QVERIFY(recorder->isRunning());
        QCOMPARE(BrivonTest::readAll(blocker), QByteArray("a file"));

        // Recording goes on once the store can be used.
        const QString store = freshStore();
        recorder->setStoreDirPath(store);
        recorder->pushEvent(new TestEvent(QStringLiteral("kept"), &probe));
        QTRY_COMPARE_WITH_TIMEOUT(probe.destroyed.loadAcquire(), 3, g_writeTimeoutMs);
        const QStringList files = BrivonTest::eventFiles(store);
        QCOMPARE(files.size(), 1);
        QCOMPARE(eventName(files.first()), QStringLiteral("kept"));
    }

    // Each row sets up the file, applies the sets in order, compares the bytes on disk and then
    // reads keys back. The rows fix the rule that a set changes just the lines of its key, while
    // blanks and quotes are dealt with on reading.
    void commonInfoFile_data()
    {
        QTest::addColumn<QByteArray>("initial"); // null: as the recorder left it
        QTest::addColumn<QStringList>("sets"); // key, value, key, value, ...
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("reads"); // key, expected value, ...

        QTest::newRow("fresh") << QByteArray() << QStringList() << QByteArray("userName=")
                               << QStringList { "userName", "", "other", "" };
        // The fresh file has no line end after "userName="; a set adds it.
        QTest::newRow("set userName")
            << QByteArray() << QStringList { "userName", "bob" } << QByteArray("userName=bob\n")
            << QStringList { "userName", "bob" };
        QTest::newRow("two keys") << QByteArray() << QStringList { "a", "1", "b", "2" }
                                  << QByteArray("userName=\na=1\nb=2\n")
                                  << QStringList { "a", "1", "b", "2", "userName", "" };
        // The file keeps the whole value, but a read stops at the second equals sign: "k=a=b"
        // yields "a".
        QTest::newRow("equals in value")
            << QByteArray() << QStringList { "k", "a=b" } << QByteArray("userName=\nk=a=b\n")
            << QStringList { "k", "a" };
        // The value is stored as given; a read then trims the blanks and removes the quotes.
        QTest::newRow("blanks and quotes")
            << QByteArray() << QStringList { "k", "  \"v\"  " }
            << QByteArray("userName=\nk=  \"v\"  \n") << QStringList { "k", "v" };
        // Quotes are removed from the key as well, so it is found as user and not with its quotes.
        // The two blanks inside the value stay.
        QTest::newRow("hand-written") << QByteArray("\"user\" = \"bob  smith\"\n") << QStringList()
                                      << QByteArray("\"user\" = \"bob  smith\"\n")
                                      << QStringList { "user", "bob  smith", "\"user\"", "" };
        // Found by fuzzing: blanks are trimmed before the quotes go, so quoted blanks stay.
        QTest::newRow("blanks inside quotes stay in the key")
            << QByteArray("\"\" k=\"v\"\n") << QStringList() << QByteArray("\"\" k=\"v\"\n")
            << QStringList { " k", "v", "k", "" };
        // A read takes the first line with the key.
        QTest::newRow("duplicate keys")
            << QByteArray("k=1\nx=0\nk=2\n") << QStringList() << QByteArray("k=1\nx=0\nk=2\n")
            << QStringList { "k", "1" };
        // A set rewrites each line with the key in its place, so no older value is left behind.
        QTest::newRow("duplicates rewritten")
            << QByteArray("k=1\nx=0\nk=2\n") << QStringList { "k", "3" }
            << QByteArray("k=3\nx=0\nk=3\n") << QStringList { "k", "3", "x", "0" };
        QTest::newRow("case-sensitive")
            << QByteArray() << QStringList { "Key", "up" } << QByteArray("userName=\nKey=up\n")
            << QStringList { "key", "", "Key", "up" };
        // The lengths are given because the text holds a null byte, at which a plain literal would
        // end: two lines of 7 bytes make 14, and two added lines of 4 make 22. The first line does
        // not count as key a, since it is not UTF-8, so a=2 is appended rather than replacing it.
        QTest::newRow("line that is not UTF-8 kept byte for byte")
            << QByteArray("a=caf\xe9\nb=\xff\xfe\x00z\n", 14) << QStringList { "c", "1", "a", "2" }
            << QByteArray("a=caf\xe9\nb=\xff\xfe\x00z\nc=1\na=2\n", 22) << QStringList { "c", "1" };
        // A lenient decoder turns the byte e9 into U+FFFD, and the key set here would then match
        // that line. It must not, so a new line is added with the character's real UTF-8 bytes.
        QTest::newRow("key that is not UTF-8 never matches")
            << QByteArray("\xe9=1\n") << QStringList { QString(QChar(0xfffd)), "2" }
            << QByteArray("\xe9=1\n\xef\xbf\xbd=2\n") << QStringList();
        // The rewritten line gets a plain line end while the untouched one keeps its carriage
        // return, which a read does not report as part of the value.
        QTest::newRow("line ends kept")
            << QByteArray("a=1\r\nb=2\r\n") << QStringList { "b", "3" }
            << QByteArray("a=1\r\nb=3\n") << QStringList { "a", "1", "b", "3" };
        // The marker makes the test delete the file. A set then creates it with that one line,
        // without an empty userName line.
        QTest::newRow("missing file") << QByteArray("<remove>") << QStringList { "n", "v" }
                                      << QByteArray("n=v\n") << QStringList { "n", "v" };
    }

    void commonInfoFile()
    {
        QFETCH(QByteArray, initial);
        QFETCH(QStringList, sets);
        QFETCH(QByteArray, content);
        QFETCH(QStringList, reads);
        // The common-info calls work directly on the file, so the recorder thread is not needed.
        auto recorder = makeRecorder(freshStore(), false);
        const QString file = recorder->getCommonInfoFileName();
        QCOMPARE(file, recorder->getStoreDataDir() + QStringLiteral("/CommonInfo"));
        if (initial == "<remove>") {
            QVERIFY(QFile::remove(file));
            // A missing file reads as an empty value, as a missing key does.
            QCOMPARE(recorder->getCommonInfo(QStringLiteral("n")), QString());
        } else if (!initial.isNull()) {
            // Null and empty differ here: a null array leaves the recorder's own file in place.
            QVERIFY(BrivonTest::writeFile(file, initial));
        }
        for (int i = 0; i + 1 < sets.size(); i += 2)
            recorder->setCommonInfo(sets.at(i), sets.at(i + 1));
        QCOMPARE(BrivonTest::readAll(file), content);
        // The mode is checked just after a set, because a file written by the test itself has
        // whatever mode the test gave it.
        if (!sets.isEmpty())
            QCOMPARE(fileMode(file), 0644);
        for (int i = 0; i + 1 < reads.size(); i += 2)
            QCOMPARE(recorder->getCommonInfo(reads.at(i)), reads.at(i + 1));
        // A new recorder on the store resets the file.
        recorder->touchCommonInfoFile();
        QCOMPARE(BrivonTest::readAll(file), QByteArray("userName="));
    }

    // The threads use different keys in the same file, and a set must keep the lines of the
    // others. Without mutual exclusion one writer could put back an older copy of the file, and a
    // key would end up absent or below 24.
    void commonInfoFromManyThreads()
    {
        auto recorder = makeRecorder(freshStore(), false);
        QList<QThread *> threads;
        for (int t = 0; t < 4; ++t) {
            // The number t is copied because the thread runs after the loop has moved on. The
            // recorder can be captured by reference, as the threads are joined before it goes
            // away.
            threads.append(QThread::create([&recorder, t] {
                for (int i = 0; i < 25; ++i)
                    recorder->setCommonInfo(QStringLiteral("key%1").arg(t), QString::number(i));
            }));
        }
        for (QThread *t : threads)
            t->start();
        for (QThread *t : threads) {
            QVERIFY(t->wait(g_writeTimeoutMs));
            delete t;
        }
        for (int t = 0; t < 4; ++t)
            QCOMPARE(recorder->getCommonInfo(QStringLiteral("key%1").arg(t)), QStringLiteral("24"));
    }

    // A symbolic link in place of the common-info file must be neither read nor written through;
    // it is replaced by a regular file.
    void plantedCommonInfoLink()
    {
        const QString store = freshStore();
        const QString outside = BrivonTest::homeDir() + QStringLiteral("/outside-commoninfo");
        QVERIFY(BrivonTest::writeFile(outside, "userName=victim\n"));
        // Planted before the recorder prepares the store, and again afterwards.
        QVERIFY(QDir().mkpath(store));
        QVERIFY(QFile::link(outside, store + QStringLiteral("/CommonInfo")));
        auto recorder = makeRecorder(store, false);
        const QString file = recorder->getCommonInfoFileName();
        QVERIFY(!QFileInfo(file).isSymLink());
        QCOMPARE(BrivonTest::readAll(file), QByteArray("userName="));

        QVERIFY(QFile::remove(file));
        QVERIFY(QFile::link(outside, file));
        // Following the link would return "victim".
        QCOMPARE(recorder->getCommonInfo(QStringLiteral("userName")), QString());
        recorder->setCommonInfo(QStringLiteral("k"), QStringLiteral("v"));
        QVERIFY(!QFileInfo(file).isSymLink());
        // The new file holds just the line set here, so nothing was copied from the link's target.
        QCOMPARE(BrivonTest::readAll(file), QByteArray("k=v\n"));
        QCOMPARE(BrivonTest::readAll(outside), QByteArray("userName=victim\n"));
    }

    // The link is planted after the store was prepared, so it is the write of the event that has
    // to notice it and put a real directory in its place.
    void plantedDayDirectoryLink()
    {
        const QString store = freshStore();
        Probe probe;
        auto recorder = makeRecorder(store);
        const QString outsideDir = BrivonTest::homeDir() + QStringLiteral("/outside-day");
        QVERIFY(QDir().mkpath(outsideDir));
        const QString outsideFile = outsideDir + QStringLiteral("/keep");
        QVERIFY(BrivonTest::writeFile(outsideFile, "unchanged"));
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        // Today and tomorrow are both linked, so the test still holds if midnight passes before
        // the write. This has to precede the first push, which would create the day directory
        // itself.
        for (const qint64 t : { now, now + 24 * 3600 * 1000LL })
            QVERIFY(QFile::link(outsideDir, QDir(store).filePath(dayOf(t))));
        recorder->pushEvent(new TestEvent(QStringLiteral("real"), &probe));
        QTRY_COMPARE_WITH_TIMEOUT(probe.destroyed.loadAcquire(), 1, g_writeTimeoutMs);
        const QStringList files = BrivonTest::eventFiles(store);
        QCOMPARE(files.size(), 1);
        // The inner QFileInfo gives the path of the day directory, the outer one looks at that
        // entry itself.
        QVERIFY(!QFileInfo(QFileInfo(files.first()).absolutePath()).isSymLink());
        QCOMPARE(eventName(files.first()), QStringLiteral("real"));
        // Hidden entries are listed too, so that a temporary written through the link would show
        // up.
        QCOMPARE(QDir(outsideDir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList { "keep" });
        QCOMPARE(BrivonTest::readAll(outsideFile), QByteArray("unchanged"));
    }

    // Files and directories owned by another user are treated like planted links: not read, and
    // replaced by the recorder's own when it writes. Changing an owner takes root.
    void foreignEntriesAreNotUsed()
    {
        BRIVON_REQUIRE_ROOT("making entries of another user");
        const uid_t other = 65534;
        const QString store = freshStore();
        Probe probe;
        auto recorder = makeRecorder(store);
        const QString file = recorder->getCommonInfoFileName();
        QVERIFY(QFile::remove(file));
        QVERIFY(BrivonTest::writeFile(file, "userName=theirs\n"));
        QCOMPARE(::chown(QFile::encodeName(file).constData(), other, other), 0);
        QCOMPARE(recorder->getCommonInfo(QStringLiteral("userName")), QString());
        recorder->setCommonInfo(QStringLiteral("userName"), QStringLiteral("mine"));
        // Created after the set because QFileInfo caches what it has read.
        QFileInfo info(file);
        QCOMPARE(info.ownerId(), ::geteuid());
        QCOMPARE(BrivonTest::readAll(file), QByteArray("userName=mine\n"));

        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        // As with the links, two days are prepared in case midnight passes before the write.
        for (const qint64 t : { now, now + 24 * 3600 * 1000LL }) {
            const QString day = QDir(store).filePath(dayOf(t));
            QVERIFY(QDir().mkpath(day));
            QCOMPARE(::chown(QFile::encodeName(day).constData(), other, other), 0);
        }
        recorder->pushEvent(new TestEvent(QStringLiteral("mine"), &probe));
        QTRY_COMPARE_WITH_TIMEOUT(probe.destroyed.loadAcquire(), 1, g_writeTimeoutMs);
        const QStringList files = BrivonTest::eventFiles(store);
        QCOMPARE(files.size(), 1);
        QCOMPARE(QFileInfo(QFileInfo(files.first()).absolutePath()).ownerId(), ::geteuid());
    }

    void leftoverTemporariesRemovedOnPrepare()
    {
        const QString store = freshStore();
        // A fixed day in the past, so the recorder does not use this directory for anything of its
        // own.
        const QString day = QDir(store).filePath(QStringLiteral("2024-03-05"));
        QVERIFY(QDir().mkpath(day));
        const QString staleTop = store + QStringLiteral("/.partial-AAAAAAAAAA");
        const QString staleDay = day + QStringLiteral("/.partial-BBBBBBBBBB");
        const QString busy = day + QStringLiteral("/.partial-CCCCCCCCCC");
        const QString other = day + QStringLiteral("/.keep-me");
        const QString event = day + QStringLiteral("/event-2024-03-05-14-07-09-042");
        for (const QString &p : { staleTop, staleDay, busy, other, event })
            QVERIFY(BrivonTest::writeFile(p, "{}"));
        // Older writers did not lock their temporaries: a day untouched makes them stale.
        const struct timespec old[2]
            = { { ::time(nullptr) - 2 * 86400, 0 }, { ::time(nullptr) - 2 * 86400, 0 } };
        // Sets both access and modification time two days back. Only this file is aged; the one in
        // the day directory keeps its fresh time.
        QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(staleTop).constData(), old, 0), 0);
        // A writer that is still alive holds a lock on its temporary.
        const int fd = ::open(QFile::encodeName(busy).constData(), O_RDONLY);
        QVERIFY(fd >= 0);
        QCOMPARE(::flock(fd, LOCK_EX), 0);

        auto recorder = makeRecorder(store, false);
        ::close(fd);
        QVERIFY(!QFileInfo::exists(staleTop));
        // The start does not walk the day directories (its cost stays flat in the
        // store's size); the limits' walk removes what older writers left there.
        QVERIFY(QFileInfo::exists(staleDay));
        QVERIFY(QFileInfo::exists(busy));
        QVERIFY(QFileInfo::exists(other));
        QVERIFY(QFileInfo::exists(event));
    }
};

// Q_OBJECT is used in a source file here, so the generated .moc has to be included after the class
// is complete.
BRIVON_TEST_MAIN(TestUsrBehaviorRecorder)
#include "tst_usrbehavior_recorder.moc"
