// SPDX-License-Identifier: LGPL-2.1-or-later
// A child process for the ComputerInfo tests: it answers the queries named on its
// command line from the real library, one machine (and so one set of caches) per
// process, and prints the answers as one JSON object on standard output.
//
// When it was meant to run in the private namespace of tests/harness/nsrun but the
// namespace could not be made, it answers nothing and reports why, so that no query
// touches the real machine's files.

#include "ComputerInfo.h"
#include "UserBehaviorManager.h"
#include "boundedvalue.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>

#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Used for the direct query, the cache dump and the racing threads alike, so that their kernel
// answers have the same keys and can be compared directly.
QJsonObject kernelObject(const LinuxKernelInfo &k)
{
    return QJsonObject { { QStringLiteral("major"), k.m_major },
        { QStringLiteral("minor"), k.m_minor }, { QStringLiteral("patch"), k.m_patch },
        { QStringLiteral("version"), k.m_kernelVersion },
        { QStringLiteral("release"), k.m_kernelRelease },
        { QStringLiteral("name"), k.m_kernelName }, { QStringLiteral("full"), k.m_fullVersion } };
}

QJsonObject deviceObject(const ComputerInfo::BlockDevice &d)
{
    return QJsonObject { { QStringLiteral("name"), d.name }, { QStringLiteral("serial"), d.serial },
        { QStringLiteral("major"), d.major }, { QStringLiteral("minor"), d.minor },
        { QStringLiteral("bus"), d.bus }, { QStringLiteral("type"), d.type },
        { QStringLiteral("model"), d.model }, { QStringLiteral("kname"), d.kname },
        { QStringLiteral("pkName"), d.pkName }, { QStringLiteral("removable"), d.removable } };
}

