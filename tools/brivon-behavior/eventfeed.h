// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef BRIVON_BEHAVIOR_EVENTFEED_H
#define BRIVON_BEHAVIOR_EVENTFEED_H

#include "store.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>

#include <cstdint>
#include <map>

class EventPrinter;

// The live feed of events --follow: the selected events of the store, then each
// event as it is written, told by inotify (no polling). It follows new day
// directories, day directories that a prune removed and a store that was removed
// and made again; while there is no store it watches the nearest directory above.
class EventFeed
{
public:
    // Days from fromDay on; only events named after `after` (when not empty).
    EventFeed(const QString &storeDir, const QString &fromDay, const QByteArray &after,
        EventPrinter *printer);
    ~EventFeed();
    EventFeed(const EventFeed &) = delete;
    EventFeed &operator=(const EventFeed &) = delete;

    // Runs until the output fails or inotify cannot be used; the exit status then.
    int run();

private:
    int watch(int fd, uint32_t mask);
    void arm();
    void disarm();
    void scanStore();
    void addDay(int storeFd, const QString &day);
    void reportDay(const QString &day, const QString &reason);
    void scanDay(const QString &day, int dayFd);
    // A day directory opened for a moment; no directory is kept open, since an
    // open one would hold back the notice of its removal.
    int openDay(const QString &day);
    void showEvent(const QString &day, int dayFd, const QByteArray &name, bool written);
    // Watched: yesterday and later, and the newest day whatever the clock says.
    bool keepsWatching(const QString &day, const QString &newest) const;
    void dropOldDays();
    // Handles what inotify read; true when the store must be scanned again.
    bool handle(const char *buffer, qint64 size, bool *rearm);

    QString m_storeDir;
    QString m_fromDay;
    // Days before it are no longer watched and not scanned again.
    QString m_scanFloor;
    QByteArray m_after;
    EventPrinter *m_printer;
    int m_inotify = -1;
    int m_storeWatch = -1;
    int m_ancestorWatch = -1;
    // The watched day directories, by name, with their watches.
    std::map<QString, int> m_days;
    // The directories opened while one read of inotify is handled.
    BrivonPrivate::UniqueFd m_openStore;
    std::map<QString, BrivonPrivate::UniqueFd> m_openDays;
    QHash<int, QString> m_dayOfWatch;
    // Per day, the names shown or left out for good, so that no event goes out
    // twice however often a directory is scanned again.
    QHash<QString, QSet<QByteArray>> m_done;
    // Names that were no JSON yet: a writer that writes in place may finish them.
    QHash<QString, QSet<QByteArray>> m_unfinished;
    QSet<QString> m_reportedDays;
    QString m_reportedProblem;
    QString m_watchProblem;
    bool m_outputFailed = false;
};

#endif
