// SPDX-License-Identifier: LGPL-2.1-or-later
#include "UserBehaviorManager.h"

#include "DeployPathSet.h"
#include "commoninfocollect_p.h"
#include "eventnameclock_p.h"
#include "homedir_p.h"
#include "logging_p.h"
#include "recorderbatch_p.h"
#include "recorderstate_p.h"
#include "recordingswitch_p.h"
#include "storelimits_p.h"

#include <QDate>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QMutexLocker>
#include <QVector>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <pthread.h>
#include <system_error>
#include <thread>

using BrivonPrivate::BatchOutcome;
using BrivonPrivate::monotonicMs;
using BrivonPrivate::RecorderBatch;
using BrivonPrivate::RecorderState;

namespace {

const char g_storeWarning[] = "Warning: Brivon User behavior directory can not be accessed!";
// The teardown deadline, in milliseconds, from the shared settings file.
const QString g_drainKey = QStringLiteral("config/RecorderDrainMsecs");
const int g_defaultDrainMsecs = 3000;
const int g_maxDrainMsecs = 10 * 60 * 1000;
// What the teardown adds to its deadline for stopping the threads; a writer
// still busy then (a sync that does not return) is left behind.
const int g_stopGraceMsecs = 450;
const qint64 g_noDeadline = RecorderBatch::kNoDeadline;

// Guards the first computation of every recorder's brivon-clUsrBhv path.
std::mutex g_execPathMutex;
// Set while the defunct recorder is made: its constructor touches nothing.
thread_local bool t_makingDefunct = false;

void printStoreWarning()
{
    std::fputs(g_storeWarning, stdout);
    std::fflush(stdout);
}

int drainMsecsFrom(BrivonCommonSetting &setting)
{
    bool ok = false;
    const int value = setting.getProperty(g_drainKey, QString::number(g_defaultDrainMsecs))
                          .toString()
                          .toInt(&ok);
    if (!ok || value < 0)
        return g_defaultDrainMsecs;
    return qMin(value, g_maxDrainMsecs);
}

// Counts a thread inside the writer loop or run() for the life of the object; a
// writer thread is counted by its starter already, before it runs.
class RunnerScope
{
public:
    explicit RunnerScope(std::shared_ptr<RecorderState> state, bool counted = false)
        : m_state(std::move(state))
    {
        if (counted)
            return;
        std::lock_guard<std::mutex> lock(m_state->runnerMutex);
        ++m_state->runners;
    }
    ~RunnerScope()
    {
        std::lock_guard<std::mutex> lock(m_state->runnerMutex);
        --m_state->runners;
        m_state->runnerDone.notify_all();
    }

private:
    std::shared_ptr<RecorderState> m_state;
};

// The store the next batch goes to, through the recorder's virtual getter (a
// host's subclass may move its events). False once the recorder is gone.
bool storeDirOf(RecorderState &state, QString *storeDir)
{
    std::lock_guard<std::mutex> life(state.lifeMutex);
    if (state.abandoned.load())
        return false;
    QMutexLocker locker(state.storePathMutex);
    *storeDir = const_cast<UserBehaviorInterface *>(state.recorder)->getStoreDataDir();
    return true;
}

// Takes up to one batch from the queue, writes it and counts it, then deletes
// what is done with and puts back what the deadline or the byte budget left, in
// order. Reaches the recorder object only through storeDirOf(). False when nothing
// was taken (empty queue, deadline passed, recorder gone).
bool drainOnce(RecorderState &state, qint64 deadline)
{
    std::unique_lock<std::mutex> writerLocker(state.writerMutex);
    QString storeDir;
    if (!storeDirOf(state, &storeDir))
        return false;
    QVector<UsrBehv_Event *> batch;
    {
        std::lock_guard<std::mutex> locker(state.queueMutex);
        const int n = int(qMin<size_t>(state.queue.size(), RecorderBatch::kMaxEvents));
        if (n == 0)
            return false;
        batch.reserve(n);
        for (int i = 0; i < n; ++i) {
            batch.append(state.queue.front().event);
            state.queue.pop_front();
        }
        state.queued -= n;
        state.inHand += n;
        state.queueLimit = BrivonPrivate::queueLimitOf(state);
    }
    RecorderBatch writer(state, storeDir);
    const QVector<BatchOutcome> outcomes = writer.writeBatch(batch, deadline);
    const bool warn = writer.takeStoreWarning();
    const qint64 queueLimit = BrivonPrivate::queueLimitOf(state);
    writerLocker.unlock();

    if (warn)
        printStoreWarning();
    // Counted and logged before the events go: a host may end its process as
    // soon as it sees them destroyed.
    BrivonPrivate::logDrops(state, outcomes);
    if (!state.abandoned.load())
        BrivonPrivate::countOutcomes(state, outcomes);
    const int requeued = outcomes.count(BatchOutcome::Requeue);
    const int taken = batch.size() - requeued;
    for (int i = 0; i < batch.size(); ++i) {
        if (outcomes.at(i) != BatchOutcome::Requeue)
            delete batch.at(i);
    }
    std::unique_lock<std::mutex> locker(state.queueMutex);
    if (state.abandoned.load()) {
        // The teardown has counted this batch and returned; nobody writes the rest.
        locker.unlock();
        for (int i = 0; i < batch.size(); ++i) {
            if (outcomes.at(i) == BatchOutcome::Requeue)
                delete batch.at(i);
        }
        return false;
    }
    // Back to the front, in order.
    for (int i = batch.size() - 1; i >= 0; --i) {
        if (outcomes.at(i) == BatchOutcome::Requeue)
            state.queue.push_front({ batch.at(i) });
    }
    state.queued += requeued;
    state.inHand -= batch.size();
    state.queueLimit = queueLimit;
    if (state.queue.empty() && state.inHand == 0)
        state.idleCv.notify_all();
    return taken > 0;
}

// The writer thread's body.
void writerLoop(const std::shared_ptr<RecorderState> &state, bool counted)
{
    // Blocked for the thread's life: see RecorderBatch::writeBatch().
    sigset_t fileSize;
    sigemptyset(&fileSize);
    sigaddset(&fileSize, SIGXFSZ);
    pthread_sigmask(SIG_BLOCK, &fileSize, nullptr);

    RunnerScope scope(state, counted);
    {
        std::lock_guard<std::mutex> locker(state->queueMutex);
        state->workerThread = QThread::currentThread();
    }
    struct ExitNote
    {
        RecorderState &state;
        ~ExitNote()
        {
            std::lock_guard<std::mutex> locker(state.queueMutex);
            state.workerThread = nullptr;
            state.workerExited = true;
            state.stopCv.notify_all();
        }
    } exitNote { *state };
    if (state->recording) {
        QString storeDir;
        if (!storeDirOf(*state, &storeDir))
            return;
        std::lock_guard<std::mutex> writerLocker(state->writerMutex);
        RecorderBatch(*state, storeDir).prepareLimits();
    }
    for (;;) {
        {
            std::unique_lock<std::mutex> locker(state->queueMutex);
            while (state->queue.empty() && !state->stopping) {
                state->writerWaiting = true;
                state->queueCv.wait(locker);
                state->writerWaiting = false;
            }
            if (state->abandoned.load())
                return;
            if (state->stopping
                && (state->queue.empty() || monotonicMs() >= state->teardownDeadline))
                return;
        }
        // Written outside the queue lock: pushEvent never waits for the disk.
        drainOnce(*state, g_noDeadline);
    }
}

// Starts the writer thread unless it runs. False when no thread can be started
// (a thread limit): the caller writes on its own thread then.
bool startWriter(const std::shared_ptr<RecorderState> &state)
{
    std::lock_guard<std::mutex> locker(state->queueMutex);
    state->workerDue.store(false);
    if (state->workerStarted)
        return true;
    if (state->abandoned.load())
        return false;
    {
        // Counted before it runs, so that the teardown cannot miss it.
        std::lock_guard<std::mutex> runners(state->runnerMutex);
        ++state->runners;
    }
    try {
        std::thread([state] { writerLoop(state, true); }).detach();
    } catch (const std::system_error &) {
        std::lock_guard<std::mutex> runners(state->runnerMutex);
        --state->runners;
        state->runnerDone.notify_all();
        return false;
    }
    state->workerStarted = true;
    return true;
}

bool waitForRunners(RecorderState &state, qint64 until)
{
    std::unique_lock<std::mutex> lock(state.runnerMutex);
    for (;;) {
        if (state.runners == 0)
            return true;
        const qint64 remaining = until - monotonicMs();
        if (remaining <= 0)
            return false;
        state.runnerDone.wait_for(lock, std::chrono::milliseconds(remaining));
    }
}

// The teardown; returns whether a writer had to be left behind.
bool stopWriting(const std::shared_ptr<RecorderState> &state, UserBehaviorInterface *recorder)
{
    const qint64 deadline = monotonicMs() + state->drainMsecs;
    bool needWriter = false;
    // Before the stop: an event's toJsonObject() may watch for it on either thread.
    if (!state->ghostThread)
        recorder->requestInterruption();
    {
        std::lock_guard<std::mutex> locker(state->queueMutex);
        if (state->stopping && state->teardownDeadline != g_noDeadline && !state->workerStarted
            && state->queue.empty())
            return false;
        state->stopping = true;
        state->teardownDeadline = deadline;
        state->writeDeadline.store(deadline);
        needWriter = !state->queue.empty() && !state->workerStarted && state->recording;
        state->workerDue.store(false);
        if (state->workerThread)
            state->workerThread->requestInterruption();
    }
    state->queueCv.notify_all();
    state->stopCv.notify_all();
    if (needWriter) {
        // The queue of a recorder whose thread never ran, written until the
        // deadline on a thread of its own, so that a stuck disk cannot hold this one.
        if (!startWriter(state)) {
            while (monotonicMs() < deadline && drainOnce(*state, deadline)) { }
        }
    }
    // run() returns once the writer has; it writes itself only when no thread
    // could be started, and then this waits for the event in hand.
    if (!state->ghostThread) {
        recorder->quit();
        recorder->wait(
            QDeadlineTimer(qMax<qint64>(0, deadline + g_stopGraceMsecs - monotonicMs())));
    }
    const bool finished = waitForRunners(*state, deadline + g_stopGraceMsecs);
    // run() is past its last step once the runners are done, but its thread may not
    // have ended yet when the bounded wait above gave up: destroying a running QThread
    // aborts the process, and the rest of its way out is short.
    if (finished && !state->ghostThread)
        recorder->wait();
    if (!finished) {
        {
            std::lock_guard<std::mutex> life(state->lifeMutex);
            state->abandoned.store(true);
        }
        state->stopCv.notify_all();
        if (!state->ghostThread)
            recorder->wait();
        std::lock_guard<std::mutex> locker(state->queueMutex);
        state->droppedAtTeardown.fetchAndAddRelaxed(quint64(qMax(state->inHand, 0)));
        qCWarning(BrivonPrivate::lcRecorder,
            "the writer did not finish within the teardown deadline of %d ms; "
            "its %d events in hand are counted as dropped",
            state->drainMsecs, state->inHand);
    }

    std::deque<BrivonPrivate::QueuedEvent> left;
    {
        std::lock_guard<std::mutex> locker(state->queueMutex);
        left.swap(state->queue);
        state->queued = 0;
    }
    if (!left.empty()) {
        state->droppedAtTeardown.fetchAndAddRelaxed(quint64(left.size()));
        qCWarning(BrivonPrivate::lcRecorder,
            "%d queued events dropped unwritten at the teardown deadline of %d ms",
            int(left.size()), state->drainMsecs);
    }
    for (const BrivonPrivate::QueuedEvent &queued : left)
        delete queued.event;
    return !finished;
}

} // namespace

