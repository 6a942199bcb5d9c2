// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef BRIVON_PARSE_AUDIOLISTING_P_H
#define BRIVON_PARSE_AUDIOLISTING_P_H

#include "ComputerInfo.h"

#include <QList>
#include <QString>

namespace BrivonPrivate {

// Parses the output of "pacmd list-sinks" into one record per sink that has top-level
// attributes, in the order listed.
QList<AudioDvice_PacmdSink> parsePacmdSinks(const QString &text);

// One device per sink, from its ALSA properties and the description of its active port.
// No placeholder is added for an empty list.
QList<AudioDevice> audioDevicesFromSinks(const QList<AudioDvice_PacmdSink> &sinks);

// Parses the device lines ("card N: ..., device M: ...") of "arecord -l".
// No placeholder is added when there is none.
QList<AudioDevice> parseArecordDevices(const QString &text);

} // namespace BrivonPrivate

#endif
