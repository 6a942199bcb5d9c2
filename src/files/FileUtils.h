// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef BRIVON_FILEUTILS_H
#define BRIVON_FILEUTILS_H

/**
 * \file FileUtils.h
 * Paths, whole files, single files and directory trees.
 */

#include "brivon_usr_behavior_export.h"

#include <QByteArray>
#include <QFileInfo>
#include <QObject>
#include <QString>
#include <QStringList>

/** File name of the product's package database. */
static const QString BRIVON_APPDB_FILE_NAME = QStringLiteral("brivon-packages.xml");
/** File name of the product's built-in package database. */
static const QString BRIVON_BUILDIN_APPDB_FILE_NAME = QStringLiteral("brivon-packages-builtin.xml");
/** File name of the product's application classes. */
static const QString BRIVON_APPCLASS_FILE_NAME = QStringLiteral("brivon-app-class.xml");

/**
 * Static file and directory operations.
 *
 * Most operations resolve their names with getFullPath(): a relative name is taken
 * relative to the directory of the running program's executable (not the current
 * directory), and one trailing separator is dropped from an absolute name.
 * Failures show only in the results; nothing is logged.
 */
class BRIVON_USR_BEHAVIOR_EXPORT FileUtils : public QObject
{
    Q_OBJECT

public:
    /** Makes an object without state; every operation is static. */
    FileUtils();

    // Paths and existence.
    /** \return the directory of the running program's executable, symbolic links resolved. */
    static QString getAppInstancePath();
    /**
     * The path rule of this class.
     * \param name a file name.
     * \return an absolute name without one trailing separator ("/" alone gives an
     *         empty string); a relative name joined to getAppInstancePath().
     */
    static QString getFullPath(const QString &name);
    /**
     * \param path a path, not resolved.
     * \return true unless the path is relative.
     */
    static bool isAbsolute(const QString &path);
    /**
     * \param path a name, resolved with getFullPath().
     * \return true when a file, directory or other entry exists there (a dangling link gives
     * false).
     */
    static bool existsFullPath(const QString &path);
    /**
     * The same as existsFullPath() after resolving once more; also callable through
     * the meta-object system.
     * \param fileName a name, resolved with getFullPath().
     * \return true when something exists there.
     */
    Q_INVOKABLE static bool exists(const QString &fileName);

    // Directories.
    /**
     * Makes one directory level; its parent must exist.
     * \param dir the directory, resolved with getFullPath().
     * \return true when it was made or anything (also a plain file) exists there;
     *         false for an empty name or a missing parent.
     */
    static bool makeDir(const QString &dir);
    /**
     * Makes a directory with all missing parents.
     * \param dir the directory, resolved with getFullPath().
     * \return true when it was made or anything (also a plain file) exists there.
     */
    static bool makePath(const QString &dir);

    // Whole files as text or bytes.
    /**
     * Appends a file's lines, without their line ends, to a list, reading in the
     * locale's encoding. The list is not cleared first.
     * \param name the file, resolved with getFullPath().
     * \param lines the list to append to.
     * \return false, leaving the list alone, when the file is missing or unreadable.
     */
    static bool readAllText(const QString &name, QStringList &lines);
    /**
     * \param name the file, resolved with getFullPath().
     * \return the whole file as UTF-8 text; empty when it is missing or unreadable.
     */
    static QString readAllText(const QString &name);
    /**
     * \param path the file, used as given.
     * \return the whole file as UTF-8 text; empty when it cannot be opened.
     */
    static QString readAllTextFullPath(const QString &path);
    /**
     * \param name the file, resolved with getFullPath().
     * \return all its bytes; a null array when it cannot be opened.
     */
    static QByteArray readLocalFile(const QString &name);
    /**
     * Replaces a file's content with the text as UTF-8; the file has mode 0666
     * afterwards. No directory is made.
     * \param name the file, resolved with getFullPath().
     * \param text the text.
     * \return true when the whole text was written.
     */
    static bool writeText(const QString &name, const QString &text);
    /**
     * Replaces a file's content with the lines, each followed by a line feed, as
     * UTF-8; the file has mode 0666 afterwards.
     * \param name the file, resolved with getFullPath().
     * \param lines the lines.
     * \return true when everything was written.
     */
    static bool writeText(const QString &name, const QStringList &lines);
    /**
     * Replaces a file's content with the bytes; the mode is left alone.
     * \param name the file; unlike elsewhere in this class a relative name is taken
     *        relative to the current directory.
     * \param data the bytes.
     * \return true when all bytes were written.
     */
    static bool writeData(const QString &name, const QByteArray &data);
    /**
     * Writes bytes into a file, first making the directory part of the name.
     * \param data the bytes; null gives false.
     * \param name the file, resolved with getFullPath(); empty gives false.
     * \param overwrite false refuses (returns false) when the file exists.
     * \return true when the write reported no error, also when fewer bytes were
     *         written; false when refused or the file could not be opened.
     */
    static bool saveFile(const QByteArray *data, const QString &name, bool overwrite);
    /**
     * Creates a file, or keeps an existing one, and sets its length.
     * \param name the file, resolved with getFullPath().
     * \param size the length in bytes: grown with zero bytes or cut; 0 or less
     *        leaves the length as it is.
     * \param makeParent whether to make a missing parent directory first.
     * \return true on success; false for "/", a directory, or when the length
     *         could not be set (the file is then removed).
     */
    static bool createFile(const QString &name, int size, bool makeParent);

