// SPDX-License-Identifier: LGPL-2.1-or-later
#include "logging_p.h"

namespace BrivonPrivate {

// Fatal as the lowest enabled level: no message of these categories shows by default.
Q_LOGGING_CATEGORY(lcRecorder, "brivon.recorder", QtFatalMsg)
Q_LOGGING_CATEGORY(lcRunner, "brivon.runner", QtFatalMsg)
Q_LOGGING_CATEGORY(lcMachineInfo, "brivon.machineinfo", QtFatalMsg)
Q_LOGGING_CATEGORY(lcDesktop, "brivon.desktop", QtFatalMsg)
Q_LOGGING_CATEGORY(lcFileUtils, "brivon.fileutils", QtFatalMsg)

} // namespace BrivonPrivate
