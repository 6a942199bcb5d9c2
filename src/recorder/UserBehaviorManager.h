// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef BRIVON_USERBEHAVIORMANAGER_H
#define BRIVON_USERBEHAVIORMANAGER_H

/**
 * \file UserBehaviorManager.h
 * The behaviour recorder: events, the recorder thread and its process-wide owner.
 */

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

/**
 * Base of every behaviour event. Hosts derive their event classes from it and
 * push them into the recorder (IUserBehaviorInterface::pushEvent()), which writes
 * each one into its own file and then destroys it through this class.
 */
class BRIVON_USR_BEHAVIOR_EXPORT UsrBehv_Event
{
public:
    /**
     * The event's content, as written into its event file. Called on the
     * recorder's thread, so it must not touch state that the host changes meanwhile.
     * \return the JSON object of the event; the library adds nothing to it.
     */
    virtual QJsonObject toJsonObject() const = 0;
    /**
     * Reads an event back from the object of an event file; for the host's own
     * use, the library never calls it.
     * \param object the JSON object of an event file.
     * \return whether the object described an event of this class.
     */
    virtual bool fromJsonObject(const QJsonObject &object) = 0;
    // Declared after the two operations above: hosts rely on that slot order.
    /** Destroys the event; the recorder deletes pushed events through this class. */
    virtual ~UsrBehv_Event();

    /**
     * Writes the event's JSON, in the indented form of QJsonDocument (four
     * blanks per level), as UTF-8 into a file, replacing its content; the file
     * has mode 0666 afterwards. A relative name is taken relative to the
     * directory of the running program (FileUtils::getFullPath()).
     * \param fileName the file to write.
     * \return true when the whole text was written, false when the file could not
     *         be written.
     */
    bool saveToEventFile(const QString &fileName) const;

    /// Free for the host's event classes; the library neither sets nor reads it.
    QString m_eventId;
    /// Free for the host's event classes; the library neither sets nor reads it.
    QString m_eventName;
    /// Free for the host's event classes; the library neither sets nor reads it.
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
    /** Events still queued when the teardown deadline passed, in hand when the
     *  writer had to be left behind, or pushed after the recorder's destruction
     *  began (also after the process-wide manager was destroyed at exit);
     *  destroyed unwritten. */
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
    /** Events pushed while the queue was full: it holds at most behavior/MaxQueueEvents
     *  events (100,000 by default) and behavior/MaxQueueMiB MiB (64 by default) by
     *  the estimate of their serialised size, which the recorder thread keeps from
     *  the events it wrote. Destroyed at once. */
    quint64 droppedQueueFull = 0;
    /** Events whose toJsonObject() threw an exception; destroyed unwritten. */
    quint64 droppedEventError = 0;
};

/**
 * The recorder as hosts see it. UserBehaviorManager::getInterface() gives the
 * one recorder of the process; UserBehaviorInterface implements this class.
 */
class BRIVON_USR_BEHAVIOR_EXPORT IUserBehaviorInterface
{
public:
    /** Destroys the whole recorder when deleted through this class. */
    virtual ~IUserBehaviorInterface();

    /**
     * Queues one event for writing and returns at once; the recorder thread
     * writes the events one at a time, in the order pushed. Safe from any thread.
     * It never waits for the disk: a push beyond the queue's bounds destroys the
     * event at once (UsrBehv_EventCounters::droppedQueueFull).
     * \param event the event; the recorder takes ownership and destroys it after
     *        writing, also when it could not be written. A null event is ignored.
     */
    virtual void pushEvent(UsrBehv_Event *event) = 0;
    /**
     * The store directory, by default `~/.halvora/brivon-clUsrBhv`.
     * \return a reference to the recorder's own path.
     */
    virtual QString &getStoreDataDir() = 0;
    /**
     * The path of the product's separate program brivon-clUsrBhv, whose name the
     * store directory bears: the install prefix (DeployPathSet::brivonAppInstallPath())
     * followed by "/usr/bin/brivon-clUsrBhv". The library never runs it.
     * \return a reference to the path, computed on the first call and then kept.
     */
    virtual QString &getClUsrBhvExecFilePath() = 0;
    /**
     * The common-info record gathered when the recorder was created.
     * \return the recorder's object; it stays owned by the recorder.
     */
    virtual BrivonUserBehavior *getUserBehavior() = 0;
};

