// SPDX-License-Identifier: LGPL-2.1-or-later
#include "netinterfaces_p.h"

namespace BrivonPrivate {

namespace {

    bool isActiveExternal(const InterfaceFacts &interface)
    {
        return interface.up && interface.running && !interface.loopback;
    }

} // namespace

QString machineIpAddress(const QList<InterfaceFacts> &interfaces)
{
    for (const InterfaceFacts &interface : interfaces) {
        if (isActiveExternal(interface) && !interface.addresses.isEmpty())
            return interface.addresses.first();
    }
    return QStringLiteral("0.0.0.0");
}

QString machineHardwareAddress(const QList<InterfaceFacts> &interfaces)
{
    for (const InterfaceFacts &interface : interfaces) {
        if (isActiveExternal(interface))
            return interface.hardwareAddress;
    }
    return QString();
}

} // namespace BrivonPrivate
