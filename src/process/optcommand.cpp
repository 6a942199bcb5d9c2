// SPDX-License-Identifier: LGPL-2.1-or-later
#include "OptCommand.h"

#include "child_p.h"
#include "outputtext_p.h"

#include <QFileInfo>
#include <QRegExp>
#include <QThread>

#include <climits>

namespace {

const int COUNTER_EMISSIONS = 10000;
const unsigned long COUNTER_INTERVAL_MS = 800;

// The runner's process object: the child and the text of its reads, per channel.
class RunnerProcess : public BrivonPrivate::ChildProcess
{
public:
    BrivonPrivate::OutputText stdText;
    BrivonPrivate::OutputText errText;
    // Set while a child of an earlier start is closed, whose last output must
    // not land in the totals of the start that closes it.
    bool closingEarlierChild = false;
};

RunnerProcess *runnerProcess(QObject *process)
{
    return static_cast<RunnerProcess *>(process);
}

// What start() does for the types that start a child: where the command line
// comes from, and what it waits for, how long (-1: without limit).
enum class Line { Parameter, ScriptPath, ListWithSeconds };
enum class Wait { Output, Start, End };
struct ChildType
{
    OptCommand::CMD_TYPE type;
    Line line;
    Wait wait;
    int waitMs; // for ListWithSeconds the list's seconds
};

const ChildType CHILD_TYPES[] = {
    { OptCommand::CMD_EXEC_WAIT_READ, Line::Parameter, Wait::Output, 30000 },
    { OptCommand::CMD_EXEC_SCRIPT, Line::ScriptPath, Wait::Output, 30000 },
    { OptCommand::CMD_EXEC_WAIT_FINISHED_3S, Line::Parameter, Wait::End, 3000 },
    { OptCommand::CMD_EXEC_WAIT_STARTED, Line::Parameter, Wait::Start, 30000 },
    { OptCommand::CMD_EXEC_WAIT_FINISHED, Line::Parameter, Wait::End, -1 },
    { OptCommand::CMD_EXEC_WAIT_FINISHED_30S, Line::Parameter, Wait::End, 30000 },
    { OptCommand::CMD_EXEC_WAIT_FINISHED_TIMEOUT, Line::ListWithSeconds, Wait::End, 0 },
};

const ChildType *childTypeOf(OptCommand::CMD_TYPE type)
{
    for (const ChildType &entry : CHILD_TYPES) {
        if (entry.type == type)
            return &entry;
    }
    return nullptr;
}

// Seconds entry of a type 132 list as a wait in milliseconds. Text that is no
// decimal number waits 0 ms; negative counts wait 0 ms instead of for ever, and
// huge counts are capped rather than overflowing.
int timeoutEntryToMs(const QString &seconds)
{
    bool ok = false;
    const qint64 secs = seconds.toInt(&ok, 10);
    if (!ok || secs <= 0)
        return 0;
    return static_cast<int>(qMin<qint64>(secs * 1000, INT_MAX));
}

void waitFor(RunnerProcess *process, Wait wait, int msecs)
{
    switch (wait) {
    case Wait::Output:
        process->waitForReadyRead(msecs);
        break;
    case Wait::Start:
        process->waitForStarted(msecs);
        break;
    case Wait::End:
        process->waitForFinished(msecs);
        break;
    }
}

// Closes a child left from an earlier start; false when one is still there.
bool releaseEarlierChild(RunnerProcess *process)
{
    if (process->state() != QProcess::NotRunning) {
        process->closingEarlierChild = true;
        process->close();
        process->closingEarlierChild = false;
    }
    return process->state() == QProcess::NotRunning;
}

// The result of a start that has something to run: true once a child was started,
// also one whose program does not exist (callers see it as one that printed
// nothing), and also when an earlier child could not be closed.
bool startChild(RunnerProcess *process, const QString &program, const QStringList &arguments,
    bool mayOutliveCaller)
{
    if (!releaseEarlierChild(process))
        return true;
    process->setMayOutliveCaller(mayOutliveCaller);
    process->start(program, arguments);
    return true;
}

// No shell: blanks separate words, double quotes group, """ is a literal quote.
// An empty line runs nothing.
bool startCommandLine(RunnerProcess *process, const QString &commandLine, bool mayOutliveCaller)
{
    if (commandLine.isEmpty())
        return false;
    QStringList arguments = QProcess::splitCommand(commandLine);
    const QString program = arguments.isEmpty() ? QString() : arguments.takeFirst();
    return startChild(process, program, arguments, mayOutliveCaller);
}

// A start clears the totals and the result, not the texts of the last read.
void clearForStart(
    RunnerProcess *process, QString *totalStdOutput, QString *totalErrOutput, QVariant *result)
{
    totalStdOutput->clear();
    totalErrOutput->clear();
    *result = QVariant(false);
    process->stdText.clear();
    process->errText.clear();
}

struct Comparison
{
    OptCommand::COMPARE_OUTPUT_MODE mode;
    const QString &text; // the equality modes' text, the match mode's pattern
    Qt::CaseSensitivity patternCase;
};

// Replaces a start's result that converts to true (for CMD_FILES_FIRST_EXISTING
// any index but 0, so also -1) with the comparison's.
void compareIfWanted(QVariant *result, const Comparison &comparison, const QString &lastOutput,
    const QString &totalOutput)
{
    if (!result->toBool())
        return;
    switch (comparison.mode) {
    case OptCommand::COMPARE_EQUAL:
    case OptCommand::COMPARE_EQUAL_2:
        *result = (lastOutput == comparison.text);
        break;
    case OptCommand::COMPARE_NOT_EQUAL:
    case OptCommand::COMPARE_NOT_EQUAL_2:
        *result = (lastOutput != comparison.text);
        break;
    case OptCommand::COMPARE_MATCH_LINES: {
        QStringList matching;
        const QStringList lines = totalOutput.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (const QString &line : lines) {
            const QRegExp re(comparison.text, comparison.patternCase);
            if (re.indexIn(line) != -1)
                matching.append(line);
        }
        *result = matching;
        break;
    }
    default:
        break;
    }
}

} // namespace

