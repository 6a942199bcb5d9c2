#include "osrelease.h"

#include <QRegularExpression>

namespace BrivonParse {

// Turns text describing the system into strings, version numbers and enum values. The functions
// share no state and do not call each other; the caller passes in the lines, name, release or
// listing. The two lookup tables settle overlaps in opposite ways: the distribution table takes
// the first match, the desktop table the last, so a new entry's position matters in both.
void parseReleaseLines(const QStringList &lines, const QString &nameKey, const QString &versionKey,
    QString *name, QString *version)
{
    for (const QString &line : lines) {
        const QString key = line.section(QLatin1Char('='), 0, 0).trimmed();
        const QString value = line.section(QLatin1Char('='), 1, 1).trimmed();
        // An output whose key never occurs keeps what the caller stored in it, whereas a matching
        // line with an empty value overwrites it with an empty string.
        if (key == nameKey)
            *name = value;
        else if (key == versionKey)
            *version = value;
    }
}

int osTypeFromName(const QString &osName)
{
    // Order matters: a name is matched against the first prefix it begins with, so
    // "UbuntuKylin" must be tried before "Ubuntu" and "CentOSLinux" before "CentOS".
    static const struct
    {
        const char *prefix;
        int type;
    } table[] = {
        { "Kubuntu", 28 },
        { "ubuntukylin", 11 },
        { "neokylin", 12 },
        { "Ubuntu", 0 },
        { "LinuxMint", 1 },
        { "neon", 2 },
        { "elementary", 3 },
        { "Zorin", 4 },
        { "Deepin", 5 },
        { "Debian", 9 },
        { "emindlinux", 10 },
        { "KYLIN", 14 },
        { "Fedora", 15 },
        { "Sparky", 26 },
        { "CentOSLinux", 17 },
        { "CentOS", 16 },
        { "NFS Desktop", 27 },
        { "nfsdesktop", 27 },
        { "archlinux", 18 },
        { "arch", 19 },
        { "Manjaro", 20 },
        { "ANTERGOS", 21 },
        { "uos", 7 },
        { "Kali", 8 },
        { "Mx", 25 },
        { "openSUSELeap", 23 },
        { "openSUSE Leap", 23 },
        { "OPENSUSETUMBLEWEED", 24 },
        { "OPENSUSE TUMBLEWEED", 24 },
        { "openSUSE", 22 },
    };
    for (const auto &entry : table) {
        if (osName.startsWith(QLatin1String(entry.prefix), Qt::CaseInsensitive))
            return entry.type;
    }
    return 9999;
}

bool parseKernelRelease(const QString &release, int *major, int *minor, int *patch)
{
    // Backtracking cannot get round the final non-digit: if the third group gives up a digit of
    // "5.15.10", the next character is still a digit and the match fails.
    static const QRegularExpression re(QStringLiteral("^(\\d+)\\.(\\d+)\\.(\\d+)\\D+"));
    const QRegularExpressionMatch m = re.match(release);
    if (!m.hasMatch())
        return false;
    *major = m.captured(1).toInt(nullptr, 10);
    *minor = m.captured(2).toInt(nullptr, 10);
    *patch = m.captured(3).toInt(nullptr, 10);
    return true;
}

int desktopTypeFromAlternatives(const QString &listing)
{
    // Every keyword found overwrites the previous answer, so the later entries win:
    // a listing naming both GNOME and KDE reports KDE.
    static const struct
    {
        const char *keyword;
        int type;
    } table[] = {
        { "gnome", 0 },
        { "startdde", 2 },
        { "cinnamon", 4 },
        { "mate", 3 },
        { "xfce", 6 },
        { "kde", 1 },
        { "jwm", 7 },
        { "lx", 5 },
    };
    int type = 9;
    for (const auto &entry : table) {
        if (listing.contains(QLatin1String(entry.keyword), Qt::CaseInsensitive))
            type = entry.type;
    }
    return type;
}

} // namespace BrivonParse
