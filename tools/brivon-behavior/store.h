// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef BRIVON_BEHAVIOR_STORE_H
#define BRIVON_BEHAVIOR_STORE_H

#include <QJsonObject>
#include <QString>
#include <QStringList>

// Reading the recorder's store as it lies on disk.
namespace Store {

// The names of the day directories of the store, in ascending order.
QStringList dayNames(const QString &storeDir);
// The names of the event files of a day directory, oldest first.
QStringList eventFiles(const QString &dayDir);
// The JSON object of an event file; false when it cannot be read or holds no object.
bool readEvent(const QString &path, QJsonObject *event, QByteArray *text = nullptr);

} // namespace Store

#endif
