// SPDX-License-Identifier: LGPL-2.1-or-later
#include "commandline_p.h"

namespace BrivonPrivate {

QProcessEnvironment cLocaleEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    return environment;
}

bool isPlainCommandPath(const QString &path)
{
    if (path.isEmpty())
        return false;
    for (const QChar c : path) {
        const ushort u = c.unicode();
        const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9')
            || u == '/' || u == '.' || u == '_' || u == '-';
        if (!ok)
            return false;
    }
    return true;
}

} // namespace BrivonPrivate
