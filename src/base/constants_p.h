// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef BRIVON_CONSTANTS_P_H
#define BRIVON_CONSTANTS_P_H

#include <QLatin1String>

// Names that more than one module spells: a change here reaches every reader and
// writer of the file or directory at once.
namespace BrivonPrivate {

// The shared settings file, below the home directory.
constexpr QLatin1String kSettingsFileInHome("/.halvora/tolvane.cfg");
// The settings key of the stored machine UUID.
constexpr QLatin1String kMachineUuidKey("config/MachineEnvUuid");
// The fixed install prefix; DeployPathSet starts from it unless a host set another.
constexpr QLatin1String kInstallPrefix("/opt/brivon");
// The names of the store's temporaries begin with this, a dot first, so that no
// reader of the store takes them for events or for the common-info file.
constexpr char kStoreTemporaryPrefix[] = ".partial-";
// The graphical front ends of sudo, in the order they are preferred.
constexpr QLatin1String kPkexecPath("/usr/bin/pkexec");
constexpr QLatin1String kKdesudoPath("/usr/bin/kdesudo");

} // namespace BrivonPrivate

#endif
