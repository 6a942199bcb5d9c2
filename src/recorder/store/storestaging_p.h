// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef BRIVON_STORESTAGING_P_H
#define BRIVON_STORESTAGING_P_H

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <sys/types.h>

// The store's rules for what lies beside the events: temporaries, the private
// staging directory they are written in, and entries set aside because another
// user put them where this user's belong. The store is writable by everybody, so
// no name in it may be one that somebody else can claim first.
namespace BrivonPrivate {

// The staging directory: this user's own, mode 0700, so no other user can put or
// take a name in it. Temporaries and the writers' markers live there.
constexpr char kStagingName[] = ".staging";
// Entries that stood where the store needs one of its own are renamed to a name
// beginning with this; neither the limits nor the readers look at them.
constexpr char kSetAsidePrefix[] = ".set-aside-";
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

// A fresh temporary in dirFd under a name nobody could have made first (random,
// made exclusively, tried again when taken), mode 0600, locked while the returned
// descriptor is open. -1 on failure (errno set); its name in *name.
int createTemporary(int dirFd, const char *prefix, QByteArray *name);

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
