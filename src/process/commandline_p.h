// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef BRIVON_COMMANDLINE_P_H
#define BRIVON_COMMANDLINE_P_H

#include <QProcessEnvironment>
#include <QString>

// Rules for the command lines the library hands to other programs: the locale of
// the tools whose output it parses, and what may be pasted into a line that a
// privileged runner executes.
namespace BrivonPrivate {

// The caller's environment with LC_ALL=C. lscpu, df, arecord and the like
// translate their keys under a non-English locale, so their parsers get the output
// of a child running under this; a host's own commands keep the caller's environment.
QProcessEnvironment cLocaleEnvironment();

// True when path may be pasted unquoted into a command line that a privileged
// runner executes: it is non-empty and holds only ASCII letters, digits, "/", ".",
// "_" and "-". Anything else (a blank, a quote, a "$", a ";") could change what the
// command does, so such a path is never handed over.
bool isPlainCommandPath(const QString &path);

} // namespace BrivonPrivate

#endif
