// SPDX-License-Identifier: LGPL-2.1-or-later
#include "cli.h"

#include "UserBehaviorManager.h"

#include <QFileInfo>

#include <cstdio>
#include <unistd.h>

namespace Cli {

// Built on first use and shared by all commands. It buffers apart from stdio, so code that writes
// to the descriptor another way flushes it first.
QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

void message(const QString &text)
{
    // Results printed so far go out before the message, which keeps the order when both streams
    // share a terminal.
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

LibraryOutputToStderr::LibraryOutputToStderr()
{
    // Both buffers are emptied first, or earlier results would end up on standard error.
    out().flush();
    std::fflush(stdout);
    m_savedStdout = ::dup(STDOUT_FILENO);
    // If the copy failed, nothing is redirected and the destructor restores nothing.
    if (m_savedStdout >= 0)
        ::dup2(STDERR_FILENO, STDOUT_FILENO);
}

LibraryOutputToStderr::~LibraryOutputToStderr()
{
    // Buffered library text must leave while the descriptor still points to standard error.
    std::fflush(stdout);
    if (m_savedStdout >= 0) {
        ::dup2(m_savedStdout, STDOUT_FILENO);
        ::close(m_savedStdout);
    }
}

void LibraryOutputToStderr::endWarningLine()
{
    std::fflush(stdout);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

UserBehaviorInterface *openRecorder(bool running)
{
    LibraryOutputToStderr redirect;
    UserBehaviorManager *manager = UserBehaviorManager::getInstance();
    UserBehaviorInterface *recorder
        = running ? manager->getInterface() : manager->getCommonInterface();
    // A store directory that is still absent is taken as the sign that the warning was printed.
    if (!QFileInfo::exists(recorder->getStoreDataDir()))
        redirect.endWarningLine();
    return recorder;
}

} // namespace Cli
