// SPDX-License-Identifier: LGPL-2.1-or-later
#include "ComputerInfo.h"
#include "screenarithmetic_p.h"

#include "freshprocess.h"
#include "testharness.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStandardPaths>
#include <QX11Info>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

// Sets the work area that a desktop's panels leave free, as a window manager does, on
// the root window of the application's X screen.
void setWorkArea(const QRect &area)
{
    Display *display = QX11Info::display();
    // Xlib takes format 32 property data as an array of long, even where long has 64 bits, so an
    // int or a fixed 32-bit element type would be read wrongly. The order is x, y, width, height.
    long value[4] = { area.x(), area.y(), area.width(), area.height() };
    XChangeProperty(display, QX11Info::appRootWindow(),
        XInternAtom(display, "_NET_WORKAREA", False), XA_CARDINAL, 32, PropModeReplace,
        reinterpret_cast<unsigned char *>(value), 4);
    // XChangeProperty has no reply and may only be queued in Xlib's output buffer. The flush sends
    // it, so the caller can start waiting for its effect at once.
    XFlush(display);
}

} // namespace

// Screen and taskbar geometry: the arithmetic for layouts Xvfb cannot show (two
// screens, panels on each side), and the operations on the X server's one screen,
// checked against what Xlib itself reports; under an X server of its own, panels made
// by setting the root window's work area.
class TestComputerInfoScreen : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void totalScreenGeometry_data()
    {
        QTest::addColumn<QRect>("primary");
        QTest::addColumn<QList<QRect>>("screens");
        QTest::addColumn<QRect>("total");

        const QRect left(0, 0, 1920, 1080);
        const QRect right(1920, 0, 1920, 1080);
        QTest::newRow("two side by side")
            << left << QList<QRect> { left, right } << QRect(0, 0, 3840, 1080);
        QTest::newRow("primary on the right")
            << right << QList<QRect> { left, right } << QRect(0, 0, 3840, 1080);
        // The second screen reaches left of the origin, so the union starts at -200. It ends at
        // the first screen's right edge, giving 1920 + 200 = 2120 wide, and at the lower screen's
        // bottom, giving 1080 + 1024 = 2104 high.
        QTest::newRow("stacked with offset")
            << left << QList<QRect> { left, QRect(-200, 1080, 1280, 1024) }
            << QRect(-200, 0, 2120, 2104);
        QTest::newRow("one screen") << left << QList<QRect> { left } << left;
    }

    void totalScreenGeometry()
    {
        QFETCH(QRect, primary);
        QFETCH(QList<QRect>, screens);
        QFETCH(QRect, total);
        QCOMPARE(BrivonPrivate::totalScreenGeometry(primary, screens), total);
    }

    // The rows fix the orientation codes: 0 is top, 1 bottom, 2 left and 3 right. The expected bar
    // is the strip of the screen that the available area leaves out.
    void taskBar_data()
    {
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<int>("orientation");
        QTest::addColumn<QRect>("taskBar");

        const QRect full(0, 0, 1920, 1080);
        QTest::newRow("panel on the left")
            << full << QRect(40, 0, 1880, 1080) << 2 << QRect(0, 0, 40, 1080);
        QTest::newRow("panel at the bottom")
            << full << QRect(0, 0, 1920, 1040) << 1 << QRect(0, 1040, 1920, 40);
        QTest::newRow("panel on the right")
            << full << QRect(0, 0, 1880, 1080) << 3 << QRect(1880, 0, 40, 1080);
        QTest::newRow("panel at the top")
            << full << QRect(0, 40, 1920, 1040) << 0 << QRect(0, 0, 1920, 40);
        // With nothing reserved the answer falls back to the bottom, with a bar of full width and
        // zero height that starts just below the screen, at y = 1080.
        QTest::newRow("no panel") << full << full << 1 << QRect(0, 1080, 1920, 0);
        // Offsets count from the screen's own corner, not from the desktop's: 1960 - 1920 leaves a
        // bar 40 wide that starts at x = 1920.
        QTest::newRow("second screen, panel on the left") << QRect(1920, 0, 1920,
            1080) << QRect(1960, 0, 1880, 1080) << 2 << QRect(1920, 0, 40, 1080);
        // When two sides are reserved the bottom wins over the left, and the bar spans the whole
        // screen width of 1920, not the 1880 left beside the other panel.
        QTest::newRow("panels left and bottom")
            << full << QRect(40, 0, 1880, 1040) << 1 << QRect(0, 1040, 1920, 40);
    }

    void taskBar()
    {
        QFETCH(QRect, screen);
        QFETCH(QRect, available);
        QFETCH(int, orientation);
        QFETCH(QRect, taskBar);
        QCOMPARE(BrivonPrivate::taskBarOrientation(screen, available), orientation);
        QCOMPARE(BrivonPrivate::taskBarGeometry(screen, available), taskBar);
    }

    void screenOfTheXServer()
    {
        QVERIFY(QX11Info::isPlatformX11());
        Display *display = QX11Info::display();
        QVERIFY(display);
        const int number = DefaultScreen(display);
        // The size comes from Xlib and not from QScreen, so the expected rectangle does not depend
        // on the Qt code that the operations may share.
        const QRect root(0, 0, DisplayWidth(display, number), DisplayHeight(display, number));
        const QScreen *screen = QGuiApplication::primaryScreen();
        QVERIFY(screen);

        QCOMPARE(ComputerInfo::getPrimaryScreenGeometry(), root);
        QCOMPARE(ComputerInfo::getTotalScreenGeometry(), root);
        const QRect available = ComputerInfo::getAvailableScreenGeometry();
        QCOMPARE(available, screen->availableGeometry());
        QVERIFY(root.contains(available));
        QCOMPARE(ComputerInfo::getPrimaryScreenPixelRatio(), screen->devicePixelRatio());

        // The X server this runs on may or may not have panels. Without one the fixed fallback is
        // checked; with one, the result must agree with the arithmetic that the taskBar rows
        // cover.
        if (available == root) {
            // No panel reserves space on a bare X server.
            QCOMPARE(ComputerInfo::getTaskBarOrientation(), 1);
            QCOMPARE(ComputerInfo::getTaskBarGeometry(), QRect(0, root.height(), root.width(), 0));
        } else {
            QCOMPARE(ComputerInfo::getTaskBarOrientation(),
                BrivonPrivate::taskBarOrientation(root, available));
            QCOMPARE(ComputerInfo::getTaskBarGeometry(),
                BrivonPrivate::taskBarGeometry(root, available));
        }
    }

    void panelsOnTheXServer_data()
    {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<int>("orientation");
        QTest::addColumn<QRect>("taskBar");

        // The private X server's screen is 1280 by 1024.
        QTest::newRow("panel at the bottom")
            << QRect(0, 0, 1280, 984) << 1 << QRect(0, 984, 1280, 40);
        QTest::newRow("panel on the left")
            << QRect(40, 0, 1240, 1024) << 2 << QRect(0, 0, 40, 1024);
        QTest::newRow("panel at the top") << QRect(0, 32, 1280, 992) << 0 << QRect(0, 0, 1280, 32);
        QTest::newRow("panel on the right")
            << QRect(0, 0, 1220, 1024) << 3 << QRect(1220, 0, 60, 1024);
    }

    void panelsOnTheXServer()
    {
        // The work area of the root window is seen by every client of the X server,
        // so each row sets it on an X server of its own.
        if (QStandardPaths::findExecutable(QStringLiteral("xvfb-run")).isEmpty())
            BRIVON_SKIP_FOR_WANT_OF(
                QStringLiteral("xvfb-run is not installed (scripts/setup installs xvfb)"));
        BrivonTest::FreshProcess ownServer = BrivonTest::ownProcess();
        // The automatic server number avoids a display that is already in use. The screen size
        // given here must match the root rectangle below and the rows' numbers, such as 984 + 40 =
        // 1024 for the bottom panel.
        ownServer.wrapper
            = QStringList { QStringLiteral("xvfb-run"), QStringLiteral("--auto-servernum"),
                  QStringLiteral("--server-args=-screen 0 1280x1024x24 -nolisten tcp") };
        BRIVON_RUN_IN_FRESH_PROCESS(ownServer);
        QFETCH(QRect, available);
        QFETCH(int, orientation);
        QFETCH(QRect, taskBar);
        const QScreen *screen = QGuiApplication::primaryScreen();
        QVERIFY(screen);
        const QRect root(0, 0, 1280, 1024);
        QCOMPARE(screen->geometry(), root);

        // Both rectangles are taken once, before any panel, and kept.
        QCOMPARE(ComputerInfo::getPrimaryScreenGeometry(), root);
        QCOMPARE(ComputerInfo::getAvailableScreenGeometry(), root);

        // This must come after the two reads above, since the last checks show that those values
        // stay at the full screen although the work area has shrunk.
        setWorkArea(available);
        // The change reaches Qt as an event from the X server, so the comparison is retried while
        // events are processed. The task bar checks below need the new area to have arrived.
        QTRY_COMPARE(screen->availableGeometry(), available);
        // The task bar follows the screen's current available area, while
        // getAvailableScreenGeometry still returns the full root rectangle. Computing the bar from
        // that kept value would give the "no panel" answer here.
        QCOMPARE(ComputerInfo::getTaskBarOrientation(), orientation);
        QCOMPARE(ComputerInfo::getTaskBarGeometry(), taskBar);
        QCOMPARE(ComputerInfo::getTotalScreenGeometry(), root);
        QCOMPARE(ComputerInfo::getAvailableScreenGeometry(), root);
        QCOMPARE(ComputerInfo::getPrimaryScreenGeometry(), root);
    }
};

BRIVON_TEST_GUI_MAIN(TestComputerInfoScreen)
#include "tst_computerinfo_screen.moc"
