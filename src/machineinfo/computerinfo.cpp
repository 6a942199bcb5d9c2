// SPDX-License-Identifier: LGPL-2.1-or-later
#include "ComputerInfo.h"

// The process-wide caches of ComputerInfo and their values at load time. Each cache
// is filled by one operation, under a lock kept beside that operation, so that the
// first calls from several threads fill it once and nobody reads a half-filled one.

QString ComputerInfo::m_osName;
QString ComputerInfo::m_osVersion;
ComputerInfo::OS_TYPE ComputerInfo::m_osType = ComputerInfo::OS_NOT_DETECTED;
LinuxKernelInfo ComputerInfo::m_linuxKernelInfo;
ComputerInfo::DESKTOP_TYPE ComputerInfo::m_desktopType = ComputerInfo::DESKTOP_UNKNOWN;
QString ComputerInfo::m_cpuInfo;
QString ComputerInfo::m_cpuModuleName;
qint32 ComputerInfo::m_cpuImplementer = 0;
qint32 ComputerInfo::m_cpuRevision = 0;
QString ComputerInfo::m_cpuVendorId;
QString ComputerInfo::m_cpuArchitectureName;
ComputerInfo::CPU_ARCH_TYPE ComputerInfo::m_cpuArchitecture = ComputerInfo::CPU_ARCH_UNKNOWN;
QString ComputerInfo::m_manufacturer;
QString ComputerInfo::m_strMachineBrivonUuid;

LinuxKernelInfo::LinuxKernelInfo(QObject *parent) : QObject(parent) { }

ComputerInfo::ComputerInfo() : QObject(nullptr) { }
