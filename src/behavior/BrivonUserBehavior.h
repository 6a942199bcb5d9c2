#ifndef BRIVON_BRIVONUSERBEHAVIOR_H
#define BRIVON_BRIVONUSERBEHAVIOR_H

#include "brivon_usr_behavior_export.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QString>

// The common facts about the user and the machine that travel with every
// behaviour event. Each field is named after its key in the map and JSON forms.
class BRIVON_USR_BEHAVIOR_EXPORT UsrBehv_CommonInfo
{
public:
    QString ip;
    QString username;
    QString oems;
    QString oemsType;
    QString cpu;
    QString cpuType;
    QString architecture;
    QString os;
    QString osVersion;
    QString brivonBigVersion;
    QString brivonSmallVersion;
    QString operators;
    QString networkType;
    QString country;
    QString province;
    QString city;
    QString macAddress;
    QString hardDiskHash;
    QString gpuType;
    QString CPUID;
    QString mainboard;
    QString memory;
    QString userid;
    QString UUID;
    QString WindowSize;

    // One entry per field, ordered by key.
    QMap<QString, QString> toMap();
    // One string member per field; empty fields give empty strings, never a missing member.
    QJsonObject toJsonObject();
};

// Holds the recorder's common-info record and offers it as a JSON document.
class BRIVON_USR_BEHAVIOR_EXPORT BrivonUserBehavior
{
public:
    explicit BrivonUserBehavior(const UsrBehv_CommonInfo &info);

    void resetEvents();
    QJsonDocument toJsonDocument();

private:
    UsrBehv_CommonInfo m_commonInfo;
};

#endif
