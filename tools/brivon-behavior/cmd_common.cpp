// SPDX-License-Identifier: LGPL-2.1-or-later
// The common command family: reading and setting keys of the CommonInfo file.

#include "commands.h"

#include "UserBehaviorManager.h"

namespace {

const char g_commonHelp[]
    = "Usage: brivon-behavior common get KEY\n"
      "       brivon-behavior common set KEY VALUE\n"
      "Reads or sets one key of the CommonInfo file in the store directory. The\n"
      "recorder resets the file when it is created, so a key set by an earlier run\n"
      "reads back empty; the file keeps what set wrote until the next run.\n";

const char g_commonGetHelp[]
    = "Usage: brivon-behavior common get KEY\n"
      "Prints the value of the key in the CommonInfo file (empty when missing).\n";

const char g_commonSetHelp[]
    = "Usage: brivon-behavior common set KEY VALUE\n"
      "Sets the key in the CommonInfo file, replacing every line of that key.\n"
      "A value that begins with '-' follows \"--\".\n";

int runGet(const Cli::CommandLine &commandLine, const QStringList &args)
{
    // Help is handled before the arguments are counted, so it works without a KEY and does not
    // create a recorder.
    if (commandLine.help)
        return Cli::printHelp(g_commonGetHelp);
    if (args.size() != 1)
        return Cli::usageError(QStringLiteral("common get takes one KEY"));
    // No thread is needed, as only CommonInfo is read and no event is pushed.
    UserBehaviorInterface *recorder = Cli::openRecorder(false);
    Cli::out() << recorder->getCommonInfo(args.first()) << '\n';
    return 0;
}

int runSet(const Cli::CommandLine &commandLine, const QStringList &args)
{
    if (commandLine.help)
        return Cli::printHelp(g_commonSetHelp);
    if (args.size() != 2)
        return Cli::usageError(QStringLiteral("common set takes KEY and VALUE"));
    const QString &key = args.first();
    // CommonInfo holds one KEY=VALUE per line, so a '=' in the key or a line end in either part
    // would change how the line reads back. A '=' in the value is allowed: key "k" with value
    // "a=b" passes. The check comes before the recorder is opened, so a refused command leaves the
    // file alone.
    if (key.isEmpty() || key.contains(QLatin1Char('=')) || key.contains(QLatin1Char('\n'))
        || args.at(1).contains(QLatin1Char('\n')))
        return Cli::usageError(QStringLiteral(
            "a key may not be empty or hold '=' or a line end, a value no line end"));
    UserBehaviorInterface *recorder = Cli::openRecorder(false);
    recorder->setCommonInfo(key, args.at(1));
    return 0;
}

} // namespace

int runCommon(const Cli::CommandLine &commandLine)
{
    const QStringList &args = commandLine.positional;
    // Without a subcommand, help shows the text for the whole family; with get or set, the
    // subcommand prints its own.
    if (args.isEmpty()) {
        if (commandLine.help)
            return Cli::printHelp(g_commonHelp);
        return Cli::usageError(QStringLiteral("common needs get or set"));
    }
    if (args.first() == QLatin1String("get"))
        return runGet(commandLine, args.mid(1));
    // The subcommand name is cut off: "set k v" reaches runSet as "k" and "v".
    if (args.first() == QLatin1String("set"))
        return runSet(commandLine, args.mid(1));
    // An unknown subcommand is refused even when help was asked for.
    return Cli::usageError(QStringLiteral("unknown common command '%1'").arg(args.first()));
}
