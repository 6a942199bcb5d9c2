#include "UserBehaviorManager.h"

#include "DeployPathSet.h"
#include "FileUtils.h"
#include "commoninfocollect_p.h"
#include "homedir_p.h"
#include "recorderextras_p.h"
#include "recordingswitch_p.h"
#include "storeentry_p.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QMutexLocker>

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>

namespace {

const char g_storeWarning[] = "Warning: Brivon User behavior directory can not be accessed!";
// Temporaries of event files and of the common-info file carry this prefix after a dot,
// so that no reader of the store takes them for events.
const QString g_temporaryPrefix = QStringLiteral("partial-");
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
    return name.size() == 10 && QDate::fromString(name, QStringLiteral("yyyy-MM-dd")).isValid();
}

// Brings a store within its limits before the recorder thread first writes into
// it; from then on the running total keeps it there.
void prepareStore(BrivonRecorderExtras::Extras *extras, const QString &storeDir)
{
    if (!extras->recording || extras->preparedStore == storeDir)
        return;
    extras->quota.prepare(storeDir);
    extras->preparedStore = storeDir;
}

} // namespace

UserBehaviorInterface::UserBehaviorInterface() : m_bQuit(false), m_pUserBehavior(nullptr)
{
    const bool recording
        = BrivonRecordingSwitch::decide(BrivonRecordingSwitch::gather(m_commonSetting)).enabled;
    BrivonRecorderExtras::attach(this, recording, BrivonStoreLimits::read(m_commonSetting));
    setStoreDirPath(BrivonHome::homePath() + QStringLiteral("/.halvora/brivon-clUsrBhv"));
    // Not recording, the machine is not asked anything: no child process, no
    // machine-UUID store written, no privileged front end.
    const UsrBehv_CommonInfo info
        = recording ? collectCommonInfo(m_commonSetting) : UsrBehv_CommonInfo();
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
    BrivonRecorderExtras::detach(this);
}

void UserBehaviorInterface::pushEvent(UsrBehv_Event *event)
{
    if (!event)
        return;
    if (BrivonRecorderExtras::anyOff()) {
        const BrivonRecorderExtras::Extras *extras = BrivonRecorderExtras::find(this);
        if (extras && !extras->recording) {
            delete event;
            return;
        }
    }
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
    const BrivonRecorderExtras::Extras *extras = BrivonRecorderExtras::find(this);
    if (extras && !extras->recording) {
        // The store is left as it is; the common-info lines are kept in memory.
        touchCommonInfoFile();
        return;
    }
    if (!FileUtils::makePath(path))
        printStoreWarning();
    // Writable by everybody as documented; the sticky bit keeps other users from
    // removing or replacing this user's entries.
    ::chmod(path.toUtf8().constData(), 01777);

    BrivonStore::removeStaleTemporaries(path, g_temporaryPrefix);
    const QStringList days
        = QDir(path).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QString &day : days) {
        if (isDayDirectoryName(day))
            BrivonStore::removeStaleTemporaries(QDir(path).filePath(day), g_temporaryPrefix);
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
    const QString fileName
        = QStringLiteral("event-") + c.toString(when, QStringLiteral("yyyy-MM-dd-hh-mm-ss-zzz"));
    const QString dayDir = QDir(storeDir).filePath(c.toString(when, QStringLiteral("yyyy-MM-dd")));
    if (!BrivonStore::ensureOwnDirectory(dayDir))
        printStoreWarning();
    return QDir(dayDir).filePath(fileName);
}

void UserBehaviorInterface::writeEvent(const UsrBehv_Event *event, const QString &storeDir)
{
    BrivonRecorderExtras::Extras *extras = BrivonRecorderExtras::find(this);
    if (!extras)
        return;
    prepareStore(extras, storeDir);
    QString target = eventFileNameIn(storeDir);
    // The event is written completely under a temporary name in the day directory and
    // then renamed, so no reader ever sees a partly written event file.
    BrivonStore::TemporaryEntry temporary(QFileInfo(target).absolutePath(), g_temporaryPrefix);
    if (!temporary.isOpen() || !event->saveToEventFile(temporary.fileName()))
        return;
    const qint64 size = QFileInfo(temporary.fileName()).size();
    if (!extras->quota.admits(size))
        return;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        if (temporary.moveNoReplace(target)) {
            extras->quota.added(storeDir, QFileInfo(target).dir().dirName(), size);
            return;
        }
        if (errno != EEXIST)
            return;
        // Another writer of this store took the name: the next free millisecond.
        target = eventFileNameIn(storeDir);
    }
}

void UserBehaviorInterface::run()
{
    if (BrivonRecorderExtras::Extras *extras = BrivonRecorderExtras::find(this)) {
        QString storeDir;
        {
            QMutexLocker locker(&m_queueMutex);
            storeDir = getStoreDataDir();
        }
        prepareStore(extras, storeDir);
    }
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
