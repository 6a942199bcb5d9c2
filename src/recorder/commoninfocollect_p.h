// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef BRIVON_COMMONINFOCOLLECT_P_H
#define BRIVON_COMMONINFOCOLLECT_P_H

#include "BrivonUserBehavior.h"

class BrivonCommonSetting;

namespace BrivonPrivate {

// Gathers the common facts of the user and the machine; runs external commands
// through ComputerInfo and may take a noticeable time.
UsrBehv_CommonInfo collectCommonInfo(BrivonCommonSetting &setting);

} // namespace BrivonPrivate

#endif
