// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef BRIVON_STOREENTRY_P_H
#define BRIVON_STOREENTRY_P_H

#include <QString>

// Safe handling of the entries of the store directory. The store is writable by
// everybody (with the sticky bit), so an entry that is a symbolic link, or that
// belongs to another user, is never written through: it is removed and the real
// file or directory is made in its place.
namespace BrivonStore {

// True when the entry exists (not followed) as a regular file of this user.
bool isOwnFile(const QString &path);

// Makes sure the entry is a real directory of this user: a link, a file or a
// foreign directory in its place is removed first. True when the directory is there.
bool ensureOwnDirectory(const QString &path);

// A file with a dot-prefixed unique name in a directory, created exclusively and
// locked for as long as the object lives, so that removeStaleTemporaries() of any
// process leaves it alone. Removed when the object goes, unless it was moved.
class TemporaryEntry
{
public:
    TemporaryEntry(const QString &dir, const QString &prefix);
    ~TemporaryEntry();

    bool isOpen() const { return m_fd >= 0; }
    QString fileName() const { return m_fileName; }

    // Moves the file to target; an existing entry there is never replaced.
    // Fails with EEXIST in errno when the name is taken.
    bool moveNoReplace(const QString &target);
    // Moves the file to target, replacing whatever entry is there (a link is
    // replaced, not followed).
    bool moveReplace(const QString &target);

private:
    TemporaryEntry(const TemporaryEntry &) = delete;
    TemporaryEntry &operator=(const TemporaryEntry &) = delete;

    int m_fd = -1;
    QString m_fileName;
};

// Removes the temporaries (dot-prefixed names starting with prefix) that a killed
// process left in dir; temporaries still locked by a live writer stay.
void removeStaleTemporaries(const QString &dir, const QString &prefix);

} // namespace BrivonStore

#endif
