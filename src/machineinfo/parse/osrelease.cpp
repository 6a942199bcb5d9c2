// SPDX-License-Identifier: LGPL-2.1-or-later
#include "osrelease_p.h"

#include <QRegularExpression>

namespace BrivonPrivate {

void parseReleaseLines(const QStringList &lines, const QString &nameKey, const QString &versionKey,
    QString *name, QString *version)
{
    for (const QString &line : lines) {
        const QString key = line.section(QLatin1Char('='), 0, 0).trimmed();
        const QString value = line.section(QLatin1Char('='), 1, 1).trimmed();
        if (key == nameKey)
            *name = value;
        else if (key == versionKey)
            *version = value;
    }
}

ComputerInfo::OS_TYPE osTypeFromName(const QString &osName)
{
    // Order matters: a name is matched against the first prefix it begins with, so
    // "UbuntuKylin" must be tried before "Ubuntu" and "CentOSLinux" before "CentOS".
    static const struct
    {
        const char *prefix;
        ComputerInfo::OS_TYPE type;
    } table[] = {
        { "Kubuntu", ComputerInfo::OS_KUBUNTU },
        { "ubuntukylin", ComputerInfo::OS_UBUNTUKYLIN },
        { "neokylin", ComputerInfo::OS_NEOKYLIN },
        { "Ubuntu", ComputerInfo::OS_UBUNTU },
        { "LinuxMint", ComputerInfo::OS_LINUXMINT },
        { "neon", ComputerInfo::OS_NEON },
        { "elementary", ComputerInfo::OS_ELEMENTARY },
        { "Zorin", ComputerInfo::OS_ZORIN },
        { "Deepin", ComputerInfo::OS_DEEPIN },
        { "Debian", ComputerInfo::OS_DEBIAN },
        { "emindlinux", ComputerInfo::OS_EMINDLINUX },
        { "KYLIN", ComputerInfo::OS_KYLIN },
        { "Fedora", ComputerInfo::OS_FEDORA },
        { "Sparky", ComputerInfo::OS_SPARKY },
        { "CentOSLinux", ComputerInfo::OS_CENTOSLINUX },
        { "CentOS", ComputerInfo::OS_CENTOS },
        { "NFS Desktop", ComputerInfo::OS_NFS_DESKTOP },
        { "nfsdesktop", ComputerInfo::OS_NFS_DESKTOP },
        { "archlinux", ComputerInfo::OS_ARCHLINUX },
        { "arch", ComputerInfo::OS_ARCH },
        { "Manjaro", ComputerInfo::OS_MANJARO },
        { "ANTERGOS", ComputerInfo::OS_ANTERGOS },
        { "uos", ComputerInfo::OS_UOS },
        { "Kali", ComputerInfo::OS_KALI },
        { "Mx", ComputerInfo::OS_MX },
        { "openSUSELeap", ComputerInfo::OS_OPENSUSE_LEAP },
        { "openSUSE Leap", ComputerInfo::OS_OPENSUSE_LEAP },
        { "OPENSUSETUMBLEWEED", ComputerInfo::OS_OPENSUSE_TUMBLEWEED },
        { "OPENSUSE TUMBLEWEED", ComputerInfo::OS_OPENSUSE_TUMBLEWEED },
        { "openSUSE", ComputerInfo::OS_OPENSUSE },
    };
    for (const auto &entry : table) {
        if (osName.startsWith(QLatin1String(entry.prefix), Qt::CaseInsensitive))
            return entry.type;
    }
    return ComputerInfo::OS_UNKNOWN;
}

bool parseKernelRelease(const QString &release, int *major, int *minor, int *patch)
{
    static const QRegularExpression re(QStringLiteral("^(\\d+)\\.(\\d+)\\.(\\d+)\\D+"));
    const QRegularExpressionMatch m = re.match(release);
    if (!m.hasMatch())
        return false;
    *major = m.captured(1).toInt(nullptr, 10);
    *minor = m.captured(2).toInt(nullptr, 10);
    *patch = m.captured(3).toInt(nullptr, 10);
    return true;
}

ComputerInfo::DESKTOP_TYPE desktopTypeFromAlternatives(const QString &listing)
{
    // Every keyword found overwrites the previous answer, so the later entries win:
    // a listing naming both GNOME and KDE reports KDE.
    static const struct
    {
        const char *keyword;
        ComputerInfo::DESKTOP_TYPE type;
    } table[] = {
        { "gnome", ComputerInfo::DESKTOP_GNOME },
        { "startdde", ComputerInfo::DESKTOP_DDE },
        { "cinnamon", ComputerInfo::DESKTOP_CINNAMON },
        { "mate", ComputerInfo::DESKTOP_MATE },
        { "xfce", ComputerInfo::DESKTOP_XFCE },
        { "kde", ComputerInfo::DESKTOP_KDE },
        { "jwm", ComputerInfo::DESKTOP_JWM },
        { "lx", ComputerInfo::DESKTOP_LX },
    };
    ComputerInfo::DESKTOP_TYPE type = ComputerInfo::DESKTOP_UNKNOWN;
    for (const auto &entry : table) {
        if (listing.contains(QLatin1String(entry.keyword), Qt::CaseInsensitive))
            type = entry.type;
    }
    return type;
}

} // namespace BrivonPrivate
