// SPDX-License-Identifier: LGPL-2.1-or-later
#include "ComputerInfo.h"

#include "FileUtils.h"
#include "child_p.h"
#include "parse/cpuinfo_p.h"
#include "toolrun_p.h"

#include <QFile>
#include <QMutex>

namespace {

QBasicMutex s_cpuInfoMutex;
QBasicMutex s_modelNameMutex;
QBasicMutex s_vendorMutex;
QBasicMutex s_archNameMutex;
QBasicMutex s_archTypeMutex;
QBasicMutex s_manufacturerMutex;
QBasicMutex s_cpuinfoTextMutex;

// The text "cat /proc/cpuinfo" prints, read once for the process: the vendor, the
// model and the whole text are all taken from it, and none of them changes.
QString cpuinfoText()
{
    QMutexLocker locker(&s_cpuinfoTextMutex);
    static QString text;
    static bool read = false;
    if (!read) {
        QFile file(QStringLiteral("/proc/cpuinfo"));
        // An empty text is read again next time, as an empty output was run again.
        if (file.open(QIODevice::ReadOnly)) {
            // In steps: the file is small, and a buffer of the whole bound at once
            // would fail under an address-space limit that the text fits in.
            QByteArray bytes;
            char step[16384];
            qint64 got;
            while (bytes.size() < BrivonPrivate::MAX_CHILD_OUTPUT_BYTES
                && (got = file.read(step,
                        qMin<qint64>(
                            sizeof step, BrivonPrivate::MAX_CHILD_OUTPUT_BYTES - bytes.size())))
                    > 0)
                bytes.append(step, int(got));
            text = QString::fromUtf8(bytes);
            read = !text.isEmpty();
        }
    }
    return text;
}

QStringList cpuinfoLines()
{
    return cpuinfoText().split(QLatin1Char('\n'));
}

// lscpu translates its keys; its parser needs the English ones.
QStringList lscpuLines()
{
    return BrivonPrivate::toolOutputCLocale(QStringLiteral("lscpu")).split(QLatin1Char('\n'));
}

} // namespace

bool SanityCheckForFeatures()
{
    return true;
}

QString ComputerInfo::getCpuInfo()
{
    QMutexLocker locker(&s_cpuInfoMutex);
    if (m_cpuInfo.isEmpty())
        m_cpuInfo = cpuinfoText().trimmed();
    return m_cpuInfo;
}

QString ComputerInfo::getCpuModelName()
{
    QMutexLocker locker(&s_modelNameMutex);
    if (!m_cpuModuleName.isEmpty())
        return m_cpuModuleName;
    const QStringList lines = cpuinfoLines();
    if (m_cpuImplementer == 0 && m_cpuRevision == 0)
        BrivonPrivate::parseCpuImplementerRevision(lines, &m_cpuImplementer, &m_cpuRevision);
    QString name = BrivonPrivate::cpuinfoModelName(lines);
    if (name.isEmpty())
        name = BrivonPrivate::lscpuModelName(lscpuLines());
    const QString phytium = BrivonPrivate::phytiumModelName(m_cpuImplementer, m_cpuRevision);
    if (!phytium.isEmpty())
        name = phytium;
    m_cpuModuleName = name;
    return m_cpuModuleName;
}

QString ComputerInfo::getCpuVendorId()
{
    QMutexLocker locker(&s_vendorMutex);
    if (!m_cpuVendorId.isEmpty())
        return m_cpuVendorId;
    QString vendor = BrivonPrivate::cpuinfoVendor(cpuinfoLines());
    if (vendor.isEmpty())
        vendor = BrivonPrivate::lscpuVendor(lscpuLines());
    // Callers rely on a non-empty vendor; the machine UUID stands in for it.
    if (vendor.isEmpty())
        vendor = getComputerMachineBrivonUuid();
    m_cpuVendorId = vendor;
    return m_cpuVendorId;
}

QString ComputerInfo::getCpuArchitectureName()
{
    QMutexLocker locker(&s_archNameMutex);
    if (m_cpuArchitectureName.isEmpty())
        m_cpuArchitectureName = BrivonPrivate::cpuArchitectureName(
            BrivonPrivate::toolOutput(QStringLiteral("uname -m")));
    return m_cpuArchitectureName;
}

ComputerInfo::CPU_ARCH_TYPE ComputerInfo::getCpuArchitectureType()
{
    QMutexLocker locker(&s_archTypeMutex);
    if (m_cpuArchitecture != CPU_ARCH_UNKNOWN)
        return m_cpuArchitecture;
    m_cpuArchitecture = BrivonPrivate::cpuArchTypeFromName(getCpuArchitectureName());
    return m_cpuArchitecture;
}

QString ComputerInfo::getManufacturer(QString filePath)
{
    QMutexLocker locker(&s_manufacturerMutex);
    // Once known, the manufacturer stays, whatever path later callers pass.
    if (m_manufacturer.isEmpty())
        m_manufacturer = FileUtils::readAllText(filePath).trimmed();
    return m_manufacturer;
}

bool ComputerInfo::isManufacturer_THTF(QString filePath)
{
    return getManufacturer(filePath).contains(QLatin1String("THTF"), Qt::CaseInsensitive);
}

bool ComputerInfo::isComputer_UOS_Kirin()
{
    if (getOsType() != OS_UOS)
        return false;
    const QString model = getCpuModelName();
    if (model.contains(QLatin1String("Kirin"), Qt::CaseInsensitive)
        || model.contains(QLatin1String("PANGU"), Qt::CaseInsensitive))
        return true;
    const QString vendor = getCpuVendorId();
    return vendor.contains(QLatin1String("Kirin"), Qt::CaseInsensitive)
        || vendor.contains(QLatin1String("PANGU"), Qt::CaseInsensitive);
}

QStringList ComputerInfo::getMissedCpuFeatures()
{
    return QStringList();
}
