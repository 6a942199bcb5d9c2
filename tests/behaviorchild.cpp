// SPDX-License-Identifier: LGPL-2.1-or-later
// Child program of the recorder tests: each run is a fresh process with a fresh
// manager, built against the shared library's exported API only. The first
// argument names what to do; results go to standard output, one fact per line:
// the recorder's counters and the check of a store as JSON objects, one a line
// ({"kind":"counters",...}, {"kind":"check",...}), which scripts read with jq; the
// other facts as "key value".

#include "behaviortestutil.h"

#include "TemporaryDirEx.h"
#include "UserBehaviorManager.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QScopedPointer>
#include <QThread>

#include <atomic>
#include <cstdio>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

// A forked child holds the parent's heap while the parent's threads, whose stacks
// point into it, do not exist in the child: LeakSanitizer (in the sanitizer build)
// would report all of it, so the forking modes turn it off in their children.
bool g_forkedChild = false;
extern "C" int __lsan_is_turned_off()
{
    return g_forkedChild ? 1 : 0;
}

namespace {

void say(const QString &line)
{
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

using JsonFields = std::vector<std::pair<QString, QJsonValue>>;

// One JSON object of one line with its keys in the given order ("kind" first, for
// a reader's eye), which a QJsonObject would sort.
QString jsonLine(const JsonFields &fields)
{
    const auto compact = [](const QJsonValue &value) {
        const QByteArray array = QJsonDocument(QJsonArray { value }).toJson(QJsonDocument::Compact);
        return QString::fromUtf8(array.mid(1, array.size() - 2));
    };
    QString line = QStringLiteral("{");
    for (const auto &field : fields) {
        if (line.size() > 1)
            line += QLatin1Char(',');
        line += compact(field.first) + QLatin1Char(':') + compact(field.second);
    }
    return line + QLatin1Char('}');
}

// Reports its own destruction, which may happen while statics are destroyed.
class LoudEvent : public BrivonTest::TestEvent
{
public:
    LoudEvent(const QString &name, BrivonTest::Probe *probe, bool blocking = false, int payload = 0)
        : TestEvent(name, probe, blocking, payload), m_name(name)
    { }
    ~LoudEvent() override { say(QStringLiteral("destroyed %1").arg(m_name)); }

private:
    QString m_name;
};

// Lives until the process ends, as the recorder may still use it then.
BrivonTest::Probe *probe()
{
    static auto *p = new BrivonTest::Probe;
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
    // std::thread: its join orders the results where ThreadSanitizer sees it.
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([m, &seen, i] { seen[i] = m->getInterface(); });
    for (std::thread &t : threads)
        t.join();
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
            .arg(BrivonTest::eventFiles(r->getStoreDataDir()).size()));
    return 0;
}

// Pushed while the thread is not running, written once getInterface() starts it.
int queuedThenStarted()
{
    UserBehaviorManager *m = UserBehaviorManager::getInstance();
    IUserBehaviorInterface *r = m->getCommonInterface();
    for (const char *name : { "A", "B", "C" })
        r->pushEvent(new BrivonTest::TestEvent(QString::fromLatin1(name), probe()));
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
        r->pushEvent(new BrivonTest::TestEvent(QString::number(i), probe(), false, payload));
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
        r->pushEvent(new BrivonTest::TestEvent(QString::number(i), probe(), false, payload));
    }
    while (probe()->destroyed.loadAcquire() < count)
        QThread::usleep(500);
    const QString next = r->generateEventFileName();
    say(QStringLiteral("next-in-store %1")
            .arg(next.startsWith(r->getStoreDataDir() + QLatin1Char('/'))));
    say(QStringLiteral("store %1").arg(r->getStoreDataDir()));
    say(QStringLiteral("store-exists %1").arg(QFileInfo::exists(r->getStoreDataDir())));
    say(QStringLiteral("written %1").arg(BrivonTest::eventFiles(r->getStoreDataDir()).size()));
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

// The process's peak resident set, from /proc/self/status.
qint64 peakRssKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// The counters of the recorder beside what was pushed, then the extra fields; a
// forking host names the process ("parent", "child").
QString countersLine(UserBehaviorInterface *r, quint64 pushed, const JsonFields &extra = {},
    const QString &process = QString())
{
    const UsrBehv_EventCounters c = r->eventCounters();
    JsonFields fields { { QStringLiteral("kind"), QStringLiteral("counters") } };
    if (!process.isEmpty())
        fields.emplace_back(QStringLiteral("process"), process);
    for (const auto &counter : JsonFields {
             { QStringLiteral("pushed"), qint64(pushed) },
             { QStringLiteral("written"), qint64(c.written) },
             { QStringLiteral("teardown"), qint64(c.droppedAtTeardown) },
             { QStringLiteral("writeerror"), qint64(c.droppedWriteError) },
             { QStringLiteral("unsafe"), qint64(c.droppedUnsafeDirectory) },
             { QStringLiteral("toolarge"), qint64(c.droppedTooLarge) },
             { QStringLiteral("off"), qint64(c.droppedRecordingOff) },
             { QStringLiteral("full"), qint64(c.droppedQueueFull) },
             { QStringLiteral("eventerror"), qint64(c.droppedEventError) },
         })
        fields.push_back(counter);
    fields.insert(fields.end(), extra.begin(), extra.end());
    return jsonLine(fields);
}

void sayCounters(UserBehaviorInterface *r, quint64 pushed)
{
    say(countersLine(r, pushed));
}

// An event whose toJsonObject() throws, as a host's may.
class ThrowingEvent : public BrivonTest::TestEvent
{
public:
    using TestEvent::TestEvent;
    QJsonObject toJsonObject() const override { throw std::runtime_error("host failure"); }
};

// An event whose toJsonObject() never returns and ignores every stop request.
class StuckEvent : public BrivonTest::TestEvent
{
public:
    using TestEvent::TestEvent;
    QJsonObject toJsonObject() const override
    {
        probe()->entered.release();
        for (;;)
            QThread::sleep(1);
    }
};

// Pushes count events, every second one throwing, and reports.
int throwing(int count)
{
    UserBehaviorInterface *r = UserBehaviorManager::getInstance()->getInterface();
    for (int i = 0; i < count; ++i) {
        const QString name = QStringLiteral("t-0-%1").arg(i);
        if (i % 2)
            r->pushEvent(new ThrowingEvent(name, nullptr));
        else
            r->pushEvent(new BrivonTest::TestEvent(name, nullptr));
    }
    r->flush(24 * 3600 * 1000);
    sayCounters(r, quint64(count));
    return 0;
}

// Events larger and smaller than a file-size limit the caller sets (prlimit).
int fileSizeLimit(int large, int small, int payload)
{
    UserBehaviorInterface *r = UserBehaviorManager::getInstance()->getInterface();
    for (int i = 0; i < large; ++i)
        r->pushEvent(
            new BrivonTest::TestEvent(QStringLiteral("l-0-%1").arg(i), nullptr, false, payload));
    for (int i = 0; i < small; ++i)
        r->pushEvent(new BrivonTest::TestEvent(QStringLiteral("s-0-%1").arg(i), nullptr));
    r->flush(24 * 3600 * 1000);
    sayCounters(r, quint64(large + small));
    return 0;
}

// Pushes count events into a recorder whose thread is not running yet, so that
// the queue's bound decides alone; then starts it and writes what was kept.
int queueBound(int count, int payload)
{
    UserBehaviorManager *m = UserBehaviorManager::getInstance();
    UserBehaviorInterface *r = m->getCommonInterface();
    for (int i = 0; i < count; ++i)
        r->pushEvent(
            new BrivonTest::TestEvent(QStringLiteral("q-0-%1").arg(i), nullptr, false, payload));
    const UsrBehv_EventCounters before = r->eventCounters();
    say(QStringLiteral("queued %1").arg(quint64(count) - before.droppedQueueFull));
    m->getInterface();
    r->flush(24 * 3600 * 1000);
    sayCounters(r, quint64(count));
    return 0;
}

// Pushes from threads flat out for the given seconds (the queue's bound keeps the
// memory), then writes what is queued and reports the counters and the peak RSS.
int flood(int seconds, int threads, int payload)
{
    UserBehaviorInterface *r = UserBehaviorManager::getInstance()->getInterface();
    std::atomic<quint64> pushed { 0 };
    std::atomic<bool> stop { false };
    QList<QThread *> pushers;
    for (int t = 0; t < threads; ++t) {
        pushers.append(QThread::create([r, t, payload, &pushed, &stop] {
            quint64 mine = 0;
            while (!stop.load(std::memory_order_relaxed)) {
                r->pushEvent(new BrivonTest::TestEvent(
                    QStringLiteral("f-%1-%2").arg(t).arg(mine), nullptr, false, payload));
                ++mine;
            }
            pushed += mine;
        }));
    }
    for (QThread *t : pushers)
        t->start();
    QThread::sleep(static_cast<unsigned long>(seconds));
    stop = true;
    for (QThread *t : pushers) {
        t->wait();
        delete t;
    }
    r->flush(24 * 3600 * 1000);
    say(countersLine(r, pushed.load(), { { QStringLiteral("rss-peak-kib"), peakRssKiB() } }));
    return 0;
}

// An event that holds its JSON object, made before it is pushed, as hosts do.
class HeldEvent : public UsrBehv_Event
{
public:
    explicit HeldEvent(const QJsonObject &object) : m_object(object) { }
    QJsonObject toJsonObject() const override { return m_object; }
    bool fromJsonObject(const QJsonObject &object) override
    {
        m_object = object;
        return true;
    }

private:
    QJsonObject m_object;
};

qint64 statusKiB(const char *key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// One event of the given MiB of text, over the limit for one event: what the
// recorder takes beyond the host's own object (the peak RSS is reset once the
// event is made).
int hugeEvent(int mib)
{
    UserBehaviorInterface *r = UserBehaviorManager::getInstance()->getInterface();
    r->pushEvent(new BrivonTest::TestEvent(QStringLiteral("small-0-0"), nullptr));
    r->flush(24 * 3600 * 1000);
    QJsonObject object;
    object.insert(QStringLiteral("name"), QStringLiteral("huge-0-0"));
    object.insert(QStringLiteral("payload"), QString(mib << 20, QLatin1Char('x')));
    auto *event = new HeldEvent(object);
    object = QJsonObject();
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
    clear.close();
    const qint64 before = statusKiB("VmRSS:");
    r->pushEvent(event);
    r->flush(24 * 3600 * 1000);
    say(countersLine(r, 2,
        { { QStringLiteral("rss-before-kib"), before },
            { QStringLiteral("rss-peak-kib"), statusKiB("VmHWM:") } }));
    return 0;
}

// A host's static object whose destructor pushes after the manager is gone.
struct LatePusher
{
    bool armed = false;
    ~LatePusher()
    {
        if (!armed)
            return;
        UserBehaviorInterface *r = UserBehaviorManager::getInstance()->getInterface();
        r->pushEvent(new LoudEvent(QStringLiteral("late"), nullptr));
        UserBehaviorManager::getInstance()->getCommonInterface()->pushEvent(
            new LoudEvent(QStringLiteral("late-common"), nullptr));
        const UsrBehv_EventCounters c = r->eventCounters();
        say(QStringLiteral("late teardown %1 written %2").arg(c.droppedAtTeardown).arg(c.written));
    }
} g_latePusher;

int pushFromStaticDestructor()
{
    g_latePusher.armed = true;
    UserBehaviorInterface *r = UserBehaviorManager::getInstance()->getInterface();
    r->pushEvent(new LoudEvent(QStringLiteral("early"), nullptr));
    r->flush(24 * 3600 * 1000);
    say(QStringLiteral("leaving main"));
    return 0;
}

// A queued event whose toJsonObject() never returns: the exit still keeps the deadline.
int stuckAtExit()
{
    UserBehaviorInterface *r = UserBehaviorManager::getInstance()->getInterface();
    r->pushEvent(new StuckEvent(QStringLiteral("stuck"), nullptr));
    probe()->entered.acquire();
    r->pushEvent(new BrivonTest::TestEvent(QStringLiteral("after"), nullptr));
    say(QStringLiteral("leaving main"));
    return 0;
}

// Waits for a child, at most timeoutMs; its exit status, or -1 when it hangs
// (then it is killed).
int reap(pid_t pid, int timeoutMs)
{
    for (int waited = 0; waited < timeoutMs; waited += 10) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        QThread::msleep(10);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
}

// A host that forks while its recorder holds events: the writer of the parent is
// busy with one (held), more are queued behind it. The child pushes its own and
// leaves through exit() or a return from main; the parent then writes its queue.
// With "common" the parent used only getCommonInterface() before the fork.
int forkWithQueue(const QString &how, int parentEvents, int childEvents)
{
    UserBehaviorManager *m = UserBehaviorManager::getInstance();
    const bool common = how == QLatin1String("common");
    UserBehaviorInterface *r = common ? m->getCommonInterface() : m->getInterface();
    if (!common) {
        r->pushEvent(new BrivonTest::TestEvent(QStringLiteral("p-1-0"), probe(), true));
        probe()->entered.acquire();
    }
    for (int i = 0; i < parentEvents; ++i)
        r->pushEvent(new BrivonTest::TestEvent(QStringLiteral("p-0-%1").arg(i), nullptr));
    const pid_t pid = fork();
    if (pid == 0) {
        g_forkedChild = true;
        UserBehaviorInterface *c = common ? m->getInterface() : r;
        for (int i = 0; i < childEvents; ++i)
            c->pushEvent(new BrivonTest::TestEvent(QStringLiteral("c-0-%1").arg(i), nullptr));
        c->flush(60 * 1000);
        say(countersLine(c, quint64(childEvents), {}, QStringLiteral("child")));
        if (how == QLatin1String("exit"))
            std::exit(0);
        return 0;
    }
    if (!common)
        probe()->release.release();
    else
        m->getInterface();
    say(QStringLiteral("child-status %1").arg(reap(pid, 20000)));
    r->flush(60 * 1000);
    say(countersLine(r, quint64(parentEvents + (common ? 0 : 1)), {}, QStringLiteral("parent")));
    return 0;
}

// A daemonising host: the parent returns from main at once after the fork (its
// queue written by its teardown), the child records and writes a report file.
int forkDaemon(int parentEvents, int childEvents, const QString &report)
{
    UserBehaviorInterface *r = UserBehaviorManager::getInstance()->getInterface();
    for (int i = 0; i < parentEvents; ++i)
        r->pushEvent(new BrivonTest::TestEvent(QStringLiteral("p-0-%1").arg(i), nullptr));
    const pid_t pid = fork();
    if (pid != 0) {
        say(QStringLiteral("parent leaving"));
        return 0;
    }
    g_forkedChild = true;
    setsid();
    // The parent is gone (or going): the child records alone.
    QThread::msleep(200);
    for (int i = 0; i < childEvents; ++i)
        r->pushEvent(new BrivonTest::TestEvent(QStringLiteral("c-0-%1").arg(i), nullptr));
    r->flush(60 * 1000);
    QFile file(report + QStringLiteral(".part"));
    if (file.open(QIODevice::WriteOnly)) {
        file.write(countersLine(r, quint64(childEvents)).toUtf8() + '\n');
        file.close();
        QFile::rename(report + QStringLiteral(".part"), report);
    }
    return 0;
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
                r->pushEvent(new BrivonTest::TestEvent(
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
        r->pushEvent(new BrivonTest::TestEvent(QStringLiteral("r-0-%1").arg(i), nullptr));
    return 0;
}

// Pushes rate events a second, spread over each second, for the given seconds,
// prints the counters and the wall-clock time in ms, and returns from main: the
// teardown writes what is queued, within its deadline.
int pushPacedAndReturn(int rate, int seconds)
{
    UserBehaviorInterface *r = UserBehaviorManager::getInstance()->getInterface();
    QElapsedTimer clock;
    clock.start();
    const qint64 total = qint64(rate) * seconds;
    for (qint64 i = 0; i < total; ++i) {
        // The moment event i is due: a late push catches up at once.
        const qint64 due = i * 1000000000 / rate;
        const qint64 wait = due - clock.nsecsElapsed();
        if (wait > 0)
            QThread::usleep(static_cast<unsigned long>(wait / 1000));
        r->pushEvent(new BrivonTest::TestEvent(QStringLiteral("d-0-%1").arg(i), nullptr));
    }
    say(countersLine(r, quint64(total),
        { { QStringLiteral("leaving-ms"), QDateTime::currentMSecsSinceEpoch() } }));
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
        r->pushEvent(new BrivonTest::TestEvent(QStringLiteral("m-0-%1").arg(i), nullptr));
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
    for (const QString &path : BrivonTest::eventFiles(store)) {
        ++files;
        const QByteArray bytes = BrivonTest::readAll(path);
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
    say(jsonLine({
        { QStringLiteral("kind"), QStringLiteral("check") },
        { QStringLiteral("files"), files },
        { QStringLiteral("malformed"), malformed },
        { QStringLiteral("empty"), empty },
        { QStringLiteral("temporaries"), BrivonTest::hiddenEntries(store).size() },
        { QStringLiteral("ordered"), ordered },
        // Octal, as ls and chmod spell it.
        { QStringLiteral("mode"), QString::number(BrivonTest::fileMode(store), 8) },
        { QStringLiteral("commoninfo"),
            QString::fromUtf8(BrivonTest::readAll(store + QStringLiteral("/CommonInfo"))) },
    }));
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
    if (mode == QLatin1String("push-paced") && argc > 3)
        return pushPacedAndReturn(QByteArray(argv[2]).toInt(), QByteArray(argv[3]).toInt());
    if (mode == QLatin1String("push-across-removal") && argc > 2)
        return pushAcrossRemoval(QByteArray(argv[2]).toInt());
    if (mode == QLatin1String("check") && argc > 2)
        return check(QString::fromLocal8Bit(argv[2]));
    if (mode == QLatin1String("prepare"))
        return prepare();
    if (mode == QLatin1String("throwing") && argc > 2)
        return throwing(QByteArray(argv[2]).toInt());
    if (mode == QLatin1String("file-size") && argc > 4)
        return fileSizeLimit(
            QByteArray(argv[2]).toInt(), QByteArray(argv[3]).toInt(), QByteArray(argv[4]).toInt());
    if (mode == QLatin1String("queue-bound") && argc > 2)
        return queueBound(QByteArray(argv[2]).toInt(), argc > 3 ? QByteArray(argv[3]).toInt() : 0);
    if (mode == QLatin1String("flood") && argc > 3)
        return flood(QByteArray(argv[2]).toInt(), QByteArray(argv[3]).toInt(),
            argc > 4 ? QByteArray(argv[4]).toInt() : 0);
    if (mode == QLatin1String("huge") && argc > 2)
        return hugeEvent(QByteArray(argv[2]).toInt());
    if (mode == QLatin1String("static-push"))
        return pushFromStaticDestructor();
    if (mode == QLatin1String("stuck-exit"))
        return stuckAtExit();
    if (mode == QLatin1String("fork") && argc > 4)
        return forkWithQueue(
            QString::fromLatin1(argv[2]), QByteArray(argv[3]).toInt(), QByteArray(argv[4]).toInt());
    if (mode == QLatin1String("fork-daemon") && argc > 4)
        return forkDaemon(QByteArray(argv[2]).toInt(), QByteArray(argv[3]).toInt(),
            QString::fromLocal8Bit(argv[4]));
    std::fputs("behaviorchild: unknown mode\n", stderr);
    return 2;
}