OptCommand::OptCommand()
    : QObject(nullptr)
    , m_process(new RunnerProcess)
    // An unprepared runner has a type that runs nothing and compares nothing.
    , m_cmdType(static_cast<CMD_TYPE>(0))
    , m_emitStdOutput(false)
    , m_emitErrOutput(true)
    , m_compareMode(COMPARE_NONE)
    , m_compareCaseSensitivity(Qt::CaseInsensitive)
{
    // A read keeps back the first bytes of a character that the next read
    // completes. Once the child has ended nothing completes them: they count as
    // the end of the last read, decoded as they are. Connected ahead of the relay
    // of finished(), so that its receivers see the whole output.
    connect(runnerProcess(m_process), &RunnerProcess::finished, this, [this]() {
        RunnerProcess *process = runnerProcess(m_process);
        if (process->closingEarlierChild)
            return;
        const QString stdText = process->stdText.takeCutSequence();
        const QString errText = process->errText.takeCutSequence();
        if (!stdText.isEmpty()) {
            m_lastStdOutput += stdText;
            m_totalStdOutput += stdText;
            if (m_emitStdOutput)
                Q_EMIT signalStdOutput(stdText);
        }
        if (!errText.isEmpty()) {
            m_lastErrOutput += errText;
            m_totalErrOutput += errText;
            if (m_emitErrOutput)
                Q_EMIT signalStdError(errText);
        }
    });
    openConnections();
}

OptCommand::~OptCommand()
{
    // A child that is still running is left to run to its end: the process object
    // stays until the thread's event processing sees the child end, then deletes
    // itself, and drops the output nobody reads any more.
    m_process->disconnect(this);
    runnerProcess(m_process)->release();
}

void OptCommand::prepare(CMD_TYPE cmdType, QVariant cmdParam, bool emitStdOutput,
    COMPARE_OUTPUT_MODE compareMode, QString compareText)
{
    m_cmdType = cmdType;
    m_cmdParam = cmdParam;
    m_emitStdOutput = emitStdOutput;
    m_compareMode = compareMode;
    m_compareText = compareText;
}

void OptCommand::prepareEx(CMD_TYPE cmdType, QStringList cmdArgList, bool emitStdOutput,
    COMPARE_OUTPUT_MODE compareMode, QString compareText)
{
    m_cmdType = cmdType;
    m_cmdArgList = cmdArgList;
    m_emitStdOutput = emitStdOutput;
    m_compareMode = compareMode;
    m_compareText = compareText;
}

void OptCommand::setCompareCaseSensitivity(Qt::CaseSensitivity caseSensitivity)
{
    m_compareCaseSensitivity = caseSensitivity;
}

