// SPDX-License-Identifier: LGPL-2.1-or-later
// The common-info collection that the first getInterface() runs, next to the
// posix_spawn floor of the commands it runs (one after another, and all at once),
// in a small host and in one with 1 GiB touched. The collection fills caches that
// live for the process, so each figure comes from a fresh process: this program
// runs itself once per sample ("--sample", "--sample-large") and takes medians.
//
// Run it as tests/harness/nsrun --tmpfs /opt -- bench_collection, so that the
// machine-UUID store under /opt stays untouched; BRIVON_BENCH_QUICK=1 takes one
// sample only.

#include "BrivonCommonSetting.h"
#include "commoninfocollect_p.h"
#include "parse/blockdevice_p.h"
#include "parse/cpuinfo_p.h"

#include "benchtable.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

extern char **environ;

namespace {

using Command = std::vector<std::string>;

// The commands the collection runs on this machine, as it runs them.
std::vector<Command> collectionCommands()
{
    std::vector<Command> commands
        = { { "uname", "-m" }, { "uname", "-s" }, { "uname", "-v" }, { "uname", "-r" },
              { "/bin/bash", "-c", "lspci | grep -i vga | awk -F \"controller:\" '{print $2}'" } };
    QFile cpuinfo(QStringLiteral("/proc/cpuinfo"));
    cpuinfo.open(QIODevice::ReadOnly);
    const QStringList lines = QString::fromUtf8(cpuinfo.readAll()).split(QLatin1Char('\n'));
    if (BrivonPrivate::cpuinfoVendor(lines).isEmpty()
        || BrivonPrivate::cpuinfoModelName(lines).isEmpty())
        commands.push_back({ "lscpu" });
    const QStringList names
        = QDir(QStringLiteral("/sys/block"))
              .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        const QString path = QStringLiteral("/dev/") + name;
        if (BrivonPrivate::blockDevicePathPassesMask(path, 28))
            commands.push_back({ "udevadm", "info", "-q", "property", path.toStdString() });
    }
    return commands;
}

pid_t spawnQuiet(const Command &command)
{
    std::vector<char *> argv;
    for (const std::string &word : command)
        argv.push_back(const_cast<char *>(word.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

double sequentialFloorMs(const std::vector<Command> &commands)
{
    QElapsedTimer timer;
    timer.start();
    for (const Command &command : commands) {
        const pid_t pid = spawnQuiet(command);
        int status;
        if (pid > 0)
            waitpid(pid, &status, 0);
    }
    return timer.nsecsElapsed() / 1e6;
}

double parallelFloorMs(const std::vector<Command> &commands)
{
    QElapsedTimer timer;
    timer.start();
    std::vector<pid_t> pids;
    for (const Command &command : commands)
        pids.push_back(spawnQuiet(command));
    for (pid_t pid : pids) {
        int status;
        if (pid > 0)
            waitpid(pid, &status, 0);
    }
    return timer.nsecsElapsed() / 1e6;
}

// One sample in this fresh process: both floors, the collection itself, and the
// floors again.
int sample(bool large)
{
    if (large)
        BrivonBench::becomeLargeHost();
    const std::vector<Command> commands = collectionCommands();
    double sequential = sequentialFloorMs(commands);
    double parallel = parallelFloorMs(commands);
    BrivonCommonSetting setting;
    QElapsedTimer timer;
    timer.start();
    const UsrBehv_CommonInfo info = collectCommonInfo(setting);
    const double collection = timer.nsecsElapsed() / 1e6;
    // The floors once more, after the collection: the faster of each pair counts.
    sequential = std::min(sequential, sequentialFloorMs(commands));
    parallel = std::min(parallel, parallelFloorMs(commands));
    std::printf("%f %f %f %zu\n", sequential, parallel, collection, commands.size());
    return info.UUID.isEmpty() ? 1 : 0;
}

void measure(const QString &self, const QString &mode, int samples, const char *host)
{
    std::vector<double> sequential, parallel, collection;
    size_t count = 0;
    for (int i = 0; i < samples; ++i) {
        QTemporaryDir home;
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        child.setProcessEnvironment(env);
        child.start(self, { mode });
        child.waitForFinished(-1);
        const QList<QByteArray> fields = child.readAllStandardOutput().trimmed().split(' ');
        if (child.exitCode() != 0 || fields.size() != 4) {
            std::fprintf(stderr, "bench_collection: a sample failed\n");
            continue;
        }
        sequential.push_back(fields.at(0).toDouble());
        parallel.push_back(fields.at(1).toDouble());
        collection.push_back(fields.at(2).toDouble());
        count = size_t(fields.at(3).toUInt());
    }
    const std::string what
        = "common-info collection (" + std::to_string(count) + " commands), " + host;
    const double library = BrivonBench::median(collection);
    BrivonBench::printRow(
        what, "posix_spawn one after another", BrivonBench::median(sequential), library, 1.3);
    BrivonBench::printRow(
        what, "posix_spawn all at once", BrivonBench::median(parallel), library, 1.3);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.contains(QStringLiteral("--sample")))
        return sample(false);
    if (args.contains(QStringLiteral("--sample-large")))
        return sample(true);
    const int samples = qEnvironmentVariableIsSet("BRIVON_BENCH_QUICK") ? 1 : 9;
    measure(app.applicationFilePath(), QStringLiteral("--sample"), samples, "small host");
    measure(app.applicationFilePath(), QStringLiteral("--sample-large"), samples, "1 GiB host");
    return 0;
}
