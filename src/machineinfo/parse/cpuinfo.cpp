// SPDX-License-Identifier: LGPL-2.1-or-later
#include "cpuinfo_p.h"

namespace BrivonPrivate {

bool cpuLineValue(const QString &line, QString *value)
{
    if (!line.contains(QLatin1Char(':')))
        return false;
    // A value holding a colon keeps only the part before it; callers rely on that.
    *value = line.section(QLatin1Char(':'), 1, 1).trimmed();
    return true;
}

QString firstCpuLineValue(const QStringList &lines, const QStringList &keys)
{
    for (const QString &line : lines) {
        QString value;
        if (!cpuLineValue(line, &value) || value.isEmpty())
            continue;
        for (const QString &key : keys) {
            if (line.contains(key, Qt::CaseInsensitive))
                return value;
        }
    }
    return QString();
}

namespace {

    qint32 cpuNumber(const QString &value, bool allowHex)
    {
        bool ok = false;
        qint32 n = 0;
        if (allowHex && value.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
            n = value.mid(2).toInt(&ok, 16);
        else
            n = value.toInt(&ok, 10);
        return ok ? n : 0;
    }

} // namespace

void parseCpuImplementerRevision(
    const QStringList &cpuinfoLines, qint32 *implementer, qint32 *revision)
{
    for (const QString &line : cpuinfoLines) {
        QString value;
        if (!cpuLineValue(line, &value) || value.isEmpty())
            continue;
        if (*implementer == 0 && line.contains(QLatin1String("implementer"), Qt::CaseInsensitive))
            *implementer = cpuNumber(value, true);
        if (*revision == 0 && line.contains(QLatin1String("revision"), Qt::CaseInsensitive))
            *revision = cpuNumber(value, false);
        if (*implementer > 0 && *revision > 0)
            break;
    }
}

QString cpuinfoModelName(const QStringList &cpuinfoLines)
{
    return firstCpuLineValue(
        cpuinfoLines, { QStringLiteral("model name"), QStringLiteral("Hardware") });
}

QString lscpuModelName(const QStringList &lscpuLines)
{
    return firstCpuLineValue(
        lscpuLines, { QStringLiteral("Model name"), QStringLiteral("Model_name") });
}

QString cpuinfoVendor(const QStringList &cpuinfoLines)
{
    return firstCpuLineValue(cpuinfoLines,
        { QStringLiteral("vendor_id"), QStringLiteral("Hardware"), QStringLiteral("Vendor ID") });
}

QString lscpuVendor(const QStringList &lscpuLines)
{
    return firstCpuLineValue(
        lscpuLines, { QStringLiteral("Vendor ID"), QStringLiteral("vendor_id") });
}

QString phytiumModelName(qint32 implementer, qint32 revision)
{
    if (implementer == 0x70 && revision == 3)
        return QStringLiteral("Phytium,FT2000A,4-Core");
    return QString();
}

QString cpuArchitectureName(const QString &unameOutput)
{
    const QString name = unameOutput.trimmed();
    if (name.size() > kMaxArchitectureNameLength)
        return QString();
    for (const QChar c : name) {
        if (c.unicode() <= 0x20 || c.unicode() >= 0x7f)
            return QString();
    }
    return name;
}

ComputerInfo::CPU_ARCH_TYPE cpuArchTypeFromName(const QString &machine)
{
    ComputerInfo::CPU_ARCH_TYPE type = ComputerInfo::CPU_ARCH_UNKNOWN;
    if (machine.contains(QLatin1String("x86_64"), Qt::CaseInsensitive))
        type = ComputerInfo::CPU_ARCH_X86_64;
    if (machine.contains(QLatin1String("aarch64"), Qt::CaseInsensitive))
        type = ComputerInfo::CPU_ARCH_AARCH64;
    if (machine.contains(QLatin1String("x86_32"), Qt::CaseInsensitive)
        || machine.contains(QLatin1String("i686"), Qt::CaseSensitive))
        type = ComputerInfo::CPU_ARCH_X86;
    return type;
}

} // namespace BrivonPrivate