namespace BrivonPrivate {

void stopRecorder(UserBehaviorInterface *recorder)
{
    if (const std::shared_ptr<RecorderState> state = stateOf(recorder))
        stopWriting(state, recorder);
}

UserBehaviorInterface *makeDefunctRecorder()
{
    t_makingDefunct = true;
    auto *recorder = new UserBehaviorInterface();
    t_makingDefunct = false;
    return recorder;
}

} // namespace BrivonPrivate

UserBehaviorInterface::UserBehaviorInterface() : m_bQuit(false), m_pUserBehavior(nullptr)
{
    const std::shared_ptr<RecorderState> state = BrivonPrivate::createState(this, t_makingDefunct);
    state->storePathMutex = &m_queueMutex;
    state->quota.reset(new BrivonPrivate::StoreQuota::Tracker(BrivonPrivate::StoreLimits()));
    if (t_makingDefunct) {
        m_bQuit = true;
        state->stopping = true;
        m_pUserBehavior = new BrivonUserBehavior(UsrBehv_CommonInfo());
        return;
    }
    state->drainMsecs = drainMsecsFrom(m_commonSetting);
    const BrivonPrivate::StoreLimitsSetting::QueueLimits queue
        = BrivonPrivate::StoreLimitsSetting::readQueue(m_commonSetting);
    state->maxQueueEvents = queue.maxEvents;
    state->maxQueueBytes = queue.maxBytes;
    state->queueLimit = BrivonPrivate::queueLimitOf(*state);
    const BrivonPrivate::RecordingSwitch::Decision decision
        = BrivonPrivate::RecordingSwitch::decide(
            BrivonPrivate::RecordingSwitch::gather(m_commonSetting));
    state->recording = decision.enabled;
    state->quota.reset(new BrivonPrivate::StoreQuota::Tracker(
        BrivonPrivate::StoreLimitsSetting::read(m_commonSetting)));
    if (!state->recording) {
        qCInfo(BrivonPrivate::lcRecorder,
            "recording is switched off (%s): events are destroyed unwritten",
            qPrintable(BrivonPrivate::RecordingSwitch::sourceName(decision.source)));
    }
    setStoreDirPath(BrivonPrivate::defaultStoreDirectory());
    // Not recording, the machine is not asked anything: no child process, no
    // machine-UUID store written, no privileged front end.
    const UsrBehv_CommonInfo info = state->recording
        ? BrivonPrivate::collectCommonInfo(m_commonSetting)
        : UsrBehv_CommonInfo();
    m_pUserBehavior = new BrivonUserBehavior(info);
}

