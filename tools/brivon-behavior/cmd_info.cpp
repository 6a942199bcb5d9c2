// SPDX-License-Identifier: LGPL-2.1-or-later
// The commands that print what the recorder knows: info and paths.

#include "commands.h"

#include "BrivonUserBehavior.h"
#include "DeployPathSet.h"
#include "UserBehaviorManager.h"

#include <QJsonDocument>

namespace {

// Writes the recorder's common-info record as JSON, or a list of paths taken from DeployPathSet
// and the recorder. Both handlers answer --help first, then refuse positional arguments, and only
// then open the recorder, so neither help nor a refused command line creates one.
const char g_infoHelp[]
    = "Usage: brivon-behavior info\n"
      "Prints the common-info record, as the recorder gathers it, as indented JSON.\n"
      "With --gui the screen size is gathered too.\n";

const char g_pathsHelp[] = "Usage: brivon-behavior paths\n"
                           "Prints the store directory, the deployment paths and the path of\n"
                           "brivon-clUsrBhv, one \"name: path\" line each.\n";

} // namespace

int runInfo(const Cli::CommandLine &commandLine)
{
    if (commandLine.help)
        return Cli::printHelp(g_infoHelp);
    if (!commandLine.positional.isEmpty())
        return Cli::usageError(QStringLiteral("info takes no arguments"));
    UserBehaviorInterface *recorder = Cli::openRecorder(false);
    // Indented JSON from Qt already ends with a line end, so none is added.
    Cli::out() << QString::fromUtf8(
        recorder->getUserBehavior()->toJsonDocument().toJson(QJsonDocument::Indented));
    return 0;
}

// Gathers the output in two parts, because the deployment paths must be asked for before the
// recorder exists and the store paths can only come from the recorder.
int runPaths(const Cli::CommandLine &commandLine)
{
    if (commandLine.help)
        return Cli::printHelp(g_pathsHelp);
    if (!commandLine.positional.isEmpty())
        return Cli::usageError(QStringLiteral("paths takes no arguments"));
    // The deployment paths are cached on first use, before the recorder is made.
    const QString lines = QStringLiteral("install: ") + DeployPathSet::brivonAppInstallPath()
        + QStringLiteral("\nlog: ") + DeployPathSet::brivonAppLogDirPath()
        + QStringLiteral("\nbin: ") + DeployPathSet::brivonAppBinDirPath()
        + QStringLiteral("\nexplorer: ") + DeployPathSet::getPathBrivonExplorer()
        + QStringLiteral("\nui: ") + DeployPathSet::getPathBrivonUI() + QLatin1Char('\n');
    UserBehaviorInterface *recorder = Cli::openRecorder(false);
    // The prepared lines end with a line end, so the store entry starts on a line of its own.
    Cli::out() << lines << "store: " << recorder->getStoreDataDir() << '\n'
               << "clUsrBhv: " << recorder->getClUsrBhvExecFilePath() << '\n';
    return 0;
}
