// SPDX-License-Identifier: LGPL-2.1-or-later
#include "eventfeed.h"

#include "cli.h"
#include "eventname_p.h"
#include "eventprint.h"
#include "eventselect.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <sys/inotify.h>
#include <unistd.h>

namespace {

const uint32_t g_storeMask = IN_CREATE | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
// Event files arrive by rename from the recorder's temporaries; a writer that
// writes in place is done when it closes the file.
const uint32_t g_dayMask
    = IN_MOVED_TO | IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
// Anything that may make the store usable: an entry made, removed or changed.
const uint32_t g_ancestorMask = IN_CREATE | IN_MOVED_TO | IN_DELETE | IN_MOVED_FROM | IN_ATTRIB
    | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

QString dayName(const QDate &date)
{
    return BrivonPrivate::dayNameOf(date);
}

QString errorText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

EventFeed::EventFeed(
    const QString &storeDir, const QString &fromDay, const QByteArray &after, EventPrinter *printer)
    : m_storeDir(storeDir)
    , m_fromDay(fromDay)
    , m_scanFloor(fromDay)
    , m_after(after)
    , m_printer(printer)
{ }

EventFeed::~EventFeed()
{
    disarm();
    if (m_inotify >= 0)
        ::close(m_inotify);
}

int EventFeed::run()
{
    m_inotify = ::inotify_init1(IN_CLOEXEC);
    if (m_inotify < 0) {
        Cli::message(QStringLiteral("cannot watch the store: %1").arg(errorText()));
        return 1;
    }
    // Room for many events at once; inotify never splits one.
    alignas(struct inotify_event) static char buffer[256 * 1024];
    bool rearm = true;
    bool rescan = false;
    while (!m_outputFailed && m_watchProblem.isEmpty()) {
        if (rearm)
            arm();
        else if (rescan)
            scanStore();
        if (m_outputFailed || !m_watchProblem.isEmpty())
            break;
        const ssize_t n = ::read(m_inotify, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            rearm = rescan = false;
            continue;
        }
        if (n <= 0) {
            m_watchProblem = errorText();
            break;
        }
        rearm = false;
        rescan = handle(buffer, n, &rearm);
    }
    if (m_outputFailed)
        Cli::message(QStringLiteral("cannot write standard output"));
    else
        Cli::message(QStringLiteral("cannot watch the store: %1").arg(m_watchProblem));
    return 1;
}

int EventFeed::watch(int fd, uint32_t mask)
{
    // Through the descriptor, so that the watch is on the very directory checked.
    const QByteArray path = "/proc/self/fd/" + QByteArray::number(fd);
    const int wd = ::inotify_add_watch(m_inotify, path.constData(), mask);
    if (wd < 0)
        m_watchProblem = errorText();
    return wd;
}

void EventFeed::arm()
{
    disarm();
    for (;;) {
        QString reason;
        BrivonPrivate::UniqueFd store;
        if (Store::openStore(m_storeDir, &store, &reason) == Store::Outcome::Opened) {
            m_storeWatch = watch(store.get(), g_storeMask);
            if (m_storeWatch < 0)
                return;
            m_reportedProblem.clear();
            store = BrivonPrivate::UniqueFd();
            // A store made again holds none of the days watched before: its days
            // are all new to the feed, from the first day asked for (the names
            // already shown still keep their days from being shown twice).
            m_scanFloor = m_fromDay;
            scanStore();
            return;
        }
        if (!reason.isEmpty() && reason != m_reportedProblem) {
            Cli::message(QStringLiteral("the store %1 cannot be used: %2; waiting for it")
                             .arg(m_storeDir, reason));
            m_reportedProblem = reason;
        }
        QString above = QFileInfo(m_storeDir).path();
        while (!QFileInfo(above).isDir() && above != QLatin1String("/"))
            above = QFileInfo(above).path();
        m_ancestorWatch
            = ::inotify_add_watch(m_inotify, QFile::encodeName(above).constData(), g_ancestorMask);
        if (m_ancestorWatch < 0) {
            m_watchProblem = QStringLiteral("%1: %2").arg(above, errorText());
            return;
        }
        // Made meanwhile? Then watch the store itself after all.
        BrivonPrivate::UniqueFd again;
        if (Store::openStore(m_storeDir, &again, &reason) != Store::Outcome::Opened)
            return;
        disarm();
    }
}

void EventFeed::disarm()
{
    for (const auto &entry : m_days)
        ::inotify_rm_watch(m_inotify, entry.second);
    m_days.clear();
    m_dayOfWatch.clear();
    if (m_storeWatch >= 0)
        ::inotify_rm_watch(m_inotify, m_storeWatch);
    if (m_ancestorWatch >= 0)
        ::inotify_rm_watch(m_inotify, m_ancestorWatch);
    m_storeWatch = m_ancestorWatch = -1;
}

void EventFeed::scanStore()
{
    BrivonPrivate::UniqueFd store;
    QString reason;
    if (m_storeWatch < 0 || Store::openStore(m_storeDir, &store, &reason) != Store::Outcome::Opened)
        return;
    const QStringList days = Store::dayNames(store.get());
    const QString newest = days.isEmpty() ? QString() : days.last();
    for (const QString &day : days) {
        if (day < m_fromDay || m_outputFailed)
            continue;
        if (m_days.count(day) || (day >= m_scanFloor && keepsWatching(day, newest))) {
            addDay(store.get(), day);
        } else if (day >= m_scanFloor) {
            // Past days are shown once and not watched.
            BrivonPrivate::UniqueFd dir;
            if (Store::openDay(store.get(), day, &dir, &reason) == Store::Outcome::Opened)
                scanDay(day, dir.get());
            else if (!reason.isEmpty())
                reportDay(day, reason);
        }
    }
    dropOldDays();
}

void EventFeed::addDay(int storeFd, const QString &day)
{
    BrivonPrivate::UniqueFd dir;
    QString reason;
    if (Store::openDay(storeFd, day, &dir, &reason) != Store::Outcome::Opened) {
        if (!reason.isEmpty())
            reportDay(day, reason);
        return;
    }
    if (!m_days.count(day)) {
        const int wd = watch(dir.get(), g_dayMask);
        if (wd < 0)
            return;
        m_dayOfWatch.insert(wd, day);
        m_days[day] = wd;
    }
    scanDay(day, dir.get());
}

int EventFeed::openDay(const QString &day)
{
    const auto open = m_openDays.find(day);
    if (open != m_openDays.end())
        return open->second.get();
    QString reason;
    if (!m_openStore.isOpen()
        && Store::openStore(m_storeDir, &m_openStore, &reason) != Store::Outcome::Opened)
        return -1;
    BrivonPrivate::UniqueFd dir;
    if (Store::openDay(m_openStore.get(), day, &dir, &reason) != Store::Outcome::Opened)
        return -1;
    const int fd = dir.get();
    m_openDays[day] = std::move(dir);
    return fd;
}

void EventFeed::reportDay(const QString &day, const QString &reason)
{
    if (m_reportedDays.contains(day))
        return;
    m_reportedDays.insert(day);
    Cli::message(QStringLiteral("%1/%2: %3, left out").arg(m_storeDir, day, reason));
}

void EventFeed::scanDay(const QString &day, int dayFd)
{
    for (const QByteArray &name : Store::eventNames(dayFd)) {
        if (m_outputFailed)
            return;
        showEvent(day, dayFd, name, false);
    }
}

void EventFeed::showEvent(const QString &day, int dayFd, const QByteArray &name, bool written)
{
    if (!m_after.isEmpty() && name <= m_after)
        return;
    QSet<QByteArray> &done = m_done[day];
    if (done.contains(name))
        return;
    QSet<QByteArray> &unfinished = m_unfinished[day];
    // Named once already; looked at again when its writer closes it.
    if (!written && unfinished.contains(name))
        return;
    switch (m_printer->show(dayFd, m_storeDir + QLatin1Char('/') + day, name)) {
    case EventPrinter::Result::NotJson:
        unfinished.insert(name);
        return;
    case EventPrinter::Result::OutputFailed:
        m_outputFailed = true;
        return;
    default:
        break;
    }
    unfinished.remove(name);
    done.insert(name);
}

bool EventFeed::keepsWatching(const QString &day, const QString &newest) const
{
    return day >= dayName(QDate::currentDate().addDays(-1)) || day >= newest;
}

void EventFeed::dropOldDays()
{
    if (m_days.empty())
        return;
    const QString newest = m_days.rbegin()->first;
    for (auto it = m_days.begin(); it != m_days.end();) {
        if (keepsWatching(it->first, newest)) {
            ++it;
            continue;
        }
        ::inotify_rm_watch(m_inotify, it->second);
        m_dayOfWatch.remove(it->second);
        m_done.remove(it->first);
        m_unfinished.remove(it->first);
        it = m_days.erase(it);
    }
    // A day no longer watched is not scanned again, so none of its events is
    // shown twice.
    if (!m_days.empty() && m_days.begin()->first > m_scanFloor)
        m_scanFloor = m_days.begin()->first;
    for (const QString &day : m_done.keys()) {
        if (day < m_scanFloor && !m_days.count(day)) {
            m_done.remove(day);
            m_unfinished.remove(day);
        }
    }
}

bool EventFeed::handle(const char *buffer, qint64 size, bool *rearm)
{
    bool rescan = false;
    for (qint64 at = 0; at < size;) {
        const auto *event = reinterpret_cast<const struct inotify_event *>(buffer + at);
        at += qint64(sizeof(struct inotify_event)) + event->len;
        const QString name = event->len ? QString::fromLatin1(event->name) : QString();
        if (event->mask & IN_Q_OVERFLOW) {
            rescan = true;
        } else if (event->wd == m_ancestorWatch) {
            *rearm = true;
        } else if (event->wd == m_storeWatch) {
            if (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) {
                *rearm = true;
            } else if (!*rearm && EventSelect::isDay(name) && name >= m_fromDay
                && !m_days.count(name)) {
                if (!m_openStore.isOpen()) {
                    QString reason;
                    Store::openStore(m_storeDir, &m_openStore, &reason);
                }
                if (m_openStore.isOpen()) {
                    addDay(m_openStore.get(), name);
                    dropOldDays();
                }
            }
        } else if (m_dayOfWatch.contains(event->wd)) {
            const QString day = m_dayOfWatch.value(event->wd);
            if (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) {
                // Removed by a prune, or moved away: a new one of that name is
                // picked up from the store's watch.
                ::inotify_rm_watch(m_inotify, event->wd);
                m_dayOfWatch.remove(event->wd);
                const auto entry = m_days.find(day);
                if (entry != m_days.end() && entry->second == event->wd)
                    m_days.erase(entry);
                m_openDays.erase(day);
            } else if (name.startsWith(QLatin1String("event-")) && !*rearm) {
                const int fd = openDay(day);
                if (fd >= 0)
                    showEvent(day, fd, name.toLatin1(), true);
            }
        }
        if (m_outputFailed || !m_watchProblem.isEmpty())
            break;
    }
    m_openDays.clear();
    m_openStore = BrivonPrivate::UniqueFd();
    return rescan;
}
