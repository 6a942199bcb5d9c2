// SPDX-License-Identifier: LGPL-2.1-or-later
#include "recorderbatch_p.h"

#include "UserBehaviorManager.h"

#include "eventnameclock_p.h"
#include "logging_p.h"
#include "recorderstate_p.h"

#include <QCborMap>
#include <QCborStreamWriter>
#include <QCborValue>
#include <QDate>
#include <QIODevice>
#include <QJsonDocument>

#include <algorithm>
#include <csignal>
#include <pthread.h>

namespace {

using BrivonPrivate::BatchOutcome;

// The serialised size of one event by the writer's running estimate: what the
// host's threads use to bound the queue without serialising.
void learnSize(BrivonPrivate::RecorderState &state, qint64 bytes)
{
    const qint64 before = state.eventBytesEstimate;
    state.eventBytesEstimate = qMax<qint64>(1, before + (bytes - before) / 8);
}

// Counts what is written into it and keeps nothing.
class ByteCounter : public QIODevice
{
public:
    ByteCounter() { open(QIODevice::WriteOnly); }
    qint64 count = 0;

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *, qint64 length) override
    {
        count += length;
        return length;
    }
};

// The size of an object in CBOR, counted without keeping a copy: Qt keeps a JSON
// object in CBOR form, so its strings are written out as they are held. The JSON
// text is never less than half of it (quotes, separators and indentation around
// every item), so an event over twice the limit by this count is refused without
// being serialised: a 100 MB event costs nothing beyond the host's own object,
// where its indented JSON would take several copies.
qint64 cborSize(const QJsonObject &object)
{
    ByteCounter counter;
    QCborStreamWriter writer(&counter);
    QCborMap::fromJsonObject(object).toCborValue().toCbor(writer);
    return counter.count;
}

enum class Serialised { Done, TooLarge, Threw };

// One event's file content, the indented JSON of saveToEventFile. Threw when the
// host's toJsonObject() threw: the library never lets that reach the host.
Serialised serialise(const UsrBehv_Event *event, qint64 maxBytes, QByteArray *json)
{
    try {
        const QJsonObject object = event->toJsonObject();
        if (cborSize(object) > 2 * maxBytes)
            return Serialised::TooLarge;
        *json = QJsonDocument(object).toJson(QJsonDocument::Indented);
        return Serialised::Done;
    } catch (...) {
        return Serialised::Threw;
    }
}

// Blocks SIGXFSZ while events are written, so that a file-size limit
// (RLIMIT_FSIZE) makes a write fail with EFBIG, a counted write error, instead of
// ending the host. On a host's thread (flush(), the teardown of a recorder that
// never ran) the signal raised meanwhile is taken and the mask restored.
class FileSizeSignalGuard
{
public:
    FileSizeSignalGuard()
    {
        sigemptyset(&m_set);
        sigaddset(&m_set, SIGXFSZ);
        pthread_sigmask(SIG_BLOCK, &m_set, &m_old);
        m_wasBlocked = sigismember(&m_old, SIGXFSZ) == 1;
    }
    ~FileSizeSignalGuard()
    {
        if (m_wasBlocked)
            return;
        const timespec zero = { 0, 0 };
        while (sigtimedwait(&m_set, nullptr, &zero) == SIGXFSZ) { }
        pthread_sigmask(SIG_SETMASK, &m_old, nullptr);
    }
    FileSizeSignalGuard(const FileSizeSignalGuard &) = delete;
    FileSizeSignalGuard &operator=(const FileSizeSignalGuard &) = delete;

private:
    sigset_t m_set;
    sigset_t m_old;
    bool m_wasBlocked = false;
};

BatchOutcome outcomeOf(BrivonPrivate::Outcome outcome)
{
    switch (outcome) {
    case BrivonPrivate::Outcome::Written:
        return BatchOutcome::Written;
    case BrivonPrivate::Outcome::UnsafeDirectory:
        return BatchOutcome::UnsafeDirectory;
    case BrivonPrivate::Outcome::WriteError:
        break;
    }
    return BatchOutcome::WriteError;
}

} // namespace

