// SPDX-License-Identifier: LGPL-2.1-or-later
#include "toolrun_p.h"

#include "child_p.h"
#include "commandline_p.h"
#include "logging_p.h"
#include "outputtext_p.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <memory>
#include <vector>

namespace BrivonPrivate {

namespace {

    // A tool that is not installed reads as one that found nothing; the log says which.
    void noteMissingTool(const QString &commandLine)
    {
        // The command line is split and PATH searched only when the debug log will show the
        // result.
        if (commandLine.isEmpty() || !BrivonPrivate::lcMachineInfo().isDebugEnabled())
            return;
        const QString program = QProcess::splitCommand(commandLine).value(0);
        if (!canStartProgram(program))
            qCDebug(BrivonPrivate::lcMachineInfo).noquote() << "not installed:" << program;
    }

    // The fixed third word fills bash's $0; without it the program's name would land there and
    // "$@" would begin at its first argument.
    QStringList bashRunningProgram(const QString &program, const QStringList &arguments)
    {
        QStringList bashArguments { QStringLiteral("-c"), QStringLiteral("exec \"$@\""),
            QStringLiteral("brivon-run"), program };
        return bashArguments + arguments;
    }

} // namespace

// One tool's child and the text of its standard output, read by read. Its error
// output is read and dropped.
class ToolChild
{
public:
    ToolChild(int limitMs, const QProcessEnvironment *environment) : m_child(new ChildProcess)
    {
        m_child->setRunLimit(limitMs);
        if (environment)
            m_child->setProcessEnvironment(*environment);
        // Both handlers capture this object's address, so it must stay in place while the child is
        // connected.
        QObject::connect(m_child, &ChildProcess::readyReadStandardOutput,
            [this]() { m_output += m_text.decodeRead(m_child->readAllStandardOutput()); });
        QObject::connect(m_child, &ChildProcess::readyReadStandardError,
            [this]() { m_child->readAllStandardError(); });
    }
    // A child still running is left to its end, as a host's runner leaves it.
    ~ToolChild()
    {
        // Disconnecting comes first because a child that outlives this object could otherwise call
        // handlers that point to freed memory.
        m_child->disconnect();
        m_child->release();
    }

    // An empty command line (or argument list) starts nothing: the run answers
    // with empty output.
    void startLine(const QString &commandLine)
    {
        if (commandLine.isEmpty())
            return;
        // A line of blanks is not empty but splits into no words, so takeFirst is guarded and the
        // program name stays empty.
        QStringList arguments = QProcess::splitCommand(commandLine);
        const QString program = arguments.isEmpty() ? QString() : arguments.takeFirst();
        m_child->start(program, arguments);
    }
    void startBash(const QStringList &bashArguments)
    {
        if (!bashArguments.isEmpty())
            m_child->start(QStringLiteral("/bin/bash"), bashArguments);
    }

    // Waits for the end within the limit; a missing tool is noted under commandLine.
    ToolRun finish(const QString &commandLine)
    {
        // The wait sets no limit of its own; the one given to setRunLimit in the constructor ends
        // a tool that hangs.
        m_child->waitForFinished(-1);
        ToolRun run;
        // A nonzero exit code still counts as an answer: a tool that prints a line and exits with
        // 1 keeps its output, and the caller judges exitCode.
        run.answered = m_child->error() != QProcess::FailedToStart
            && m_child->exitStatus() == QProcess::NormalExit && !m_child->outputCut();
        run.exitCode = m_child->exitCode();
        // Bytes still held back are decoded only now, when no later read can complete them. An
        // unanswered run leaves output empty, even if the tool had printed something.
        if (run.answered)
            run.output = m_output + m_text.takeCutSequence();
        else
            noteMissingTool(commandLine);
        return run;
    }

private:
    Q_DISABLE_COPY(ToolChild)
    ChildProcess *m_child;
    // Carries a character split between two reads, so one decoder must serve the whole run.
    OutputText m_text;
    QString m_output;
};

ToolRun runTool(const QString &commandLine, int limitMs, const QProcessEnvironment *environment)
{
    ToolChild tool(limitMs, environment);
    tool.startLine(commandLine);
    return tool.finish(commandLine);
}

ToolRun runToolBash(
    const QStringList &bashArguments, int limitMs, const QProcessEnvironment *environment)
{
    ToolChild tool(limitMs, environment);
    tool.startBash(bashArguments);
    // There is no command line to name here, and the empty string keeps finish from logging a
    // missing tool.
    return tool.finish(QString());
}

QList<ToolRun> runToolsTogether(const QStringList &commandLines, int limitMs)
{
    // The vector holds pointers because its growth must not move a ToolChild, whose handlers hold
    // its address.
    std::vector<std::unique_ptr<ToolChild>> tools;
    // Every tool is started before the first wait, so tools of 2, 3 and 4 seconds take about 4
    // together, not 9.
    for (const QString &commandLine : commandLines) {
        tools.emplace_back(new ToolChild(limitMs, nullptr));
        tools.back()->startLine(commandLine);
    }
    QList<ToolRun> runs;
    // Waiting goes by index, so each result stands at its command line's place whichever tool ends
    // first.
    for (int i = 0; i < commandLines.size(); ++i)
        runs.append(tools.at(size_t(i))->finish(commandLines.at(i)));
    return runs;
}

StartedTool::StartedTool(const QString &commandLine, int limitMs)
    : m_child(new ToolChild(limitMs, nullptr)), m_commandLine(commandLine)
{
    m_child->startLine(commandLine);
}

// Defined here, where ToolChild is complete, since the header only declares it and QScopedPointer
// must delete it. If result was never called, the tool is left running.
StartedTool::~StartedTool() = default;

ToolRun StartedTool::result()
{
    // Finishing takes the decoder's last bytes, so it happens once; later calls return the stored
    // run.
    if (!m_ended) {
        m_run = m_child->finish(m_commandLine);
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
    // Kept in a local so that the pointer passed on stays valid for the whole run.
    const QProcessEnvironment environment = cLocaleEnvironment();
    return runTool(commandLine, limitMs, &environment).output;
}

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
    if (!canStartProgram(program))
        return false;
    // No run limit is set on this child, unlike those of ToolChild.
    ChildProcess child;
    child.start(QStringLiteral("/bin/bash"), bashRunningProgram(program, arguments));
    child.waitForFinished(-1);
    if (exitCode)
        *exitCode = child.exitCode();
    return true;
}

} // namespace BrivonPrivate
