// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef BRIVON_PARSE_COMMONINFOLINE_H
#define BRIVON_PARSE_COMMONINFOLINE_H

#include <QString>

// One key=value line of the recorder's common-info file.
namespace BrivonParse {

// The text before the first "=", trimmed, double quotes removed.
QString commonInfoKey(const QString &line);
// The text between the first and the second "=", trimmed, double quotes removed;
// empty for a line without "=".
QString commonInfoValue(const QString &line);

} // namespace BrivonParse

#endif
