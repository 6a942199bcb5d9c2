// SPDX-License-Identifier: LGPL-2.1-or-later
#include "FileUtils.h"

#include "logging_p.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <cerrno>
#include <unistd.h>

namespace {

// The walks that follow links to directories do not enter a directory that is open
// further up the same walk, by its canonical path: a link leading back up cannot make
// them run for ever, while a directory met twice otherwise (a link beside it leads
// there too) is walked both times, as it stands in the tree twice.
class OpenDirectory
{
public:
    OpenDirectory(const QString &dir, QSet<QString> &open)
        : m_open(open), m_canonical(QFileInfo(dir).canonicalFilePath())
    {
        m_entered = m_canonical.isEmpty() || !m_open.contains(m_canonical);
        if (m_entered && !m_canonical.isEmpty())
            m_open.insert(m_canonical);
    }
    ~OpenDirectory()
    {
        if (m_entered && !m_canonical.isEmpty())
            m_open.remove(m_canonical);
    }
    OpenDirectory(const OpenDirectory &) = delete;
    OpenDirectory &operator=(const OpenDirectory &) = delete;

    bool entered() const { return m_entered; }

private:
    QSet<QString> &m_open;
    const QString m_canonical;
    bool m_entered = false;
};

bool isDotOrDotDot(const QFileInfo &entry)
{
    const QString name = entry.fileName();
    return name == QLatin1String(".") || name == QLatin1String("..");
}

void countFiles(const QString &path, int *counter, QSet<QString> &open)
{
    const QFileInfo info(path);
    if (!info.exists())
        return;
    if (!info.isDir()) {
        if (counter)
            ++*counter;
        return;
    }
    const OpenDirectory guard(path, open);
    if (!guard.entered())
        return;
    const QFileInfoList entries = QDir(path).entryInfoList();
    for (const QFileInfo &entry : entries) {
        if (!isDotOrDotDot(entry))
            countFiles(entry.filePath(), counter, open);
    }
}

bool copyTree(const QString &source, const QString &target, bool overwrite, QSet<QString> &open)
{
    const OpenDirectory guard(source, open);
    if (!guard.entered())
        return true;
    QDir to(target);
    if (!to.exists() && !to.mkpath(to.absolutePath()))
        return false;
    const QFileInfoList entries = QDir(source).entryInfoList();
    for (const QFileInfo &entry : entries) {
        if (isDotOrDotDot(entry))
            continue;
        const QString copy = to.filePath(entry.fileName());
        if (entry.isDir()) {
            if (!copyTree(entry.absoluteFilePath(), copy, overwrite, open))
                return false;
            continue;
        }
        if (overwrite && to.exists(entry.fileName()))
            QFile::remove(copy);
        if (!QFile::copy(entry.absoluteFilePath(), copy))
            return false;
    }
    return true;
}

QStringList pathsBelow(const QString &dir, QSet<QString> &open)
{
    QStringList paths;
    if (!QFileInfo(dir).isDir())
        return paths;
    const OpenDirectory guard(dir, open);
    if (!guard.entered())
        return paths;
    const QDir d(dir);
    const QFileInfoList files
        = d.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &file : files)
        paths.append(file.absoluteFilePath());
    const QFileInfoList dirs
        = d.entryInfoList(QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &sub : dirs)
        paths.append(pathsBelow(sub.absoluteFilePath(), open));
    // Each directory after its content, so the list can be removed in order.
    paths.append(d.absolutePath());
    return paths;
}

} // namespace

void FileUtils::delDir(QFileInfo entry)
{
    // "link/" names the directory behind the link, which must not be emptied: the entry
    // is taken without trailing slashes, so a link is seen as a link. The root stays "/".
    QString path = entry.filePath();
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    if (path.size() != entry.filePath().size())
        entry = QFileInfo(path);
    if (entry.isSymLink() && entry.isDir()) {
        entry.dir().remove(entry.fileName());
        return;
    }
    if (!entry.isDir()) {
        // Dangling links, devices and sockets are left alone.
        if (entry.isFile())
            entry.dir().remove(entry.fileName());
        return;
    }
    const QFileInfoList entries = QDir(entry.absoluteFilePath()).entryInfoList();
    for (const QFileInfo &child : entries) {
        if (!isDotOrDotDot(child))
            delDir(child);
    }
    // Fails, unreported, while hidden entries are left inside.
    QDir().rmdir(entry.absoluteFilePath());
}

