// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef BRIVON_OPTCOMMAND_H
#define BRIVON_OPTCOMMAND_H

#include "brivon_usr_behavior_export.h"

#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QVariant>

/**
 * \file OptCommand.h
 * The process runner with its wait modes and output comparison.
 */

/**
 * Runs one external program as a child process, waits for it in one of a fixed
 * set of ways, captures its output as text and can compare that output.
 *
 * A runner is used synchronously from one thread:
 * prepare()/prepareEx(), then start()/run()/startEx(), then read the results.
 * The wait happens inside start() and startEx(): they block the caller (without
 * time limit for CMD_EXEC_WAIT_FINISHED). Output is read, and the signals are
 * emitted, in the caller's thread during that wait, and later only while the
 * caller's thread runs its event loop. A command line is split into program and
 * arguments as QProcess::splitCommand() does, without a shell: pipes,
 * redirections and variables reach the program as plain text.
 *
 * The child is started without fork (so the start costs the same in a large host),
 * in a process group of its own, with default signal dispositions, an empty signal
 * mask and no descriptor of the host but its three channels. At most 16 MiB of
 * output are read from it; past that it is ended (CrashExit). It does not outlive
 * the host.
 */
class BRIVON_USR_BEHAVIOR_EXPORT OptCommand : public QObject
{
    Q_OBJECT

public:
    /** What start() runs and how long it waits (the parameter is the one given to prepare()). */
    enum CMD_TYPE {
        /// Starts the command line, waits until it printed something, at most 30 s.
        CMD_EXEC_WAIT_READ = 100,
        /// Starts an existing executable file (its path, no arguments), waits until it printed
        /// something, at most 30 s.
        CMD_EXEC_SCRIPT = 110,
        CMD_EXEC_WAIT_FINISHED_3S
        /// Starts the command line, waits until it ends, at most 3 s.
        = 120,
        /// Starts the command line, waits until it started, at most 30 s; the child runs on.
        CMD_EXEC_WAIT_STARTED = 121,
        /// Starts the command line (startEx(): /bin/bash with the argument list), waits until it
        /// ends, without time limit.
        CMD_EXEC_WAIT_FINISHED = 130,
        CMD_EXEC_WAIT_FINISHED_30S
        /// Starts the command line, waits until it ends, at most 30 s.
        = 131,
        /// Parameter: a list of the command line and a number of seconds; waits until it ends, at
        /// most that long (0 s when the number does not parse).
        CMD_EXEC_WAIT_FINISHED_TIMEOUT = 132,
        /// No process: the result is whether the path (a string) exists.
        CMD_FILE_EXISTS = 200,
        /// No process: the result is whether every path of the list exists (true for an empty
        /// list).
        CMD_FILES_ALL_EXIST = 201,
        /// No process: the result is the index of the first existing path of the list, or -1.
        CMD_FILES_FIRST_EXISTING = 202,
        /// No process: emits signalStdOutput() with 0 to 9999, one every 800 ms, so start() blocks
        /// for about 8000 s.
        CMD_TEST_COUNTER = 1000
    };

    /**
     * How start() compares the output once the start succeeded (the result converts
     * to true; for CMD_FILES_FIRST_EXISTING any index but 0, so also -1). The
     * comparison replaces the result.
     */
    enum COMPARE_OUTPUT_MODE {
        /// No comparison.
        COMPARE_NONE = 0,
        /// Result: whether the text of the most recent read equals the compare text exactly
        /// (case-sensitive; output that came in several reads does not equal the whole text).
        COMPARE_EQUAL = 100,
        /// Result: whether the text of the most recent read differs from the compare text.
        COMPARE_NOT_EQUAL = 101,
        /// The same as COMPARE_EQUAL.
        COMPARE_EQUAL_2 = 200,
        /// The same as COMPARE_NOT_EQUAL.
        COMPARE_NOT_EQUAL_2 = 201,
        /// Result: the list of non-empty lines of the whole output in which the compare text, a
        /// QRegExp pattern, matches (case as setCompareCaseSensitivity() says).
        COMPARE_MATCH_LINES = 300
    };

    /** Makes a runner with its child-process object and connections; no parent. */
    OptCommand();
    /**
     * Leaves a child that is still running alone: it is neither killed nor waited
     * for (after CMD_EXEC_WAIT_STARTED, or a wait that timed out).
     */
    ~OptCommand() override;

