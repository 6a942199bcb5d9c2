// SPDX-License-Identifier: LGPL-2.1-or-later
// How long the usage-data page holds up its host's event loop on a store of
// 100,000 event files (ten days of 10,000): the worst gap between the ticks of a
// 2 ms timer while the page opens and reads the store, while its event list is
// scrolled from top to bottom, and while the days are switched one after the
// other. The floor is the worst gap of the same timer in the same loop with the
// page idle. The goal is 100 ms at most in each.
//
//   bench_usagedata [--quick]   (--quick or BRIVON_BENCH_QUICK=1: 10,000 files)

#include "benchutil.h"

#include <UsageDataWidget.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>

#include <fcntl.h>
#include <unistd.h>

#include <functional>

namespace {

const int g_tickMs = 2;
const double g_goalMs = 100;

// Measures the worst gap between consecutive ticks of a precise timer.
class LoopProbe
{
public:
    LoopProbe()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(g_tickMs);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = BrivonBench::nowNanos();
            if (m_last)
                m_worst = qMax(m_worst, now - m_last);
            m_last = now;
        });
    }
    void start()
    {
        m_worst = 0;
        m_last = 0;
        m_timer.start();
    }
    // The worst gap beyond the tick interval, in milliseconds.
    double stop()
    {
        m_timer.stop();
        return qMax(0.0, double(m_worst) / 1e6 - g_tickMs);
    }

private:
    QTimer m_timer;
    qint64 m_last = 0;
    qint64 m_worst = 0;
};

// Runs the event loop until done() holds (checked every tick) or the time is up.
bool spinUntil(const std::function<bool()> &done, int limitMs = 120000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > limitMs)
            return false;
        QEventLoop loop;
        QTimer::singleShot(g_tickMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

void spinFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void pressKey(QWidget *target, int key)
{
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier));
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier));
}

bool writeStore(const QString &store, int days, int perDay)
{
    const QByteArray body = "{\n    \"fields\": {\n        \"window\": \"main\"\n    },\n"
                            "    \"name\": \"clicked\",\n    \"program\": \"bench\"\n}\n";
    for (int d = 0; d < days; ++d) {
        const QString day = QStringLiteral("2026-12-%1").arg(d + 1, 2, 10, QLatin1Char('0'));
        const QString dir = store + QLatin1Char('/') + day;
        if (!QDir().mkpath(dir))
            return false;
        for (int i = 0; i < perDay; ++i) {
            const int ms = i * 7;
            const QString name = QStringLiteral("%1/event-%2-%3-%4-%5-%6")
                                     .arg(dir, day)
                                     .arg(ms / 3600000 % 24, 2, 10, QLatin1Char('0'))
                                     .arg(ms / 60000 % 60, 2, 10, QLatin1Char('0'))
                                     .arg(ms / 1000 % 60, 2, 10, QLatin1Char('0'))
                                     .arg(ms % 1000, 3, 10, QLatin1Char('0'));
            const int fd = ::open(QFile::encodeName(name).constData(),
                O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (fd < 0 || ::write(fd, body.constData(), size_t(body.size())) != body.size()) {
                if (fd >= 0)
                    ::close(fd);
                return false;
            }
            ::close(fd);
        }
    }
    return true;
}

void printRow(const char *what, double floorMs, double libraryMs)
{
    BrivonBench::printRow(std::string(what) + " (floor: the same loop, page idle)", "ms",
        { libraryMs }, { floorMs }, BrivonBench::Goal::valueAtMost(g_goalMs));
}

} // namespace

int main(int argc, char *argv[])
{
    const bool quick = (argc > 1 && qstrcmp(argv[1], "--quick") == 0)
        || qEnvironmentVariableIntValue("BRIVON_BENCH_QUICK") == 1;
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    qputenv("HOME", QFile::encodeName(home.path()));
    // The store is what is measured: the common-info record, which runs
    // programs, is not gathered.
    qputenv("BRIVON_USR_BEHAVIOR_DISABLE", "1");
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    const int days = 10;
    const int perDay = quick ? 1000 : 10000;
    const QString store = home.path() + QStringLiteral("/.halvora/brivon-clUsrBhv");
    if (!writeStore(store, days, perDay)) {
        std::fprintf(stderr, "bench_usagedata: cannot write the store\n");
        return 1;
    }
    const QString expected = QLocale().toString(days * perDay);

    LoopProbe probe;

    // The floor: the same loop, the same probe, nothing else.
    QWidget plain;
    plain.resize(800, 600);
    plain.show();
    spinFor(200);
    probe.start();
    spinFor(1000);
    const double idle = probe.stop();

    probe.start();
    QElapsedTimer opened;
    opened.start();
    auto *page = new UsageDataWidget;
    page->resize(800, 600);
    page->show();
    auto *events = page->findChild<QLabel *>(QStringLiteral("storeEvents"));
    auto *dayList = page->findChild<QListWidget *>(QStringLiteral("dayList"));
    auto *eventView = page->findChild<QTreeView *>(QStringLiteral("eventView"));
    auto *tabs = page->findChild<QTabWidget *>(QStringLiteral("usageDataTabs"));
    if (!events || !dayList || !eventView || !tabs)
        return 1;
    if (!spinUntil([&] { return events->text() == expected && dayList->count() == days; })) {
        std::fprintf(
            stderr, "bench_usagedata: the store was not read (%s)\n", qPrintable(events->text()));
        return 1;
    }
    const qint64 openMs = opened.elapsed();
    const double openWorst = probe.stop();
    printRow(qPrintable(QStringLiteral("usage page opens a %1-file store (read in %2 ms)")
                            .arg(days * perDay)
                            .arg(openMs)),
        idle, openWorst);

    tabs->setCurrentIndex(2);
    dayList->setCurrentRow(0);
    if (!spinUntil([&] { return eventView->model()->rowCount() == perDay; }))
        return 1;
    eventView->setFocus();
    eventView->setCurrentIndex(eventView->model()->index(0, 0));
    spinFor(50);
    probe.start();
    // From the first event to the last, a page at a time, as fast as keys repeat.
    const int pages = 40;
    for (int i = 0; i < pages; ++i) {
        pressKey(eventView, Qt::Key_PageDown);
        spinFor(30);
    }
    pressKey(eventView, Qt::Key_End);
    spinFor(30);
    const double scrollWorst = probe.stop();
    printRow(qPrintable(QStringLiteral("usage page scrolls %1 events of a day").arg(perDay)), idle,
        scrollWorst);

    probe.start();
    QElapsedTimer switching;
    switching.start();
    dayList->setFocus();
    for (int d = 1; d < days; ++d) {
        const QString day = dayList->item(d)->data(Qt::UserRole).toString();
        pressKey(dayList, Qt::Key_Down);
        if (!spinUntil([&] {
                return dayList->currentRow() == d && eventView->model()->rowCount() == perDay
                    && eventView->model()
                           ->index(0, 0)
                           .data(Qt::ToolTipRole)
                           .toString()
                           .contains(day);
            }))
            return 1;
    }
    const double switchWorst = probe.stop();
    printRow(qPrintable(QStringLiteral("usage page switches %1 days (%2 ms each)")
                            .arg(days - 1)
                            .arg(switching.elapsed() / (days - 1))),
        idle, switchWorst);

    delete page;
    // A missed goal is reported in its row; it is not a failure of the benchmark.
    return 0;
}
