// SPDX-License-Identifier: LGPL-2.1-or-later
// The output of df: one record per six-column line, never a negative figure.
#include "dftable_p.h"
#include "fuzztext.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = fuzzText(data, size);
    const QList<FileSystemSpaceUsage> table = BrivonPrivate::parseDfTable(text);
    if (table.size() > text.count(QLatin1Char('\n')))
        __builtin_trap();
    for (const FileSystemSpaceUsage &u : table) {
        if (u.totalSize < 0 || u.usedSize < 0 || u.availableSize < 0 || u.usePercent < 0)
            __builtin_trap();
        if (u.fileSystem.isEmpty() || u.mountedOn.isEmpty()
            || u.mountedOn.contains(QLatin1Char(' ')))
            __builtin_trap();
    }
    return 0;
}
