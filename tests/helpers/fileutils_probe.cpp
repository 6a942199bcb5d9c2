// Prints what FileUtils resolves in a process of its own: with "--app" after making
// an application object, otherwise without one.
#include "FileUtils.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstring>

int main(int argc, char *argv[])
{
    const bool withApp = argc > 1 && std::strcmp(argv[1], "--app") == 0;
    QCoreApplication *app = withApp ? new QCoreApplication(argc, argv) : nullptr;
    QTextStream out(stdout);
    out << FileUtils::getAppInstancePath() << '\n'
        << FileUtils::getFullPath(QStringLiteral("data/a.txt")) << '\n';
    out.flush();
    delete app;
    return 0;
}
