// SPDX-License-Identifier: LGPL-2.1-or-later
#include "MyTerminalCommand.h"

#include "OptCommand.h"
#include "toolrun_p.h"

#include <QDir>
#include <QFileInfo>

MyTerminalCommand::MyTerminalCommand(QObject *parent) : QObject(parent) { }

bool MyTerminalCommand::mkpath(const QString &path, const QString &baseDir)
{
    QDir dir(QDir::currentPath());
    if (!baseDir.isEmpty())
        dir.setPath(baseDir);
    // QDir::mkpath warns about an empty path; an empty path names the directory itself.
    if (path.isEmpty())
        return dir.exists();
    return dir.mkpath(path);
}

bool MyTerminalCommand::mkdir(const QString &path, const QString &baseDir)
{
    return mkpath(path, baseDir);
}

int MyTerminalCommand::doCommand(QString cmdLine)
{
    OptCommand cmd;
    bool finished = false;
    QObject::connect(&cmd, &OptCommand::signalProcessFinished, &cmd,
        [&finished](int, QProcess::ExitStatus) { finished = true; });
    cmd.prepare(
        OptCommand::CMD_EXEC_WAIT_FINISHED, cmdLine, false, OptCommand::COMPARE_NONE, QString());
    cmd.run();
    // After a failed start QProcess reads 255; callers expect 0 when nothing ran.
    if (!finished)
        return 0;
    return cmd.getCmdProcessExitCode();
}

QString MyTerminalCommand::getCommandOutput(const QString &cmdLine)
{
    OptCommand cmd;
    cmd.prepare(
        OptCommand::CMD_EXEC_WAIT_FINISHED, cmdLine, false, OptCommand::COMPARE_NONE, QString());
    cmd.start();
    return cmd.getTotalCmdStdOutput();
}

QString MyTerminalCommand::getCommandOutputEx(const QStringList &bashArguments)
{
    OptCommand cmd;
    cmd.prepareEx(OptCommand::CMD_EXEC_WAIT_FINISHED, bashArguments, false,
        OptCommand::COMPARE_NONE, QString());
    cmd.startEx();
    return cmd.getTotalCmdStdOutput();
}

void MyTerminalCommand::giveFileAthority(QString fileName, QString mode, QString baseDir)
{
    // An empty name would resolve to the base (or current) directory itself.
    if (fileName.isEmpty())
        return;
    QString path = fileName;
    if (QFileInfo(fileName).isRelative()) {
        QDir dir(QDir::currentPath());
        if (!baseDir.isEmpty())
            dir.setPath(baseDir);
        path = dir.absoluteFilePath(fileName);
    }
    if (!QFileInfo::exists(path))
        return;
    // Mode and path reach chmod as one argument each, whatever blanks, quotes or
    // leading dashes they hold. "--" ends chmod's options before the mode, which
    // GNU chmod accepts for every mode, "-x" and "-w" included, also under
    // POSIXLY_CORRECT (where a "--" after the mode would be taken for a file).
    BrivonPrivate::runProgram(QStringLiteral("chmod"), { QStringLiteral("--"), mode, path });
}

void MyTerminalCommand::giveFileAthority(QStringList fileNames, QString mode, QString baseDir)
{
    for (const QString &fileName : fileNames)
        giveFileAthority(fileName, mode, baseDir);
}
