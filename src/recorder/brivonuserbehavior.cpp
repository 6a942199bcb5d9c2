// SPDX-License-Identifier: LGPL-2.1-or-later
#include "BrivonUserBehavior.h"

#include <QJsonValue>

QMap<QString, QString> UsrBehv_CommonInfo::toMap()
{
    QMap<QString, QString> map;
    map.insert(QStringLiteral("ip"), ip);
    map.insert(QStringLiteral("username"), username);
    map.insert(QStringLiteral("oems"), oems);
    map.insert(QStringLiteral("oemsType"), oemsType);
    map.insert(QStringLiteral("cpu"), cpu);
    map.insert(QStringLiteral("cpuType"), cpuType);
    map.insert(QStringLiteral("architecture"), architecture);
    map.insert(QStringLiteral("os"), os);
    map.insert(QStringLiteral("osVersion"), osVersion);
    map.insert(QStringLiteral("brivonBigVersion"), brivonBigVersion);
    map.insert(QStringLiteral("brivonSmallVersion"), brivonSmallVersion);
    map.insert(QStringLiteral("operators"), operators);
    map.insert(QStringLiteral("networkType"), networkType);
    map.insert(QStringLiteral("country"), country);
    map.insert(QStringLiteral("province"), province);
    map.insert(QStringLiteral("city"), city);
    map.insert(QStringLiteral("macAddress"), macAddress);
    map.insert(QStringLiteral("hardDiskHash"), hardDiskHash);
    map.insert(QStringLiteral("gpuType"), gpuType);
    map.insert(QStringLiteral("CPUID"), CPUID);
    map.insert(QStringLiteral("mainboard"), mainboard);
    map.insert(QStringLiteral("memory"), memory);
    map.insert(QStringLiteral("userid"), userid);
    map.insert(QStringLiteral("UUID"), UUID);
    map.insert(QStringLiteral("WindowSize"), WindowSize);
    return map;
}

QJsonObject UsrBehv_CommonInfo::toJsonObject()
{
    const QMap<QString, QString> map = toMap();
    QJsonObject object;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        object.insert(it.key(), QJsonValue(it.value()));
    return object;
}

BrivonUserBehavior::BrivonUserBehavior(const UsrBehv_CommonInfo &info) : m_commonInfo(info)
{
    resetEvents();
}

void BrivonUserBehavior::resetEvents()
{
    // The object holds no events; hosts call this for symmetry with their own records.
}

QJsonDocument BrivonUserBehavior::toJsonDocument()
{
    return QJsonDocument(m_commonInfo.toJsonObject());
}
