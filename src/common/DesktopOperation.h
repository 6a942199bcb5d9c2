#ifndef BRIVON_DESKTOPOPERATION_H
#define BRIVON_DESKTOPOPERATION_H

#include "brivon_usr_behavior_export.h"

// ---- window placement [window-placement] ----
#include <QPoint>

class QWidget;

// Places widgets: centred over another widget, centred on the screen under the mouse
// pointer, or handed to the X11 window manager for an interactive move. Stateless;
// GUI thread only.
class BRIVON_USR_BEHAVIOR_EXPORT DesktopOperation
{
public:
    // Moves widget so that its geometry is centred over target's geometry.
    static void moveWidgetToTargetWidgetCenter(QWidget *widget, QWidget *target);
    // Sets widget's geometry centred over target, measured from target's position
    // (for a window, the corner of its frame).
    static void setWidgetCenterDisplay(QWidget *widget, QWidget *target);
    // Moves widget to the centre of the available area of the screen under the pointer.
    static void moveWidgetToScreenCenter(QWidget *widget);
    // Asks an EWMH window manager to move widget's window with the pointer while
    // mouse button 1 stays pressed, starting at point (screen coordinates). Does
    // nothing when the application has no X11 display.
    static void moveWidgetByX11(QWidget *widget, const QPoint &point);
};
// ---- end [window-placement] ----

#endif
