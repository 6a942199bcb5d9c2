// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef BRIVON_BEHAVIOR_COMMANDS_H
#define BRIVON_BEHAVIOR_COMMANDS_H

#include "cli.h"

#include <QCommandLineOption>
#include <QList>

// One command of the program. The table in commands.cpp lists them all, in the
// order the main help shows them; a command is added by one entry there and a
// file of its own with its options and handler.
struct Command
{
    const char *name;
    // Its arguments, as the main help shows them after the name.
    const char *arguments;
    const char *summary;
    // The command's own options (the global ones are added to every command).
    QList<QCommandLineOption> (*options)();
    int (*run)(const Cli::CommandLine &commandLine);
    // Whether it creates the recorder (and so resets the CommonInfo file).
    bool createsRecorder = false;
};

const QList<Command> &commands();
const Command *findCommand(const QString &name);
// The program's help: usage, the commands of the table and the global options.
QString mainHelp();

QList<QCommandLineOption> noOptions();

QList<QCommandLineOption> eventsOptions();

int runInfo(const Cli::CommandLine &commandLine);
int runRecord(const Cli::CommandLine &commandLine);
int runEvents(const Cli::CommandLine &commandLine);
int runCommon(const Cli::CommandLine &commandLine);
int runPaths(const Cli::CommandLine &commandLine);
int runHelp(const Cli::CommandLine &commandLine);

QList<QCommandLineOption> pruneOptions();

int runStatus(const Cli::CommandLine &commandLine);
int runDisable(const Cli::CommandLine &commandLine);
int runEnable(const Cli::CommandLine &commandLine);
int runPrune(const Cli::CommandLine &commandLine);

QList<QCommandLineOption> forgetOptions();

int runSettings(const Cli::CommandLine &commandLine);
int runForget(const Cli::CommandLine &commandLine);

#endif