// Every thread waits at the gate until all are there, then they call in at once.
class Gate
{
public:
    // count must equal the number of threads that will arrive. With fewer the wait would not end.
    // The count is not reset, so a gate serves one round.
    explicit Gate(int count) : m_left(count) { }
    void arriveAndWait()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // With a count of 3, the first two arrivals bring it to 2 and 1 and sleep; the third
        // brings it to 0 and wakes both. The predicate sends a thread back to sleep after a
        // spurious wake-up.
        if (--m_left == 0)
            m_open.notify_all();
        else
            m_open.wait(lock, [this] { return m_left == 0; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_open;
    // Threads still to arrive; after construction it is read and changed under m_mutex.
    int m_left;
};

// The calls race for the first filling of the caches only when no earlier query of this process
// has filled them. The results come back in thread order, one object per thread.
QJsonArray concurrentFirstCalls(int count)
{
    Gate gate(count);
    // Sized before any thread starts: each thread writes its own element and the vector is not
    // resized, so the writers need no lock.
    QVector<QJsonObject> results(count);
    QList<QThread *> threads;
    for (int i = 0; i < count; ++i) {
        // i is captured by value because the loop goes on changing it, while the gate and the
        // results are shared by reference and outlive the threads.
        threads.append(QThread::create([&gate, &results, i] {
            gate.arriveAndWait();
            QJsonObject r;
            // Alternate the entry points so that different first calls race.
            if (i % 2 == 0) {
                // With a count of 4, threads 0 and 2 begin with the system name, threads 1 and 3
                // with the kernel. The remaining queries run in the same order in both groups.
                r.insert(QStringLiteral("osName"), ComputerInfo::getOsName());
                r.insert(
                    QStringLiteral("kernel"), kernelObject(ComputerInfo::getLinuxKernelInfo()));
            } else {
                r.insert(
                    QStringLiteral("kernel"), kernelObject(ComputerInfo::getLinuxKernelInfo()));
                r.insert(QStringLiteral("osName"), ComputerInfo::getOsName());
            }
            r.insert(QStringLiteral("osVersion"), ComputerInfo::getOsVersion());
            r.insert(QStringLiteral("osType"), ComputerInfo::getOsType());
            r.insert(QStringLiteral("archName"), ComputerInfo::getCpuArchitectureName());
            r.insert(QStringLiteral("archType"), ComputerInfo::getCpuArchitectureType());
            r.insert(QStringLiteral("desktop"), ComputerInfo::getDesktopType());
            r.insert(QStringLiteral("model"), ComputerInfo::getCpuModelName());
            r.insert(QStringLiteral("uuid"), ComputerInfo::getComputerMachineBrivonUuid());
            results[i] = r;
        }));
    }
    for (QThread *t : threads)
        t->start();
    QJsonArray out;
    for (int i = 0; i < count; ++i) {
        // The wait comes before both the delete and the read of the slot: a running QThread must
        // not be destroyed, and its result is complete only after it ends.
        threads.at(i)->wait();
        delete threads.at(i);
        out.append(results.at(i));
    }
    return out;
}

// The caches as they stand, read directly.
QJsonObject cacheObject()
{
    // The static members are read without their getters, so asking for the caches does not fill
    // them. Asked before another query it shows the starting values, asked after one it shows what
    // that query left behind.
    return QJsonObject { { QStringLiteral("osName"), ComputerInfo::m_osName },
        { QStringLiteral("osVersion"), ComputerInfo::m_osVersion },
        { QStringLiteral("osType"), ComputerInfo::m_osType },
        { QStringLiteral("kernel"), kernelObject(ComputerInfo::m_linuxKernelInfo) },
        { QStringLiteral("desktop"), ComputerInfo::m_desktopType },
        { QStringLiteral("cpuInfo"), ComputerInfo::m_cpuInfo },
        { QStringLiteral("model"), ComputerInfo::m_cpuModuleName },
        { QStringLiteral("implementer"), ComputerInfo::m_cpuImplementer },
        { QStringLiteral("revision"), ComputerInfo::m_cpuRevision },
        { QStringLiteral("vendor"), ComputerInfo::m_cpuVendorId },
        { QStringLiteral("archName"), ComputerInfo::m_cpuArchitectureName },
        { QStringLiteral("archType"), ComputerInfo::m_cpuArchitecture },
        { QStringLiteral("manufacturer"), ComputerInfo::m_manufacturer },
        { QStringLiteral("uuid"), ComputerInfo::m_strMachineBrivonUuid } };
}

// The arecord and pacmd queries share this form, so their lists can be compared field by field. An
// empty list gives an empty array, not null.
QJsonArray audioArray(const QList<AudioDevice> &devices)
{
    QJsonArray list;
    for (const AudioDevice &d : devices) {
        list.append(QJsonObject { { QStringLiteral("card"), d.cardIndex },
            { QStringLiteral("cardName"), d.cardName }, { QStringLiteral("device"), d.deviceIndex },
            { QStringLiteral("deviceName"), d.deviceName } });
    }
    return list;
}

QJsonArray spaceUsageArray(const QList<FileSystemSpaceUsage> &usages)
{
    QJsonArray list;
    for (const FileSystemSpaceUsage &u : usages) {
        // The sizes are written as decimal text because a double, the usual reading of a JSON
        // number, holds whole numbers exactly only up to 2^53.
        list.append(QJsonObject { { QStringLiteral("fileSystem"), u.fileSystem },
            { QStringLiteral("total"), QString::number(u.totalSize) },
            { QStringLiteral("used"), QString::number(u.usedSize) },
            { QStringLiteral("available"), QString::number(u.availableSize) },
            { QStringLiteral("percent"), u.usePercent },
            { QStringLiteral("mountedOn"), u.mountedOn } });
    }
    return list;
}

// A missing recorder or record gives null. The callers turn that into an empty object, whose
// value() for the wanted field is then undefined.
QJsonValue recorderRecord(UserBehaviorInterface *recorder)
{
    if (!recorder || !recorder->getUserBehavior())
        return QJsonValue();
    return recorder->getUserBehavior()->toJsonDocument().object();
}

// A first thread creates the recorder; a second one asks for it while the first is
// still gathering the record.
QJsonObject recorderFromTwoThreads(int delayMs)
{
    // One clock, started before both threads, so that firstMs and secondMs count from the same
    // moment.
    QElapsedTimer clock;
    clock.start();
    std::atomic<qint64> firstDone { -1 };
    std::atomic<qint64> secondDone { -1 };
    // Plain pointers are enough: each is written by one thread and read after that thread has been
    // waited for.
    UserBehaviorInterface *first = nullptr;
    UserBehaviorInterface *second = nullptr;
    QThread *a = QThread::create([&] {
        first = UserBehaviorManager::getInstance()->getInterface();
        firstDone = clock.elapsed();
    });
    QThread *b = QThread::create([&] {
        // The head start has to be shorter than the gathering of the record for the calls to
        // overlap. secondMs includes it: with a delay of 100, a second call that returned at once
        // would still report about 100.
        QThread::msleep(static_cast<unsigned long>(delayMs));
        second = UserBehaviorManager::getInstance()->getInterface();
        secondDone = clock.elapsed();
    });
    a->start();
    b->start();
    a->wait();
    b->wait();
    delete a;
    delete b;
    // "same" is also true for two null pointers, so "bothSet" is needed to tell a shared recorder
    // from none at all.
    return QJsonObject { { QStringLiteral("firstMs"), static_cast<double>(firstDone) },
        { QStringLiteral("secondMs"), static_cast<double>(secondDone) },
        { QStringLiteral("same"), first == second },
        { QStringLiteral("bothSet"), first != nullptr && second != nullptr } };
}

// Read through a descriptor into a buffer on the stack: the watchdog calls this every
// few milliseconds and must not itself make the memory it watches grow.
qint64 statusKb(const char *field)
{
    // field is the name without its colon. From a line "VmRSS:  1234 kB" the result is 1234; an
    // unreadable file or an absent field gives -1.
    char buffer[8192];
    const int fd = open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    // One byte is held back for the terminating zero that the string functions below depend on. A
    // single read is made, so at most 8191 bytes are searched.
    const ssize_t n = read(fd, buffer, sizeof buffer - 1);
    close(fd);
    if (n <= 0)
        return -1;
    buffer[n] = '\0';
    const size_t length = strlen(field);
    // strchr() leaves line on the newline itself, and the next round steps over it. After the last
    // newline line stands on the terminating zero, nothing matches, and the next strchr() ends the
    // loop with null.
    for (const char *line = buffer; line && *line; line = strchr(line, '\n')) {
        if (*line == '\n')
            ++line;
        // The colon test keeps a field from matching a longer name that begins with it. strtoll()
        // skips the blanks before the number and stops at the unit.
        if (strncmp(line, field, length) == 0 && line[length] == ':')
            return strtoll(line + length + 1, nullptr, 10);
    }
    return -1;
}

struct ProcessState
{
    char state = 0;
    int pgid = 0;
};

bool readProcessState(int pid, ProcessState *out)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    // A process may end between the listing of /proc and this open. That is an ordinary case:
    // false makes the caller pass over it.
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray stat = f.readAll();
    // The command name stands in parentheses and may itself hold spaces or parentheses, so the
    // split starts after the last one. "42 (a) b) S 1 40" leaves "S 1 40": field 0 is the state S,
    // field 1 the parent, field 2 the process group 40.
    const int close = stat.lastIndexOf(')');
    if (close < 0)
        return false;
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    out->state = fields.value(0).isEmpty() ? 0 : fields.value(0).at(0);
    out->pgid = fields.value(2).toInt();
    return true;
}

// The processes a fake tool recorded (itself, the child it left) and the members of
// their process groups that still run. A zombie counts as gone: it has ended.
QStringList processesLeft(const QString &pidLog)
{
    // A log that cannot be opened gives an empty list, so a run without recorded tools reports
    // nothing left.
    QFile f(pidLog);
    if (!f.open(QIODevice::ReadOnly))
        return QStringList();
    QList<int> pids;
    QList<int> groups;
    for (const QByteArray &line : f.readAll().split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        // A log line holds a process id and then its group: "120 118" records process 120 and
        // group 118. Blank or non-numeric parts read as 0 and are ignored.
        if (parts.value(0).toInt() > 0)
            pids.append(parts.value(0).toInt());
        const int pgid = parts.value(1).toInt();
        // The probe's own group is left out, or the probe's unrelated group members would be
        // reported as left over by a tool.
        if (pgid > 0 && pgid != getpgrp() && !groups.contains(pgid))
            groups.append(pgid);
    }
    QStringList left;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &entry : entries) {
        bool numeric = false;
        const int pid = entry.toInt(&numeric);
        ProcessState ps;
        // The numeric test stands first because /proc also holds entries that are not processes.
        if (!numeric || pid == getpid() || !readProcessState(pid, &ps) || ps.state == 'Z')
            continue;
        // The recorded ids are tested before the groups, so a process that matches both is listed
        // once, under its own id.
        if (pids.contains(pid))
            left.append(QStringLiteral("process %1").arg(pid));
        else if (groups.contains(ps.pgid))
            left.append(QStringLiteral("process %1 of group %2").arg(pid).arg(ps.pgid));
    }
    return left;
}

