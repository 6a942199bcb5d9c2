// SPDX-License-Identifier: LGPL-2.1-or-later
#include "meminfo_p.h"

#include <QStringList>

namespace BrivonPrivate {

namespace {

    const struct
    {
        const char *key;
        quint64 MemInfoFigures::*member;
    } g_fields[] = {
        { "MemTotal", &MemInfoFigures::memTotal },
        { "MemFree", &MemInfoFigures::memFree },
        { "MemAvailable", &MemInfoFigures::memAvailable },
        { "Active", &MemInfoFigures::active },
        { "Inactive", &MemInfoFigures::inactive },
        { "SwapTotal", &MemInfoFigures::swapTotal },
        { "SwapFree", &MemInfoFigures::swapFree },
    };

} // namespace

MemInfoFigures parseMemInfo(const QString &text, MemInfoFigures figures)
{
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        const QString key = line.section(QLatin1Char(':'), 0, 0).trimmed();
        if (key.isEmpty())
            continue;
        QString valueText = line.section(QLatin1Char(':'), 1, 1);
        valueText.remove(QLatin1String("kb"), Qt::CaseInsensitive);
        bool ok = false;
        const quint64 value = valueText.trimmed().toULongLong(&ok, 10);
        // A line without a number says nothing about its field, like a missing line.
        if (!ok)
            continue;

        // Active(anon), Active(file) and the like are different keys and match nothing.
        for (const auto &field : g_fields) {
            if (key == QLatin1String(field.key)) {
                figures.*field.member = value;
                break;
            }
        }
    }
    return figures;
}

} // namespace BrivonPrivate
