// SPDX-License-Identifier: LGPL-2.1-or-later
// brivon-behavior: records behaviour events and inspects the recorder's store
// through the library's exported API.

#include "cli.h"
#include "commands.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScopedPointer>
#include <QStringList>

namespace {

// Parses the command line in two stages, creates the fitting Qt application and runs the chosen
// command, whose result is the exit status. The first stage reads the options before the command;
// the second reads what follows it with that command's own options. The application object comes
// after parsing because its type depends on --gui, and before run because the commands work under
// it.
const QString g_programName = QStringLiteral("brivon-behavior");

// The parser's message in the program's style: lower case first, no full stop.
QString problemOf(const QCommandLineParser &parser)
{
    QString text = parser.errorText().simplified();
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    if (!text.isEmpty())
        text[0] = text.at(0).toLower();
    return text;
}

int printVersion()
{
    Cli::out() << g_programName << ' ' << QStringLiteral(BRIVON_VERSION) << '\n';
    Cli::out().flush();
    return 0;
}

// One non-empty variable of the three is enough. This does not test whether the display can be
// opened.
bool haveDisplay()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY")
        || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        || !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

} // namespace

int main(int argc, char *argv[])
{
    QStringList args { g_programName };
    for (int i = 1; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));

    // The global options stand before the command; the rest, from the command on,
    // goes to the command's own parser, which takes the global options as well.
    QCommandLineParser global;
    global.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    const QCommandLineOption version(QStringLiteral("version"), QStringLiteral("show the version"));
    global.addOptions({ Cli::guiOption(), Cli::helpOption(), version });
    if (!global.parse(args))
        return Cli::usageError(problemOf(global));
    const QStringList rest = global.positionalArguments();

    // --help and --version mean the same before and after the command; --help
    // wins, and neither runs the command.
    if (rest.isEmpty()) {
        if (global.isSet(QStringLiteral("help")))
            return Cli::printHelp(qPrintable(mainHelp()));
        if (global.isSet(version))
            return printVersion();
        return Cli::usageError(QStringLiteral("no command given"));
    }
    const Command *command = findCommand(rest.first());
    if (!command)
        return Cli::usageError(QStringLiteral("unknown command '%1'").arg(rest.first()));

    QCommandLineParser parser;
    parser.addOptions({ Cli::guiOption(), Cli::helpOption(), version });
    parser.addOptions(command->options());
    if (!parser.parse(
            QStringList { g_programName + QLatin1Char(' ') + rest.first() } + rest.mid(1)))
        return Cli::usageError(problemOf(parser));
    const bool help = global.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help"));
    if (!help && (global.isSet(version) || parser.isSet(version)))
        return printVersion();

    Cli::CommandLine commandLine;
    commandLine.command = rest.first();
    commandLine.positional = parser.positionalArguments();
    commandLine.help = help;
    commandLine.parser = &parser;
    const bool gui = global.isSet(QStringLiteral("gui")) || parser.isSet(QStringLiteral("gui"));

    // The settings command shows widgets.
    const bool widgets = commandLine.command == QLatin1String("settings") && !commandLine.help;
    // Without a display the GUI application would abort with a page of messages.
    if ((gui || widgets) && !commandLine.help && !haveDisplay()) {
        Cli::message(QStringLiteral("%1 needs a display, and DISPLAY is not set")
                         .arg(widgets ? commandLine.command : QStringLiteral("--gui")));
        return 1;
    }
    QScopedPointer<QCoreApplication> app(widgets ? new QApplication(argc, argv)
            : gui && !commandLine.help           ? new QGuiApplication(argc, argv)
                                                 : new QCoreApplication(argc, argv));
    QCoreApplication::setApplicationName(g_programName);
    QCoreApplication::setApplicationVersion(QStringLiteral(BRIVON_VERSION));
    const int status = command->run(commandLine);
    Cli::out().flush();
    return status;
}
