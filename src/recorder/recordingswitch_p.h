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
//
// The administrators' file fails closed: one that exists but cannot be read or
// understood turns recording off, since whoever put it there meant to say something.
namespace BrivonPrivate::RecordingSwitch {

enum class Setting { Unset, On, Off };

enum class Source {
    Default, // nothing says anything
    SystemFile, // [behavior] Recording in systemFilePath()
    DoNotTrack, // DO_NOT_TRACK
    LibraryVariable, // BRIVON_USR_BEHAVIOR_DISABLE
    UserSetting, // [behavior] Recording in ~/.halvora/tolvane.cfg
};

// What the administrators' file says; reason tells why it says Off when the file
// could not be used as written.
struct SystemSwitch
{
    Setting setting = Setting::Unset;
    QString reason;
};

struct Inputs
{
    SystemSwitch system;
    QString userValue; // the key's value in the user's settings file
    QByteArray doNotTrack; // the environment variables' values, empty when unset
    QByteArray libraryVariable;
};

struct Decision
{
    bool enabled = true;
    Source source = Source::Default;
    QString reason; // why the source decided so, when it is not its plain word
};

extern const char *const systemFilePath; // "/etc/brivon/usr-behavior.conf"
extern const char *const recordingKey; // "behavior/Recording"
extern const char *const libraryVariable; // "BRIVON_USR_BEHAVIOR_DISABLE"

// "on", "true", "yes", "1", "enabled" and "off", "false", "no", "0", "disabled",
// in any case, blanks around them ignored; anything else says nothing.
Setting parseSetting(const QString &value);

// An environment variable asks for no recording when it holds a true value.
bool environmentSaysOff(const QByteArray &value);

// The administrators' file as text: only blank lines, comment lines (";" or "#"
// first), "[behavior]" and "Recording=VALUE" in it. It says On when every value is
// on, true, yes or 1 (in any case); Off for anything else in it, with the line
// that decided in the reason unless that line was a plain "off" word.
SystemSwitch parseSystemFile(const QByteArray &text);

// The administrators' file at path: Unset when nothing has the name, Off when it
// cannot be read (also when a directory on the way is closed to this user), is not
// a regular file of root or this user, or is too large.
SystemSwitch readSystemFile(const QString &path);

Decision decide(const Inputs &inputs);

// The switches as they stand for this process.
Inputs gather(BrivonCommonSetting &setting);

// Writes the user's own key, "on" or "off", as every program that changes it does:
// through the settings editor, so that a link, a FIFO or another user's file in the
// settings file's place is left alone and nothing waits for the disk. Empty when
// written, else one line for the user: "cannot write PATH: REASON".
QString writeUserSetting(bool on);

// The name of a source as the tool shows it.
QString sourceName(Source source);

// The source's name, followed by the reason in parentheses when there is one.
QString describe(const Decision &decision);

} // namespace BrivonPrivate::RecordingSwitch

#endif
