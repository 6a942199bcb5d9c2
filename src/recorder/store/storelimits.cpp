// SPDX-License-Identifier: LGPL-2.1-or-later
#include "storelimits_p.h"

#include "BrivonCommonSetting.h"

namespace {

// A whole number in [low, high], or the fallback.
qint64 boundedNumber(const QVariant &value, qint64 low, qint64 high, qint64 fallback)
{
    bool ok = false;
    // The whole text must be a number: " 12 " gives 12, while "1.5" or "12MB" gives the fallback.
    const qint64 number = value.toString().trimmed().toLongLong(&ok);
    return ok && number >= low && number <= high ? number : fallback;
}

} // namespace

namespace BrivonPrivate::StoreLimitsSetting {

const char *const maxStoreKey = "behavior/MaxStoreMiB";
const char *const maxAgeKey = "behavior/MaxAgeDays";
const char *const maxEventKey = "behavior/MaxEventKiB";

StoreLimits fromValues(const QVariant &storeMiB, const QVariant &ageDays, const QVariant &eventKiB)
{
    StoreLimits limits;
    // The bounds apply in MiB, before the shift; the largest value, 1 << 20, becomes 2^40 bytes
    // and fits a qint64. The default is shifted down to MiB first, so a setting of 0 falls back to
    // 256 and comes out as 256 MiB again. A default that is no whole number of MiB would be
    // rounded down.
    limits.maxStoreBytes = boundedNumber(storeMiB, 1, 1 << 20, limits.maxStoreBytes >> 20) << 20;
    limits.maxAgeDays = static_cast<int>(boundedNumber(ageDays, 1, 100 * 366, limits.maxAgeDays));
    limits.maxEventBytes = boundedNumber(eventKiB, 1, 1 << 20, limits.maxEventBytes >> 10) << 10;
    return limits;
}

StoreLimits read(BrivonCommonSetting &setting)
{
    // All three arguments are QVariants, so a swapped order would still compile; keep store, age,
    // event.
    return fromValues(setting.getProperty(QLatin1String(maxStoreKey), QString()),
        setting.getProperty(QLatin1String(maxAgeKey), QString()),
        setting.getProperty(QLatin1String(maxEventKey), QString()));
}

const char *const maxQueueEventsKey = "behavior/MaxQueueEvents";
const char *const maxQueueMiBKey = "behavior/MaxQueueMiB";

QueueLimits readQueue(BrivonCommonSetting &setting)
{
    QueueLimits limits;
    limits.maxEvents
        = boundedNumber(setting.getProperty(QLatin1String(maxQueueEventsKey), QString()), 1,
            100000000, limits.maxEvents);
    // Same round trip through MiB as the store limit, whereas maxEvents is a plain count and is
    // not shifted.
    limits.maxBytes = boundedNumber(setting.getProperty(QLatin1String(maxQueueMiBKey), QString()),
                          1, 1 << 20, limits.maxBytes >> 20)
        << 20;
    return limits;
}

} // namespace BrivonPrivate::StoreLimitsSetting
