// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef BRIVON_PROGRAMRUN_P_H
#define BRIVON_PROGRAMRUN_P_H

#include <QString>
#include <QStringList>

namespace BrivonPrivate {

// Whether a program can be started at all: an absolute path must name a regular,
// executable file (a directory carries x bits too); a bare name must be on PATH.
bool canStartProgram(const QString &program);

// Runs a program with its arguments through the process runner, each argument one
// word whatever blanks, quotes or leading dashes it holds (bash execs "$@"
// unchanged, so a script still runs under its own "#!" interpreter), and waits
// without time limit. Returns false, running nothing, when the program cannot be
// started; otherwise true once it has finished, with its exit code in *exitCode (as the
// runner reads it, so 0 for a program ended by a signal).
bool runProgram(const QString &program, const QStringList &arguments, int *exitCode = nullptr);

} // namespace BrivonPrivate

#endif
