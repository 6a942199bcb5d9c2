// SPDX-License-Identifier: LGPL-2.1-or-later
// The record command: one event through the recorder, waited for until written.

#include "commands.h"
#include "hostevent.h"
#include "store.h"

#include "BrivonUserBehavior.h"
#include "UserBehaviorManager.h"

#include <QDate>
#include <QDir>
#include <QJsonDocument>
#include <QSemaphore>

namespace {

// Turns the arguments into a HostEvent, hands it to the recorder and blocks until the event is
// destroyed, for at most 120 * 1000 ms, which is two minutes. Destruction alone does not prove
// that a file was written, so the event's id is then looked up in the store. The path found is the
// result; finding none is a failure with status 1.
const int g_writeTimeoutMs = 120 * 1000;

const char g_recordHelp[]
    = "Usage: brivon-behavior record NAME [KEY=VALUE ...]\n"
      "Records one event with the name, the local time, the given fields and the\n"
      "common-info object. Returns once the recorder has written the event and\n"
      "prints the path of its file. A field that begins with '-' follows \"--\".\n";

// The event file holding the event with this id, searched newest first in the
// day directories the event may have been written into.
QString findEventFile(const QString &storeDir, const QString &id, const QDate &madeOn)
{
    // The event may be made just before midnight and written just after it, so today is searched
    // as well. On an ordinary run both dates are equal and one directory is searched.
    QStringList days { madeOn.toString(QStringLiteral("yyyy-MM-dd")) };
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    if (!days.contains(today))
        days.append(today);
    for (const QString &day : qAsConst(days)) {
        const QDir dayDir(QDir(storeDir).filePath(day));
        const QStringList files = Store::eventFiles(dayDir.path());
        for (auto it = files.crbegin(); it != files.crend(); ++it) {
            QJsonObject event;
            // Files that cannot be parsed are passed over; the comparison uses the id because
            // several events may share a name.
            if (Store::readEvent(dayDir.filePath(*it), &event)
                && event.value(QStringLiteral("id")).toString() == id)
                return dayDir.filePath(*it);
        }
    }
    return QString();
}

} // namespace

int runRecord(const Cli::CommandLine &commandLine)
{
    if (commandLine.help)
        return Cli::printHelp(g_recordHelp);
    const QStringList &args = commandLine.positional;
    if (args.isEmpty())
        return Cli::usageError(QStringLiteral("record needs an event name"));
    const QString name = args.first();
    if (name.isEmpty() || name.startsWith(QLatin1Char('-')))
        return Cli::usageError(QStringLiteral("invalid event name '%1'").arg(name));
    QMap<QString, QString> fields;
    for (int i = 1; i < args.size(); ++i) {
        // The first '=' splits the field: "a=b=c" gives key "a" and value "b=c", and "a=" gives an
        // empty value. "=x" (index 0) and "x" (index -1) are refused. A repeated key keeps its
        // last value.
        const int equals = args.at(i).indexOf(QLatin1Char('='));
        if (equals <= 0)
            return Cli::usageError(QStringLiteral("field '%1' is not KEY=VALUE").arg(args.at(i)));
        fields.insert(args.at(i).left(equals), args.at(i).mid(equals + 1));
    }

    UserBehaviorInterface *recorder = Cli::openRecorder(true);
    // Declared outside the block so that the result is printed after the redirection has ended, on
    // the real standard output.
    QString path;
    {
        // The recorder thread warns on standard output when the day directory fails.
        Cli::LibraryOutputToStderr redirect;
        QSemaphore written;
        auto *event = new HostEvent(
            name, fields, recorder->getUserBehavior()->toJsonDocument().object(), &written);
        // The id must be copied before pushEvent, since from then on the recorder may destroy the
        // event at any moment.
        const QString id = event->m_eventId;
        const QDate madeOn = QDate::currentDate();
        recorder->pushEvent(event);
        // The recorder destroys the event once it has written it.
        if (!written.tryAcquire(1, g_writeTimeoutMs)) {
            Cli::message(QStringLiteral("the recorder did not write the event"));
            return 1;
        }
        path = findEventFile(recorder->getStoreDataDir(), id, madeOn);
        if (path.isEmpty())
            redirect.endWarningLine();
    }
    if (path.isEmpty()) {
        Cli::message(
            QStringLiteral("the event could not be written into ") + recorder->getStoreDataDir());
        return 1;
    }
    Cli::out() << path << '\n';
    return 0;
}
