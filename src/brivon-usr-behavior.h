// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef BRIVON_USR_BEHAVIOR_H
#define BRIVON_USR_BEHAVIOR_H

/**
 * \file brivon-usr-behavior.h
 * Umbrella header: includes every public header of the library.
 */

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

#include "UsageDataWidget.h"

#endif
