// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef BRIVON_BEHAVIOR_HOSTEVENT_H
#define BRIVON_BEHAVIOR_HOSTEVENT_H

#include "UserBehaviorManager.h"

#include <QJsonObject>
#include <QMap>
#include <QSemaphore>
#include <QString>

// One event recorded from the command line: its name, the local time it was made,
// the given fields and the recorder's common-info object. The recorder destroys
// it after writing it; the destructor releases the semaphore the host waits on.
class HostEvent : public UsrBehv_Event
{
public:
    HostEvent(const QString &name, const QMap<QString, QString> &fields,
        const QJsonObject &commonInfo, QSemaphore *written);
    ~HostEvent() override;

    QJsonObject toJsonObject() const override;
    bool fromJsonObject(const QJsonObject &object) override;

private:
    QMap<QString, QString> m_fields;
    QJsonObject m_commonInfo;
    QSemaphore *m_written;
};

#endif
