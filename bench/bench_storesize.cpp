// SPDX-License-Identifier: LGPL-2.1-or-later
// What the store's size costs: the same figures with 20 event files in the store,
// 200,000 in today's directory and 1,000,000 over 90 days. Every figure is taken in
// a process of its own, the stores' cases interleaved, over at least five rounds,
// and printed as min/median/max beside its floor:
//   - a new host's time to its first event written (getInstance()->getInterface(),
//     one push, flush), and its resident memory afterwards; floor: the same with
//     the 20-file store;
//   - `brivon-behavior status` and `info`; floor: the same with the 20-file store;
//   - the recorder's events/s with 200,000 files in today's directory (limit 8 GiB,
//     so nothing is pruned); floor: the same into an empty store;
//   - 1,000,000 events at the default limits, pruning as it goes; floor: a C loop
//     that writes the same bytes with the writer's steps (a temporary each, one
//     syncfs per group of 1024, a renameat2 each, an fsync of the day) and prunes
//     the same way (blocks counted as written; past the limit, the oldest names
//     of the day, one fstatat and unlink each, down to 90 %).
// The stores are made once per run in a scratch directory (BRIVON_BENCH_SCRATCH,
// or under TMPDIR) and reused.
//
//   bench_storesize [--quick]

#include "benchutil.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using BrivonBench::BenchEvent;

namespace {

const int g_group = 1024;

void printRow(const QString &what, const char *unit, const std::vector<double> &library,
    const std::vector<double> &floor, BrivonBench::Goal goal)
{
    BrivonBench::printRow(what.toStdString(), unit, library, floor, goal);
}

QString storeOf(const QString &home)
{
    return home + QStringLiteral("/.halvora/brivon-clUsrBhv");
}

QString dayName(const QDate &day)
{
    return day.toString(QStringLiteral("yyyy-MM-dd"));
}

// count files of 100 bytes in the day directory, named by the early hours of the
// day so that every name the recorder gives later sorts after them.
bool makeDay(const QString &store, const QDate &day, int count)
{
    const QByteArray dir = QFile::encodeName(QDir(store).filePath(dayName(day)));
    ::mkdir(dir.constData(), 0755);
    const int dirFd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        return false;
    const QByteArray name = dayName(day).toLatin1();
    const std::string bytes(100, 'x');
    bool ok = true;
    for (int i = 0; i < count && ok; ++i) {
        char file[64];
        std::snprintf(file, sizeof file, "event-%s-%02d-%02d-%02d-%03d", name.constData(),
            i / 3600000, (i / 60000) % 60, (i / 1000) % 60, i % 1000);
        const int fd = ::openat(dirFd, file, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ok = fd >= 0 && ::write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
        if (fd >= 0)
            ::close(fd);
    }
    ::close(dirFd);
    return ok;
}

bool makeHome(const QString &home, const QByteArray &settings)
{
    QDir().mkpath(storeOf(home));
    QFile file(home + QStringLiteral("/.halvora/tolvane.cfg"));
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && file.write("[config]\nRecorderDrainMsecs=0\n" + settings) == settings.size() + 30;
}

// Removes what the recorder added to a day made by makeDay: the names after its own.
void removeAddedFiles(const QString &store, const QDate &day, int count)
{
    const QString dir = QDir(store).filePath(dayName(day));
    char last[64];
    const int i = count - 1;
    std::snprintf(last, sizeof last, "event-%s-%02d-%02d-%02d-%03d",
        dayName(day).toLatin1().constData(), i / 3600000, (i / 60000) % 60, (i / 1000) % 60,
        i % 1000);
    DIR *d = ::opendir(QFile::encodeName(dir).constData());
    if (!d)
        return;
    std::vector<std::string> added;
    while (const struct dirent *e = ::readdir(d)) {
        if (std::strncmp(e->d_name, "event-", 6) == 0 && std::strcmp(e->d_name, last) > 0)
            added.emplace_back(e->d_name);
    }
    for (const std::string &name : added)
        ::unlinkat(::dirfd(d), name.c_str(), 0);
    ::closedir(d);
}

double residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble();
    }
    return 0;
}

// --- the child processes -------------------------------------------------------