UserBehaviorInterface::~UserBehaviorInterface()
{
    const std::shared_ptr<RecorderState> state = BrivonPrivate::stateOf(this);
    {
        QMutexLocker locker(&m_queueMutex);
        m_bQuit = true;
    }
    const bool leftBehind = stopWriting(state, this);
    if (leftBehind) {
        // The writer left behind may still run a host's toJsonObject(), which may use it.
        std::lock_guard<std::mutex> locker(state->queueMutex);
        state->orphanBehavior = m_pUserBehavior;
    } else {
        // Kept until the queue is written: a host's event may use it in toJsonObject().
        delete m_pUserBehavior;
    }
    m_pUserBehavior = nullptr;
    BrivonPrivate::removeState(this);
}

namespace {

// Counts a push into a full queue; called with the queue's lock held, which every
// count of it takes, so that the count needs no atomic addition.
inline void countQueueFull(RecorderState *state)
{
    state->droppedQueueFull.storeRelaxed(state->droppedQueueFull.loadRelaxed() + 1);
}

// A push into a full queue, counted already: destroyed at once, outside the lock.
Q_NEVER_INLINE void dropQueueFull(RecorderState *state, UsrBehv_Event *event, qint64 queued)
{
    BrivonPrivate::logOnce(state->queueFullLogged,
        "the queue is full (%lld events): events are dropped until the writer catches up", queued);
    delete event;
}

// Everything of a push but the common cases: a null event, recording off, a forked
// child's first push, teardown begun, a sleeping writer.
Q_DECL_COLD_FUNCTION Q_NEVER_INLINE void pushSlowly(RecorderState *state, UsrBehv_Event *event)
{
    if (!event)
        return;
    if (!state) {
        delete event;
        return;
    }
    if (!state->recording) {
        state->droppedRecordingOff.ref();
        delete event;
        return;
    }
    if (state->workerDue.load(std::memory_order_relaxed)) {
        // A forked child's first push: the parent's writer thread is not here.
        startWriter(state->shared_from_this());
    }
    std::unique_lock<std::mutex> locker(state->queueMutex);
    if (state->stopping) {
        locker.unlock();
        // Teardown has begun: nothing would write it.
        state->droppedAtTeardown.ref();
        delete event;
        return;
    }
    const qint64 queued = state->queued;
    if (queued >= state->queueLimit) {
        countQueueFull(state);
        locker.unlock();
        dropQueueFull(state, event, queued);
        return;
    }
    // The wake goes outside the lock, and only to a writer that sleeps: the first
    // push after it fell asleep clears writerWaiting, so it is woken once per sleep.
    const bool wake = state->writerWaiting;
    state->writerWaiting = false;
    state->queue.push_back({ event });
    ++state->queued;
    locker.unlock();
    if (wake)
        state->queueCv.notify_one();
}

} // namespace

