// SPDX-License-Identifier: LGPL-2.1-or-later
#include "ComputerInfo.h"

#include "netinterfaces_p.h"

#include <QHostAddress>
#include <QNetworkAddressEntry>
#include <QNetworkInterface>

namespace {

QList<BrivonPrivate::InterfaceFacts> interfaceFacts()
{
    QList<BrivonPrivate::InterfaceFacts> facts;
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &interface : interfaces) {
        BrivonPrivate::InterfaceFacts f;
        const QNetworkInterface::InterfaceFlags flags = interface.flags();
        f.up = flags.testFlag(QNetworkInterface::IsUp);
        f.running = flags.testFlag(QNetworkInterface::IsRunning);
        f.loopback = flags.testFlag(QNetworkInterface::IsLoopBack);
        const QList<QNetworkAddressEntry> entries = interface.addressEntries();
        for (const QNetworkAddressEntry &entry : entries)
            f.addresses.append(entry.ip().toString());
        f.hardwareAddress = interface.hardwareAddress();
        facts.append(f);
    }
    return facts;
}

} // namespace

QString ComputerInfo::getNetInfo_ip(const int &)
{
    return BrivonPrivate::machineIpAddress(interfaceFacts());
}

QString ComputerInfo::getNetInfo_macAddress(const int &)
{
    const QString mac = BrivonPrivate::machineHardwareAddress(interfaceFacts());
    // The recorder needs a non-empty value; the machine UUID stands in.
    return mac.isEmpty() ? getComputerMachineBrivonUuid() : mac;
}
