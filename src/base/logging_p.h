// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef BRIVON_LOGGING_P_H
#define BRIVON_LOGGING_P_H

#include <QLoggingCategory>

// One category per module. All are silent unless a host or a user enables them
// through the logging rules, for instance QT_LOGGING_RULES="brivon.*=true": the
// library's documented output stays the only thing it prints.
namespace BrivonPrivate {

Q_DECLARE_LOGGING_CATEGORY(lcRecorder) // brivon.recorder: events and the store
Q_DECLARE_LOGGING_CATEGORY(lcRunner) // brivon.runner: every child the library starts
Q_DECLARE_LOGGING_CATEGORY(lcMachineInfo) // brivon.machineinfo: ComputerInfo
Q_DECLARE_LOGGING_CATEGORY(lcDesktop) // brivon.desktop: entries, autostart, placement
Q_DECLARE_LOGGING_CATEGORY(lcFileUtils) // brivon.fileutils: FileUtils

} // namespace BrivonPrivate

#endif
