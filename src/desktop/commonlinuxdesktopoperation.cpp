// SPDX-License-Identifier: LGPL-2.1-or-later
#include "DesktopOperation.h"

#include "FileUtils.h"
#include "MyTerminalCommand.h"
#include "desktopdirectory_p.h"
#include "logging_p.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

QString autostartDirectory()
{
    return QStringLiteral("%1/.config/autostart").arg(QDir::homePath());
}

// The entry name becomes the file's base name unchanged; one that holds a
// directory separator would place the file somewhere else, so it is refused.
bool isPlainBaseName(const QString &name)
{
    return !name.contains(QLatin1Char('/'));
}

// Each value fills one line of the entry: a line feed in it would start lines of the
// caller's own (a second "Exec=", say), and the format allows no control characters.
bool hasControlCharacter(const QStringList &lines)
{
    for (const QString &line : lines) {
        for (const QChar c : line) {
            if (c.category() == QChar::Other_Control)
                return true;
        }
    }
    return false;
}

QString entryFilePath(const QString &directory, const QString &name)
{
    return QStringLiteral("%1/%2.desktop").arg(directory, name);
}

} // namespace

QStringList DesktopStartupAppItem::toStringList()
{
    return QStringList {
        QStringLiteral("[Desktop Entry]"),
        QStringLiteral("Type=%1").arg(type),
        QStringLiteral("Exec=%1").arg(exec),
        QStringLiteral("Icon=%1").arg(icon),
        QStringLiteral("Hidden=%1").arg(boolText(hidden)),
        QStringLiteral("NoDisplay=%1").arg(boolText(noDisplay)),
        QStringLiteral("X-GNOME-Autostart-enabled=%1").arg(boolText(autostartEnabled)),
        QStringLiteral("Name=%1").arg(name),
        QStringLiteral("Comment=%1").arg(comment),
        QStringLiteral("MimeType=%1").arg(mimeType),
        QStringLiteral("Categories=%1").arg(categories),
    };
}

CommonLinuxDesktopOperation::CommonLinuxDesktopOperation() = default;

bool CommonLinuxDesktopOperation::writeDesktopFile(QString filePath, DesktopStartupAppItem item)
{
    const QStringList lines = item.toStringList();
    if (hasControlCharacter(lines)) {
        qCDebug(BrivonPrivate::lcDesktop).noquote()
            << "desktop entry refused, a field holds a control character:" << filePath;
        return false;
    }
    if (!FileUtils::writeText(filePath, lines.join(QLatin1Char('\n')))) {
        qCWarning(BrivonPrivate::lcDesktop).noquote() << "desktop entry not written:" << filePath;
        return false;
    }
    // 0666 from the write, minus "o-w", plus "a+x": 0775. The mode goes to the
    // file just written: a relative name was taken in the program's directory,
    // not in the current one.
    MyTerminalCommand::giveFileAthority(
        FileUtils::getFullPath(filePath), QStringLiteral("a+x,o-w"), QString());
    return true;
}

bool CommonLinuxDesktopOperation::addAutoStartupProgram(DesktopStartupAppItem item)
{
    const QString home = QDir::homePath();
    const QString configDir = QStringLiteral("%1/.config").arg(home);
    if (!QFileInfo(configDir).isDir())
        QDir(home).mkpath(QStringLiteral(".config"));
    const QString autostartDir = autostartDirectory();
    if (!QFileInfo(autostartDir).isDir())
        QDir(configDir).mkpath(QStringLiteral("autostart"));
    if (!isPlainBaseName(item.name)) {
        qCDebug(BrivonPrivate::lcDesktop).noquote()
            << "autostart entry refused, the name is no plain file name:" << item.name;
        return false;
    }
    return writeDesktopFile(entryFilePath(QDir(autostartDir).absolutePath(), item.name), item);
}

void CommonLinuxDesktopOperation::removeAutoStartupProgram(QString name)
{
    QFile::remove(entryFilePath(autostartDirectory(), name));
}

void CommonLinuxDesktopOperation::removeAutoStartupProgram(DesktopStartupAppItem item)
{
    removeAutoStartupProgram(item.name);
}

bool CommonLinuxDesktopOperation::isAutoStartupProgram(QString const &name)
{
    const QString fileName = name + QStringLiteral(".desktop");
    const QStringList directories { autostartDirectory() };
    for (const QString &directory : directories) {
        // An absolute file name stays as it is.
        if (QFileInfo::exists(QDir(directory).filePath(fileName)))
            return true;
    }
    return false;
}

QString CommonLinuxDesktopOperation::getDesktopPath()
{
    return BrivonPrivate::lookUpDesktopDirectory();
}

bool CommonLinuxDesktopOperation::addShortcutToDesktop(DesktopStartupAppItem item)
{
    const QString desktop = BrivonPrivate::lookUpDesktopDirectory();
    // An empty lookup would put the file directly under the root directory.
    if (desktop.isEmpty()) {
        qCDebug(BrivonPrivate::lcDesktop) << "no desktop directory for the shortcut";
        return false;
    }
    if (!QFileInfo(desktop).isDir())
        FileUtils::makePath(desktop);
    if (!isPlainBaseName(item.name)) {
        qCDebug(BrivonPrivate::lcDesktop).noquote()
            << "shortcut refused, the name is no plain file name:" << item.name;
        return false;
    }
    return writeDesktopFile(entryFilePath(desktop, item.name), item);
}

void CommonLinuxDesktopOperation::removeShortcutFromDesktop(QString name)
{
    const QString desktop = BrivonPrivate::lookUpDesktopDirectory();
    if (desktop.isEmpty())
        return;
    const QString path = entryFilePath(desktop, name);
    if (QFileInfo::exists(path))
        QFile::remove(path);
}

void CommonLinuxDesktopOperation::removeShortcutFromDesktop(DesktopStartupAppItem item)
{
    removeShortcutFromDesktop(item.name);
}
