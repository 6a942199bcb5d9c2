// SPDX-License-Identifier: LGPL-2.1-or-later
#include "recordingswitch_p.h"

#include "BrivonCommonSetting.h"
#include "checkedread_p.h"
#include "constants_p.h"
#include "homedir_p.h"
#include "settingsfile_p.h"

#include <QList>

namespace BrivonPrivate::RecordingSwitch {

// Decides whether behaviour is recorded, from a system file, two environment variables and the
// user's own setting. gather() collects these inputs and decide() ranks them without reading
// anything itself, so the order of precedence lives in one function. The system file is parsed
// strictly and what it gets wrong turns recording off, while an unknown word in the other inputs
// counts as unset. writeUserSetting() stores the user's choice under the key that gather() reads
// back, and describe() turns a decision into text.
const char *const systemFilePath = "/etc/brivon/usr-behavior.conf";
const char *const recordingKey = "behavior/Recording";
const char *const libraryVariable = "BRIVON_USR_BEHAVIOR_DISABLE";

namespace {

    const QLatin1String s_section("[behavior]");
    const QLatin1String s_key("Recording");

    // Narrower than parseSetting(): "enabled" is not accepted here, so Recording=enabled in the
    // system file ends as Off with a reason. The value must arrive trimmed.
    bool isOnWord(const QString &value)
    {
        const QString word = value.toLower();
        return word == QLatin1String("on") || word == QLatin1String("true")
            || word == QLatin1String("yes") || word == QLatin1String("1");
    }

    bool isOffWord(const QString &value)
    {
        const QString word = value.toLower();
        return word == QLatin1String("off") || word == QLatin1String("false")
            || word == QLatin1String("no") || word == QLatin1String("0");
    }

    SystemSwitch offAt(int line, const QString &why)
    {
        return { Setting::Off, QStringLiteral("line %1: %2").arg(line).arg(why) };
    }

} // namespace

// Empty and unknown words give Unset rather than an error, which lets decide() fall through to the
// next source.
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

// The variables ask for recording to stop, so an "on" word here means off: DO_NOT_TRACK=1 gives
// true. With 0, an empty value or an unknown word the result is false, which never forces
// recording on.
bool environmentSaysOff(const QByteArray &value)
{
    return parseSetting(QString::fromLocal8Bit(value)) == Setting::On;
}

SystemSwitch parseSystemFile(const QByteArray &text)
{
    QByteArray body = text;
    if (body.startsWith("\xEF\xBB\xBF"))
        body.remove(0, 3);
    const QList<QByteArray> lines = body.split('\n');
    bool inSection = false;
    SystemSwitch result;
    for (int i = 0; i < lines.size(); ++i) {
        const int number = i + 1;
        // Trimming also drops the carriage return of a CRLF file, which would otherwise make the
        // exact section comparison fail.
        const QString line = QString::fromUtf8(lines.at(i)).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';'))
            || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            if (line != s_section)
                return offAt(number, QStringLiteral("section %1 is not %2").arg(line, s_section));
            inSection = true;
            continue;
        }
        // Only the first "=" splits the line: Recording=on=off has the value "on=off", which is
        // neither word and so turns recording off.
        const int equals = line.indexOf(QLatin1Char('='));
        if (equals < 0)
            return offAt(number, QStringLiteral("\"%1\" is not KEY=VALUE").arg(line));
        const QString key = line.left(equals).trimmed();
        const QString value = line.mid(equals + 1).trimmed();
        if (key != s_key)
            return offAt(number, QStringLiteral("key %1 is not %2").arg(key, s_key));
        if (!inSection)
            return offAt(number, QStringLiteral("%1 is outside %2").arg(key, s_section));
        // An off line ends the parse at once, so no later line can undo it. An on line is only
        // noted and the scan goes on: on followed by off, or by a malformed line, still gives Off.
        if (isOffWord(value))
            return { Setting::Off, QString() };
        if (!isOnWord(value))
            return offAt(
                number, QStringLiteral("\"%1\" is not one of on, true, yes, 1").arg(value));
        result.setting = Setting::On;
    }
    return result;
}

SystemSwitch readSystemFile(const QString &path)
{
    using namespace BrivonPrivate::CheckedRead;
    // Root's by design, or the user's own where a test or a private prefix made it.
    const Result file = read(path, Owners::ThisUserOrRoot, kSettingsFileBytes);
    if (file.status == Status::Missing)
        return {};
    // A file that exists but cannot be read properly counts as Off, since it may hold an off line;
    // only a missing one leaves the choice to the other sources.
    if (file.status != Status::Ok)
        return { Setting::Off, describe(file.status) };
    return parseSystemFile(file.data);
}

Decision decide(const Inputs &inputs)
{
    const Setting user = parseSetting(inputs.userValue);
    if (inputs.system.setting == Setting::Off)
        return { false, Source::SystemFile, inputs.system.reason };
    if (environmentSaysOff(inputs.doNotTrack))
        return { false, Source::DoNotTrack, QString() };
    if (environmentSaysOff(inputs.libraryVariable))
        return { false, Source::LibraryVariable, QString() };
    if (user == Setting::Off)
        return { false, Source::UserSetting, QString() };
    if (user == Setting::On)
        return { true, Source::UserSetting, QString() };
    // The system file's On ranks below the user's setting, unlike its Off: with the system on and
    // the user off, nothing is recorded.
    if (inputs.system.setting == Setting::On)
        return { true, Source::SystemFile, QString() };
    return { true, Source::Default, QString() };
}

Inputs gather(BrivonCommonSetting &setting)
{
    Inputs inputs;
    inputs.system = readSystemFile(QLatin1String(systemFilePath));
    inputs.userValue = setting.getProperty(QLatin1String(recordingKey), QString()).toString();
    inputs.doNotTrack = qgetenv("DO_NOT_TRACK");
    inputs.libraryVariable = qgetenv(libraryVariable);
    return inputs;
}

QString writeUserSetting(bool on)
{
    const QString key = QLatin1String(recordingKey);
    // Splits "behavior/Recording" into the section "behavior" and the key "Recording"; the
    // constant must keep its slash.
    const int slash = key.indexOf(QLatin1Char('/'));
    QString why;
    if (BrivonPrivate::SettingsFile::setValue(key.left(slash), key.mid(slash + 1),
            on ? QStringLiteral("on") : QStringLiteral("off"), &why))
        return QString();
    return QStringLiteral("cannot write %1: %2").arg(BrivonPrivate::settingsFilePath(), why);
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

QString describe(const Decision &decision)
{
    const QString name = sourceName(decision.source);
    return decision.reason.isEmpty() ? name : QStringLiteral("%1 (%2)").arg(name, decision.reason);
}

} // namespace BrivonPrivate::RecordingSwitch
