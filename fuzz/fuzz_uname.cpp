// SPDX-License-Identifier: LGPL-2.1-or-later
// The output of "uname -m": the machine name and the architecture kind.
#include "cpuinfo_p.h"
#include "fuzztext.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString name = BrivonPrivate::cpuArchitectureName(fuzzText(data, size));
    if (name.size() > BrivonPrivate::kMaxArchitectureNameLength)
        __builtin_trap();
    for (const QChar c : name) {
        if (c.unicode() <= 0x20 || c.unicode() >= 0x7f)
            __builtin_trap();
    }
    const int type = BrivonPrivate::cpuArchTypeFromName(name);
    if (type != 0 && type != 1 && type != 3 && type != 6)
        __builtin_trap();
    return 0;
}
