// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef BRIVON_EVENTNAMECLOCK_P_H
#define BRIVON_EVENTNAMECLOCK_P_H

#include "eventname_p.h"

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

// A name further ahead of the wall clock than this is a wrong clock's, not a
// burst's: later names do not follow it.
constexpr qint64 kNameFarAheadMs = 24 * 60 * 60 * 1000;

// The process's one name clock: names are unique within the process, across every
// recorder and store. Thread-safe, and safe across a fork.
// The next event's name, and its time in *ms.
EventName nextEventName(qint64 *ms);
// Makes every later name lie after ms (the newest name a store's writers
// recorded), unless ms is more than kNameFarAheadMs ahead of the wall clock.
void raiseEventNames(qint64 ms);
// The time the next name will have at the least, without taking it.
qint64 earliestNextEventMs();

} // namespace BrivonPrivate

#endif
