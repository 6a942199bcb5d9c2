// SPDX-License-Identifier: LGPL-2.1-or-later
#include "fdwrite_p.h"

#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace BrivonPrivate {

bool writeAll(int fd, const char *data, qint64 size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0) {
            errno = EIO;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

bool writeAllChecked(int fd, const QByteArray &bytes)
{
    if (!writeAll(fd, bytes.constData(), bytes.size()))
        return false;
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return false;
    if (st.st_size != bytes.size()) {
        errno = EIO;
        return false;
    }
    return true;
}

bool writeWholeFile(
    const QByteArray &path, const QByteArray &bytes, int flags, mode_t createMode, int mode)
{
    if (path.isEmpty()) {
        errno = ENOENT;
        return false;
    }
    const int fd = ::open(path.constData(), flags | O_CLOEXEC, createMode);
    if (fd < 0)
        return false;
    const bool ok = writeAllChecked(fd, bytes);
    // The mode is a courtesy to the file's other readers; a file of another user
    // keeps its own, as it always did.
    if (ok && mode >= 0)
        (void)::fchmod(fd, mode_t(mode));
    const int saved = errno;
    if (::close(fd) != 0 && ok)
        return false;
    errno = saved;
    return ok;
}

int createTemporaryAt(int dirFd, const QByteArray &prefix, QByteArray *name)
{
    for (int attempt = 0; attempt < 16; ++attempt) {
        *name = prefix + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
        const int fd = ::openat(
            dirFd, name->constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

bool replaceFileAt(
    int dirFd, const char *name, const QByteArray &prefix, const QByteArray &bytes, mode_t mode)
{
    QByteArray temporary;
    const int fd = createTemporaryAt(dirFd, prefix, &temporary);
    if (fd < 0)
        return false;
    bool ok = ::fchmod(fd, mode) == 0 && writeAllChecked(fd, bytes);
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::renameat(dirFd, temporary.constData(), dirFd, name) == 0;
    if (!ok) {
        const int failure = errno;
        ::unlinkat(dirFd, temporary.constData(), 0);
        errno = failure;
    }
    return ok;
}

} // namespace BrivonPrivate
