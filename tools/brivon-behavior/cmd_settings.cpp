// SPDX-License-Identifier: LGPL-2.1-or-later
// settings: the usage-data page as a window of its own. main() gives this command
// a widget application, after checking that there is a display.

#include "commands.h"

#include "UsageDataWidget.h"

#include <QApplication>
#include <QDir>
#include <QLocale>
#include <QTranslator>

namespace {

const char g_settingsHelp[]
    = "Usage: brivon-behavior settings\n"
      "Opens the usage-data page in a window: the recording switch, what is\n"
      "recorded, the common-info record, the recorded events with their JSON, and\n"
      "\"Delete all recorded events\". Needs a display.\n";

// The library's catalogue for the user's language: installed beside this program's
// prefix, or in the build tree when run from there.
void loadTranslation()
{
    const QString programDir = QCoreApplication::applicationDirPath();
    for (const QString &dir :
        { programDir + QStringLiteral("/../share/brivon-usr-behavior/translations"),
            programDir + QStringLiteral("/../../translations") }) {
        auto *translator = new QTranslator(QCoreApplication::instance());
        if (translator->load(
                QLocale(), QStringLiteral("brivon-usr-behavior"), QStringLiteral("_"), dir)) {
            QCoreApplication::installTranslator(translator);
            return;
        }
        delete translator;
    }
}

} // namespace

int runSettings(const Cli::CommandLine &commandLine)
{
    if (commandLine.help)
        return Cli::printHelp(g_settingsHelp);
    if (!commandLine.positional.isEmpty())
        return Cli::usageError(QStringLiteral("settings takes no arguments"));
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        Cli::message(QStringLiteral("settings needs a display"));
        return 1;
    }
    loadTranslation();
    UsageDataWidget window;
    window.resize(window.sizeHint().expandedTo(QSize(720, 560)));
    window.show();
    return QApplication::exec();
}
