// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef BRIVON_DESKTOPDIRECTORY_P_H
#define BRIVON_DESKTOPDIRECTORY_P_H

#include <QString>

namespace BrivonPrivate {

// The user's desktop directory as ~/.config/user-dirs.dirs names it: ~/Desktop when
// there is no such file, else the expanded XDG_DESKTOP_DIR value, empty when the
// file has none. Whether the directory exists is not tested; callers decide that.
QString lookUpDesktopDirectory();

} // namespace BrivonPrivate

#endif
