// SPDX-License-Identifier: LGPL-2.1-or-later
#include "UserBehaviorManager.h"

#include "logging_p.h"
#include "recorderstate_p.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <new>

UserBehaviorManager *UserBehaviorManager::m_pInstance = nullptr;
QMutex UserBehaviorManager::m_mutex;

namespace {

// The manager's lock: std primitives, which ThreadSanitizer sees, in place of the
// documented m_mutex. Guards m_pInterface, whether a recorder is being made, and
// the condition that callers arriving meanwhile wait on (without holding the mutex).
std::mutex g_managerMutex;
bool g_creating = false;
std::condition_variable g_created;

// The process-wide manager, its running recorder (so that getInterface() returns
// it without the mutex), and whether the manager has been destroyed at exit.
std::atomic<UserBehaviorManager *> g_singleton { nullptr };
std::atomic<UserBehaviorInterface *> g_running { nullptr };
std::atomic<bool> g_singletonGone { false };
// Guarded by g_managerMutex; made with the first recorder, while Qt's own
// globals (QSettings's) still live, and never destroyed.
UserBehaviorInterface *g_defunct = nullptr;

UserBehaviorInterface *defunctRecorder()
{
    return g_defunct;
}

// Destroys a manager's recorder, as the manager's destructor does.
void retireRecorder(UserBehaviorInterface *recorder)
{
    if (!recorder)
        return;
    BrivonPrivate::RecorderState *state = BrivonPrivate::liveStateOf(recorder);
    if (state && state->ghostThread) {
        // A forked child's recorder: its QThread belongs to the parent's thread.
        BrivonPrivate::stopRecorder(recorder);
        BrivonPrivate::keepForever(recorder);
        return;
    }
    delete recorder;
}

} // namespace

UserBehaviorManager::UserBehaviorManager() : QObject(nullptr), m_pInterface(nullptr) { }

UserBehaviorManager::~UserBehaviorManager()
{
    UserBehaviorInterface *recorder = nullptr;
    {
        std::lock_guard<std::mutex> locker(g_managerMutex);
        recorder = m_pInterface;
        m_pInterface = nullptr;
    }
    retireRecorder(recorder);
}

UserBehaviorManager *UserBehaviorManager::getInstance()
{
    UserBehaviorManager *instance = g_singleton.load(std::memory_order_acquire);
    if (Q_UNLIKELY(!instance)) {
        auto make = []() Q_DECL_COLD_FUNCTION Q_NEVER_INLINE {
            // Made before the holder, so that it outlives the holder at exit: the
            // recorder's teardown logs on it then, when Qt could not make it any more.
            BrivonPrivate::lcRecorder();
            // At exit the holder destroys the recorder, as the manager's destructor
            // would, but keeps the manager itself: a host's static destructor that
            // runs later still calls into a live object and gets the defunct recorder.
            static struct Holder
            {
                alignas(UserBehaviorManager) unsigned char storage[sizeof(UserBehaviorManager)];
                UserBehaviorManager *manager;
                Holder() : manager(new (storage) UserBehaviorManager)
                {
                    g_singleton.store(manager, std::memory_order_release);
                }
                ~Holder()
                {
                    UserBehaviorInterface *recorder = nullptr;
                    {
                        std::lock_guard<std::mutex> locker(g_managerMutex);
                        recorder = manager->m_pInterface;
                        manager->m_pInterface = nullptr;
                        g_running.store(nullptr);
                        g_singletonGone.store(true);
                    }
                    retireRecorder(recorder);
                }
            } holder;
            return holder.manager;
        };
        instance = make();
    }
    // Written only when it differs, so that callers on many threads share the line.
    if (Q_UNLIKELY(__atomic_load_n(&m_pInstance, __ATOMIC_RELAXED) != instance))
        __atomic_store_n(&m_pInstance, instance, __ATOMIC_RELEASE);
    return instance;
}

UserBehaviorInterface *UserBehaviorManager::ensureInterface()
{
    // Called with g_managerMutex held (m_mutex is kept for the layout only).
    std::unique_lock<std::mutex> locker(g_managerMutex, std::adopt_lock);
    while (!m_pInterface && g_creating)
        g_created.wait(locker);
    if (!g_defunct)
        g_defunct = BrivonPrivate::makeDefunctRecorder();
    if (!m_pInterface) {
        // Gathering the common-info record runs commands: the mutex is not held meanwhile.
        g_creating = true;
        locker.unlock();
        UserBehaviorInterface *recorder = new UserBehaviorInterface();
        locker.lock();
        m_pInterface = recorder;
        g_creating = false;
        g_created.notify_all();
    }
    locker.release();
    return m_pInterface;
}

UserBehaviorInterface *UserBehaviorManager::getInterface()
{
    const bool singleton = this == g_singleton.load(std::memory_order_relaxed);
    if (Q_LIKELY(singleton)) {
        if (UserBehaviorInterface *recorder = g_running.load(std::memory_order_acquire))
            return recorder;
    }
    // Out of line, so that the common case above stays a few loads.
    auto slowly = [this, singleton]() Q_DECL_COLD_FUNCTION Q_NEVER_INLINE {
        std::lock_guard<std::mutex> locker(g_managerMutex);
        if (singleton && g_singletonGone.load())
            return defunctRecorder();
        UserBehaviorInterface *recorder = ensureInterface();
        BrivonPrivate::RecorderState *state = BrivonPrivate::liveStateOf(recorder);
        // In a forked child of a recording host the QThread looks running; its
        // first push starts the child's own writer.
        if (!state->ghostThread && !recorder->isRunning()) {
            {
                std::lock_guard<std::mutex> queueLocker(state->queueMutex);
                state->ownThreadStarted = true;
                state->workerWanted = true;
            }
            recorder->start(QThread::InheritPriority);
        }
        if (singleton)
            g_running.store(recorder, std::memory_order_release);
        return recorder;
    };
    return slowly();
}

UserBehaviorInterface *UserBehaviorManager::getCommonInterface()
{
    std::lock_guard<std::mutex> locker(g_managerMutex);
    if (this == g_singleton.load() && g_singletonGone.load())
        return defunctRecorder();
    return ensureInterface();
}
