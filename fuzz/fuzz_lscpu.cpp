// SPDX-License-Identifier: LGPL-2.1-or-later
// The output of lscpu: model name and vendor.
#include "cpuinfo_p.h"
#include "fuzztext.h"

// Feeds arbitrary text, split at newlines, to the lscpu searches for model and vendor, and traps
// when either result spans lines or the model keeps blanks at its ends.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QStringList lines = fuzzText(data, size).split(QLatin1Char('\n'));
    const QString model = BrivonPrivate::lscpuModelName(lines);
    const QString vendor = BrivonPrivate::lscpuVendor(lines);
    if (model.contains(QLatin1Char('\n')) || vendor.contains(QLatin1Char('\n')))
        __builtin_trap();
    if (!model.isEmpty() && model != model.trimmed())
        __builtin_trap();
    return 0;
}
