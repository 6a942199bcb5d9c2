// SPDX-License-Identifier: LGPL-2.1-or-later
#include "FileUtils.h"

#include "toolrun_p.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

bool FileUtils::copyFile(const QString &source, const QString &target)
{
    const QString from = getFullPath(source);
    const QString to = getFullPath(target);
    if (!QFileInfo::exists(from))
        return false;
    // Callers treat names differing only in case as the same file.
    if (from.compare(to, Qt::CaseInsensitive) == 0)
        return true;
    if (QFileInfo::exists(to))
        QFile::remove(to);
    else
        makePath(QFileInfo(to).absolutePath());
    return QFile::copy(from, to);
}

bool FileUtils::renameFile(const QString &oldName, const QString &newName)
{
    const QString from = getFullPath(oldName);
    const QString to = getFullPath(newName);
    if (!exists(oldName))
        return false;
    return QFile::rename(from, to);
}

bool FileUtils::rmFile(const QString &name)
{
    if (!exists(name))
        return true;
    // exists("/") finds the program's directory, yet "/" resolves to an empty path,
    // which QFile would complain about.
    const QString path = getFullPath(name);
    return !path.isEmpty() && QFile::remove(path);
}

qint64 FileUtils::getFileSize(const QString &name)
{
    return QFileInfo(getFullPath(name)).size();
}

bool FileUtils::isCharDevice(const QString &path)
{
    struct stat st;
    if (::stat(path.toUtf8().constData(), &st) != 0)
        return false;
    return (st.st_mode & S_IFMT) == S_IFCHR;
}

QString FileUtils::getFileNameExt(const QString &name)
{
    if (name.endsWith(QLatin1Char('.')))
        return QString();
    // A dot at position 0 alone (".profile") is no extension.
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 1)
        return QString();
    return name.mid(dot + 1);
}

bool FileUtils::chmodToFile(const QString &path, int mode)
{
    ::chmod(path.toUtf8().constData(), static_cast<mode_t>(mode));
    return true;
}

QString FileUtils::getFileMd5Sum(const QString &name)
{
    const QString path = getFullPath(name);
    if (!QFileInfo::exists(path))
        return QString();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    file.close();
    const QByteArray digest
        = QCryptographicHash::hash(readLocalFile(path), QCryptographicHash::Md5);
    return QString::fromLatin1(digest.toHex());
}

bool FileUtils::createDirLink(const QString &target, QString dir, QString name)
{
    const QString linkPath = QStringLiteral("%1/%2").arg(dir, name);
    // ln gets target and link path as arguments of their own, whatever they hold;
    // "--" keeps a name that starts with "-" from being read as an option.
    int exitCode = 0;
    if (!BrivonPrivate::runProgram(QStringLiteral("ln"),
            { QStringLiteral("-nsf"), QStringLiteral("--"), target, linkPath }, &exitCode))
        return false;
    // 126 or 127 mean that ln itself could not be started; that, like a link that
    // was made, gives false. Callers read true as "ln failed".
    return exitCode != 0 && exitCode != 126 && exitCode != 127;
}