// A new host: from before getInstance() to its first event written.
int childFirstEvent()
{
    const double start = BrivonBench::nowSeconds();
    auto *recorder
        = static_cast<UserBehaviorInterface *>(UserBehaviorManager::getInstance()->getInterface());
    recorder->pushEvent(new BenchEvent(0));
    if (!recorder->flush(600000) || recorder->eventCounters().written != 1)
        return 1;
    const double ms = (BrivonBench::nowSeconds() - start) * 1000;
    // Idle a moment, as a host does after its first event.
    ::usleep(200000);
    std::printf("%.3f %.0f\n", ms, residentKiB());
    return 0;
}

// The recorder writing events pushed in the timed span; events per second.
int childRecorder(int events)
{
    std::unique_ptr<UserBehaviorInterface> r(new UserBehaviorInterface());
    r->setStoreDirPath(storeOf(QDir::homePath()));
    r->start();
    const double start = BrivonBench::nowSeconds();
    for (int i = 0; i < events; ++i) {
        r->pushEvent(new BenchEvent(i));
        // A bounded queue, as a host that pushes no faster than the disk takes.
        if ((i & 4095) == 4095)
            r->flush(600000);
    }
    if (!r->flush(3600 * 1000))
        return 1;
    const double seconds = BrivonBench::nowSeconds() - start;
    if (r->eventCounters().written != quint64(events))
        std::fprintf(stderr, "bench_storesize: %llu of %d written\n",
            static_cast<unsigned long long>(r->eventCounters().written), events);
    std::printf("%.1f\n", events / seconds);
    return 0;
}

