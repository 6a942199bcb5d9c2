// SPDX-License-Identifier: LGPL-2.1-or-later
#include "store.h"

#include "BrivonCommonSetting.h"
#include "eventname_p.h"
#include "eventselect.h"
#include "storelimits_p.h"
#include "storestaging_p.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Store {

namespace {

    QString errorText(int error)
    {
        return QString::fromLocal8Bit(std::strerror(error));
    }

    QString kindOf(mode_t mode)
    {
        if (S_ISREG(mode))
            return QStringLiteral("a regular file");
        if (S_ISDIR(mode))
            return QStringLiteral("a directory");
        if (S_ISLNK(mode))
            return QStringLiteral("a link");
        if (S_ISFIFO(mode))
            return QStringLiteral("a FIFO");
        if (S_ISSOCK(mode))
            return QStringLiteral("a socket");
        return QStringLiteral("a device");
    }

    QString ancestorProblem(const QString &storeDir)
    {
        for (QString dir = QFileInfo(storeDir).path(); !dir.isEmpty() && dir != QLatin1String("/");
             dir = QFileInfo(dir).path()) {
            struct stat st;
            if (::stat(QFile::encodeName(dir).constData(), &st) == 0) {
                if (S_ISDIR(st.st_mode))
                    return QString();
                return QStringLiteral("%1 is not a directory").arg(dir);
            }
            if (errno != ENOENT && errno != ENOTDIR)
                return QStringLiteral("%1: %2").arg(dir, errorText(errno));
        }
        return QString();
    }

    Outcome refuseDirectory(
        int dirFd, const char *name, int error, const QString &kind, QString *reason)
    {
        struct stat st;
        switch (error) {
        case ENOENT:
            return Outcome::Vanished;
        case ELOOP:
        case ENOTDIR:
            // Named as what it is: a link, a file.
            if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
                if (errno == ENOENT)
                    return Outcome::Vanished;
                *reason = errorText(errno);
            } else {
                *reason = kindOf(st.st_mode);
            }
            break;
        case EPERM:
            *reason = QStringLiteral("another user's %1").arg(kind);
            break;
        default:
            *reason = errorText(error);
            break;
        }
        return Outcome::Refused;
    }

    QString tooLarge(qint64 maxBytes)
    {
        return QStringLiteral("larger than the event limit of %1 KiB (%2)")
            .arg(maxBytes >> 10)
            .arg(QLatin1String(BrivonPrivate::StoreLimitsSetting::maxEventKey));
    }

    // The checks of an event file that stat shows; empty when it passes them.
    QString eventFileProblem(const struct stat &st, qint64 maxBytes)
    {
        if (!S_ISREG(st.st_mode))
            return kindOf(st.st_mode);
        if (st.st_uid != ::geteuid())
            return QStringLiteral("another user's file");
        if (st.st_nlink != 1)
            return QStringLiteral("a file with %1 links").arg(quint64(st.st_nlink));
        if (st.st_size > maxBytes)
            return tooLarge(maxBytes);
        return QString();
    }

    // What the status of an event file says: true when it may be read; otherwise
    // file->outcome and file->reason say why not. Taken once by name and once
    // through the descriptor, so that what was looked at is what is read.
    bool statusPasses(const struct stat &st, qint64 maxBytes, EventFile *file)
    {
        // A prune may unlink it between the lookup and the status: gone, not refused.
        if (S_ISREG(st.st_mode) && st.st_nlink == 0) {
            file->outcome = Outcome::Vanished;
            return false;
        }
        file->reason = eventFileProblem(st, maxBytes);
        return file->reason.isEmpty();
    }

} // namespace

