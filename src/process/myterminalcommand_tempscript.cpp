// SPDX-License-Identifier: LGPL-2.1-or-later
#include "MyTerminalCommand.h"

#include "ComputerInfo.h"
#include "TemporaryDirEx.h"
#include "common_functions.h"
#include "toolrun_p.h"

#include <QDateTime>
#include <QFile>

namespace {

QString scriptFileNameFor(const QString &given)
{
    if (!given.isEmpty())
        return given;
    return QStringLiteral("tempCommandScript-%1.sh")
        .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd-hh-mm-ss-zzz")));
}

enum class ScriptRights { Caller, Administrator };

// The script must stay inside its private directory: a name that is a path of its own
// ("../.bashrc", "a/b") or names the directory itself would write and run another file.
bool isPlainFileName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

bool runTemporaryScript(const QString &commands, const QString &scriptFileName, ScriptRights rights)
{
    const QString fileName = scriptFileNameFor(scriptFileName);
    if (!isPlainFileName(fileName))
        return false;
    TemporaryDirEx dir;
    if (!dir.isValid())
        return false;
    // The directory, a slash and the name as given. QTemporaryDir::filePath would
    // refuse (and complain on the console about) a name that begins with a slash.
    const QString scriptPath = dir.path() + QLatin1Char('/') + fileName;
    if (!writeText(scriptPath, QStringLiteral("#!/bin/sh\n") + commands))
        return false;
    MyTerminalCommand::giveFileAthority(scriptPath, QStringLiteral("+x"), QString());

    QString program = scriptPath;
    QStringList arguments;
    if (rights == ScriptRights::Administrator) {
        // Without a graphical front end sudo itself is the program.
        const QString frontEnd = ComputerInfo::getSudoOperator();
        if (frontEnd.isEmpty()) {
            program = QStringLiteral("sudo");
            arguments = QStringList { scriptPath };
        } else {
            program = frontEnd;
            arguments = QStringList { QStringLiteral("sudo"), scriptPath };
        }
    }
    // A program that cannot be started counts as exit code 0.
    int exitCode = 0;
    BrivonPrivate::runProgram(program, arguments, &exitCode);
    QFile::remove(scriptPath);
    // Callers take true to mean that the script reported a failure.
    return exitCode != 0;
}

} // namespace

bool MyTerminalCommand::doCommandUsingTempScriptFile(
    QString const &commands, QString scriptFileName)
{
    return runTemporaryScript(commands, scriptFileName, ScriptRights::Caller);
}

bool MyTerminalCommand::doCommandUsingTempScriptFile_bySudoer(
    QString const &commands, QString scriptFileName)
{
    return runTemporaryScript(commands, scriptFileName, ScriptRights::Administrator);
}
