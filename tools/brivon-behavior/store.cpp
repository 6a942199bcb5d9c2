// SPDX-License-Identifier: LGPL-2.1-or-later
#include "store.h"

#include "eventselect.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>

namespace Store {

// Lists the day directories and event files by name and parses single files on request. Nothing is
// cached, so each call sees the disk as it is then.
QStringList dayNames(const QString &storeDir)
{
    QStringList days;
    for (const QString &name :
        QDir(storeDir).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        // Directories with other names are left out, which keeps the list fit for comparison as
        // text.
        if (EventSelect::isDay(name))
            days.append(name);
    }
    return days;
}

QStringList eventFiles(const QString &dayDir)
{
    // A missing directory gives an empty list, not an error.
    return QDir(dayDir).entryList({ QStringLiteral("event-*") }, QDir::Files, QDir::Name);
}

bool readEvent(const QString &path, QJsonObject *event, QByteArray *text)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    // Filled before parsing, so the caller has the raw content even when false is returned for bad
    // JSON.
    if (text)
        *text = bytes;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    // A valid document that holds an array is refused too. On failure *event keeps its former
    // value.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return false;
    *event = document.object();
    return true;
}

} // namespace Store
