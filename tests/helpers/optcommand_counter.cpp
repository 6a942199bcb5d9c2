// SPDX-License-Identifier: LGPL-2.1-or-later
// Child program for the counter command type: runs it with the output signal
// switched off and prints every emission on its own line, until it is killed.
#include "OptCommand.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    OptCommand cmd;
    QObject::connect(&cmd, &OptCommand::signalStdOutput, [](const QString &text) {
        std::fputs(text.toUtf8().constData(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    });
    cmd.prepare(
        OptCommand::CMD_TEST_COUNTER, QVariant(), false, OptCommand::COMPARE_NONE, QString());
    cmd.start();
    return 0;
}
