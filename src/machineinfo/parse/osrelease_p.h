// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef BRIVON_PARSE_OSRELEASE_P_H
#define BRIVON_PARSE_OSRELEASE_P_H

#include "ComputerInfo.h"

#include <QString>
#include <QStringList>

namespace BrivonPrivate {

// Reads a release file of KEY=value lines (/etc/lsb-release, /etc/os-release).
// The key is the trimmed text before the first "=", the value the trimmed text
// between the first and the second "="; keys compare exactly. A line whose key is
// nameKey sets *name, one whose key is versionKey sets *version; later lines win.
// Quotes are left in place.
void parseReleaseLines(const QStringList &lines, const QString &nameKey, const QString &versionKey,
    QString *name, QString *version);

// The distribution kind whose name prefix begins osName, case-insensitively, the
// specific prefixes tried before the general ones; OS_UNKNOWN when none does.
ComputerInfo::OS_TYPE osTypeFromName(const QString &osName);

// Splits a kernel release such as "4.19.90-24.4.ky10.aarch64" into its first three
// numbers. The release must continue with a non-digit after the third number, so a
// bare "5.15.0" gives false and leaves the numbers untouched.
bool parseKernelRelease(const QString &release, int *major, int *minor, int *patch);

// The desktop kind named in the listing of "update-alternatives --display
// x-session-manager"; DESKTOP_UNKNOWN when no keyword occurs.
ComputerInfo::DESKTOP_TYPE desktopTypeFromAlternatives(const QString &listing);

} // namespace BrivonPrivate

#endif