// The oldest files of the day go, one fstatat and unlink each, until total is
// within target.
void floorPrune(int dayFd, qint64 *total, qint64 target)
{
    const int fd = ::openat(dayFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR *d = ::fdopendir(fd);
    if (!d)
        return;
    std::vector<std::string> names;
    while (const struct dirent *e = ::readdir(d)) {
        if (std::strncmp(e->d_name, "event-", 6) == 0)
            names.emplace_back(e->d_name);
    }
    ::closedir(d);
    std::sort(names.begin(), names.end());
    for (const std::string &name : names) {
        if (*total <= target)
            break;
        struct stat st;
        if (::fstatat(dayFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0
            && ::unlinkat(dayFd, name.c_str(), 0) == 0)
            *total -= qint64(st.st_blocks) * 512;
    }
}

// The C loop of bench_recorder, with the size limit kept the same way.
int childFloor(int events, qint64 limit)
{
    const QByteArray bytes
        = QJsonDocument(BenchEvent(0).toJsonObject()).toJson(QJsonDocument::Indented);
    const QByteArray store = QFile::encodeName(storeOf(QDir::homePath()));
    QDir().mkpath(QString::fromLocal8Bit(store));
    const int storeFd = ::open(store.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat storeSt;
    if (storeFd < 0 || ::fstat(storeFd, &storeSt) != 0)
        return 1;
    const qint64 block = storeSt.st_blksize > 0 ? storeSt.st_blksize : 4096;
    const qint64 written = (bytes.size() + block - 1) / block * block;
    const double start = BrivonBench::nowSeconds();
    qint64 ms = QDateTime::currentMSecsSinceEpoch();
    qint64 total = 0;
    char day[16] = "";
    int dayFd = -1;
    std::vector<std::string> staged;
    for (int i = 0; i < events; ++i) {
        char tmp[64];
        std::snprintf(tmp, sizeof tmp, ".partial-%d-%d", int(::getpid()), i);
        const int fd
            = ::openat(storeFd, tmp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 || ::write(fd, bytes.constData(), size_t(bytes.size())) != bytes.size()
            || ::fchmod(fd, 0644) != 0 || ::close(fd) != 0) {
            std::perror("floor");
            return 1;
        }
        staged.emplace_back(tmp);
        if (int(staged.size()) < g_group && i + 1 < events)
            continue;
        ::syncfs(storeFd);
        for (const std::string &t : staged) {
            const qint64 now = QDateTime::currentMSecsSinceEpoch();
            ms = now > ms ? now : ms + 1;
            const time_t secs = time_t(ms / 1000);
            struct tm tm;
            ::localtime_r(&secs, &tm);
            char today[16];
            std::strftime(today, sizeof today, "%Y-%m-%d", &tm);
            if (std::strcmp(today, day) != 0) {
                if (dayFd >= 0)
                    ::close(dayFd);
                ::mkdirat(storeFd, today, 0755);
                dayFd = ::openat(storeFd, today, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                std::strcpy(day, today);
            }
            char name[64];
            std::snprintf(name, sizeof name, "event-%s-%02d-%02d-%02d-%03d", today, tm.tm_hour,
                tm.tm_min, tm.tm_sec, int(ms % 1000));
            if (::renameat2(storeFd, t.c_str(), dayFd, name, RENAME_NOREPLACE) != 0)
                std::perror("floor rename");
            total += written;
        }
        ::fsync(dayFd);
        staged.clear();
        if (total > limit)
            floorPrune(dayFd, &total, limit / 10 * 9);
    }
    const double seconds = BrivonBench::nowSeconds() - start;
    ::close(dayFd);
    ::close(storeFd);
    std::printf("%.1f\n", events / seconds);
    return 0;
}

// --- the parent -----------------------------------------------------------------

QString g_self;

// Runs the program with HOME set; its standard output, and its time in ms.
QByteArray runIn(
    const QString &home, const QString &program, const QStringList &args, double *ms = nullptr)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const double start = BrivonBench::nowSeconds();
    p.start(program, args);
    if (!p.waitForFinished(3 * 3600 * 1000) || p.exitStatus() != QProcess::NormalExit
        || p.exitCode() != 0) {
        std::fprintf(stderr, "bench_storesize: %s %s failed\n", qPrintable(program),
            qPrintable(args.join(QLatin1Char(' '))));
        return QByteArray();
    }
    if (ms)
        *ms = (BrivonBench::nowSeconds() - start) * 1000;
    return p.readAllStandardOutput();
}

struct StoreCase
{
    QString label;
    QString home;
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.value(1) == QLatin1String("--child")) {
        const QString mode = args.value(2);
        if (mode == QLatin1String("first-event"))
            return childFirstEvent();
        if (mode == QLatin1String("recorder"))
            return childRecorder(args.value(3).toInt());
        if (mode == QLatin1String("floor"))
            return childFloor(args.value(3).toInt(), args.value(4).toLongLong() << 20);
        return 2;
    }
    g_self = app.applicationFilePath();
    const bool quick = args.contains(QStringLiteral("--quick"))
        || qEnvironmentVariableIntValue("BRIVON_BENCH_QUICK") == 1;
    const int rounds = quick ? 1 : 5;
    const int todayFiles = quick ? 2000 : 200000;
    const int spreadFiles = quick ? 9000 : 1000000;
    const int throughputEvents = quick ? 1000 : 20000;
    // Far more than the limit holds (65,536 files of 4 KiB at the default 256 MiB),
    // so that it prunes as it goes; --quick prunes at a limit of 4 MiB.
    const int pruningEvents = quick ? 3000 : 1000000;
    const int pruningLimitMiB = quick ? 4 : 256;

    const QString scratchBase = qEnvironmentVariable("BRIVON_BENCH_SCRATCH", QDir::tempPath());
    QTemporaryDir scratch(scratchBase + QStringLiteral("/bench-storesize-XXXXXX"));
    if (!scratch.isValid())
        return 1;
    const QDate today = QDate::currentDate();
    const QByteArray noPrune("[behavior]\nMaxStoreMiB=16384\n");

    const StoreCase small { QStringLiteral("20 files"), scratch.path() + QStringLiteral("/small") };
    const StoreCase todayCase { QStringLiteral("%L1 files in today's directory").arg(todayFiles),
        scratch.path() + QStringLiteral("/today") };
    const StoreCase spread { QStringLiteral("%L1 files over 90 days").arg(spreadFiles),
        scratch.path() + QStringLiteral("/spread") };
    const StoreCase empty { QStringLiteral("empty"), scratch.path() + QStringLiteral("/empty") };
    bool made = makeHome(small.home, noPrune) && makeDay(storeOf(small.home), today, 20)
        && makeHome(todayCase.home, noPrune) && makeDay(storeOf(todayCase.home), today, todayFiles)
        && makeHome(spread.home, noPrune) && makeHome(empty.home, noPrune);
    for (int d = 0; d < 90 && made; ++d)
        made = makeDay(storeOf(spread.home), today.addDays(-d), spreadFiles / 90);
    if (!made) {
        std::fprintf(stderr, "bench_storesize: cannot make the stores under %s\n",
            qPrintable(scratch.path()));
        return 1;
    }
    const std::vector<StoreCase> stores { small, todayCase, spread };

    // The first start against each store walks it once (no ledger yet).
    for (const StoreCase &store : stores) {
        double ms = 0;
        runIn(
            store.home, g_self, { QStringLiteral("--child"), QStringLiteral("first-event") }, &ms);
        printRow(QStringLiteral("first start of a host, %1, no ledger yet (walks once)")
                     .arg(store.label),
            "ms", { ms }, {}, BrivonBench::Goal::none());
    }

    std::vector<std::vector<double>> first(stores.size()), rss(stores.size()),
        status(stores.size()), info(stores.size());
    for (int round = 0; round < rounds; ++round) {
        for (size_t s = 0; s < stores.size(); ++s) {
            const QList<QByteArray> out = runIn(stores[s].home, g_self,
                { QStringLiteral("--child"), QStringLiteral("first-event") })
                                              .trimmed()
                                              .split(' ');
            first[s].push_back(out.value(0).toDouble());
            rss[s].push_back(out.value(1).toDouble() / 1024);
            double ms = 0;
            runIn(stores[s].home, QStringLiteral(BRIVON_HOST_PATH), { QStringLiteral("status") },
                &ms);
            status[s].push_back(ms);
            runIn(
                stores[s].home, QStringLiteral(BRIVON_HOST_PATH), { QStringLiteral("info") }, &ms);
            info[s].push_back(ms);
        }
    }
    // The goal: at most 50 ms above the same with the small store.
    const BrivonBench::Goal within50 = BrivonBench::Goal::differenceAtMost(50);
    for (size_t s = 1; s < stores.size(); ++s) {
        const QString floor = QStringLiteral(" (floor: same, %1)").arg(small.label);
        printRow(
            QStringLiteral("time to a new host's first event, %1").arg(stores[s].label) + floor,
            "ms", first[s], first[0], within50);
        printRow(QStringLiteral("brivon-behavior status, %1").arg(stores[s].label) + floor, "ms",
            status[s], status[0], within50);
        printRow(QStringLiteral("brivon-behavior info, %1").arg(stores[s].label) + floor, "ms",
            info[s], info[0], within50);
        printRow(
            QStringLiteral("a host's RSS after its first event, %1").arg(stores[s].label) + floor,
            "MB", rss[s], rss[0], BrivonBench::Goal::none());
    }

    // Throughput with the big day present against an empty store.
    std::vector<double> withFiles, withoutFiles;
    const QStringList recorderArgs { QStringLiteral("--child"), QStringLiteral("recorder"),
        QString::number(throughputEvents) };
    for (int round = 0; round < rounds; ++round) {
        withoutFiles.push_back(runIn(empty.home, g_self, recorderArgs).trimmed().toDouble());
        QDir(storeOf(empty.home)).removeRecursively();
        QDir().mkpath(storeOf(empty.home));
        withFiles.push_back(runIn(todayCase.home, g_self, recorderArgs).trimmed().toDouble());
        removeAddedFiles(storeOf(todayCase.home), today, todayFiles);
        // The ledger made afresh outside the timed span, as a running store has it.
        runIn(todayCase.home, QStringLiteral(BRIVON_HOST_PATH), { QStringLiteral("status") });
    }
    printRow(QStringLiteral("recorder events/s, %L1 events, %2 (limit 16 GiB) (floor: same, empty "
                            "store)")
                 .arg(throughputEvents)
                 .arg(todayCase.label),
        "events/s", withFiles, withoutFiles, BrivonBench::Goal::ratioAtLeast(0.9));

    // Pruning as it goes, at the default limits, against the C loop that prunes the
    // same way.
    const QString pruneHome = scratch.path() + QStringLiteral("/prune");
    std::vector<double> floorRate, libraryRate;
    for (int round = 0; round < rounds; ++round) {
        for (int which = 0; which < 2; ++which) {
            QDir(pruneHome).removeRecursively();
            makeHome(pruneHome,
                quick ? QByteArray("[behavior]\nMaxStoreMiB=") + QByteArray::number(pruningLimitMiB)
                        + '\n'
                      : QByteArray());
            const QByteArray out = runIn(pruneHome, g_self,
                { QStringLiteral("--child"),
                    which == 0 ? QStringLiteral("floor") : QStringLiteral("recorder"),
                    QString::number(pruningEvents), QString::number(pruningLimitMiB) });
            (which == 0 ? floorRate : libraryRate).push_back(out.trimmed().toDouble());
        }
    }
    QDir(pruneHome).removeRecursively();
    printRow(QStringLiteral("recorder events/s, %L1 events at a limit of %2 MiB (pruning) (floor: "
                            "a C loop pruning the same way)")
                 .arg(pruningEvents)
                 .arg(pruningLimitMiB),
        "events/s", libraryRate, floorRate, BrivonBench::Goal::ratioAtLeast(0.7));
    return 0;
}
