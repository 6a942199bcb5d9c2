// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef BRIVON_NETINTERFACES_P_H
#define BRIVON_NETINTERFACES_P_H

#include <QList>
#include <QString>
#include <QStringList>

namespace BrivonPrivate {

// What the choice of the machine's address needs to know of one network interface.
struct InterfaceFacts
{
    bool up = false;
    bool running = false;
    bool loopback = false;
    QStringList addresses; // its address entries, as text, in order
    QString hardwareAddress;
};

// The first address of the first interface that is up, running, not loopback and
// has an address; "0.0.0.0" when there is none.
QString machineIpAddress(const QList<InterfaceFacts> &interfaces);

// The hardware address of the first interface that is up, running and not loopback,
// whether it has addresses or not (and even when its hardware address is empty);
// empty when there is no such interface.
QString machineHardwareAddress(const QList<InterfaceFacts> &interfaces);

} // namespace BrivonPrivate

#endif
