// SPDX-License-Identifier: LGPL-2.1-or-later
#include "hostevent.h"

#include <QDateTime>
#include <QUuid>

// Carries one event from the command line to the recorder and back out as JSON. The constructor
// fixes the id and time, toJsonObject and fromJsonObject convert the same five keys in both
// directions, and the destructor signals the waiting thread.
HostEvent::HostEvent(const QString &name, const QMap<QString, QString> &fields,
    const QJsonObject &commonInfo, QSemaphore *written)
    : m_fields(fields), m_commonInfo(commonInfo), m_written(written)
{
    m_eventId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_eventName = name;
    m_eventTime = QDateTime::currentDateTime().toString(Qt::ISODateWithMs);
}

HostEvent::~HostEvent()
{
    // The semaphore is optional; with a null pointer nobody is notified.
    if (m_written)
        m_written->release();
}

QJsonObject HostEvent::toJsonObject() const
{
    QJsonObject fields;
    for (auto it = m_fields.cbegin(); it != m_fields.cend(); ++it)
        fields.insert(it.key(), it.value());
    QJsonObject object;
    object.insert(QStringLiteral("id"), m_eventId);
    object.insert(QStringLiteral("name"), m_eventName);
    object.insert(QStringLiteral("time"), m_eventTime);
    object.insert(QStringLiteral("fields"), fields);
    object.insert(QStringLiteral("commonInfo"), m_commonInfo);
    return object;
}

bool HostEvent::fromJsonObject(const QJsonObject &object)
{
    // Checked before any member is changed, so a refused object leaves the event as it was.
    if (!object.value(QStringLiteral("name")).isString())
        return false;
    // Only the name is required: a missing id or time becomes empty text.
    m_eventId = object.value(QStringLiteral("id")).toString();
    m_eventName = object.value(QStringLiteral("name")).toString();
    m_eventTime = object.value(QStringLiteral("time")).toString();
    m_fields.clear();
    const QJsonObject fields = object.value(QStringLiteral("fields")).toObject();
    // Field values are kept as text, so a value of another JSON type becomes an empty string.
    for (auto it = fields.constBegin(); it != fields.constEnd(); ++it)
        m_fields.insert(it.key(), it.value().toString());
    m_commonInfo = object.value(QStringLiteral("commonInfo")).toObject();
    return true;
}
