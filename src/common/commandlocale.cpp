// SPDX-License-Identifier: LGPL-2.1-or-later
#include "commandlocale_p.h"

#include "OptCommand.h"

namespace BrivonPrivate {

// Copies the host's environment with the locale forced to C; the host's own stays unchanged.
QProcessEnvironment cLocaleEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Overrides LANG and the other LC_ variables, so they can stay.
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    return environment;
}

QString getCommandOutputCLocale(const QString &commandLine)
{
    const QProcessEnvironment environment = cLocaleEnvironment();
    return totalOutputOfCommandLine(commandLine, &environment);
}

QString getCommandOutputExCLocale(const QStringList &bashArguments)
{
    const QProcessEnvironment environment = cLocaleEnvironment();
    return totalOutputOfBash(bashArguments, &environment);
}

QString totalOutputOfCommandLine(const QString &commandLine, const QProcessEnvironment *environment)
{
    OptCommand cmd;
    if (environment)
        cmd.setChildEnvironment(*environment);
    cmd.prepare(OptCommand::CMD_EXEC_WAIT_FINISHED, commandLine, false, OptCommand::COMPARE_NONE,
        QString());
    cmd.start();
    return cmd.getTotalCmdStdOutput();
}

QString totalOutputOfBash(const QStringList &bashArguments, const QProcessEnvironment *environment)
{
    OptCommand cmd;
    if (environment)
        cmd.setChildEnvironment(*environment);
    cmd.prepareEx(OptCommand::CMD_EXEC_WAIT_FINISHED, bashArguments, false,
        OptCommand::COMPARE_NONE, QString());
    cmd.startEx();
    return cmd.getTotalCmdStdOutput();
}

} // namespace BrivonPrivate
