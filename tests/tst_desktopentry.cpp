// SPDX-License-Identifier: LGPL-2.1-or-later
#include "testharness.h"
#include "toolboxtestutil.h"

#include "ComputerInfo.h"
#include "DesktopOperation.h"

#include <QDir>
#include <QFileInfo>

#include <sys/stat.h>

#include <type_traits>

// Checks how a desktop entry record becomes text, how that text is written, found and removed as
// an autostart entry or desktop shortcut, and how the desktop directory is looked up. The tests
// call the real static operations against files under the home directory and compare bytes, modes
// and directory contents. toolItem() and kToolEntry are the shared input and its expected bytes,
// while data slots feed rows to the test slot of the same name. Home directory and environment are
// the shared state, and cleanup() resets them after each row, so a test can count on finding no
// leftovers under home.
Q_DECLARE_METATYPE(DesktopStartupAppItem)

// Hosts build against these exact signatures: a plain copyable record whose line
// builder is a non-const member.
static_assert(std::is_copy_constructible<DesktopStartupAppItem>::value
        && !std::is_polymorphic<DesktopStartupAppItem>::value,
    "DesktopStartupAppItem is a plain value record");
static_assert(std::is_same<decltype(&DesktopStartupAppItem::toStringList),
                  QStringList (DesktopStartupAppItem::*)()>::value,
    "DesktopStartupAppItem::toStringList() is not const");

namespace {

using BrivonTest::CurrentDir;
using BrivonTest::modeOf;

// Icon, comment, MIME type and categories stay empty on purpose, so their lines end right after
// the equals sign. A value changed here must be changed in kToolEntry too, since tests compare the
// two byte for byte.
DesktopStartupAppItem toolItem()
{
    DesktopStartupAppItem item;
    item.type = QStringLiteral("Application");
    item.exec = QStringLiteral("/usr/bin/tool --flag");
    item.name = QStringLiteral("Tool");
    // Hidden and NoDisplay keep the new record's false.
    item.autostartEnabled = true;
    return item;
}

// Exact file content for toolItem(): eleven lines joined by ten line feeds, with none after
// Categories=. Adding a final line feed here would make the comparisons fail.
const QByteArray kToolEntry = "[Desktop Entry]\n"
                              "Type=Application\n"
                              "Exec=/usr/bin/tool --flag\n"
                              "Icon=\n"
                              "Hidden=false\n"
                              "NoDisplay=false\n"
                              "X-GNOME-Autostart-enabled=true\n"
                              "Name=Tool\n"
                              "Comment=\n"
                              "MimeType=\n"
                              "Categories=";

QString home()
{
    return QDir::homePath();
}

QString autostartEntry(const QString &name)
{
    // The name goes into the path unchanged, so this suits plain names only; a name with a slash
    // would point into a subdirectory.
    return home() + QStringLiteral("/.config/autostart/") + name + QStringLiteral(".desktop");
}

// Writes the record as a desktop shortcut or as an autostart entry.
bool addEntry(bool shortcut, const DesktopStartupAppItem &item)
{
    return shortcut ? CommonLinuxDesktopOperation::addShortcutToDesktop(item)
                    : CommonLinuxDesktopOperation::addAutoStartupProgram(item);
}

void writeUserDirs(const QByteArray &content)
{
    // A failing QVERIFY returns from this helper only. The test is marked as failed, but its
    // caller still runs on with no file or an old one.
    QVERIFY(BrivonTest::writeFile(home() + QStringLiteral("/.config/user-dirs.dirs"), content));
}

} // namespace

