// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef BRIVON_RECORDERSTATE_P_H
#define BRIVON_RECORDERSTATE_P_H

#include "storequota_p.h"
#include "storewriter_p.h"

#include <QAtomicInteger>
#include <QMutex>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <limits>
#include <memory>
#include <mutex>

class BrivonUserBehavior;
class QThread;
class UserBehaviorInterface;
class UsrBehv_Event;

namespace BrivonPrivate {

// A queued event. The queue holds this hidden type rather than the exported event
// pointer, so that the container's code stays out of the library's exports.
struct QueuedEvent
{
    UsrBehv_Event *event;
};

// The state of a recorder beyond its documented members, kept beside it so that
// the class keeps the layout hosts were built against. The writer thread holds a
// reference to it and reaches the recorder object itself only inside lifeMutex,
// so a writer that the teardown had to leave behind never touches freed memory.
// Locks are std primitives, which ThreadSanitizer sees (QMutex's fast path it does not).
struct RecorderState : std::enable_shared_from_this<RecorderState>
{
    RecorderState() = default;
    ~RecorderState();
    RecorderState(const RecorderState &) = delete;
    RecorderState &operator=(const RecorderState &) = delete;

    // What pushEvent reads, together at the start.
    const UserBehaviorInterface *recorder = nullptr;
    bool recording = true;
    std::atomic<bool> workerDue { false };
    // The queue. The documented m_eventList stays empty: the writer thread must
    // not depend on the recorder's memory.
    std::mutex queueMutex;
    std::deque<QueuedEvent> queue;
    // Guarded by queueMutex: the queue's bound in events, from the bounds below
    // and the writer's estimate of an event's size; whether the writer sleeps.
    qint64 queueLimit = 65536;
    qint64 queued = 0; // queue.size(), which a deque computes
    bool writerWaiting = false;
    bool stopping = false; // destruction has begun: pushes are dropped

    bool defunct = false; // records nothing: not the process's one recorder
    // The recorder's documented queue mutex, which guards its store path.
    QMutex *storePathMutex = nullptr;
    std::condition_variable queueCv; // the writer: an event or the stop
    std::condition_variable idleCv; // flush(): queue empty and nothing in hand
    std::condition_variable stopCv; // run(): the stop
    int inHand = 0;
    qint64 teardownDeadline = std::numeric_limits<qint64>::max();
    // The same deadline for the writer's test before each event, without the lock.
    std::atomic<qint64> writeDeadline { std::numeric_limits<qint64>::max() };
    // The writer thread, once started; a writer is wanted from the first
    // getInterface() (or run()) on, and started again by a forked child's pushes.
    // A std::thread, detached: it carries no Qt event dispatcher (glib's, whose
    // locks a forked child may inherit taken) and the teardown can leave it behind.
    // workerThread is its adopted QThread while it runs, for requestInterruption().
    bool workerStarted = false;
    QThread *workerThread = nullptr;
    bool workerWanted = false;
    bool workerExited = false; // the writer loop has returned (or was left behind)
    // The recorder's own QThread was started in a parent process: in this child
    // it looks running and never finishes, so it is neither waited for nor destroyed.
    bool ghostThread = false;
    bool ownThreadStarted = false;

    // The queue's bounds, and the estimate of one queued event's serialised size
    // that the writer keeps (under writerMutex) from what it serialised: the
    // host's threads never serialise.
    qint64 maxQueueEvents = 100000;
    qint64 maxQueueBytes = 64ll << 20;
    qint64 eventBytesEstimate = 1024;

    // Serialises the store writer; every batch is taken from the queue and written
    // while it is held, so batches reach the store in queue order whichever thread
    // writes them. Taken before queueMutex, never after it.
    std::mutex writerMutex;
    StoreWriter writer;

    int drainMsecs = 3000;

    // Threads inside the writer loop or run(); the teardown waits for them, with a
    // deadline, on this mutex of the state, which outlives the recorder for them.
    std::mutex runnerMutex;
    std::condition_variable runnerDone;
    int runners = 0;

    // Held while a writer thread touches the recorder object; abandoned is set
    // under it when the teardown leaves a writer behind.
    std::mutex lifeMutex;
    std::atomic<bool> abandoned { false };
    // The common-info object of a recorder whose writer was left behind: a host's
    // event may still read it in toJsonObject().
    BrivonUserBehavior *orphanBehavior = nullptr;

    QAtomicInteger<quint64> written;
    QAtomicInteger<quint64> droppedAtTeardown;
    QAtomicInteger<quint64> droppedWriteError;
    QAtomicInteger<quint64> droppedUnsafeDirectory;
    QAtomicInteger<quint64> droppedTooLarge;
    QAtomicInteger<quint64> droppedRecordingOff;
    QAtomicInteger<quint64> droppedQueueFull; // added to under queueMutex only
    QAtomicInteger<quint64> droppedEventError;

    // recording is decided once, when the recorder is made; while off the store is
    // not touched and the common-info lines live in commonInfoBytes (under the file's lock).
    std::atomic<bool> tooLargeLogged { false };
    std::atomic<bool> queueFullLogged { false };
    std::atomic<bool> eventErrorLogged { false };
    QByteArray commonInfoBytes;
    // The store's limits; used under writerMutex. preparedStore is the store
    // they were last enforced on by a walk.
    std::unique_ptr<StoreQuota::Tracker> quota;
    QString preparedStore;
};

std::shared_ptr<RecorderState> createState(const UserBehaviorInterface *recorder, bool defunct);
std::shared_ptr<RecorderState> stateOf(const UserBehaviorInterface *recorder);
// The state of a live recorder without taking the registry's lock in the common
// case (one recorder in the process); valid while the recorder lives.
extern std::atomic<const UserBehaviorInterface *> g_soleRecorder;
extern std::atomic<RecorderState *> g_soleState;
RecorderState *liveStateOfSlow(const UserBehaviorInterface *recorder);
inline RecorderState *liveStateOf(const UserBehaviorInterface *recorder)
{
    if (g_soleRecorder.load(std::memory_order_acquire) == recorder) {
        RecorderState *state = g_soleState.load(std::memory_order_acquire);
        if (state && state->recorder == recorder)
            return state;
    }
    return liveStateOfSlow(recorder);
}
// The queue's bound in events for the bounds and the size estimate.
inline qint64 queueLimitOf(const RecorderState &state)
{
    return qMax<qint64>(1,
        qMin(
            state.maxQueueEvents, state.maxQueueBytes / qMax<qint64>(1, state.eventBytesEstimate)));
}
void removeState(const UserBehaviorInterface *recorder);

// Keeps an object reachable and undestroyed for the rest of the process: what a
// forked child inherits from threads it does not have, a writer left behind.
void keepForever(void *object);

// The teardown of a recorder without destroying it (a forked child's recorder,
// whose QThread is a copy of a thread that exists only in the parent): the same
// deadline as the destructor, the writer stopped, the queue dropped and counted.
void stopRecorder(UserBehaviorInterface *recorder);
// A recorder that records nothing and touches nothing: every push is destroyed
// and counted. Given out once the process-wide manager has been destroyed.
UserBehaviorInterface *makeDefunctRecorder();

} // namespace BrivonPrivate

#endif
