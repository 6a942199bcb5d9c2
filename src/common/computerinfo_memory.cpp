// SPDX-License-Identifier: LGPL-2.1-or-later
#include "ComputerInfo.h"

#include "FileUtils.h"
#include "OptCommand.h"
#include "commandlocale_p.h"
#include "parse/dftable.h"
#include "parse/meminfo.h"

ComputerInfo::MemoryInfo::MemoryInfo()
    : memTotal(0), memFree(0), memAvailable(0), active(0), inactive(0), swapTotal(0), swapFree(0)
{
    init();
}

void ComputerInfo::MemoryInfo::init()
{
    // A line that is missing, or a file that cannot be read, leaves its field as it was.
    BrivonParse::MemInfoFigures figures;
    figures.memTotal = memTotal;
    figures.memFree = memFree;
    figures.memAvailable = memAvailable;
    figures.active = active;
    figures.inactive = inactive;
    figures.swapTotal = swapTotal;
    figures.swapFree = swapFree;
    figures = BrivonParse::parseMemInfo(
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
    OptCommand cmd;
    // The column layout is read positionally; keep df's own texts out of the way.
    cmd.setChildEnvironment(BrivonCommand::cLocaleEnvironment());
    cmd.prepare(OptCommand::CMD_EXEC_WAIT_FINISHED_TIMEOUT,
        QStringList { QStringLiteral("df"), QStringLiteral("3") }, false, OptCommand::COMPARE_NONE,
        QString());
    cmd.start();
    // A df still running after the wait reads as a normal exit with code 0, and the lines
    // it printed by then are used.
    if (cmd.getCmdProcessExitStatus() != QProcess::NormalExit || cmd.getCmdProcessExitCode() != 0)
        return QList<FileSystemSpaceUsage>();
    return BrivonParse::parseDfTable(cmd.getTotalCmdStdOutput());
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
