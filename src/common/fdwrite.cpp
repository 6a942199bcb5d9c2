// SPDX-License-Identifier: LGPL-2.1-or-later
#include "fdwrite_p.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace BrivonPrivate {

// Writes bytes to files in three layers: a loop that finishes short writes, a size check on top of
// it, and a wrapper that opens and closes the file. Each reports failure as false with the cause
// left in errno.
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
    bool ok = writeAll(fd, bytes.constData(), bytes.size());
    struct stat st;
    if (ok && ::fstat(fd, &st) != 0) {
        ok = false;
    } else if (ok && st.st_size != bytes.size()) {
        errno = EIO;
        ok = false;
    }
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

} // namespace BrivonPrivate
