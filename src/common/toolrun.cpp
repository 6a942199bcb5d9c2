#include "toolrun_p.h"

#include "OptCommand.h"
#include "commandlocale_p.h"

#include <memory>
#include <vector>

namespace BrivonCommand {

namespace {

    ToolRun resultOf(OptCommand &cmd)
    {
        ToolRun run;
        run.answered = cmd.childEndedOnItsOwn();
        run.exitCode = cmd.getCmdProcessExitCode();
        if (run.answered)
            run.output = cmd.getTotalCmdStdOutput();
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
    return resultOf(cmd);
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
    return resultOf(cmd);
}

QList<ToolRun> runToolsTogether(const QStringList &commandLines, int limitMs)
{
    std::vector<std::unique_ptr<OptCommand>> commands;
    commands.reserve(size_t(commandLines.size()));
    for (const QString &commandLine : commandLines) {
        commands.emplace_back(new OptCommand);
        OptCommand &cmd = *commands.back();
        cmd.setChildRunLimit(limitMs);
        // Returns as soon as the child runs; the wait below reads its output.
        cmd.prepare(OptCommand::CMD_EXEC_WAIT_STARTED, commandLine, false, OptCommand::COMPARE_NONE,
            QString());
        cmd.start();
    }
    QList<ToolRun> runs;
    for (const std::unique_ptr<OptCommand> &cmd : commands) {
        cmd->waitForChildEnd();
        runs.append(resultOf(*cmd));
    }
    return runs;
}

// The exit code is dropped: a tool that failed but ended on its own still gives what it printed.
QString toolOutput(const QString &commandLine, int limitMs)
{
    return runTool(commandLine, limitMs).output;
}

QString toolOutputCLocale(const QString &commandLine, int limitMs)
{
    // A named local, because runTool() takes a pointer and it must stay valid for the whole call.
    const QProcessEnvironment environment = cLocaleEnvironment();
    return runTool(commandLine, limitMs, &environment).output;
}

} // namespace BrivonCommand