// Qt Test runs each private slot as a test, except cleanup() and the slots ending in _data. Those
// fill the table for the slot whose name they extend, so the two names must be renamed together.
class TestDesktopEntry : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this after each test function and each data row, also after a failed one. The
    // whole home directory is deleted, so HOME must point to a throwaway directory before any test
    // runs. Files that tests put beside home, such as ../work, are outside its reach.
    void cleanup()
    {
        QDir(home()).removeRecursively();
        QDir().mkpath(home());
        qunsetenv("BRIVON_DESKTOP_VAR");
    }

    void newRecordIsEmpty()
    {
        // Declared without an initialiser, so the three flags below are false only if the record
        // sets them itself; plain bool members would hold indeterminate values.
        DesktopStartupAppItem item;
        QVERIFY(item.exec.isEmpty() && item.name.isEmpty() && item.comment.isEmpty());
        QVERIFY(item.icon.isEmpty() && item.genericName.isEmpty() && item.categories.isEmpty());
        QVERIFY(item.type.isEmpty() && item.mimeType.isEmpty());
        QVERIFY(!item.hidden && !item.noDisplay && !item.autostartEnabled);
    }

    void linesOfARecord_data()
    {
        // A column of this type, and the QFETCH that reads it, compile only because of the
        // Q_DECLARE_METATYPE at the top.
        QTest::addColumn<DesktopStartupAppItem>("item");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("new record")
            << DesktopStartupAppItem()
            << QStringList { QStringLiteral("[Desktop Entry]"), QStringLiteral("Type="),
                   QStringLiteral("Exec="), QStringLiteral("Icon="), QStringLiteral("Hidden=false"),
                   QStringLiteral("NoDisplay=false"),
                   QStringLiteral("X-GNOME-Autostart-enabled=false"), QStringLiteral("Name="),
                   QStringLiteral("Comment="), QStringLiteral("MimeType="),
                   QStringLiteral("Categories=") };
        DesktopStartupAppItem item;
        item.exec = QStringLiteral("e %u");
        item.name = QStringLiteral("Näme");
        item.comment = QStringLiteral("c");
        item.icon = QStringLiteral("i");
        // Has no line of its own in the output. Since the whole list is compared, a GenericName=
        // line would show up as a twelfth entry and fail the row.
        item.genericName = QStringLiteral("never written");
        item.categories = QStringLiteral("Utility;System;");
        item.type = QStringLiteral("Link");
        item.hidden = true;
        item.noDisplay = true;
        // Left false so that this flag differs from the two true ones, which exposes a mix-up
        // between the three lines. The true case is covered by kToolEntry.
        item.autostartEnabled = false;
        item.mimeType = QStringLiteral("text/plain;");
        QTest::newRow("every field in its line")
            << item
            << QStringList { QStringLiteral("[Desktop Entry]"), QStringLiteral("Type=Link"),
                   QStringLiteral("Exec=e %u"), QStringLiteral("Icon=i"),
                   QStringLiteral("Hidden=true"), QStringLiteral("NoDisplay=true"),
                   QStringLiteral("X-GNOME-Autostart-enabled=false"), QStringLiteral("Name=Näme"),
                   QStringLiteral("Comment=c"), QStringLiteral("MimeType=text/plain;"),
                   QStringLiteral("Categories=Utility;System;") };
    }

    void linesOfARecord()
    {
        // QFETCH makes a non-const local copy, which the call below needs because toStringList()
        // is not const.
        QFETCH(DesktopStartupAppItem, item);
        QFETCH(QStringList, lines);
        QCOMPARE(item.toStringList(), lines);
    }

    void writtenFileIsTheElevenLines()
    {
        const QString path = home() + QStringLiteral("/Tool.desktop");
        QVERIFY(CommonLinuxDesktopOperation::writeDesktopFile(path, toolItem()));
        QCOMPARE(BrivonTest::readFile(path), kToolEntry);
        // The mode comes from two steps. The write alone leaves 0666, as
        // failingChmodLeavesTheWriteTrue() shows; a+x turns that into 0777 and o-w takes away the
        // write bit for others, giving 0775. The numbers hold only under a umask that masks
        // nothing out of 0666.
        QCOMPARE(modeOf(path), 0775);

        DesktopStartupAppItem item = toolItem();
        item.name = QStringLiteral("Wérkzeug");
        QVERIFY(CommonLinuxDesktopOperation::writeDesktopFile(path, item));
        // The file holds UTF-8, so the one character é is the two bytes C3 A9. The r after \xa9 is
        // no hex digit and so ends the escape; a letter from a to f there would be swallowed by
        // it.
        QCOMPARE(BrivonTest::readFile(path),
            QByteArray(kToolEntry).replace("Name=Tool", "Name=W\xc3\xa9rkzeug"));
    }

    void relativeNameIsWrittenAndChangedInProgramDirectory()
    {
        const QString name = QStringLiteral("brivon-relative-entry.desktop");
        const QString inProgramDir
            = QCoreApplication::applicationDirPath() + QLatin1Char('/') + name;
        const QString workDir = QDir::cleanPath(home() + QStringLiteral("/../work"));
        const QString inWorkDir = workDir + QLatin1Char('/') + name;
        // A decoy with the same name in the working directory. If the writer or its chmod resolved
        // the relative name there, this file's content or mode would change.
        QVERIFY(BrivonTest::writeFile(inWorkDir, "unrelated"));
        // Starts the decoy at 0644 so that a stray chmod is visible: a+x,o-w would turn it into
        // 0755.
        QVERIFY(QFile::setPermissions(
            inWorkDir, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
        // Declared outside the block so that the result is checked only after the scope of the
        // directory change has ended.
        bool written = false;
        {
            CurrentDir cwd(workDir);
            QVERIFY(cwd.ok());
            written = CommonLinuxDesktopOperation::writeDesktopFile(name, toolItem());
        }
        // Content and mode are collected and the file is deleted before any check. A failing
        // QVERIFY returns at once, and cleanup() does not reach the program directory, so checking
        // first could leave the entry behind.
        const QByteArray content = BrivonTest::readFile(inProgramDir);
        const int mode = modeOf(inProgramDir);
        QFile::remove(inProgramDir);

        QVERIFY(written);
        QCOMPARE(content, kToolEntry);
        QCOMPARE(mode, 0775);
        QCOMPARE(modeOf(inWorkDir), 0644);
        QCOMPARE(BrivonTest::readFile(inWorkDir), QByteArray("unrelated"));
    }

    void failingChmodLeavesTheWriteTrue()
    {
        const QString path = home() + QStringLiteral("/Tool.desktop");
        // The fake chmod exits with 1 and changes nothing, so the write must report success by
        // itself even though the mode change failed.
        BrivonTest::FakeToolRecorder chmod(QStringLiteral("chmod"), "exit 1");
        QVERIFY(CommonLinuxDesktopOperation::writeDesktopFile(path, toolItem()));
        const QStringList arguments = chmod.arguments();
        QVERIFY(arguments.contains(QStringLiteral("a+x,o-w")));
        // The path comes last, after the mode, as chmod expects its operands.
        QCOMPARE(arguments.constLast(), path);
        QCOMPARE(BrivonTest::readFile(path), kToolEntry);
        // Only the write's own mode is left.
        QCOMPARE(modeOf(path), 0666);
    }

    void writeIntoMissingDirectoryFails()
    {
        // Records whether chmod is started at all: after a failed write there is no file whose
        // mode could be changed.
        BrivonTest::FakeToolRecorder chmod(QStringLiteral("chmod"));
        const QString dir = home() + QStringLiteral("/no-such-dir");
        QVERIFY(!CommonLinuxDesktopOperation::writeDesktopFile(
            dir + QStringLiteral("/Tool.desktop"), toolItem()));
        // writeDesktopFile() does not make missing directories. Adding an autostart entry or a
        // shortcut does, as the tests for those show.
        QVERIFY(!QFileInfo::exists(dir));
        QVERIFY(!chmod.anyRun());
    }

    void autostartInHomeWithoutConfig()
    {
        // Confirms the starting point. With .config already there, the test would no longer show
        // that both directory levels are made.
        QVERIFY(!QFileInfo::exists(home() + QStringLiteral("/.config")));
        QVERIFY(CommonLinuxDesktopOperation::addAutoStartupProgram(toolItem()));
        QVERIFY(QFileInfo(home() + QStringLiteral("/.config/autostart")).isDir());
        QCOMPARE(BrivonTest::readFile(autostartEntry(QStringLiteral("Tool"))), kToolEntry);
        QCOMPARE(modeOf(autostartEntry(QStringLiteral("Tool"))), 0775);
    }

    void addIsRemove_data()
    {
        QTest::addColumn<bool>("removeByRecord");
        QTest::newRow("remove by name") << false;
        QTest::newRow("remove by record") << true;
    }

    void addIsRemove()
    {
        QFETCH(bool, removeByRecord);
        QVERIFY(!CommonLinuxDesktopOperation::isAutoStartupProgram(QStringLiteral("Tool")));
        QVERIFY(CommonLinuxDesktopOperation::addAutoStartupProgram(toolItem()));
        QVERIFY(CommonLinuxDesktopOperation::isAutoStartupProgram(QStringLiteral("Tool")));
        // Asked while Tool.desktop exists, so the answer is about letter case and not about an
        // empty directory. It relies on a file system that tells Tool from tool.
        QVERIFY(!CommonLinuxDesktopOperation::isAutoStartupProgram(QStringLiteral("tool")));
        // Removal returns nothing, so its effect is read back afterwards, both through the lookup
        // and from the file itself.
        if (removeByRecord)
            CommonLinuxDesktopOperation::removeAutoStartupProgram(toolItem());
        else
            CommonLinuxDesktopOperation::removeAutoStartupProgram(QStringLiteral("Tool"));
        QVERIFY(!CommonLinuxDesktopOperation::isAutoStartupProgram(QStringLiteral("Tool")));
        QVERIFY(!QFileInfo::exists(autostartEntry(QStringLiteral("Tool"))));
        // Removing what is not there is quietly nothing.
        CommonLinuxDesktopOperation::removeAutoStartupProgram(QStringLiteral("Tool"));
        QVERIFY(QFileInfo(home() + QStringLiteral("/.config/autostart")).isDir());
    }

    void addOverwritesExistingEntry()
    {
        QVERIFY(BrivonTest::writeFile(autostartEntry(QStringLiteral("Tool")),
            "[Desktop Entry]\nExec=old and much longer than the new one\n"));
        QVERIFY(CommonLinuxDesktopOperation::addAutoStartupProgram(toolItem()));
        // Comparing the whole file fails both when the old Exec line survives and when the new
        // entry is merely appended to it.
        QCOMPARE(BrivonTest::readFile(autostartEntry(QStringLiteral("Tool"))), kToolEntry);
    }

    void absoluteNameIsTestedAsIs()
    {
        const QString elsewhere = QDir::cleanPath(home() + QStringLiteral("/../elsewhere"));
        // An absolute name is used as a path with .desktop added, so asking for elsewhere/Tool
        // must find this file, although it lies outside the autostart directory.
        QVERIFY(BrivonTest::writeFile(elsewhere + QStringLiteral("/Tool.desktop"), "x"));
        QVERIFY(
            CommonLinuxDesktopOperation::isAutoStartupProgram(elsewhere + QStringLiteral("/Tool")));
        // From here on a real Tool entry exists in autostart. The name /Tool must still be looked
        // up as /Tool.desktop in the root directory; joining it to the autostart directory would
        // find the entry and wrongly answer true.
        QVERIFY(CommonLinuxDesktopOperation::addAutoStartupProgram(toolItem()));
        QVERIFY(!CommonLinuxDesktopOperation::isAutoStartupProgram(
            elsewhere + QStringLiteral("/Other")));
        QVERIFY(!CommonLinuxDesktopOperation::isAutoStartupProgram(QStringLiteral("/Tool")));
    }

    void nameWithSlashIsRefused_data()
    {
        QTest::addColumn<bool>("shortcut");
        QTest::addColumn<bool>("subdirectoryThere");
        // With the subdirectory present, sub/Tool would be a writable path such as
        // autostart/sub/Tool.desktop, so only a check of the name can refuse it. Without it, a
        // plain write would fail anyway, and those rows look at which directories are left
        // instead.
        QTest::newRow("autostart") << false << true;
        QTest::newRow("desktop shortcut") << true << true;
        QTest::newRow("autostart, home without .config") << false << false;
        QTest::newRow("desktop shortcut, no Desktop folder") << true << false;
    }

    void nameWithSlashIsRefused()
    {
        QFETCH(bool, shortcut);
        QFETCH(bool, subdirectoryThere);
        const QString dir = shortcut ? home() + QStringLiteral("/Desktop")
                                     : home() + QStringLiteral("/.config/autostart");
        // Even where the directory the name leads into exists.
        if (subdirectoryThere) {
            QVERIFY(QDir().mkpath(dir + QStringLiteral("/sub")));
            QVERIFY(QDir().mkpath(home() + QStringLiteral("/.config")));
        }
        DesktopStartupAppItem item = toolItem();
        item.name = QStringLiteral("sub/Tool");
        BrivonTest::FakeToolRecorder chmod(QStringLiteral("chmod"));
        QVERIFY(!addEntry(shortcut, item));
        // The refusal has to come before chmod is started, not only show in the return value.
        QVERIFY(!chmod.anyRun());
        if (subdirectoryThere) {
            QVERIFY(QDir(dir + QStringLiteral("/sub")).isEmpty());
        } else {
            // Only the write fails: the directories are made first, as for any name.
            QVERIFY(QFileInfo(dir).isDir());
            QVERIFY(QDir(dir).isEmpty());
        }
    }

    void textWithControlCharacterIsRefused_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("shortcut");
        // Written as it is, this comment would give the lines Comment=Helps and Exec=/bin/sh -c
        // evil, so one text field would add a second Exec key to the entry.
        QTest::newRow("line feed in comment, second Exec")
            << "comment"
            << "Helps\nExec=/bin/sh -c evil" << false;
        QTest::newRow("line feed in comment, shortcut") << "comment"
                                                        << "Helps\nExec=/bin/sh -c evil" << true;
        QTest::newRow("carriage return in exec") << "exec"
                                                 << "/usr/bin/tool\r--x" << false;
        QTest::newRow("tab in name") << "name"
                                     << "To\tol" << false;
        // Put together from parts because a string converted from a plain char literal would end
        // at the NUL and reach the test as just "a".
        QTest::newRow("NUL in icon")
            << "icon" << QStringLiteral("a") + QChar(0) + QStringLiteral("b") << false;
        QTest::newRow("escape in categories") << "categories"
                                              << "Utility;\x1b[2J" << false;
        QTest::newRow("DEL in type") << "type"
                                     << "Application\x7f" << false;
        // 0x85 lies in the C1 range, 0x80 to 0x9F. It is given as a QChar because a lone \x85 byte
        // in a char literal is not valid UTF-8 and would not arrive as that character.
        QTest::newRow("C1 control in mime type")
            << "mimeType" << QStringLiteral("text/plain") + QChar(0x85) << false;
    }
    void textWithControlCharacterIsRefused()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(bool, shortcut);
        DesktopStartupAppItem item = toolItem();
        // Picks the member to spoil by its name in the row. Any name not listed ends up at
        // mimeType, so a row for a further field needs its own branch here.
        QString *target = field == "comment" ? &item.comment
            : field == "exec"                ? &item.exec
            : field == "name"                ? &item.name
            : field == "icon"                ? &item.icon
            : field == "categories"          ? &item.categories
            : field == "type"                ? &item.type
                                             : &item.mimeType;
        *target = text;
        BrivonTest::FakeToolRecorder chmod(QStringLiteral("chmod"));
        const QString path = home() + QStringLiteral("/Tool.desktop");
        // The same record goes through the direct write and then through the add operation, so
        // both ways in are shown to refuse it.
        QVERIFY(!CommonLinuxDesktopOperation::writeDesktopFile(path, item));
        QVERIFY(!QFileInfo::exists(path));
        QVERIFY(!addEntry(shortcut, item));
        QVERIFY(!chmod.anyRun());
        QVERIFY(!CommonLinuxDesktopOperation::isAutoStartupProgram(item.name));
        const QString desktop = home() + QStringLiteral("/Desktop");
        // Both outcomes are accepted, because adding may make the directory before the write is
        // refused; what counts is that no entry lies in it.
        QVERIFY(!QDir(desktop).exists() || QDir(desktop).isEmpty());
    }

    void desktopPath_data()
    {
        QTest::addColumn<bool>("haveFile");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("expected"); // "~" stands for the home directory

        // Only a missing file leads to the default ~/Desktop. A file that exists but has no usable
        // key gives an empty path, as the rows for the commented key, the absent key and the empty
        // file show.
        QTest::newRow("no user-dirs file") << false << QByteArray() << QStringLiteral("~/Desktop");
        QTest::newRow("usual line")
            << true << QByteArray("XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n")
            << QStringLiteral("~/Schreibtisch");
        QTest::newRow("generated file")
            << true
            << QByteArray("# This file is written by xdg-user-dirs-update\n"
                          "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n"
                          "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n")
            << QStringLiteral("~/Bureau");
        QTest::newRow("key only behind #")
            << true << QByteArray("#XDG_DESKTOP_DIR=\"$HOME/Desk\"\n") << QString();
        QTest::newRow("no key") << true << QByteArray("XDG_MUSIC_DIR=\"$HOME/Music\"\n")
                                << QString();
        QTest::newRow("empty file") << true << QByteArray() << QString();
        // Covers two liberties at once: the key matches in any letter case, and blanks around the
        // equals sign are skipped. A shell reading the same line would not take it as an
        // assignment.
        QTest::newRow("lower-case key")
            << true << QByteArray("xdg_desktop_dir = \"$HOME/Desk\"\n") << QStringLiteral("~/Desk");
        QTest::newRow("first matching line wins")
            << true << QByteArray("XDG_DESKTOP_DIR=\"$HOME/One\"\nXDG_DESKTOP_DIR=\"$HOME/Two\"\n")
            << QStringLiteral("~/One");
        // An unset variable becomes nothing and the rest of the path stays, so
        // ${BRIVON_UNSET_VAR}/Desk yields /Desk. The variable must not be set in the environment
        // of the test run.
        QTest::newRow("unset variable in braces")
            << true << QByteArray("XDG_DESKTOP_DIR=\"${BRIVON_UNSET_VAR}/Desk\"\n")
            << QStringLiteral("/Desk");
        QTest::newRow("set variable")
            << true << QByteArray("XDG_DESKTOP_DIR=\"$BRIVON_DESKTOP_VAR/x\"\n")
            << QStringLiteral("/srv/desk/x");
        // Variables are replaced inside single quotes too, where a shell would keep ${HOME} as
        // literal text.
        QTest::newRow("home in braces, single quotes")
            << true << QByteArray("XDG_DESKTOP_DIR='${HOME}/Desk'\n") << QStringLiteral("~/Desk");
        QTest::newRow("leading tilde")
            << true << QByteArray("XDG_DESKTOP_DIR=~/Desk\n") << QStringLiteral("~/Desk");
        QTest::newRow("absolute path") << true << QByteArray("XDG_DESKTOP_DIR=\"/data/desk\"\n")
                                       << QStringLiteral("/data/desk");
    }

    void desktopPath()
    {
        QFETCH(bool, haveFile);
        QFETCH(QByteArray, content);
        QFETCH(QString, expected);
        // Set for every row, though only the "set variable" row uses it: $BRIVON_DESKTOP_VAR/x
        // becomes /srv/desk/x. cleanup() unsets it again.
        qputenv("BRIVON_DESKTOP_VAR", "/srv/desk");
        if (haveFile)
            writeUserDirs(content);
        // Home is known only at run time, so rows write it as ~. Just the first character is
        // replaced: ~/Desk becomes the home path followed by /Desk.
        if (expected.startsWith(QLatin1Char('~')))
            expected.replace(0, 1, home());
        QCOMPARE(CommonLinuxDesktopOperation::getDesktopPath(), expected);
        // Looked up, not made; ComputerInfo's lookup is the same one, but it also
        // wants the directory to exist.
        if (!expected.isEmpty()) {
            // Rows with paths outside home, such as /data/desk, need a machine on which those
            // directories do not exist.
            QVERIFY(!QFileInfo::exists(expected));
            QCOMPARE(ComputerInfo::getDesktopPath(), QString());
        }
        // Only paths below home are created for the second half of the check, so nothing is made
        // elsewhere on the machine. An empty expected path does not pass this test either.
        if (expected.startsWith(home())) {
            QVERIFY(QDir().mkpath(expected));
            QCOMPARE(ComputerInfo::getDesktopPath(), expected);
        }
    }

    // The cases on which xdg-user-dir, which sources the file in a shell, and the
    // line-based lookup agree (a missing key or a lower-case one differ on purpose).
    void desktopPathAgreesWithXdgUserDir_data()
    {
        QTest::addColumn<bool>("haveFile");
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("no user-dirs file") << false << QByteArray();
        QTest::newRow("usual line")
            << true << QByteArray("XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n");
        // The adjacent literals join into "${HOME}/My Desk", so this row also covers a blank
        // inside the quoted path.
        QTest::newRow("braces and other keys")
            << true
            << QByteArray("# comment\nXDG_MUSIC_DIR=\"$HOME/Music\"\nXDG_DESKTOP_DIR=\"${HOME}/My "
                          "Desk\"\n");
        QTest::newRow("absolute") << true << QByteArray("XDG_DESKTOP_DIR=\"/data/desk\"\n");
        QTest::newRow("set variable")
            << true << QByteArray("XDG_DESKTOP_DIR=\"$BRIVON_DESKTOP_VAR/x\"\n");
    }

    void desktopPathAgreesWithXdgUserDir()
    {
        QFETCH(bool, haveFile);
        QFETCH(QByteArray, content);
        qputenv("BRIVON_DESKTOP_VAR", "/srv/desk");
        if (haveFile)
            writeUserDirs(content);
        // Starts at -1 so that a run which never sets an exit code cannot pass for success. The
        // xdg-user-dir program has to be installed for this test.
        int rc = -1;
        const QByteArray real = BrivonTest::runChild(
            QStringLiteral("xdg-user-dir"), { QStringLiteral("DESKTOP") }, &rc);
        QCOMPARE(rc, 0);
        // The tool ends its output with a line feed, which trimmed() removes before the
        // comparison.
        QCOMPARE(
            CommonLinuxDesktopOperation::getDesktopPath(), QString::fromLocal8Bit(real).trimmed());
    }

    void shortcutAddAndRemove_data()
    {
        QTest::addColumn<QByteArray>("userDirs");
        QTest::addColumn<QString>("desktopDir");
        QTest::addColumn<bool>("removeByRecord");
        QTest::newRow("default Desktop, remove by name")
            << QByteArray() << QStringLiteral("Desktop") << false;
        QTest::newRow("default Desktop, remove by record")
            << QByteArray() << QStringLiteral("Desktop") << true;
        // Neither a nor a/Schreibtisch exists beforehand, so adding the shortcut must create more
        // than one directory level.
        QTest::newRow("localised folder, deep")
            << QByteArray("XDG_DESKTOP_DIR=\"$HOME/a/Schreibtisch\"\n")
            << QStringLiteral("a/Schreibtisch") << false;
    }

    void shortcutAddAndRemove()
    {
        QFETCH(QByteArray, userDirs);
        QFETCH(QString, desktopDir);
        QFETCH(bool, removeByRecord);
        // Here an empty value means that no user-dirs file is written, which selects the default
        // Desktop. It cannot stand for an empty file, which gives an empty path instead.
        if (!userDirs.isEmpty())
            writeUserDirs(userDirs);
        const QString dir = home() + QLatin1Char('/') + desktopDir;
        const QString shortcut = dir + QStringLiteral("/Tool.desktop");
        // The folder must be missing at first, or the isDir() check after adding would prove
        // nothing.
        QVERIFY(!QFileInfo::exists(dir));

        QVERIFY(CommonLinuxDesktopOperation::addShortcutToDesktop(toolItem()));
        QVERIFY(QFileInfo(dir).isDir());
        QCOMPARE(BrivonTest::readFile(shortcut), kToolEntry);
        QCOMPARE(modeOf(shortcut), 0775);

        if (removeByRecord)
            CommonLinuxDesktopOperation::removeShortcutFromDesktop(toolItem());
        else
            CommonLinuxDesktopOperation::removeShortcutFromDesktop(QStringLiteral("Tool"));
        QVERIFY(!QFileInfo::exists(shortcut));
        QVERIFY(QFileInfo(dir).isDir());
        // The entry is already gone; a second removal has to pass quietly.
        CommonLinuxDesktopOperation::removeShortcutFromDesktop(QStringLiteral("Tool"));
    }

    void emptyLookupWritesAndRemovesNothing()
    {
        // A file without the desktop key makes the lookup return an empty path, the condition the
        // rest of this test depends on.
        writeUserDirs("XDG_MUSIC_DIR=\"$HOME/Music\"\n");
        QCOMPARE(CommonLinuxDesktopOperation::getDesktopPath(), QString());

        DesktopStartupAppItem item = toolItem();
        item.name = QStringLiteral("brivon-empty-lookup-check");
        // Where the entry would land if the empty directory were simply joined with a slash and
        // the name: in the root directory.
        const QString atRoot = QStringLiteral("/brivon-empty-lookup-check.desktop");
        QVERIFY(!QFileInfo::exists(atRoot));
        BrivonTest::FakeToolRecorder chmod(QStringLiteral("chmod"));
        const bool written = CommonLinuxDesktopOperation::addShortcutToDesktop(item);
        // Deletes a wrongly written file before the checks, since a failing QVERIFY would return
        // and leave it in the root directory, where cleanup() does not look.
        if (QFileInfo::exists(atRoot))
            QFile::remove(atRoot);
        QVERIFY(!written);
        QVERIFY(!chmod.anyRun());

        // A name that, put after the empty directory, names a real file: it must stay.
        const QString victim = QDir::cleanPath(home() + QStringLiteral("/../victim.desktop"));
        QVERIFY(BrivonTest::writeFile(victim, "keep"));
        QVERIFY(victim.startsWith(QLatin1Char('/')));
        // Turns the path into the matching name by dropping the leading slash and the eight
        // characters of .desktop. For /tmp/t/victim.desktop that gives tmp/t/victim, and an empty
        // directory plus slash, name and suffix leads back to the very same file.
        const QString name = victim.mid(1).chopped(QStringLiteral(".desktop").size());
        CommonLinuxDesktopOperation::removeShortcutFromDesktop(name);
        item.name = name;
        // The overload that takes a record is tried with the same name, so both ways of removing
        // are shown to leave the file alone.
        CommonLinuxDesktopOperation::removeShortcutFromDesktop(item);
        QCOMPARE(BrivonTest::readFile(victim), QByteArray("keep"));
    }

    // desktop-file-validate accepts the fixed eleven-line form as it is: empty
    // Icon=, Comment=, MimeType= and Categories= values, Hidden= and NoDisplay=
    // always present and no line feed after the last line draw no error from it.
    // Any error it reports therefore comes from the record's values or the writer.
    void autostartEntryPassesDesktopFileValidate_data()
    {
        QTest::addColumn<DesktopStartupAppItem>("item");
        QTest::newRow("empty texts") << toolItem();
        // Keeps the type, command and name of toolItem() and fills in the texts that are empty
        // there, so the two rows cover the form with and without values.
        DesktopStartupAppItem full = toolItem();
        full.icon = QStringLiteral("utilities-terminal");
        full.comment = QStringLiteral("Ein Werkzeug für alles");
        full.mimeType = QStringLiteral("text/plain;application/x-tool;");
        full.categories = QStringLiteral("Utility;System;");
        full.noDisplay = true;
        QTest::newRow("all texts set") << full;
    }

    void autostartEntryPassesDesktopFileValidate()
    {
        QFETCH(DesktopStartupAppItem, item);
        QVERIFY(CommonLinuxDesktopOperation::addAutoStartupProgram(item));
        int rc = -1;
        // The path is rebuilt from the record's name, so rows need names without a slash.
        const QByteArray report = BrivonTest::runChild(
            QStringLiteral("desktop-file-validate"), { autostartEntry(item.name) }, &rc);
        // Checked before the exit code so that a failure prints the validator's own report. Hints
        // and warnings alone do not fail the row as long as the exit code is 0.
        QVERIFY2(!report.contains("error:"), report.constData());
        QVERIFY2(rc == 0, report.constData());
    }
};

// The class with Q_OBJECT is defined in this source file, so the moc output has to be included
// below it; without that the meta-object code would be missing at link time.
BRIVON_TEST_MAIN(TestDesktopEntry)
#include "tst_desktopentry.moc"
