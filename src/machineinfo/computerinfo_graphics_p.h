// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef BRIVON_COMPUTERINFO_GRAPHICS_P_H
#define BRIVON_COMPUTERINFO_GRAPHICS_P_H

#include "toolrun_p.h"

#include <QString>

namespace BrivonPrivate {

// ComputerInfo::getGpuInfo in two steps: making the query starts lspci, result()
// waits for it and gives what getGpuInfo returns. lspci is the slowest tool of the
// common-info collection (it reads the whole PCI ID database), which starts it
// before anything else.
class GpuInfoQuery
{
public:
    GpuInfoQuery();
    QString result();

private:
    StartedTool m_lspci;
};

} // namespace BrivonPrivate

#endif
