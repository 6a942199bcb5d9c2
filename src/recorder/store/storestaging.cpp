// SPDX-License-Identifier: LGPL-2.1-or-later
#include "storestaging_p.h"

#include "constants_p.h"
#include "fdwrite_p.h"
#include "homedir_p.h"
#include "uniquefd_p.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using BrivonPrivate::UniqueFd;

QByteArray randomPart()
{
    char text[17];
    // The system's generator, not a seeded one in memory: a forked child would draw
    // the same names as its parent, and each would keep taking the other's.
    std::snprintf(text, sizeof text, "%016llx",
        static_cast<unsigned long long>(QRandomGenerator::system()->generate64()));
    return QByteArray(text);
}

// A file system that keeps no modes (vfat, some FUSE) refuses fchmod; the file is
// kept with what it has.
bool setMode(int fd, mode_t mode)
{
    return ::fchmod(fd, mode) == 0 || errno == EPERM || errno == EOPNOTSUPP || errno == ENOSYS;
}

// Makes the missing directories of path, each 0755 whatever the umask.
bool makeParents(const QByteArray &path)
{
    if (path.isEmpty())
        return false;
    struct stat st;
    if (::stat(path.constData(), &st) == 0)
        return S_ISDIR(st.st_mode);
    const int slash = path.lastIndexOf('/');
    if (slash > 0 && !makeParents(path.left(slash)))
        return false;
    if (::mkdir(path.constData(), 0755) != 0)
        return errno == EEXIST;
    UniqueFd fd(::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.isOpen() && BrivonPrivate::isOwnDirectory(fd.get()))
        (void)::fchmod(fd.get(), 0755);
    return true;
}

} // namespace

