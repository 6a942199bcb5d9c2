// SPDX-License-Identifier: LGPL-2.1-or-later
// /proc/meminfo: the seven figures; a field without a line of its own keeps its value.
#include "fuzztext.h"
#include "meminfo_p.h"

#include <iterator>

namespace {

using Figures = BrivonPrivate::MemInfoFigures;

const struct
{
    quint64 Figures::*field;
    const char *key;
} fields[] = { { &Figures::memTotal, "MemTotal" }, { &Figures::memFree, "MemFree" },
    { &Figures::memAvailable, "MemAvailable" }, { &Figures::active, "Active" },
    { &Figures::inactive, "Inactive" }, { &Figures::swapTotal, "SwapTotal" },
    { &Figures::swapFree, "SwapFree" } };

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = fuzzText(data, size);
    // Each field starts at its own value, so that a figure read into the wrong field shows.
    Figures start;
    for (size_t i = 0; i < std::size(fields); ++i)
        start.*fields[i].field = i + 1;
    const Figures got = BrivonPrivate::parseMemInfo(text, start);
    for (size_t i = 0; i < std::size(fields); ++i) {
        if (got.*fields[i].field != i + 1 && !text.contains(QLatin1String(fields[i].key)))
            __builtin_trap();
    }
    return 0;
}
