// SPDX-License-Identifier: LGPL-2.1-or-later
#include "desktopdirectory_p.h"

#include "FileUtils.h"
#include "common_functions.h"
#include "parse/userdirs_p.h"

#include <QDir>
#include <QProcessEnvironment>

namespace BrivonPrivate {

QString lookUpDesktopDirectory()
{
    const QString home = QDir::homePath();
    const QString userDirs = QStringLiteral("%1/.config/user-dirs.dirs").arg(home);
    if (!FileUtils::exists(userDirs))
        return QStringLiteral("%1/Desktop").arg(home);
    const QString value = getValueOfKeyFromFileLines(userDirs, QStringLiteral("XDG_DESKTOP_DIR"),
        QStringLiteral("="), QStringLiteral("#"), Qt::CaseInsensitive);
    return BrivonPrivate::expandUserDirsValue(
        value, home, QProcessEnvironment::systemEnvironment());
}

} // namespace BrivonPrivate
