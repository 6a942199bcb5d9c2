// SPDX-License-Identifier: LGPL-2.1-or-later
// The common-info collection that the first getInterface() runs, next to a floor
// that does the same work in the plainest way: it reads /proc/cpuinfo, the release
// files, the machine-UUID store and the network interfaces, lists /sys/block,
// stores the UUID (the settings file durably, under a lock), and starts every command the
// collection runs (uname -m, -s, -v, -r, lspci, udevadm for each disk, lscpu where /proc/cpuinfo
// lacks the vendor or the model) all at once with posix_spawn, each with pipes for its three
// channels, reads both output pipes of all of them in one poll loop and reaps them. Taken in a
// small host and in one with 1 GiB touched, each figure in a fresh process.
//
// Run it as tests/harness/nsrun --tmpfs /opt -- bench_collection, so that the
// machine-UUID store under /opt stays untouched.

#include "BrivonCommonSetting.h"
#include "commoninfocollect_p.h"
#include "parse/blockdevice_p.h"
#include "parse/cpuinfo_p.h"

#include "benchtable.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstring>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

// The collection's home namespace, wherever its entry point lives.
namespace BrivonPrivate { }

namespace {

using Command = std::vector<std::string>;

std::string readWhole(const char *path)
{
    std::string text;
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return text;
    char buffer[65536];
    ssize_t got;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, size_t(got));
    ::close(fd);
    return text;
}

void writeWhole(const std::string &path, const std::string &text, bool durably = false)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return;
    if (::write(fd, text.data(), text.size()) < 0)
        std::perror("bench_collection: write");
    if (durably)
        ::fdatasync(fd);
    ::close(fd);
}

