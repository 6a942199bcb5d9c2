// SPDX-License-Identifier: LGPL-2.1-or-later
// A host for the child-process tests: starts a child that would run for a minute
// (it writes its process id into the file named by the first argument), says
// "ready" (once it is sure that the child runs) and then either waits to be killed ("wait") or
// exits normally ("exit"). With "thread" as the third argument the child is started from a worker
// thread that ends before the host does.
#include "OptCommand.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>

#include <cstdio>
#include <memory>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3)
        return 2;
    const QString line = QStringLiteral("sh -c \"echo $$ > '%1'; exec sleep 60\"").arg(args.at(1));
    std::unique_ptr<OptCommand> cmd;
    auto startChild = [&cmd, &line]() {
        cmd.reset(new OptCommand);
        cmd->prepare(
            OptCommand::CMD_EXEC_WAIT_STARTED, line, false, OptCommand::COMPARE_NONE, QString());
        cmd->start();
    };
    if (args.size() > 3 && args.at(3) == QLatin1String("thread")) {
        std::unique_ptr<QThread> thread(QThread::create(startChild));
        thread->start();
        thread->wait();
    } else {
        startChild();
    }
    while (QFile(args.at(1)).size() == 0)
        QThread::msleep(10);
    // The child must have outlived the thread that started it.
    QThread::msleep(200);
    QFile pidFile(args.at(1));
    const QByteArray pid = pidFile.open(QIODevice::ReadOnly) ? pidFile.readAll().trimmed() : "";
    QFile stat(QStringLiteral("/proc/%1/stat").arg(QString::fromLatin1(pid)));
    const QByteArray state = stat.open(QIODevice::ReadOnly) ? stat.readAll() : QByteArray();
    const int close = state.lastIndexOf(')');
    const bool runs = close > 0 && state.size() > close + 2 && state.at(close + 2) != 'Z';
    std::puts(runs ? "ready" : "child gone");
    std::fflush(stdout);
    if (args.at(2) == QLatin1String("exit"))
        return 0;
    QThread::sleep(120);
    return 0;
}
