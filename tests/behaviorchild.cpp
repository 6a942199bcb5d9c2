// SPDX-License-Identifier: LGPL-2.1-or-later
// Child program of the recorder tests: each run is a fresh process with a fresh
// manager, built against the shared library's exported API only. The first
// argument names what to do; results go to standard output, one fact per line.

#include "behaviortestutil.h"

#include "TemporaryDirEx.h"
#include "UserBehaviorManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QJsonDocument>
#include <QScopedPointer>
#include <QThread>

#include <cstdio>

namespace {

void say(const QString &line)
{
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

// Reports its own destruction, which may happen while statics are destroyed.
class LoudEvent : public BehaviorTest::TestEvent
{
public:
    LoudEvent(
        const QString &name, BehaviorTest::Probe *probe, bool blocking = false, int payload = 0)
        : TestEvent(name, probe, blocking, payload), m_name(name)
    { }
    ~LoudEvent() override { say(QStringLiteral("destroyed %1").arg(m_name)); }

private:
    QString m_name;
};

// Lives until the process ends, as the recorder may still use it then.
BehaviorTest::Probe *probe()
{
    static auto *p = new BehaviorTest::Probe;
    return p;
}

int instance()
{
    say(QStringLiteral("null-before %1").arg(UserBehaviorManager::m_pInstance == nullptr));
    UserBehaviorManager *m = UserBehaviorManager::getInstance();
    say(QStringLiteral("equal-after %1").arg(UserBehaviorManager::m_pInstance == m));
    say(QStringLiteral("same-again %1").arg(UserBehaviorManager::getInstance() == m));
    say(QStringLiteral("no-parent %1").arg(m->parent() == nullptr));
    say(QStringLiteral("class %1").arg(QString::fromLatin1(m->metaObject()->className())));
    return 0;
}

int commonThenInterface()
{
    UserBehaviorManager *m = UserBehaviorManager::getInstance();
    UserBehaviorInterface *a = m->getCommonInterface();
    say(QStringLiteral("running-after-common %1").arg(a->isRunning()));
    UserBehaviorInterface *b = m->getInterface();
    say(QStringLiteral("same %1").arg(a == b));
    say(QStringLiteral("running-after-interface %1").arg(b->isRunning()));
    say(QStringLiteral("same-again %1")
            .arg(m->getInterface() == a && m->getCommonInterface() == a));
    return 0;
}

int concurrentFirst()
{
    UserBehaviorManager *m = UserBehaviorManager::getInstance();
    UserBehaviorInterface *seen[8] = {};
    QList<QThread *> threads;
    for (int i = 0; i < 8; ++i)
        threads.append(QThread::create([m, &seen, i] { seen[i] = m->getInterface(); }));
    for (QThread *t : threads)
        t->start();
    for (QThread *t : threads) {
        t->wait();
        delete t;
    }
    bool same = true;
    for (UserBehaviorInterface *s : seen)
        same = same && s == seen[0] && s;
    say(QStringLiteral("same %1").arg(same));
    say(QStringLiteral("running %1").arg(seen[0]->isRunning()));
    return 0;
}

// Events pushed into a recorder whose thread never runs; written at exit.
int queuedUnstarted()
{
    IUserBehaviorInterface *r = UserBehaviorManager::getInstance()->getCommonInterface();
    for (const char *name : { "A", "B", "C" })
        r->pushEvent(new LoudEvent(QString::fromLatin1(name), probe()));
    QThread::msleep(200);
    say(QStringLiteral("destroyed-before-exit %1 files %2")
            .arg(probe()->destroyed.loadAcquire())
            .arg(BehaviorTest::eventFiles(r->getStoreDataDir()).size()));
    return 0;
}

// Pushed while the thread is not running, written once getInterface() starts it.
int queuedThenStarted()
{
    UserBehaviorManager *m = UserBehaviorManager::getInstance();
    IUserBehaviorInterface *r = m->getCommonInterface();
    for (const char *name : { "A", "B", "C" })
        r->pushEvent(new BehaviorTest::TestEvent(QString::fromLatin1(name), probe()));
    QThread::msleep(100);
    say(QStringLiteral("destroyed-unstarted %1").arg(probe()->destroyed.loadAcquire()));
    m->getInterface();
    while (probe()->destroyed.loadAcquire() < 3)
        QThread::msleep(5);
    say(QStringLiteral("destroyed-started %1").arg(probe()->destroyed.loadAcquire()));
    return 0;
}

// At exit, the event being written is finished, then the queued ones are written.
int exitWithEventInHand()
{
    IUserBehaviorInterface *r = UserBehaviorManager::getInstance()->getInterface();
    probe()->blockUntilStop = true;
    r->pushEvent(new LoudEvent(QStringLiteral("A"), probe(), true, 100000));
    probe()->entered.acquire();
    r->pushEvent(new LoudEvent(QStringLiteral("B"), probe()));
    r->pushEvent(new LoudEvent(QStringLiteral("C"), probe()));
    say(QStringLiteral("leaving main"));
    return 0;
}

// Writes large events without end, until killed.
int recordForever(int payload)
{
    IUserBehaviorInterface *r = UserBehaviorManager::getInstance()->getInterface();
    for (int i = 0;; ++i) {
        // Keep a short queue: wait until the events before the last few are written.
        while (i - probe()->destroyed.loadAcquire() > 4)
            QThread::usleep(200);
        r->pushEvent(new BehaviorTest::TestEvent(QString::number(i), probe(), false, payload));
        if (i == 8)
            say(QStringLiteral("recording"));
    }
}

// Records count events of the payload size and returns once the recorder has
// written (or dropped) them all; then reports the store.
int record(int count, int payload)
{
    UserBehaviorInterface *r = UserBehaviorManager::getInstance()->getInterface();
    r->setCommonInfo(QStringLiteral("userName"), QStringLiteral("bob"));
    say(QStringLiteral("common %1").arg(r->getCommonInfo(QStringLiteral("userName"))));
    for (int i = 0; i < count; ++i) {
        // A short queue, so that the events are written while others are pushed.
        while (i - probe()->destroyed.loadAcquire() > 4)
            QThread::usleep(200);
        r->pushEvent(new BehaviorTest::TestEvent(QString::number(i), probe(), false, payload));
    }
    while (probe()->destroyed.loadAcquire() < count)
        QThread::usleep(500);
    const QString next = r->generateEventFileName();
    say(QStringLiteral("next-in-store %1")
            .arg(next.startsWith(r->getStoreDataDir() + QLatin1Char('/'))));
    say(QStringLiteral("store %1").arg(r->getStoreDataDir()));
    say(QStringLiteral("store-exists %1").arg(QFileInfo::exists(r->getStoreDataDir())));
    say(QStringLiteral("written %1").arg(BehaviorTest::eventFiles(r->getStoreDataDir()).size()));
    const UsrBehv_EventCounters counters = r->eventCounters();
    say(QStringLiteral("dropped-too-large %1").arg(counters.droppedTooLarge));
    say(QStringLiteral("dropped-recording-off %1").arg(counters.droppedRecordingOff));
    return 0;
}

// Where the files kept in the home directory go.
int home()
{
    UserBehaviorInterface *r = UserBehaviorManager::getInstance()->getCommonInterface();
    const QString store = r->getStoreDataDir();
    say(QStringLiteral("store %1").arg(store));
    const QString home = QDir::cleanPath(store + QStringLiteral("/../.."));
    say(QStringLiteral("settings-exists %1")
            .arg(QFileInfo::exists(home + QStringLiteral("/.halvora/tolvane.cfg"))));
    say(QStringLiteral("uuid-exists %1")
            .arg(QFileInfo::exists(home + QStringLiteral("/.brivon/.uuid_config"))));
    say(QStringLiteral("root-store-exists %1").arg(QFileInfo::exists(QStringLiteral("/.halvora"))));
    TemporaryDirEx scratch;
    say(QStringLiteral("scratch %1").arg(scratch.path()));
    return 0;
}

void sayCounters(UserBehaviorInterface *r, int pushed)
{
    const UsrBehv_EventCounters c = r->eventCounters();
    say(QStringLiteral("pushed %1 written %2 teardown %3 writeerror %4 unsafe %5")
            .arg(pushed)
            .arg(c.written)
            .arg(c.droppedAtTeardown)
            .arg(c.droppedWriteError)
            .arg(c.droppedUnsafeDirectory));
}

// Pushes count events named TAG-THREAD-INDEX from several threads, writes them all
// and prints the counters.
int pushMany(int count, int threads, const QString &tag, int payload)
{
    UserBehaviorInterface *r = UserBehaviorManager::getInstance()->getInterface();
    QList<QThread *> pushers;
    for (int t = 0; t < threads; ++t) {
        pushers.append(QThread::create([r, t, threads, count, tag, payload] {
            for (int i = t; i < count; i += threads)
                r->pushEvent(new BehaviorTest::TestEvent(
                    QStringLiteral("%1-%2-%3").arg(tag).arg(t).arg(i), nullptr, false, payload));
        }));
    }
    for (QThread *t : pushers)
        t->start();
    for (QThread *t : pushers) {
        t->wait();
        delete t;
    }
    r->flush(24 * 3600 * 1000);
    sayCounters(r, count);
    return 0;
}

// Pushes events and returns from main at once: the teardown at exit writes them.
int pushAndReturn(int count)
{
    IUserBehaviorInterface *r = UserBehaviorManager::getInstance()->getInterface();
    for (int i = 0; i < count; ++i)
        r->pushEvent(new BehaviorTest::TestEvent(QStringLiteral("r-0-%1").arg(i), nullptr));
    return 0;
}

// Half the events, the store removed, the other half.
int pushAcrossRemoval(int count)
{
    UserBehaviorInterface *r = UserBehaviorManager::getInstance()->getInterface();
    for (int i = 0; i < count; ++i) {
        if (i == count / 2) {
            r->flush(24 * 3600 * 1000);
            QDir(r->getStoreDataDir()).removeRecursively();
        }
        r->pushEvent(new BehaviorTest::TestEvent(QStringLiteral("m-0-%1").arg(i), nullptr));
    }
    r->flush(24 * 3600 * 1000);
    sayCounters(r, count);
    return 0;
}

// What the store holds: event files, those that are not complete JSON objects,
// the empty ones, left-over temporaries, the store's mode and CommonInfo, and
// whether the names of each pushing thread are in push order.
int check(const QString &store)
{
    int files = 0;
    int malformed = 0;
    int empty = 0;
    bool ordered = true;
    QHash<QString, int> last;
    for (const QString &path : BehaviorTest::eventFiles(store)) {
        ++files;
        const QByteArray bytes = BehaviorTest::readAll(path);
        if (bytes.isEmpty())
            ++empty;
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
        if (error.error != QJsonParseError::NoError || !doc.isObject()) {
            ++malformed;
            continue;
        }
        const QString name = doc.object().value(QStringLiteral("name")).toString();
        const QString pusher = name.section(QLatin1Char('-'), 0, 1);
        const int index = name.section(QLatin1Char('-'), 2, 2).toInt();
        if (last.contains(pusher) && last.value(pusher) >= index)
            ordered = false;
        last.insert(pusher, index);
    }
    say(QStringLiteral(
        "files %1 malformed %2 empty %3 temporaries %4 ordered %5 mode %6 commoninfo %7")
            .arg(files)
            .arg(malformed)
            .arg(empty)
            .arg(BehaviorTest::hiddenEntries(store).size())
            .arg(ordered)
            .arg(BehaviorTest::fileMode(store), 0, 8)
            .arg(QString::fromUtf8(BehaviorTest::readAll(store + QStringLiteral("/CommonInfo")))));
    return 0;
}

int info()
{
    UserBehaviorInterface *r = UserBehaviorManager::getInstance()->getCommonInterface();
    std::fputs(
        r->getUserBehavior()->toJsonDocument().toJson(QJsonDocument::Compact).constData(), stdout);
    std::fputs("\n", stdout);
    return 0;
}

int prepare()
{
    UserBehaviorManager::getInstance()->getCommonInterface();
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    const bool gui = argc > 2 && qstrcmp(argv[2], "--gui") == 0;
    QScopedPointer<QCoreApplication> app(
        gui ? new QGuiApplication(argc, argv) : new QCoreApplication(argc, argv));
    if (mode == QLatin1String("instance"))
        return instance();
    if (mode == QLatin1String("common-then-interface"))
        return commonThenInterface();
    if (mode == QLatin1String("concurrent-first"))
        return concurrentFirst();
    if (mode == QLatin1String("queued-unstarted"))
        return queuedUnstarted();
    if (mode == QLatin1String("queued-then-started"))
        return queuedThenStarted();
    if (mode == QLatin1String("exit-in-hand"))
        return exitWithEventInHand();
    if (mode == QLatin1String("record-forever"))
        return recordForever(argc > 2 ? QByteArray(argv[2]).toInt() : 1000);
    if (mode == QLatin1String("info"))
        return info();
    if (mode == QLatin1String("record"))
        return record(
            argc > 2 ? QByteArray(argv[2]).toInt() : 1, argc > 3 ? QByteArray(argv[3]).toInt() : 0);
    if (mode == QLatin1String("home"))
        return home();
    if (mode == QLatin1String("push-many") && argc > 3)
        return pushMany(QByteArray(argv[2]).toInt(), QByteArray(argv[3]).toInt(),
            argc > 4 ? QString::fromLocal8Bit(argv[4]) : QStringLiteral("p"),
            argc > 5 ? QByteArray(argv[5]).toInt() : 0);
    if (mode == QLatin1String("push-return") && argc > 2)
        return pushAndReturn(QByteArray(argv[2]).toInt());
    if (mode == QLatin1String("push-across-removal") && argc > 2)
        return pushAcrossRemoval(QByteArray(argv[2]).toInt());
    if (mode == QLatin1String("check") && argc > 2)
        return check(QString::fromLocal8Bit(argv[2]));
    if (mode == QLatin1String("prepare"))
        return prepare();
    std::fputs("behaviorchild: unknown mode\n", stderr);
    return 2;
}
