// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef BRIVON_RECORDINGSWITCH_P_H
#define BRIVON_RECORDINGSWITCH_P_H

#include <QByteArray>
#include <QString>

class BrivonCommonSetting;

// Whether the recorder writes anything. Recording is on unless one of the
// switches turns it off: the administrators' file under /etc, the environment
// (DO_NOT_TRACK, or the library's own variable) or the user's key in the shared
// settings file. An "off" anywhere wins, so the system's "off" beats a user's "on".
namespace BrivonPrivate::RecordingSwitch {

enum class Setting { Unset, On, Off };

enum class Source {
    Default, // nothing says anything
    SystemFile, // [behavior] Recording in systemFilePath()
    DoNotTrack, // DO_NOT_TRACK
    LibraryVariable, // BRIVON_USR_BEHAVIOR_DISABLE
    UserSetting, // [behavior] Recording in ~/.halvora/tolvane.cfg
};

struct Inputs
{
    QString systemValue; // the key's value in the system file, empty when absent
    QString userValue; // the key's value in the user's settings file
    QByteArray doNotTrack; // the environment variables' values, empty when unset
    QByteArray libraryVariable;
};

struct Decision
{
    bool enabled = true;
    Source source = Source::Default;
};

extern const char *const systemFilePath; // "/etc/brivon/usr-behavior.conf"
extern const char *const recordingKey; // "behavior/Recording"
extern const char *const libraryVariable; // "BRIVON_USR_BEHAVIOR_DISABLE"

// "on", "true", "yes", "1", "enabled" and "off", "false", "no", "0", "disabled",
// in any case, blanks around them ignored; anything else says nothing.
Setting parseSetting(const QString &value);

// An environment variable asks for no recording when it holds a true value.
bool environmentSaysOff(const QByteArray &value);

Decision decide(const Inputs &inputs);

// The switches as they stand for this process.
Inputs gather(BrivonCommonSetting &setting);

// The name of a source as the tool shows it.
QString sourceName(Source source);

} // namespace BrivonPrivate::RecordingSwitch

#endif
