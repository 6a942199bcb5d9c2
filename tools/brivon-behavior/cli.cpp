// SPDX-License-Identifier: LGPL-2.1-or-later
#include "cli.h"

#include "UserBehaviorManager.h"

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace Cli {

QTextStream &out()
{
    // One stream for the whole program, so its buffer is shared too: whoever writes to descriptor
    // 1 or to standard error by another route flushes it first to keep the order.
    static QTextStream stream(stdout);
    return stream;
}

void message(const QString &text)
{
    out().flush();
    QTextStream(stderr) << "brivon-behavior: " << text << '\n';
}

int usageError(const QString &problem)
{
    message(problem + QStringLiteral(" (try --help)"));
    return usageStatus;
}

int printHelp(const char *text)
{
    out() << text;
    out().flush();
    return 0;
}

QCommandLineOption guiOption()
{
    return QCommandLineOption(QStringLiteral("gui"),
        QStringLiteral("open the display, so that the screen size is gathered"));
}

QCommandLineOption helpOption()
{
    return QCommandLineOption(
        { QStringLiteral("h"), QStringLiteral("help") }, QStringLiteral("show this help"));
}

namespace {

    const QByteArray g_storeWarning("Warning: Brivon User behavior directory can not be accessed!");

    // Standard error gets what the library printed: its warning once per run, the
    // rest as it came, each on a line of its own.
    void passOn(QByteArray caught)
    {
        static bool warned = false;
        // Looked up before the replacement below removes every copy of the warning, as nothing
        // would be found afterwards.
        const bool hadWarning = caught.contains(g_storeWarning);
        caught.replace(g_storeWarning, QByteArray());
        QByteArray text;
        if (hadWarning && !warned) {
            warned = true;
            text = g_storeWarning + '\n';
        }
        // Whitespace left over once the warning is gone prints nothing, so a repeated warning
        // alone stays silent.
        if (!caught.trimmed().isEmpty())
            text += caught.endsWith('\n') ? caught : caught + '\n';
        if (text.isEmpty())
            return;
        out().flush();
        std::fflush(stderr);
        std::fwrite(text.constData(), 1, size_t(text.size()), stderr);
        std::fflush(stderr);
    }

} // namespace

LibraryOutput::LibraryOutput()
{
    // Both buffers are emptied while descriptor 1 still leads to the real output; results left in
    // them would later run into the pipe and come out on standard error.
    out().flush();
    std::fflush(stdout);
    int fds[2];
    // Non-blocking on both ends: a library that printed more than the pipe holds
    // loses the rest rather than hanging the program.
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    m_savedStdout = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
    // On failure m_caught stays -1, so the destructor does nothing and the library prints straight
    // to standard output.
    if (m_savedStdout < 0 || ::dup2(fds[1], STDOUT_FILENO) < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        if (m_savedStdout >= 0)
            ::close(m_savedStdout);
        m_savedStdout = -1;
        return;
    }
    ::close(fds[1]);
    m_caught = fds[0];
}

LibraryOutput::~LibraryOutput()
{
    if (m_caught < 0)
        return;
    // Moves what stdio still buffers into the pipe before descriptor 1 is put back; later it would
    // land among the results.
    std::fflush(stdout);
    ::dup2(m_savedStdout, STDOUT_FILENO);
    ::close(m_savedStdout);
    // A full pipe makes the flush above fail and sets the error flag on stdout, which would
    // otherwise outlast this object.
    std::clearerr(stdout);
    QByteArray caught;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(m_caught, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        caught.append(buffer, int(n));
    }
    ::close(m_caught);
    passOn(caught);
}

bool writeRaw(const QByteArray &bytes)
{
    out().flush();
    std::fflush(stdout);
    const char *data = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(STDOUT_FILENO, data, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        // Zero counts as failure as well, so the loop cannot spin without progress.
        if (n <= 0)
            return false;
        // After a short write only the rest is sent: of 10 bytes with 4 taken, the next round
        // starts at offset 4 with 6 left.
        data += n;
        left -= n;
    }
    return true;
}

UserBehaviorInterface *openRecorder(bool running)
{
    // Lives until the return expression has been evaluated, so it covers whatever either call
    // prints.
    LibraryOutput caught;
    UserBehaviorManager *manager = UserBehaviorManager::getInstance();
    return running ? manager->getInterface() : manager->getCommonInterface();
}

} // namespace Cli
