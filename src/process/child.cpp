// SPDX-License-Identifier: LGPL-2.1-or-later
#include "child_p.h"

#include "logging_p.h"
#include "spawn_p.h"

#include <QAbstractEventDispatcher>
#include <QDir>
#include <QFile>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <mutex>
#include <vector>

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace {

using BrivonPrivate::closeFd;
using BrivonPrivate::killGroup;

// Without a pidfd (old kernels, some emulators) the end of a child is found by
// asking waitpid at this interval.
const int REAP_POLL_MS = 10;

qint64 monotonicMs()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Children still running, killed with their process groups when the host exits
// normally; a host killed outright takes them along through their death signal.
// Children whose owner went away in a thread without an event loop are reaped
// here at the next start.
class ChildRegistry
{
public:
    ~ChildRegistry()
    {
        // A forked copy of the host must not kill the host's children.
        if (getpid() != m_owner)
            return;
        for (pid_t pid : m_live)
            killGroup(pid);
    }
    void add(pid_t pid)
    {
        std::lock_guard<std::mutex> locker(m_lock);
        m_live.push_back(pid);
    }
    void remove(pid_t pid)
    {
        std::lock_guard<std::mutex> locker(m_lock);
        m_live.erase(std::remove(m_live.begin(), m_live.end(), pid), m_live.end());
    }
    void addUnwatched(pid_t pid)
    {
        std::lock_guard<std::mutex> locker(m_lock);
        m_unwatched.push_back(pid);
    }
    void reapUnwatched()
    {
        std::lock_guard<std::mutex> locker(m_lock);
        for (auto it = m_unwatched.begin(); it != m_unwatched.end();) {
            const pid_t r = ::waitpid(*it, nullptr, WNOHANG);
            if (r == 0) {
                ++it;
                continue;
            }
            m_live.erase(std::remove(m_live.begin(), m_live.end(), *it), m_live.end());
            it = m_unwatched.erase(it);
        }
    }

private:
    std::mutex m_lock;
    std::vector<pid_t> m_live;
    std::vector<pid_t> m_unwatched;
    const pid_t m_owner = getpid();
};

ChildRegistry &registry()
{
    static ChildRegistry instance;
    return instance;
}

bool isMainThread()
{
    return syscall(SYS_gettid) == getpid();
}

// The path QStandardPaths::findExecutable gives for a bare name (the first
// directory of PATH, or of "/usr/bin:/bin" without one, that holds a regular file of
// that name this user may execute), or empty; a stat and an access per directory,
// without Qt's file-information set-up, which would hold up a host's first child.
QByteArray findInPath(const QString &name)
{
    QByteArray variable = qgetenv("PATH");
    if (variable.isNull())
        variable = "/usr/bin:/bin";
    const QStringList directories
        = QString::fromLocal8Bit(variable).split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const QString &directory : directories) {
        QString candidate = QDir::cleanPath(directory) + QLatin1Char('/') + name;
        if (QDir::isRelativePath(candidate))
            candidate = QDir::current().absoluteFilePath(candidate);
        const QByteArray path = QFile::encodeName(QDir::cleanPath(candidate));
        struct stat st;
        if (::stat(path.constData(), &st) == 0 && S_ISREG(st.st_mode)
            && ::access(path.constData(), X_OK) == 0)
            return path;
    }
    return QByteArray();
}

} // namespace

