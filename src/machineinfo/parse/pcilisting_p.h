// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef BRIVON_PARSE_PCILISTING_P_H
#define BRIVON_PARSE_PCILISTING_P_H

#include <QString>

namespace BrivonPrivate {

// The adapter descriptions of a PCI listing, as the shell filter
// `grep -i vga | awk -F "controller:" '{print $2}'` gives them: for each line that
// contains "vga" in any letter case, the text between its first "controller:" and the
// next one (or the end of the line; nothing when it has none), followed by a line feed.
QString vgaDescriptions(const QString &listing);

} // namespace BrivonPrivate

#endif