// Flattened, so that the deque's own fast path is inlined here too.
__attribute__((flatten)) void UserBehaviorInterface::pushEvent(UsrBehv_Event *event)
{
    RecorderState *state = BrivonPrivate::liveStateOf(this);
    if (Q_LIKELY(event && state && state->recording
            && !state->workerDue.load(std::memory_order_relaxed))) {
        state->queueMutex.lock();
        if (Q_LIKELY(!state->stopping && !state->writerWaiting)) {
            const qint64 queued = state->queued;
            if (Q_LIKELY(queued < state->queueLimit)) {
                state->queue.push_back({ event });
                state->queued = queued + 1;
                state->queueMutex.unlock();
                return;
            }
            countQueueFull(state);
            state->queueMutex.unlock();
            dropQueueFull(state, event, queued);
            return;
        }
        state->queueMutex.unlock();
    }
    pushSlowly(state, event);
}

QString &UserBehaviorInterface::getStoreDataDir()
{
    return m_storeDataDir;
}

QString &UserBehaviorInterface::getClUsrBhvExecFilePath()
{
    std::lock_guard<std::mutex> locker(g_execPathMutex);
    if (m_clUsrBhvExecFilePath.isEmpty())
        m_clUsrBhvExecFilePath
            = DeployPathSet::brivonAppInstallPath() + QStringLiteral("/usr/bin/brivon-clUsrBhv");
    return m_clUsrBhvExecFilePath;
}

