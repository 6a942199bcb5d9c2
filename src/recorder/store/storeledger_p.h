// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef BRIVON_STORELEDGER_P_H
#define BRIVON_STORELEDGER_P_H

#include <QByteArray>
#include <QString>

#include <vector>

// What the store holds, per day directory, kept outside the store (a small file
// under ~/.halvora) so that the recorder, `status` and `info` need not walk every
// event file at each start. A day's totals are trusted only while the directory
// still has the inode and change time they were taken with: any entry made,
// renamed or removed in it changes its change time, and a directory put in its
// place has another inode.
namespace BrivonPrivate::StoreLedger {

struct DayTotals
{
    QByteArray name; // yyyy-MM-dd
    quint64 inode = 0;
    qint64 ctimeSec = 0;
    qint64 ctimeNsec = 0;
    qint64 diskBytes = 0; // allocated blocks of the counted event files
    qint64 apparentBytes = 0; // their sizes
    qint64 files = 0; // counted event files: this user's, regular, one link
    qint64 linkedFiles = 0; // this user's event files with further links, not counted
};

// The last wall-clock time the recorder trusted, with the boot it was taken in
// and that boot's clock (CLOCK_BOOTTIME, which counts suspend and is not stepped).
struct ClockAnchor
{
    QByteArray bootId;
    qint64 bootNs = 0;
    qint64 wallSec = 0;
    bool isValid() const { return !bootId.isEmpty(); }
};

struct Ledger
{
    quint64 storeDevice = 0;
    quint64 storeInode = 0;
    ClockAnchor anchor;
    std::vector<DayTotals> days; // sorted by name
};

// The text form, one record a line; parse gives an empty ledger for text that is
// not one (and drops the lines it cannot read).
QByteArray serialize(const Ledger &ledger);
Ledger parse(const QByteArray &text);

// Where the ledger of the store at storeDir lives: ~/.halvora/.store-ledger-<hash>.
QString pathFor(const QString &storeDir);

// Reads the ledger at path when it is a regular file of this user with one link,
// of a bounded size; an empty ledger otherwise.
Ledger load(const QString &path);

// Replaces the ledger at path (a temporary renamed over it, not synced: it is a
// cache that the next walk rebuilds). Nothing is made when its directory is missing.
void save(const QString &path, const Ledger &ledger);

} // namespace BrivonPrivate::StoreLedger

#endif
