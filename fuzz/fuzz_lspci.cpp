// SPDX-License-Identifier: LGPL-2.1-or-later
// The output of lspci: one line kept for each line that names a VGA device.
#include "fuzztext.h"
#include "pcilisting_p.h"

#include <QStringList>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString listing = fuzzText(data, size);
    const QString descriptions = BrivonPrivate::vgaDescriptions(listing);
    int vgaLines = 0;
    for (const QString &line : listing.split(QLatin1Char('\n'))) {
        if (line.contains(QLatin1String("vga"), Qt::CaseInsensitive))
            ++vgaLines;
    }
    if (descriptions.count(QLatin1Char('\n')) != vgaLines)
        __builtin_trap();
    if (descriptions.size() > listing.size() + vgaLines)
        __builtin_trap();
    return 0;
}
