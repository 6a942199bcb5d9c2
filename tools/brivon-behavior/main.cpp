// brivon-behavior: records behaviour events and inspects the recorder's store
// through the library's exported API.

#include "hostevent.h"

#include "DeployPathSet.h"
#include "UserBehaviorManager.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopedPointer>
#include <QSemaphore>
#include <QStringList>
#include <QTextStream>

#include <cstdio>

namespace {

const int g_usageStatus = 2;
const int g_writeTimeoutMs = 120 * 1000;

const char g_mainHelp[] =
    "Usage: brivon-behavior [--gui] COMMAND [ARGUMENTS]\n"
    "Records user-behaviour events and inspects the recorder's store.\n"
    "\n"
    "Commands:\n"
    "  info                          print the common-info record as JSON\n"
    "  record NAME [KEY=VALUE ...]   record one event, print its file's path\n"
    "  events [yyyy-MM-dd] [--print] list (or show) the event files of a day\n"
    "  common get KEY                print a key of the CommonInfo file\n"
    "  common set KEY VALUE          set a key of the CommonInfo file\n"
    "  paths                         print the store and deployment paths\n"
    "\n"
    "Options:\n"
    "  --gui      open the display, so that the screen size is gathered\n"
    "  --help     show this help (also after each command)\n"
    "  --version  show the version\n"
    "\n"
    "Every command creates the recorder (help and --version do not), which resets\n"
    "the CommonInfo file to \"userName=\" and gathers the common-info record.\n";

const char g_infoHelp[] =
    "Usage: brivon-behavior info\n"
    "Prints the common-info record, as the recorder gathers it, as indented JSON.\n";

const char g_recordHelp[] =
    "Usage: brivon-behavior record NAME [KEY=VALUE ...]\n"
    "Records one event with the name, the local time, the given fields and the\n"
    "common-info object. Returns once the recorder has written the event and\n"
    "prints the path of its file.\n";

const char g_eventsHelp[] =
    "Usage: brivon-behavior events [yyyy-MM-dd] [--print]\n"
    "Lists the event files of the day (today when no date is given), oldest first.\n"
    "  --print  show each file's path followed by its content\n";

const char g_commonHelp[] =
    "Usage: brivon-behavior common get KEY\n"
    "       brivon-behavior common set KEY VALUE\n"
    "Reads or sets one key of the CommonInfo file in the store directory. The\n"
    "recorder resets the file when it is created, so a key set by an earlier run\n"
    "reads back empty; the file keeps what set wrote until the next run.\n";

const char g_commonGetHelp[] =
    "Usage: brivon-behavior common get KEY\n"
    "Prints the value of the key in the CommonInfo file (empty when missing).\n";

const char g_commonSetHelp[] =
    "Usage: brivon-behavior common set KEY VALUE\n"
    "Sets the key in the CommonInfo file, replacing every line of that key.\n";

const char g_pathsHelp[] =
    "Usage: brivon-behavior paths\n"
    "Prints the store directory, the deployment paths and the path of\n"
    "brivon-clUsrBhv, one \"name: path\" line each.\n";

QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

int usageError(const QString &message)
{
    QTextStream(stderr) << "brivon-behavior: " << message << " (try --help)\n";
    return g_usageStatus;
}

int printHelp(const char *text)
{
    out() << text;
    out().flush();
    return 0;
}

// The recorder, created on first use. When its store cannot be made, the library
// prints its warning on standard output without a line end: end that line, so
// that what this program prints next stands on lines of its own.
UserBehaviorInterface *openRecorder(bool running)
{
    out().flush();
    UserBehaviorManager *manager = UserBehaviorManager::getInstance();
    UserBehaviorInterface *result = running ? manager->getInterface() : manager->getCommonInterface();
    if (!QFileInfo::exists(result->getStoreDataDir())) {
        out() << '\n';
        out().flush();
    }
    return result;
}

bool isHelp(const QStringList &args)
{
    return args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"));
}

int cmdInfo(const QStringList &args)
{
    if (isHelp(args))
        return printHelp(g_infoHelp);
    if (!args.isEmpty())
        return usageError(QStringLiteral("info takes no arguments"));
    UserBehaviorInterface *recorder = openRecorder(false);
    out() << QString::fromUtf8(recorder->getUserBehavior()->toJsonDocument().toJson(QJsonDocument::Indented));
    return 0;
}

QStringList eventFiles(const QString &dayDir)
{
    return QDir(dayDir).entryList({QStringLiteral("event-*")}, QDir::Files, QDir::Name);
}

// The event file holding the event with this id, searched newest first in the
// day directories the event may have been written into.
QString findEventFile(const QString &storeDir, const QString &id, const QDate &madeOn)
{
    QStringList days{madeOn.toString(QStringLiteral("yyyy-MM-dd"))};
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    if (!days.contains(today))
        days.append(today);
    for (const QString &day : qAsConst(days)) {
        const QString dayDir = QDir(storeDir).filePath(day);
        const QStringList files = eventFiles(dayDir);
        for (auto it = files.crbegin(); it != files.crend(); ++it) {
            QFile file(QDir(dayDir).filePath(*it));
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
            if (object.value(QStringLiteral("id")).toString() == id)
                return file.fileName();
        }
    }
    return QString();
}

int cmdRecord(const QStringList &args)
{
    if (isHelp(args))
        return printHelp(g_recordHelp);
    if (args.isEmpty())
        return usageError(QStringLiteral("record needs an event name"));
    const QString name = args.first();
    if (name.isEmpty() || name.startsWith(QLatin1Char('-')))
        return usageError(QStringLiteral("invalid event name '%1'").arg(name));
    QMap<QString, QString> fields;
    for (int i = 1; i < args.size(); ++i) {
        const int equals = args.at(i).indexOf(QLatin1Char('='));
        if (equals <= 0)
            return usageError(QStringLiteral("field '%1' is not KEY=VALUE").arg(args.at(i)));
        fields.insert(args.at(i).left(equals), args.at(i).mid(equals + 1));
    }

    UserBehaviorInterface *recorder = openRecorder(true);
    QSemaphore written;
    auto *event = new HostEvent(name, fields, recorder->getUserBehavior()->toJsonDocument().object(),
                                &written);
    const QString id = event->m_eventId;
    const QDate madeOn = QDate::currentDate();
    recorder->pushEvent(event);
    // The recorder destroys the event once it has written it.
    if (!written.tryAcquire(1, g_writeTimeoutMs)) {
        QTextStream(stderr) << "brivon-behavior: the recorder did not write the event\n";
        return 1;
    }
    const QString path = findEventFile(recorder->getStoreDataDir(), id, madeOn);
    if (path.isEmpty()) {
        // The recorder thread printed the warning for the day directory.
        out() << '\n';
        out().flush();
        QTextStream(stderr) << "brivon-behavior: the event could not be written into "
                            << recorder->getStoreDataDir() << '\n';
        return 1;
    }
    out() << path << '\n';
    return 0;
}

int cmdEvents(const QStringList &args)
{
    if (isHelp(args))
        return printHelp(g_eventsHelp);
    bool print = false;
    QString day;
    for (const QString &arg : args) {
        if (arg == QLatin1String("--print")) {
            print = true;
        } else if (arg.startsWith(QLatin1Char('-'))) {
            return usageError(QStringLiteral("unknown option '%1'").arg(arg));
        } else if (!day.isEmpty()) {
            return usageError(QStringLiteral("events takes one date"));
        } else if (arg.size() != 10
                   || !QDate::fromString(arg, QStringLiteral("yyyy-MM-dd")).isValid()) {
            return usageError(QStringLiteral("'%1' is not a date in the form yyyy-MM-dd").arg(arg));
        } else {
            day = arg;
        }
    }
    if (day.isEmpty())
        day = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));

    UserBehaviorInterface *recorder = openRecorder(false);
    const QString dayDir = QDir(recorder->getStoreDataDir()).filePath(day);
    for (const QString &name : eventFiles(dayDir)) {
        const QString path = QDir(dayDir).filePath(name);
        out() << path << '\n';
        if (print) {
            QFile file(path);
            if (file.open(QIODevice::ReadOnly))
                out() << QString::fromUtf8(file.readAll());
        }
    }
    return 0;
}

