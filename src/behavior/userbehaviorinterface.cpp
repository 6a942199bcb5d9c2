// SPDX-License-Identifier: LGPL-2.1-or-later
#include "UserBehaviorManager.h"

#include "DeployPathSet.h"
#include "commoninfocollect_p.h"
#include "eventnameclock_p.h"
#include "homedir_p.h"
#include "logging_p.h"
#include "recorderstate_p.h"
#include "recordingswitch_p.h"

#include <QDate>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QJsonDocument>
#include <QMutexLocker>
#include <QVector>

#include <algorithm>
#include <cstdio>
#include <limits>

using BrivonPrivate::monotonicMs;
using BrivonPrivate::Outcome;
using BrivonPrivate::RecorderState;

namespace {

const char g_storeWarning[] = "Warning: Brivon User behavior directory can not be accessed!";
// The teardown deadline, in milliseconds, from the shared settings file.
const QString g_drainKey = QStringLiteral("config/RecorderDrainMsecs");
const int g_defaultDrainMsecs = 3000;
const int g_maxDrainMsecs = 10 * 60 * 1000;
// A group commit takes at most this many events, or bytes, from the queue.
const int g_batchEvents = 1024;
const qint64 g_batchBytes = 8 * 1024 * 1024;
const qint64 g_noDeadline = std::numeric_limits<qint64>::max();

// Guards the first computation of every recorder's brivon-clUsrBhv path.
QMutex g_execPathMutex;
// Recorders of this process that do not record; lets pushEvent skip the state
// look-up in the common case.
QBasicAtomicInt g_recordersOff = Q_BASIC_ATOMIC_INITIALIZER(0);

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

void count(RecorderState &state, Outcome outcome)
{
    switch (outcome) {
    case Outcome::Written:
        state.written.ref();
        break;
    case Outcome::WriteError:
        state.droppedWriteError.ref();
        break;
    case Outcome::UnsafeDirectory:
        state.droppedUnsafeDirectory.ref();
        break;
    }
}

// Counts a thread inside run() for the life of the object.
class RunnerScope
{
public:
    explicit RunnerScope(std::shared_ptr<RecorderState> state) : m_state(std::move(state))
    {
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

// Brings the store within its limits before the first write into it: by a walk
// when it is first used, then by the running total of what is written.
void prepareQuota(RecorderState &state, const QString &storeDir)
{
    if (!state.recording)
        return;
    if (state.preparedStore == storeDir) {
        state.quota->beforeWrite(storeDir);
        return;
    }
    state.quota->prepare(storeDir);
    state.preparedStore = storeDir;
}

} // namespace

UserBehaviorInterface::UserBehaviorInterface() : m_bQuit(false), m_pUserBehavior(nullptr)
{
    const std::shared_ptr<RecorderState> state = BrivonPrivate::createState(this);
    state->drainMsecs = drainMsecsFrom(m_commonSetting);
    const BrivonPrivate::RecordingSwitch::Decision decision
        = BrivonPrivate::RecordingSwitch::decide(
            BrivonPrivate::RecordingSwitch::gather(m_commonSetting));
    state->recording = decision.enabled;
    state->quota.reset(new BrivonPrivate::StoreQuota::Tracker(
        BrivonPrivate::StoreLimitsSetting::read(m_commonSetting)));
    if (!state->recording) {
        g_recordersOff.ref();
        qCInfo(BrivonPrivate::lcRecorder,
            "recording is switched off (%s): events are destroyed unwritten",
            qPrintable(BrivonPrivate::RecordingSwitch::sourceName(decision.source)));
    }
    setStoreDirPath(BrivonPrivate::homePath() + QStringLiteral("/.halvora/brivon-clUsrBhv"));
    // Not recording, the machine is not asked anything: no child process, no
    // machine-UUID store written, no privileged front end.
    const UsrBehv_CommonInfo info
        = state->recording ? collectCommonInfo(m_commonSetting) : UsrBehv_CommonInfo();
    m_pUserBehavior = new BrivonUserBehavior(info);
}

UserBehaviorInterface::~UserBehaviorInterface()
{
    const std::shared_ptr<RecorderState> state = BrivonPrivate::stateOf(this);
    const qint64 deadline = monotonicMs() + state->drainMsecs;
    {
        QMutexLocker locker(&m_queueMutex);
        m_bQuit = true;
        state->teardownDeadline.store(deadline);
        state->tearingDown.store(true);
        requestInterruption();
        m_queueCondition.wakeAll();
    }
    // The recorder thread writes what is queued until the deadline; the event in
    // hand is always finished, so this waits for it without time limit.
    quit();
    wait();
    {
        std::unique_lock<std::mutex> lock(state->runnerMutex);
        state->runnerDone.wait(lock, [&state] { return state->runners == 0; });
    }
    // A recorder whose thread never ran writes its queue here, on the destroying thread.
    while (monotonicMs() < deadline && drainBatch(deadline)) { }

    QList<UsrBehv_Event *> left;
    {
        QMutexLocker locker(&m_queueMutex);
        left.swap(m_eventList);
    }
    if (!left.isEmpty()) {
        state->droppedAtTeardown.fetchAndAddRelaxed(quint64(left.size()));
        qCWarning(BrivonPrivate::lcRecorder,
            "%d queued events dropped unwritten at the teardown deadline "
            "of %d ms",
            left.size(), state->drainMsecs);
    }
    qDeleteAll(left);
    // Kept until the queue is written: a host's event may use it in toJsonObject().
    delete m_pUserBehavior;
    m_pUserBehavior = nullptr;
    if (!state->recording)
        g_recordersOff.deref();
    BrivonPrivate::removeState(this);
}

void UserBehaviorInterface::pushEvent(UsrBehv_Event *event)
{
    if (!event)
        return;
    if (g_recordersOff.loadAcquire() != 0) {
        const auto state = BrivonPrivate::stateOf(this);
        if (state && !state->recording) {
            state->droppedRecordingOff.ref();
            delete event;
            return;
        }
    }
    m_queueMutex.lock();
    if (m_bQuit) {
        m_queueMutex.unlock();
        // Teardown has begun: nothing would write it.
        if (const auto state = BrivonPrivate::stateOf(this))
            state->droppedAtTeardown.ref();
        delete event;
        return;
    }
    // The writer waits only on an empty queue; the wake goes outside the lock.
    const bool wasEmpty = m_eventList.isEmpty();
    m_eventList.append(event);
    m_queueMutex.unlock();
    if (wasEmpty)
        m_queueCondition.wakeAll();
}

QString &UserBehaviorInterface::getStoreDataDir()
{
    return m_storeDataDir;
}

QString &UserBehaviorInterface::getClUsrBhvExecFilePath()
{
    QMutexLocker locker(&g_execPathMutex);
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
        QMutexLocker locker(&state->writerMutex);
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
        return QDir(storeDir).filePath(BrivonPrivate::StoreQuota::dayNameOf(now.date())
            + QStringLiteral("/event-") + now.toString(QStringLiteral("yyyy-MM-dd-hh-mm-ss-zzz")));
    }
    bool usable = false;
    bool warn = false;
    QString path;
    {
        QMutexLocker locker(&state->writerMutex);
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
    QMutexLocker writerLocker(&state->writerMutex);
    QVector<UsrBehv_Event *> batch;
    QString storeDir;
    {
        QMutexLocker locker(&m_queueMutex);
        if (m_eventList.isEmpty())
            return false;
        const int n = qMin(m_eventList.size(), g_batchEvents);
        batch.reserve(n);
        for (int i = 0; i < n; ++i)
            batch.append(m_eventList.takeFirst());
        state->inHand += n;
        storeDir = getStoreDataDir();
    }
    BrivonPrivate::StoreWriter &writer = state->writer;
    writer.setEventStore(storeDir);
    prepareQuota(*state, storeDir);

    // Serialised once, straight into the bytes of the file (the indented JSON the
    // event's saveToEventFile writes), then staged; the commit names them in order.
    QVector<Outcome> outcomes(batch.size(), Outcome::Written);
    QVector<int> staged;
    QVector<qint64> stagedBytes;
    QVector<bool> tooLarge(batch.size(), false);
    int taken = 0;
    qint64 bytes = 0;
    for (; taken < batch.size() && bytes < g_batchBytes; ++taken) {
        qint64 until = deadline;
        if (state->tearingDown.load())
            until = qMin(until, state->teardownDeadline.load());
        if (until != g_noDeadline && monotonicMs() >= until)
            break;
        const QByteArray json
            = QJsonDocument(batch.at(taken)->toJsonObject()).toJson(QJsonDocument::Indented);
        bytes += json.size();
        if (!state->quota->admits(json.size())) {
            tooLarge[taken] = true;
            continue;
        }
        outcomes[taken] = writer.stage(json);
        if (outcomes.at(taken) == Outcome::Written) {
            staged.append(taken);
            stagedBytes.append(json.size());
        }
    }
    QVector<Outcome> committed;
    writer.commit(&committed,
        state->tearingDown.load() ? qMin(deadline, state->teardownDeadline.load()) : deadline);
    QVector<qint64> writtenSizes;
    for (int i = 0; i < staged.size(); ++i) {
        outcomes[staged.at(i)] = i < committed.size() ? committed.at(i) : Outcome::WriteError;
        if (outcomes.at(staged.at(i)) == Outcome::Written)
            writtenSizes.append(stagedBytes.at(i));
    }
    if (!writtenSizes.isEmpty())
        state->quota->added(
            storeDir, BrivonPrivate::StoreQuota::dayNameOf(QDate::currentDate()), writtenSizes);
    const bool warn = writer.takeWarning();
    writerLocker.unlock();

    if (warn)
        printStoreWarning();
    // Logged before the events go: a host may end its process as soon as it sees
    // them destroyed.
    const int tooLargeCount = int(std::count(tooLarge.cbegin(), tooLarge.cend(), true));
    if (tooLargeCount > 0 && !state->tooLargeLogged.exchange(true))
        qCWarning(BrivonPrivate::lcRecorder,
            "%d events dropped: larger than the limit of %lld bytes", tooLargeCount,
            static_cast<long long>(state->quota->limits().maxEventBytes));
    for (int i = 0; i < taken; ++i) {
        if (tooLarge.at(i))
            state->droppedTooLarge.ref();
        else
            count(*state, outcomes.at(i));
        delete batch.at(i);
    }
    QMutexLocker locker(&m_queueMutex);
    // What the deadline or the size limit left goes back to the front, in order.
    for (int i = batch.size() - 1; i >= taken; --i)
        m_eventList.prepend(batch.at(i));
    state->inHand -= batch.size();
    if (m_eventList.isEmpty() && state->inHand == 0)
        state->idle.wakeAll();
    return taken > 0;
}

void UserBehaviorInterface::run()
{
    const std::shared_ptr<RecorderState> state = BrivonPrivate::stateOf(this);
    if (!state)
        return;
    RunnerScope scope(state);
    if (state->recording) {
        QString storeDir;
        {
            QMutexLocker locker(&m_queueMutex);
            storeDir = getStoreDataDir();
        }
        QMutexLocker writerLocker(&state->writerMutex);
        prepareQuota(*state, storeDir);
    }
    for (;;) {
        {
            QMutexLocker locker(&m_queueMutex);
            while (m_eventList.isEmpty() && !m_bQuit)
                m_queueCondition.wait(&m_queueMutex);
            if (m_bQuit
                && (m_eventList.isEmpty() || monotonicMs() >= state->teardownDeadline.load()))
                return;
        }
        // Written outside the queue lock: pushEvent never waits for the disk.
        drainBatch(g_noDeadline);
    }
}

bool UserBehaviorInterface::flush(int msecs)
{
    const std::shared_ptr<RecorderState> state = BrivonPrivate::stateOf(this);
    const qint64 deadline = monotonicMs() + qMax(msecs, 0);
    bool runnerActive = isRunning();
    if (!runnerActive) {
        std::lock_guard<std::mutex> lock(state->runnerMutex);
        runnerActive = state->runners > 0;
    }
    if (!runnerActive) {
        while (monotonicMs() < deadline && drainBatch(deadline)) { }
    }
    QMutexLocker locker(&m_queueMutex);
    for (;;) {
        if (m_eventList.isEmpty() && state->inHand == 0)
            return true;
        const qint64 remaining = deadline - monotonicMs();
        if (remaining <= 0)
            return false;
        state->idle.wait(&m_queueMutex, QDeadlineTimer(remaining));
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
    }
    return counters;
}
