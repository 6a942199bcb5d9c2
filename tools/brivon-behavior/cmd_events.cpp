// SPDX-License-Identifier: LGPL-2.1-or-later
// The events command: the event files of the store, by day and by name.

#include "commands.h"
#include "eventselect.h"
#include "store.h"

#include "UserBehaviorManager.h"

#include <QDate>
#include <QDir>

namespace {

// Works out which days to show, walks the event files of each day and writes one entry per file:
// its path, its path with content, or a JSON line. Arguments are checked completely before the
// recorder is opened, so a refused command line creates none. The days come from Store and the
// filtering and JSON form from EventSelect, while this code holds the option rules and the exit
// status. A file is parsed only when the chosen output or filter needs its content.
const char g_eventsHelp[]
    = "Usage: brivon-behavior events [DAY] [--print | --json] [--name NAME]\n"
      "       brivon-behavior events [--from DAY] [--to DAY] [--print | --json] [--name NAME]\n"
      "Lists the event files of the day (today when no day is given), or of the days\n"
      "from --from to --to (both included, either may be left open), oldest first.\n"
      "A day is written yyyy-MM-dd.\n"
      "  --print      show each file's path followed by its content\n"
      "  --json       write JSON Lines: one {\"path\": ..., \"event\": {...}} object a line\n"
      "  --from DAY   the first day to show\n"
      "  --to DAY     the last day to show\n"
      "  --name NAME  only the events of that name (may be given more than once)\n"
      "An event file that cannot be read as JSON is named on standard error, where\n"
      "--json or --name needs its content, and the status is then 1.\n";

const QString g_print = QStringLiteral("print");
const QString g_json = QStringLiteral("json");
const QString g_from = QStringLiteral("from");
const QString g_to = QStringLiteral("to");
const QString g_name = QStringLiteral("name");

QString notADay(const QString &text)
{
    return QStringLiteral("'%1' is not a day in the form yyyy-MM-dd").arg(text);
}

} // namespace

// The options with a DAY or NAME take a value; --print and --json are plain flags. The shared name
// constants keep these definitions and the lookups in runEvents in step.
QList<QCommandLineOption> eventsOptions()
{
    return {
        QCommandLineOption(g_print, QStringLiteral("show each file's content")),
        QCommandLineOption(g_json, QStringLiteral("write JSON Lines")),
        QCommandLineOption(g_from, QStringLiteral("the first day"), QStringLiteral("DAY")),
        QCommandLineOption(g_to, QStringLiteral("the last day"), QStringLiteral("DAY")),
        QCommandLineOption(
            g_name, QStringLiteral("only events of that name"), QStringLiteral("NAME")),
    };
}

int runEvents(const Cli::CommandLine &commandLine)
{
    if (commandLine.help)
        return Cli::printHelp(g_eventsHelp);
    const QStringList &args = commandLine.positional;
    const bool print = commandLine.isSet(g_print);
    const bool json = commandLine.isSet(g_json);
    // One bound is enough to select a range; the other then stays empty, which daysBetween takes
    // as open.
    const bool range = commandLine.isSet(g_from) || commandLine.isSet(g_to);
    if (print && json)
        return Cli::usageError(QStringLiteral("--print and --json exclude each other"));
    if (args.size() > 1)
        return Cli::usageError(QStringLiteral("events takes one day"));
    if (range && !args.isEmpty())
        return Cli::usageError(QStringLiteral("a DAY and --from or --to exclude each other"));
    // Only --name may be repeated; a second bound would leave it unclear which one counts.
    for (const QString &option : { g_from, g_to }) {
        if (commandLine.values(option).size() > 1)
            return Cli::usageError(QStringLiteral("--%1 is given more than once").arg(option));
    }
    const QString from = commandLine.value(g_from);
    const QString to = commandLine.value(g_to);
    // An absent argument or option gives an empty string here, so empty text is passed over and
    // the two checks below handle the bounds.
    for (const QString &day : { args.value(0), from, to }) {
        if (!day.isEmpty() && !EventSelect::isDay(day))
            return Cli::usageError(notADay(day));
    }
    // An option given with an empty value is refused, as daysBetween would otherwise take it for
    // an open bound.
    if (commandLine.isSet(g_from) && from.isEmpty())
        return Cli::usageError(notADay(from));
    if (commandLine.isSet(g_to) && to.isEmpty())
        return Cli::usageError(notADay(to));
    // Text comparison is enough because both have passed isDay: with fixed-width fields, month 09
    // sorts before month 10. Equal bounds are accepted and select one day.
    if (!from.isEmpty() && !to.isEmpty() && from > to)
        return Cli::usageError(QStringLiteral("--from %1 is after --to %2").arg(from, to));
    const QStringList names = commandLine.values(g_name);

    UserBehaviorInterface *recorder = Cli::openRecorder(false);
    const QDir store(recorder->getStoreDataDir());
    QStringList days;
    // A range picks from the day directories that exist, whereas a single day is taken as given.
    // If that day has no directory, its file list is empty and the command prints nothing with
    // status 0.
    if (range)
        days = EventSelect::daysBetween(Store::dayNames(store.path()), from, to);
    else
        days.append(args.isEmpty() ? QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))
                                   : args.first());

    // --print alone is not counted, so a file that is not JSON can still be listed and shown raw.
    const bool needContent = json || !names.isEmpty();
    int status = 0;
    for (const QString &day : qAsConst(days)) {
        const QDir dayDir(store.filePath(day));
        for (const QString &file : Store::eventFiles(dayDir.path())) {
            const QString path = dayDir.filePath(file);
            QJsonObject event;
            QByteArray text;
            // When content is not needed the read is skipped and event stays empty; names is empty
            // too in that case unless --json is set, so nameMatches accepts the file.
            if (needContent && !Store::readEvent(path, &event, &text)) {
                Cli::message(QStringLiteral("%1: not a JSON event, left out").arg(path));
                // One bad file marks the whole run as failed, but the remaining files are still
                // shown.
                status = 1;
                continue;
            }
            if (!EventSelect::nameMatches(event, names))
                continue;
            if (json) {
                Cli::out() << QString::fromUtf8(EventSelect::jsonLine(path, event));
                continue;
            }
            Cli::out() << path << '\n';
            if (print) {
                // The text is already there if --name made the loop read it. Otherwise it is read
                // now, and the result is ignored because readEvent fills text before it parses, so
                // content that is not JSON is printed too.
                if (text.isEmpty())
                    Store::readEvent(path, &event, &text);
                Cli::out() << QString::fromUtf8(text);
            }
        }
    }
    return status;
}
