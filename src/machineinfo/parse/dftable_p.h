// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef BRIVON_PARSE_DFTABLE_P_H
#define BRIVON_PARSE_DFTABLE_P_H

#include "ComputerInfo.h"

#include <QList>
#include <QString>

namespace BrivonPrivate {

// Parses the output of plain "df" (1024-byte blocks). The first line is the heading and
// is skipped; only lines of exactly six blank-separated columns become records, so a
// mount point holding a blank is left out. A line with a negative size or percentage
// is left out too.
QList<FileSystemSpaceUsage> parseDfTable(const QString &text);

} // namespace BrivonPrivate

#endif
