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

#endif
