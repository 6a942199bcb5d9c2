// SPDX-License-Identifier: LGPL-2.1-or-later
#include "storeclock_p.h"

#include "uniquefd_p.h"

#include <QFile>

#include <cerrno>
#include <ctime>

#include <fcntl.h>
#include <unistd.h>

namespace BrivonPrivate::StoreClock {

Judgement judge(const StoreLedger::ClockAnchor &anchor, const QByteArray &id, qint64 ns,
    qint64 wallSec, qint64 storeNewestSec, StoreLedger::ClockAnchor *next)
{
    qint64 expected = wallSec;
    if (anchor.isValid() && anchor.bootId == id && ns >= anchor.bootNs)
        expected = anchor.wallSec + (ns - anchor.bootNs) / 1000000000;
    else if (storeNewestSec > 0 && wallSec > storeNewestSec + 24 * 60 * 60)
        expected = storeNewestSec;
    Judgement judgement;
    judgement.trustedSec = wallSec;
    if (wallSec > expected + toleranceSec) {
        judgement.trustedSec = expected;
        judgement.aheadSec = wallSec - expected;
    }
    next->bootId = id;
    next->bootNs = ns;
    next->wallSec = judgement.trustedSec;
    return judgement;
}

QByteArray bootId()
{
    static const QByteArray id = [] {
        QByteArray text(64, '\0');
        const UniqueFd fd(::open("/proc/sys/kernel/random/boot_id", O_RDONLY | O_CLOEXEC));
        ssize_t n = -1;
        if (fd.isOpen()) {
            do {
                n = ::read(fd.get(), text.data(), size_t(text.size()));
            } while (n < 0 && errno == EINTR);
        }
        text.resize(n > 0 ? int(n) : 0);
        text = text.trimmed();
        // Without one, every start looks like a boot's first.
        for (char c : text) {
            if (!(c == '-' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
                return QByteArray("unknown");
        }
        return text.isEmpty() ? QByteArray("unknown") : text;
    }();
    return id;
}

qint64 bootNs()
{
    struct timespec ts;
    ::clock_gettime(CLOCK_BOOTTIME, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// Through the C library rather than QDateTime: the recorder may prune while the
// process exits, after Qt's time-zone data is gone.
QDate localDay(qint64 sec)
{
    const time_t t = time_t(sec);
    struct tm tm;
    if (!::localtime_r(&t, &tm))
        return QDate();
    return QDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

qint64 dayStart(const QDate &day)
{
    struct tm tm = {};
    tm.tm_year = day.year() - 1900;
    tm.tm_mon = day.month() - 1;
    tm.tm_mday = day.day();
    tm.tm_isdst = -1;
    return qint64(::mktime(&tm));
}

} // namespace BrivonPrivate::StoreClock
