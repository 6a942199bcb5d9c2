// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef BRIVON_RECORDERSTATE_P_H
#define BRIVON_RECORDERSTATE_P_H

#include "storequota_p.h"
#include "storewriter_p.h"

#include <QAtomicInteger>
#include <QMutex>
#include <QWaitCondition>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

class UserBehaviorInterface;

namespace BrivonPrivate {

// The state of a recorder beyond its documented members, kept beside it so that
// the class keeps the layout hosts were built against.
struct RecorderState
{
    // Serialises the store writer; every batch is taken from the queue and written
    // while it is held, so batches reach the store in queue order whichever thread
    // writes them. Taken before the recorder's queue mutex, never after it.
    QMutex writerMutex;
    StoreWriter writer;

    // Guarded by the recorder's queue mutex: events taken from the queue and not yet
    // finished, and the condition flush() waits on for them.
    int inHand = 0;
    QWaitCondition idle;

    // Set when the destruction begins: the monotonic time after which no further
    // event is written.
    std::atomic<bool> tearingDown { false };
    std::atomic<qint64> teardownDeadline { 0 };
    int drainMsecs = 3000;

    // Threads inside run() (the recorder's own or a host's); the destructor waits
    // for them on this mutex of the state, which outlives the recorder for them.
    std::mutex runnerMutex;
    std::condition_variable runnerDone;
    int runners = 0;

    QAtomicInteger<quint64> written;
    QAtomicInteger<quint64> droppedAtTeardown;
    QAtomicInteger<quint64> droppedWriteError;
    QAtomicInteger<quint64> droppedUnsafeDirectory;
    QAtomicInteger<quint64> droppedTooLarge;
    QAtomicInteger<quint64> droppedRecordingOff;

    // Decided once, when the recorder is made; while off the store is not touched
    // and the common-info lines live in commonInfoBytes (under the file's lock).
    bool recording = true;
    std::atomic<bool> tooLargeLogged { false };
    QByteArray commonInfoBytes;
    // The store's limits; used under writerMutex. preparedStore is the store
    // they were last enforced on by a walk.
    std::unique_ptr<StoreQuota::Tracker> quota;
    QString preparedStore;
};

std::shared_ptr<RecorderState> createState(const UserBehaviorInterface *recorder);
std::shared_ptr<RecorderState> stateOf(const UserBehaviorInterface *recorder);
void removeState(const UserBehaviorInterface *recorder);

} // namespace BrivonPrivate

#endif
