// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef BRIVON_CHILD_P_H
#define BRIVON_CHILD_P_H

#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <sys/types.h>

class QSocketNotifier;
class QTimer;

namespace BrivonPrivate {

// At most this many bytes are read from one child, both channels together: far
// more than any real lspci, df or lshw prints. Past it the rest is dropped and
// the child is ended.
constexpr qint64 MAX_CHILD_OUTPUT_BYTES = 16 * 1024 * 1024;

// One child process and the waits for it: the QObject over spawn_p.h's vfork and
// exec (so that a start costs the same in a large host as in a small one), which
// reads the child's pipes and enforces the time and output limits. Signals,
// states, exit codes and statuses are those of QProcess (255 and FailedToStart for a program that
// cannot start, the signal number and CrashExit for a child ended by a signal). The child gets
// pipes for its three standard channels (its input stays open and is never written), default signal
// dispositions, an empty signal mask, no descriptor of the host but those three, and a process
// group of its own. It is killed when the thread that started it ends, unless it may outlive the
// call that started it (then it is killed when the host exits).
//
// Output is read while a wait call runs and, in a thread with an event loop,
// whenever that loop runs.
class ChildProcess : public QObject
{
    Q_OBJECT

public:
    ChildProcess();
    // Kills a child still running, with its process group, and reaps it.
    ~ChildProcess() override;

    void setProcessEnvironment(const QProcessEnvironment &environment);
    void setWorkingDirectory(const QString &directory);
    // Later children are ended, with their process group, this many milliseconds
    // after their start, and no wait outlasts that; negative for no limit.
    void setRunLimit(int msecs);
    // Whether later children may run on after the call that started them returns.
    void setMayOutliveCaller(bool mayOutlive);

    // Starts the program (a bare name is looked up in the host's PATH).
    void start(const QString &program, const QStringList &arguments);
    bool waitForStarted(int msecs);
    // Until the child's standard output has new data; false when it ended first.
    bool waitForReadyRead(int msecs);
    // -1 waits without limit (but not past the run limit).
    bool waitForFinished(int msecs);
    // Kills a running child with its process group and reaps it; unread output is dropped.
    void close();

    // Hands over a child that is still running: its output is dropped from now on
    // and the object deletes itself once the child has ended.
    void release();

    QByteArray readAllStandardOutput();
    QByteArray readAllStandardError();

    QProcess::ProcessState state() const { return m_state; }
    int exitCode() const { return m_exitCode; }
    QProcess::ExitStatus exitStatus() const { return m_exitStatus; }
    QProcess::ProcessError error() const { return m_error; }
    qint64 processId() const { return m_pid; }
    // The last child printed more than MAX_CHILD_OUTPUT_BYTES and was ended.
    bool outputCut() const { return m_outputCut; }
    // The last child was ended at the run limit.
    bool endedAtLimit() const { return m_endedAtLimit; }

signals:
    void started();
    void readyReadStandardOutput();
    void readyReadStandardError();
    void finished(int exitCode, QProcess::ExitStatus exitStatus);
    void errorOccurred(QProcess::ProcessError error);

private:
    enum Channel { StdOut = 0, StdErr = 1 };
    enum class WaitFor { Output, End };

    bool launch(const QString &program, const QStringList &arguments);
    bool waitUntil(WaitFor what, int msecs);
    // Reads what the channel holds now; true when something new arrived.
    bool readChannel(int channel);
    void closeChannel(int channel);
    bool reapIfEnded(bool block);
    void endAfterReap(int status);
    void killGroupAndReap();
    void watchInEventLoop();
    void stopWatching();
    void onChannelActivity(int channel);
    void onChildActivity();
    void cleanUp();

    QProcessEnvironment m_environment;
    bool m_hasEnvironment = false;
    QString m_workingDirectory;
    int m_runLimitMs = -1;
    bool m_mayOutliveCaller = false;

    QProcess::ProcessState m_state = QProcess::NotRunning;
    int m_exitCode = 0;
    QProcess::ExitStatus m_exitStatus = QProcess::NormalExit;
    QProcess::ProcessError m_error = QProcess::UnknownError;
    pid_t m_pid = 0;
    int m_pidFd = -1;
    int m_inputFd = -1;
    int m_outputFd[2] = { -1, -1 };
    QByteArray m_buffer[2];
    qint64 m_bytesRead = 0;
    qint64 m_deadlineMs = -1;
    bool m_outputCut = false;
    bool m_endedAtLimit = false;
    bool m_released = false;

    QSocketNotifier *m_outputNotifier[2] = { nullptr, nullptr };
    QSocketNotifier *m_childNotifier = nullptr;
    QTimer *m_reapTimer = nullptr;
};

} // namespace BrivonPrivate

#endif
