// SPDX-License-Identifier: LGPL-2.1-or-later
#include "testharness.h"

#include "DesktopOperation.h"
#include "desktopoperation_p.h"

#include <QCursor>
#include <QScreen>
#include <QWidget>
#include <QX11Info>

#include <poll.h>

#include <X11/Xlib.h>

namespace {

// Checks the DesktopOperation helpers that centre widgets or hand a window move to the X11 window
// manager. The centring tests compare positions with values worked out by hand, partly on made-up
// screen lists. The move tests need a receiver, so RootRedirect plays the window manager on its
// own connection: start() must succeed before the move is requested, and moveRequests() then
// returns what arrived. The variable here links start() with Xlib's error callback: it is cleared
// before each attempt and read after XSync.
int g_lastXError = 0;

// Xlib's default handler ends the program on a protocol error. This one keeps the code and
// returns, so start() can treat a refused request as a reason to try again.
int recordXError(Display *, XErrorEvent *event)
{
    g_lastXError = event->error_code;
    return 0;
}

// A stand-in window manager on its own Xlib connection: it takes the substructure
// redirect on the root window, so that client messages sent there reach it, and
// passes map and configure requests of other clients straight through while it
// holds the redirect (the other test programs share the X server).
class RootRedirect
{
public:
    RootRedirect() : m_display(XOpenDisplay(nullptr))
    {
        if (m_display)
            m_root = DefaultRootWindow(m_display);
    }

    ~RootRedirect()
    {
        if (!m_display)
            return;
        // The server leaves redirected requests to this client, so those still queued must be
        // replayed, or another client's window would stay unmapped. The selection is dropped and
        // synced first, so that no new ones come in while the queue is drained.
        if (m_active) {
            XSelectInput(m_display, m_root, NoEventMask);
            XSync(m_display, False);
            while (XPending(m_display)) {
                XEvent event;
                XNextEvent(m_display, &event);
                passThrough(event);
            }
        }
        XCloseDisplay(m_display);
    }

    Display *display() const { return m_display; }
    Window root() const { return m_root; }

    // Fails when there is no display or another client stays the window manager for
    // more than a few seconds (another test program may hold the redirect briefly).
    bool start(QString *error)
    {
        if (!m_display) {
            *error = QStringLiteral("cannot open the X display");
            return false;
        }
        QElapsedTimer clock;
        clock.start();
        for (;;) {
            // The error handler is global to the process, so it is swapped just for this one
            // request. X errors arrive asynchronously: XSync must come before the old handler is
            // put back, or the refusal would reach that handler and g_lastXError would still read
            // 0.
            XErrorHandler previous = XSetErrorHandler(recordXError);
            g_lastXError = 0;
            XSelectInput(m_display, m_root, SubstructureRedirectMask);
            XSync(m_display, False);
            XSetErrorHandler(previous);
            if (g_lastXError == 0)
                break;
            if (clock.elapsed() > 5000) {
                *error = QStringLiteral("cannot take the substructure redirect (X error %1)")
                             .arg(g_lastXError);
                return false;
            }
            QTest::qSleep(50);
        }
        m_active = true;
        return true;
    }

    // Collects the client messages of the given type for the given window (any window
    // when 0) that have arrived so far, or that arrive within timeoutMs.
    QList<XClientMessageEvent> clientMessages(Atom type, Window window, int timeoutMs)
    {
        // Events that do not match go through passThrough() and are then gone, so a later call for
        // another type or window cannot find them. The search ends as soon as a drained queue has
        // given a match: messages that arrive together are returned together, while a later one is
        // left for the next call.
        QList<XClientMessageEvent> found;
        QElapsedTimer clock;
        clock.start();
        // Flushes our requests and waits for the server, so that events already sent to us are
        // found in the first pass even with a timeout of 0.
        XSync(m_display, False);
        for (;;) {
            while (XPending(m_display)) {
                XEvent event;
                XNextEvent(m_display, &event);
                if (event.type == ClientMessage && event.xclient.message_type == type
                    && (window == 0 || event.xclient.window == window))
                    found.append(event.xclient);
                else
                    passThrough(event);
            }
            // The time left shrinks with each round: with a timeout of 200 and 150 ms gone, poll()
            // waits 50 ms at most. At 0 or below the list is returned as it is, perhaps empty.
            const int left = timeoutMs - int(clock.elapsed());
            if (!found.isEmpty() || left <= 0)
                return found;
            // XPending has just returned 0, so Xlib's own queue is empty and sleeping on the
            // socket misses no event.
            pollfd pfd = { ConnectionNumber(m_display), POLLIN, 0 };
            poll(&pfd, 1, left);
        }
    }

