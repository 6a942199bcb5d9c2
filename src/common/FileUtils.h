#ifndef BRIVON_FILEUTILS_H
#define BRIVON_FILEUTILS_H

#include "brivon_usr_behavior_export.h"

#include <QByteArray>
#include <QFileInfo>
#include <QObject>
#include <QString>
#include <QStringList>

// File names of the product's package database.
static const QString BRIVON_APPDB_FILE_NAME = QStringLiteral("brivon-packages.xml");
static const QString BRIVON_BUILDIN_APPDB_FILE_NAME = QStringLiteral("brivon-packages-builtin.xml");
static const QString BRIVON_APPCLASS_FILE_NAME = QStringLiteral("brivon-app-class.xml");

// Static file and directory operations.
//
// Most operations resolve their names with getFullPath(): a relative name is taken
// relative to the directory of the running program's executable, and one trailing
// separator is dropped from an absolute name. Failures show only in the results.
class BRIVON_USR_BEHAVIOR_EXPORT FileUtils : public QObject
{
    Q_OBJECT

public:
    FileUtils();

    // Paths and existence.
    static QString getAppInstancePath();
    static QString getFullPath(const QString &name);
    static bool isAbsolute(const QString &path);
    static bool existsFullPath(const QString &path);
    Q_INVOKABLE static bool exists(const QString &fileName);

    // Directories.
    static bool makeDir(const QString &dir);
    static bool makePath(const QString &dir);

    // Whole files as text or bytes.
    static bool readAllText(const QString &name, QStringList &lines);
    static QString readAllText(const QString &name);
    static QString readAllTextFullPath(const QString &path);
    static QByteArray readLocalFile(const QString &name);
    static bool writeText(const QString &name, const QString &text);
    static bool writeText(const QString &name, const QStringList &lines);
    static bool writeData(const QString &name, const QByteArray &data);
    static bool saveFile(const QByteArray *data, const QString &name, bool overwrite);
    static bool createFile(const QString &name, int size, bool makeParent);

    // Single files.
    static bool copyFile(const QString &source, const QString &target);
    static bool renameFile(const QString &oldName, const QString &newName);
    static bool rmFile(const QString &name);
    static qint64 getFileSize(const QString &name);
    static bool isCharDevice(const QString &path);
    static QString getFileNameExt(const QString &name);
    static bool chmodToFile(const QString &path, int mode);
    static QString getFileMd5Sum(const QString &name);
    // Returns true when ln FAILED, false when the link was made.
    static bool createDirLink(const QString &target, QString dir, QString name);

    // Directory trees.
    static void delDir(QFileInfo entry);
    static void rmPath(const QString &path);
    static void fileCounter(const QString &path, int *counter);
    static int fileCount(const QString &path);
    static void enumFiles(const QString &dir, const QStringList &suffixes, QStringList &result);
    static bool copyPath(const QString &source, const QString &target, bool overwrite);
    static QStringList getPathListInDirRecursively(const QString &dir);
    static bool removeFilesInDir(const QString &dir, bool ignoreErrors);
    static bool removeDirectoryInDir(const QString &dir, bool ignoreErrors);
    static QStringList getFileListInDir(const QString &dir);
};

#endif
