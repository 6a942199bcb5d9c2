// SPDX-License-Identifier: LGPL-2.1-or-later
// The output of "arecord -l": one device per "card N: ..., device M: ..." line.
#include "audiolisting_p.h"
#include "fuzztext.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = fuzzText(data, size);
    const QList<AudioDevice> devices = BrivonPrivate::parseArecordDevices(text);
    if (devices.size() > text.count(QLatin1Char('\n')) + 1)
        __builtin_trap();
    return 0;
}
