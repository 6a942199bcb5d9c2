// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef BRIVON_COMMANDLOCALE_P_H
#define BRIVON_COMMANDLOCALE_P_H

#include <QProcessEnvironment>

// Running the tools whose output the library parses. lscpu, df, arecord and the
// like translate their keys under a non-English locale, so their parsers get the
// output of a child running with LC_ALL=C; a host's own commands keep the
// caller's environment.
namespace BrivonPrivate {

// The caller's environment with LC_ALL=C.
QProcessEnvironment cLocaleEnvironment();

} // namespace BrivonPrivate

#endif
