// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef BRIVON_PARSE_DRMCARD_P_H
#define BRIVON_PARSE_DRMCARD_P_H

#include <QString>

namespace BrivonPrivate {

// The driver name of a sysfs "device/driver" link target: the part after its last "/".
QString driverNameFromLinkTarget(const QString &target);

// True when a boot_vga file's text is the number 1 (surrounding white space ignored).
bool parseBootVga(const QString &text);

} // namespace BrivonPrivate

#endif
