// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef BRIVON_STORELIMITS_P_H
#define BRIVON_STORELIMITS_P_H

#include <QString>
#include <QVariant>

class BrivonCommonSetting;

namespace BrivonPrivate {

// The limits the recorder keeps its store within, as the shared settings file
// sets them ([behavior] section of ~/.halvora/tolvane.cfg).
struct StoreLimits
{
    qint64 maxStoreBytes = 256ll << 20; // all event files together
    int maxAgeDays = 90; // a day directory older than this goes
    qint64 maxEventBytes = 1ll << 20; // one event's JSON; larger ones are dropped
};

} // namespace BrivonPrivate

namespace BrivonPrivate::StoreLimitsSetting {

extern const char *const maxStoreKey; // "behavior/MaxStoreMiB"
extern const char *const maxAgeKey; // "behavior/MaxAgeDays"
extern const char *const maxEventKey; // "behavior/MaxEventKiB"

// The limits from the three settings values; a value that is not a whole number
// within its bounds leaves that limit at its default.
StoreLimits fromValues(const QVariant &storeMiB, const QVariant &ageDays, const QVariant &eventKiB);

// The limits in force for this user.
StoreLimits read(BrivonCommonSetting &setting);

// The recorder's queue: at most this many events, and this many bytes by the
// estimate of their serialised size; a push beyond either is dropped.
struct QueueLimits
{
    qint64 maxEvents = 100000;
    qint64 maxBytes = 64ll << 20;
};
extern const char *const maxQueueEventsKey; // "behavior/MaxQueueEvents"
extern const char *const maxQueueMiBKey; // "behavior/MaxQueueMiB"
QueueLimits readQueue(BrivonCommonSetting &setting);

} // namespace BrivonPrivate::StoreLimitsSetting

#endif
