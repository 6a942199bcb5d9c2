// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef BRIVON_CHECKEDREAD_P_H
#define BRIVON_CHECKEDREAD_P_H

#include <QByteArray>
#include <QString>

#include <sys/stat.h>

// Reading a file that someone else may have put in place of the expected one: a
// link to another user's secret, a FIFO that never answers, a sparse file of a
// terabyte, a hard link to a file elsewhere. The file is opened without following a
// link and without blocking, taken only when it is a regular file with one name,
// owned as expected, and read only up to a bound.
namespace BrivonPrivate::CheckedRead {

enum class Status {
    Ok,
    Missing, // nothing has the name (or a directory on the way is missing)
    CannotRead, // the name or a directory on the way cannot be opened
    Link, // a symbolic link
    NotRegular, // a FIFO, a device, a socket or a directory
    ExtraLinks, // a second name elsewhere
    ForeignOwner, // another user's
    TooLarge, // over the bound
};

enum class Owners {
    ThisUser, // the effective user's own
    ThisUserOrRoot, // also root's, for files that root owns by design
};

struct Result
{
    Status status = Status::Missing;
    QByteArray data;
    struct stat st = {};
};

constexpr qint64 kSettingsFileBytes = 4 << 20;
constexpr qint64 kUuidStoreBytes = 64 << 10;

// Opens the entry name of the directory dirFd (AT_FDCWD for a path) for reading;
// the descriptor, or -1 with *status telling why. The descriptor is blocking again.
int openChecked(int dirFd, const QByteArray &name, Owners owners, qint64 maxBytes, Status *status,
    struct stat *st);

// Reads the whole file through openChecked; data is empty unless the status is Ok.
Result readAt(int dirFd, const QByteArray &name, Owners owners, qint64 maxBytes);
Result read(const QString &path, Owners owners, qint64 maxBytes);

// Whether the file would be read (Ok), or why not, without reading it.
Status check(const QString &path, Owners owners, qint64 maxBytes);

// The reason as a message shows it: "cannot be read", "is a link", ...
QString describe(Status status);

} // namespace BrivonPrivate::CheckedRead

#endif
