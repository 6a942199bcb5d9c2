// SPDX-License-Identifier: LGPL-2.1-or-later
// What one child costs the host: the library's runners next to posix_spawn and
// waitpid of the same program, in a small host and in one with 1 GiB touched.

#include "MyTerminalCommand.h"
#include "OptCommand.h"

#include "benchtable.h"

#include <QCoreApplication>

#include <cstring>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

extern char **environ;

namespace {

void floorSpawn(benchmark::State &state)
{
    char program[] = "/bin/true";
    char *argv[] = { program, nullptr };
    for (auto _ : state) {
        pid_t pid;
        if (posix_spawn(&pid, program, nullptr, nullptr, argv, environ) != 0) {
            state.SkipWithError("posix_spawn failed");
            break;
        }
        int status;
        waitpid(pid, &status, 0);
    }
}

void commandOutput(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(MyTerminalCommand::getCommandOutput(QStringLiteral("true")));
}

void optCommandRun(benchmark::State &state)
{
    for (auto _ : state) {
        OptCommand cmd;
        cmd.prepare(OptCommand::CMD_EXEC_WAIT_FINISHED, QStringLiteral("true"), false,
            OptCommand::COMPARE_NONE, QString());
        cmd.run();
        benchmark::DoNotOptimize(cmd.getCmdProcessExitCode());
    }
}

void doCommand(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(MyTerminalCommand::doCommand(QStringLiteral("true")));
}

void printRows(const BrivonBench::Collector &c, const char *host)
{
    const double floor = c.ms("floor");
    const std::string suffix = std::string(", ") + host;
    BrivonBench::printRow("getCommandOutput(\"true\")" + suffix, "posix_spawn + wait", floor,
        c.ms("getCommandOutput"), 1.3);
    BrivonBench::printRow(
        "OptCommand run of true" + suffix, "posix_spawn + wait", floor, c.ms("OptCommand"), 1.3);
    BrivonBench::printRow("MyTerminalCommand::doCommand(\"true\")" + suffix, "posix_spawn + wait",
        floor, c.ms("doCommand"), 1.3);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // BRIVON_BENCH_QUICK=1: one short iteration each, to check that it runs.
    std::vector<char *> args(argv, argv + argc);
    char quick[] = "--benchmark_min_time=0.001";
    char repetitions[] = "--benchmark_repetitions=9";
    char minTime[] = "--benchmark_min_time=0.1";
    // Repetitions of floor and library in random order, so that a busy machine
    // weighs on both alike; the medians are compared.
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    if (qEnvironmentVariableIsSet("BRIVON_BENCH_QUICK")) {
        args.push_back(quick);
    } else {
        args.push_back(repetitions);
        args.push_back(minTime);
        args.push_back(interleave);
    }
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    benchmark::RegisterBenchmark("floor", floorSpawn);
    benchmark::RegisterBenchmark("getCommandOutput", commandOutput);
    benchmark::RegisterBenchmark("OptCommand", optCommandRun);
    benchmark::RegisterBenchmark("doCommand", doCommand);

    BrivonBench::Collector small;
    benchmark::RunSpecifiedBenchmarks(&small);
    printRows(small, "small host");

    BrivonBench::becomeLargeHost();
    BrivonBench::Collector large;
    benchmark::RunSpecifiedBenchmarks(&large);
    printRows(large, "1 GiB host");
    benchmark::Shutdown();
    return 0;
}