    /**
     * Stores what start() runs; nothing is checked or run yet.
     * \param cmdType what to run and how long to wait.
     * \param cmdParam a command line, a path, or a string list (see CMD_TYPE).
     * \param emitStdOutput whether each read of standard output emits signalStdOutput().
     * \param compareMode how to compare the output afterwards.
     * \param compareText the text (or pattern) to compare with.
     */
    void prepare(CMD_TYPE cmdType, QVariant cmdParam, bool emitStdOutput,
        COMPARE_OUTPUT_MODE compareMode, QString compareText);
    /**
     * Stores what startEx() runs: /bin/bash with an argument list (for type
     * CMD_EXEC_WAIT_FINISHED only). Pass "-c" and a shell command to run a pipeline.
     * \param cmdType CMD_EXEC_WAIT_FINISHED; startEx() runs nothing for other types.
     * \param cmdArgList the arguments of /bin/bash.
     * \param emitStdOutput whether each read of standard output emits signalStdOutput().
     * \param compareMode how to compare the output afterwards.
     * \param compareText the text (or pattern) to compare with.
     */
    void prepareEx(CMD_TYPE cmdType, QStringList cmdArgList, bool emitStdOutput,
        COMPARE_OUTPUT_MODE compareMode, QString compareText);
    /**
     * Sets the letter case rule of COMPARE_MATCH_LINES (case-insensitive by
     * default); the equality modes always compare case-sensitively.
     * \param caseSensitivity the rule.
     */
    void setCompareCaseSensitivity(Qt::CaseSensitivity caseSensitivity);

    /**
     * Runs what prepare() stored and waits as its CMD_TYPE says; blocks the caller
     * for that wait. Clears the total outputs first (not the last-read ones).
     * Read the results afterwards: getCustomResult() is true when a child was
     * started (also for a program that does not exist), false for an empty
     * command line or a missing script.
     */
    void start();
    /** The same as start(). */
    void run();
    /**
     * Runs /bin/bash with the argument list of prepareEx() and waits without time
     * limit until it ends; does nothing but clear the results for a type other
     * than CMD_EXEC_WAIT_FINISHED.
     */
    void startEx();

    /**
     * \return the result of the last start: a bool (started, or the comparison),
     *         an int (CMD_FILES_FIRST_EXISTING) or a string list (COMPARE_MATCH_LINES).
     */
    QVariant getCustomResult();
    /** \return the standard output text of the most recent read, which a new start does not clear.
     */
    QString getLastCmdStdOutput();
    /** \return all standard output read since the last start began, decoded as UTF-8. */
    QString getTotalCmdStdOutput();
    /** \return all error output read since the last start began, decoded as UTF-8. */
    QString getTotalCmdErrOutput();
    /**
     * \return the child's exit code as QProcess reports it: 255 after a failed
     *         start, meaningless while the child still runs.
     */
    int getCmdProcessExitCode();
    /** \return whether the child exited normally or crashed (QProcess::NormalExit or
     * QProcess::CrashExit). */
    QProcess::ExitStatus getCmdProcessExitStatus();
    /** \return the child's state now: not running, starting or running. */
    QProcess::ProcessState getProcessState();

    /** Connects the child's signals to the runner (the constructor does this). */
    void openConnections();
    /** Disconnects the child's output notifications: no more output is captured. */
    void closeConnections();

Q_SIGNALS:
    /**
     * Text the child wrote to standard output, one emission per read, when
     * prepare() asked for it (CMD_TEST_COUNTER emits it always). The argument is
     * the text of that read.
     */
    void signalStdOutput(QString);
    /**
     * Text the child wrote to error output, emitted on every read of either
     * channel, also with an empty text. The argument is the error output of that read.
     */
    void signalStdError(QString);
    /**
     * The child finished.
     * \param exitCode its exit code.
     * \param exitStatus whether it exited normally or crashed.
     */
    void signalProcessFinished(int exitCode, QProcess::ExitStatus exitStatus);

public Q_SLOTS:
    /** Reads both output channels of the child; connected to its notifications. */
    void onCmdProcessReadyRead();
    /** Does nothing; connected to the child's start. */
    void onCmdProcessStarted();
    /**
     * Does nothing; connected to the child's errors.
     * \param error the error QProcess reported.
     */
    void onCmdProcessErrorOccurred(QProcess::ProcessError error);

private:
    // The library's own child process, not a QProcess: its start costs the same in
    // a large host as in a small one.
    QObject *m_process;
    QString m_lastStdOutput;
    QString m_lastErrOutput;
    QString m_totalStdOutput;
    QString m_totalErrOutput;
    CMD_TYPE m_cmdType;
    QVariant m_cmdParam;
    QStringList m_cmdArgList;
    bool m_emitStdOutput;
    bool m_emitErrOutput;
    COMPARE_OUTPUT_MODE m_compareMode;
    QString m_compareText;
    QVariant m_customResult;
    Qt::CaseSensitivity m_compareCaseSensitivity;
};

#endif
