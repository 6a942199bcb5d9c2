// SPDX-License-Identifier: LGPL-2.1-or-later
// /proc/cpuinfo: the searches for the model name and the vendor, and the ARM
// implementer and revision numbers.
#include "cpuinfo_p.h"
#include "fuzztext.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QStringList lines = fuzzText(data, size).split(QLatin1Char('\n'));
    qint32 implementer = 0;
    qint32 revision = 0;
    BrivonPrivate::parseCpuImplementerRevision(lines, &implementer, &revision);
    const QString model = BrivonPrivate::cpuinfoModelName(lines);
    const QString vendor = BrivonPrivate::cpuinfoVendor(lines);
    const QString phytium = BrivonPrivate::phytiumModelName(implementer, revision);
    // A value is the text between two colons of one line.
    if (model.contains(QLatin1Char('\n')) || model.contains(QLatin1Char(':'))
        || vendor.contains(QLatin1Char('\n')) || vendor.contains(QLatin1Char(':')))
        __builtin_trap();
    if (!phytium.isEmpty() && (implementer != 0x70 || revision != 3))
        __builtin_trap();
    for (const QString &line : lines) {
        QString value;
        if (BrivonPrivate::cpuLineValue(line, &value) != line.contains(QLatin1Char(':')))
            __builtin_trap();
    }
    return 0;
}
