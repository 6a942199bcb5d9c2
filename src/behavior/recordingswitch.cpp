// SPDX-License-Identifier: LGPL-2.1-or-later
#include "recordingswitch_p.h"

#include "BrivonCommonSetting.h"
#include "constants_p.h"

#include <QFileInfo>
#include <QSettings>

namespace BrivonPrivate::RecordingSwitch {

// Collects the texts of the recording switches and reduces them to one decision. gather() does the
// reading and stores the values uninterpreted; decide() parses and ranks them without touching a
// file or the environment, so its result depends on the Inputs alone. sourceName() then turns the
// source that settled the matter into text.
const char *const systemFilePath = "/etc/brivon/usr-behavior.conf";
const char *const recordingKey = "behavior/Recording";
const char *const libraryVariable = "BRIVON_USR_BEHAVIOR_DISABLE";

Setting parseSetting(const QString &value)
{
    const QString word = value.trimmed().toLower();
    if (word == QLatin1String("on") || word == QLatin1String("true") || word == QLatin1String("yes")
        || word == QLatin1String("1") || word == QLatin1String("enabled"))
        return Setting::On;
    if (word == QLatin1String("off") || word == QLatin1String("false")
        || word == QLatin1String("no") || word == QLatin1String("0")
        || word == QLatin1String("disabled"))
        return Setting::Off;
    return Setting::Unset;
}

bool environmentSaysOff(const QByteArray &value)
{
    // The variables ask for recording to stop, so a true value means off: DO_NOT_TRACK=1 parses as
    // On and gives true. With 0, an unset variable or an unknown word the result is false, which
    // leaves the choice to the other switches and does not turn recording on.
    return parseSetting(QString::fromLocal8Bit(value)) == Setting::On;
}

Decision decide(const Inputs &inputs)
{
    const Setting system = parseSetting(inputs.systemValue);
    const Setting user = parseSetting(inputs.userValue);
    // Each "off" is tested before the first "on". The order among the "off" tests changes only
    // which source is reported, not the result.
    if (system == Setting::Off)
        return { false, Source::SystemFile };
    if (environmentSaysOff(inputs.doNotTrack))
        return { false, Source::DoNotTrack };
    if (environmentSaysOff(inputs.libraryVariable))
        return { false, Source::LibraryVariable };
    if (user == Setting::Off)
        return { false, Source::UserSetting };
    // The user's "on" comes before the system's only so that the user is named as the source when
    // both say "on".
    if (user == Setting::On)
        return { true, Source::UserSetting };
    if (system == Setting::On)
        return { true, Source::SystemFile };
    return { true, Source::Default };
}

Inputs gather(BrivonCommonSetting &setting)
{
    Inputs inputs;
    const QString systemFile = QLatin1String(systemFilePath);
    // Without a regular file here systemValue stays empty, which decide() reads as Unset.
    if (QFileInfo(systemFile).isFile())
        inputs.systemValue = QSettings(systemFile, QSettings::IniFormat)
                                 .value(QLatin1String(recordingKey))
                                 .toString();
    inputs.userValue = setting.getProperty(QLatin1String(recordingKey), QString()).toString();
    inputs.doNotTrack = qgetenv("DO_NOT_TRACK");
    inputs.libraryVariable = qgetenv(libraryVariable);
    return inputs;
}

QString sourceName(Source source)
{
    switch (source) {
    case Source::SystemFile:
        return QLatin1String(systemFilePath);
    case Source::DoNotTrack:
        return QStringLiteral("DO_NOT_TRACK");
    case Source::LibraryVariable:
        return QLatin1String(libraryVariable);
    case Source::UserSetting:
        return QLatin1Char('~') + BrivonPrivate::kSettingsFileInHome;
    case Source::Default:
        break;
    }
    return QStringLiteral("default");
}

} // namespace BrivonPrivate::RecordingSwitch
