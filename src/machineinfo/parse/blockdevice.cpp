// SPDX-License-Identifier: LGPL-2.1-or-later
#include "blockdevice_p.h"

#include <QCryptographicHash>

namespace BrivonPrivate {

using BlockDevice = ComputerInfo::BlockDevice;

QStringList blockDevicePathsFromListing(const QString &listing)
{
    QStringList paths;
    const QStringList names = listing.split(QLatin1Char('\n'));
    paths.reserve(names.size());
    for (const QString &name : names)
        paths.append(QStringLiteral("/dev/") + name);
    return paths;
}

namespace {

    struct UdevField
    {
        const char *property;
        QString BlockDevice::*field;
    };

    const UdevField udevFields[] = {
        { "DEVNAME", &BlockDevice::name },
        { "ID_FS_TYPE", &BlockDevice::fsType },
        { "ID_MODEL", &BlockDevice::model },
        { "ID_SERIAL", &BlockDevice::serial },
        { "DEVTYPE", &BlockDevice::type },
        { "ID_REVISION", &BlockDevice::rev },
        { "ID_VENDOR", &BlockDevice::vendor },
        { "DEVPATH", &BlockDevice::devPath },
        { "ID_FS_USAGE", &BlockDevice::fsUsage },
        { "ID_FS_VERSION", &BlockDevice::fsVersion },
        { "MAJOR", &BlockDevice::major },
        { "MINOR", &BlockDevice::minor },
        { "SUBSYSTEM", &BlockDevice::subsystem },
        { "TAGS", &BlockDevice::tags },
        { "USEC_INITIALIZED", &BlockDevice::usecInitialized },
        { "DEVLINKS", &BlockDevice::devLinks },
        { "ID_MODEL_ID", &BlockDevice::modelId },
        { "ID_ATA", &BlockDevice::ata },
        { "ID_ATA_SATA", &BlockDevice::ataSata },
        { "ID_ATA_SATA_SIGNAL_RATE_GEN1", &BlockDevice::ataSataSignalRateGen1 },
        { "ID_BUS", &BlockDevice::bus },
        { "ID_PART_TABLE_TYPE", &BlockDevice::partTableType },
        { "ID_PART_TABLE_UUID", &BlockDevice::partTableUuid },
        { "ID_PATH", &BlockDevice::path },
        { "ID_PATH_TAG", &BlockDevice::pathTag },
        { "ID_SERIAL_SHORT", &BlockDevice::serialShort },
        { "ID_TYPE", &BlockDevice::idType },
        { "ID_WWN", &BlockDevice::idWwn },
        { "ID_WWN_WITH_EXTENSION", &BlockDevice::idWwnWithExtension },
        { "ID_CDROM", &BlockDevice::cdrom },
        { "ID_CDROM_CD", &BlockDevice::cdromCd },
        { "ID_CDROM_CD_R", &BlockDevice::cdromCdR },
        { "ID_CDROM_CD_RW", &BlockDevice::cdromCdRw },
        { "ID_CDROM_DVD", &BlockDevice::cdromDvd },
        { "ID_CDROM_DVD_R", &BlockDevice::cdromDvdR },
        { "ID_CDROM_DVD_RAM", &BlockDevice::cdromDvdRam },
        { "ID_CDROM_DVD_RW", &BlockDevice::cdromDvdRw },
        { "ID_DRIVE_THUMB", &BlockDevice::driveThumb },
        { "ID_INSTANCE", &BlockDevice::instance },
        { "ID_USB_DRIVER", &BlockDevice::usbDriver },
        { "ID_USB_INTERFACES", &BlockDevice::usbInterfaces },
        { "ID_USB_INTERFACE_NUM", &BlockDevice::usbInterfaceNum },
        { "ID_VENDOR_ID", &BlockDevice::vendorId },
    };

} // namespace

bool isSingleDevicePath(const QString &path)
{
    if (!path.startsWith(QLatin1String("/dev/")))
        return false;
    for (const QChar c : path) {
        if (c.isSpace() || c.category() == QChar::Other_Control || c == QLatin1Char('"')
            || c == QLatin1Char('\'') || c == QLatin1Char('\\'))
            return false;
    }
    return !path.split(QLatin1Char('/')).contains(QLatin1String(".."));
}

ComputerInfo::BlockDevice blockDeviceFromUdevProperties(const QStringList &lines)
{
    BlockDevice device;
    for (const QString &line : lines) {
        const QString key = line.section(QLatin1Char('='), 0, 0);
        for (const UdevField &f : udevFields) {
            if (key == QLatin1String(f.property)) {
                // Text after a second "=" is dropped; callers see the value cut there.
                device.*f.field = line.section(QLatin1Char('='), 1, 1);
                break;
            }
        }
    }
    return device;
}

bool blockDevicePathPassesMask(const QString &devicePath, int mask)
{
    if ((mask & 4)
        && (devicePath.startsWith(QLatin1String("loop"))
            || devicePath.startsWith(QLatin1String("/dev/loop"))))
        return false;
    if ((mask & 8) && devicePath.contains(QLatin1String("usb"), Qt::CaseInsensitive))
        return false;
    return true;
}

bool blockDevicePassesMask(const ComputerInfo::BlockDevice &device, int mask)
{
    // removable, kname, tran and pkName are never filled from udev, so the tests on
    // them keep every device; the disk fingerprint is defined by exactly that.
    if ((mask & 2) && device.removable.toInt() != 0)
        return false;
    if ((mask & 4)
        && (device.kname.startsWith(QLatin1String("loop"))
            || device.name.startsWith(QLatin1String("/dev/loop"))))
        return false;
    if ((mask & 8)
        && (device.tran.contains(QLatin1String("usb"), Qt::CaseInsensitive)
            || device.bus.contains(QLatin1String("usb"), Qt::CaseInsensitive)))
        return false;
    if ((mask & 16) && !device.pkName.isEmpty())
        return false;
    return true;
}

bool blockDeviceHasNumbers(const ComputerInfo::BlockDevice &device)
{
    return !device.majMin.isEmpty() || (!device.major.isEmpty() && !device.minor.isEmpty());
}

QString blockSerialsFingerprint(const QList<ComputerInfo::BlockDevice> &devices)
{
    QString serials;
    for (const BlockDevice &device : devices) {
        if (!device.serial.isEmpty())
            serials += device.serial + QLatin1Char(' ');
    }
    return QString::fromLatin1(
        QCryptographicHash::hash(serials.toUtf8(), QCryptographicHash::Sha224).toHex());
}

} // namespace BrivonPrivate
