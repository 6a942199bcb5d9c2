// SPDX-License-Identifier: LGPL-2.1-or-later
#include "pcilisting_p.h"

#include <QStringList>

namespace BrivonPrivate {

QString vgaDescriptions(const QString &listing)
{
    const QString separator = QStringLiteral("controller:");
    QStringList lines = listing.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    QString descriptions;
    for (const QString &line : qAsConst(lines)) {
        if (!line.contains(QLatin1String("vga"), Qt::CaseInsensitive))
            continue;
        const int first = line.indexOf(separator);
        if (first >= 0) {
            const int from = first + separator.size();
            const int next = line.indexOf(separator, from);
            descriptions += line.mid(from, next < 0 ? -1 : next - from);
        }
        descriptions += QLatin1Char('\n');
    }
    return descriptions;
}

} // namespace BrivonPrivate
