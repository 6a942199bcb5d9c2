// SPDX-License-Identifier: LGPL-2.1-or-later
#include "commoninfoline.h"

namespace {

QString cleaned(const QString &part)
{
    QString text = part.trimmed();
    text.remove(QLatin1Char('"'));
    return text;
}

} // namespace

namespace BrivonParse {

QString commonInfoKey(const QString &line)
{
    return cleaned(line.section(QLatin1Char('='), 0, 0));
}

QString commonInfoValue(const QString &line)
{
    if (!line.contains(QLatin1Char('=')))
        return QString();
    return cleaned(line.section(QLatin1Char('='), 1, 1));
}

} // namespace BrivonParse
