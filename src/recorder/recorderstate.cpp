// SPDX-License-Identifier: LGPL-2.1-or-later
#include "recorderstate_p.h"

#include "UserBehaviorManager.h"

#include <QHash>

#include <pthread.h>
#include <vector>

namespace {

// Guards the registry and the objects kept for the rest of the process. Taken
// before any recorder's queue mutex, never after it.
std::mutex g_registryMutex;
QHash<const UserBehaviorInterface *, std::shared_ptr<BrivonPrivate::RecorderState>> g_registry;
std::vector<void *> *g_kept = nullptr;
// Set in a forked child until its first call into the recorders.
bool g_forkedChildPending = false;

using BrivonPrivate::g_soleRecorder;
using BrivonPrivate::g_soleState;

void keepLocked(void *object)
{
    if (!g_kept)
        g_kept = new std::vector<void *>;
    g_kept->push_back(object);
}

// Called with g_registryMutex held, after every change of the registry.
void updateSole()
{
    g_soleRecorder.store(nullptr, std::memory_order_release);
    g_soleState.store(nullptr, std::memory_order_release);
    const BrivonPrivate::RecorderState *sole = nullptr;
    for (const auto &state : qAsConst(g_registry)) {
        if (state->defunct)
            continue;
        if (sole)
            return;
        sole = state.get();
    }
    if (!sole)
        return;
    g_soleState.store(const_cast<BrivonPrivate::RecorderState *>(sole), std::memory_order_release);
    g_soleRecorder.store(sole->recorder, std::memory_order_release);
}

// A fork copies only the thread that called it. The handlers take every lock the
// recorders' threads take briefly, so that the child finds them free, and give the
// child fresh states: an empty queue, no writer thread (its first push starts one
// when the parent's recorder was running), counters from zero. What the parent
// had queued is written by the parent alone; the child keeps those objects
// untouched, as they are the parent's events.
void beforeFork()
{
    g_registryMutex.lock();
    for (const auto &state : qAsConst(g_registry)) {
        state->queueMutex.lock();
        if (state->storePathMutex)
            state->storePathMutex->lock();
    }
}

void afterForkInParent()
{
    for (const auto &state : qAsConst(g_registry)) {
        if (state->storePathMutex)
            state->storePathMutex->unlock();
        state->queueMutex.unlock();
    }
    g_registryMutex.unlock();
}

std::shared_ptr<BrivonPrivate::RecorderState> childCopy(const BrivonPrivate::RecorderState &old)
{
    auto fresh = std::make_shared<BrivonPrivate::RecorderState>();
    fresh->recorder = old.recorder;
    fresh->defunct = old.defunct;
    fresh->storePathMutex = old.storePathMutex;
    fresh->stopping = old.stopping;
    fresh->teardownDeadline = old.teardownDeadline;
    fresh->writeDeadline.store(old.writeDeadline.load());
    fresh->workerWanted = old.workerWanted;
    fresh->workerDue.store(old.workerWanted && !old.stopping);
    fresh->ghostThread = old.ghostThread || old.ownThreadStarted;
    fresh->maxQueueEvents = old.maxQueueEvents;
    fresh->maxQueueBytes = old.maxQueueBytes;
    fresh->eventBytesEstimate = old.eventBytesEstimate;
    fresh->queueLimit = old.queueLimit;
    fresh->drainMsecs = old.drainMsecs;
    fresh->recording = old.recording;
    fresh->commonInfoBytes = old.commonInfoBytes;
    fresh->quota.reset(new BrivonPrivate::StoreQuota::Tracker(old.quota->limits()));
    return fresh;
}

// Called with g_registryMutex held by every function that reads the registry: in
// a forked child, the first one gives the child its fresh states.
void adoptForkLocked()
{
    if (!g_forkedChildPending)
        return;
    g_forkedChildPending = false;
    for (auto it = g_registry.begin(); it != g_registry.end(); ++it) {
        // The old state's locks and conditions may be held or waited on by threads
        // that do not exist here: it is kept as it is, never used again.
        keepLocked(new std::shared_ptr<BrivonPrivate::RecorderState>(it.value()));
        it.value() = childCopy(*it.value());
    }
    updateSole();
}

// Only what is safe between fork and exec runs here: a child that goes on to exec
// (a runner's, or one that libraries start from any thread) must not allocate, since
// an allocator lock of a thread that is gone may be held. The fresh states are made
// at the child's first call into the recorders (adoptForkLocked).
void afterForkInChild()
{
    for (auto it = g_registry.cbegin(); it != g_registry.cend(); ++it) {
        if (it.value()->storePathMutex)
            it.value()->storePathMutex->unlock();
    }
    g_soleRecorder.store(nullptr, std::memory_order_release);
    g_soleState.store(nullptr, std::memory_order_release);
    g_forkedChildPending = true;
    g_registryMutex.unlock();
}

void registerForkHandlers()
{
    static const bool registered
        = pthread_atfork(beforeFork, afterForkInParent, afterForkInChild) == 0;
    Q_UNUSED(registered)
}

} // namespace

namespace BrivonPrivate {

// The one recorder of the process, when there is exactly one: pushEvent finds its
// state with two loads instead of the registry's lock.
std::atomic<const UserBehaviorInterface *> g_soleRecorder { nullptr };
std::atomic<RecorderState *> g_soleState { nullptr };

RecorderState::~RecorderState()
{
    // Left here only by a writer that finished after its recorder was gone.
    for (const QueuedEvent &queued : queue)
        delete queued.event;
    delete orphanBehavior;
}

std::shared_ptr<RecorderState> createState(const UserBehaviorInterface *recorder, bool defunct)
{
    registerForkHandlers();
    auto state = std::make_shared<RecorderState>();
    state->recorder = recorder;
    state->defunct = defunct;
    std::lock_guard<std::mutex> locker(g_registryMutex);
    adoptForkLocked();
    g_registry.insert(recorder, state);
    updateSole();
    return state;
}

std::shared_ptr<RecorderState> stateOf(const UserBehaviorInterface *recorder)
{
    std::lock_guard<std::mutex> locker(g_registryMutex);
    adoptForkLocked();
    return g_registry.value(recorder);
}

RecorderState *liveStateOfSlow(const UserBehaviorInterface *recorder)
{
    std::lock_guard<std::mutex> locker(g_registryMutex);
    adoptForkLocked();
    // The registry keeps the state alive as long as the recorder.
    return g_registry.value(recorder).get();
}

void removeState(const UserBehaviorInterface *recorder)
{
    std::shared_ptr<RecorderState> last;
    std::lock_guard<std::mutex> locker(g_registryMutex);
    adoptForkLocked();
    last = g_registry.take(recorder);
    updateSole();
}

void keepForever(void *object)
{
    std::lock_guard<std::mutex> locker(g_registryMutex);
    keepLocked(object);
}

} // namespace BrivonPrivate
