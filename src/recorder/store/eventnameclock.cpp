// SPDX-License-Identifier: LGPL-2.1-or-later
#include "eventnameclock_p.h"

#include <ctime>

namespace {

// Smaller steps of the wall clock against the monotonic one are adjustments, not a clock set back.
const qint64 g_jumpThresholdMs = 1000;
// Names further ahead of the wall clock than this were made under a wrong clock;
// once it is right again, names follow it rather than stay in the future.
const qint64 g_farAheadMs = 24 * 60 * 60 * 1000;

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
    if (m_last - wallMs > g_farAheadMs) {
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
