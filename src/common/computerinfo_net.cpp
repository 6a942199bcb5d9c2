#include "ComputerInfo.h"

#include <QHostAddress>
#include <QNetworkAddressEntry>
#include <QNetworkInterface>

namespace {

bool isActiveExternal(const QNetworkInterface &interface)
{
    const QNetworkInterface::InterfaceFlags flags = interface.flags();
    return flags.testFlag(QNetworkInterface::IsUp) && flags.testFlag(QNetworkInterface::IsRunning)
        && !flags.testFlag(QNetworkInterface::IsLoopBack);
}

} // namespace

QString ComputerInfo::getNetInfo_ip(const int &)
{
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &interface : interfaces) {
        if (!isActiveExternal(interface))
            continue;
        const QList<QNetworkAddressEntry> entries = interface.addressEntries();
        if (!entries.isEmpty())
            return entries.first().ip().toString();
    }
    return QStringLiteral("0.0.0.0");
}

QString ComputerInfo::getNetInfo_macAddress(const int &)
{
    QString mac;
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &interface : interfaces) {
        if (isActiveExternal(interface)) {
            // The first active interface decides, even when it has no hardware address.
            mac = interface.hardwareAddress();
            break;
        }
    }
    if (mac.isEmpty())
        mac = getComputerMachineBrivonUuid();
    return mac;
}
