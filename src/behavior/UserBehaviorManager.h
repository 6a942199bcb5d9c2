#ifndef BRIVON_USERBEHAVIORMANAGER_H
#define BRIVON_USERBEHAVIORMANAGER_H

#include "brivon_usr_behavior_export.h"

#include "BrivonCommonSetting.h"
#include "BrivonUserBehavior.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QThread>
#include <QWaitCondition>

// Base of every behaviour event. Hosts derive their event classes from it and
// push them into the recorder, which writes each one and then destroys it.
class BRIVON_USR_BEHAVIOR_EXPORT UsrBehv_Event
{
public:
    // The event's content, as written into its event file.
    virtual QJsonObject toJsonObject() const = 0;
    // Reads an event back from the object of an event file; the recorder never calls it.
    virtual bool fromJsonObject(const QJsonObject &object) = 0;
    // Declared after the two operations above: hosts rely on that slot order.
    virtual ~UsrBehv_Event();

    // Writes the event's JSON as indented UTF-8 text into the file (mode 0666).
    bool saveToEventFile(const QString &fileName) const;

    // Free for the host's event classes; the library neither sets nor reads them.
    QString m_eventId;
    QString m_eventName;
    QString m_eventTime;
};

// The recorder as hosts see it.
class BRIVON_USR_BEHAVIOR_EXPORT IUserBehaviorInterface
{
public:
    virtual ~IUserBehaviorInterface();

    // Queues one event for writing; the recorder takes ownership. A null event is ignored.
    virtual void pushEvent(UsrBehv_Event *event) = 0;
    virtual QString &getStoreDataDir() = 0;
    virtual QString &getClUsrBhvExecFilePath() = 0;
    virtual BrivonUserBehavior *getUserBehavior() = 0;
};

// The behaviour recorder: a thread that writes the pushed events, one at a time
// and in the order pushed, into day directories of the store directory.
class BRIVON_USR_BEHAVIOR_EXPORT UserBehaviorInterface : public IUserBehaviorInterface,
                                                         public QThread
{
public:
    UserBehaviorInterface();
    ~UserBehaviorInterface() override;

    void pushEvent(UsrBehv_Event *event) override;
    QString &getStoreDataDir() override;
    QString &getClUsrBhvExecFilePath() override;
    BrivonUserBehavior *getUserBehavior() override;

    void setStoreDirPath(const QString &path);
    QString generateEventFileName();

    QString getCommonInfoFileName();
    void touchCommonInfoFile();
    QString getCommonInfo(const QString &key);
    void setCommonInfo(const QString &key, const QString &value);

    // The recorder thread's body; public like the recorder's other operations.
    void run() override;

private:
    Q_DISABLE_COPY(UserBehaviorInterface)

    Q_DECL_HIDDEN QString eventFileNameIn(const QString &storeDir);
    Q_DECL_HIDDEN void writeEvent(const UsrBehv_Event *event, const QString &storeDir);
    Q_DECL_HIDDEN void writeCommonInfoFile(const QByteArray &content);

    QList<UsrBehv_Event *> m_eventList;
    bool m_bQuit;
    QMutex m_queueMutex;
    QWaitCondition m_queueCondition;
    QString m_storeDataDir;
    QString m_clUsrBhvExecFilePath;
    BrivonCommonSetting m_commonSetting;
    BrivonUserBehavior *m_pUserBehavior;
};

// The process-wide owner of the one recorder.
class BRIVON_USR_BEHAVIOR_EXPORT UserBehaviorManager : public QObject
{
    Q_OBJECT

public:
    UserBehaviorManager();
    ~UserBehaviorManager() override;

    static UserBehaviorManager *getInstance();

    // The recorder, created on first use, with its thread running.
    UserBehaviorInterface *getInterface();
    // The recorder, created on first use, without starting its thread.
    UserBehaviorInterface *getCommonInterface();

    static UserBehaviorManager *m_pInstance;

private:
    Q_DISABLE_COPY(UserBehaviorManager)

    Q_DECL_HIDDEN UserBehaviorInterface *ensureInterface();

    UserBehaviorInterface *m_pInterface;
    static QMutex m_mutex;
};

#endif
