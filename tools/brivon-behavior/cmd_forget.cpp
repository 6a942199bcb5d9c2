// SPDX-License-Identifier: LGPL-2.1-or-later
// forget: the terminal form of the usage-data page's "Delete all recorded events".
// Like the store commands it works on the store directly and creates no recorder.

#include "commands.h"

#include "storestaging_p.h"
#include "usagedatastore_p.h"

#include <QTextStream>

#include <cstdio>
#include <unistd.h>

namespace UsageData = BrivonPrivate::UsageData;

namespace {

const char g_forgetHelp[]
    = "Usage: brivon-behavior forget [--yes] [--common-info]\n"
      "Deletes every recorded event of this user: the event files (and a killed\n"
      "writer's temporaries) of the store's day directories, then the emptied day\n"
      "directories. Entries that are not this user's regular files or directories\n"
      "(another user's, links) stay where they are and are listed. On a terminal\n"
      "it asks first; elsewhere it needs --yes.\n"
      "  --yes          delete without asking\n"
      "  --common-info  remove the CommonInfo file as well\n";

const QString g_yes = QStringLiteral("yes");
const QString g_commonInfo = QStringLiteral("common-info");

bool confirmed(const UsageData::StoreSummary &summary)
{
    QTextStream err(stderr);
    err << QStringLiteral("Delete all %1 recorded events (%2 days) in %3? [y/N] ")
               .arg(summary.events)
               .arg(summary.days.size())
               .arg(summary.storeDir);
    err.flush();
    const QString answer = QTextStream(stdin).readLine().trimmed().toLower();
    return answer == QLatin1String("y") || answer == QLatin1String("yes");
}

} // namespace

QList<QCommandLineOption> forgetOptions()
{
    return { QCommandLineOption(g_yes, QStringLiteral("delete without asking")),
        QCommandLineOption(g_commonInfo, QStringLiteral("remove the CommonInfo file as well")) };
}

int runForget(const Cli::CommandLine &commandLine)
{
    if (commandLine.help)
        return Cli::printHelp(g_forgetHelp);
    if (!commandLine.positional.isEmpty())
        return Cli::usageError(QStringLiteral("forget takes no arguments"));
    const QString storeDir = BrivonPrivate::defaultStoreDirectory();
    if (!commandLine.isSet(g_yes)) {
        if (!::isatty(STDIN_FILENO))
            return Cli::usageError(
                QStringLiteral("standard input is not a terminal: forget needs --yes"));
        if (!confirmed(UsageData::summarize(storeDir))) {
            Cli::message(QStringLiteral("nothing deleted"));
            return 1;
        }
    }
    const UsageData::ForgetReport report
        = UsageData::forgetAll(storeDir, commandLine.isSet(g_commonInfo));
    for (const QString &path : report.kept)
        Cli::out() << "kept " << path << " (not this user's event)\n";
    Cli::out() << "removed " << report.files << " event files, " << report.days
               << " day directories, " << report.bytes << " bytes\n";
    if (report.commonInfo)
        Cli::out() << "removed " << storeDir << "/CommonInfo\n";
    for (const QString &path : report.failed)
        Cli::message(QStringLiteral("cannot remove %1").arg(path));
    return report.failed.isEmpty() ? 0 : 1;
}
