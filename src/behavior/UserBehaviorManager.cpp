// SPDX-License-Identifier: LGPL-2.1-or-later
#include "UserBehaviorManager.h"

#include <QMutexLocker>

// Creates a manager's recorder on the first request and hands out the same pointer afterwards.
// Both getters lock the static mutex before calling ensureInterface(), which takes no lock itself,
// so concurrent first calls cannot make two recorders.
UserBehaviorManager *UserBehaviorManager::m_pInstance = nullptr;
QMutex UserBehaviorManager::m_mutex;

UserBehaviorManager::UserBehaviorManager()
    : QObject(nullptr)
    , m_pInterface(nullptr)
{
}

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
    if (!m_pInterface)
        m_pInterface = new UserBehaviorInterface();
    return m_pInterface;
}

UserBehaviorInterface *UserBehaviorManager::getInterface()
{
    QMutexLocker locker(&m_mutex);
    UserBehaviorInterface *recorder = ensureInterface();
    // A recorder first made through getCommonInterface() has no running thread yet, so the check
    // belongs here and not in the creation step.
    if (!recorder->isRunning())
        recorder->start(QThread::InheritPriority);
    return recorder;
}

UserBehaviorInterface *UserBehaviorManager::getCommonInterface()
{
    QMutexLocker locker(&m_mutex);
    return ensureInterface();
}
