// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef BRIVON_BEHAVIOR_CLI_H
#define BRIVON_BEHAVIOR_CLI_H

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTextStream>

class UserBehaviorInterface;

namespace Cli {

// Exit status of every refused command line.
const int usageStatus = 2;
// Exit status of record when recording is switched off.
const int recordingOffStatus = 3;

// Standard output, which carries results only.
QTextStream &out();

// One line on standard error: "brivon-behavior: MESSAGE". Messages begin in
// lower case and end without a full stop, the command-line parser's too.
void message(const QString &text);
// A refused command line: one line naming the problem, status 2.
int usageError(const QString &problem);
int printHelp(const char *text);

// The options every command accepts besides its own.
QCommandLineOption guiOption();
QCommandLineOption helpOption();

// What one command was given, after its own parser took its options.
struct CommandLine
{
    QString command;
    QStringList positional;
    bool help = false;
    const QCommandLineParser *parser = nullptr;

    bool isSet(const QString &option) const { return parser->isSet(option); }
    QString value(const QString &option) const { return parser->value(option); }
    QStringList values(const QString &option) const { return parser->values(option); }
};

// While it lives, what the library prints on standard output (its store warning,
// which has no line end) is caught instead. At the end it goes to standard error,
// on a line of its own, the warning once per run however often it was printed.
class LibraryOutput
{
public:
    LibraryOutput();
    ~LibraryOutput();
    LibraryOutput(const LibraryOutput &) = delete;
    LibraryOutput &operator=(const LibraryOutput &) = delete;

private:
    int m_savedStdout = -1;
    int m_caught = -1;
};

// Writes bytes to standard output as they are, in one write where the system
// allows, after what went through out(). False when standard output failed.
bool writeRaw(const QByteArray &bytes);

// The recorder, created on first use, its thread running when `running`.
UserBehaviorInterface *openRecorder(bool running);

} // namespace Cli

#endif
