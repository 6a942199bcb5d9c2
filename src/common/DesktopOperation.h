#ifndef BRIVON_DESKTOPOPERATION_H
#define BRIVON_DESKTOPOPERATION_H

// ---- desktop entries, autostart, shortcuts [desktop] ----
#include "brivon_usr_behavior_export.h"

#include <QString>
#include <QStringList>

// One freedesktop.org desktop entry, as a host describes a program to launch.
// Values are written verbatim; list-valued keys carry the caller's own semicolons.
struct BRIVON_USR_BEHAVIOR_EXPORT DesktopStartupAppItem
{
    QString exec;
    QString name; // also the base name of the entry's file
    QString comment;
    QString icon;
    // Kept for the host (for instance a generic name); no operation reads or writes it.
    QString genericName;
    QString categories;
    QString type;
    bool hidden = false;
    bool noDisplay = false;
    bool autostartEnabled = false;
    QString mimeType;

    // The eleven lines of the entry, in their fixed order, also when values are empty.
    QStringList toStringList();
};

// Desktop entries in the user's autostart directory (~/.config/autostart) and
// on the user's desktop. Everything stays inside the user's home directory.
class BRIVON_USR_BEHAVIOR_EXPORT CommonLinuxDesktopOperation
{
public:
    CommonLinuxDesktopOperation();

    // Writes the entry as UTF-8 and leaves the file with mode 0775.
    static bool writeDesktopFile(QString filePath, DesktopStartupAppItem item);

    static bool addAutoStartupProgram(DesktopStartupAppItem item);
    static void removeAutoStartupProgram(QString name);
    static void removeAutoStartupProgram(DesktopStartupAppItem item);
    static bool isAutoStartupProgram(QString const &name);

    // The desktop directory named by ~/.config/user-dirs.dirs (default ~/Desktop),
    // whether or not it exists; empty when the file names none.
    static QString getDesktopPath();
    static bool addShortcutToDesktop(DesktopStartupAppItem item);
    static void removeShortcutFromDesktop(QString name);
    static void removeShortcutFromDesktop(DesktopStartupAppItem item);
};
// ---- end [desktop] ----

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
