// SPDX-License-Identifier: LGPL-2.1-or-later
#include "ComputerInfo.h"

#include "MyTerminalCommand.h"
#include "TemporaryDirEx.h"
#include "common_functions.h"
#include "toolrun_p.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>

namespace {

const char COLLECTOR_RESOURCE[] = ":script/collect-bug-info";
const char COLLECTOR_FILE_NAME[] = "collect-bug-info";
const char BOOT_LOG_EMPTY_MARK[] = "(Nothing has been logged yet.)";

// Whether the program ran with these arguments, each one word, and exited with 0.
bool runSucceeds(const QString &program, const QStringList &arguments)
{
    int exitCode = -1;
    return BrivonPrivate::runProgram(program, arguments, &exitCode) && exitCode == 0;
}

// Total standard output of a command line that ended on its own within five
// seconds; one still running then is killed and contributes nothing.
QString outputWithin5s(const QString &commandLine, int *exitCode = nullptr)
{
    const BrivonPrivate::ToolRun run
        = BrivonPrivate::runTool(commandLine, BrivonPrivate::DMESG_LIMIT_MS);
    if (exitCode)
        *exitCode = run.exitCode;
    return run.output;
}

// A directory of this user's alone in the system's temporary directory, made afresh for
// each run: the archive name there cannot be taken or turned into a link beforehand
// by anyone else. It goes again unless the run it served succeeded.
class ArchiveDirectory
{
public:
    ArchiveDirectory()
        : m_dir(
            QDir(QDir::tempPath()).filePath(QStringLiteral("Tolvane-system-diagnostics-XXXXXX")))
    { }

    QString archivePath(const QString &archiveName) const
    {
        return m_dir.isValid() ? m_dir.filePath(archiveName) : QString();
    }
    void keep() { m_dir.setAutoRemove(false); }

private:
    QTemporaryDir m_dir;
};

} // namespace

QString ComputerInfo::generateReportFile()
{
    TemporaryDirEx scriptDir;
    const QString scriptPath = scriptDir.filePath(QString::fromLatin1(COLLECTOR_FILE_NAME));
    if (scriptPath.isEmpty() || !QFile::copy(QString::fromLatin1(COLLECTOR_RESOURCE), scriptPath)) {
        myWarningDialog(nullptr,
            QObject::tr("Unable to create temporary execution program and generate report!"),
            false);
        return QString();
    }
    MyTerminalCommand::giveFileAthority(scriptPath, QStringLiteral("+x"), QString());

    const QString archiveName
        = QStringLiteral("Tolvane-system-diagnostics-%1.tar.gz")
              .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd-hh-mm-ss")));
    TemporaryDirEx workDir;

    // Whether the script wrote the archive is the script's business.
    {
        ArchiveDirectory archiveDir;
        const QString archivePath = archiveDir.archivePath(archiveName);
        if (!archivePath.isEmpty() && runSucceeds(scriptPath, { workDir.path(), archivePath })) {
            archiveDir.keep();
            return archivePath;
        }
    }

    const int answer = myQuestionDialog(nullptr,
        QObject::tr("Reporting program execution error. Permission problem may lead to program "
                    "operation error.Do you want to run the reporting program again with "
                    "administrator permission?"));
    if (answer != QMessageBox::Yes)
        return QString();

    const QString frontEnd = getSudoOperator();
    if (frontEnd.isEmpty()) {
        myWarningDialog(nullptr,
            QObject::tr("Can't run the escalation program with administrator "
                        "privileges!"),
            false);
        return QString();
    }
    // Administrator rights write into a directory of their own, not into what the first
    // run may have left.
    ArchiveDirectory archiveDir;
    const QString archivePath = archiveDir.archivePath(archiveName);
    if (!archivePath.isEmpty()
        && runSucceeds(frontEnd, { scriptPath, workDir.path(), archivePath })) {
        archiveDir.keep();
        return archivePath;
    }

    myWarningDialog(nullptr, QObject::tr("Reporting program execution error!"), false);
    return QString();
}

QString ComputerInfo::getLinuxDmesgLog()
{
    QString log = outputWithin5s(QStringLiteral("cat /var/log/dmesg"));
    if (log.startsWith(QLatin1String(BOOT_LOG_EMPTY_MARK)))
        log.clear();

    int exitCode = 0;
    log += outputWithin5s(QStringLiteral("dmesg"), &exitCode);
    if (exitCode != 0) {
        myInfoDialog(nullptr,
            tr("In order to obtain system information, you need to use administrator "
               "privileges!"),
            false);
        // Without a front end the command line would lose its empty program name and
        // run plain dmesg once more.
        const QString frontEnd = getSudoOperator();
        if (!frontEnd.isEmpty())
            log += outputWithin5s(QStringLiteral("\"%1\" dmesg").arg(frontEnd));
    }
    return log;
}
