#ifndef BRIVON_USERBEHAVIORMANAGER_H
#define BRIVON_USERBEHAVIORMANAGER_H

#include "brivon_usr_behavior_export.h"

#include "BrivonCommonSetting.h"
#include "BrivonUserBehavior.h"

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

/**
 * What a recorder did with the events pushed into it, since it was created.
 * Every event pushed is counted once: written, or dropped for one reason.
 */
struct UsrBehv_EventCounters
{
    /** Events written into the store under their event names. */
    quint64 written = 0;
    /** Events still queued when the teardown deadline passed, or pushed after
     *  the recorder's destruction began; destroyed unwritten. */
    quint64 droppedAtTeardown = 0;
    /** Events that could not be written: the store or the day directory could
     *  not be made, the file system was full or read-only, a write or sync failed. */
    quint64 droppedWriteError = 0;
    /** Events of a store or day directory that is not this user's own (another
     *  user's directory, a link) and could not be replaced. */
    quint64 droppedUnsafeDirectory = 0;
    /** Events whose JSON is larger than the store's limit for one event
     *  (behavior/MaxEventKiB in ~/.halvora/tolvane.cfg, 1 MiB by default). */
    quint64 droppedTooLarge = 0;
    /** Events pushed while recording is switched off. */
    quint64 droppedRecordingOff = 0;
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
    // A host may also call it on a thread of its own: it returns once the
    // recorder's destruction has begun and the queue is written (or its deadline passed).
    void run() override;

    /**
     * Writes the events queued so far now and waits for them, at most msecs
     * milliseconds (a negative value counts as 0).
     *
     * While the recorder thread runs, the call waits for it; a recorder whose
     * thread was never started (only getCommonInterface()) writes them on the
     * calling thread. Events the deadline leaves stay queued.
     *
     * @return true when the queue was empty, and every event taken from it
     *         finished, within the time.
     */
    bool flush(int msecs);

    /**
     * The counts of events written and dropped (by reason) so far; safe to call
     * from any thread. Each cause of a drop is also logged once on the logging
     * category "brivon.recorder", which is off unless the logging rules enable it.
     */
    UsrBehv_EventCounters eventCounters();

private:
    Q_DISABLE_COPY(UserBehaviorInterface)

    Q_DECL_HIDDEN bool drainBatch(qint64 deadline);
    Q_DECL_HIDDEN void writeCommonInfoFile(const QString &text);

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

    // Called with m_mutex held; releases it while a new recorder gathers its facts.
    Q_DECL_HIDDEN UserBehaviorInterface *ensureInterface();

    UserBehaviorInterface *m_pInterface;
    static QMutex m_mutex;
};

#endif