// The program's path as execvp would find it, looked up once.
std::string inPath(const std::string &program)
{
    const char *path = ::getenv("PATH");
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

// The commands that depend on nothing the floor reads; the slowest first (lspci
// reads the whole PCI ID database).
std::vector<Command> fixedCommands()
{
    return { { "lspci" }, { "uname", "-m" }, { "uname", "-s" }, { "uname", "-v" },
        { "uname", "-r" } };
}

// The commands that depend on /sys/block and /proc/cpuinfo, chosen the way the
// library chooses them.
std::vector<Command> dependentCommands(
    const std::string &cpuinfo, const std::vector<std::string> &disks)
{
    std::vector<Command> commands;
    for (const std::string &disk : disks) {
        const QString path = QStringLiteral("/dev/") + QString::fromStdString(disk);
        if (BrivonPrivate::blockDevicePathPassesMask(path, 28)
            && BrivonPrivate::isSingleDevicePath(path))
            commands.push_back({ "udevadm", "info", "-q", "property", path.toStdString() });
    }
    const QStringList lines = QString::fromStdString(cpuinfo).split(QLatin1Char('\n'));
    if (BrivonPrivate::cpuinfoVendor(lines).isEmpty()
        || BrivonPrivate::cpuinfoModelName(lines).isEmpty())
        commands.push_back({ "lscpu" });
    return commands;
}

std::vector<std::string> blockNames()
{
    std::vector<std::string> disks;
    if (DIR *dir = ::opendir("/sys/block")) {
        while (struct dirent *entry = ::readdir(dir)) {
            if (entry->d_name[0] != '.')
                disks.emplace_back(entry->d_name);
        }
        ::closedir(dir);
    }
    return disks;
}

struct Child
{
    pid_t pid = -1;
    int input = -1;
    int output[2] = { -1, -1 };
};

Child spawnPiped(const Command &command, char **envp)
{
    Child child;
    int in[2], out[2], err[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
        return child;
    const std::string path = inPath(command.front());
    std::vector<char *> argv;
    for (const std::string &word : command)
        argv.push_back(const_cast<char *>(word.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    // As the library starts a child: default dispositions, no signal blocked, a
    // process group of its own.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(
        &attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);
    if (posix_spawn(&child.pid, path.c_str(), &actions, &attributes, argv.data(), envp) != 0)
        child.pid = -1;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    child.input = in[1];
    child.output[0] = out[0];
    child.output[1] = err[0];
    return child;
}

// The C locale for lscpu, whose parser needs the English keys.
std::vector<char *> cLocaleEnvironment(std::vector<std::string> *store)
{
    for (char **e = environ; *e; ++e) {
        if (std::strncmp(*e, "LC_ALL=", 7) != 0)
            store->emplace_back(*e);
    }
    store->emplace_back("LC_ALL=C");
    std::vector<char *> envp;
    for (std::string &entry : *store)
        envp.push_back(&entry[0]);
    envp.push_back(nullptr);
    return envp;
}

// Both output pipes of every child read to their ends in one poll loop, then all
// reaped; the bytes read.
size_t readAndReap(std::vector<Child> &children)
{
    std::vector<std::string> outputs(children.size() * 2);
    size_t open = 0;
    for (const Child &child : children)
        open += (child.output[0] >= 0) + (child.output[1] >= 0);
    std::vector<pollfd> fds;
    std::vector<size_t> owners;
    while (open > 0) {
        fds.clear();
        owners.clear();
        for (size_t c = 0; c < children.size(); ++c) {
            for (int channel = 0; channel < 2; ++channel) {
                if (children[c].output[channel] >= 0) {
                    fds.push_back({ children[c].output[channel], POLLIN, 0 });
                    owners.push_back(c * 2 + size_t(channel));
                }
            }
        }
        if (::poll(fds.data(), nfds_t(fds.size()), -1) < 0)
            break;
        for (size_t i = 0; i < fds.size(); ++i) {
            if (!fds[i].revents)
                continue;
            char buffer[65536];
            const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                outputs[owners[i]].append(buffer, size_t(got));
                continue;
            }
            ::close(fds[i].fd);
            children[owners[i] / 2].output[owners[i] % 2] = -1;
            --open;
        }
    }
    for (Child &child : children) {
        int status;
        if (child.pid > 0)
            ::waitpid(child.pid, &status, 0);
        if (child.input >= 0)
            ::close(child.input);
    }
    size_t bytes = 0;
    for (const std::string &output : outputs)
        bytes += output.size();
    return bytes;
}

size_t interfaceCount()
{
    struct ifaddrs *list = nullptr;
    if (::getifaddrs(&list) != 0)
        return 0;
    size_t n = 0;
    for (struct ifaddrs *i = list; i; i = i->ifa_next)
        ++n;
    ::freeifaddrs(list);
    return n;
}

// The floor's collection: every command started as soon as its arguments are
// known, the files read while they run; the number of commands it ran.
size_t floorCollection()
{
    std::vector<Child> children;
    for (const Command &command : fixedCommands())
        children.push_back(spawnPiped(command, environ));
    const std::string cpuinfo = readWhole("/proc/cpuinfo");
    std::vector<std::string> store;
    std::vector<char *> cEnvp = cLocaleEnvironment(&store);
    const std::vector<Command> dependent = dependentCommands(cpuinfo, blockNames());
    for (const Command &command : dependent)
        children.push_back(
            spawnPiped(command, command.front() == "lscpu" ? cEnvp.data() : environ));

    std::string release = readWhole("/etc/lsb-release");
    if (release.find("DISTRIB_ID") == std::string::npos)
        release = readWhole("/etc/os-release");
    const std::string home = ::getenv("HOME") ? ::getenv("HOME") : "/tmp";
    const std::string settings = readWhole((home + "/.halvora/tolvane.cfg").c_str());
    std::string uuid = readWhole("/opt/brivon/.brivon/.uuid_config");
    if (uuid.empty())
        uuid = "{" + std::to_string(::getpid()) + "}";
    ::mkdir((home + "/.halvora").c_str(), 0777);
    // The settings file is shared by the product's processes: replaced durably under
    // a lock, as QSettings does it (without its lock file's own sync).
    const std::string cfg = home + "/.halvora/tolvane.cfg";
    const int lock = ::open((cfg + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    ::flock(lock, LOCK_EX);
    writeWhole(cfg + ".new", settings + "[config]\nMachineEnvUuid=" + uuid + "\n", true);
    ::rename((cfg + ".new").c_str(), cfg.c_str());
    ::close(lock);
    ::mkdir("/opt/brivon", 0777);
    ::mkdir("/opt/brivon/.brivon", 0777);
    writeWhole("/opt/brivon/.brivon/.uuid_config", uuid);
    ::mkdir((home + "/.brivon").c_str(), 0777);
    writeWhole(home + "/.brivon/.uuid_config", uuid);
    const size_t interfaces = interfaceCount();

    const size_t bytes = readAndReap(children);
    return bytes + interfaces + release.size() > 0 ? children.size() : 0;
}

int sample(const QString &kind)
{
    if (kind.endsWith(QLatin1String("-large")))
        BrivonBench::becomeLargeHost();
    const bool floor = kind.startsWith(QLatin1String("floor"));
    double commands = 0;
    // The recorder opens its settings before it collects, and hands them over.
    BrivonCommonSetting setting;
    const qint64 start = BrivonBench::monotonicNanos();
    if (floor) {
        commands = double(floorCollection());
    } else {
        using namespace BrivonPrivate;
        const UsrBehv_CommonInfo info = BrivonPrivate::collectCommonInfo(setting);
        if (info.UUID.isEmpty())
            return 1;
    }
    const double ms = double(BrivonBench::monotonicNanos() - start) / 1e6;
    BrivonBench::printSample({ ms, commands });
    return 0;
}

std::string commandSummary()
{
    std::vector<Command> commands = fixedCommands();
    const std::vector<Command> dependent
        = dependentCommands(readWhole("/proc/cpuinfo"), blockNames());
    commands.insert(commands.end(), dependent.begin(), dependent.end());
    std::map<std::string, int> counts;
    std::vector<std::string> order;
    for (const Command &command : commands) {
        if (counts[command.front()]++ == 0)
            order.push_back(command.front());
    }
    std::string summary = std::to_string(commands.size()) + " commands:";
    for (const std::string &program : order)
        summary += " " + program
            + (counts[program] > 1 ? " x" + std::to_string(counts[program]) : "")
            + (&program == &order.back() ? "" : ",");
    return summary;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QString kind = BrivonBench::sampleKind();
    if (!kind.isEmpty())
        return sample(kind);
    const std::string commands = commandSummary();
    // A sample takes tens of milliseconds, and the two sides differ by less than the
    // noise of one: more rounds than the least.
    const int rounds = BrivonBench::quick() ? 1 : std::max(11, BrivonBench::repetitions());
    for (const char *host : { "", "-large" }) {
        const QString library = QStringLiteral("library") + QLatin1String(host);
        const QString floor = QStringLiteral("floor") + QLatin1String(host);
        std::map<QString, BrivonBench::Samples> samples
            = BrivonBench::runSamples({ library, floor }, rounds);
        const std::string what = "common-info collection (" + commands + "), "
            + (*host ? "1 GiB host" : "small host") + " (floor: all at once, both pipes read)";
        BrivonBench::printRow(what, "ms", BrivonBench::figure(samples[library], 0),
            BrivonBench::figure(samples[floor], 0), BrivonBench::Goal::ratioAtMost(1.0));
    }
    return 0;
}
