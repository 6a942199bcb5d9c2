// SPDX-License-Identifier: LGPL-2.1-or-later
#include "ComputerInfo.h"

#include "parse/blockdevice_p.h"
#include "toolrun_p.h"

#include <QDir>

// Nothing here is cached: every call lists the devices and asks udev afresh.

namespace {

QString udevQuery(const QString &devicePath)
{
    return QStringLiteral("udevadm info -q property %1").arg(devicePath);
}

// A path without a device name (the bare "/dev/" the listing ends with) names no
// device, and anything but one /dev/ path would put words of the caller's on
// udevadm's command line: udev is not asked, and the answer is that of a query
// that found nothing.
bool namesADevice(const QString &devicePath)
{
    return devicePath != QLatin1String("/dev/") && BrivonPrivate::isSingleDevicePath(devicePath);
}

} // namespace

QStringList ComputerInfo::getBlockDeviceNames()
{
    // The text "ls /sys/block" prints: the names in ls's order, one per line, each
    // ended by a line feed; nothing for an empty or missing directory.
    const QStringList names = QDir(QStringLiteral("/sys/block"))
                                  .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot,
                                      QDir::Name | QDir::LocaleAware);
    QString listing;
    for (const QString &name : names)
        listing += name + QLatin1Char('\n');
    return BrivonPrivate::blockDevicePathsFromListing(listing);
}

QStringList ComputerInfo::getBlockDeviceAllProperties(const QString &devicePath)
{
    if (!namesADevice(devicePath))
        return QString().split(QLatin1Char('\n'));
    return BrivonPrivate::toolOutput(udevQuery(devicePath)).split(QLatin1Char('\n'));
}

QList<ComputerInfo::BlockDevice> ComputerInfo::getBlockDeviceList(int filterMask)
{
    QStringList paths;
    QStringList queries;
    const QStringList names = getBlockDeviceNames();
    for (const QString &path : names) {
        if (filterMask != 0 && !BrivonPrivate::blockDevicePathPassesMask(path, filterMask))
            continue;
        paths.append(path);
        if (namesADevice(path))
            queries.append(udevQuery(path));
    }
    // The devices are independent: udev is asked about all of them at once.
    const QList<BrivonPrivate::ToolRun> answers
        = BrivonPrivate::runToolsTogether(queries, BrivonPrivate::QUICK_TOOL_LIMIT_MS);
    QList<BlockDevice> devices;
    int answer = 0;
    for (const QString &path : qAsConst(paths)) {
        const QString properties = namesADevice(path) ? answers.at(answer++).output : QString();
        const BlockDevice device
            = BrivonPrivate::blockDeviceFromUdevProperties(properties.split(QLatin1Char('\n')));
        if (filterMask != 0 && !BrivonPrivate::blockDevicePassesMask(device, filterMask))
            continue;
        if (!BrivonPrivate::blockDeviceHasNumbers(device))
            continue;
        devices.append(device);
    }
    return devices;
}

QString ComputerInfo::getMachineIdentification_blockSerials()
{
    // 4 | 8 | 16: no loop devices, no USB devices.
    return BrivonPrivate::blockSerialsFingerprint(getBlockDeviceList(28));
}
