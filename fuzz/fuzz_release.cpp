// SPDX-License-Identifier: LGPL-2.1-or-later
// /etc/lsb-release and /etc/os-release: name and version, the distribution kind,
// and the kernel release numbers.
#include "fuzztext.h"
#include "osrelease_p.h"

#include <QStringList>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = fuzzText(data, size);
    const QStringList lines = text.split(QLatin1Char('\n'));
    QString name;
    QString version;
    // The first byte picks the file: lsb-release or os-release.
    if (size > 0 && (data[0] & 1))
        BrivonPrivate::parseReleaseLines(lines, QStringLiteral("DISTRIB_ID"),
            QStringLiteral("DISTRIB_RELEASE"), &name, &version);
    else
        BrivonPrivate::parseReleaseLines(
            lines, QStringLiteral("NAME"), QStringLiteral("VERSION_ID"), &name, &version);
    name.remove(QLatin1Char('"'));
    const int type = BrivonPrivate::osTypeFromName(name);
    if (type < 0 || (type > 28 && type != 9999) || type == 6 || type == 13)
        __builtin_trap();

    int numbers[3] = { -1, -1, -1 };
    if (BrivonPrivate::parseKernelRelease(lines.first(), &numbers[0], &numbers[1], &numbers[2])) {
        for (const int n : numbers) {
            if (n < 0)
                __builtin_trap();
        }
    } else if (numbers[0] != -1 || numbers[1] != -1 || numbers[2] != -1) {
        __builtin_trap();
    }
    return 0;
}
