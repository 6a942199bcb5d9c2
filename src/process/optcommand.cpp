// SPDX-License-Identifier: LGPL-2.1-or-later
#include "OptCommand.h"

#include "childprocess_p.h"
#include "logging_p.h"

#include <QFileInfo>
#include <QRegExp>
#include <QThread>

#include <climits>

namespace {

const int READ_WAIT_MS = 30000;
const int SHORT_FINISH_WAIT_MS = 3000;
const int START_WAIT_MS = 30000;
const int FINISH_WAIT_30S_MS = 30000;
const int COUNTER_EMISSIONS = 10000;
const unsigned long COUNTER_INTERVAL_MS = 800;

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

// The runner's process object. It also keeps, per channel, the first bytes of a
// UTF-8 sequence that the end of a read cut in two, for the next read to complete.
class RunnerProcess : public BrivonPrivate::ChildProcess
{
public:
    QByteArray pendingStdOutput;
    QByteArray pendingErrOutput;
    // Set while a child of an earlier start is closed, whose last output must
    // not land in the totals of the start that closes it.
    bool closingEarlierChild = false;
};

// Length of a multi-byte UTF-8 sequence left incomplete at the end of data, or 0.
int incompleteUtf8TailLength(const QByteArray &data)
{
    const int size = data.size();
    for (int back = 1; back <= qMin(4, size); ++back) {
        const uchar c = uchar(data.at(size - back));
        if ((c & 0xC0) == 0x80)
            continue;
        const int needed = (c & 0xE0) == 0xC0 ? 2
            : (c & 0xF0) == 0xE0              ? 3
            : (c & 0xF8) == 0xF0              ? 4
                                              : 1;
        return back < needed ? back : 0;
    }
    return 0;
}

// One read's text: UTF-8 up to the first NUL byte, as callers have always seen
// it. Decoding each read on its own would turn a character split between two
// reads into two replacement characters, so its first bytes wait for the next read.
QString decodeRead(QByteArray &pending, const QByteArray &bytes)
{
    const QByteArray data = pending + bytes;
    pending.clear();
    const int nul = data.indexOf('\0');
    if (nul >= 0)
        return QString::fromUtf8(data.constData(), nul);
    const int keep = incompleteUtf8TailLength(data);
    pending = data.right(keep);
    return QString::fromUtf8(data.constData(), data.size() - keep);
}

RunnerProcess *runnerProcess(QObject *process)
{
    return static_cast<RunnerProcess *>(process);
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
    // Ahead of the relay of finished(), so that its receivers see the whole output.
    connect(runnerProcess(m_process), &RunnerProcess::finished, this,
        [this]() { completeCutSequences(); });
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

void OptCommand::setChildEnvironment(const QProcessEnvironment &environment)
{
    runnerProcess(m_process)->setProcessEnvironment(environment);
}

void OptCommand::setChildRunLimit(int msecs)
{
    runnerProcess(m_process)->setRunLimit(msecs);
}

void OptCommand::waitForChildEnd()
{
    runnerProcess(m_process)->waitForFinished(-1);
}

bool OptCommand::childEndedOnItsOwn()
{
    const RunnerProcess *process = runnerProcess(m_process);
    return process->error() != QProcess::FailedToStart
        && process->exitStatus() == QProcess::NormalExit && !process->outputCut();
}

void OptCommand::clearForStart()
{
    m_totalStdOutput.clear();
    m_totalErrOutput.clear();
    m_customResult = QVariant(false);
    RunnerProcess *process = runnerProcess(m_process);
    process->pendingStdOutput.clear();
    process->pendingErrOutput.clear();
}

void OptCommand::compareIfWanted()
{
    // Type 202 gives an index: any index but 0 (also -1) counts as true here.
    if (m_customResult.toBool() && m_compareMode != COMPARE_NONE)
        __doCompare(m_compareMode, m_compareText);
}

void OptCommand::start()
{
    clearForStart();

    switch (m_cmdType) {
    case CMD_EXEC_WAIT_READ:
        m_customResult = __execCmd(m_cmdParam.toString());
        runnerProcess(m_process)->waitForReadyRead(READ_WAIT_MS);
        break;
    case CMD_EXEC_SCRIPT:
        m_customResult = __execScript(m_cmdParam.toString());
        runnerProcess(m_process)->waitForReadyRead(READ_WAIT_MS);
        break;
    case CMD_EXEC_WAIT_FINISHED_3S:
        m_customResult = __execCmd(m_cmdParam.toString());
        runnerProcess(m_process)->waitForFinished(SHORT_FINISH_WAIT_MS);
        break;
    case CMD_EXEC_WAIT_STARTED:
        m_customResult = __execCmd(m_cmdParam.toString());
        runnerProcess(m_process)->waitForStarted(START_WAIT_MS);
        break;
    case CMD_EXEC_WAIT_FINISHED:
        m_customResult = __execCmd(m_cmdParam.toString());
        runnerProcess(m_process)->waitForFinished(-1);
        break;
    case CMD_EXEC_WAIT_FINISHED_30S:
        m_customResult = __execCmd(m_cmdParam.toString());
        runnerProcess(m_process)->waitForFinished(FINISH_WAIT_30S_MS);
        break;
    case CMD_EXEC_WAIT_FINISHED_TIMEOUT: {
        // The list must hold the command line and the seconds; a shorter one runs nothing.
        const QStringList list = m_cmdParam.toStringList();
        if (list.size() < 2)
            return;
        m_customResult = __execCmd(list.at(0));
        runnerProcess(m_process)->waitForFinished(timeoutEntryToMs(list.at(1)));
        break;
    }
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

    compareIfWanted();
}

void OptCommand::run()
{
    start();
}

void OptCommand::startEx()
{
    clearForStart();
    if (m_cmdType != CMD_EXEC_WAIT_FINISHED)
        return;
    m_customResult = __execCmdEx(m_cmdArgList);
    runnerProcess(m_process)->waitForFinished(-1);
    compareIfWanted();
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
    m_lastStdOutput = decodeRead(process->pendingStdOutput, process->readAllStandardOutput());
    m_lastErrOutput = decodeRead(process->pendingErrOutput, process->readAllStandardError());

    m_totalStdOutput += m_lastStdOutput;
    m_totalErrOutput += m_lastErrOutput;

    if (m_emitStdOutput)
        Q_EMIT signalStdOutput(m_lastStdOutput);
    if (m_emitErrOutput)
        Q_EMIT signalStdError(m_lastErrOutput);
}

// A read keeps back the first bytes of a character that the next read completes.
// Once the child has ended nothing completes them: they count as the end of the
// last read, decoded as they are.
void OptCommand::completeCutSequences()
{
    RunnerProcess *process = runnerProcess(m_process);
    if (process->closingEarlierChild)
        return;
    const QString stdText = QString::fromUtf8(process->pendingStdOutput);
    const QString errText = QString::fromUtf8(process->pendingErrOutput);
    process->pendingStdOutput.clear();
    process->pendingErrOutput.clear();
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
}

void OptCommand::onCmdProcessStarted() { }

void OptCommand::onCmdProcessErrorOccurred(QProcess::ProcessError error)
{
    Q_UNUSED(error)
}

bool OptCommand::releaseEarlierChild()
{
    RunnerProcess *process = runnerProcess(m_process);
    if (process->state() != QProcess::NotRunning) {
        process->closingEarlierChild = true;
        process->close();
        process->closingEarlierChild = false;
    }
    return process->state() == QProcess::NotRunning;
}

// Children of the types that wait for the end never outlive the start call; the
// others may run on after it returns.
void OptCommand::startChild(const QString &program, const QStringList &arguments, bool waitsForEnd)
{
    RunnerProcess *process = runnerProcess(m_process);
    process->setMayOutliveCaller(!waitsForEnd);
    process->start(program, arguments);
    // Callers see a child that could not start as one that printed nothing.
    if (process->error() == QProcess::FailedToStart)
        qCWarning(BrivonPrivate::lcRunner).noquote() << "could not start" << program;
}

bool OptCommand::__execCmd(QString cmdLine)
{
    if (cmdLine.isEmpty())
        return false;
    if (!releaseEarlierChild())
        return true;
    // No shell: blanks separate words, double quotes group, """ is a literal quote.
    QStringList args = QProcess::splitCommand(cmdLine);
    const QString program = args.isEmpty() ? QString() : args.takeFirst();
    startChild(program, args, m_cmdType == CMD_EXEC_WAIT_FINISHED);
    return true;
}

bool OptCommand::__execScript(QString scriptPath)
{
    if (scriptPath.isEmpty() || !QFileInfo::exists(scriptPath))
        return false;
    return __execCmd(scriptPath);
}

bool OptCommand::__execCmdEx(QStringList argList)
{
    if (argList.isEmpty())
        return false;
    if (!releaseEarlierChild())
        return true;
    startChild(QStringLiteral("/bin/bash"), argList, true);
    return true;
}

void OptCommand::__doCompare(COMPARE_OUTPUT_MODE compareMode, QString compareText)
{
    switch (compareMode) {
    case COMPARE_EQUAL:
    case COMPARE_EQUAL_2:
        m_customResult = (m_lastStdOutput == compareText);
        break;
    case COMPARE_NOT_EQUAL:
    case COMPARE_NOT_EQUAL_2:
        m_customResult = (m_lastStdOutput != compareText);
        break;
    case COMPARE_MATCH_LINES: {
        // The pattern is m_compareText; compareText serves the equality modes.
        QStringList matching;
        const QStringList lines = m_totalStdOutput.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (const QString &line : lines) {
            const QRegExp re(m_compareText, m_compareCaseSensitivity);
            if (re.indexIn(line) != -1)
                matching.append(line);
        }
        m_customResult = matching;
        break;
    }
    default:
        break;
    }
}
