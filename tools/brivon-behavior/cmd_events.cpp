// SPDX-License-Identifier: LGPL-2.1-or-later
// The events command: the event files of the store, by day and by name, and the
// live feed of new ones.

#include "commands.h"
#include "eventfeed.h"
#include "eventname_p.h"
#include "eventprint.h"
#include "eventselect.h"
#include "store.h"
#include "storestaging_p.h"

#include <QDate>

namespace {

const char g_eventsHelp[]
    = "Usage: brivon-behavior events [DAY] [--print | --json] [--name NAME] [--after EVENT]\n"
      "       brivon-behavior events [--from DAY] [--to DAY] [--print | --json] [--name NAME]\n"
      "                              [--after EVENT]\n"
      "       brivon-behavior events --follow [--from DAY] [--after EVENT] [--print | --json]\n"
      "                              [--name NAME]\n"
      "Lists the event files of the day (today when no day is given), or of the days\n"
      "from --from to --to (both included, either may be left open), oldest first.\n"
      "A day is written yyyy-MM-dd. Creates no recorder.\n"
      "  --print        show each file's path followed by its content\n"
      "  --json         write JSON Lines: one {\"path\": ..., \"event\": {...}} object a line\n"
      "  --from DAY     the first day to show\n"
      "  --to DAY       the last day to show\n"
      "  --name NAME    only the events of that name (may be given more than once)\n"
      "  --after EVENT  only the events after EVENT, an event file's name\n"
      "                 (event-yyyy-MM-dd-hh-mm-ss-zzz) or path; without a day, every\n"
      "                 day from EVENT's on\n"
      "  --follow       go on showing each new event as it is written, until ended;\n"
      "                 from today on unless --from or --after says otherwise\n"
      "Only this user's own regular event files with one link, no larger than the\n"
      "event limit (behavior/MaxEventKiB), are read. Anything else in their place,\n"
      "and a file that is no JSON event where --json or --name needs its content, is\n"
      "named on standard error and left out; the status is then 1. A file removed\n"
      "meanwhile (by a prune) is passed over. A store that cannot be used gives\n"
      "status 1.\n";

// Option names without their dashes, shared by eventsOptions() and the lookups in runEvents(), so
// that both sides stay in step.
const QString g_print = QStringLiteral("print");
const QString g_json = QStringLiteral("json");
const QString g_from = QStringLiteral("from");
const QString g_to = QStringLiteral("to");
const QString g_name = QStringLiteral("name");
const QString g_after = QStringLiteral("after");
const QString g_follow = QStringLiteral("follow");

QString notADay(const QString &text)
{
    return QStringLiteral("'%1' is not a day in the form yyyy-MM-dd").arg(text);
}

QString today()
{
    // The day in local time, read anew at each call, so a run across midnight can get two
    // different answers.
    return BrivonPrivate::dayNameOf(QDate::currentDate());
}

// Every selected event of the store, once.
int listEvents(const QString &storeDir, const QString &from, const QString &to,
    const QByteArray &after, EventPrinter *printer)
{
    BrivonPrivate::UniqueFd store;
    QString reason;
    // A store that is not there is an empty result with status 0; only one that is refused is an
    // error.
    switch (Store::openStore(storeDir, &store, &reason)) {
    case Store::Outcome::Vanished:
        return 0;
    case Store::Outcome::Refused:
        Cli::message(QStringLiteral("the store %1 cannot be used: %2").arg(storeDir, reason));
        return 1;
    case Store::Outcome::Opened:
        break;
    }
    // Remembers a refused day while the other days are still listed, so one bad directory turns
    // the status to 1 without hiding the rest.
    int status = 0;
    for (const QString &day : EventSelect::daysBetween(Store::dayNames(store.get()), from, to)) {
        BrivonPrivate::UniqueFd dayDir;
        const Store::Outcome outcome = Store::openDay(store.get(), day, &dayDir, &reason);
        if (outcome == Store::Outcome::Refused) {
            Cli::message(QStringLiteral("%1/%2: %3, left out").arg(storeDir, day, reason));
            status = 1;
        }
        // Passes over a refused day, reported above, and one that has vanished, which is neither
        // reported nor counted as a failure.
        if (outcome != Store::Outcome::Opened)
            continue;
        for (const QByteArray &name : Store::eventNames(dayDir.get())) {
            // Compares bytes, which is order in time because the date and time fields run from
            // year to millisecond at fixed widths. Equality is skipped too, so the event given
            // with --after is not shown again. The test also runs on days later than that event's,
            // where it lets the names through.
            if (!after.isEmpty() && name <= after)
                continue;
            // Only a failed output ends the listing, since nothing further could be shown.
            // Whatever else happens to a single file is left to the printer, which is asked about
            // it at the end through leftOut().
            if (printer->show(dayDir.get(), storeDir + QLatin1Char('/') + day, name)
                == EventPrinter::Result::OutputFailed) {
                Cli::message(QStringLiteral("cannot write standard output"));
                return 1;
            }
        }
    }
    // Comes before the final status, because output can still fail here after every show() went
    // well.
    if (!printer->finish()) {
        Cli::message(QStringLiteral("cannot write standard output"));
        return 1;
    }
    // Status 1 comes from either source: a file the printer left out, or a day refused in the loop
    // above.
    return printer->leftOut() ? 1 : status;
}

} // namespace