    // Single files.
    /**
     * Copies a file, replacing the target and making its directory.
     * \param source the file to copy, resolved with getFullPath().
     * \param target the copy, resolved with getFullPath().
     * \return true when copied; also true, copying nothing, when both names are
     *         the same regardless of letter case; false for a missing source.
     */
    static bool copyFile(const QString &source, const QString &target);
    /**
     * Renames or moves a file.
     * \param oldName the file, resolved with getFullPath().
     * \param newName the new name, resolved with getFullPath().
     * \return true when renamed; false when the new name exists already.
     */
    static bool renameFile(const QString &oldName, const QString &newName);
    /**
     * \param name the file, resolved with getFullPath().
     * \return true when the file is gone, also when it was missing; false for a directory.
     */
    static bool rmFile(const QString &name);
    /**
     * \param name the file, resolved with getFullPath().
     * \return its size in bytes; 0 for a missing file.
     */
    static qint64 getFileSize(const QString &name);
    /**
     * \param path the path, used as given.
     * \return true when it is a character device, such as /dev/null.
     */
    static bool isCharDevice(const QString &path);
    /**
     * \param name a file name (text only, nothing is read).
     * \return the text after the last "."; empty without a dot, for a trailing
     *         dot, or when the only dot is the first character (".profile").
     */
    static QString getFileNameExt(const QString &name);
    /**
     * Sets a file's permission bits.
     * \param path the file, used as given.
     * \param mode the bits, such as 0644.
     * \return always true, whether or not it worked.
     */
    static bool chmodToFile(const QString &path, int mode);
    /**
     * \param name the file, resolved with getFullPath().
     * \return the MD5 of its bytes as 32 lower-case hex digits; empty for a missing file.
     */
    static QString getFileMd5Sum(const QString &name);
    /**
     * Runs "ln" to make the symbolic link dir/name pointing to target (no shell).
     * Returns true when ln FAILED, false when the link was made.
     * \param target what the link points to.
     * \param dir the directory of the link.
     * \param name the link's name.
     * \return true on FAILURE (ln exited with a non-zero code), false on success.
     */
    static bool createDirLink(const QString &target, QString dir, QString name);

    // Directory trees.
    /**
     * Removes the file, or the whole directory tree, that the entry names; links
     * are removed as links, never followed. Hidden entries are not seen, so a
     * directory holding one stays (with it). Nothing is reported.
     * \param entry the file or directory.
     */
    static void delDir(QFileInfo entry);
    /**
     * delDir() of a resolved name.
     * \param path the file or directory, resolved with getFullPath().
     */
    static void rmPath(const QString &path);
    /**
     * Adds the number of files (non-directory entries) of a tree to a counter.
     * \param path the tree, or a single file (which counts 1).
     * \param counter the counter to add to.
     */
    static void fileCounter(const QString &path, int *counter);
    /**
     * \param path the tree, or a single file.
     * \return the number of files in it; 0 for a missing path.
     */
    static int fileCount(const QString &path);
    /**
     * Appends the absolute paths of the files of a tree whose suffix is one of the
     * list's entries (in any letter case). The list also serves as the name
     * patterns of the listing, so it must hold "*" to see ordinary names:
     * {"*", "txt"} collects every .txt file, {"txt"} alone collects nothing.
     * \param dir the tree; a missing one adds nothing.
     * \param suffixes the suffixes and patterns.
     * \param result the list to append to; it is not cleared.
     */
    static void enumFiles(const QString &dir, const QStringList &suffixes, QStringList &result);
    /**
     * Copies a directory tree, without its hidden files.
     * \param source the tree.
     * \param target where the copy goes; made when missing.
     * \param overwrite whether existing files are replaced.
     * \return false at once (leaving what was copied) when the target cannot be
     *         made or a file exists already (without \a overwrite) or cannot be
     *         copied; true otherwise, also for a missing or empty source.
     */
    static bool copyPath(const QString &source, const QString &target, bool overwrite);
    /**
     * \param dir the tree.
     * \return the absolute paths of all its files and directories, hidden ones
     *         included, each directory after its content and the top one last.
     */
    static QStringList getPathListInDirRecursively(const QString &dir);
    /**
     * Removes the files and links directly inside a directory, hidden ones
     * included; subdirectories stay.
     * \param dir the directory.
     * \param ignoreErrors whether to go on after a file that cannot be removed.
     * \return false at the first file that cannot be removed, unless \a ignoreErrors;
     *         true otherwise, also for a missing directory.
     */
    static bool removeFilesInDir(const QString &dir, bool ignoreErrors);
    /**
     * Removes everything below a directory, keeping the directory itself.
     * \param dir the directory; an empty name removes nothing and gives true.
     * \param ignoreErrors whether to go on after a directory that cannot be removed.
     * \return false at the first directory that cannot be removed, unless
     *         \a ignoreErrors; true otherwise.
     */
    static bool removeDirectoryInDir(const QString &dir, bool ignoreErrors);
    /**
     * \param dir the directory.
     * \return the names (not paths) of the files directly inside it, hidden ones
     *         left out; empty for a missing directory.
     */
    static QStringList getFileListInDir(const QString &dir);
};

#endif
