// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef BRIVON_PARSE_BLOCKDEVICE_P_H
#define BRIVON_PARSE_BLOCKDEVICE_P_H

#include "ComputerInfo.h"

#include <QString>
#include <QStringList>

namespace BrivonPrivate {

// Device paths from the output of "ls /sys/block": "/dev/" before every line, the
// empty part after a final newline included (it gives the bare "/dev/").
QStringList blockDevicePathsFromListing(const QString &listing);

// True when path names one thing below /dev that a command line carries as one word:
// it begins with "/dev/", has no blank, control character, quote or backslash (which
// would split it or add words such as an option) and no ".." component.
bool isSingleDevicePath(const QString &path);

// Fills a record from the lines of "udevadm info -q property DEVICE". A line's key
// is the text before its first "=", its value the text between the first and the
// second "="; keys compare exactly, unknown keys are ignored, the last one wins.
ComputerInfo::BlockDevice blockDeviceFromUdevProperties(const QStringList &lines);

// The parts of the filter mask of ComputerInfo::getBlockDeviceList: the test that
// needs only the device path (run before udev is asked) and the one on the filled
// record. Mask 0 keeps everything.
bool blockDevicePathPassesMask(const QString &devicePath, int mask);
bool blockDevicePassesMask(const ComputerInfo::BlockDevice &device, int mask);

// Every listed device must carry its device numbers to be reported.
bool blockDeviceHasNumbers(const ComputerInfo::BlockDevice &device);

// The disk fingerprint: SHA-224 over the UTF-8 text of every non-empty serial, in
// list order, each followed by one blank; 56 lower-case hexadecimal digits.
QString blockSerialsFingerprint(const QList<ComputerInfo::BlockDevice> &devices);

} // namespace BrivonPrivate

#endif
