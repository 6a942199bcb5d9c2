// SPDX-License-Identifier: LGPL-2.1-or-later
// A program built against the installed library only, as a host would build it.
#include <brivon-usr-behavior.h>

#include <QCoreApplication>
#include <QTextStream>

// Runs one command through each of two library classes, prints the results and exits 0 only when
// both are as expected.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QString out = MyTerminalCommand::getCommandOutput(QStringLiteral("echo consumer ok"));

    OptCommand cmd;
    // The argument after the script becomes $0, so tr turns piped into PIPED, with no trailing
    // newline.
    cmd.prepareEx(OptCommand::CMD_EXEC_WAIT_FINISHED,
        { QStringLiteral("-c"), QStringLiteral("printf '%s' \"$0\" | tr a-z A-Z"),
            QStringLiteral("piped") },
        false, OptCommand::COMPARE_EQUAL, QStringLiteral("PIPED"));
    cmd.startEx();

    QTextStream(stdout) << out << cmd.getTotalCmdStdOutput() << ' '
                        << (cmd.getCustomResult().toBool() ? "equal" : "different") << '\n';
    // The newline from echo counts here: trimmed output would give exit code 1.
    return out == QLatin1String("consumer ok\n") && cmd.getCustomResult().toBool() ? 0 : 1;
}
