// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef BRIVON_BENCHUTIL_H
#define BRIVON_BENCHUTIL_H

// What the recorder's benchmark programs share beside the table (benchtable.h):
// clocks, percentiles, an event of about 1 KB and a fresh home for a recorder.

#include "benchtable.h"

#include "UserBehaviorManager.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace BrivonBench {

inline double nowSeconds()
{
    return double(monotonicNanos()) / 1e9;
}

inline qint64 nowNanos()
{
    return monotonicNanos();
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

// Writes the shared settings file of the home (HOME) with these lines, e.g.
// "[config]\nRecorderDrainMsecs=0\n", before the first recorder reads it.
inline bool writeSettings(const QByteArray &lines)
{
    const QString directory = QDir::homePath() + QStringLiteral("/.halvora");
    QDir().mkpath(directory);
    QFile settings(directory + QStringLiteral("/tolvane.cfg"));
    return settings.open(QIODevice::WriteOnly) && settings.write(lines) == lines.size();
}

} // namespace BrivonBench

#endif
