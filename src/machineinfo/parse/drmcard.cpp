// SPDX-License-Identifier: LGPL-2.1-or-later
#include "drmcard_p.h"

namespace BrivonPrivate {

QString driverNameFromLinkTarget(const QString &target)
{
    return target.mid(target.lastIndexOf(QLatin1Char('/')) + 1);
}

bool parseBootVga(const QString &text)
{
    bool ok = false;
    return text.trimmed().toInt(&ok, 10) == 1 && ok;
}

} // namespace BrivonPrivate