int cmdCommon(const QStringList &args)
{
    if (args.isEmpty())
        return usageError(QStringLiteral("common needs get or set"));
    const QString sub = args.first();
    const QStringList rest = args.mid(1);
    if (sub == QLatin1String("--help") || sub == QLatin1String("-h"))
        return printHelp(g_commonHelp);
    if (sub == QLatin1String("get")) {
        if (isHelp(rest))
            return printHelp(g_commonGetHelp);
        if (rest.size() != 1)
            return usageError(QStringLiteral("common get takes one KEY"));
        UserBehaviorInterface *recorder = openRecorder(false);
        out() << recorder->getCommonInfo(rest.first()) << '\n';
        return 0;
    }
    if (sub == QLatin1String("set")) {
        if (isHelp(rest))
            return printHelp(g_commonSetHelp);
        if (rest.size() != 2)
            return usageError(QStringLiteral("common set takes KEY and VALUE"));
        if (rest.first().isEmpty() || rest.first().contains(QLatin1Char('='))
            || rest.first().contains(QLatin1Char('\n')) || rest.at(1).contains(QLatin1Char('\n')))
            return usageError(QStringLiteral("a key may not be empty or hold '=' or a line end, a value no line end"));
        UserBehaviorInterface *recorder = openRecorder(false);
        recorder->setCommonInfo(rest.first(), rest.at(1));
        return 0;
    }
    return usageError(QStringLiteral("unknown common command '%1'").arg(sub));
}

