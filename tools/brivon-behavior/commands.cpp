// SPDX-License-Identifier: LGPL-2.1-or-later
#include "commands.h"

#include <QString>
#include <QStringList>

const QList<Command> &commands()
{
    static const QList<Command> table {
        { "info", "", "print the common-info record as JSON", noOptions, runInfo },
        { "record", "NAME [KEY=VALUE ...]", "record one event, print its file's path", noOptions,
            runRecord },
        { "events", "[DAY] [OPTIONS]", "list, show or select the event files", eventsOptions,
            runEvents },
        { "common", "get KEY | set KEY VALUE", "read or set a key of the CommonInfo file",
            noOptions, runCommon },
        { "paths", "", "print the store and deployment paths", noOptions, runPaths },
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
    };
    return table;
}

const Command *findCommand(const QString &name)
{
    for (const Command &command : commands()) {
        if (name == QLatin1String(command.name))
            return &command;
    }
    return nullptr;
}

QList<QCommandLineOption> noOptions()
{
    return {};
}

QString mainHelp()
{
    QString text = QStringLiteral("Usage: brivon-behavior [--gui] COMMAND [ARGUMENTS]\n"
                                  "Records user-behaviour events and inspects the recorder's "
                                  "store.\n\nCommands:\n");
    QStringList heads;
    int width = 29;
    for (const Command &command : commands()) {
        QString head = QLatin1String(command.name);
        if (*command.arguments)
            head += QLatin1Char(' ') + QLatin1String(command.arguments);
        width = qMax(width, head.size() + 1);
        heads.append(head);
    }
    for (int i = 0; i < heads.size(); ++i)
        text += QStringLiteral("  %1 %2\n")
                    .arg(heads.at(i), -width)
                    .arg(QLatin1String(commands().at(i).summary));
    text += QStringLiteral(
        "\nOptions (before or after the command; \"--\" ends the options):\n"
        "  --gui      open the display, so that the screen size is gathered\n"
        "  --help     show this help (also after each command)\n"
        "  --version  show the version\n"
        "\n"
        "Every command but status, disable, enable, prune, settings and forget creates\n"
        "the recorder (help and --version do not), which resets the CommonInfo file to\n"
        "\"userName=\" and gathers the common-info record.\n"
        "Results go to standard output, messages to standard error; a refused\n"
        "command line exits with status 2.\n");
    return text;
}
