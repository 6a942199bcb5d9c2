// SPDX-License-Identifier: LGPL-2.1-or-later
#include "testharness.h"

#include "behaviortestutil.h"

#include "UserBehaviorManager.h"
#include "logging_p.h"
#include "storestaging_p.h"

#include <QDateTime>
#include <QFileInfo>
#include <QJsonDocument>
#include <QMutex>
#include <QSet>

#include <memory>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace BrivonTest;

namespace {

// Upper bound in milliseconds for waits that are expected to succeed. Where a wait has to run out,
// the test passes its own short bound instead, such as flush(50).
const int g_writeTimeoutMs = 120 * 1000;
// Holds no line end, and foreignDayDirectory compares the whole captured output with it, so a
// second print or a trailing newline would fail there.
const QByteArray g_warning("Warning: Brivon User behavior directory can not be accessed!");

// Local date, read anew on each call, so two calls on either side of midnight differ.
QString today()
{
    return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
}

// Messages of the recorder's logging category while the object lives.
class RecorderLog
{
public:
    // The captured lines are static, so only one object may live at a time: a second one would
    // clear the lines of the first.
    RecorderLog()
    {
        // Done before the handler is installed, so lines kept from an earlier object are gone and
        // no handler call can be appending meanwhile.
        s_lines.clear();
        // The category is silent by default; this rule turns on all of its levels.
        QLoggingCategory::setFilterRules(QStringLiteral("brivon.recorder=true"));
        m_previous = qInstallMessageHandler(&RecorderLog::handler);
    }
    ~RecorderLog()
    {
        // The previous handler comes back before the empty rule string drops the filter rule
        // again.
        qInstallMessageHandler(m_previous);
        QLoggingCategory::setFilterRules(QString());
    }
    // Returns a copy made under the lock, so the caller can inspect it while other threads go on
    // logging.
    static QStringList lines()
    {
        QMutexLocker locker(&s_mutex);
        return s_lines;
    }

private:
    // Qt calls this on whichever thread logs, which can be the recorder's own, hence the mutex. It
    // has to be static because a message handler is a plain function pointer without an object.
    static void handler(QtMsgType, const QMessageLogContext &context, const QString &message)
    {
        // Messages of other categories are swallowed while the object lives; they are not passed
        // on to the previous handler.
        if (qstrcmp(context.category, "brivon.recorder") != 0)
            return;
        QMutexLocker locker(&s_mutex);
        s_lines.append(message);
    }

    QtMessageHandler m_previous = nullptr;
    static QMutex s_mutex;
    static QStringList s_lines;
};

QMutex RecorderLog::s_mutex;
QStringList RecorderLog::s_lines;

// Every event file of the store is complete: valid JSON with its whole payload.
void checkAllComplete(const QString &store, int payload, int *count)
{
    const QStringList files = BrivonTest::eventFiles(store);
    for (const QString &f : files) {
        QJsonParseError error;
        const QJsonObject o = QJsonDocument::fromJson(BrivonTest::readAll(f), &error).object();
        QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(f));
        QCOMPARE(o.value(QStringLiteral("payload")).toString().size(), payload);
    }
    *count = files.size();
}

} // namespace

// The recorder's store under faults: full, out of inodes, read-only, removed,
// taken by another user, and its teardown, flush and counters.
class TestUsrBehaviorStore : public QObject
{
    Q_OBJECT

    int m_storeCount = 0;

    // The counter gives each call its own directory: store-1, store-2 and so on. Most tests append
    // "/store" to it, a path that does not exist yet, so that the recorder has to create the store
    // itself.
    QString freshDir()
    {
        const QString dir
            = BrivonTest::homeDir() + QStringLiteral("/stores/store-%1").arg(++m_storeCount);
        QDir().mkpath(dir);
        return dir;
    }

    // The options string limits the size or the number of inodes, which lets a test fill the file
    // system quickly. A test that mounts one unmounts it at its end.
    static bool mountTmpfs(const QString &dir, const QByteArray &options)
    {
        return ::mount("brivon-test", QFile::encodeName(dir).constData(), "tmpfs", 0,
                   options.constData())
            == 0;
    }

    // Sum of the ways an event can end: written, or dropped for one of three reasons. It equals
    // the number of pushed events when none is lost or counted twice.
    static quint64 accounted(const UsrBehv_EventCounters &c)
    {
        return c.written + c.droppedAtTeardown + c.droppedWriteError + c.droppedUnsafeDirectory;
    }

private Q_SLOTS:
    void initTestCase() { BRIVON_REQUIRE_NAMESPACE(); }

    void loggingIsOffByDefault()
    {
        QVERIFY(!BrivonPrivate::lcRecorder().isWarningEnabled());
        QVERIFY(!BrivonPrivate::lcRecorder().isCriticalEnabled());
        QVERIFY(!BrivonPrivate::lcRecorder().isDebugEnabled());
    }

