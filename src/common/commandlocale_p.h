// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef BRIVON_COMMANDLOCALE_P_H
#define BRIVON_COMMANDLOCALE_P_H

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// Running the tools whose output the library parses. lscpu, df, arecord and the
// like translate their keys under a non-English locale, so their parsers get the
// output of a child running with LC_ALL=C; a host's own commands keep the
// caller's environment.
namespace BrivonPrivate {

// The caller's environment with LC_ALL=C.
QProcessEnvironment cLocaleEnvironment();

// As MyTerminalCommand::getCommandOutput, with the child under LC_ALL=C.
QString getCommandOutputCLocale(const QString &commandLine);
// As MyTerminalCommand::getCommandOutputEx, with the child under LC_ALL=C.
QString getCommandOutputExCLocale(const QStringList &bashArguments);

// The whole standard output of a command line, or of /bin/bash with the given
// arguments, waited for without time limit. A null environment keeps the caller's.
QString totalOutputOfCommandLine(
    const QString &commandLine, const QProcessEnvironment *environment);
QString totalOutputOfBash(const QStringList &bashArguments, const QProcessEnvironment *environment);

} // namespace BrivonPrivate

#endif
