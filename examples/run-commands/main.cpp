// SPDX-License-Identifier: LGPL-2.1-or-later
// Runs command lines one after the other with OptCommand, prints their output as it
// arrives through the runner's signals, and gives each a time limit.
//
//     example-run-commands [--limit SECONDS] COMMAND-LINE...
//
// A command line is split as Qt splits one (blanks, double quotes); no shell runs
// it unless it names one, as in "sh -c 'echo a; sleep 1; echo b'".

#include <OptCommand.h>

#include <QCoreApplication>
#include <QStringList>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList commands = app.arguments().mid(1);
    QString limit = QStringLiteral("5");
    if (commands.size() >= 2 && commands.first() == QLatin1String("--limit")) {
        limit = commands.at(1);
        commands = commands.mid(2);
    }
    if (commands.isEmpty())
        commands = QStringList { QStringLiteral("uname -sr"),
            QStringLiteral("sh -c \"echo one; sleep 1; echo two >&2; echo three\"") };

    QTextStream out(stdout);
    int failures = 0;
    for (const QString &command : qAsConst(commands)) {
        out << "$ " << command << '\n';
        out.flush();
        OptCommand runner;
        // The signals come while run() waits, in this thread, as the child writes.
        // A read of the error channel signals the (empty) standard output too.
        const auto printAs = [&out](const char *label) {
            return [&out, label](const QString &text) {
                if (text.isEmpty())
                    return;
                out << label << text;
                if (!text.endsWith(QLatin1Char('\n')))
                    out << '\n';
                out.flush();
            };
        };
        QObject::connect(&runner, &OptCommand::signalStdOutput, printAs("out: "));
        QObject::connect(&runner, &OptCommand::signalStdError, printAs("err: "));
        // Type 132 takes the command line and the seconds to wait for it.
        runner.prepare(OptCommand::CMD_EXEC_WAIT_FINISHED_TIMEOUT, QStringList { command, limit },
            true, OptCommand::COMPARE_NONE, QString());
        runner.run();
        if (!runner.getCustomResult().toBool()) {
            out << "could not start\n";
            ++failures;
        } else if (runner.getProcessState() != QProcess::NotRunning) {
            // The runner leaves a child that outlives the limit running.
            out << "still running after " << limit << " s, left to run\n";
            ++failures;
        } else {
            out << "exit code " << runner.getCmdProcessExitCode() << '\n';
            if (runner.getCmdProcessExitCode() != 0)
                ++failures;
        }
        out.flush();
    }
    return failures == 0 ? 0 : 1;
}