    // Full disk and no free inodes: the events that fit are complete, the others are
    // counted as write errors; no empty or cut event file, no temporary left, and
    // CommonInfo keeps its old content when it cannot be replaced.
    void fullFileSystem_data()
    {
        QTest::addColumn<QByteArray>("options");
        // Space is the limit here: 300 payloads of 3000 characters need at least 900000 bytes,
        // while 512k is 524288. The 10000 inodes are more than 300 files can use up.
        QTest::newRow("no space") << QByteArray("size=512k,nr_inodes=10000");
        // Inodes are the limit here: 300 files cannot fit into 40, and the directories and
        // CommonInfo take some of those too. 64m is ample for the data.
        QTest::newRow("no inodes") << QByteArray("size=64m,nr_inodes=40");
    }

    void fullFileSystem()
    {
        QFETCH(QByteArray, options);
        const QString mountPoint = freshDir();
        QVERIFY(mountTmpfs(mountPoint, options));
        const QString store = mountPoint + QStringLiteral("/store");
        Probe probe;
        auto recorder = makeRecorder(store);
        recorder->setCommonInfo(QStringLiteral("userName"), QStringLiteral("bob"));
        const int events = 300;
        const int payload = 3000;
        for (int i = 0; i < events; ++i)
            recorder->pushEvent(new TestEvent(QString::number(i), &probe, false, payload));
        QVERIFY(recorder->flush(g_writeTimeoutMs));
        QCOMPARE(probe.destroyed.loadAcquire(), events);

        int files = 0;
        checkAllComplete(store, payload, &files);
        const UsrBehv_EventCounters c = recorder->eventCounters();
        QVERIFY(files > 0);
        QVERIFY(files < events);
        QCOMPARE(c.written, quint64(files));
        QCOMPARE(c.droppedWriteError, quint64(events - files));
        QCOMPARE(accounted(c), quint64(events));
        QCOMPARE(BrivonTest::hiddenEntries(store), QStringList());

        recorder->setCommonInfo(QStringLiteral("other"), QString(100000, QLatin1Char('v')));
        QCOMPARE(BrivonTest::readAll(store + QStringLiteral("/CommonInfo")),
            QByteArray("userName=bob\n"));
        QCOMPARE(recorder->getCommonInfo(QStringLiteral("userName")), QStringLiteral("bob"));
        recorder.reset();
        // A checkpoint that the teardown left to finish on its own may hold the
        // store's descriptors for a moment longer.
        bool unmounted = false;
        QTRY_VERIFY_WITH_TIMEOUT(
            unmounted || (unmounted = ::umount(QFile::encodeName(mountPoint).constData()) == 0),
            g_writeTimeoutMs);
    }

    // A read-only store with today's directory present: every event counted, none
    // written, nothing changed.
    void readOnlyStore()
    {
        const QString mountPoint = freshDir();
        QVERIFY(mountTmpfs(mountPoint, "size=4m"));
        const QString store = mountPoint + QStringLiteral("/store");
        Probe probe;
        auto recorder = makeRecorder(store);
        recorder->pushEvent(new TestEvent(QStringLiteral("before"), &probe));
        QVERIFY(recorder->flush(g_writeTimeoutMs));
        QCOMPARE(BrivonTest::eventFiles(store).size(), 1);
        // The checkpoint behind the writer may still hold the event open for writing
        // for a moment, and a file system with a file open for writing stays writable.
        QTRY_VERIFY_WITH_TIMEOUT(::mount(nullptr, QFile::encodeName(mountPoint).constData(),
                                     nullptr, MS_REMOUNT | MS_RDONLY, nullptr)
                == 0,
            g_writeTimeoutMs);
        for (int i = 0; i < 100; ++i)
            recorder->pushEvent(new TestEvent(QString::number(i), &probe));
        QVERIFY(recorder->flush(g_writeTimeoutMs));
        const UsrBehv_EventCounters c = recorder->eventCounters();
        QCOMPARE(c.written, quint64(1));
        QCOMPARE(c.droppedWriteError, quint64(100));
        QCOMPARE(BrivonTest::eventFiles(store).size(), 1);
        recorder.reset();
        // A checkpoint that the teardown left to finish on its own may hold the
        // store's descriptors for a moment longer.
        bool unmounted = false;
        QTRY_VERIFY_WITH_TIMEOUT(
            unmounted || (unmounted = ::umount(QFile::encodeName(mountPoint).constData()) == 0),
            g_writeTimeoutMs);
    }

