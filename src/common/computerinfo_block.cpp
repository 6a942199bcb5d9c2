// SPDX-License-Identifier: LGPL-2.1-or-later
#include "ComputerInfo.h"

#include "MyTerminalCommand.h"
#include "parse/blockdevice.h"

// Nothing here is cached: every call lists the devices and asks udev afresh.

QStringList ComputerInfo::getBlockDeviceNames()
{
    return BrivonParse::blockDevicePathsFromListing(
        MyTerminalCommand::getCommandOutput(QStringLiteral("ls /sys/block")));
}

QStringList ComputerInfo::getBlockDeviceAllProperties(const QString &devicePath)
{
    return MyTerminalCommand::getCommandOutput(
        QStringLiteral("udevadm info -q property %1").arg(devicePath))
        .split(QLatin1Char('\n'));
}

QList<ComputerInfo::BlockDevice> ComputerInfo::getBlockDeviceList(int filterMask)
{
    QList<BlockDevice> devices;
    const QStringList paths = getBlockDeviceNames();
    for (const QString &path : paths) {
        if (filterMask != 0 && !BrivonParse::blockDevicePathPassesMask(path, filterMask))
            continue;
        const BlockDevice device
            = BrivonParse::blockDeviceFromUdevProperties(getBlockDeviceAllProperties(path));
        if (filterMask != 0 && !BrivonParse::blockDevicePassesMask(device, filterMask))
            continue;
        if (!BrivonParse::blockDeviceHasNumbers(device))
            continue;
        devices.append(device);
    }
    return devices;
}

QString ComputerInfo::getMachineIdentification_blockSerials()
{
    // 4 | 8 | 16: no loop devices, no USB devices.
    return BrivonParse::blockSerialsFingerprint(getBlockDeviceList(28));
}
