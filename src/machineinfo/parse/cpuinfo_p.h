// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef BRIVON_PARSE_CPUINFO_P_H
#define BRIVON_PARSE_CPUINFO_P_H

#include "ComputerInfo.h"

#include <QString>
#include <QStringList>

namespace BrivonPrivate {

// Lines of /proc/cpuinfo or of lscpu: "key : value". A line's value is the trimmed
// text between its first and second ":"; a line without ":" has no value at all and
// is skipped by every search here. Keys are searched for anywhere in the line,
// case-insensitively.
bool cpuLineValue(const QString &line, QString *value);

// The value of the first line that contains one of keys and has a non-empty value;
// empty when there is none.
QString firstCpuLineValue(const QStringList &lines, const QStringList &keys);

// Reads the "CPU implementer" and "CPU revision" numbers of an ARM cpuinfo into
// *implementer and *revision where they are still 0 ("0x" introduces a hexadecimal
// value, anything that is not a number counts as 0); stops once both are set.
void parseCpuImplementerRevision(
    const QStringList &cpuinfoLines, qint32 *implementer, qint32 *revision);

// The model name in cpuinfo ("model name", else an ARM board's "Hardware").
QString cpuinfoModelName(const QStringList &cpuinfoLines);
// The model name in lscpu ("Model name" or "Model_name").
QString lscpuModelName(const QStringList &lscpuLines);
// The vendor in cpuinfo ("vendor_id", "Hardware" or "Vendor ID").
QString cpuinfoVendor(const QStringList &cpuinfoLines);
// The vendor in lscpu ("Vendor ID" or "vendor_id").
QString lscpuVendor(const QStringList &lscpuLines);

// The Phytium FT-2000A reports no model name of its own; it is known by implementer
// 0x70 and revision 3, which then override whatever name was found.
QString phytiumModelName(qint32 implementer, qint32 revision);

// The machine name in the output of "uname -m", trimmed: one short word of printable
// ASCII (such as x86_64, aarch64, loongarch64). Anything else (several lines, blanks,
// control or non-ASCII characters, more than kMaxArchitectureNameLength characters)
// is no machine name and gives an empty text.
constexpr int kMaxArchitectureNameLength = 64;
QString cpuArchitectureName(const QString &unameOutput);

// The architecture kind of a "uname -m" text: x86_64, aarch64, x86 for x86_32 or
// "i686" (this one case-sensitive), unknown when nothing matched. Later tests win
// over earlier ones.
ComputerInfo::CPU_ARCH_TYPE cpuArchTypeFromName(const QString &machine);

} // namespace BrivonPrivate

#endif