BrivonUserBehavior *UserBehaviorInterface::getUserBehavior()
{
    return m_pUserBehavior;
}

void UserBehaviorInterface::setStoreDirPath(const QString &path)
{
    {
        QMutexLocker locker(&m_queueMutex);
        m_storeDataDir = path;
    }
    const std::shared_ptr<RecorderState> state = BrivonPrivate::stateOf(this);
    if (!state->recording) {
        // The store is left as it is; the common-info lines are kept in memory.
        touchCommonInfoFile();
        return;
    }
    bool prepared = false;
    {
        std::lock_guard<std::mutex> locker(state->writerMutex);
        prepared = state->writer.prepare(path);
    }
    if (!prepared)
        printStoreWarning();
    touchCommonInfoFile();
}

QString UserBehaviorInterface::generateEventFileName()
{
    QString storeDir;
    {
        // Through the virtual getter, so that a host's subclass can move its events.
        QMutexLocker locker(&m_queueMutex);
        storeDir = getStoreDataDir();
    }
    const std::shared_ptr<RecorderState> state = BrivonPrivate::stateOf(this);
    if (!state->recording) {
        // The name an event would get now; not recording, no day directory is made.
        const QDateTime now = QDateTime::currentDateTime();
        return QDir(storeDir).filePath(BrivonPrivate::dayNameOf(now.date())
            + QStringLiteral("/event-") + now.toString(QStringLiteral("yyyy-MM-dd-hh-mm-ss-zzz")));
    }
    bool usable = false;
    bool warn = false;
    QString path;
    {
        std::lock_guard<std::mutex> locker(state->writerMutex);
        state->writer.setEventStore(storeDir);
        path = state->writer.nextEventPath(&usable);
        warn = state->writer.takeWarning();
    }
    if (warn)
        printStoreWarning();
    return path;
}

bool UserBehaviorInterface::drainBatch(qint64 deadline)
{
    const std::shared_ptr<RecorderState> state = BrivonPrivate::stateOf(this);
    return state && drainOnce(*state, deadline);
}

