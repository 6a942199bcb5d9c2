// SPDX-License-Identifier: LGPL-2.1-or-later
#include "ComputerInfo.h"

#include "commandline_p.h"
#include "parse/audiolisting_p.h"
#include "toolrun_p.h"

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
    // The device lines are cut at the card and device words; keep them untranslated.
    const QProcessEnvironment environment = BrivonPrivate::cLocaleEnvironment();
    // An arecord still running at its limit is killed, and what it printed by then is
    // no answer.
    const BrivonPrivate::ToolRun arecord = BrivonPrivate::runTool(
        QStringLiteral("arecord -l"), BrivonPrivate::ARECORD_LIMIT_MS, &environment);
    if (!arecord.answered || arecord.exitCode != 0)
        return withPlaceholder(QList<AudioDevice>());
    return withPlaceholder(BrivonPrivate::parseArecordDevices(arecord.output));
}

QList<AudioDevice> devicesFromPacmd()
{
    return withPlaceholder(
        BrivonPrivate::audioDevicesFromSinks(ComputerInfo::getAudioPacmdSinkList()));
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
    return BrivonPrivate::parsePacmdSinks(
        BrivonPrivate::toolOutput(QStringLiteral("pacmd list-sinks")));
}
