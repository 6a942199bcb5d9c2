// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef BRIVON_PARSE_COMMONINFOLINE_P_H
#define BRIVON_PARSE_COMMONINFOLINE_P_H

#include <QByteArray>
#include <QString>

// One key=value line of the recorder's common-info file.
namespace BrivonPrivate {

// The text before the first "=", trimmed, double quotes removed.
QString commonInfoKey(const QString &line);
// The text between the first and the second "=", trimmed, double quotes removed;
// empty for a line without "=".
QString commonInfoValue(const QString &line);

// The file's content with every line whose key is `key` replaced by "key=value" in
// UTF-8, or that line appended when none has the key. The other lines stay byte for
// byte, also those that are not UTF-8 (their key is never taken to match); every line
// of the result ends with a line feed.
QByteArray commonInfoWithValue(const QByteArray &content, const QString &key, const QString &value);

} // namespace BrivonPrivate

#endif
