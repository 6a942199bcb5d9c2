// SPDX-License-Identifier: LGPL-2.1-or-later
#include "storedirectory_p.h"

#include <algorithm>
#include <cerrno>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace BrivonPrivate {

bool isOwnDirectory(int fd)
{
    struct stat st;
    return ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
}

int openOwnDirectoryAt(int dirFd, const char *name, int *error)
{
    const int fd = ::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (error)
            *error = errno;
        return -1;
    }
    if (!isOwnDirectory(fd)) {
        ::close(fd);
        if (error)
            *error = EPERM;
        return -1;
    }
    return fd;
}

QList<QByteArray> directoryEntries(int dirFd)
{
    QList<QByteArray> names;
    // A descriptor of its own, so that reading moves no position of dirFd's.
    const int fd = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return names;
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return names;
    }
    while (const struct dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.append(name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace BrivonPrivate
