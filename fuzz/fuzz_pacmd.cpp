// SPDX-License-Identifier: LGPL-2.1-or-later
// The output of "pacmd list-sinks": the sinks and the audio devices made from them.
#include "audiolisting_p.h"
#include "fuzztext.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QList<AudioDvice_PacmdSink> sinks = BrivonPrivate::parsePacmdSinks(fuzzText(data, size));
    const QList<AudioDevice> devices = BrivonPrivate::audioDevicesFromSinks(sinks);
    if (devices.size() != sinks.size())
        __builtin_trap();
    for (const AudioDvice_PacmdSink &sink : sinks) {
        if (sink.attributes.isEmpty())
            __builtin_trap();
    }
    return 0;
}
