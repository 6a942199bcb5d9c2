// SPDX-License-Identifier: LGPL-2.1-or-later
#include "ComputerInfo.h"

#include "FileUtils.h"
#include "common_functions.h"
#include "constants_p.h"
#include "desktopdirectory_p.h"
#include "logging_p.h"
#include "parse/osrelease_p.h"
#include "toolrun_p.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>

#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace {

QBasicMutex s_osMutex;
QBasicMutex s_desktopMutex;

} // namespace

void ComputerInfo::InitOsInfo()
{
    QMutexLocker locker(&s_osMutex);
    static bool inited = false;
    if (inited || m_osType != OS_NOT_DETECTED)
        return;
    inited = true;

    const QString lsbRelease = QStringLiteral("/etc/lsb-release");
    if (FileUtils::exists(lsbRelease)) {
        QStringList lines;
        FileUtils::readAllText(lsbRelease, lines);
        BrivonPrivate::parseReleaseLines(lines, QStringLiteral("DISTRIB_ID"),
            QStringLiteral("DISTRIB_RELEASE"), &m_osName, &m_osVersion);
    }
    if (m_osName.isEmpty()) {
        const QString osRelease = QStringLiteral("/etc/os-release");
        QStringList lines;
        if (!FileUtils::exists(osRelease) || !FileUtils::readAllText(osRelease, lines)) {
            // Without a release file the kernel is not asked either.
            qCDebug(BrivonPrivate::lcMachineInfo).noquote()
                << "no distribution name: /etc/lsb-release has no DISTRIB_ID and" << osRelease
                << "cannot be read";
            m_osType = OS_UNKNOWN;
            return;
        }
        BrivonPrivate::parseReleaseLines(
            lines, QStringLiteral("NAME"), QStringLiteral("VERSION_ID"), &m_osName, &m_osVersion);
    }
    m_osName.remove(QLatin1Char('"'));
    m_osVersion.remove(QLatin1Char('"'));
    m_osType = BrivonPrivate::osTypeFromName(m_osName);

    // Three separate runs, as hosts and test machines with a uname of their own
    // expect, started together.
    const QList<BrivonPrivate::ToolRun> kernel = BrivonPrivate::runToolsTogether(
        { QStringLiteral("uname -s"), QStringLiteral("uname -v"), QStringLiteral("uname -r") },
        BrivonPrivate::QUICK_TOOL_LIMIT_MS);
    m_linuxKernelInfo.m_kernelName = kernel.at(0).output.trimmed();
    m_linuxKernelInfo.m_kernelVersion = kernel.at(1).output.trimmed();
    m_linuxKernelInfo.m_kernelRelease = kernel.at(2).output.trimmed();
    m_linuxKernelInfo.m_fullVersion = m_linuxKernelInfo.m_kernelRelease;
    int major = 0, minor = 0, patch = 0;
    if (BrivonPrivate::parseKernelRelease(
            m_linuxKernelInfo.m_kernelRelease, &major, &minor, &patch)) {
        m_linuxKernelInfo.m_major = major;
        m_linuxKernelInfo.m_minor = minor;
        m_linuxKernelInfo.m_patch = patch;
    }
}

ComputerInfo::OS_TYPE ComputerInfo::getOsType()
{
    InitOsInfo();
    return m_osType;
}

QString ComputerInfo::getOsName()
{
    InitOsInfo();
    return m_osName;
}

// Callers get the cached objects themselves, not copies. The library never writes
// them again once InitOsInfo has returned, so the references are safe in every thread.
QString &ComputerInfo::getOsVersion()
{
    InitOsInfo();
    return m_osVersion;
}

LinuxKernelInfo &ComputerInfo::getLinuxKernelInfo()
{
    InitOsInfo();
    return m_linuxKernelInfo;
}

ComputerInfo::DESKTOP_TYPE ComputerInfo::getDesktopType()
{
    QMutexLocker locker(&s_desktopMutex);
    if (m_desktopType != DESKTOP_UNKNOWN)
        return m_desktopType;
    m_desktopType = BrivonPrivate::desktopTypeFromAlternatives(BrivonPrivate::toolOutput(
        QStringLiteral("update-alternatives --display x-session-manager")));
    return m_desktopType;
}

QString ComputerInfo::getDesktopPath()
{
    const QString path = BrivonPrivate::lookUpDesktopDirectory();
    return QFileInfo(path).isDir() ? path : QString();
}

QStringList ComputerInfo::getDefaultBrowsers()
{
    return { QStringLiteral("/usr/bin/browser"), QStringLiteral("/usr/bin/uosbrowser"),
        QStringLiteral("/usr/bin/uos-browser"), QStringLiteral("/usr/bin/uos-browser-stable"),
        QStringLiteral("/usr/bin/firefox"), QStringLiteral("/usr/bin/google-chrome"),
        QStringLiteral("/usr/bin/google-chrome-stable"),
        QStringLiteral("/usr/bin/gnome-www-browser"),
        QStringLiteral("/usr/share/uosbrowser/uos-browser"),
        QStringLiteral("/usr/share/uosbrowser/uosbrowser") };
}

QString ComputerInfo::getExistDefaultBrowser()
{
    const QStringList browsers = getDefaultBrowsers();
    for (const QString &browser : browsers) {
        if (FileUtils::exists(browser))
            return browser;
    }
    return QString();
}

QString ComputerInfo::getUserName()
{
    return QDir(QDir::homePath()).dirName();
}

QString ComputerInfo::getLinuxUserName()
{
    // The reentrant lookup: hosts call this from several threads.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    if (size <= 0)
        size = 16384;
    std::vector<char> buffer(static_cast<size_t>(size));
    struct passwd pwd;
    struct passwd *result = nullptr;
    while (getpwuid_r(getuid(), &pwd, buffer.data(), buffer.size(), &result) == ERANGE)
        buffer.resize(buffer.size() * 2);
    if (!result || !result->pw_name)
        return QString();
    return QString::fromUtf8(result->pw_name);
}

bool ComputerInfo::isRootUser()
{
    return getuid() == 0;
}

QString ComputerInfo::getSudoOperator()
{
    const QString pkexec = BrivonPrivate::kPkexecPath;
    if (FileUtils::exists(pkexec))
        return pkexec;
    const QString kdesudo = BrivonPrivate::kKdesudoPath;
    if (FileUtils::exists(kdesudo))
        return kdesudo;
    return QString();
}
