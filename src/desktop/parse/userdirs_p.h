// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef BRIVON_PARSE_USERDIRS_P_H
#define BRIVON_PARSE_USERDIRS_P_H

#include <QProcessEnvironment>
#include <QString>

namespace BrivonPrivate {

// Turns a value of the xdg-user-dirs file (~/.config/user-dirs.dirs), as read for a
// key such as XDG_DESKTOP_DIR, into a path, the way the shell that the file was made
// for would read the word, but without running one:
//  - every double and single quote character is removed first;
//  - "$NAME" and "${NAME}" are replaced by the variable's value from env (empty when
//    unset); NAME is a letter or underscore followed by letters, digits, underscores;
//  - a "~" at the start, alone or before a "/", becomes homeDir.
// Anything else, a "$" not followed by a name or a "${" without its "}" included,
// is kept as it stands. Text in, text out: nothing is read from the machine.
QString expandUserDirsValue(
    const QString &rawValue, const QString &homeDir, const QProcessEnvironment &env);

} // namespace BrivonPrivate

#endif
