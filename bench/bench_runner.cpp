// SPDX-License-Identifier: LGPL-2.1-or-later
// What one child costs the host: the library's runners next to a floor that does
// what getCommandOutput does in the plainest way: it looks the program up in PATH,
// starts it with posix_spawn with pipes for its three channels, reads both output
// pipes to their ends in a poll loop and reaps it. In a small host and in one with
// 1 GiB touched; each sample a fresh process that times a run of children after
// one warm-up run and reports the median.

#include "MyTerminalCommand.h"
#include "OptCommand.h"

#include "benchtable.h"

#include <QCoreApplication>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

// A program that prints a line on each channel, so that both pipes carry data.
const char *const g_shell = "/bin/sh";
const char *const g_script = "echo out; echo err >&2";

std::string inPath(const char *program)
{
    if (std::strchr(program, '/'))
        return program;
    const char *path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t from = 0;
    while (from <= dirs.size()) {
        const size_t to = std::min(dirs.find(':', from), dirs.size());
        const std::string candidate = dirs.substr(from, to - from) + "/" + program;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        from = to + 1;
    }
    return program;
}

// One child as the floor runs it; the bytes it printed.
size_t floorRun(const std::vector<const char *> &command)
{
    int in[2], out[2], err[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
        return 0;
    const std::string path = inPath(command.front());
    std::vector<char *> argv;
    for (const char *word : command)
        argv.push_back(const_cast<char *>(word));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    pid_t pid = -1;
    if (posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    size_t bytes = 0;
    pollfd fds[2] = { { out[0], POLLIN, 0 }, { err[0], POLLIN, 0 } };
    int open = 2;
    while (open > 0 && ::poll(fds, 2, -1) > 0) {
        for (pollfd &fd : fds) {
            if (fd.fd < 0 || !fd.revents)
                continue;
            char buffer[65536];
            const ssize_t got = ::read(fd.fd, buffer, sizeof buffer);
            if (got > 0) {
                bytes += size_t(got);
                continue;
            }
            ::close(fd.fd);
            fd.fd = -1;
            --open;
        }
    }
    int status;
    if (pid > 0)
        ::waitpid(pid, &status, 0);
    ::close(in[1]);
    return bytes;
}

const QString &commandLine()
{
    static const QString line
        = QStringLiteral("%1 -c \"%2\"").arg(QLatin1String(g_shell), QLatin1String(g_script));
    return line;
}

// One run of the kind; false when it went wrong.
bool runOnce(const QString &kind)
{
    if (kind.startsWith(QLatin1String("floor")))
        return floorRun({ g_shell, "-c", g_script }) == 8;
    if (kind.startsWith(QLatin1String("getCommandOutput")))
        return MyTerminalCommand::getCommandOutput(commandLine()) == QLatin1String("out\n");
    if (kind.startsWith(QLatin1String("OptCommand"))) {
        OptCommand cmd;
        cmd.prepare(OptCommand::CMD_EXEC_WAIT_FINISHED, commandLine(), false,
            OptCommand::COMPARE_NONE, QString());
        cmd.run();
        return cmd.getTotalCmdErrOutput() == QLatin1String("err\n");
    }
    if (kind.startsWith(QLatin1String("doCommand")))
        return MyTerminalCommand::doCommand(commandLine()) == 0;
    return false;
}

int sample(const QString &kind)
{
    if (kind.endsWith(QLatin1String("-large")))
        BrivonBench::becomeLargeHost();
    if (!runOnce(kind))
        return 1;
    const int runs = BrivonBench::quick() ? 3 : 40;
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        const qint64 start = BrivonBench::monotonicNanos();
        const bool ok = runOnce(kind);
        ms.push_back(double(BrivonBench::monotonicNanos() - start) / 1e6);
        if (!ok)
            return 1;
    }
    BrivonBench::printSample({ BrivonBench::median(ms) });
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QString kind = BrivonBench::sampleKind();
    if (!kind.isEmpty())
        return sample(kind);
    const struct
    {
        const char *kind;
        const char *what;
    } libraries[] = {
        { "getCommandOutput", "getCommandOutput" },
        { "OptCommand", "OptCommand run (CMD_EXEC_WAIT_FINISHED)" },
        { "doCommand", "MyTerminalCommand::doCommand" },
    };
    for (const char *host : { "", "-large" }) {
        QStringList kinds { QStringLiteral("floor") + QLatin1String(host) };
        for (const auto &library : libraries)
            kinds << QLatin1String(library.kind) + QLatin1String(host);
        std::map<QString, BrivonBench::Samples> samples
            = BrivonBench::runSamples(kinds, BrivonBench::repetitions());
        const std::vector<double> floor = BrivonBench::figure(samples[kinds.first()], 0);
        for (const auto &library : libraries) {
            const std::string what = std::string(library.what)
                + " of sh -c 'echo out; echo err >&2', " + (*host ? "1 GiB host" : "small host")
                + " (floor: posix_spawn, both pipes read, waitpid)";
            BrivonBench::printRow(what, "ms",
                BrivonBench::figure(samples[QLatin1String(library.kind) + QLatin1String(host)], 0),
                floor, BrivonBench::Goal::ratioAtMost(1.3));
        }
    }
    return 0;
}