namespace BrivonPrivate {

RecorderBatch::RecorderBatch(RecorderState &state, const QString &storeDir)
    : m_state(state), m_storeDir(storeDir)
{ }

void RecorderBatch::prepareLimits()
{
    if (!m_state.recording)
        return;
    if (m_state.preparedStore == m_storeDir) {
        m_state.quota->beforeWrite(m_storeDir, m_state.writer.storeDescriptor(m_storeDir));
        return;
    }
    m_state.quota->prepare(m_storeDir, m_state.writer.storeDescriptor(m_storeDir));
    m_state.preparedStore = m_storeDir;
}

QVector<BatchOutcome> RecorderBatch::writeBatch(
    const QVector<UsrBehv_Event *> &events, qint64 deadline)
{
    const FileSizeSignalGuard fileSizeGuard;
    StoreWriter &writer = m_state.writer;
    writer.setEventStore(m_storeDir);
    prepareLimits();
    const qint64 maxEventBytes = m_state.quota->limits().maxEventBytes;

    // Serialised once, straight into the bytes of the file, then staged; the
    // commit names them in order. staged[i] is the event of the commit's i-th outcome.
    QVector<BatchOutcome> outcomes(events.size(), BatchOutcome::Requeue);
    QVector<int> staged;
    QVector<qint64> stagedBytes;
    qint64 bytes = 0;
    for (int i = 0; i < events.size() && bytes < kMaxBytes; ++i) {
        const qint64 until = qMin(deadline, m_state.writeDeadline.load(std::memory_order_relaxed));
        if (until != kNoDeadline && monotonicMs() >= until)
            break;
        QByteArray json;
        const Serialised serialised = serialise(events.at(i), maxEventBytes, &json);
        if (serialised == Serialised::Threw) {
            outcomes[i] = BatchOutcome::EventError;
            continue;
        }
        if (serialised == Serialised::TooLarge) {
            outcomes[i] = BatchOutcome::TooLarge;
            continue;
        }
        bytes += json.size();
        learnSize(m_state, json.size());
        if (!m_state.quota->admits(json.size())) {
            outcomes[i] = BatchOutcome::TooLarge;
            continue;
        }
        const Outcome outcome = writer.stage(json);
        outcomes[i] = outcomeOf(outcome);
        if (outcome == Outcome::Written) {
            staged.append(i);
            stagedBytes.append(json.size());
        }
    }
    QVector<Outcome> committed;
    writer.commit(
        &committed, qMin(deadline, m_state.writeDeadline.load(std::memory_order_relaxed)));
    QVector<qint64> writtenSizes;
    for (int k = 0; k < staged.size(); ++k) {
        const BatchOutcome outcome
            = outcomeOf(k < committed.size() ? committed.at(k) : Outcome::WriteError);
        outcomes[staged.at(k)] = outcome;
        if (outcome == BatchOutcome::Written)
            writtenSizes.append(stagedBytes.at(k));
    }
    if (!writtenSizes.isEmpty())
        m_state.quota->added(m_storeDir, dayNameOf(QDate::currentDate()), writtenSizes,
            m_state.writer.storeDescriptor(m_storeDir));
    return outcomes;
}

bool RecorderBatch::takeStoreWarning()
{
    return m_state.writer.takeWarning();
}

void countOutcomes(RecorderState &state, const QVector<BatchOutcome> &outcomes)
{
    for (const BatchOutcome outcome : outcomes) {
        switch (outcome) {
        case BatchOutcome::Written:
            state.written.ref();
            break;
        case BatchOutcome::WriteError:
            state.droppedWriteError.ref();
            break;
        case BatchOutcome::UnsafeDirectory:
            state.droppedUnsafeDirectory.ref();
            break;
        case BatchOutcome::TooLarge:
            state.droppedTooLarge.ref();
            break;
        case BatchOutcome::EventError:
            state.droppedEventError.ref();
            break;
        case BatchOutcome::Requeue:
            break;
        }
    }
}

void logDrops(RecorderState &state, const QVector<BatchOutcome> &outcomes)
{
    if (outcomes.contains(BatchOutcome::TooLarge))
        logOnce(state.tooLargeLogged, "events dropped: larger than the limit of %lld bytes",
            state.quota->limits().maxEventBytes);
    const qint64 failed = outcomes.count(BatchOutcome::EventError);
    if (failed > 0)
        logOnce(state.eventErrorLogged,
            "%lld events dropped: their toJsonObject() threw an exception", failed);
}

void logOnce(std::atomic<bool> &logged, const char *text, qint64 number)
{
    if (!logged.load(std::memory_order_relaxed) && !logged.exchange(true))
        qCWarning(lcRecorder, text, static_cast<long long>(number));
}

} // namespace BrivonPrivate
