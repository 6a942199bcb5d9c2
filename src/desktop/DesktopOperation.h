// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef BRIVON_DESKTOPOPERATION_H
#define BRIVON_DESKTOPOPERATION_H

/**
 * \file DesktopOperation.h
 * Desktop entries, autostart at login, desktop shortcuts and window placement.
 */

// ---- desktop entries, autostart, shortcuts ----
#include "brivon_usr_behavior_export.h"

#include <QString>
#include <QStringList>

/**
 * One freedesktop.org desktop entry, as a host describes a program to launch.
 * Values are written verbatim; list-valued keys carry the caller's own semicolons.
 */
struct BRIVON_USR_BEHAVIOR_EXPORT DesktopStartupAppItem
{
    /// "Exec": the command line.
    QString exec;
    /// "Name"; also the base name of the entry's file (name.desktop), used unchanged.
    QString name;
    /// "Comment".
    QString comment;
    /// "Icon": an icon name or path.
    QString icon;
    /// Kept for the host (for instance a generic name); no operation reads or writes it.
    QString genericName;
    /// "Categories", such as "Utility;".
    QString categories;
    /// "Type", such as "Application".
    QString type;
    /// "Hidden", written as true or false.
    bool hidden = false;
    /// "NoDisplay", written as true or false.
    bool noDisplay = false;
    /// "X-GNOME-Autostart-enabled", written as true or false.
    bool autostartEnabled = false;
    /// "MimeType".
    QString mimeType;

    /**
     * The entry's lines.
     * \return the eleven lines "[Desktop Entry]", "Exec=...", ... in their fixed
     *         order, also when values are empty.
     */
    QStringList toStringList();
};

/**
 * Desktop entries in the user's autostart directory (~/.config/autostart) and
 * on the user's desktop. Everything stays inside the user's home directory.
 * All static; failures of the remove operations are not reported.
 */
class BRIVON_USR_BEHAVIOR_EXPORT CommonLinuxDesktopOperation
{
public:
    /** Makes an object without state; every operation is static. */
    CommonLinuxDesktopOperation();

    /**
     * Writes the entry as UTF-8, replacing the file, and then runs chmod to give
     * it mode 0775 (a child process, waited for). No directory is made.
     * \param filePath the file, resolved with FileUtils::getFullPath() (a relative
     *        name is taken in the running program's directory).
     * \param item the entry.
     * \return true when the file was written; false (leaving nothing) when it could not be.
     */
    static bool writeDesktopFile(QString filePath, DesktopStartupAppItem item);

    /**
     * Makes the program start at login: writes ~/.config/autostart/NAME.desktop
     * (making the directories), replacing an entry of the same name.
     * \param item the entry; its name names the file.
     * \return true when the entry was written.
     */
    static bool addAutoStartupProgram(DesktopStartupAppItem item);
    /**
     * Removes ~/.config/autostart/NAME.desktop, if it is there.
     * \param name the entry's name.
     */
    static void removeAutoStartupProgram(QString name);
    /**
     * Removes the autostart entry of the item's name.
     * \param item the entry; only its name is used.
     */
    static void removeAutoStartupProgram(DesktopStartupAppItem item);
    /**
     * \param name the entry's name; an absolute path is tested as it is, with ".desktop" appended.
     * \return true when ~/.config/autostart/NAME.desktop exists.
     */
    static bool isAutoStartupProgram(QString const &name);

    /**
     * The desktop directory named by XDG_DESKTOP_DIR in ~/.config/user-dirs.dirs
     * (default ~/Desktop when that file does not exist), whether or not it exists.
     * \return the directory; empty when the file names none.
     */
    static QString getDesktopPath();
    /**
     * Writes DESKTOP/NAME.desktop (making the desktop directory when missing),
     * replacing a shortcut of the same name.
     * \param item the entry; its name names the file.
     * \return true when the shortcut was written.
     */
    static bool addShortcutToDesktop(DesktopStartupAppItem item);
    /**
     * Removes DESKTOP/NAME.desktop, if it is there.
     * \param name the shortcut's name.
     */
    static void removeShortcutFromDesktop(QString name);
    /**
     * Removes the desktop shortcut of the item's name.
     * \param item the entry; only its name is used.
     */
    static void removeShortcutFromDesktop(DesktopStartupAppItem item);
};

#include "brivon_usr_behavior_export.h"

// ---- window placement ----
#include <QPoint>

class QWidget;

/**
 * Places widgets: centred over another widget, centred on the screen under the mouse
 * pointer, or handed to the X11 window manager for an interactive move. Stateless;
 * GUI thread only.
 */
class BRIVON_USR_BEHAVIOR_EXPORT DesktopOperation
{
public:
    /**
     * Moves widget so that its geometry is centred over target's geometry.
     * \param widget the widget to move.
     * \param target the widget to centre over.
     */
    static void moveWidgetToTargetWidgetCenter(QWidget *widget, QWidget *target);
    /**
     * Sets widget's geometry centred over target, measured from target's position
     * (for a window, the corner of its frame).
     * \param widget the widget to place.
     * \param target the widget to centre over.
     */
    static void setWidgetCenterDisplay(QWidget *widget, QWidget *target);
    /**
     * Moves widget to the centre of the available area of the screen under the pointer.
     * \param widget the widget to move.
     */
    static void moveWidgetToScreenCenter(QWidget *widget);
    /**
     * Asks an EWMH window manager to move widget's window with the pointer while
     * mouse button 1 stays pressed (a _NET_WM_MOVERESIZE request); the window
     * manager does the moving after this returns. Does nothing when the
     * application has no X11 display.
     * \param widget the widget whose window moves.
     * \param point where the move starts, in screen coordinates.
     */
    static void moveWidgetByX11(QWidget *widget, const QPoint &point);
};

#endif
