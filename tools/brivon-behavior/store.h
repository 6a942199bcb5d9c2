// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef BRIVON_BEHAVIOR_STORE_H
#define BRIVON_BEHAVIOR_STORE_H

#include "uniquefd_p.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// Reading the recorder's store as it lies on disk. The store is writable by every
// user, so nothing in it is trusted: directories are opened without following a
// link and must be this user's, and an event file is read only when it is this
// user's own regular file with one link and no larger than the event limit.
namespace Store {

// Why the store cannot be used, or an empty text when it can (also when it does
// not exist yet: the recorder makes it).
QString unusableReason(const QString &storeDir);

// An open directory descriptor, closed with the object: the library's one
// UniqueFd, under the name the commands read it by.
// What became of an attempt to open an entry of the store.
enum class Outcome {
    Opened,
    Vanished, // removed meanwhile (a prune): not an error
    Refused, // not something the store's owner made; the reason says what it is
};

// Opens the store directory itself; Vanished when it does not exist.
Outcome openStore(const QString &storeDir, BrivonPrivate::UniqueFd *store, QString *reason);

// The names of the day directories (yyyy-MM-dd), in ascending order.
QStringList dayNames(int storeFd);
// Opens a day directory of the store.
Outcome openDay(int storeFd, const QString &day, BrivonPrivate::UniqueFd *dayDir, QString *reason);
// The names of the "event-" entries of a day directory, oldest first.
QList<QByteArray> eventNames(int dayFd);

// One event file, read (or only checked, without content) through its descriptor.
struct EventFile
{
    Outcome outcome = Outcome::Refused;
    QByteArray bytes; // the content, when asked for
    QString reason; // why it was refused
};

// Reads the event file `name` of a day directory, up to maxBytes.
EventFile readEvent(int dayFd, const QByteArray &name, qint64 maxBytes, bool wantContent);

// The limit for one event file: the recorder's own (behavior/MaxEventKiB).
qint64 maxEventBytes();

} // namespace Store

#endif
