// SPDX-License-Identifier: LGPL-2.1-or-later
// A DRM card's driver link target (first line) and its boot_vga file (the rest).
#include "drmcard_p.h"
#include "fuzztext.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = fuzzText(data, size);
    const int end = text.indexOf(QLatin1Char('\n'));
    const QString target = end < 0 ? text : text.left(end);
    const QString driver = BrivonPrivate::driverNameFromLinkTarget(target);
    if (driver.contains(QLatin1Char('/')) || !target.endsWith(driver))
        __builtin_trap();
    const bool bootVga = BrivonPrivate::parseBootVga(end < 0 ? QString() : text.mid(end + 1));
    if (bootVga && end < 0)
        __builtin_trap();
    return 0;
}
