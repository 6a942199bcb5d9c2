// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef BRIVON_FDWRITE_P_H
#define BRIVON_FDWRITE_P_H

#include <QByteArray>

#include <sys/types.h>

namespace BrivonPrivate {

// Writes all bytes to the descriptor, going on after short writes and signals.
// False on the first error (errno tells which).
bool writeAll(int fd, const char *data, qint64 size);

// Writes all bytes into a file opened empty for them and checks that it then holds
// exactly that many. False otherwise, with the cause in errno (EIO for a file of
// another size).
bool writeAllChecked(int fd, const QByteArray &bytes);

// Opens the path with flags (O_CLOEXEC is added; O_CREAT makes it with createMode
// less the umask), writes all bytes, checks the resulting size and the close, and
// sets the mode through the descriptor when mode is not -1 (without failing on
// it). True only when the file holds exactly the bytes.
bool writeWholeFile(
    const QByteArray &path, const QByteArray &bytes, int flags, mode_t createMode, int mode);

// Makes a fresh file in dirFd under a name nobody else can have taken first: the
// prefix and a random part, made exclusively (mode 0600, tried again while taken).
// Its write-only descriptor, or -1 with errno set; its name in *name.
int createTemporaryAt(int dirFd, const QByteArray &prefix, QByteArray *name);

// Replaces the entry name of dirFd with a fresh file of exactly bytes and mode:
// written to a temporary of createTemporaryAt (its mode set first), closed and
// renamed over the entry. Nothing waits for the disk: the rename is atomic for
// readers, and a crash may bring back the old file. The caller checks whose the
// entry is before. False on failure, with errno telling why and nothing left behind.
bool replaceFileAt(
    int dirFd, const char *name, const QByteArray &prefix, const QByteArray &bytes, mode_t mode);

} // namespace BrivonPrivate

#endif
