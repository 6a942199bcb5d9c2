// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef BRIVON_STORECLOCK_P_H
#define BRIVON_STORECLOCK_P_H

#include "storeledger_p.h"

#include <QByteArray>
#include <QDate>

// Which "now" the age limit may count from. The wall clock can be stepped by
// days or years (a dead RTC battery, a wrong NTP answer, a user's test), and a
// prune that trusts it removes the person's history. The boot clock cannot be
// stepped, so within one boot the last trusted wall time plus the boot clock's
// progress since bounds how far the wall clock may have moved: a clock ahead of
// that is not believed, a clock behind it is (it only keeps more). At a boot's
// first start a clock far ahead of the newest day in the store is not believed
// either: ages count from that day.
namespace BrivonPrivate::StoreClock {

// A wall clock ahead of what the anchor allows by more than this is stepped.
constexpr qint64 toleranceSec = 60 * 60;

struct Judgement
{
    qint64 trustedSec = 0; // the time ages count from
    qint64 aheadSec = 0; // how far the wall clock is ahead of it (0: believed)
};

// The pure rule. storeNewestSec is a time within the newest day the store holds
// events of (0 when it holds none); *next is the anchor to keep.
Judgement judge(const StoreLedger::ClockAnchor &anchor, const QByteArray &bootId, qint64 bootNs,
    qint64 wallSec, qint64 storeNewestSec, StoreLedger::ClockAnchor *next);

// This boot's id (/proc/sys/kernel/random/boot_id) and clock.
QByteArray bootId();
qint64 bootNs();

// The local calendar day of a time, and the first second of a local day.
QDate localDay(qint64 sec);
qint64 dayStart(const QDate &day);

} // namespace BrivonPrivate::StoreClock

#endif