void OptCommand::start()
{
    RunnerProcess *process = runnerProcess(m_process);
    clearForStart(process, &m_totalStdOutput, &m_totalErrOutput, &m_customResult);

    if (const ChildType *child = childTypeOf(m_cmdType)) {
        QString commandLine = m_cmdParam.toString();
        int waitMs = child->waitMs;
        if (child->line == Line::ListWithSeconds) {
            // The list must hold the command line and the seconds; a shorter one runs nothing.
            const QStringList list = m_cmdParam.toStringList();
            if (list.size() < 2)
                return;
            commandLine = list.at(0);
            waitMs = timeoutEntryToMs(list.at(1));
        }
        // Children of the type that waits for the end without limit never outlive
        // the start call; the others may run on after it returns.
        const bool mayOutlive = child->wait != Wait::End || child->waitMs >= 0;
        if (child->line == Line::ScriptPath) {
            m_customResult = !commandLine.isEmpty() && QFileInfo::exists(commandLine)
                && startCommandLine(process, commandLine, mayOutlive);
        } else {
            m_customResult = startCommandLine(process, commandLine, mayOutlive);
        }
        // Also when nothing was started: the wait then concerns a child that an
        // earlier start left running.
        waitFor(process, child->wait, waitMs);
    } else {
        switch (m_cmdType) {
        case CMD_FILE_EXISTS:
            m_customResult = QFileInfo::exists(m_cmdParam.toString());
            break;
        case CMD_FILES_ALL_EXIST: {
            bool all = true;
            const QStringList paths = m_cmdParam.toStringList();
            for (const QString &path : paths) {
                if (!QFileInfo::exists(path)) {
                    all = false;
                    break;
                }
            }
            m_customResult = all;
            break;
        }
        case CMD_FILES_FIRST_EXISTING: {
            m_customResult = -1;
            const QStringList paths = m_cmdParam.toStringList();
            for (int i = 0; i < paths.size(); ++i) {
                if (QFileInfo::exists(paths.at(i))) {
                    m_customResult = i;
                    break;
                }
            }
            break;
        }
        case CMD_TEST_COUNTER:
            // Emits even when m_emitStdOutput is false: hosts use it to exercise their display.
            for (int n = 0; n < COUNTER_EMISSIONS; ++n) {
                QThread::msleep(COUNTER_INTERVAL_MS);
                Q_EMIT signalStdOutput(QString::number(n));
            }
            break;
        default:
            return;
        }
    }

    compareIfWanted(&m_customResult, { m_compareMode, m_compareText, m_compareCaseSensitivity },
        m_lastStdOutput, m_totalStdOutput);
}

void OptCommand::run()
{
    start();
}

void OptCommand::startEx()
{
    RunnerProcess *process = runnerProcess(m_process);
    clearForStart(process, &m_totalStdOutput, &m_totalErrOutput, &m_customResult);
    if (m_cmdType != CMD_EXEC_WAIT_FINISHED)
        return;
    m_customResult = !m_cmdArgList.isEmpty()
        && startChild(process, QStringLiteral("/bin/bash"), m_cmdArgList, false);
    process->waitForFinished(-1);
    compareIfWanted(&m_customResult, { m_compareMode, m_compareText, m_compareCaseSensitivity },
        m_lastStdOutput, m_totalStdOutput);
}

QVariant OptCommand::getCustomResult()
{
    return m_customResult;
}

QString OptCommand::getLastCmdStdOutput()
{
    return m_lastStdOutput;
}

QString OptCommand::getTotalCmdStdOutput()
{
    return m_totalStdOutput;
}

QString OptCommand::getTotalCmdErrOutput()
{
    return m_totalErrOutput;
}

int OptCommand::getCmdProcessExitCode()
{
    return runnerProcess(m_process)->exitCode();
}

QProcess::ExitStatus OptCommand::getCmdProcessExitStatus()
{
    return runnerProcess(m_process)->exitStatus();
}

QProcess::ProcessState OptCommand::getProcessState()
{
    return runnerProcess(m_process)->state();
}

void OptCommand::openConnections()
{
    RunnerProcess *process = runnerProcess(m_process);
    connect(process, &RunnerProcess::finished, this, &OptCommand::signalProcessFinished);
    connect(
        process, &RunnerProcess::readyReadStandardError, this, &OptCommand::onCmdProcessReadyRead);
    connect(
        process, &RunnerProcess::readyReadStandardOutput, this, &OptCommand::onCmdProcessReadyRead);
    connect(process, &RunnerProcess::started, this, &OptCommand::onCmdProcessStarted);
    connect(process, &RunnerProcess::errorOccurred, this, &OptCommand::onCmdProcessErrorOccurred);
}

void OptCommand::closeConnections()
{
    RunnerProcess *process = runnerProcess(m_process);
    disconnect(process, &RunnerProcess::readyReadStandardError, nullptr, nullptr);
    disconnect(process, &RunnerProcess::readyReadStandardOutput, nullptr, nullptr);
}

void OptCommand::onCmdProcessReadyRead()
{
    RunnerProcess *process = runnerProcess(m_process);
    if (process->closingEarlierChild) {
        process->readAllStandardOutput();
        process->readAllStandardError();
        return;
    }
    m_lastStdOutput = process->stdText.decodeRead(process->readAllStandardOutput());
    m_lastErrOutput = process->errText.decodeRead(process->readAllStandardError());

    m_totalStdOutput += m_lastStdOutput;
    m_totalErrOutput += m_lastErrOutput;

    if (m_emitStdOutput)
        Q_EMIT signalStdOutput(m_lastStdOutput);
    if (m_emitErrOutput)
        Q_EMIT signalStdError(m_lastErrOutput);
}

void OptCommand::onCmdProcessStarted() { }

void OptCommand::onCmdProcessErrorOccurred(QProcess::ProcessError error)
{
    Q_UNUSED(error)
}
