// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef BRIVON_COMMANDPATH_P_H
#define BRIVON_COMMANDPATH_P_H

#include <QString>

namespace BrivonPrivate {

// True when path may be pasted unquoted into a command line that a privileged
// runner executes: it is non-empty and holds only ASCII letters, digits, "/", ".",
// "_" and "-". Anything else (a blank, a quote, a "$", a ";") could change what the
// command does, so such a path is never handed over.
bool isPlainCommandPath(const QString &path);

} // namespace BrivonPrivate

#endif
