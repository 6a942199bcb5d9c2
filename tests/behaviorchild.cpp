// SPDX-License-Identifier: LGPL-2.1-or-later
// Child program of the recorder tests: each run is a fresh process with a fresh
// manager, built against the shared library's exported API only. The first
// argument names what to do; results go to standard output, one fact per line.

#include "behaviortestutil.h"

#include "UserBehaviorManager.h"

#include <QCoreApplication>
#include <QGuiApplication>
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
    LoudEvent(const QString &name, BehaviorTest::Probe *probe, bool blocking = false, int payload = 0)
        : TestEvent(name, probe, blocking, payload)
        , m_name(name)
    {
    }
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
    say(QStringLiteral("same-again %1").arg(m->getInterface() == a && m->getCommonInterface() == a));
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

// Events pushed into a recorder whose thread never runs; discarded at exit.
int queuedUnstarted()
{
    IUserBehaviorInterface *r = UserBehaviorManager::getInstance()->getCommonInterface();
    for (const char *name : {"A", "B", "C"})
        r->pushEvent(new LoudEvent(QString::fromLatin1(name), probe()));
    QThread::msleep(200);
    say(QStringLiteral("destroyed-before-exit %1").arg(probe()->destroyed.loadAcquire()));
    return 0;
}

// Pushed while the thread is not running, written once getInterface() starts it.
int queuedThenStarted()
{
    UserBehaviorManager *m = UserBehaviorManager::getInstance();
    IUserBehaviorInterface *r = m->getCommonInterface();
    for (const char *name : {"A", "B", "C"})
        r->pushEvent(new BehaviorTest::TestEvent(QString::fromLatin1(name), probe()));
    QThread::msleep(100);
    say(QStringLiteral("destroyed-unstarted %1").arg(probe()->destroyed.loadAcquire()));
    m->getInterface();
    while (probe()->destroyed.loadAcquire() < 3)
        QThread::msleep(5);
    say(QStringLiteral("destroyed-started %1").arg(probe()->destroyed.loadAcquire()));
    return 0;
}

// At exit, the event being written is finished and the queued ones are not written.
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

int info()
{
    UserBehaviorInterface *r = UserBehaviorManager::getInstance()->getCommonInterface();
    std::fputs(r->getUserBehavior()->toJsonDocument().toJson(QJsonDocument::Compact).constData(), stdout);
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
    QScopedPointer<QCoreApplication> app(gui ? new QGuiApplication(argc, argv)
                                             : new QCoreApplication(argc, argv));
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
    if (mode == QLatin1String("prepare"))
        return prepare();
    std::fputs("behaviorchild: unknown mode\n", stderr);
    return 2;
}