QString unusableReason(const QString &storeDir)
{
    const QByteArray path = QFile::encodeName(storeDir);
    struct stat st;
    if (::lstat(path.constData(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return ancestorProblem(storeDir);
        return errorText(errno);
    }
    if (S_ISLNK(st.st_mode))
        return QStringLiteral("a link is in its place");
    if (!S_ISDIR(st.st_mode))
        return QStringLiteral("%1 is in its place").arg(kindOf(st.st_mode));
    if (st.st_uid != ::geteuid())
        return QStringLiteral("it is another user's directory");
    if (::faccessat(AT_FDCWD, path.constData(), R_OK | W_OK | X_OK, AT_EACCESS) != 0)
        return QStringLiteral("it cannot be used: %1").arg(errorText(errno));
    return QString();
}

Outcome openStore(const QString &storeDir, BrivonPrivate::UniqueFd *store, QString *reason)
{
    bool unsafe = false;
    const int fd = BrivonPrivate::openStoreDirectory(storeDir, false, &unsafe);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT)
            return Outcome::Vanished;
        const QString why = unusableReason(storeDir);
        *reason = why.isEmpty() ? errorText(error) : why;
        return Outcome::Refused;
    }
    *store = BrivonPrivate::UniqueFd(fd);
    return Outcome::Opened;
}

QStringList dayNames(int storeFd)
{
    QStringList days;
    for (const QByteArray &name : BrivonPrivate::directoryEntries(storeFd)) {
        const QString day = QString::fromLatin1(name);
        if (BrivonPrivate::isDayName(day))
            days.append(day);
    }
    return days;
}

Outcome openDay(int storeFd, const QString &day, BrivonPrivate::UniqueFd *dayDir, QString *reason)
{
    int error = 0;
    const int fd = BrivonPrivate::openOwnDirectoryAt(storeFd, day.toLatin1().constData(), &error);
    if (fd < 0)
        return refuseDirectory(
            storeFd, day.toLatin1().constData(), error, QStringLiteral("directory"), reason);
    *dayDir = BrivonPrivate::UniqueFd(fd);
    return Outcome::Opened;
}

QList<QByteArray> eventNames(int dayFd)
{
    QList<QByteArray> names = BrivonPrivate::directoryEntries(dayFd);
    names.erase(
        std::remove_if(names.begin(), names.end(),
            [](const QByteArray &name) { return !name.startsWith(BrivonPrivate::kEventPrefix); }),
        names.end());
    return names;
}

EventFile readEvent(int dayFd, const QByteArray &name, qint64 maxBytes, bool wantContent)
{
    EventFile file;
    // Looked at first, so that a FIFO or a device planted under an event's name is
    // never opened; the descriptor's own status then decides.
    struct stat st;
    if (::fstatat(dayFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) {
            file.outcome = Outcome::Vanished;
            return file;
        }
        file.reason = errorText(errno);
        return file;
    }
    if (!statusPasses(st, maxBytes, &file))
        return file;
    const BrivonPrivate::UniqueFd opened(::openat(
        dayFd, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    const int fd = opened.get();
    if (fd < 0) {
        if (errno == ENOENT)
            file.outcome = Outcome::Vanished;
        else
            file.reason = errno == ELOOP ? QStringLiteral("a link") : errorText(errno);
        return file;
    }
    if (::fstat(fd, &st) != 0) {
        file.reason = errorText(errno);
        return file;
    }
    if (!statusPasses(st, maxBytes, &file))
        return file;
    if (wantContent) {
        // One byte past the limit tells a file that grew since it was looked at.
        QByteArray bytes(int(std::min<qint64>(st.st_size, maxBytes) + 1), Qt::Uninitialized);
        qint64 got = 0;
        while (got < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + got, size_t(bytes.size() - got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                file.reason = errorText(errno);
                return file;
            }
            if (n == 0)
                break;
            got += n;
            if (got == bytes.size() && bytes.size() <= maxBytes)
                bytes.resize(int(std::min<qint64>(maxBytes + 1, qint64(bytes.size()) * 2)));
        }
        if (got > maxBytes) {
            file.reason = tooLarge(maxBytes);
            return file;
        }
        bytes.resize(int(got));
        file.bytes = bytes;
    }
    file.outcome = Outcome::Opened;
    return file;
}

qint64 maxEventBytes()
{
    BrivonCommonSetting setting;
    return BrivonPrivate::StoreLimitsSetting::read(setting).maxEventBytes;
}

} // namespace Store
