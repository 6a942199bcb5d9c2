// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef BRIVON_PARSE_MEMINFO_P_H
#define BRIVON_PARSE_MEMINFO_P_H

#include <QString>
#include <QtGlobal>

namespace BrivonPrivate {

// The figures of /proc/meminfo that ComputerInfo::MemoryInfo reports, in KiB.
struct MemInfoFigures
{
    quint64 memTotal = 0;
    quint64 memFree = 0;
    quint64 memAvailable = 0;
    quint64 active = 0;
    quint64 inactive = 0;
    quint64 swapTotal = 0;
    quint64 swapFree = 0;
};

// Reads "Key:   value kB" lines into `figures`; only exact key names count, and a
// field whose line is missing, or whose line holds no number (an empty value, a
// negative or too large one, text), keeps its value in `figures` (0 by default).
MemInfoFigures parseMemInfo(const QString &text, MemInfoFigures figures = MemInfoFigures());

} // namespace BrivonPrivate

#endif
