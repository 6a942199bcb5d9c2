// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef BRIVON_RECORDERBATCH_P_H
#define BRIVON_RECORDERBATCH_P_H

#include <QString>
#include <QVector>

#include <atomic>
#include <limits>

class UsrBehv_Event;

namespace BrivonPrivate {

struct RecorderState;

// What became of one event of a batch.
enum class BatchOutcome {
    Written, // named in the store
    WriteError, // dropped: the store or its day could not be written
    UnsafeDirectory, // dropped: a directory of the store is not this user's
    TooLarge, // dropped: over the store's limit for one event
    EventError, // dropped: its toJsonObject() threw
    Requeue, // not reached (deadline, the batch's byte budget): back to the queue
};

// The writing half of a recorder: serialises a batch of events, stages and commits
// them into one store with the state's writer, limits and size estimate. It knows
// no queue and no thread, and neither deletes nor counts the events; the caller
// holds the state's writerMutex for the object's life.
class RecorderBatch
{
public:
    // A batch takes at most this many events, or (once reached) bytes, from the queue.
    static constexpr int kMaxEvents = 1024;
    static constexpr qint64 kMaxBytes = 8 * 1024 * 1024;
    static constexpr qint64 kNoDeadline = std::numeric_limits<qint64>::max();

    RecorderBatch(RecorderState &state, const QString &storeDir);

    // Brings the store within its limits before the first write into it: by a walk
    // when it is first used, then by the running total of what was written.
    void prepareLimits();

    // One outcome per event, in order. Nothing is serialised once the monotonic
    // deadline (or the state's teardown deadline) has passed or the batch's bytes
    // reached kMaxBytes: from there on every event is Requeue.
    QVector<BatchOutcome> writeBatch(const QVector<UsrBehv_Event *> &events, qint64 deadline);

    // True once after the store or a day directory became unusable: the caller
    // prints the warning, outside the writer's lock.
    bool takeStoreWarning();

private:
    RecorderState &m_state;
    QString m_storeDir;
};

// Counts every outcome but Requeue into the state's counters.
void countOutcomes(RecorderState &state, const QVector<BatchOutcome> &outcomes);
// Logs each cause of a drop once per recorder.
void logDrops(RecorderState &state, const QVector<BatchOutcome> &outcomes);

// Logs text (with one number) the first time only; costs a load after that.
void logOnce(std::atomic<bool> &logged, const char *text, qint64 number);

} // namespace BrivonPrivate

#endif
