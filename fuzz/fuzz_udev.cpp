// SPDX-License-Identifier: LGPL-2.1-or-later
// The listing of /sys/block and the udev properties of a device: the record, the
// filter masks and the disk fingerprint.
#include "blockdevice_p.h"
#include "fuzztext.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = fuzzText(data, size);
    const QStringList paths = BrivonPrivate::blockDevicePathsFromListing(text);
    if (paths.size() != text.count(QLatin1Char('\n')) + 1)
        __builtin_trap();

    if (BrivonPrivate::isSingleDevicePath(text) && text.contains(QLatin1Char(' ')))
        __builtin_trap();

    const QStringList lines = text.split(QLatin1Char('\n'));
    const ComputerInfo::BlockDevice device = BrivonPrivate::blockDeviceFromUdevProperties(lines);
    for (const int mask : { 0, 28 }) {
        BrivonPrivate::blockDevicePathPassesMask(paths.first(), mask);
        BrivonPrivate::blockDevicePassesMask(device, mask);
    }
    BrivonPrivate::blockDeviceHasNumbers(device);
    // Fields the library never fills stay empty whatever udev says.
    if (!device.kname.isEmpty() || !device.majMin.isEmpty() || !device.pkName.isEmpty()
        || !device.tran.isEmpty() || !device.removable.isEmpty())
        __builtin_trap();
    const QString digest = BrivonPrivate::blockSerialsFingerprint({ device, device });
    if (digest.size() != 56)
        __builtin_trap();
    return 0;
}