// Declared ahead because the two functions call each other: answer("measured:df") calls
// measured("df"), which calls answer("df").
QJsonValue answer(const QString &query);

// Runs one query and reports, beside its answer in bounded form, how long it took,
// how much the peak resident memory grew, and which of the processes the fake tools
// recorded are still there. Past the memory cap the probe gives up at once.
QJsonObject measured(const QString &query)
{
    // VmHWM is the highest resident size so far, so growth is counted from the peak before the
    // query, not from the present size. The cap lies 512 * 1024 = 524288 kB above it.
    const qint64 baseKb = statusKb("VmHWM");
    const qint64 capKb = baseKb + 512 * 1024;
    std::atomic<bool> done { false };
    // The watchdog needs its own thread because the query blocks this one. Its references to
    // locals hold because it is waited for before the function returns.
    QThread *watch = QThread::create([&] {
        while (!done) {
            const qint64 rss = statusKb("VmRSS");
            if (rss > capKb) {
                // This replaces the whole output of main(), which is not reached again. The result
                // stands under "0", the key of a first query, and answers gathered before this one
                // are not printed.
                const QByteArray json
                    = QJsonDocument(QJsonObject { { QStringLiteral("0"),
                                        QJsonObject { { QStringLiteral("memoryCapKb"),
                                            static_cast<double>(rss - baseKb) } } } })
                          .toJson(QJsonDocument::Compact);
                fwrite(json.constData(), 1, static_cast<size_t>(json.size()), stdout);
                // _exit() does not flush stdio buffers, so without this the report could be lost.
                fflush(stdout);
                // Ends the process at once, with the query still running in the other thread and
                // without running static destructors. The status is 0, so the caller has to
                // recognise this case by memoryCapKb.
                _exit(0);
            }
            QThread::msleep(5);
        }
    });
    watch->start();
    QElapsedTimer clock;
    clock.start();
    const QJsonValue value = answer(query);
    const qint64 ms = clock.elapsed();
    // Set before the wait, or the watchdog would go on looping and the wait would not end. It
    // notices after its current sleep of about 5 ms; ms was taken earlier and does not include
    // this.
    done = true;
    watch->wait();
    delete watch;
    // The peak does not fall when memory is given back: from a base of 40000, a query that reached
    // 65000 and freed it all still shows 25000. One that stays below the earlier peak shows 0.
    const qint64 growthKb = statusKb("VmHWM") - baseKb;
    const QString pidLog = qEnvironmentVariable("BRIVON_TOOL_PIDS");
    QStringList left = processesLeft(pidLog);
    // A killed process takes a moment to become a zombie.
    for (int i = 0; i < 50 && !left.isEmpty(); ++i) {
        // At most 50 rounds of 10 ms, so about half a second of sleep in all. What still runs
        // after that is reported under "left".
        QThread::msleep(10);
        left = processesLeft(pidLog);
    }
    // The value is the text made by boundedForm(), which wraps the answer in an array: true is
    // reported as the string "[true]".
    return QJsonObject { { QStringLiteral("value"), boundedForm(value) },
        { QStringLiteral("ms"), static_cast<double>(ms) },
        { QStringLiteral("hwmGrowthKb"), static_cast<double>(growthKb) },
        { QStringLiteral("left"), QJsonArray::fromStringList(left) } };
}

