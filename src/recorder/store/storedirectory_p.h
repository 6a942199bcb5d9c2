// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef BRIVON_STOREDIRECTORY_P_H
#define BRIVON_STOREDIRECTORY_P_H

#include <QByteArray>
#include <QList>

// Directories of the store, reached through descriptors: the writer and the quota
// both open day directories relative to the store's descriptor and list them, so
// an entry swapped for a link between two steps is never followed.
namespace BrivonPrivate {

// True when fd is a directory owned by this user.
bool isOwnDirectory(int fd);

// Opens name in dirFd (AT_FDCWD for a path) as a directory of this user, without
// following a link in its last component. -1 on failure, with the cause in
// *error when given (EPERM for a directory of someone else's).
int openOwnDirectoryAt(int dirFd, const char *name, int *error = nullptr);

// The names in an open directory but "." and "..", sorted. The descriptor stays
// open and its position unmoved.
QList<QByteArray> directoryEntries(int dirFd);

} // namespace BrivonPrivate

#endif
