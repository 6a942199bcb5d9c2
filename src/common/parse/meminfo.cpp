// SPDX-License-Identifier: LGPL-2.1-or-later
#include "meminfo_p.h"

#include <QStringList>

namespace BrivonPrivate {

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
        if (key == QLatin1String("MemTotal"))
            figures.memTotal = value;
        else if (key == QLatin1String("MemFree"))
            figures.memFree = value;
        else if (key == QLatin1String("MemAvailable"))
            figures.memAvailable = value;
        else if (key == QLatin1String("Active"))
            figures.active = value;
        else if (key == QLatin1String("Inactive"))
            figures.inactive = value;
        else if (key == QLatin1String("SwapTotal"))
            figures.swapTotal = value;
        else if (key == QLatin1String("SwapFree"))
            figures.swapFree = value;
    }
    return figures;
}

} // namespace BrivonPrivate