namespace BrivonPrivate {

ChildProcess::ChildProcess() : QObject(nullptr) { }

ChildProcess::~ChildProcess()
{
    if (m_state == QProcess::Running) {
        const QSignalBlocker blocker(this);
        killGroupAndReap();
    }
    cleanUp();
}

void ChildProcess::setProcessEnvironment(const QProcessEnvironment &environment)
{
    m_environment = environment;
    m_hasEnvironment = true;
}

void ChildProcess::setWorkingDirectory(const QString &directory)
{
    m_workingDirectory = directory;
}

void ChildProcess::setRunLimit(int msecs)
{
    m_runLimitMs = msecs;
}

void ChildProcess::setMayOutliveCaller(bool mayOutlive)
{
    m_mayOutliveCaller = mayOutlive;
}

void ChildProcess::start(const QString &program, const QStringList &arguments)
{
    if (m_state != QProcess::NotRunning)
        return;
    m_exitCode = 0;
    m_exitStatus = QProcess::NormalExit;
    m_error = QProcess::UnknownError;
    m_buffer[StdOut].clear();
    m_buffer[StdErr].clear();
    m_bytesRead = 0;
    m_outputCut = false;
    m_endedAtLimit = false;
    registry().reapUnwatched();
    if (!launch(program, arguments)) {
        // Callers see a child that could not start as one that printed nothing.
        qCWarning(lcRunner).noquote() << "could not start" << program;
        // As QProcess reports a program that could not be started.
        m_exitCode = 255;
        m_error = QProcess::FailedToStart;
        emit errorOccurred(QProcess::FailedToStart);
        return;
    }
    m_state = QProcess::Running;
    emit started();
}

bool ChildProcess::launch(const QString &program, const QStringList &arguments)
{
    if (program.isEmpty())
        return false;
    // As QProcess: a bare name is looked up in the host's PATH; one not found
    // there is tried as it is.
    QByteArray path = QFile::encodeName(program);
    if (!program.contains(QLatin1Char('/'))) {
        const QByteArray found = findInPath(program);
        if (!found.isEmpty())
            path = found;
    }
    std::vector<QByteArray> argStore;
    argStore.reserve(size_t(arguments.size()) + 1);
    argStore.push_back(path);
    for (const QString &argument : arguments)
        argStore.push_back(argument.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &argument : argStore)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    std::vector<QByteArray> envStore;
    std::vector<char *> envp;
    if (m_hasEnvironment) {
        const QStringList entries = m_environment.toStringList();
        envStore.reserve(size_t(entries.size()));
        for (const QString &entry : entries)
            envStore.push_back(entry.toLocal8Bit());
        for (QByteArray &entry : envStore)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
    }
    const QByteArray workingDirectory = QFile::encodeName(m_workingDirectory);

    int input[2] = { -1, -1 };
    int output[2] = { -1, -1 };
    int error[2] = { -1, -1 };
    if (!makeChannelPipe(input) || !makeChannelPipe(output) || !makeChannelPipe(error)) {
        for (int *ends : { input, output, error }) {
            closeFd(ends[0]);
            closeFd(ends[1]);
        }
        return false;
    }
    SpawnRequest request;
    request.path = path.constData();
    request.argv = argv.data();
    request.envp = m_hasEnvironment ? envp.data() : nullptr;
    request.workingDirectory
        = m_workingDirectory.isEmpty() ? nullptr : workingDirectory.constData();
    request.input = input[0];
    request.output = output[1];
    request.error = error[1];
    // The death signal comes when the starting thread ends, not only the host: a
    // child that may run on after its call returns gets it only from the main thread.
    request.deathSignal = !m_mayOutliveCaller || m_runLimitMs >= 0 || isMainThread();
    const pid_t pid = spawnChild(request);
    closeFd(input[0]);
    closeFd(output[1]);
    closeFd(error[1]);
    if (pid < 0) {
        closeFd(input[1]);
        closeFd(output[0]);
        closeFd(error[0]);
        return false;
    }
    registry().add(pid);
    m_pid = pid;
    m_inputFd = input[1];
    m_outputFd[StdOut] = output[0];
    m_outputFd[StdErr] = error[0];
    for (int fd : m_outputFd)
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    m_pidFd = int(syscall(SYS_pidfd_open, pid, 0));
    m_deadlineMs = m_runLimitMs >= 0 ? monotonicMs() + m_runLimitMs : -1;
    // A child that the starting call waits for to its end needs no watching in between.
    if (m_mayOutliveCaller && m_runLimitMs < 0)
        watchInEventLoop();
    return true;
}

bool ChildProcess::waitForStarted(int msecs)
{
    Q_UNUSED(msecs)
    // The start is complete when start() returns: exec has happened or failed.
    return m_state == QProcess::Running;
}

bool ChildProcess::waitForReadyRead(int msecs)
{
    return waitUntil(WaitFor::Output, msecs);
}

bool ChildProcess::waitForFinished(int msecs)
{
    return waitUntil(WaitFor::End, msecs);
}

bool ChildProcess::waitUntil(WaitFor what, int msecs)
{
    if (m_state != QProcess::Running)
        return false;
    qint64 deadline = msecs < 0 ? -1 : monotonicMs() + msecs;
    const bool limitFirst = m_deadlineMs >= 0 && (deadline < 0 || m_deadlineMs <= deadline);
    if (limitFirst)
        deadline = m_deadlineMs;
    int backoffMs = 1;
    for (;;) {
        struct pollfd fds[3];
        int count = 0;
        int channelAt[2] = { -1, -1 };
        for (int channel : { StdOut, StdErr }) {
            if (m_outputFd[channel] >= 0) {
                channelAt[channel] = count;
                fds[count++] = { m_outputFd[channel], POLLIN, 0 };
            }
        }
        const int childAt = m_pidFd >= 0 ? count : -1;
        if (m_pidFd >= 0)
            fds[count++] = { m_pidFd, POLLIN, 0 };

        int timeout = -1;
        if (deadline >= 0)
            timeout = int(qBound<qint64>(0, deadline - monotonicMs(), INT_MAX));
        if (m_pidFd < 0) {
            timeout = timeout < 0 ? backoffMs : qMin(timeout, backoffMs);
            backoffMs = qMin(backoffMs * 2, REAP_POLL_MS);
        }
        const int ready = ::poll(fds, nfds_t(count), timeout);
        if (ready < 0 && errno != EINTR)
            return false;

        bool newOutput = false;
        for (int channel : { StdOut, StdErr }) {
            const int at = channelAt[channel];
            if (ready <= 0 || at < 0 || !(fds[at].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            if (readChannel(channel)) {
                if (channel == StdOut) {
                    newOutput = true;
                    emit readyReadStandardOutput();
                } else {
                    emit readyReadStandardError();
                }
            }
        }
        if (m_outputCut && m_state == QProcess::Running) {
            killGroupAndReap();
            return what == WaitFor::End;
        }
        if (what == WaitFor::Output && newOutput)
            return true;
        if (childAt < 0 || (ready > 0 && fds[childAt].revents)) {
            if (reapIfEnded(false))
                return what == WaitFor::End;
        }
        if (deadline >= 0 && monotonicMs() >= deadline) {
            if (!limitFirst)
                return false;
            killGroupAndReap();
            return what == WaitFor::End;
        }
    }
}

bool ChildProcess::readChannel(int channel)
{
    int &fd = m_outputFd[channel];
    if (fd < 0)
        return false;
    const qint64 room = MAX_CHILD_OUTPUT_BYTES - m_bytesRead;
    if (room <= 0) {
        m_outputCut = true;
        return false;
    }
    int available = 0;
    if (::ioctl(fd, FIONREAD, &available) < 0)
        available = 0;
    const qint64 want = qMin<qint64>(qMax(available, 4096), room);
    QByteArray &buffer = m_buffer[channel];
    const int before = buffer.size();
    buffer.resize(before + int(want));
    ssize_t got;
    do {
        got = ::read(fd, buffer.data() + before, size_t(want));
    } while (got < 0 && errno == EINTR);
    buffer.resize(before + int(qMax<ssize_t>(got, 0)));
    if (got > 0) {
        m_bytesRead += got;
        if (m_bytesRead >= MAX_CHILD_OUTPUT_BYTES)
            m_outputCut = true;
        return true;
    }
    if (got == 0 || errno != EAGAIN)
        closeChannel(channel);
    return false;
}

void ChildProcess::closeChannel(int channel)
{
    if (QSocketNotifier *notifier = m_outputNotifier[channel]) {
        notifier->setEnabled(false);
        notifier->deleteLater();
        m_outputNotifier[channel] = nullptr;
    }
    closeFd(m_outputFd[channel]);
}

bool ChildProcess::reapIfEnded(bool block)
{
    int status = 0;
    pid_t r;
    do {
        r = ::waitpid(m_pid, &status, block ? 0 : WNOHANG);
    } while (r < 0 && errno == EINTR);
    if (r == 0)
        return false;
    // Reaped by someone else in the host: its end counts as a crash, with no answer.
    if (r < 0)
        status = SIGKILL;
    endAfterReap(status);
    return true;
}

void ChildProcess::endAfterReap(int status)
{
    registry().remove(m_pid);
    // What the child wrote before it ended is still in the pipes.
    if (!m_outputCut) {
        for (int channel : { StdOut, StdErr }) {
            bool any = false;
            while (!m_outputCut && readChannel(channel))
                any = true;
            if (any) {
                if (channel == StdOut)
                    emit readyReadStandardOutput();
                else
                    emit readyReadStandardError();
            }
        }
    }
    const bool crashed = !WIFEXITED(status);
    m_exitCode = crashed ? (WIFSIGNALED(status) ? WTERMSIG(status) : 255) : WEXITSTATUS(status);
    m_exitStatus = crashed ? QProcess::CrashExit : QProcess::NormalExit;
    m_state = QProcess::NotRunning;
    cleanUp();
    if (m_released) {
        deleteLater();
        return;
    }
    if (crashed) {
        m_error = QProcess::Crashed;
        emit errorOccurred(QProcess::Crashed);
    }
    // Receivers may delete this object: nothing may follow the emission.
    emit finished(m_exitCode, m_exitStatus);
}

void ChildProcess::killGroupAndReap()
{
    if (m_deadlineMs >= 0 && monotonicMs() >= m_deadlineMs)
        m_endedAtLimit = true;
    killGroup(m_pid);
    reapIfEnded(true);
}

void ChildProcess::close()
{
    if (m_state != QProcess::Running)
        return;
    m_outputCut = true;
    m_buffer[StdOut].clear();
    m_buffer[StdErr].clear();
    killGroup(m_pid);
    reapIfEnded(true);
    m_buffer[StdOut].clear();
    m_buffer[StdErr].clear();
}

void ChildProcess::release()
{
    m_released = true;
    m_buffer[StdOut].clear();
    m_buffer[StdErr].clear();
    if (m_state != QProcess::Running) {
        delete this;
        return;
    }
    if (m_childNotifier || m_reapTimer)
        return;
    // Nobody will watch this child: the registry reaps it at a later start.
    registry().addUnwatched(m_pid);
    m_state = QProcess::NotRunning;
    delete this;
}

QByteArray ChildProcess::readAllStandardOutput()
{
    QByteArray data;
    data.swap(m_buffer[StdOut]);
    return data;
}

QByteArray ChildProcess::readAllStandardError()
{
    QByteArray data;
    data.swap(m_buffer[StdErr]);
    return data;
}

void ChildProcess::watchInEventLoop()
{
    if (!QThread::currentThread()->eventDispatcher() || thread() != QThread::currentThread())
        return;
    for (int channel : { StdOut, StdErr }) {
        auto *notifier = new QSocketNotifier(m_outputFd[channel], QSocketNotifier::Read, this);
        connect(notifier, &QSocketNotifier::activated, this,
            [this, channel]() { onChannelActivity(channel); });
        m_outputNotifier[channel] = notifier;
    }
    if (m_pidFd >= 0) {
        m_childNotifier = new QSocketNotifier(m_pidFd, QSocketNotifier::Read, this);
        connect(m_childNotifier, &QSocketNotifier::activated, this, &ChildProcess::onChildActivity);
    } else {
        m_reapTimer = new QTimer(this);
        connect(m_reapTimer, &QTimer::timeout, this, &ChildProcess::onChildActivity);
        m_reapTimer->start(REAP_POLL_MS);
    }
}

void ChildProcess::stopWatching()
{
    if (m_childNotifier) {
        m_childNotifier->setEnabled(false);
        m_childNotifier->deleteLater();
        m_childNotifier = nullptr;
    }
    if (m_reapTimer) {
        m_reapTimer->stop();
        m_reapTimer->deleteLater();
        m_reapTimer = nullptr;
    }
}

void ChildProcess::onChannelActivity(int channel)
{
    if (m_state != QProcess::Running)
        return;
    if (readChannel(channel)) {
        if (m_released) {
            // Output nobody reads any more is neither kept nor counted.
            m_buffer[channel].clear();
            m_bytesRead = 0;
            m_outputCut = false;
        } else if (channel == StdOut)
            emit readyReadStandardOutput();
        else
            emit readyReadStandardError();
    }
    if (m_outputCut && m_state == QProcess::Running)
        killGroupAndReap();
}

void ChildProcess::onChildActivity()
{
    if (m_state == QProcess::Running)
        reapIfEnded(false);
}

void ChildProcess::cleanUp()
{
    stopWatching();
    closeChannel(StdOut);
    closeChannel(StdErr);
    closeFd(m_inputFd);
    closeFd(m_pidFd);
}

} // namespace BrivonPrivate
