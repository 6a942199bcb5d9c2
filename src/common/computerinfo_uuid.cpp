// SPDX-License-Identifier: LGPL-2.1-or-later
#include "ComputerInfo.h"

#include "FileUtils.h"
#include "constants_p.h"
#include "parse/commandpath.h"
#include "programrun_p.h"

#include <QDir>
#include <QMutex>
#include <QSettings>
#include <QUuid>

namespace {

QBasicMutex s_uuidMutex;

QString settingsFilePath()
{
    return QDir::homePath() + BrivonPrivate::kSettingsFileInHome;
}

QString storeDirectory(const QString &base)
{
    return QStringLiteral("%1/%2").arg(base, QStringLiteral(".brivon"));
}

QString storeFile(const QString &directory)
{
    return QStringLiteral("%1/%2").arg(directory, QStringLiteral(".uuid_config"));
}

void writeStoreFile(const QString &base, const QString &uuid)
{
    const QString directory = storeDirectory(base);
    if (!FileUtils::exists(directory))
        FileUtils::makePath(directory);
    const QString file = storeFile(directory);
    // The privileged runner executes the command line, so only a path that cannot
    // change what the line does is handed to it.
    if (!FileUtils::exists(file) && BrivonParse::isPlainCommandPath(file)) {
        ComputerInfo::execCmdByRoot(QStringLiteral("touch %1").arg(file));
        ComputerInfo::execCmdByRoot(QStringLiteral("chmod 666 %1").arg(file));
    }
    FileUtils::writeText(file, uuid);
}

} // namespace

QString ComputerInfo::makeMachineBrivonEnvUuid()
{
    return QUuid::createUuid().toString(QUuid::WithBraces);
}

QString ComputerInfo::getMachineBrivonEnvUuid()
{
    QString uuid = QSettings(settingsFilePath(), QSettings::IniFormat)
                       .value(BrivonPrivate::kMachineUuidKey)
                       .toString();
    if (uuid.isEmpty())
        uuid = FileUtils::readAllText(storeFile(storeDirectory(BrivonPrivate::kInstallPrefix)));
    if (uuid.isEmpty())
        uuid = FileUtils::readAllText(storeFile(storeDirectory(QDir::homePath())));
    return uuid;
}

void ComputerInfo::setMachineBrivonEnvUuid(QString uuid)
{
    {
        QSettings settings(settingsFilePath(), QSettings::IniFormat);
        settings.setValue(BrivonPrivate::kMachineUuidKey, uuid);
        settings.sync();
    }
    if (uuid.isEmpty())
        return;
    writeStoreFile(BrivonPrivate::kInstallPrefix, uuid);
    writeStoreFile(QDir::homePath(), uuid);
}

bool ComputerInfo::execCmdByRoot(QString commandLine)
{
    const QStringList frontEnds
        = { QStringLiteral("%1/usr/bin/hoistrun").arg(BrivonPrivate::kInstallPrefix),
              BrivonPrivate::kPkexecPath, BrivonPrivate::kKdesudoPath };
    QString program;
    for (const QString &frontEnd : frontEnds) {
        if (FileUtils::exists(frontEnd)) {
            program = frontEnd;
            break;
        }
    }
    // The front end gets the whole command line as its one argument, unsplit.
    return BrivonCommand::runProgram(program, { commandLine });
}

QString ComputerInfo::initMachineBrivonUuid()
{
    QString uuid = getMachineBrivonEnvUuid().toUpper();
    if (uuid.isEmpty()) {
        uuid = makeMachineBrivonEnvUuid().toUpper();
        if (uuid.isEmpty())
            return QString();
    }
    setMachineBrivonEnvUuid(uuid);
    return uuid;
}

// Callers get the cache itself, not a copy. Once filled the library never writes it
// again, so the reference stays valid and unchanged in every thread.
QString &ComputerInfo::getComputerMachineBrivonUuid()
{
    QMutexLocker locker(&s_uuidMutex);
    if (m_strMachineBrivonUuid.isEmpty())
        m_strMachineBrivonUuid = initMachineBrivonUuid();
    return m_strMachineBrivonUuid;
}
