// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef BRIVON_USAGEDATATESTUTIL_H
#define BRIVON_USAGEDATATESTUTIL_H

// Stores of the usage-data tests, written as the recorder lays them out.

#include "testharness.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

namespace BrivonTest {

inline QString store()
{
    return defaultStoreOf();
}

// The event file name of a moment of a day: time is "hh-mm-ss-zzz".
inline QString eventFile(const QString &day, const QString &time)
{
    return QStringLiteral("event-%1-%2").arg(day, time);
}

// Writes one event file into the default store; returns its path.
inline QString writeEvent(const QString &day, const QString &time, const QString &name,
    const QJsonObject &more = QJsonObject())
{
    QJsonObject object = more;
    object.insert(QStringLiteral("name"), name);
    const QString path = store() + QLatin1Char('/') + day + QLatin1Char('/') + eventFile(day, time);
    writeFile(path, QJsonDocument(object).toJson(QJsonDocument::Indented));
    return path;
}

} // namespace BrivonTest

#endif
