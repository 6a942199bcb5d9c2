// SPDX-License-Identifier: LGPL-2.1-or-later
#include "recorderstate_p.h"

#include <QHash>
#include <QMutexLocker>

namespace {

QMutex g_registryMutex;
QHash<const UserBehaviorInterface *, std::shared_ptr<BrivonPrivate::RecorderState>> g_registry;

} // namespace

namespace BrivonPrivate {

// Replaces an entry left under the same address; holders of the earlier state keep it alive
// through their shared pointers.
std::shared_ptr<RecorderState> createState(const UserBehaviorInterface *recorder)
{
    auto state = std::make_shared<RecorderState>();
    QMutexLocker locker(&g_registryMutex);
    g_registry.insert(recorder, state);
    return state;
}

std::shared_ptr<RecorderState> stateOf(const UserBehaviorInterface *recorder)
{
    QMutexLocker locker(&g_registryMutex);
    // Copies the shared pointer under the lock, so the caller's state outlives a later
    // removeState; an unknown recorder gives an empty pointer.
    return g_registry.value(recorder);
}

void removeState(const UserBehaviorInterface *recorder)
{
    QMutexLocker locker(&g_registryMutex);
    g_registry.remove(recorder);
}

} // namespace BrivonPrivate