namespace BrivonPrivate {

QString defaultStoreDirectory()
{
    return homePath() + QStringLiteral("/.halvora/brivon-clUsrBhv");
}

bool isOwnDirectory(int fd)
{
    struct stat st;
    return ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
}

int openOwnDirectoryAt(int dirFd, const char *name, int *error)
{
    UniqueFd fd(::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.isOpen()) {
        if (error)
            *error = errno;
        return -1;
    }
    if (!isOwnDirectory(fd.get())) {
        if (error)
            *error = EPERM;
        return -1;
    }
    return fd.release();
}

QList<QByteArray> directoryEntries(int dirFd)
{
    QList<QByteArray> names;
    // A descriptor of its own, so that reading moves no position of dirFd's.
    UniqueFd fd(::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.isOpen())
        return names;
    DIR *dir = ::fdopendir(fd.get());
    if (!dir)
        return names;
    fd.release(); // closedir closes it
    while (const struct dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.append(name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

int openStoreDirectory(const QString &path, bool create, bool *unsafe, bool *created)
{
    *unsafe = false;
    if (created)
        *created = false;
    const QByteArray name = QFile::encodeName(path);
    if (name.isEmpty()) {
        errno = ENOENT;
        return -1;
    }
    for (int attempt = 0; attempt < 2; ++attempt) {
        UniqueFd fd(::open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (fd.isOpen()) {
            if (isOwnDirectory(fd.get()))
                return fd.release();
            *unsafe = true;
            errno = EPERM;
            return -1;
        }
        // A link in the store's place (O_DIRECTORY makes that ENOTDIR rather than ELOOP).
        struct stat st;
        if (errno == ELOOP
            || (errno == ENOTDIR && ::lstat(name.constData(), &st) == 0 && S_ISLNK(st.st_mode))) {
            *unsafe = true;
            errno = ELOOP;
            return -1;
        }

        if (errno != ENOENT || !create)
            return -1;
        if (!makeParents(QFile::encodeName(QFileInfo(path).absolutePath())))
            return -1;
        if (::mkdir(name.constData(), 0700) == 0) {
            // Its mode (01777) is set through the descriptor by the writer.
            if (created)
                *created = true;
        } else if (errno != EEXIST) {
            return -1;
        }
    }
    return -1;
}

QByteArray initialCommonInfo()
{
    return QByteArrayLiteral("userName=");
}

bool replaceStoreFile(
    const QString &storePath, const char *name, const QByteArray &bytes, bool durable)
{
    bool unsafe = false;
    UniqueFd store(openStoreDirectory(storePath, false, &unsafe));
    if (!store.isOpen())
        return false;
    // In the private staging directory: no name there can be taken by anybody else.
    UniqueFd staging(openStagingDirectory(store.get()));
    const int dirFd = staging.isOpen() ? staging.get() : store.get();
    QByteArray temporary;
    UniqueFd fd(writeTemporary(dirFd,
        staging.isOpen() ? kStagingTemporaryPrefix : kStoreTemporaryPrefix, bytes, &temporary));
    if (!fd.isOpen())
        return false;
    // Durable: the content is on disk before the name moves to it, so a crash
    // leaves the old file. Otherwise the rename still replaces atomically.
    bool ok = !durable || ::fdatasync(fd.get()) == 0 || errno == EINVAL;
    if (ok) {
        ok = ::renameat(dirFd, temporary.constData(), store.get(), name) == 0;
        // An empty directory planted under the name.
        if (!ok && (errno == EISDIR || errno == ENOTEMPTY || errno == EEXIST)
            && ::unlinkat(store.get(), name, AT_REMOVEDIR) == 0)
            ok = ::renameat(dirFd, temporary.constData(), store.get(), name) == 0;
    }
    if (!ok)
        ::unlinkat(dirFd, temporary.constData(), 0);
    else if (durable)
        syncDirectory(store.get());
    return ok;
}

bool readStoreFile(const QString &storePath, const char *name, QByteArray *bytes, bool *replace)
{
    if (replace)
        *replace = false;
    bool unsafe = false;
    UniqueFd store(openStoreDirectory(storePath, false, &unsafe));
    if (!store.isOpen())
        return false;
    UniqueFd fd(::openat(store.get(), name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd.isOpen())
        return false;
    struct stat st;
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    // The inode is this user's, so its bytes are; but a further name for it (a
    // hard link from elsewhere) or a size past the limit (a sparse tail) means the
    // file is taken back into a fresh one of a single link, never written through.
    const qint64 want = qMin<qint64>(st.st_size, kStoreFileLimit);
    QByteArray read(int(want), Qt::Uninitialized);
    qint64 got = 0;
    while (got < want) {
        const ssize_t n = ::read(fd.get(), read.data() + got, size_t(want - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        got += n;
    }
    read.truncate(int(got));
    // NULs at the end are a sparse tail, not text.
    int end = read.size();
    while (end > 0 && read.at(end - 1) == '\0')
        --end;
    const bool tail = end < read.size();
    read.truncate(end);
    if (replace)
        *replace = st.st_nlink != 1 || st.st_size > kStoreFileLimit || tail;
    *bytes = read;
    return true;
}

bool syncDirectory(int fd)
{
    return ::fsync(fd) == 0 || errno == EINVAL || errno == EROFS;
}

bool removeIfStaleTemporary(int dirFd, const char *name, qint64 nowSeconds)
{
    // Cheap checks by name first: names others planted cost one stat each.
    struct stat st;
    if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)
        || st.st_uid != ::geteuid() || st.st_nlink != 1)
        return false;
    // Older writers did not lock theirs: only age tells.
    if (!qstrncmp(name, kStoreTemporaryPrefix, qstrlen(kStoreTemporaryPrefix))
        && nowSeconds - qint64(st.st_mtime) < kUnlockedTemporarySeconds)
        return false;
    UniqueFd fd(::openat(dirFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd.isOpen())
        return false;
    struct stat now;
    if (::fstat(fd.get(), &now) != 0 || now.st_ino != st.st_ino || now.st_dev != st.st_dev)
        return false;
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
        return false;
    return ::unlinkat(dirFd, name, 0) == 0;
}

void removeStaleTemporaries(int dirFd, const char *prefix)
{
    const qint64 now = std::time(nullptr);
    for (const QByteArray &name : directoryEntries(dirFd)) {
        if (name.startsWith(prefix))
            removeIfStaleTemporary(dirFd, name.constData(), now);
    }
}

int createTemporary(int dirFd, const char *prefix, QByteArray *name)
{
    for (int attempt = 0; attempt < 16; ++attempt) {
        *name = QByteArray(prefix) + randomPart();
        const int fd = ::openat(
            dirFd, name->constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return -1;
        }
        // Another writer's sweep may lock and unlink the file between the two
        // calls, taking it for stale: then the lock is its, or the name is gone,
        // and the writer takes a new name. A file system without locks keeps the
        // file unlocked.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK)
                return fd;
            ::close(fd);
            continue;
        }
        struct stat mine;
        struct stat named;
        if (::fstat(fd, &mine) == 0
            && ::fstatat(dirFd, name->constData(), &named, AT_SYMLINK_NOFOLLOW) == 0
            && mine.st_ino == named.st_ino && mine.st_dev == named.st_dev)
            return fd;
        ::close(fd);
    }
    errno = EEXIST;
    return -1;
}

int writeTemporary(int dirFd, const char *prefix, const QByteArray &bytes, QByteArray *name)
{
    UniqueFd fd(createTemporary(dirFd, prefix, name));
    if (!fd.isOpen())
        return -1;
    // Readable by the product's other programs; writable by the owner only.
    if (writeAllChecked(fd.get(), bytes) && setMode(fd.get(), 0644))
        return fd.release();
    const int failure = errno;
    ::unlinkat(dirFd, name->constData(), 0);
    errno = failure;
    return -1;
}

int makeOwnDirectoryAt(int dirFd, const char *name, mode_t mode, int *error, bool *created)
{
    *created = false;
    for (int attempt = 0; attempt < 2; ++attempt) {
        UniqueFd fd(openOwnDirectoryAt(dirFd, name, error));
        if (fd.isOpen()) {
            if (*created)
                (void)::fchmod(fd.get(), mode);
            return fd.release();
        }
        if (*error != ENOENT)
            return -1;
        if (::mkdirat(dirFd, name, mode) == 0) {
            *created = true;
        } else if (errno != EEXIST) {
            *error = errno;
            return -1;
        }
    }
    return -1;
}

int openStagingDirectory(int storeFd)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        int error = 0;
        bool created = false;
        UniqueFd fd(makeOwnDirectoryAt(storeFd, kStagingName, 0700, &error, &created));
        if (fd.isOpen()) {
            struct stat st;
            // Private whatever made it: a mode that lets others in is taken back.
            if (::fstat(fd.get(), &st) == 0 && (st.st_mode & 077) != 0)
                (void)::fchmod(fd.get(), 0700);
            return fd.release();
        }
        if (error != EPERM && error != ELOOP && error != ENOTDIR)
            return -1;
        if (!setAside(storeFd, kStagingName))
            return -1;
    }
    return -1;
}

bool setAside(int storeFd, const char *name)
{
    for (int attempt = 0; attempt < 4; ++attempt) {
        const QByteArray aside = QByteArray(kSetAsidePrefix) + name + '-' + randomPart();
        if (::renameat2(storeFd, name, storeFd, aside.constData(), RENAME_NOREPLACE) == 0)
            return true;
        if (errno == ENOENT)
            return true;
        if (errno == EEXIST)
            continue;
        // A file system without that rename: the random name is free enough.
        if ((errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)
            && ::renameat(storeFd, name, storeFd, aside.constData()) == 0)
            return true;
        return false;
    }
    return false;
}

QStringList setAsideEntries(const QString &storePath)
{
    QStringList names;
    bool unsafe = false;
    UniqueFd store(openStoreDirectory(storePath, false, &unsafe));
    if (!store.isOpen())
        return names;
    for (const QByteArray &name : directoryEntries(store.get())) {
        if (name.startsWith(kSetAsidePrefix))
            names.append(QFile::decodeName(name));
    }
    return names;
}

} // namespace BrivonPrivate
