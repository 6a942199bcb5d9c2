// SPDX-License-Identifier: LGPL-2.1-or-later
// The recorder's write throughput against a plain C loop that writes the same
// bytes with the same steps and the same durability: per event a temporary made
// with openat(O_EXCL), one write, fchmod, close; per group of up to 1024 events
// one syncfs, then a renameat2(RENAME_NOREPLACE) each into the day directory and
// an fsync of that directory. Also the memory a queued event costs the host.
//
//   bench_recorder [--quick]

#include "benchutil.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <cstring>
#include <fcntl.h>
#include <malloc.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using BrivonBench::BenchEvent;

namespace {

const int g_group = 1024;

// The C loop; events per second.
double cLoop(const QString &store, int events, const QByteArray &bytes)
{
    QDir().mkpath(store);
    const int storeFd
        = ::open(QFile::encodeName(store).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const double start = BrivonBench::nowSeconds();
    qint64 ms = QDateTime::currentMSecsSinceEpoch();
    char day[16] = "";
    int dayFd = -1;
    std::vector<std::string> staged;
    for (int i = 0; i < events; ++i) {
        char tmp[64];
        std::snprintf(tmp, sizeof tmp, ".partial-%d-%d", int(::getpid()), i);
        const int fd
            = ::openat(storeFd, tmp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 || ::write(fd, bytes.constData(), size_t(bytes.size())) != bytes.size()
            || ::fchmod(fd, 0666) != 0 || ::close(fd) != 0) {
            std::perror("c loop");
            return 0;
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
                ::mkdirat(storeFd, today, 0777);
                dayFd = ::openat(storeFd, today, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                std::strcpy(day, today);
            }
            char name[64];
            std::snprintf(name, sizeof name, "event-%s-%02d-%02d-%02d-%03d", today, tm.tm_hour,
                tm.tm_min, tm.tm_sec, int(ms % 1000));
            if (::renameat2(storeFd, t.c_str(), dayFd, name, RENAME_NOREPLACE) != 0)
                std::perror("c loop rename");
        }
        ::fsync(dayFd);
        staged.clear();
    }
    const double seconds = BrivonBench::nowSeconds() - start;
    ::close(dayFd);
    ::close(storeFd);
    return events / seconds;
}

// The recorder, its queue filled first; events per second from start to flush.
double recorder(const QString &store, int events)
{
    std::unique_ptr<UserBehaviorInterface> r(new UserBehaviorInterface());
    r->setStoreDirPath(store);
    for (int i = 0; i < events; ++i)
        r->pushEvent(new BenchEvent(i));
    const double start = BrivonBench::nowSeconds();
    r->start();
    if (!r->flush(3600 * 1000))
        std::fprintf(stderr, "bench_recorder: the queue was not written\n");
    const double seconds = BrivonBench::nowSeconds() - start;
    if (r->eventCounters().written != quint64(events))
        std::fprintf(stderr, "bench_recorder: %llu of %d written\n",
            static_cast<unsigned long long>(r->eventCounters().written), events);
    return events / seconds;
}

void throughput(const QString &base, int events)
{
    const QByteArray bytes
        = QJsonDocument(BenchEvent(0).toJsonObject()).toJson(QJsonDocument::Indented);
    const QString floorStore = base + QStringLiteral("/floor-%1").arg(events);
    const QString libraryStore = base + QStringLiteral("/library-%1").arg(events);
    const double floor = cLoop(floorStore, events, bytes);
    QDir(floorStore).removeRecursively();
    const double library = recorder(libraryStore, events);
    QDir(libraryStore).removeRecursively();
    const QByteArray what = QByteArray("recorder events/s, ") + QByteArray::number(events)
        + " events of " + QByteArray::number(bytes.size()) + " bytes (floor: C loop)";
    BrivonBench::row(what.constData(), QString::number(floor, 'f', 0),
        QString::number(library, 'f', 0), floor > 0 ? library / floor : 0);
}

// Bytes the host's heap holds per queued event beyond the event object itself.
void queuedEventCost(const QString &base, int events)
{
    std::unique_ptr<UserBehaviorInterface> r(new UserBehaviorInterface());
    r->setStoreDirPath(base + QStringLiteral("/memory"));
    std::vector<UsrBehv_Event *> made;
    made.reserve(size_t(events));
    for (int i = 0; i < events; ++i)
        made.push_back(new BenchEvent(i));
    const size_t before = ::mallinfo2().uordblks;
    for (UsrBehv_Event *e : made)
        r->pushEvent(e);
    const size_t after = ::mallinfo2().uordblks;
    const double perEvent = double(after - before) / events;
    BrivonBench::row("bytes a queued event costs beyond its object (floor: the goal)",
        QStringLiteral("16"), QString::number(perEvent, 'f', 1), perEvent / 16);
    r->flush(0);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const bool quick = app.arguments().contains(QStringLiteral("--quick"))
        || qEnvironmentVariableIntValue("BRIVON_BENCH_QUICK") == 1;
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    qputenv("HOME", QFile::encodeName(home.path()));
    // The teardown of the memory row's recorder must not write its queue, and the
    // million events (about 1 GB) stay below the store's size limit, so that the
    // writer does the same work as the C loop: no pruning.
    QDir().mkpath(home.path() + QStringLiteral("/.halvora"));
    QFile settings(home.path() + QStringLiteral("/.halvora/tolvane.cfg"));
    if (settings.open(QIODevice::WriteOnly))
        settings.write("[config]\nRecorderDrainMsecs=0\n[behavior]\nMaxStoreMiB=8192\n");
    settings.close();
    const QString base = home.path() + QStringLiteral("/stores");
    if (quick) {
        throughput(base, 200);
        queuedEventCost(base, 1000);
        return 0;
    }
    throughput(base, 10000);
    throughput(base, 1000000);
    queuedEventCost(base, 100000);
    return 0;
}
