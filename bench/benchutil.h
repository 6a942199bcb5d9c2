// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef BRIVON_BENCHUTIL_H
#define BRIVON_BENCHUTIL_H

// What every benchmark program shares: its rows for scripts/bench, one per line,
//   row<TAB>what<TAB>floor<TAB>library<TAB>ratio
// where floor is the figure of the plain code measured in the same run.

#include "UserBehaviorManager.h"

#include <QJsonObject>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace BrivonBench {

inline void row(const char *what, const QString &floor, const QString &library, double ratio)
{
    std::printf("row\t%s\t%s\t%s\t%.2fx\n", what, qPrintable(floor), qPrintable(library), ratio);
    std::fflush(stdout);
}

inline double nowSeconds()
{
    struct timespec ts;
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

inline qint64 nowNanos()
{
    struct timespec ts;
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// The p-th percentile (0..100) of the values, which it sorts.
inline double percentile(std::vector<qint64> &values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t i = std::min(values.size() - 1, size_t(p / 100.0 * double(values.size())));
    return double(values[i]);
}

// An event of about 1 KB of indented JSON.
class BenchEvent : public UsrBehv_Event
{
public:
    explicit BenchEvent(int index) : m_index(index) { }
    QJsonObject toJsonObject() const override
    {
        return { { QStringLiteral("index"), m_index },
            { QStringLiteral("name"), QStringLiteral("bench") },
            { QStringLiteral("text"), QString(960, QLatin1Char('x')) } };
    }
    bool fromJsonObject(const QJsonObject &) override { return false; }

private:
    int m_index;
};

} // namespace BrivonBench

#endif
