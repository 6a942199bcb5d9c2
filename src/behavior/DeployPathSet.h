#ifndef BRIVON_DEPLOYPATHSET_H
#define BRIVON_DEPLOYPATHSET_H

#include "brivon_usr_behavior_export.h"

#include <QString>

// Cached deployment paths, empty until first asked for. A host may set
// g_brivonAppInstallDir before the first call to move every derived path.
BRIVON_USR_BEHAVIOR_EXPORT extern QString g_brivonAppInstallDir;
BRIVON_USR_BEHAVIOR_EXPORT extern QString g_brivonAppLogDir;
BRIVON_USR_BEHAVIOR_EXPORT extern QString g_brivonAppBinDir;
BRIVON_USR_BEHAVIOR_EXPORT extern QString g_brivonAppExplorerDir;
BRIVON_USR_BEHAVIOR_EXPORT extern QString g_brivonAppBrivonUIDir;

// Where the product is installed and where its programs and logs lie.
// Each path is computed once per process and then kept.
class BRIVON_USR_BEHAVIOR_EXPORT DeployPathSet
{
public:
    static QString brivonAppInstallPath();
    static QString brivonAppLogDirPath();
    static QString brivonAppBinDirPath();
    static QString getPathBrivonExplorer();
    static QString getPathBrivonUI();
};

#endif
