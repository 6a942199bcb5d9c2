#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("brivon-behavior"));
    QCoreApplication::setApplicationVersion(QStringLiteral(BRIVON_VERSION));
    QTextStream(stdout) << "brivon-behavior " << QCoreApplication::applicationVersion() << '\n';
    return 0;
}
