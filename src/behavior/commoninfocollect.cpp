// SPDX-License-Identifier: LGPL-2.1-or-later
#include "commoninfocollect_p.h"

#include "BrivonCommonSetting.h"
#include "ComputerInfo.h"
#include "computerinfo_graphics_p.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>

#include <future>

UsrBehv_CommonInfo collectCommonInfo(BrivonCommonSetting &setting)
{
    // The commands behind the architecture, the graphics adapter, the system and the
    // disks depend neither on each other nor on the other fields: they run in threads
    // of their own while this thread gathers the rest in the documented order. The
    // machine UUID, which the vendor and the MAC address may fall back on, stays on
    // this thread, so that it is made and stored once. lspci, the slowest of them, is
    // started here before anything else (its answer is getGpuInfo's) and waited for
    // last.
    BrivonPrivate::GpuInfoQuery gpu;
    std::future<QString> architecture
        = std::async(std::launch::async, [] { return ComputerInfo::getCpuArchitectureName(); });
    std::future<QString> os
        = std::async(std::launch::async, [] { return ComputerInfo::getOsName(); });
    std::future<QString> disks = std::async(
        std::launch::async, [] { return ComputerInfo::getMachineIdentification_blockSerials(); });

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
    info.architecture = architecture.get();
    info.CPUID = info.UUID;
    info.mainboard = info.UUID;
    info.userid = setting.getProperty(QStringLiteral("config/userId"), QString()).toString();
    info.os = os.get();
    info.osVersion = ComputerInfo::getOsVersion();
    info.brivonBigVersion = setting.getBrivonInstallVersion().section(QLatin1Char('.'), 0, 0);
    info.brivonSmallVersion = setting.getBrivonInstallVersion();
    info.operators = QString();
    info.networkType = QString();
    info.country = QString();
    info.province = QString();
    info.city = QString();
    info.macAddress = ComputerInfo::getNetInfo_macAddress(0);
    info.hardDiskHash = disks.get();
    info.gpuType = gpu.result();
    return info;
}
