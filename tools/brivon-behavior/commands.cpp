// SPDX-License-Identifier: LGPL-2.1-or-later
#include "commands.h"

#include <QString>
#include <QStringList>

const QList<Command> &commands()
{
    static const QList<Command> table {
        { "info", "", "print the common-info record as JSON", noOptions, runInfo, true },
        { "record", "NAME [KEY=VALUE ...]", "record one event, print its file's path", noOptions,
            runRecord, true },
        { "events", "[DAY] [OPTIONS]", "list, show, select or follow the event files",
            eventsOptions, runEvents },
        { "common", "get KEY | set KEY VALUE", "read or set a key of the CommonInfo file",
            noOptions, runCommon, true },
        { "paths", "", "print the store and deployment paths", noOptions, runPaths, true },
        { "status", "", "show whether recording is on, the store and its limits", noOptions,
            runStatus },
        { "disable", "", "turn recording off for this user", noOptions, runDisable },
        { "enable", "", "turn recording on for this user", noOptions, runEnable },
        { "prune", "[--older-than DAYS]", "apply the store's limits now, or remove old days",
            pruneOptions, runPrune },
        { "settings", "", "open the usage-data page in a window (needs a display)", noOptions,
            runSettings },
        { "forget", "[--yes] [--common-info]", "delete all recorded events of this user",
            forgetOptions, runForget },
        { "help", "[COMMAND]", "show this help, or the help of a command", noOptions, runHelp },
    };
    return table;
}

// Matches the whole name with its case; there are no abbreviations. The null result for an unknown
// name must be checked by the caller.
const Command *findCommand(const QString &name)
{
    for (const Command &command : commands()) {
        if (name == QLatin1String(command.name))
            return &command;
    }
    return nullptr;
}

// Gives commands without options a function to point to, so main can call options without a null
// check.
QList<QCommandLineOption> noOptions()
{
    return {};
}

namespace {

const char g_helpHelp[] = "Usage: brivon-behavior help [COMMAND [SUBCOMMAND]]\n"
                          "Shows the program's help, or the help of the command, as --help\n"
                          "does before or after it.\n";

// "a, b and c".
QString listed(const QStringList &names)
{
    if (names.size() < 2)
        return names.join(QString());
    return names.mid(0, names.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ")
        + names.last();
}

// The text broken into lines of at most 79 characters, at blanks.
QString wrapped(const QString &text)
{
    QString result;
    QString line;
    for (const QString &word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (!line.isEmpty() && line.size() + 1 + word.size() > 79) {
            result += line + QLatin1Char('\n');
            line.clear();
        }
        line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + word;
    }
    return result + line + QLatin1Char('\n');
}

} // namespace

int runHelp(const Cli::CommandLine &commandLine)
{
    if (commandLine.positional.isEmpty())
        return commandLine.help ? Cli::printHelp(g_helpHelp)
                                : Cli::printHelp(qPrintable(mainHelp()));
    const Command *command = findCommand(commandLine.positional.first());
    if (!command)
        return Cli::usageError(
            QStringLiteral("unknown command '%1'").arg(commandLine.positional.first()));
    Cli::CommandLine asked = commandLine;
    asked.command = commandLine.positional.first();
    asked.positional = commandLine.positional.mid(1);
    asked.help = true;
    return command->run(asked);
}

QString mainHelp()
{
    QString text = QStringLiteral("Usage: brivon-behavior [--gui] COMMAND [ARGUMENTS]\n"
                                  "Records user-behaviour events and inspects the recorder's "
                                  "store.\n\nCommands:\n");
    QStringList heads;
    QStringList creating;
    QStringList others;
    int width = 29;
    for (const Command &command : commands()) {
        QString head = QLatin1String(command.name);
        if (*command.arguments)
            head += QLatin1Char(' ') + QLatin1String(command.arguments);
        width = qMax(width, head.size() + 1);
        heads.append(head);
        (command.createsRecorder ? creating : others).append(QLatin1String(command.name));
    }
    for (int i = 0; i < heads.size(); ++i)
        text += QStringLiteral("  %1 %2\n")
                    .arg(heads.at(i), -width)
                    .arg(QLatin1String(commands().at(i).summary));
    text += QStringLiteral(
        "\nOptions (before or after the command; \"--\" ends the options):\n"
        "  --gui      open the display, so that the screen size is gathered\n"
        "  -h, --help show this help, or the command's (also: help COMMAND)\n"
        "  --version  show the version\n"
        "With --help or --version the command is not run; --help wins over --version.\n"
        "\n");
    text += wrapped(QStringLiteral("%1 create the recorder, which resets the CommonInfo file "
                                   "to \"userName=\" and gathers the common-info record; %2 "
                                   "do not.")
                        .arg(listed(creating), listed(others)));
    text += QStringLiteral(
        "Results go to standard output, messages to standard error.\n"
        "\n"
        "Exit status:\n"
        "  0  success\n"
        "  1  the command failed; a line on standard error says why\n"
        "  2  the command line was refused\n"
        "  3  record: recording is switched off, the event was not recorded\n"
        "\n"
        "Environment: HOME, DO_NOT_TRACK, BRIVON_USR_BEHAVIOR_DISABLE, QT_LOGGING_RULES,\n"
        "DISPLAY, WAYLAND_DISPLAY. Manual: brivon-behavior(1).\n");
    return text;
}