    // The move requests (_NET_WM_MOVERESIZE) among them.
    QList<XClientMessageEvent> moveRequests(Window window, int timeoutMs)
    {
        return clientMessages(
            XInternAtom(m_display, "_NET_WM_MOVERESIZE", False), window, timeoutMs);
    }

private:
    // The holder of the redirect is exempt from it, so repeating the request here has its real
    // effect. Events of other types only cause the flush.
    void passThrough(XEvent &event)
    {
        if (event.type == MapRequest) {
            XMapWindow(m_display, event.xmaprequest.window);
        } else if (event.type == ConfigureRequest) {
            // value_mask names the fields that the client really set, and XConfigureWindow ignores
            // the rest, so all of them can be copied. A client that changes just its width keeps
            // its position.
            const XConfigureRequestEvent &r = event.xconfigurerequest;
            XWindowChanges changes;
            changes.x = r.x;
            changes.y = r.y;
            changes.width = r.width;
            changes.height = r.height;
            changes.border_width = r.border_width;
            changes.sibling = r.above;
            changes.stack_mode = r.detail;
            XConfigureWindow(m_display, r.window, static_cast<unsigned>(r.value_mask), &changes);
        } else if (event.type == CirculateRequest) {
            XCirculateSubwindows(m_display, event.xcirculaterequest.parent,
                event.xcirculaterequest.place == PlaceOnTop ? RaiseLowest : LowerHighest);
        }
        XFlush(m_display);
    }

    Display *m_display = nullptr;
    Window m_root = 0;
    bool m_active = false;
};

QVector<QRect> rects(const QList<QRect> &list)
{
    return QVector<QRect>(list.begin(), list.end());
}

} // namespace