QJsonValue answer(const QString &query)
{
    const QString name = query.section(QLatin1Char(':'), 0, 0);
    const QString arg = query.section(QLatin1Char(':'), 1);
    if (name == QLatin1String("osName"))
        return ComputerInfo::getOsName();
    if (name == QLatin1String("osVersion"))
        return ComputerInfo::getOsVersion();
    if (name == QLatin1String("osType"))
        return ComputerInfo::getOsType();
    if (name == QLatin1String("kernel"))
        return kernelObject(ComputerInfo::getLinuxKernelInfo());
    if (name == QLatin1String("desktop"))
        return ComputerInfo::getDesktopType();
    if (name == QLatin1String("desktopPath"))
        return ComputerInfo::getDesktopPath();
    if (name == QLatin1String("browser"))
        return ComputerInfo::getExistDefaultBrowser();
    if (name == QLatin1String("userName"))
        return ComputerInfo::getUserName();
    if (name == QLatin1String("linuxUserName"))
        return ComputerInfo::getLinuxUserName();
    if (name == QLatin1String("root"))
        return ComputerInfo::isRootUser();
    if (name == QLatin1String("sudo"))
        return ComputerInfo::getSudoOperator();
    if (name == QLatin1String("cpuInfo"))
        return ComputerInfo::getCpuInfo();
    if (name == QLatin1String("model"))
        return ComputerInfo::getCpuModelName();
    if (name == QLatin1String("vendor"))
        return ComputerInfo::getCpuVendorId();
    if (name == QLatin1String("archName"))
        return ComputerInfo::getCpuArchitectureName();
    if (name == QLatin1String("archType"))
        return ComputerInfo::getCpuArchitectureType();
    if (name == QLatin1String("kirin"))
        return ComputerInfo::isComputer_UOS_Kirin();
    if (name == QLatin1String("manufacturer"))
        return ComputerInfo::getManufacturer(arg);
    if (name == QLatin1String("thtf"))
        return ComputerInfo::isManufacturer_THTF(arg);
    if (name == QLatin1String("blockNames"))
        return QJsonArray::fromStringList(ComputerInfo::getBlockDeviceNames());
    if (name == QLatin1String("blockProps"))
        return QJsonArray::fromStringList(ComputerInfo::getBlockDeviceAllProperties(arg));
    if (name == QLatin1String("blockList")) {
        QJsonArray list;
        const QList<ComputerInfo::BlockDevice> devices
            = ComputerInfo::getBlockDeviceList(arg.toInt());
        for (const ComputerInfo::BlockDevice &d : devices)
            list.append(deviceObject(d));
        return list;
    }
    if (name == QLatin1String("fingerprint"))
        return ComputerInfo::getMachineIdentification_blockSerials();
    if (name == QLatin1String("makeUuid"))
        return ComputerInfo::makeMachineBrivonEnvUuid();
    if (name == QLatin1String("storedUuid"))
        return ComputerInfo::getMachineBrivonEnvUuid();
    if (name == QLatin1String("setUuid")) {
        ComputerInfo::setMachineBrivonEnvUuid(arg);
        return true;
    }
    if (name == QLatin1String("initUuid"))
        return ComputerInfo::initMachineBrivonUuid();
    if (name == QLatin1String("cachedUuid"))
        return ComputerInfo::getComputerMachineBrivonUuid();
    if (name == QLatin1String("uuidIsTheCache")) {
        // Hosts may bind the answer to a plain reference: it is the cache itself.
        QString &first = ComputerInfo::getComputerMachineBrivonUuid();
        QString &again = ComputerInfo::getComputerMachineBrivonUuid();
        return &first == &again && !first.isEmpty();
    }
    if (name == QLatin1String("execRoot"))
        return ComputerInfo::execCmdByRoot(arg);
    if (name == QLatin1String("ip"))
        return ComputerInfo::getNetInfo_ip(arg.toInt());
    if (name == QLatin1String("mac"))
        return ComputerInfo::getNetInfo_macAddress(arg.toInt());
    if (name == QLatin1String("stat")) {
        struct stat st;
        if (::lstat(QFile::encodeName(arg).constData(), &st) != 0)
            return QJsonValue();
        return QStringLiteral("%1 %2 %3")
            .arg(st.st_mode & 07777, 4, 8, QLatin1Char('0'))
            .arg(st.st_uid)
            .arg(qint64(st.st_size));
    }
    if (name == QLatin1String("maxRssKiB")) {
        struct rusage usage;
        ::getrusage(RUSAGE_SELF, &usage);
        return qint64(usage.ru_maxrss);
    }
    if (name == QLatin1String("file")) {
        QFile f(arg);
        if (!f.open(QIODevice::ReadOnly))
            return QJsonValue();
        return QString::fromUtf8(f.readAll());
    }
    if (name == QLatin1String("df"))
        return spaceUsageArray(ComputerInfo::getFileSystemSpaceUsageList());
    if (name == QLatin1String("arecord"))
        return audioArray(ComputerInfo::getAudioDeviceList_fromArecord());
    if (name == QLatin1String("pacmd"))
        return audioArray(ComputerInfo::getAudioDeviceList_fromPacmd());
    if (name == QLatin1String("lspci"))
        return ComputerInfo::getHardwareInfo_lspci();
    if (name == QLatin1String("lshw"))
        return ComputerInfo::getHardwareInfo_lshw();
    if (name == QLatin1String("glxinfo"))
        return ComputerInfo::getGlxInfo();
    if (name == QLatin1String("gpu"))
        return ComputerInfo::getGpuInfo();
    if (name == QLatin1String("recorderField"))
        return recorderRecord(UserBehaviorManager::getInstance()->getInterface())
            .toObject()
            .value(arg);
    if (name == QLatin1String("commonRecorderField"))
        return recorderRecord(UserBehaviorManager::getInstance()->getCommonInterface())
            .toObject()
            .value(arg);
    if (name == QLatin1String("twoThreads"))
        return recorderFromTwoThreads(arg.toInt());
    if (name == QLatin1String("measured"))
        return measured(arg);
    if (name == QLatin1String("caches"))
        return cacheObject();
    if (name == QLatin1String("threads"))
        return concurrentFirstCalls(arg.toInt());
    return QStringLiteral("unknown query");
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList queries = app.arguments().mid(1);
    QJsonObject out;
    // value(0) makes this test work without arguments too; the output is then an empty object.
    if (queries.value(0) == QLatin1String("--namespace")) {
        queries.removeFirst();
        // Anything but exactly "1" counts as no namespace. The output is then a single
        // "unavailable" entry with the reason, which a caller can tell from answers because those
        // have numbers as keys.
        if (qgetenv("BRIVON_NSRUN_ACTIVE") != "1") {
            out.insert(QStringLiteral("unavailable"),
                qEnvironmentVariable("BRIVON_NSRUN_UNAVAILABLE", QStringLiteral("no namespace")));
            // Emptying the list is what keeps the loop below from asking the library anything.
            queries.clear();
        }
    }
    // Answers go in order under "0", "1", ... so that a query may be repeated.
    for (int i = 0; i < queries.size(); ++i)
        out.insert(QString::number(i), answer(queries.at(i)));
    // Written once, after the last query, so that standard output holds one JSON object. The exit
    // status is 0 for unavailable and unknown queries too, so callers must judge by the content.
    const QByteArray json = QJsonDocument(out).toJson(QJsonDocument::Compact);
    fwrite(json.constData(), 1, static_cast<size_t>(json.size()), stdout);
    return 0;
}
