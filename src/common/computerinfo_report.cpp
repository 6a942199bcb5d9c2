// SPDX-License-Identifier: LGPL-2.1-or-later
#include "ComputerInfo.h"

#include "MyTerminalCommand.h"
#include "OptCommand.h"
#include "TemporaryDirEx.h"
#include "common_functions.h"
#include "programrun_p.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMessageBox>

namespace {

const char COLLECTOR_RESOURCE[] = ":script/collect-bug-info";
const char COLLECTOR_FILE_NAME[] = "collect-bug-info";
const char BOOT_LOG_EMPTY_MARK[] = "(Nothing has been logged yet.)";

// Whether the program ran with these arguments, each one word, and exited with 0.
bool runSucceeds(const QString &program, const QStringList &arguments)
{
    int exitCode = -1;
    return BrivonCommand::runProgram(program, arguments, &exitCode) && exitCode == 0;
}

// Total standard output of a command line given at most five seconds.
QString outputWithin5s(OptCommand &cmd, const QString &commandLine)
{
    cmd.prepare(OptCommand::CMD_EXEC_WAIT_FINISHED_TIMEOUT,
        QStringList { commandLine, QStringLiteral("5") }, false, OptCommand::COMPARE_NONE,
        QString());
    cmd.start();
    return cmd.getTotalCmdStdOutput();
}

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
    const QString archivePath = QDir(QDir::tempPath()).filePath(archiveName);
    TemporaryDirEx workDir;

    // Whether the script wrote the archive is the script's business.
    if (runSucceeds(scriptPath, { workDir.path(), archivePath }))
        return archivePath;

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
    if (runSucceeds(frontEnd, { scriptPath, workDir.path(), archivePath }))
        return archivePath;

    myWarningDialog(nullptr, QObject::tr("Reporting program execution error!"), false);
    return QString();
}

QString ComputerInfo::getLinuxDmesgLog()
{
    OptCommand cmd;
    QString log = outputWithin5s(cmd, QStringLiteral("cat /var/log/dmesg"));
    if (log.startsWith(QLatin1String(BOOT_LOG_EMPTY_MARK)))
        log.clear();

    log += outputWithin5s(cmd, QStringLiteral("dmesg"));
    if (cmd.getCmdProcessExitCode() != 0) {
        myInfoDialog(nullptr,
            tr("In order to obtain system information, you need to use administrator "
               "privileges!"),
            false);
        // Without a front end the command line would lose its empty program name and
        // run plain dmesg once more.
        const QString frontEnd = getSudoOperator();
        if (!frontEnd.isEmpty())
            log += outputWithin5s(cmd, QStringLiteral("\"%1\" dmesg").arg(frontEnd));
    }
    return log;
}
