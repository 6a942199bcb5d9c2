// SPDX-License-Identifier: LGPL-2.1-or-later
#include "UserBehaviorManager.h"

#include <QMutexLocker>
#include <QWaitCondition>

UserBehaviorManager *UserBehaviorManager::m_pInstance = nullptr;
QMutex UserBehaviorManager::m_mutex;

namespace {

// Guarded by the manager's mutex: a recorder is being made, and the condition that
// callers arriving meanwhile wait on (without holding the mutex).
bool g_creating = false;
QWaitCondition g_created;

} // namespace

UserBehaviorManager::UserBehaviorManager() : QObject(nullptr), m_pInterface(nullptr) { }

UserBehaviorManager::~UserBehaviorManager()
{
    if (m_pInterface) {
        delete m_pInterface;
        m_pInterface = nullptr;
    }
}

UserBehaviorManager *UserBehaviorManager::getInstance()
{
    static UserBehaviorManager instance;
    m_pInstance = &instance;
    return &instance;
}

UserBehaviorInterface *UserBehaviorManager::ensureInterface()
{
    while (!m_pInterface && g_creating)
        g_created.wait(&m_mutex);
    if (!m_pInterface) {
        // Gathering the common-info record runs commands: the mutex is not held meanwhile.
        g_creating = true;
        m_mutex.unlock();
        UserBehaviorInterface *recorder = new UserBehaviorInterface();
        m_mutex.lock();
        m_pInterface = recorder;
        g_creating = false;
        g_created.wakeAll();
    }
    return m_pInterface;
}

UserBehaviorInterface *UserBehaviorManager::getInterface()
{
    QMutexLocker locker(&m_mutex);
    UserBehaviorInterface *recorder = ensureInterface();
    if (!recorder->isRunning())
        recorder->start(QThread::InheritPriority);
    return recorder;
}

UserBehaviorInterface *UserBehaviorManager::getCommonInterface()
{
    QMutexLocker locker(&m_mutex);
    return ensureInterface();
}
