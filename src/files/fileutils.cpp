// SPDX-License-Identifier: LGPL-2.1-or-later
#include "FileUtils.h"
#include "fdwrite_p.h"
#include "quietfile_p.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <fcntl.h>

using BrivonPrivate::openNamed;

FileUtils::FileUtils() : QObject(nullptr) { }

QString FileUtils::getAppInstancePath()
{
    // applicationFilePath() complains on the console without an application object.
    if (!QCoreApplication::instance())
        return QString();
    const QString program = QCoreApplication::applicationFilePath();
    if (program.isEmpty())
        return QString();
    return QFileInfo(QFileInfo(program).absolutePath()).canonicalFilePath();
}

QString FileUtils::getFullPath(const QString &name)
{
    if (QDir::isRelativePath(name))
        return getAppInstancePath() + QLatin1Char('/') + name;
    // Only one trailing separator goes: "/" becomes an empty string.
    if (name.endsWith(QLatin1Char('/')) || name.endsWith(QLatin1Char('\\')))
        return name.left(name.size() - 1);
    return name;
}

bool FileUtils::isAbsolute(const QString &path)
{
    return !QDir::isRelativePath(path);
}

bool FileUtils::existsFullPath(const QString &path)
{
    return QFileInfo::exists(getFullPath(path));
}

bool FileUtils::exists(const QString &fileName)
{
    // Resolves twice on purpose: callers see up to two trailing separators dropped.
    return existsFullPath(getFullPath(fileName));
}

bool FileUtils::makeDir(const QString &dir)
{
    if (dir.isEmpty())
        return false;
    const QString path = getFullPath(dir);
    if (QFileInfo::exists(path))
        return true;
    // The root resolves to an empty path, which QDir would complain about.
    return !path.isEmpty() && QDir().mkdir(path);
}

bool FileUtils::makePath(const QString &dir)
{
    const QString path = getFullPath(dir);
    if (QFileInfo::exists(path))
        return true;
    return !path.isEmpty() && QDir().mkpath(path);
}

bool FileUtils::readAllText(const QString &name, QStringList &lines)
{
    const QString path = getFullPath(name);
    if (!QFileInfo::exists(path))
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // The locale's codec (the stream's default); lines accumulate in the caller's list.
    QTextStream in(&file);
    QString line;
    while (in.readLineInto(&line))
        lines.append(line);
    file.close();
    return true;
}

QString FileUtils::readAllText(const QString &name)
{
    const QString path = getFullPath(name);
    if (!QFileInfo::exists(path))
        return QString();
    return readAllTextFullPath(path);
}

QString FileUtils::readAllTextFullPath(const QString &path)
{
    QFile file(path);
    if (!openNamed(file, QIODevice::ReadOnly))
        return QString();
    QTextStream in(&file);
    in.setCodec("UTF-8");
    const QString text = in.readAll();
    file.close();
    return text;
}

QByteArray FileUtils::readLocalFile(const QString &name)
{
    QFile file(getFullPath(name));
    if (!openNamed(file, QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

namespace {

// Text files of the library are shared between users: mode 0666, set through the
// descriptor. Each step is checked, so that a full disk or a failed close is
// reported, never a truncated file as success.
bool writeUtf8File(const QString &path, const QString &text)
{
    return BrivonPrivate::writeWholeFile(
        QFile::encodeName(path), text.toUtf8(), O_RDWR | O_CREAT | O_TRUNC, 0666, 0666);
}

bool writeBytes(const QString &path, const QByteArray &data)
{
    return BrivonPrivate::writeWholeFile(
        QFile::encodeName(path), data, O_WRONLY | O_CREAT | O_TRUNC, 0666, -1);
}

} // namespace

bool FileUtils::writeText(const QString &name, const QString &text)
{
    return writeUtf8File(getFullPath(name), text);
}

bool FileUtils::writeText(const QString &name, const QStringList &lines)
{
    QString text;
    for (const QString &line : lines) {
        text += line;
        text += QLatin1Char('\n');
    }
    return writeUtf8File(getFullPath(name), text);
}

bool FileUtils::writeData(const QString &name, const QByteArray &data)
{
    // Unlike the rest of the class, relative to the working directory.
    return writeBytes(QFileInfo(name).absoluteFilePath(), data);
}

bool FileUtils::saveFile(const QByteArray *data, const QString &name, bool overwrite)
{
    if (!data || name.isEmpty())
        return false;
    const int slash = name.lastIndexOf(QLatin1Char('/'));
    if (slash > 0)
        makePath(name.left(slash));
    const QString path = getFullPath(name);
    if (!overwrite && QFile::exists(path))
        return false;
    // A short write is a failed write (a full disk): it is reported, not taken for saved.
    return writeBytes(path, *data);
}

bool FileUtils::createFile(const QString &name, int size, bool makeParent)
{
    const QString path = getFullPath(name);
    if (path.isEmpty() || QFileInfo(path).isDir())
        return false;
    if (makeParent) {
        const QString parent = QFileInfo(path).absolutePath();
        if (!QFileInfo::exists(parent))
            makePath(parent);
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    if (size > 0 && !file.resize(size)) {
        file.close();
        if (QFile::exists(path))
            QFile::remove(path);
        return false;
    }
    file.close();
    return true;
}
