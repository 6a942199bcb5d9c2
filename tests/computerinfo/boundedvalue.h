// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef BRIVON_TEST_BOUNDEDVALUE_H
#define BRIVON_TEST_BOUNDEDVALUE_H

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QString>

// An answer in a form that stays small whatever the answer is: its compact JSON
// when short, else its size and hash. The probe and its tests compare these.
inline QString boundedForm(const QJsonValue &value)
{
    const QByteArray json = QJsonDocument(QJsonArray { value }).toJson(QJsonDocument::Compact);
    if (json.size() <= 2048)
        return QString::fromUtf8(json);
    return QStringLiteral("%1 bytes of JSON, SHA-1 %2")
        .arg(json.size())
        .arg(QString::fromLatin1(QCryptographicHash::hash(json, QCryptographicHash::Sha1).toHex()));
}

#endif
