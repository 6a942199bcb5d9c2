// SPDX-License-Identifier: LGPL-2.1-or-later
// The listing of "update-alternatives --display x-session-manager": the desktop kind.
#include "fuzztext.h"
#include "osrelease_p.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const int type = BrivonPrivate::desktopTypeFromAlternatives(fuzzText(data, size));
    if (type < 0 || type > 9 || type == 8)
        __builtin_trap();
    return 0;
}
