// SPDX-License-Identifier: LGPL-2.1-or-later
#include "UserBehaviorManager.h"

#include "DeployPathSet.h"
#include "FileUtils.h"
#include "commoninfocollect_p.h"
#include "constants_p.h"
#include "logging_p.h"
#include "storeentry_p.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QMutexLocker>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace {

const char g_storeWarning[] = "Warning: Brivon User behavior directory can not be accessed!";
// A name more than this far ahead of the clock means the clock was set back.
const qint64 g_maxNameLeadMs = 60 * 1000;

// The locks and the name state live here, not in the class, whose data hosts see
// as exactly the documented members.
// Guards the first computation of every recorder's brivon-clUsrBhv path.
QMutex g_execPathMutex;
// Guards g_lastEventTime, the time in the name of the last event file this process named.
QMutex g_nameMutex;
qint64 g_lastEventTime = 0;

void printStoreWarning()
{
    std::fputs(g_storeWarning, stdout);
    std::fflush(stdout);
}

bool isDayDirectoryName(const QString &name)
{
    return name.size() == 10
        && QDate::fromString(name, QStringLiteral("yyyy-MM-dd")).isValid();
}

} // namespace

UserBehaviorInterface::UserBehaviorInterface()
    : m_bQuit(false)
    , m_pUserBehavior(nullptr)
{
    setStoreDirPath(QDir::homePath() + QStringLiteral("/.halvora/brivon-clUsrBhv"));
    const UsrBehv_CommonInfo info = collectCommonInfo(m_commonSetting);
    m_pUserBehavior = new BrivonUserBehavior(info);
}

UserBehaviorInterface::~UserBehaviorInterface()
{
    {
        QMutexLocker locker(&m_queueMutex);
        m_bQuit = true;
        requestInterruption();
        m_queueCondition.wakeAll();
    }
    delete m_pUserBehavior;
    m_pUserBehavior = nullptr;
    quit();
    wait();
    qDeleteAll(m_eventList);
    m_eventList.clear();
}

void UserBehaviorInterface::pushEvent(UsrBehv_Event *event)
{
    if (!event)
        return;
    QMutexLocker locker(&m_queueMutex);
    m_eventList.append(event);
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
        m_clUsrBhvExecFilePath =
            DeployPathSet::brivonAppInstallPath() + QStringLiteral("/usr/bin/brivon-clUsrBhv");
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
    if (!FileUtils::makePath(path))
        printStoreWarning();
    // Writable by everybody as documented; the sticky bit keeps other users from
    // removing or replacing this user's entries.
    ::chmod(path.toUtf8().constData(), 01777);

    BrivonStore::removeStaleTemporaries(path, BrivonPrivate::kStoreTemporaryPrefix);
    const QStringList days = QDir(path).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QString &day : days) {
        if (isDayDirectoryName(day))
            BrivonStore::removeStaleTemporaries(
                QDir(path).filePath(day), BrivonPrivate::kStoreTemporaryPrefix);
    }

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
    return eventFileNameIn(storeDir);
}

QString UserBehaviorInterface::eventFileNameIn(const QString &storeDir)
{
    qint64 time = QDateTime::currentMSecsSinceEpoch();
    {
        // Names never repeat and never go backwards within this process, so that
        // two events of the same millisecond both get written, in write order.
        QMutexLocker locker(&g_nameMutex);
        if (g_lastEventTime >= time && g_lastEventTime - time < g_maxNameLeadMs)
            time = g_lastEventTime + 1;
        g_lastEventTime = time;
    }
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(time);
    const QLocale c = QLocale::c();
    const QString fileName =
        QStringLiteral("event-") + c.toString(when, QStringLiteral("yyyy-MM-dd-hh-mm-ss-zzz"));
    const QString dayDir = QDir(storeDir).filePath(c.toString(when, QStringLiteral("yyyy-MM-dd")));
    if (!BrivonStore::ensureOwnDirectory(dayDir))
        printStoreWarning();
    return QDir(dayDir).filePath(fileName);
}

void UserBehaviorInterface::writeEvent(const UsrBehv_Event *event, const QString &storeDir)
{
    QString target = eventFileNameIn(storeDir);
    // The event is written completely under a temporary name in the day directory and
    // then renamed, so no reader ever sees a partly written event file.
    BrivonStore::TemporaryEntry temporary(
        QFileInfo(target).absolutePath(), BrivonPrivate::kStoreTemporaryPrefix);
    if (!temporary.isOpen() || !event->saveToEventFile(temporary.fileName())) {
        const int error = errno;
        qCWarning(BrivonPrivate::lcRecorder).noquote()
            << "event not written:" << target << std::strerror(error);
        return;
    }
    for (int attempt = 0; attempt < 1000; ++attempt) {
        if (temporary.moveNoReplace(target))
            return;
        if (errno != EEXIST) {
            const int error = errno;
            qCWarning(BrivonPrivate::lcRecorder).noquote()
                << "event not written:" << target << std::strerror(error);
            return;
        }
        // Another writer of this store took the name: the next free millisecond.
        target = eventFileNameIn(storeDir);
    }
}

void UserBehaviorInterface::run()
{
    for (;;) {
        UsrBehv_Event *event = nullptr;
        QString storeDir;
        {
            QMutexLocker locker(&m_queueMutex);
            while (!(m_bQuit && isInterruptionRequested()) && m_eventList.isEmpty())
                m_queueCondition.wait(&m_queueMutex);
            if (m_bQuit && isInterruptionRequested())
                return;
            event = m_eventList.takeFirst();
            storeDir = getStoreDataDir();
        }
        // Written outside the lock: pushEvent never waits for the disk, and a stop
        // request is seen before the next event is taken.
        writeEvent(event, storeDir);
        delete event;
    }
}
