// SPDX-License-Identifier: LGPL-2.1-or-later
#include "screenarithmetic_p.h"

#include <QtGlobal>

namespace BrivonPrivate {

namespace {

    // A panel on the left or right takes width only, leaving the height alone.
    bool panelStandsUpright(const QRect &screen, const QRect &available)
    {
        return screen.width() > available.width() && screen.height() == available.height();
    }

} // namespace

QRect totalScreenGeometry(const QRect &primary, const QList<QRect> &screens)
{
    QRect total = primary;
    for (const QRect &screen : screens) {
        total.setLeft(qMin(total.left(), screen.left()));
        total.setTop(qMin(total.top(), screen.top()));
        total.setRight(qMax(total.right(), screen.right()));
        total.setBottom(qMax(total.bottom(), screen.bottom()));
    }
    return total;
}

int taskBarOrientation(const QRect &screen, const QRect &available)
{
    if (panelStandsUpright(screen, available))
        return available.left() > screen.left() ? 2 : 3;
    return available.top() > screen.top() ? 0 : 1;
}

QRect taskBarGeometry(const QRect &screen, const QRect &available)
{
    if (panelStandsUpright(screen, available)) {
        const int left = available.left() > screen.left() ? screen.left() : available.right() + 1;
        return QRect(left, screen.top(), screen.width() - available.width(), screen.height());
    }
    const int top = screen.top() < available.top() ? screen.top() : available.bottom() + 1;
    return QRect(screen.left(), top, screen.width(), screen.height() - available.height());
}

} // namespace BrivonPrivate