void UserBehaviorInterface::run()
{
    const std::shared_ptr<RecorderState> state = BrivonPrivate::stateOf(this);
    if (!state)
        return;
    RunnerScope scope(state);
    {
        std::lock_guard<std::mutex> locker(state->queueMutex);
        if (state->stopping)
            return;
        state->workerWanted = true;
        if (QThread::currentThread() == this)
            state->ownThreadStarted = true;
    }
    // The events are written on a thread of the recorder's state, which the
    // teardown can leave behind when the disk does not return; this one only
    // waits for the stop.
    if (!startWriter(state)) {
        writerLoop(state, false);
        return;
    }
    std::unique_lock<std::mutex> locker(state->queueMutex);
    state->stopCv.wait(locker,
        [&state] { return (state->stopping && state->workerExited) || state->abandoned.load(); });
}

bool UserBehaviorInterface::flush(int msecs)
{
    const std::shared_ptr<RecorderState> state = BrivonPrivate::stateOf(this);
    const qint64 deadline = monotonicMs() + qMax(msecs, 0);
    bool writerActive = false;
    {
        std::lock_guard<std::mutex> locker(state->queueMutex);
        writerActive = state->workerStarted;
        // The recorder's thread starts the writer (or writes itself) soon.
        if (!state->ghostThread && !state->stopping && isRunning())
            writerActive = true;
    }
    if (!writerActive) {
        std::lock_guard<std::mutex> lock(state->runnerMutex);
        writerActive = state->runners > 0;
    }
    if (!writerActive) {
        while (monotonicMs() < deadline && drainOnce(*state, deadline)) { }
    }
    std::unique_lock<std::mutex> locker(state->queueMutex);
    for (;;) {
        if (state->queue.empty() && state->inHand == 0)
            return true;
        const qint64 remaining = deadline - monotonicMs();
        if (remaining <= 0)
            return false;
        state->idleCv.wait_for(locker, std::chrono::milliseconds(remaining));
    }
}

UsrBehv_EventCounters UserBehaviorInterface::eventCounters()
{
    UsrBehv_EventCounters counters;
    if (const std::shared_ptr<RecorderState> state = BrivonPrivate::stateOf(this)) {
        counters.written = state->written.loadAcquire();
        counters.droppedAtTeardown = state->droppedAtTeardown.loadAcquire();
        counters.droppedWriteError = state->droppedWriteError.loadAcquire();
        counters.droppedUnsafeDirectory = state->droppedUnsafeDirectory.loadAcquire();
        counters.droppedTooLarge = state->droppedTooLarge.loadAcquire();
        counters.droppedRecordingOff = state->droppedRecordingOff.loadAcquire();
        counters.droppedQueueFull = state->droppedQueueFull.loadAcquire();
        counters.droppedEventError = state->droppedEventError.loadAcquire();
    }
    return counters;
}

// Hosts built against the first release hold six counters where eventCounters()
// writes its result. They keep calling the symbol of that release's version node,
// which writes those six only; the default symbol, of the node that added the
// queue and event-error counters, writes the whole record. The result comes back
// through the same hidden pointer for the member and for this function, with the
// recorder as the first argument (x86-64 and AArch64 alike).
struct EventCountersOfFirstRelease
{
    quint64 written;
    quint64 droppedAtTeardown;
    quint64 droppedWriteError;
    quint64 droppedUnsafeDirectory;
    quint64 droppedTooLarge;
    quint64 droppedRecordingOff;
};

extern "C" Q_DECL_EXPORT EventCountersOfFirstRelease brivon_eventCounters_1_0(
    UserBehaviorInterface *recorder)
{
    const UsrBehv_EventCounters all = recorder->eventCounters();
    return { all.written, all.droppedAtTeardown, all.droppedWriteError, all.droppedUnsafeDirectory,
        all.droppedTooLarge, all.droppedRecordingOff };
}
__asm__(".symver brivon_eventCounters_1_0,"
        "_ZN21UserBehaviorInterface13eventCountersEv@BRIVON_USR_BEHAVIOR_1.0");
