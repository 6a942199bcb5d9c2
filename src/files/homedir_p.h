// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef BRIVON_HOMEDIR_P_H
#define BRIVON_HOMEDIR_P_H

#include <QString>

// The user's home directory for every file the library keeps there. Qt takes the
// root directory when HOME is unset or empty, which would put a per-user store at
// the top of the file system; the user database knows better.
namespace BrivonPrivate {

// HOME as Qt cleans it when set and not empty, else the home directory of the
// effective user in the user database, else what Qt gives.
QString homePath();

// The settings file the product's programs share, in that home directory.
QString settingsFilePath();

} // namespace BrivonPrivate

#endif
