// SPDX-License-Identifier: LGPL-2.1-or-later
#include "storestaging_p.h"

#include "constants_p.h"
#include "storedirectory_p.h"
#include "storefd_p.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray randomPart()
{
    char text[17];
    // The system's generator, not a seeded one in memory: a forked child would draw
    // the same names as its parent, and each would keep taking the other's.
    std::snprintf(text, sizeof text, "%016llx",
        static_cast<unsigned long long>(QRandomGenerator::system()->generate64()));
    return QByteArray(text);
}

} // namespace

namespace BrivonPrivate {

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
        // A sweep between the two calls takes it for stale; the writer then finds
        // its temporary gone when it names it, and counts the event as not written.
        (void)::flock(fd, LOCK_EX | LOCK_NB);
        return fd;
    }
    errno = EEXIST;
    return -1;
}

int makeOwnDirectoryAt(int dirFd, const char *name, mode_t mode, int *error, bool *created)
{
    *created = false;
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int fd = openOwnDirectoryAt(dirFd, name, error);
        if (fd >= 0) {
            if (*created)
                (void)::fchmod(fd, mode);
            return fd;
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
        const int fd = makeOwnDirectoryAt(storeFd, kStagingName, 0700, &error, &created);
        if (fd >= 0) {
            struct stat st;
            // Private whatever made it: a mode that lets others in is taken back.
            if (::fstat(fd, &st) == 0 && (st.st_mode & 077) != 0)
                (void)::fchmod(fd, 0700);
            return fd;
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
    const int fd = ::open(
        QFile::encodeName(storePath).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return names;
    UniqueFd store(fd);
    if (!isOwnDirectory(store.get()))
        return names;
    for (const QByteArray &name : directoryEntries(store.get())) {
        if (name.startsWith(kSetAsidePrefix))
            names.append(QFile::decodeName(name));
    }
    return names;
}

} // namespace BrivonPrivate