void FileUtils::rmPath(const QString &path)
{
    // An empty name would resolve to the program's own directory and empty it.
    if (path.isEmpty())
        return;
    delDir(QFileInfo(getFullPath(path)));
}

void FileUtils::fileCounter(const QString &path, int *counter)
{
    QSet<QString> open;
    countFiles(path, counter, open);
}

int FileUtils::fileCount(const QString &path)
{
    int counter = 0;
    fileCounter(path, &counter);
    return counter;
}

void FileUtils::enumFiles(const QString &dir, const QStringList &suffixes, QStringList &result)
{
    QDir d(dir);
    if (!d.exists())
        return;
    // The list serves as name patterns and as accepted suffixes: callers pass "*"
    // beside the suffixes to reach every file and subdirectory.
    d.setFilter(QDir::Dirs | QDir::Files | QDir::NoSymLinks);
    d.setNameFilters(suffixes);
    const QFileInfoList entries = d.entryInfoList();
    for (const QFileInfo &entry : entries) {
        if (entry.isFile()) {
            if (suffixes.contains(entry.suffix(), Qt::CaseInsensitive))
                result.append(entry.absoluteFilePath());
        } else if (entry.isDir() && !isDotOrDotDot(entry)) {
            enumFiles(entry.absoluteFilePath(), suffixes, result);
        }
    }
}

bool FileUtils::copyPath(const QString &source, const QString &target, bool overwrite)
{
    QSet<QString> open;
    return copyTree(source, target, overwrite, open);
}

QStringList FileUtils::getPathListInDirRecursively(const QString &dir)
{
    QSet<QString> open;
    return pathsBelow(dir, open);
}

bool FileUtils::removeFilesInDir(const QString &dir, bool ignoreErrors)
{
    // An empty name would mean the working directory.
    if (dir.isEmpty())
        return true;
    QDir d(dir);
    const QFileInfoList entries = d.entryInfoList(d.filter() | QDir::Hidden);
    for (const QFileInfo &entry : entries) {
        if (!entry.isSymLink() && !entry.isFile())
            continue;
        QFile file(entry.filePath());
        if (file.remove())
            continue;
        qCWarning(BrivonPrivate::lcFileUtils).noquote()
            << QCoreApplication::translate("QInstaller", "Cannot remove file \"%1\": %2")
                   .arg(QDir::toNativeSeparators(file.fileName()), file.errorString());
        if (!ignoreErrors)
            return false;
    }
    return true;
}

bool FileUtils::removeDirectoryInDir(const QString &dir, bool ignoreErrors)
{
    // An empty name would mean the working directory.
    if (dir.isEmpty())
        return true;
    QStringList dirs;
    QDirIterator it(dir, QDir::Dirs | QDir::Hidden | QDir::NoSymLinks | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString sub = it.next();
        // The walk meets a directory before its subdirectories; the list is the reverse.
        dirs.prepend(sub);
        removeFilesInDir(sub, ignoreErrors);
    }
    removeFilesInDir(dir, ignoreErrors);
    for (const QString &sub : qAsConst(dirs)) {
        if (!QFileInfo::exists(dir))
            continue;
        if (::rmdir(QFile::encodeName(sub).constData()) == 0)
            continue;
        const int error = errno;
        qCWarning(BrivonPrivate::lcFileUtils).noquote()
            << QCoreApplication::translate(
                   "QInstaller", "Cannot remove directory \"%1\": error no: %2")
                   .arg(QDir::toNativeSeparators(sub), QString::number(error));
        if (!ignoreErrors)
            return false;
    }
    return true;
}

QStringList FileUtils::getFileListInDir(const QString &dir)
{
    return QDir(dir).entryList(QDir::Files);
}
