// SPDX-License-Identifier: LGPL-2.1-or-later
// /proc/meminfo: the seven figures; a field without a line of its own keeps its value.
#include "fuzztext.h"
#include "meminfo_p.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = fuzzText(data, size);
    BrivonPrivate::MemInfoFigures start;
    start.memTotal = 1;
    start.memFree = 2;
    start.memAvailable = 3;
    start.active = 4;
    start.inactive = 5;
    start.swapTotal = 6;
    start.swapFree = 7;
    const BrivonPrivate::MemInfoFigures f = BrivonPrivate::parseMemInfo(text, start);
    const struct
    {
        quint64 value;
        quint64 initial;
        const char *key;
    } fields[] = { { f.memTotal, 1, "MemTotal" }, { f.memFree, 2, "MemFree" },
        { f.memAvailable, 3, "MemAvailable" }, { f.active, 4, "Active" },
        { f.inactive, 5, "Inactive" }, { f.swapTotal, 6, "SwapTotal" },
        { f.swapFree, 7, "SwapFree" } };
    for (const auto &field : fields) {
        if (field.value != field.initial && !text.contains(QLatin1String(field.key)))
            __builtin_trap();
    }
    return 0;
}
