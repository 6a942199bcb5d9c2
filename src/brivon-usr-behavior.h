#ifndef BRIVON_USR_BEHAVIOR_H
#define BRIVON_USR_BEHAVIOR_H

// Umbrella header: everything the library exports.

#include "brivon_usr_behavior_export.h"

#include "BrivonCommonSetting.h"
#include "BrivonUserBehavior.h"
#include "DeployPathSet.h"
#include "UserBehaviorManager.h"

#include "ComputerInfo.h"
#include "DesktopOperation.h"
#include "FileUtils.h"
#include "MyTerminalCommand.h"
#include "OptCommand.h"
#include "TemporaryDirEx.h"
#include "common_functions.h"

#endif
