// SPDX-License-Identifier: LGPL-2.1-or-later
#include "DeployPathSet.h"

#include "constants_p.h"

#include <QMutex>
#include <QMutexLocker>

QString g_brivonAppInstallDir;
QString g_brivonAppLogDir;
QString g_brivonAppBinDir;
QString g_brivonAppExplorerDir;
QString g_brivonAppBrivonUIDir;

namespace {

// Recursive: the derived paths compute the install prefix under the same lock.
QRecursiveMutex g_pathMutex;

QString cachedPath(QString &variable, QString (*compute)())
{
    QMutexLocker locker(&g_pathMutex);
    if (variable.isEmpty())
        variable = compute();
    return variable;
}

} // namespace

QString DeployPathSet::brivonAppInstallPath()
{
    return cachedPath(g_brivonAppInstallDir, [] { return QString(BrivonPrivate::kInstallPrefix); });
}

QString DeployPathSet::brivonAppLogDirPath()
{
    return cachedPath(
        g_brivonAppLogDir, [] { return brivonAppInstallPath() + QStringLiteral("/usr/log/"); });
}

QString DeployPathSet::brivonAppBinDirPath()
{
    return cachedPath(
        g_brivonAppBinDir, [] { return brivonAppInstallPath() + QStringLiteral("/usr/bin"); });
}

QString DeployPathSet::getPathBrivonExplorer()
{
    return cachedPath(g_brivonAppExplorerDir,
        [] { return brivonAppInstallPath() + QStringLiteral("/usr/bin/brivon-explorer"); });
}

QString DeployPathSet::getPathBrivonUI()
{
    return cachedPath(g_brivonAppBrivonUIDir,
        [] { return brivonAppInstallPath() + QStringLiteral("/usr/bin/BrivonUI"); });
}
