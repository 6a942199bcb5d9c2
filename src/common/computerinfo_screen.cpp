// SPDX-License-Identifier: LGPL-2.1-or-later
#include "ComputerInfo.h"

#include "screenarithmetic_p.h"

#include <QGuiApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QScreen>

// Reports the geometry of the screens and the task bar. The primary screen's full and available
// rectangles are read once and kept in these two static members under one mutex, so later changes
// of resolution or panel do not show in them. The other getters ask Qt afresh each time and hand
// plain rectangles to the arithmetic helpers.
QRect ComputerInfo::m_primaryScreenGeometry;
QRect ComputerInfo::m_availableScreenGeometry;

namespace {

QBasicMutex screenCacheMutex;

// Without a primary screen the cached rectangles fall back to a 1024 by 768 screen.
QRect fallbackScreenGeometry()
{
    return QRect(0, 0, 1024, 768);
}

} // namespace

QRect ComputerInfo::getPrimaryScreenGeometry()
{
    QMutexLocker locker(&screenCacheMutex);
    if (m_primaryScreenGeometry.isNull()) {
        const QScreen *screen = QGuiApplication::primaryScreen();
        m_primaryScreenGeometry = screen ? screen->geometry() : fallbackScreenGeometry();
    }
    return m_primaryScreenGeometry;
}

QRect ComputerInfo::getAvailableScreenGeometry()
{
    QMutexLocker locker(&screenCacheMutex);
    if (m_availableScreenGeometry.isNull()) {
        const QScreen *screen = QGuiApplication::primaryScreen();
        m_availableScreenGeometry = screen ? screen->availableGeometry() : fallbackScreenGeometry();
    }
    return m_availableScreenGeometry;
}

QRect ComputerInfo::getTotalScreenGeometry()
{
    const QScreen *primary = QGuiApplication::primaryScreen();
    // Without a primary screen the result is a null rectangle, not the 1024 by 768 fallback of the
    // cached getters.
    if (!primary)
        return QRect();
    QList<QRect> screens;
    const QList<QScreen *> all = QGuiApplication::screens();
    for (const QScreen *screen : all)
        screens.append(screen->geometry());
    return BrivonPrivate::totalScreenGeometry(primary->geometry(), screens);
}

qreal ComputerInfo::getPrimaryScreenPixelRatio()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->devicePixelRatio() : 1.0;
}

QRect ComputerInfo::getTaskBarGeometry()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return QRect();
    return BrivonPrivate::taskBarGeometry(screen->geometry(), screen->availableGeometry());
}

int ComputerInfo::getTaskBarOrientation()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return 1;
    return BrivonPrivate::taskBarOrientation(screen->geometry(), screen->availableGeometry());
}
