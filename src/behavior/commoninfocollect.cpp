// SPDX-License-Identifier: LGPL-2.1-or-later
#include "commoninfocollect_p.h"

#include "BrivonCommonSetting.h"
#include "ComputerInfo.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>

UsrBehv_CommonInfo collectCommonInfo(BrivonCommonSetting &setting)
{
    UsrBehv_CommonInfo info;
    // Without a GUI application there is no screen and the size stays empty.
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect geometry = screen->geometry();
        info.WindowSize = QStringLiteral("%1 x %2").arg(geometry.width()).arg(geometry.height());
    }
    info.ip = ComputerInfo::getNetInfo_ip(0);
    info.UUID = ComputerInfo::initMachineBrivonUuid();
    info.cpu = ComputerInfo::getCpuVendorId();
    info.cpuType = ComputerInfo::getCpuModelName();
    info.architecture = ComputerInfo::getCpuArchitectureName();
    info.CPUID = info.UUID;
    info.mainboard = info.UUID;
    info.userid = setting.getProperty(QStringLiteral("config/userId"), QString()).toString();
    info.gpuType = ComputerInfo::getGpuInfo();
    info.os = ComputerInfo::getOsName();
    info.osVersion = ComputerInfo::getOsVersion();
    info.brivonBigVersion = setting.getBrivonInstallVersion().section(QLatin1Char('.'), 0, 0);
    info.brivonSmallVersion = setting.getBrivonInstallVersion();
    info.operators = QString();
    info.networkType = QString();
    info.country = QString();
    info.province = QString();
    info.city = QString();
    info.macAddress = ComputerInfo::getNetInfo_macAddress(0);
    info.hardDiskHash = ComputerInfo::getMachineIdentification_blockSerials();
    return info;
}
