// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef BRIVON_BRIVONUSERBEHAVIOR_H
#define BRIVON_BRIVONUSERBEHAVIOR_H

/**
 * \file BrivonUserBehavior.h
 * The 25-field common-info record and its JSON form.
 */

#include "brivon_usr_behavior_export.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QString>

/**
 * The common facts about the user and the machine that travel with every
 * behaviour event: 25 text fields, each named after its key in the map and JSON
 * forms. All fields start empty.
 *
 * The recorder gathers one record when it is created (which runs external
 * commands) and offers it through IUserBehaviorInterface::getUserBehavior().
 * Fields that the recorder never fills are marked so below.
 */
class BRIVON_USR_BEHAVIOR_EXPORT UsrBehv_CommonInfo
{
public:
    /// "ip": the machine's IP address (ComputerInfo::getNetInfo_ip()).
    QString ip;
    /// "username": user name; the recorder leaves it empty.
    QString username;
    /// "oems": OEM name; the recorder leaves it empty.
    QString oems;
    /// "oemsType": OEM type; the recorder leaves it empty.
    QString oemsType;
    /// "cpu": CPU vendor identifier (ComputerInfo::getCpuVendorId()).
    QString cpu;
    /// "cpuType": CPU model name (ComputerInfo::getCpuModelName()).
    QString cpuType;
    /// "architecture": CPU architecture name (ComputerInfo::getCpuArchitectureName()).
    QString architecture;
    /// "os": operating system name (ComputerInfo::getOsName()).
    QString os;
    /// "osVersion": operating system version (ComputerInfo::getOsVersion()).
    QString osVersion;
    /// "brivonBigVersion": installed product version up to its first ".".
    QString brivonBigVersion;
    /// "brivonSmallVersion": installed product version, whole.
    QString brivonSmallVersion;
    /// "operators": network operator; the recorder sets it empty.
    QString operators;
    /// "networkType": network type; the recorder sets it empty.
    QString networkType;
    /// "country": the recorder sets it empty.
    QString country;
    /// "province": the recorder sets it empty.
    QString province;
    /// "city": the recorder sets it empty.
    QString city;
    /// "macAddress": MAC address (ComputerInfo::getNetInfo_macAddress()).
    QString macAddress;
    /// "hardDiskHash": fingerprint of the disks' serial numbers
    /// (ComputerInfo::getMachineIdentification_blockSerials()).
    QString hardDiskHash;
    /// "gpuType": graphics adapter name (ComputerInfo::getGpuInfo()).
    QString gpuType;
    /// "CPUID": a copy of UUID in a record the recorder gathered.
    QString CPUID;
    /// "mainboard": a copy of UUID in a record the recorder gathered.
    QString mainboard;
    /// "memory": the recorder leaves it empty.
    QString memory;
    /// "userid": the settings key "config/userId" of ~/.halvora/tolvane.cfg.
    QString userid;
    /// "UUID": the persistent machine UUID (ComputerInfo::initMachineBrivonUuid()).
    QString UUID;
    /// "WindowSize": size of the primary screen as "<width> x <height>".
    QString WindowSize;

    /**
     * The record as a map.
     * \return one entry per field, 25 in all, ordered by key; empty fields give
     *         empty values.
     */
    QMap<QString, QString> toMap();
    /**
     * The record as a flat JSON object.
     * \return one string member per field, 25 in all; empty fields give empty
     *         strings, never a missing member, and numbers stay strings.
     */
    QJsonObject toJsonObject();
};

/**
 * Holds the recorder's common-info record and offers it as a JSON document.
 * Hosts put the document, or the object inside it, into their own events.
 */
class BRIVON_USR_BEHAVIOR_EXPORT BrivonUserBehavior
{
public:
    /**
     * Keeps a copy of the record.
     * \param info the record to keep.
     */
    explicit BrivonUserBehavior(const UsrBehv_CommonInfo &info);

    /** Does nothing: the object holds no events. Kept for hosts that call it. */
    void resetEvents();
    /**
     * The record as a JSON document.
     * \return a document whose top level is the record's UsrBehv_CommonInfo::toJsonObject().
     */
    QJsonDocument toJsonDocument();

private:
    UsrBehv_CommonInfo m_commonInfo;
};

#endif
