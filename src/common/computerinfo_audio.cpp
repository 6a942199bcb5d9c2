// SPDX-License-Identifier: LGPL-2.1-or-later
#include "ComputerInfo.h"

#include "MyTerminalCommand.h"
#include "OptCommand.h"
#include "commandlocale_p.h"
#include "parse/audiolisting.h"

#include <QMutex>
#include <QMutexLocker>

QList<AudioDevice> ComputerInfo::m_audioDeviceList;

namespace {

// Guards m_audioDeviceList; held while a builder runs its command, so that concurrent
// first calls of getAudioDeviceList() build the list once.
QBasicMutex audioDeviceListMutex;

QList<AudioDevice> withPlaceholder(QList<AudioDevice> devices)
{
    if (devices.isEmpty())
        devices.append(AudioDevice());
    return devices;
}

QList<AudioDevice> devicesFromArecord()
{
    OptCommand cmd;
    // The device lines are cut at the card and device words; keep them untranslated.
    cmd.setChildEnvironment(BrivonCommand::cLocaleEnvironment());
    cmd.prepare(OptCommand::CMD_EXEC_WAIT_FINISHED_TIMEOUT,
        QStringList { QStringLiteral("arecord -l"), QStringLiteral("5") }, false,
        OptCommand::COMPARE_NONE, QString());
    cmd.start();
    // An arecord still running after the wait reads as a normal exit with code 0, and
    // what it printed by then is used.
    if (cmd.getCmdProcessExitStatus() != QProcess::NormalExit || cmd.getCmdProcessExitCode() != 0)
        return withPlaceholder(QList<AudioDevice>());
    return withPlaceholder(BrivonParse::parseArecordDevices(cmd.getTotalCmdStdOutput()));
}

QList<AudioDevice> devicesFromPacmd()
{
    return withPlaceholder(
        BrivonParse::audioDevicesFromSinks(ComputerInfo::getAudioPacmdSinkList()));
}

} // namespace

QList<AudioDevice> ComputerInfo::getAudioDeviceList()
{
    QMutexLocker locker(&audioDeviceListMutex);
    if (m_audioDeviceList.isEmpty()) {
        m_audioDeviceList = isComputer_UOS_Kirin() ? devicesFromPacmd() : devicesFromArecord();
    }
    return m_audioDeviceList;
}

QList<AudioDevice> ComputerInfo::getAudioDeviceList_fromPacmd()
{
    QMutexLocker locker(&audioDeviceListMutex);
    m_audioDeviceList = devicesFromPacmd();
    return m_audioDeviceList;
}

QList<AudioDevice> ComputerInfo::getAudioDeviceList_fromArecord()
{
    QMutexLocker locker(&audioDeviceListMutex);
    m_audioDeviceList = devicesFromArecord();
    return m_audioDeviceList;
}

QList<AudioDvice_PacmdSink> ComputerInfo::getAudioPacmdSinkList()
{
    return BrivonParse::parsePacmdSinks(
        MyTerminalCommand::getCommandOutput(QStringLiteral("pacmd list-sinks")));
}
