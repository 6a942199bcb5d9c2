// SPDX-License-Identifier: LGPL-2.1-or-later
#include "programrun_p.h"

#include "OptCommand.h"

#include <QFileInfo>
#include <QStandardPaths>

namespace BrivonPrivate {

bool canStartProgram(const QString &program)
{
    if (program.startsWith(QLatin1Char('/'))) {
        const QFileInfo info(program);
        return info.isFile() && info.isExecutable();
    }
    return !program.isEmpty() && !QStandardPaths::findExecutable(program).isEmpty();
}

bool runProgram(const QString &program, const QStringList &arguments, int *exitCode)
{
    // Without this check bash itself would start, fail to exec and leave an exit code, and the
    // caller would get true for a program that never ran.
    if (!canStartProgram(program))
        return false;
    // The word after the script becomes bash's $0, so "$@" begins at the program: for arguments "a
    // b" and "-x" it holds three words.
    QStringList bashArguments { QStringLiteral("-c"), QStringLiteral("exec \"$@\""),
        QStringLiteral("brivon-run"), program };
    bashArguments += arguments;
    OptCommand cmd;
    cmd.prepareEx(OptCommand::CMD_EXEC_WAIT_FINISHED, bashArguments, false,
        OptCommand::COMPARE_NONE, QString());
    cmd.startEx();
    if (exitCode)
        *exitCode = cmd.getCmdProcessExitCode();
    return true;
}

} // namespace BrivonPrivate