// An option with a value name such as DAY takes an argument, the others are plain switches. The
// help command prints g_eventsHelp and not these descriptions, so a new option belongs in both
// places.
QList<QCommandLineOption> eventsOptions()
{
    return {
        QCommandLineOption(g_print, QStringLiteral("show each file's content")),
        QCommandLineOption(g_json, QStringLiteral("write JSON Lines")),
        QCommandLineOption(g_from, QStringLiteral("the first day"), QStringLiteral("DAY")),
        QCommandLineOption(g_to, QStringLiteral("the last day"), QStringLiteral("DAY")),
        QCommandLineOption(
            g_name, QStringLiteral("only events of that name"), QStringLiteral("NAME")),
        QCommandLineOption(
            g_after, QStringLiteral("only events after that one"), QStringLiteral("EVENT")),
        QCommandLineOption(g_follow, QStringLiteral("go on showing new events")),
    };
}

int runEvents(const Cli::CommandLine &commandLine)
{
    // Help wins over every check below, so it is printed even beside options that exclude each
    // other.
    if (commandLine.help)
        return Cli::printHelp(g_eventsHelp);
    const QStringList &args = commandLine.positional;
    const bool print = commandLine.isSet(g_print);
    const bool json = commandLine.isSet(g_json);
    const bool follow = commandLine.isSet(g_follow);
    // True for --to alone as well, which keeps the default of today from being applied further
    // down and leaves the first day open.
    const bool range = commandLine.isSet(g_from) || commandLine.isSet(g_to);
    if (print && json)
        return Cli::usageError(QStringLiteral("--print and --json exclude each other"));
    if (args.size() > 1)
        return Cli::usageError(QStringLiteral("events takes one day"));
    if (range && !args.isEmpty())
        return Cli::usageError(QStringLiteral("a DAY and --from or --to exclude each other"));
    if (follow && !args.isEmpty())
        return Cli::usageError(
            QStringLiteral("a DAY and --follow exclude each other (use --from)"));
    if (follow && commandLine.isSet(g_to))
        return Cli::usageError(QStringLiteral("--to and --follow exclude each other"));
    // value() would quietly take the last of several, so repeats are refused here. --name is
    // missing from the list because it may be repeated.
    for (const QString &option : { g_from, g_to, g_after }) {
        if (commandLine.values(option).size() > 1)
            return Cli::usageError(QStringLiteral("--%1 is given more than once").arg(option));
    }
    QString from = commandLine.value(g_from);
    QString to = commandLine.value(g_to);
    // args.value(0) is empty when no DAY was given, and so are the values of options that are not
    // set; the loop therefore lets empty text pass.
    for (const QString &day : { args.value(0), from, to }) {
        if (!day.isEmpty() && !EventSelect::isDay(day))
            return Cli::usageError(notADay(day));
    }
    // An explicit but empty --from gets through the loop above and would act like an open range,
    // so it is refused here; --to is handled likewise.
    if (commandLine.isSet(g_from) && from.isEmpty())
        return Cli::usageError(notADay(from));
    if (commandLine.isSet(g_to) && to.isEmpty())
        return Cli::usageError(notADay(to));
    // Days of this form sort as text just as they do as dates, so plain comparison is enough.
    // Equal days are allowed and select that one day.
    if (!from.isEmpty() && !to.isEmpty() && from > to)
        return Cli::usageError(QStringLiteral("--from %1 is after --to %2").arg(from, to));
    QString after;
    if (commandLine.isSet(g_after)) {
        // Brings a bare name or a path down to the event's name; an empty result means the text
        // was neither.
        after = EventSelect::eventNameOf(commandLine.value(g_after));
        if (after.isEmpty())
            return Cli::usageError(
                QStringLiteral("'%1' is not an event name (event-yyyy-MM-dd-hh-mm-ss-zzz)")
                    .arg(commandLine.value(g_after)));
    }

    // Settles the range, where an empty end is open. A DAY is both ends, and --after then only
    // filters within it. Otherwise --after can raise the first day: with an event of 2024-05-03, a
    // --from of 2024-05-01 or none becomes 2024-05-03, while 2024-05-10 stays. Today is the
    // default only when DAY, --from, --to and --after are all absent.
    if (!args.isEmpty()) {
        from = to = args.first();
    } else if (!after.isEmpty() && EventSelect::dayOfEventName(after) > from) {
        // No day before the event's can hold a later one.
        from = EventSelect::dayOfEventName(after);
    } else if (!range && after.isEmpty()) {
        from = today();
        // Following keeps the end open, so that events of the days after today are not shut out.
        if (!follow)
            to = from;
    }

    // Without --print or --json only paths are shown. The two were found to exclude each other
    // above, so the order of this choice does not matter.
    EventPrinter printer(json ? EventPrinter::Form::Json
            : print           ? EventPrinter::Form::Print
                              : EventPrinter::Form::Paths,
        commandLine.values(g_name), Store::maxEventBytes(), follow);
    // Both ways share the printer and differ in control: the feed's run() gives the exit status
    // when following, while listEvents() goes through the store once and also takes the last day.
    if (follow) {
        EventFeed feed(BrivonPrivate::defaultStoreDirectory(), from, after.toLatin1(), &printer);
        return feed.run();
    }
    return listEvents(BrivonPrivate::defaultStoreDirectory(), from, to, after.toLatin1(), &printer);
}
