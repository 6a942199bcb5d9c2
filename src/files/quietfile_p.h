// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef BRIVON_QUIETFILE_P_H
#define BRIVON_QUIETFILE_P_H

#include <QFile>

namespace BrivonPrivate {

// Opens the file like QFile::open, except that an empty name fails quietly: QFile
// would complain about it on the console.
inline bool openNamed(QFile &file, QIODevice::OpenMode mode)
{
    return !file.fileName().isEmpty() && file.open(mode);
}

} // namespace BrivonPrivate

#endif
