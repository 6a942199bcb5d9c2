// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef BRIVON_STORESTAGING_P_H
#define BRIVON_STORESTAGING_P_H

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <sys/types.h>

// The store's own files and directories: where the store is, opening it and its
// directories as this user's through descriptors, the "CommonInfo" file beside
// the events, temporaries, the private staging directory they are written in, and
// entries set aside because another user put them where this user's belong. The
// store is writable by everybody, so no name in it may be one that somebody else
// can claim first, and an entry swapped for a link between two steps is never
// followed.
namespace BrivonPrivate {

// The store of this user, ~/.halvora/brivon-clUsrBhv: the recorder's default and
// the one the tool and the usage-data page read.
QString defaultStoreDirectory();

// True when fd is a directory owned by this user.
bool isOwnDirectory(int fd);

// Opens name in dirFd (AT_FDCWD for a path) as a directory of this user, without
// following a link in its last component. -1 on failure, with the cause in
// *error when given (EPERM for a directory of someone else's).
int openOwnDirectoryAt(int dirFd, const char *name, int *error = nullptr);

// The names in an open directory but "." and "..", sorted. The descriptor stays
// open and its position unmoved.
QList<QByteArray> directoryEntries(int dirFd);

// Opens the store directory path (making it and its parents when create is set)
// as a checked directory of this user: what the writer, the limits and the
// readers all open a store with. -1 on failure, with errno set (EPERM for another
// user's directory); *unsafe tells whether it failed because something else (a
// link, another user's directory) is in its place.
int openStoreDirectory(const QString &path, bool create, bool *unsafe, bool *created = nullptr);

// The content a new store's "CommonInfo" file starts with.
QByteArray initialCommonInfo();

// Replaces the store's file name with exactly these bytes (mode 0644, writable by
// its owner only): written in full to a temporary of the staging directory,
// checked and renamed over the old one, which stays as it was on any failure. With
// durable set the content is on disk before the rename and the rename after it;
// without, nothing waits for the disk.
bool replaceStoreFile(
    const QString &storePath, const char *name, const QByteArray &bytes, bool durable = true);
// The most of a store file that is read; a larger one is read that far.
constexpr qint64 kStoreFileLimit = 1024 * 1024;
// Reads the store's file name when it is a regular file of this user, opened
// without following a link or blocking, up to kStoreFileLimit bytes, without the
// NULs those end in (a sparse tail is not text). *replace (when given) is set when
// the file should be replaced by a fresh one of these bytes: it had further links
// (somebody else's name for it), was longer than the limit or ended in NULs.
bool readStoreFile(
    const QString &storePath, const char *name, QByteArray *bytes, bool *replace = nullptr);

// The staging directory: this user's own, mode 0700, so no other user can put or
// take a name in it. Temporaries and the writers' markers live there.
constexpr char kStagingName[] = ".staging";
// Entries that stood where the store needs one of its own are renamed to a name
// beginning with this; neither the limits nor the readers look at them.
constexpr char kSetAsidePrefix[] = ".set-aside-";
// The names of the temporaries and markers' temporaries in the staging directory
// begin with this.
constexpr char kStagingTemporaryPrefix[] = "tmp-";
// Temporaries of older writers (named with kStoreTemporaryPrefix) were not locked;
// one untouched this long is stale.
constexpr qint64 kUnlockedTemporarySeconds = 24 * 60 * 60;

// The one rule for when a temporary is stale: a regular file of this user with one
// link that no live writer holds locked (a writer holds its temporary's lock from
// creation until it is named or removed, so writers in other process-id
// namespaces are told apart without process ids); one of an older writer's
// (kStoreTemporaryPrefix) also untouched for kUnlockedTemporarySeconds.
// Removes name from dirFd when it is; true then.
bool removeIfStaleTemporary(int dirFd, const char *name, qint64 nowSeconds);
// Removes the stale temporaries of dirFd whose names begin with prefix, by that rule.
void removeStaleTemporaries(int dirFd, const char *prefix);

// A fresh temporary in dirFd under a name nobody could have made first (random,
// made exclusively, tried again when taken), mode 0600, locked while the returned
// descriptor is open. -1 on failure (errno set); its name in *name.
int createTemporary(int dirFd, const char *prefix, QByteArray *name);
// A fresh temporary of dirFd holding exactly bytes, mode 0644 (or what a file
// system without modes keeps), locked while the returned descriptor is open; -1
// with errno set, nothing left behind, on failure.
int writeTemporary(int dirFd, const char *prefix, const QByteArray &bytes, QByteArray *name);

// fsync of a directory, where the file system has one for directories.
bool syncDirectory(int fd);

// Makes directory name in dirFd with exactly mode (the umask does not count) when
// it is missing; opens it as a directory of this user. -1 on failure, with the
// cause in *error (EPERM: something not this user's own is in its place).
int makeOwnDirectoryAt(int dirFd, const char *name, mode_t mode, int *error, bool *created);

// Opens the store's staging directory, making it; what stands in its place is set
// aside first. -1 when it cannot be had.
int openStagingDirectory(int storeFd);

// Renames the entry name of storeFd (this user's store, so even another user's
// entry may be moved in its sticky directory) to a fresh set-aside name. True
// when the name is free afterwards.
bool setAside(int storeFd, const char *name);
// The set-aside entries of a store, for the tool's status.
QStringList setAsideEntries(const QString &storePath);

} // namespace BrivonPrivate

#endif
