// SPDX-License-Identifier: LGPL-2.1-or-later
#include "DesktopOperation.h"
#include "desktopoperation_p.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QX11Info>

#include <cstring>

// Xlib last: its macros (None, Bool, Status, ...) clash with Qt's names.
#include <X11/Xlib.h>

namespace BrivonPrivate {

QPoint centredTopLeft(const QRect &area, const QSize &size)
{
    return QPoint(area.left() + (area.width() - size.width()) / 2,
        area.top() + (area.height() - size.height()) / 2);
}

int screenIndexAt(const QVector<QRect> &screenGeometries, const QPoint &point, int primaryIndex)
{
    for (int i = 0; i < screenGeometries.size(); ++i) {
        if (screenGeometries.at(i).contains(point))
            return i;
    }
    return primaryIndex;
}

} // namespace BrivonPrivate

void DesktopOperation::moveWidgetToTargetWidgetCenter(QWidget *widget, QWidget *target)
{
    if (!widget || !target)
        return;
    widget->move(BrivonPrivate::centredTopLeft(target->geometry(), widget->geometry().size()));
}

void DesktopOperation::setWidgetCenterDisplay(QWidget *widget, QWidget *target)
{
    if (!widget || !target)
        return;
    const QSize size = widget->geometry().size();
    const QRect reference(target->pos(), target->geometry().size());
    widget->setGeometry(QRect(BrivonPrivate::centredTopLeft(reference, size), size));
}

void DesktopOperation::moveWidgetToScreenCenter(QWidget *widget)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    const QList<QScreen *> screens = QGuiApplication::screens();
    QVector<QRect> geometries;
    geometries.reserve(screens.size());
    for (const QScreen *s : screens)
        geometries.append(s->geometry());
    const int index = BrivonPrivate::screenIndexAt(geometries, QCursor::pos(), -1);
    if (index >= 0)
        screen = screens.at(index);
    if (!screen || !widget)
        return;
    widget->move(
        BrivonPrivate::centredTopLeft(screen->availableGeometry(), widget->geometry().size()));
}

void DesktopOperation::moveWidgetByX11(QWidget *widget, const QPoint &point)
{
    if (!widget)
        return;
    // Offscreen, Wayland and other platforms have no X11 display to talk to.
    if (!QX11Info::isPlatformX11())
        return;
    Display *display = QX11Info::display();
    if (!display)
        return;

    const Atom moveResize = XInternAtom(display, "_NET_WM_MOVERESIZE", False);

    XEvent event;
    std::memset(&event, 0, sizeof(event));
    event.xclient.type = ClientMessage;
    event.xclient.serial = 0;
    event.xclient.send_event = False;
    event.xclient.display = display;
    event.xclient.window = static_cast<Window>(widget->winId());
    event.xclient.message_type = moveResize;
    event.xclient.format = 32;
    event.xclient.data.l[0] = point.x();
    event.xclient.data.l[1] = point.y();
    event.xclient.data.l[2] = 8; // _NET_WM_MOVERESIZE_MOVE
    event.xclient.data.l[3] = Button1;
    event.xclient.data.l[4] = 1; // source: a normal application

    // The window manager must be able to grab the pointer for the move.
    XUngrabPointer(display, CurrentTime);
    XSendEvent(display, QX11Info::appRootWindow(QX11Info::appScreen()), False,
        SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(display);
}