    // A store removed while recording comes back as a new one: mode 01777 and a fresh CommonInfo.
    void removedStoreIsMadeAgain()
    {
        const QString store = freshDir() + QStringLiteral("/store");
        Probe probe;
        auto recorder = makeRecorder(store);
        recorder->setCommonInfo(QStringLiteral("k"), QStringLiteral("v"));
        recorder->pushEvent(new TestEvent(QStringLiteral("first"), &probe));
        QVERIFY(recorder->flush(g_writeTimeoutMs));
        QVERIFY(QDir(store).removeRecursively());
        recorder->pushEvent(new TestEvent(QStringLiteral("second"), &probe));
        QVERIFY(recorder->flush(g_writeTimeoutMs));
        QCOMPARE(fileMode(store), 01777);
        QCOMPARE(
            BrivonTest::readAll(store + QStringLiteral("/CommonInfo")), QByteArray("userName="));
        const QStringList files = BrivonTest::eventFiles(store);
        QCOMPARE(files.size(), 1);
        QCOMPARE(eventName(files.first()), QStringLiteral("second"));
        QCOMPARE(recorder->eventCounters().written, quint64(2));
    }

    // Another user's day directory is renamed aside, untouched, and the day is
    // written into a new directory of this user's own; one log line says so.
    void foreignDayDirectory()
    {
        BRIVON_REQUIRE_ROOT("making a directory of another user");
        const uid_t other = 65534;
        const QString store = freshDir() + QStringLiteral("/store");
        Probe probe;
        auto recorder = makeRecorder(store);
        const QString day = QDir(store).filePath(today());
        QVERIFY(QDir().mkpath(day));
        const QString planted = day + QStringLiteral("/theirs");
        QVERIFY(BrivonTest::writeFile(planted, "x"));
        QCOMPARE(::chown(QFile::encodeName(planted).constData(), other, other), 0);
        QCOMPARE(::chown(QFile::encodeName(day).constData(), other, other), 0);
        QCOMPARE(::chmod(QFile::encodeName(day).constData(), 0777), 0);

        RecorderLog log;
        StdoutCapture capture;
        const int events = 20;
        for (int i = 0; i < events; ++i)
            recorder->pushEvent(new TestEvent(QString::number(i), &probe));
        QVERIFY(recorder->flush(g_writeTimeoutMs));
        QCOMPARE(capture.finish(), QByteArray());
        QCOMPARE(recorder->eventCounters().written, quint64(events));
        QCOMPARE(BrivonTest::eventFiles(store).size(), events);
        QFileInfo mine(day);
        QCOMPARE(mine.ownerId(), ::geteuid());
        QCOMPARE(fileMode(day), 0755);
        const QStringList aside = BrivonPrivate::setAsideEntries(store);
        QCOMPARE(aside.size(), 1);
        const QString moved = QDir(store).filePath(aside.first());
        QCOMPARE(QFileInfo(moved).ownerId(), other);
        QCOMPARE(BrivonTest::readFile(moved + QStringLiteral("/theirs")), QByteArray("x"));
        const QStringList lines = log.lines();
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().contains(today()), qPrintable(lines.first()));
    }

    // A link in place of the store is not followed: neither its target's mode nor its
    // content changes, and the events are counted as dropped.
    void storeThatIsALink()
    {
        const QString target = freshDir();
        // A mode unlike the 01777 that the recorder gives its store, so a change made through the
        // link would be seen.
        QVERIFY(::chmod(QFile::encodeName(target).constData(), 0700) == 0);
        const QString store = freshDir() + QStringLiteral("/store");
        QVERIFY(QFile::link(target, store));
        Probe probe;
        // Starts before the recorder is made, so a warning printed during its creation is captured
        // as well. For the same reason only the beginning of the output is compared below.
        StdoutCapture capture;
        auto recorder = makeRecorder(store);
        for (int i = 0; i < 3; ++i)
            recorder->pushEvent(new TestEvent(QString::number(i), &probe));
        QVERIFY(recorder->flush(g_writeTimeoutMs));
        QVERIFY(capture.finish().startsWith(g_warning));
        QCOMPARE(fileMode(target), 0700);
        QCOMPARE(QDir(target).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList());
        const UsrBehv_EventCounters c = recorder->eventCounters();
        QCOMPARE(c.droppedUnsafeDirectory, quint64(3));
    }

    // The teardown deadline from the shared settings file: what is left at it is
    // destroyed unwritten, and pushing after the teardown began destroys at once.
    void teardownDeadline()
    {
        const QString settings = BrivonTest::settingsFileOf();
        QVERIFY(BrivonTest::writeFile(settings, "[config]\nRecorderDrainMsecs=300\n"));
        const QString store = freshDir() + QStringLiteral("/store");
        Probe probe;
        auto recorder = makeRecorder(store);
        QFile::remove(settings);
        recorder->pushEvent(new TestEvent(QStringLiteral("A"), &probe, true));
        QVERIFY(probe.entered.tryAcquire(1, g_writeTimeoutMs));
        recorder->pushEvent(new TestEvent(QStringLiteral("B"), &probe));
        recorder->pushEvent(new TestEvent(QStringLiteral("C"), &probe));

        UserBehaviorInterface *raw = recorder.release();
        std::unique_ptr<QThread> deleter(QThread::create([raw] { delete raw; }));
        deleter->start();
        QTRY_VERIFY_WITH_TIMEOUT(raw->isInterruptionRequested(), 20000);
        raw->pushEvent(new TestEvent(QStringLiteral("late"), &probe));
        QCOMPARE(probe.destroyed.loadAcquire(), 1);
        // Past the 300 ms deadline, so B and C are dropped, and well before the
        // 450 ms after it at which a writer that is still busy would be left behind.
        QThread::msleep(350);
        probe.release.release();
        QVERIFY(deleter->wait(g_writeTimeoutMs));
        QCOMPARE(probe.destroyed.loadAcquire(), 4);
        const QStringList files = BrivonTest::eventFiles(store);
        QCOMPARE(files.size(), 1);
        QCOMPARE(eventName(files.first()), QStringLiteral("A"));
    }

    void flushWritesTheQueue()
    {
        const QString store = freshDir() + QStringLiteral("/store");
        Probe probe;
        auto recorder = makeRecorder(store, false);
        for (int i = 0; i < 10; ++i)
            recorder->pushEvent(new TestEvent(QString::number(i), &probe));
        // Without a running thread, on the calling thread.
        QVERIFY(recorder->flush(g_writeTimeoutMs));
        QCOMPARE(probe.destroyed.loadAcquire(), 10);
        QCOMPARE(BrivonTest::eventFiles(store).size(), 10);
        QVERIFY(recorder->flush(0));

        recorder->start();
        recorder->pushEvent(new TestEvent(QStringLiteral("blocking"), &probe, true));
        QVERIFY(probe.entered.tryAcquire(1, g_writeTimeoutMs));
        recorder->pushEvent(new TestEvent(QStringLiteral("after"), &probe));
        QVERIFY(!recorder->flush(50));
        probe.release.release();
        QVERIFY(recorder->flush(g_writeTimeoutMs));
        const QStringList files = BrivonTest::eventFiles(store);
        QCOMPARE(files.size(), 12);
        QCOMPARE(eventName(files.last()), QStringLiteral("after"));
        QCOMPARE(recorder->eventCounters().written, quint64(12));
    }

    // The public run() on a thread of the host's: destroying the recorder stops it,
    // after writing the queue.
    void runOnAHostThread()
    {
        const QString store = freshDir() + QStringLiteral("/store");
        Probe probe;
        UserBehaviorInterface *recorder = makeRecorder(store, false).release();
        std::unique_ptr<QThread> host(QThread::create([recorder] { recorder->run(); }));
        host->start();
        for (int i = 0; i < 50; ++i)
            recorder->pushEvent(new TestEvent(QString::number(i), &probe));
        QTRY_VERIFY_WITH_TIMEOUT(probe.destroyed.loadAcquire() > 0, g_writeTimeoutMs);
        for (int i = 50; i < 100; ++i)
            recorder->pushEvent(new TestEvent(QString::number(i), &probe));
        delete recorder;
        QVERIFY(host->wait(20000));
        QCOMPARE(probe.destroyed.loadAcquire(), 100);
        const QStringList files = BrivonTest::eventFiles(store);
        QCOMPARE(files.size(), 100);
        for (int i = 0; i < 100; ++i)
            QCOMPARE(eventName(files.at(i)), QString::number(i));
    }

    // Sixteen pushing threads: every event written once, valid, in each thread's order.
    void sixteenThreads()
    {
        const QString store = freshDir() + QStringLiteral("/store");
        Probe probe;
        auto recorder = makeRecorder(store);
        const int perThread = 400;
        QVERIFY(pushFromThreads(recorder.get(), &probe, 16, perThread, g_writeTimeoutMs));
        QVERIFY(recorder->flush(g_writeTimeoutMs));
        const QStringList files = BrivonTest::eventFiles(store);
        QCOMPARE(files.size(), 16 * perThread);
        QSet<QString> names;
        QVector<int> last(16, -1);
        for (const QString &path : files) {
            const QString name = eventName(path);
            names.insert(name);
            const int t = name.section(QLatin1Char('-'), 0, 0).toInt();
            const int i = name.section(QLatin1Char('-'), 1, 1).toInt();
            QVERIFY(i > last[t]);
            last[t] = i;
        }
        QCOMPARE(names.size(), 16 * perThread);
        QCOMPARE(recorder->eventCounters().written, quint64(16 * perThread));
    }
};

BRIVON_TEST_MAIN(TestUsrBehaviorStore)
#include "tst_usrbehavior_store.moc"