class TestDesktopOperation : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(QX11Info::isPlatformX11(), "these tests need the xcb platform on an X server");
    }

    // Both ways of centring a widget over another: moving it, and setting its
    // geometry for display.
    void centreOverTarget_data()
    {
        // 0 calls moveWidgetToTargetWidgetCenter(), 1 calls setWidgetCenterDisplay(). Both are
        // held to the same formula, target origin plus half the difference in size: 200 + (400 -
        // 100) / 2 = 350 and 100 + (300 - 50) / 2 = 225.
        QTest::addColumn<int>("operation");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QPoint>("expected");
        // Target geometry in every row: (200, 100), 400x300.
        QTest::newRow("move: 100x50") << 0 << QSize(100, 50) << false << QPoint(350, 225);
        // 299 / 2 gives 149, so x is 349, with 149 pixels free on the left and 150 on the right.
        // Halving the two widths separately would give 400 - 50 = 350 instead.
        QTest::newRow("move: odd pixel right and down")
            << 0 << QSize(101, 51) << false << QPoint(349, 224);
        QTest::newRow("move: larger than target")
            << 0 << QSize(500, 400) << false << QPoint(150, 50);
        // Integer division rounds towards zero: (400 - 403) / 2 is -1, so x is 199. Rounding down
        // would give -2 and 198.
        QTest::newRow("move: negative half truncates to zero")
            << 0 << QSize(403, 303) << false << QPoint(199, 99);
        QTest::newRow("move: shown windows") << 0 << QSize(100, 50) << true << QPoint(350, 225);
        QTest::newRow("display: 100x50") << 1 << QSize(100, 50) << false << QPoint(350, 225);
        QTest::newRow("display: odd pixel right and down")
            << 1 << QSize(101, 51) << false << QPoint(349, 224);
        QTest::newRow("display: larger than target")
            << 1 << QSize(500, 400) << false << QPoint(150, 50);
    }

    void centreOverTarget()
    {
        QFETCH(int, operation);
        QFETCH(QSize, size);
        QFETCH(bool, shown);
        QFETCH(QPoint, expected);
        QWidget target;
        target.setGeometry(200, 100, 400, 300);
        QWidget widget;
        widget.resize(size);
        if (shown) {
            target.show();
            widget.show();
            QVERIFY(QTest::qWaitForWindowExposed(&target));
            QVERIFY(QTest::qWaitForWindowExposed(&widget));
            QCOMPARE(target.geometry(), QRect(200, 100, 400, 300));
        }
        if (operation == 0) {
            DesktopOperation::moveWidgetToTargetWidgetCenter(&widget, &target);
        } else {
            DesktopOperation::setWidgetCenterDisplay(&widget, &target);
            QCOMPARE(widget.geometry(), QRect(expected, size));
        }
        QCOMPARE(widget.pos(), expected);
        QCOMPARE(widget.size(), size);
        QCOMPARE(target.geometry(), QRect(200, 100, 400, 300));
    }

    void centreDisplayOverChildTarget()
    {
        // A child's position and geometry are in its parent's coordinates.
        QWidget parent;
        parent.setGeometry(10, 20, 800, 600);
        QWidget *target = new QWidget(&parent);
        target->setGeometry(40, 30, 200, 100);
        QWidget widget;
        widget.resize(50, 20);
        // 40 + (200 - 50) / 2 = 115 and 30 + (100 - 20) / 2 = 70. Mapping the target to screen
        // coordinates would add the parent's (10, 20) and give (125, 90).
        DesktopOperation::setWidgetCenterDisplay(&widget, target);
        QCOMPARE(widget.geometry(), QRect(115, 70, 50, 20));
    }

    void nullWidgetsChangeNothing_data()
    {
        QTest::addColumn<int>("operation");
        QTest::addColumn<bool>("nullWidget");
        QTest::newRow("centre over target, null target") << 0 << false;
        QTest::newRow("centre over target, null widget") << 0 << true;
        QTest::newRow("centre display, null target") << 1 << false;
        QTest::newRow("centre display, null widget") << 1 << true;
    }

    void nullWidgetsChangeNothing()
    {
        QFETCH(int, operation);
        QFETCH(bool, nullWidget);
        const QRect before(30, 40, 120, 80);
        QWidget other;
        other.setGeometry(before);
        QWidget *widget = nullWidget ? nullptr : &other;
        QWidget *target = nullWidget ? &other : nullptr;
        if (operation == 0)
            DesktopOperation::moveWidgetToTargetWidgetCenter(widget, target);
        else
            DesktopOperation::setWidgetCenterDisplay(widget, target);
        QCOMPARE(other.geometry(), before);
    }

    void screenCentreArithmetic_data()
    {
        // screens decides which index the pointer falls on; available, in the same order, gives
        // the area to centre in. primary is the index to use when the pointer is on no screen.
        QTest::addColumn<QList<QRect>>("screens");
        QTest::addColumn<QList<QRect>>("available");
        QTest::addColumn<int>("primary");
        QTest::addColumn<QPoint>("pointer");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QPoint>("expected");
        const QList<QRect> twoScreens = { QRect(0, 0, 1920, 1080), QRect(1920, 0, 1920, 1080) };
        QTest::newRow("pointer on second screen")
            << twoScreens << twoScreens << 0 << QPoint(2500, 500) << QSize(400, 200)
            << QPoint(2680, 440);
        QTest::newRow("pointer on first screen")
            << twoScreens << twoScreens << 0 << QPoint(100, 100) << QSize(400, 200)
            << QPoint(760, 440);
        // A QRect that starts at 0 and is 1920 wide ends at column 1919. The primary is the other
        // screen here, so a missed hit would show as x = 2680.
        QTest::newRow("last column of first screen")
            << twoScreens << twoScreens << 1 << QPoint(1919, 1079) << QSize(400, 200)
            << QPoint(760, 440);
        QTest::newRow("first column of second screen")
            << twoScreens << twoScreens << 0 << QPoint(1920, 0) << QSize(400, 200)
            << QPoint(2680, 440);
        QTest::newRow("pointer off every screen keeps the primary")
            << twoScreens << twoScreens << 1 << QPoint(5000, 5000) << QSize(400, 200)
            << QPoint(2680, 440);
        // The full screen area picks index 1, then the smaller available area is used: 1920 +
        // (1856 - 401) / 2 = 2647 and (1080 - 201) / 2 = 439.
        QTest::newRow("panels shrink the available area")
            << twoScreens << QList<QRect> { QRect(0, 40, 1920, 1040), QRect(1920, 0, 1856, 1080) }
            << 0 << QPoint(3000, 10) << QSize(401, 201) << QPoint(2647, 439);
        // (700, 10) lies in both rectangles. The second would give x = 500 + 450 = 950, and it is
        // also the primary, so 450 shows that the first match was taken.
        QTest::newRow("overlapping screens: first in list wins")
            << QList<QRect> { QRect(0, 0, 1000, 1000), QRect(500, 0, 1000, 1000) }
            << QList<QRect> { QRect(0, 0, 1000, 1000), QRect(500, 0, 1000, 1000) } << 1
            << QPoint(700, 10) << QSize(100, 100) << QPoint(450, 450);
    }

    void screenCentreArithmetic()
    {
        QFETCH(QList<QRect>, screens);
        QFETCH(QList<QRect>, available);
        QFETCH(int, primary);
        QFETCH(QPoint, pointer);
        QFETCH(QSize, size);
        QFETCH(QPoint, expected);
        const int index = BrivonPrivate::screenIndexAt(rects(screens), pointer, primary);
        QCOMPARE(BrivonPrivate::centredTopLeft(available.at(index), size), expected);
    }

    void screenCentreOnRealScreen_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("shown");
        QTest::newRow("400x200") << QSize(400, 200) << false;
        QTest::newRow("odd size") << QSize(333, 77) << false;
        QTest::newRow("shown window") << QSize(400, 200) << true;
    }

    void screenCentreOnRealScreen()
    {
        QFETCH(QSize, size);
        QFETCH(bool, shown);
        QScreen *screen = QGuiApplication::primaryScreen();
        QVERIFY(screen);
        const QRect area = screen->availableGeometry();
        // Puts the pointer on the primary screen, so that the choice of screen is known and the
        // expected value can be built from its available area.
        QCursor::setPos(screen, screen->geometry().center());
        QWidget widget;
        widget.resize(size);
        widget.move(0, 0);
        if (shown) {
            widget.show();
            QVERIFY(QTest::qWaitForWindowExposed(&widget));
        }
        DesktopOperation::moveWidgetToScreenCenter(&widget);
        const QPoint expected(area.left() + (area.width() - size.width()) / 2,
            area.top() + (area.height() - size.height()) / 2);
        QCOMPARE(widget.pos(), expected);
        QCOMPARE(widget.size(), size);
    }

    void screenCentreNullWidget()
    {
        QWidget other;
        other.setGeometry(30, 40, 120, 80);
        DesktopOperation::moveWidgetToScreenCenter(nullptr);
        QCOMPARE(other.geometry(), QRect(30, 40, 120, 80));
    }

    void moveRequestReachesWindowManager()
    {
        RootRedirect wm;
        QString error;
        // The redirect has to be in force before the request is sent, since the server does not
        // keep client messages for clients that select later.
        QVERIFY2(wm.start(&error), qPrintable(error));
        QWidget widget;
        widget.resize(200, 100);
        DesktopOperation::moveWidgetByX11(&widget, QPoint(123, 456));
        const QList<XClientMessageEvent> messages
            = wm.moveRequests(static_cast<Window>(widget.winId()), 5000);
        QCOMPARE(messages.size(), 1);
        const XClientMessageEvent &m = messages.first();
        QCOMPARE(m.type, ClientMessage);
        QCOMPARE(m.window, static_cast<Window>(widget.winId()));
        QCOMPARE(m.format, 32);
        // The values of a _NET_WM_MOVERESIZE message in order: two root coordinates, the
        // direction, where 8 asks for a move with the pointer, the button, and the source, where 1
        // stands for a normal application.
        QCOMPARE(m.data.l[0], 123L);
        QCOMPARE(m.data.l[1], 456L);
        QCOMPARE(m.data.l[2], 8L);
        QCOMPARE(m.data.l[3], 1L);
        QCOMPARE(m.data.l[4], 1L);
        // The request does not move the window itself.
        QCOMPARE(widget.size(), QSize(200, 100));
    }

    // The request goes to the clients that watch the root window's children
    // (redirect or notify), and to no one who selects other events there.
    void moveRequestEventMask_data()
    {
        QTest::addColumn<long>("listenerMask");
        QTest::addColumn<int>("expected");
        // X delivers a sent event to every client that selected one of the bits in the sender's
        // mask, so this listener gets a copy beside the window manager.
        QTest::newRow("substructure notify") << long(SubstructureNotifyMask) << 1;
        QTest::newRow("property changes only") << long(PropertyChangeMask) << 0;
        QTest::newRow("structure notify only") << long(StructureNotifyMask) << 0;
    }
    void moveRequestEventMask()
    {
        QFETCH(long, listenerMask);
        QFETCH(int, expected);
        RootRedirect wm;
        QString error;
        QVERIFY2(wm.start(&error), qPrintable(error));
        RootRedirect listener;
        QVERIFY(listener.display());
        XSelectInput(listener.display(), listener.root(), listenerMask);
        // The server must have the selection before the request goes out on Qt's connection, as
        // requests of different clients have no fixed order.
        XSync(listener.display(), False);
        QWidget widget;
        widget.resize(200, 100);
        DesktopOperation::moveWidgetByX11(&widget, QPoint(7, 9));
        const Window window = static_cast<Window>(widget.winId());
        QCOMPARE(wm.moveRequests(window, 5000).size(), 1);
        // The window manager has it, so a listener has had its chance as well.
        const QList<XClientMessageEvent> heard
            = listener.moveRequests(window, expected ? 5000 : 200);
        QCOMPARE(heard.size(), expected);
        if (expected)
            QCOMPARE(heard.first().data.l[0], 7L);
    }

    void moveRequestReleasesPointerGrab()
    {
        QWidget widget;
        widget.resize(200, 100);
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        RootRedirect wm;
        // Asks from another client's side whether the pointer is free: the server answers
        // AlreadyGrabbed while someone else holds it. A grab that succeeds is given up and synced
        // at once, so that the probe does not hold the pointer itself. wm is not started and only
        // lends its connection.
        auto tryGrab = [&wm]() {
            const int status = XGrabPointer(wm.display(), wm.root(), False, ButtonPressMask,
                GrabModeAsync, GrabModeAsync, 0, 0, CurrentTime);
            if (status == GrabSuccess) {
                XUngrabPointer(wm.display(), CurrentTime);
                XSync(wm.display(), False);
            }
            return status;
        };
        QVERIFY(wm.display());
        // Qt sends the grab on its own connection; it holds once the server has seen it.
        widget.grabMouse();
        QTRY_COMPARE(tryGrab(), AlreadyGrabbed);
        DesktopOperation::moveWidgetByX11(&widget, QPoint(10, 10));
        // Other programs on the same X server (menus, completer pop-ups of parallel
        // tests) may hold the pointer for a moment; our own grab must be gone for good.
        int status = tryGrab();
        // Up to 100 tries, 20 ms apart, give others about two seconds. A status other than
        // AlreadyGrabbed ends the loop at once and counts as the result.
        for (int attempt = 0; status == AlreadyGrabbed && attempt < 100; ++attempt) {
            QTest::qSleep(20);
            status = tryGrab();
        }
        QCOMPARE(status, GrabSuccess);
        widget.releaseMouse();
    }

    void moveRequestNullWidget()
    {
        RootRedirect wm;
        QString error;
        QVERIFY2(wm.start(&error), qPrintable(error));
        DesktopOperation::moveWidgetByX11(nullptr, QPoint(123, 456));
        QVERIFY(wm.moveRequests(0, 0).isEmpty());
    }

    void moveRequestOnPlatform_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<bool>("sends");
        QTest::newRow("xcb") << QStringLiteral("xcb") << true;
        QTest::newRow("offscreen, no X11 display") << QStringLiteral("offscreen") << false;
        QTest::newRow("minimal, no X11 display") << QStringLiteral("minimal") << false;
    }

    // The child keeps DISPLAY, so a move request sent through any X connection of its
    // own would reach the stand-in window manager here.
    void moveRequestOnPlatform()
    {
        QFETCH(QString, platform);
        QFETCH(bool, sends);
        RootRedirect wm;
        QString error;
        QVERIFY2(wm.start(&error), qPrintable(error));
        // Qt's offscreen plugin leaks its screen at exit; the probe's own leaks are
        // not what this test is about.
        const QStringList environment = {
            QStringLiteral("QT_QPA_PLATFORM=") + platform,
            QStringLiteral("ASAN_OPTIONS=") + qEnvironmentVariable("ASAN_OPTIONS")
                + QStringLiteral(":detect_leaks=0"),
        };
        int rc = -1;
        const QByteArray out
            = BrivonTest::runChild(QStringLiteral(BRIVON_MOVEPROBE), {}, &rc, environment);
        QCOMPARE(rc, 0);
        const QList<QByteArray> words = out.trimmed().split(' ');
        QCOMPARE(words.size(), 2);
        QCOMPARE(QString::fromLatin1(words.at(0)), platform);
        const Window window = words.at(1).toULong();
        if (sends) {
            // 0 would make moveRequests() accept a message for any window.
            QVERIFY(window != 0);
            // The child has ended by now, but an event already delivered stays in our queue.
            const QList<XClientMessageEvent> messages = wm.moveRequests(window, 5000);
            QCOMPARE(messages.size(), 1);
            QCOMPARE(messages.first().data.l[0], 123L);
            QCOMPARE(messages.first().data.l[1], 456L);
        } else {
            // The child has exited: everything it sent is already queued for us.
            QCOMPARE(window, Window(0));
            QVERIFY(wm.moveRequests(0, 0).isEmpty());
        }
    }
};

BRIVON_TEST_GUI_MAIN(TestDesktopOperation)
#include "tst_desktopoperation.moc"
