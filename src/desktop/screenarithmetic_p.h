// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef BRIVON_SCREENARITHMETIC_P_H
#define BRIVON_SCREENARITHMETIC_P_H

#include <QList>
#include <QRect>

namespace BrivonPrivate {

// The bounding rectangle of the primary screen and all screens.
QRect totalScreenGeometry(const QRect &primary, const QList<QRect> &screens);

// Where the taskbar stands on a screen of geometry `screen` whose available part is
// `available`: 0 top, 1 bottom, 2 left, 3 right. A screen without a panel gives 1.
int taskBarOrientation(const QRect &screen, const QRect &available);

// The part of `screen` outside `available`, on the side taskBarOrientation() names.
// A screen without a panel gives a rectangle of height 0 just below it.
QRect taskBarGeometry(const QRect &screen, const QRect &available);

} // namespace BrivonPrivate

#endif
