// SPDX-License-Identifier: LGPL-2.1-or-later
// Prints what FileUtils resolves in a process of its own: with "--app" after making
// an application object, otherwise without one. With "--remove-empty-names" it
// hands empty names to the removal functions instead.
#include "FileUtils.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstring>

int main(int argc, char *argv[])
{
    if (argc > 1 && std::strcmp(argv[1], "--remove-empty-names") == 0) {
        // With an application object, so that an empty name could at worst reach
        // the probe's own scratch directory.
        QCoreApplication app(argc, argv);
        FileUtils::rmPath(QString());
        return FileUtils::removeFilesInDir(QString(), false) ? 0 : 1;
    }
    const bool withApp = argc > 1 && std::strcmp(argv[1], "--app") == 0;
    QCoreApplication *app = withApp ? new QCoreApplication(argc, argv) : nullptr;
    QTextStream out(stdout);
    out << FileUtils::getAppInstancePath() << '\n'
        << FileUtils::getFullPath(QStringLiteral("data/a.txt")) << '\n';
    out.flush();
    delete app;
    return 0;
}