int cmdPaths(const QStringList &args)
{
    if (isHelp(args))
        return printHelp(g_pathsHelp);
    if (!args.isEmpty())
        return usageError(QStringLiteral("paths takes no arguments"));
    // The deployment paths first: they are cached on first use. They are printed
    // after the recorder is made, so that its warning, if any, comes first.
    const QString lines = QStringLiteral("install: ") + DeployPathSet::brivonAppInstallPath()
        + QStringLiteral("\nlog: ") + DeployPathSet::brivonAppLogDirPath()
        + QStringLiteral("\nbin: ") + DeployPathSet::brivonAppBinDirPath()
        + QStringLiteral("\nexplorer: ") + DeployPathSet::getPathBrivonExplorer()
        + QStringLiteral("\nui: ") + DeployPathSet::getPathBrivonUI() + QLatin1Char('\n');
    UserBehaviorInterface *recorder = openRecorder(false);
    out() << lines << "store: " << recorder->getStoreDataDir() << '\n'
          << "clUsrBhv: " << recorder->getClUsrBhvExecFilePath() << '\n';
    return 0;
}

int dispatch(const QStringList &args)
{
    if (args.isEmpty())
        return usageError(QStringLiteral("no command given"));
    const QString command = args.first();
    const QStringList rest = args.mid(1);
    if (command == QLatin1String("--help") || command == QLatin1String("-h"))
        return printHelp(g_mainHelp);
    if (command == QLatin1String("--version")) {
        if (!rest.isEmpty())
            return usageError(QStringLiteral("--version takes no arguments"));
        out() << "brivon-behavior " << QCoreApplication::applicationVersion() << '\n';
        return 0;
    }
    if (command == QLatin1String("info"))
        return cmdInfo(rest);
    if (command == QLatin1String("record"))
        return cmdRecord(rest);
    if (command == QLatin1String("events"))
        return cmdEvents(rest);
    if (command == QLatin1String("common"))
        return cmdCommon(rest);
    if (command == QLatin1String("paths"))
        return cmdPaths(rest);
    return usageError(QStringLiteral("unknown command '%1'").arg(command));
}

} // namespace

int main(int argc, char *argv[])
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    const bool gui = !args.isEmpty() && args.first() == QLatin1String("--gui");
    if (gui)
        args.removeFirst();

    // Without a display the GUI application would abort with a page of messages.
    if (gui && qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        QTextStream(stderr) << "brivon-behavior: --gui needs a display, and DISPLAY is not set\n";
        return 1;
    }

    QScopedPointer<QCoreApplication> app(gui ? new QGuiApplication(argc, argv)
                                             : new QCoreApplication(argc, argv));
    QCoreApplication::setApplicationName(QStringLiteral("brivon-behavior"));
    QCoreApplication::setApplicationVersion(QStringLiteral(BRIVON_VERSION));
    const int status = dispatch(args);
    out().flush();
    return status;
}