/**
 * The behaviour recorder: a thread that writes the pushed events, one at a time
 * and in the order pushed, into day directories of the store directory:
 * `<store>/<yyyy-MM-dd>/event-<yyyy-MM-dd-hh-mm-ss-zzz>`, named after the local
 * time of writing. Beside them the store holds the CommonInfo file of key=value
 * lines (getCommonInfo(), setCommonInfo()).
 *
 * Hosts get the one recorder from UserBehaviorManager rather than making their own.
 * Each event file appears complete or not at all (it is written under a
 * temporary name and then renamed); events of the same millisecond get the
 * following milliseconds' names. An event whose file cannot be written is
 * dropped, counted (eventCounters()) and logged on the category
 * "brivon.recorder".
 */
class BRIVON_USR_BEHAVIOR_EXPORT UserBehaviorInterface : public IUserBehaviorInterface,
                                                         public QThread
{
public:
    /**
     * Makes the store directory `~/.halvora/brivon-clUsrBhv` (setStoreDirPath()),
     * which resets its CommonInfo file to "userName=", and gathers the
     * common-info record. Gathering runs external commands (lscpu, udevadm, df
     * and others) and reads or writes the machine UUID files, so it takes as
     * long as those do. The thread is not started.
     */
    UserBehaviorInterface();
    /**
     * Stops the recorder: the queued events are written in push order until the
     * teardown deadline (3 s by default, the key "config/RecorderDrainMsecs" of
     * ~/.halvora/tolvane.cfg); events left then are destroyed unwritten and
     * counted. Returns within the deadline plus 400 ms whatever the disk does:
     * a writer still busy then (a sync that does not return, an event's
     * toJsonObject() that does not end) is left behind, its events in hand
     * counted as dropped; it never touches the destroyed recorder. A recorder
     * whose thread never ran writes its queue on a thread started for it (or,
     * when no thread can be started, on the destroying thread). An event pushed
     * meanwhile is destroyed at once.
     *
     * In a child process forked from a recording host, destroy the recorder
     * through the manager only (as at exit): its QThread is a copy of the
     * parent's thread and cannot be destroyed in the child.
     */
    ~UserBehaviorInterface() override;

    /**
     * Queues one event; see IUserBehaviorInterface::pushEvent(). Events pushed
     * before the thread runs stay queued until it is started.
     * \param event the event, owned by the recorder from now on; null is ignored.
     */
    void pushEvent(UsrBehv_Event *event) override;
    /**
     * The store directory.
     * \return a reference to the path; change it with setStoreDirPath() only.
     */
    QString &getStoreDataDir() override;
    /**
     * The path of the separate program brivon-clUsrBhv; see
     * IUserBehaviorInterface::getClUsrBhvExecFilePath().
     * \return a reference to the path, computed on the first call.
     */
    QString &getClUsrBhvExecFilePath() override;
    /**
     * The common-info record gathered by the constructor.
     * \return the recorder's object, owned by the recorder.
     */
    BrivonUserBehavior *getUserBehavior() override;

    /**
     * Moves the store: the path is taken at once (an event being written uses
     * either the old or the new store throughout), the directory is made with
     * its parents and given mode 01777 (everybody may add entries, only their
     * owners may remove them), and its CommonInfo file is reset to "userName=",
     * which drops every key set before.
     * When the directory cannot be made, prints "Warning: Brivon User behavior
     * directory can not be accessed!" to standard output (no line end) and goes
     * on; the events that cannot be written are counted (eventCounters()).
     * \param path the new store directory.
     */
    void setStoreDirPath(const QString &path);
    /**
     * The path for an event file written now,
     * `<store>/<yyyy-MM-dd>/event-<yyyy-MM-dd-hh-mm-ss-zzz>` in local time. Makes the day
     * directory; when that fails, prints the same warning as setStoreDirPath() to standard output.
     * \return the path; the file itself is not made.
     */
    QString generateEventFileName();

    /** \return the absolute path of the CommonInfo file in the store directory. */
    QString getCommonInfoFileName();
    /**
     * Replaces the whole CommonInfo file with the text "userName=" (no line end).
     * Failures are not reported.
     */
    void touchCommonInfoFile();
    /**
     * Reads one key of the CommonInfo file. A line's key is the text before its
     * first "=", its value the text up to the next "=" (or the line end), both
     * trimmed and stripped of double quotes; keys compare case-sensitively.
     * Safe from any thread.
     * \param key the key, compared as given.
     * \return the value of the first line with that key; empty when there is no
     *         such line, no file, or a file that is not this user's own (a link).
     *         A stored value containing "=" reads back only up to it.
     */
    QString getCommonInfo(const QString &key);
    /**
     * Sets one key of the CommonInfo file: every line with that key becomes
     * "key=value", or one such line is appended, and the file is written anew
     * (UTF-8, mode 0666). The value is written unquoted and unescaped. Failures
     * are not reported. Safe from any thread.
     * \param key the key.
     * \param value the value.
     */
    void setCommonInfo(const QString &key, const QString &value);

    /**
     * The recorder thread's body: starts the writer thread, which writes queued
     * events until the recorder is destroyed, and waits for the stop. Started by
     * UserBehaviorManager::getInterface(); calling it directly blocks the caller
     * until the recorder is destroyed from another thread. When no thread can be
     * started, the events are written on this thread instead.
     *
     * A child process forked from a recording host starts with an empty queue
     * and no writer; its first push starts its own. Events queued before the
     * fork are written by the parent only.
     */
    void run() override;

    /**
     * Writes the events queued so far now and waits for them, at most msecs
     * milliseconds (a negative value counts as 0).
     *
     * While the recorder thread runs, the call waits for it; a recorder whose
     * thread was never started (only getCommonInterface()) writes them on the
     * calling thread. Events the deadline leaves stay queued.
     * \param msecs how long to wait, in milliseconds.
     * \return true when the queue was empty, and every event taken from it
     *         finished, within the time.
     */
    bool flush(int msecs);

    /**
     * The counts of events written and dropped (by reason) so far; safe to call
     * from any thread. Each cause of a drop is also logged once on the logging
     * category "brivon.recorder", which is off unless the logging rules enable it.
     * \return the counts since the recorder was created.
     */
    UsrBehv_EventCounters eventCounters();

private:
    Q_DISABLE_COPY(UserBehaviorInterface)

    Q_DECL_HIDDEN bool drainBatch(qint64 deadline);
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

/**
 * The process-wide owner of the one recorder. Hosts call getInstance() and then
 * getInterface() to record events, or getCommonInterface() for the CommonInfo
 * file and the common-info record alone. The recorder lives until the process
 * exits: then an event being written is finished and the queued events are
 * written until the teardown deadline (see ~UserBehaviorInterface()).
 */
class BRIVON_USR_BEHAVIOR_EXPORT UserBehaviorManager : public QObject
{
    Q_OBJECT

public:
    /** Makes a manager without a recorder; hosts use getInstance() instead. */
    UserBehaviorManager();
    /** Destroys the recorder, if any, waiting for its thread to stop. */
    ~UserBehaviorManager() override;

    /**
     * The single manager, created on the first call; at process exit its
     * recorder is destroyed (as ~UserBehaviorManager() does), the manager object
     * itself is kept. Safe from any thread.
     * \return the manager; m_pInstance is set to it on every call. After the
     *         manager has been destroyed at exit (a host's static destructor
     *         running after it), getInterface() and getCommonInterface() give a
     *         recorder that destroys and counts every event pushed into it.
     */
    static UserBehaviorManager *getInstance();

    /**
     * The recorder, created on first use, with its thread running. The first
     * call blocks while the recorder gathers the common-info record (external
     * commands) and resets the CommonInfo file. Safe from any thread; concurrent
     * first calls make one recorder.
     * \return the recorder, owned by the manager; the same pointer on every call.
     */
    UserBehaviorInterface *getInterface();
    /**
     * The recorder, created on first use as getInterface() does, without
     * starting its thread: pushed events wait until getInterface() is called.
     * \return the recorder, owned by the manager; the same pointer as getInterface().
     */
    UserBehaviorInterface *getCommonInterface();

    /** The single manager; null until getInstance() first runs. Read it through getInstance(). */
    static UserBehaviorManager *m_pInstance;

private:
    Q_DISABLE_COPY(UserBehaviorManager)

    // Called with the manager's lock held; releases it while a new recorder gathers its facts.
    Q_DECL_HIDDEN UserBehaviorInterface *ensureInterface();

    UserBehaviorInterface *m_pInterface;
    static QMutex m_mutex;
};

#endif
