/*
 * Maps recorder addresses to heap-allocated state and counts how many of those recorders do not
 * record. attach and detach change the map and the count together under g_mutex, while anyOff
 * reads the count without the lock. find hands out a pointer the registry still owns, so it is
 * valid only until that recorder is detached or attached again.
 */
#include "recorderextras_p.h"

#include <QAtomicInt>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>

namespace {

// Neither is ever destroyed: the manager, a static itself, destroys its recorder
// after statics made later than it are gone.
QBasicMutex g_mutex;
QBasicAtomicInt g_offCount = Q_BASIC_ATOMIC_INITIALIZER(0);

QHash<const void *, BrivonRecorderExtras::Extras *> &registry()
{
    static auto *extras = new QHash<const void *, BrivonRecorderExtras::Extras *>;
    return *extras;
}

} // namespace

namespace BrivonRecorderExtras {

Extras *attach(const void *recorder, bool recordingOn, const StoreLimits &limits)
{
    auto *extras = new Extras(recordingOn, limits);
    QMutexLocker locker(&g_mutex);
    // take returns null for an unknown recorder; a replaced entry must give back its share of the
    // count, or anyOff would stay true.
    if (Extras *old = registry().take(recorder)) {
        if (!old->recording)
            g_offCount.deref();
        delete old;
    }
    registry().insert(recorder, extras);
    if (!recordingOn)
        g_offCount.ref();
    return extras;
}

Extras *find(const void *recorder)
{
    QMutexLocker locker(&g_mutex);
    return registry().value(recorder, nullptr);
}

void detach(const void *recorder)
{
    QMutexLocker locker(&g_mutex);
    Extras *extras = registry().take(recorder);
    if (extras && !extras->recording)
        g_offCount.deref();
    delete extras;
}

bool anyOff()
{
    return g_offCount.loadAcquire() != 0;
}

} // namespace BrivonRecorderExtras
