// SPDX-License-Identifier: LGPL-2.1-or-later
#include "UserBehaviorManager.h"

#include "FileUtils.h"

#include <QJsonDocument>

UsrBehv_Event::~UsrBehv_Event() = default;

bool UsrBehv_Event::saveToEventFile(const QString &fileName) const
{
    const QJsonDocument document(toJsonObject());
    const QString text = QString::fromUtf8(document.toJson(QJsonDocument::Indented));
    return FileUtils::writeText(fileName, text);
}

IUserBehaviorInterface::~IUserBehaviorInterface() = default;
