// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef BRIVON_STOREDURABILITY_P_H
#define BRIVON_STOREDURABILITY_P_H

#include <QByteArray>
#include <QtGlobal>

#include <memory>
#include <vector>

// When the store's events reach the disk. Events are named without waiting for
// it (a sync of the file system waits for every other program's dirty pages too);
// a checkpoint thread makes them durable behind the writer and moves a marker
// forward: "every event named before this time is on disk". The marker itself is
// on disk before the first event it covers is named, so after a crash the next
// start knows from where on an event may be empty or cut, checks those and
// removes what is not complete JSON.
namespace BrivonPrivate {

enum class Durability {
    Checkpoint, // named at once; synced and checkpointed in the background
    SyncfsPerGroup, // one syncfs per group, then named
    ConcurrentFdatasync, // the group's files fdatasync'd at once, then named
};

// fdatasync of every descriptor, issued from several threads at once so that the
// file system can take them into one journal commit. False when one failed.
bool syncDataConcurrently(const std::vector<int> &fds);

// The start-up part: sweeps the staging directory of stale temporaries and reads
// the markers of writers that are gone, checking their events after the marker
// (removed when not complete JSON). Returns the newest event name any writer
// recorded up to notAfter (0 when none), and the number of events removed in
// *removed.
qint64 sweepStaging(int storeFd, int stagingFd, qint64 notAfter, int *removed = nullptr);

// Removes the event files of this user named at since or later (a margin before
// it for local-time steps) that are not complete JSON; their number.
int removeIncompleteEvents(int storeFd, qint64 since);

// The background half of the Checkpoint policy for one store.
class Checkpointer
{
public:
    Checkpointer() = default;
    // Waits for the thread no longer than finish() was told; abandons it after.
    ~Checkpointer();

    // True once started, in this process.
    bool isStarted() const;
    // Starts the thread, which first puts this writer's marker on disk (saying
    // that events named from `since` on may not be durable yet). False when no
    // thread can be had.
    bool start(int storeFd, int stagingFd, qint64 since);

    enum class Admission {
        Covered, // the marker on disk covers the name: name it
        Late, // the marker was not on disk by the deadline
        Unavailable, // no checkpoints: the event must be synced before its name
    };
    // Before an event is named at ms: waits for the marker (no longer than the
    // monotonic deadlineMs) and makes sure it covers ms.
    Admission admit(int storeFd, int stagingFd, qint64 ms, qint64 deadlineMs);
    // An event was named; the thread makes it durable.
    void named(const char *day, const char *file, qint64 ms);
    // Stops the thread after what is named is durable, waiting at most msecs;
    // true when all was durable in time (the marker then says so).
    bool finish(int msecs);

    struct Shared;

private:
    Checkpointer(const Checkpointer &) = delete;
    Checkpointer &operator=(const Checkpointer &) = delete;

    std::shared_ptr<Shared> m_shared;
    qint64 m_pid = 0;
};

} // namespace BrivonPrivate

#endif
