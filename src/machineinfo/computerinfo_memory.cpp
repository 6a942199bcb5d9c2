// SPDX-License-Identifier: LGPL-2.1-or-later
#include "ComputerInfo.h"

#include "FileUtils.h"
#include "commandline_p.h"
#include "parse/dftable_p.h"
#include "parse/meminfo_p.h"
#include "toolrun_p.h"

ComputerInfo::MemoryInfo::MemoryInfo()
    : memTotal(0), memFree(0), memAvailable(0), active(0), inactive(0), swapTotal(0), swapFree(0)
{
    init();
}

void ComputerInfo::MemoryInfo::init()
{
    // A line that is missing, or a file that cannot be read, leaves its field as it was.
    BrivonPrivate::MemInfoFigures figures;
    figures.memTotal = memTotal;
    figures.memFree = memFree;
    figures.memAvailable = memAvailable;
    figures.active = active;
    figures.inactive = inactive;
    figures.swapTotal = swapTotal;
    figures.swapFree = swapFree;
    figures = BrivonPrivate::parseMemInfo(
        FileUtils::readAllText(QStringLiteral("/proc/meminfo")), figures);
    memTotal = figures.memTotal;
    memFree = figures.memFree;
    memAvailable = figures.memAvailable;
    active = figures.active;
    inactive = figures.inactive;
    swapTotal = figures.swapTotal;
    swapFree = figures.swapFree;
}

ComputerInfo::MemoryInfo ComputerInfo::getMemoryInfo()
{
    return MemoryInfo();
}

QList<FileSystemSpaceUsage> ComputerInfo::getFileSystemSpaceUsageList()
{
    // The column layout is read positionally; keep df's own texts out of the way.
    const QProcessEnvironment environment = BrivonPrivate::cLocaleEnvironment();
    // A df still running at its limit is killed, and what it printed by then is no answer.
    const BrivonPrivate::ToolRun df
        = BrivonPrivate::runTool(QStringLiteral("df"), BrivonPrivate::DF_LIMIT_MS, &environment);
    if (!df.answered || df.exitCode != 0)
        return QList<FileSystemSpaceUsage>();
    return BrivonPrivate::parseDfTable(df.output);
}

FileSystemInfo::FileSystemInfo() : m_spaceUsageList(ComputerInfo::getFileSystemSpaceUsageList()) { }

bool FileSystemInfo::isValid()
{
    return !m_spaceUsageList.isEmpty();
}

QList<FileSystemSpaceUsage> FileSystemInfo::getFileSystemSpaceUsageList()
{
    return ComputerInfo::getFileSystemSpaceUsageList();
}

FileSystemSpaceUsage FileSystemInfo::getDirSpaceUsage(const QString &mountPoint)
{
    for (const FileSystemSpaceUsage &usage : m_spaceUsageList) {
        if (usage.mountedOn == mountPoint)
            return usage;
    }
    return FileSystemSpaceUsage();
}
