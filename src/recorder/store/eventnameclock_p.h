// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef BRIVON_EVENTNAMECLOCK_P_H
#define BRIVON_EVENTNAMECLOCK_P_H

#include <QtGlobal>

namespace BrivonPrivate {

// The time in event file names, in milliseconds since the epoch. Names never
// repeat and never go backwards: under load they run ahead of the wall clock,
// one millisecond per event, and come back to it as soon as it overtakes them.
// A wall clock set back (seen as a drop of the wall clock against the monotonic
// clock) does not pull the names back either: they then follow the monotonic
// clock from where they were until the wall clock has caught up. Only names more
// than a day ahead of the wall clock (a clock that was wrong by days) give way:
// the next name is the wall clock's again, so push order holds within a process
// except across such a step.
class EventNameClock
{
public:
    // The next name's time, given the wall clock and the monotonic clock now.
    qint64 next(qint64 wallMs, qint64 monotonicMs);
    // Makes every later name lie after ms (the newest name already in a store).
    void raiseTo(qint64 ms);
    qint64 last() const { return m_last; }

private:
    qint64 m_last = 0;
    qint64 m_lastMonotonic = 0;
    // Wall clock minus monotonic clock at the last name; a drop means the clock was set back.
    qint64 m_offset = 0;
    bool m_started = false;
    // While set, names follow the monotonic clock from m_anchorName at m_anchorMonotonic.
    bool m_following = false;
    qint64 m_anchorName = 0;
    qint64 m_anchorMonotonic = 0;
};

// The clocks the names are made from, in milliseconds.
qint64 monotonicMs();
qint64 wallMs();

} // namespace BrivonPrivate

#endif
