// SPDX-License-Identifier: LGPL-2.1-or-later
#include "toolrun_p.h"

#include "OptCommand.h"
#include "commandlocale_p.h"
#include "logging_p.h"
#include "programrun_p.h"

#include <QProcess>

namespace BrivonPrivate {

namespace {

    // A tool that is not installed reads as one that found nothing; the log says which.
    void noteMissingTool(const QString &commandLine)
    {
        if (commandLine.isEmpty() || !BrivonPrivate::lcMachineInfo().isDebugEnabled())
            return;
        const QString program = QProcess::splitCommand(commandLine).value(0);
        if (!canStartProgram(program))
            qCDebug(BrivonPrivate::lcMachineInfo).noquote() << "not installed:" << program;
    }

    ToolRun resultOf(OptCommand &cmd, const QString &commandLine)
    {
        ToolRun run;
        run.answered = cmd.childEndedOnItsOwn();
        run.exitCode = cmd.getCmdProcessExitCode();
        if (run.answered)
            run.output = cmd.getTotalCmdStdOutput();
        else
            noteMissingTool(commandLine);
        return run;
    }

} // namespace

ToolRun runTool(const QString &commandLine, int limitMs, const QProcessEnvironment *environment)
{
    OptCommand cmd;
    if (environment)
        cmd.setChildEnvironment(*environment);
    cmd.setChildRunLimit(limitMs);
    cmd.prepare(OptCommand::CMD_EXEC_WAIT_FINISHED, commandLine, false, OptCommand::COMPARE_NONE,
        QString());
    cmd.start();
    return resultOf(cmd, commandLine);
}

ToolRun runToolBash(
    const QStringList &bashArguments, int limitMs, const QProcessEnvironment *environment)
{
    OptCommand cmd;
    if (environment)
        cmd.setChildEnvironment(*environment);
    cmd.setChildRunLimit(limitMs);
    cmd.prepareEx(OptCommand::CMD_EXEC_WAIT_FINISHED, bashArguments, false,
        OptCommand::COMPARE_NONE, QString());
    cmd.startEx();
    return resultOf(cmd, QString());
}

QList<ToolRun> runToolsTogether(const QStringList &commandLines, int limitMs)
{
    // A plain array: a standard container of an exported class would export its
    // template code from the library.
    const int count = commandLines.size();
    OptCommand *commands = new OptCommand[size_t(count)];
    for (int i = 0; i < count; ++i) {
        OptCommand &cmd = commands[i];
        cmd.setChildRunLimit(limitMs);
        // Returns as soon as the child runs; the wait below reads its output.
        cmd.prepare(OptCommand::CMD_EXEC_WAIT_STARTED, commandLines.at(i), false,
            OptCommand::COMPARE_NONE, QString());
        cmd.start();
    }
    QList<ToolRun> runs;
    for (int i = 0; i < count; ++i) {
        commands[i].waitForChildEnd();
        runs.append(resultOf(commands[i], commandLines.at(i)));
    }
    delete[] commands;
    return runs;
}

StartedTool::StartedTool(const QString &commandLine, int limitMs)
    : m_command(new OptCommand), m_commandLine(commandLine)
{
    m_command->setChildRunLimit(limitMs);
    // Returns as soon as the child runs; result() reads its output.
    m_command->prepare(
        OptCommand::CMD_EXEC_WAIT_STARTED, commandLine, false, OptCommand::COMPARE_NONE, QString());
    m_command->start();
}

StartedTool::~StartedTool() = default;

ToolRun StartedTool::result()
{
    if (!m_ended) {
        m_command->waitForChildEnd();
        m_run = resultOf(*m_command, m_commandLine);
        m_ended = true;
    }
    return m_run;
}

QString toolOutput(const QString &commandLine, int limitMs)
{
    return runTool(commandLine, limitMs).output;
}

QString toolOutputCLocale(const QString &commandLine, int limitMs)
{
    const QProcessEnvironment environment = cLocaleEnvironment();
    return runTool(commandLine, limitMs, &environment).output;
}

} // namespace BrivonPrivate
