// SPDX-License-Identifier: LGPL-2.1-or-later
#include "commandlocale_p.h"

namespace BrivonPrivate {

QProcessEnvironment cLocaleEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    return environment;
}

} // namespace BrivonPrivate
