// SPDX-License-Identifier: LGPL-2.1-or-later
#include "eventnameclock_p.h"

#include <QMutex>
#include <QMutexLocker>

#include <ctime>
#include <pthread.h>

namespace {

// Smaller steps of the wall clock against the monotonic one are adjustments, not a clock set back.
const qint64 g_jumpThresholdMs = 1000;

} // namespace

namespace BrivonPrivate {

qint64 EventNameClock::next(qint64 wallMs, qint64 monotonicMs)
{
    const qint64 offset = wallMs - monotonicMs;
    if (m_started && offset < m_offset - g_jumpThresholdMs) {
        m_following = true;
        m_anchorName = m_last;
        m_anchorMonotonic = m_lastMonotonic;
    }
    m_offset = offset;
    m_started = true;
    if (m_last - wallMs > kNameFarAheadMs) {
        m_following = false;
        m_last = wallMs - 1;
    }

    qint64 candidate = wallMs;
    if (m_following) {
        const qint64 followed = m_anchorName + (monotonicMs - m_anchorMonotonic);
        if (followed > wallMs)
            candidate = followed;
        else
            m_following = false;
    }
    if (candidate <= m_last)
        candidate = m_last + 1;
    m_last = candidate;
    m_lastMonotonic = monotonicMs;
    return candidate;
}

qint64 monotonicMs()
{
    struct timespec ts;
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

qint64 wallMs()
{
    struct timespec ts;
    ::clock_gettime(CLOCK_REALTIME, &ts);
    return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void EventNameClock::raiseTo(qint64 ms)
{
    if (ms > m_last)
        m_last = ms;
}

} // namespace BrivonPrivate

namespace {

// Names are unique within the process, across every recorder and store.
QMutex g_clockMutex;
BrivonPrivate::EventNameClock g_clock;
// The local time zone is looked up again this often, not for every event.
const qint64 g_timeZoneRefreshMs = 60 * 1000;
qint64 g_lastTimeZoneRefresh = -g_timeZoneRefreshMs;

// A fork copies the name clock's lock as it is: held by a writer thread at that
// moment, it would stay held in the child, whose own writer would then wait for it
// until the teardown deadline. The forking thread takes it across the fork.
void lockClockForFork()
{
    g_clockMutex.lock();
}

void unlockClockAfterFork()
{
    g_clockMutex.unlock();
}

// The clock's lock, with the fork handlers in place before it is first taken.
QMutex *clockMutex()
{
    static const bool forkSafe
        = ::pthread_atfork(lockClockForFork, unlockClockAfterFork, unlockClockAfterFork) == 0;
    Q_UNUSED(forkSafe)
    return &g_clockMutex;
}

} // namespace

namespace BrivonPrivate {

EventName nextEventName(qint64 *ms)
{
    QMutexLocker locker(clockMutex());
    const qint64 mono = monotonicMs();
    if (mono - g_lastTimeZoneRefresh >= g_timeZoneRefreshMs) {
        ::tzset();
        g_lastTimeZoneRefresh = mono;
    }
    *ms = g_clock.next(wallMs(), mono);
    return eventNameAt(*ms);
}

void raiseEventNames(qint64 ms)
{
    if (ms - wallMs() > kNameFarAheadMs)
        return;
    QMutexLocker locker(clockMutex());
    g_clock.raiseTo(ms);
}

qint64 earliestNextEventMs()
{
    const qint64 at = wallMs();
    QMutexLocker locker(clockMutex());
    return g_clock.last() - at <= kNameFarAheadMs ? qMax(at, g_clock.last() + 1) : at;
}

} // namespace BrivonPrivate
