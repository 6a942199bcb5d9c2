// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef BRIVON_DESKTOPOPERATION_P_H
#define BRIVON_DESKTOPOPERATION_P_H

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QVector>

// Placement arithmetic, kept apart from the widgets so that layouts with several
// screens can be checked on a single-screen X server.
namespace BrivonPrivate {

// Top-left corner that centres a box of the given size in area; the halves are
// integer divisions truncating toward zero, so an odd pixel goes right and down.
QPoint centredTopLeft(const QRect &area, const QSize &size);

// Index of the first screen whose geometry holds point (edges included), or
// primaryIndex when none does.
int screenIndexAt(const QVector<QRect> &screenGeometries, const QPoint &point, int primaryIndex);

} // namespace BrivonPrivate

#endif
