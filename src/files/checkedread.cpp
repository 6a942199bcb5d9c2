// SPDX-License-Identifier: LGPL-2.1-or-later
#include "checkedread_p.h"

#include "uniquefd_p.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace BrivonPrivate::CheckedRead {

namespace {

    Status statusOfOpenError(int error)
    {
        switch (error) {
        case ENOENT:
        case ENOTDIR:
            return Status::Missing;
        case ELOOP:
            return Status::Link;
        default:
            return Status::CannotRead;
        }
    }

    Status statusOf(const struct stat &st, Owners owners, qint64 maxBytes)
    {
        if (!S_ISREG(st.st_mode))
            return Status::NotRegular;
        if (st.st_nlink != 1)
            return Status::ExtraLinks;
        if (st.st_uid != ::geteuid() && !(owners == Owners::ThisUserOrRoot && st.st_uid == 0))
            return Status::ForeignOwner;
        if (st.st_size > maxBytes)
            return Status::TooLarge;
        return Status::Ok;
    }

} // namespace

int openChecked(int dirFd, const QByteArray &name, Owners owners, qint64 maxBytes, Status *status,
    struct stat *st)
{
    UniqueFd fd(::openat(dirFd, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd.isOpen()) {
        *status = statusOfOpenError(errno);
        return -1;
    }
    *status = ::fstat(fd.get(), st) == 0 ? statusOf(*st, owners, maxBytes) : Status::CannotRead;
    if (*status != Status::Ok)
        return -1;
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags >= 0)
        ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);
    return fd.release();
}

Result readAt(int dirFd, const QByteArray &name, Owners owners, qint64 maxBytes)
{
    Result result;
    const UniqueFd file(openChecked(dirFd, name, owners, maxBytes, &result.status, &result.st));
    const int fd = file.get();
    if (fd < 0)
        return result;
    // The size may grow between fstat and the reads: the bound holds for what is read.
    QByteArray data;
    data.reserve(int(qMin<qint64>(result.st.st_size, maxBytes)) + 1);
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            result.status = Status::CannotRead;
            break;
        }
        if (n == 0)
            break;
        if (data.size() + n > maxBytes) {
            result.status = Status::TooLarge;
            break;
        }
        data.append(buffer, int(n));
    }
    if (result.status == Status::Ok)
        result.data = data;
    return result;
}

Result read(const QString &path, Owners owners, qint64 maxBytes)
{
    return readAt(AT_FDCWD, QFile::encodeName(path), owners, maxBytes);
}

Status check(const QString &path, Owners owners, qint64 maxBytes)
{
    Status status;
    struct stat st;
    const UniqueFd fd(
        openChecked(AT_FDCWD, QFile::encodeName(path), owners, maxBytes, &status, &st));
    return status;
}

QString describe(Status status)
{
    switch (status) {
    case Status::Ok:
        return QStringLiteral("can be read");
    case Status::Missing:
        return QStringLiteral("does not exist");
    case Status::CannotRead:
        return QStringLiteral("cannot be read");
    case Status::Link:
        return QStringLiteral("is a symbolic link");
    case Status::NotRegular:
        return QStringLiteral("is not a regular file");
    case Status::ExtraLinks:
        return QStringLiteral("has more than one name");
    case Status::ForeignOwner:
        return QStringLiteral("belongs to another user");
    case Status::TooLarge:
        return QStringLiteral("is too large");
    }
    return QString();
}

} // namespace BrivonPrivate::CheckedRead
