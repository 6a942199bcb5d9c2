// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef BRIVON_DEPLOYPATHSET_H
#define BRIVON_DEPLOYPATHSET_H

/**
 * \file DeployPathSet.h
 * Where the product is installed, and the paths derived from it.
 */

#include "brivon_usr_behavior_export.h"

#include <QString>

/**
 * The install prefix, empty until DeployPathSet::brivonAppInstallPath() first runs,
 * then "/opt/brivon". A host may set it before the first call of any DeployPathSet
 * function to move every derived path; a path already computed keeps its value.
 */
BRIVON_USR_BEHAVIOR_EXPORT extern QString g_brivonAppInstallDir;
/** The log directory, the prefix followed by "/usr/log/"; empty until first asked for. */
BRIVON_USR_BEHAVIOR_EXPORT extern QString g_brivonAppLogDir;
/** The program directory, the prefix followed by "/usr/bin"; empty until first asked for. */
BRIVON_USR_BEHAVIOR_EXPORT extern QString g_brivonAppBinDir;
/** The file manager, the prefix followed by "/usr/bin/brivon-explorer"; empty until first asked
 * for. */
BRIVON_USR_BEHAVIOR_EXPORT extern QString g_brivonAppExplorerDir;
/** The user interface program, the prefix followed by "/usr/bin/BrivonUI"; empty until first asked
 * for. */
BRIVON_USR_BEHAVIOR_EXPORT extern QString g_brivonAppBrivonUIDir;

/**
 * Where the product is installed and where its programs and logs lie.
 *
 * Each path is computed on its first call, stored in its global variable
 * (g_brivonAppInstallDir and the others) and returned unchanged from then on.
 * The functions may be called from any thread. Nothing is checked on disk.
 */
class BRIVON_USR_BEHAVIOR_EXPORT DeployPathSet
{
public:
    /** \return the install prefix: g_brivonAppInstallDir, "/opt/brivon" unless a host set it first.
     */
    static QString brivonAppInstallPath();
    /** \return the log directory, the prefix followed by "/usr/log/" (with the trailing slash). */
    static QString brivonAppLogDirPath();
    /** \return the program directory, the prefix followed by "/usr/bin" (no trailing slash). */
    static QString brivonAppBinDirPath();
    /** \return the path of the file manager program, the prefix followed by
     * "/usr/bin/brivon-explorer". */
    static QString getPathBrivonExplorer();
    /** \return the path of the user interface program, the prefix followed by "/usr/bin/BrivonUI".
     */
    static QString getPathBrivonUI();
};

#endif
