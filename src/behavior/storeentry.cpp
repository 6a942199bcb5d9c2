// SPDX-License-Identifier: LGPL-2.1-or-later
#include "storeentry_p.h"

#include "FileUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Checks, creates, moves and clears entries of the store. A TemporaryEntry keeps its file name for
// as long as there is a temporary name to remove: a successful rename clears it, and the
// destructor unlinks whatever name is left. The lock taken on its descriptor is what
// removeStaleTemporaries() tests to tell a live writer's file from an abandoned one.
QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

QString randomSuffix()
{
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString suffix;
    // bounded(62) gives 0 to 61, the indexes of the 62 characters, so the array's closing null is
    // not picked.
    for (int i = 0; i < 10; ++i)
        suffix.append(QLatin1Char(alphabet[QRandomGenerator::global()->bounded(62)]));
    return suffix;
}

bool removeEntry(const QByteArray &path, const struct stat &st)
{
    // rmdir() takes only an empty directory, so a foreign one with contents stays and
    // ensureOwnDirectory() gives up. unlink() removes a link itself, not its target.
    return (S_ISDIR(st.st_mode) ? ::rmdir(path.constData()) : ::unlink(path.constData())) == 0;
}

} // namespace

namespace BrivonStore {

bool isOwnFile(const QString &path)
{
    struct stat st;
    if (::lstat(encoded(path).constData(), &st) != 0)
        return false;
    // A second name would be a hard link planted to a file outside the store.
    return S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && st.st_nlink == 1;
}

bool ensureOwnDirectory(const QString &path)
{
    const QByteArray name = encoded(path);
    // A round can end without a result when another process makes the entry first (EEXIST) or the
    // parent is missing. With the store gone, the first round makes the parents and the second
    // makes the directory.
    for (int attempt = 0; attempt < 3; ++attempt) {
        struct stat st;
        if (::lstat(name.constData(), &st) == 0) {
            if (S_ISDIR(st.st_mode) && st.st_uid == ::geteuid())
                return true;
            if (!removeEntry(name, st))
                return false;
        } else if (errno != ENOENT) {
            return false;
        }
        // The mode is the one QDir::mkpath gives (0777 less the umask).
        if (::mkdir(name.constData(), 0777) == 0)
            return true;
        if (errno == ENOENT) {
            // The store itself went away; make it again with its parents.
            if (!FileUtils::makePath(QFileInfo(path).absolutePath()))
                return false;
        } else if (errno != EEXIST) {
            return false;
        }
    }
    return false;
}

TemporaryEntry::TemporaryEntry(const QString &dir, const QString &prefix)
{
    // A taken name (EEXIST) gets a new suffix; after another error the object stays closed with an
    // empty file name, so both moves return false.
    for (int attempt = 0; attempt < 100 && m_fd < 0; ++attempt) {
        const QString name = QDir(dir).filePath(QLatin1Char('.') + prefix + randomSuffix());
        const int fd = ::open(encoded(name).constData(),
                              O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            m_fd = fd;
            m_fileName = name;
        } else if (errno != EEXIST) {
            return;
        }
    }
    // The lock belongs to the open file, not to its name, so it outlasts a rename and ends when
    // the descriptor is closed.
    if (m_fd >= 0)
        ::flock(m_fd, LOCK_EX);
}

TemporaryEntry::~TemporaryEntry()
{
    // Unlinked before the close, so the lock is held until the temporary name is gone.
    if (!m_fileName.isEmpty())
        ::unlink(encoded(m_fileName).constData());
    if (m_fd >= 0)
        ::close(m_fd);
}

bool TemporaryEntry::moveNoReplace(const QString &target)
{
    if (m_fileName.isEmpty())
        return false;
    const QByteArray from = encoded(m_fileName);
    const QByteArray to = encoded(target);
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0) {
        m_fileName.clear();
        return true;
    }
    // These three errors can mean that the flag is not supported. Others, such as EEXIST, are
    // final and stay in errno for the caller.
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return false;
    // File systems without that rename: a new link fails on an existing name as well.
    if (::link(from.constData(), to.constData()) != 0)
        return false;
    // Until then the file has two links, so isOwnFile() returns false for target while this object
    // lives.
    return true; // the destructor removes the temporary name
}

bool TemporaryEntry::moveReplace(const QString &target)
{
    if (m_fileName.isEmpty())
        return false;
    if (::rename(encoded(m_fileName).constData(), encoded(target).constData()) != 0)
        return false;
    // Cleared so that the destructor does not unlink a name that no longer belongs to this file.
    m_fileName.clear();
    return true;
}

void removeStaleTemporaries(const QString &dir, const QString &prefix)
{
    const QStringList names = QDir(dir).entryList(
        {QLatin1Char('.') + prefix + QLatin1Char('*')},
        QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        const QByteArray path = encoded(QDir(dir).filePath(name));
        // O_NONBLOCK keeps a FIFO with a matching name from blocking the open until a writer
        // appears.
        const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st;
        // The lock is tried last and without waiting: it fails at once while a live writer holds
        // it, whereas a killed process lost its lock with its descriptors.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid()
            && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(path.constData());
        ::close(fd);
    }
}

} // namespace BrivonStore
