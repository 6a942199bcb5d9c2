// SPDX-License-Identifier: LGPL-2.1-or-later
#include "ComputerInfo.h"

#include "screenarithmetic_p.h"

#include <QGuiApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QScreen>

QRect ComputerInfo::m_primaryScreenGeometry;
QRect ComputerInfo::m_availableScreenGeometry;

namespace {

QBasicMutex screenCacheMutex;

// Without a primary screen the cached rectangles fall back to a 1024 by 768 screen.
QRect fallbackScreenGeometry()
{
    return QRect(0, 0, 1024, 768);
}

// The rectangle of the primary screen that `rect` reads, kept in `cache` from the
// first call on.
QRect cachedPrimaryScreenRect(QRect &cache, QRect (QScreen::*rect)() const)
{
    QMutexLocker locker(&screenCacheMutex);
    if (cache.isNull()) {
        const QScreen *screen = QGuiApplication::primaryScreen();
        cache = screen ? (screen->*rect)() : fallbackScreenGeometry();
    }
    return cache;
}

} // namespace

QRect ComputerInfo::getPrimaryScreenGeometry()
{
    return cachedPrimaryScreenRect(m_primaryScreenGeometry, &QScreen::geometry);
}

QRect ComputerInfo::getAvailableScreenGeometry()
{
    return cachedPrimaryScreenRect(m_availableScreenGeometry, &QScreen::availableGeometry);
}

QRect ComputerInfo::getTotalScreenGeometry()
{
    const QScreen *primary = QGuiApplication::primaryScreen();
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
