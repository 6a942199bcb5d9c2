// SPDX-License-Identifier: LGPL-2.1-or-later
// The record command: one event through the recorder, waited for until written.

#include "commands.h"
#include "eventselect.h"
#include "hostevent.h"
#include "store.h"

#include "BrivonCommonSetting.h"
#include "BrivonUserBehavior.h"
#include "UserBehaviorManager.h"
#include "recordingswitch_p.h"
#include "storelimits_p.h"

#include <QDate>
#include <QJsonDocument>
#include <QSemaphore>

#include <algorithm>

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
      "prints the path of its file. A field that begins with '-' follows \"--\".\n"
      "Exits with status 3 when recording is switched off (see status), and 1 when\n"
      "the event could not be written; a line on standard error says why.\n";

// The event file holding the event with this id, searched newest first in the
// day directories the event may have been written into: the day it was made and
// every later one (a recorder that found names ahead of the clock in the store
// names its events after them).
QString findEventFile(const QString &storeDir, const QString &id, const QDate &madeOn)
{
    BrivonPrivate::UniqueFd store;
    QString reason;
    if (Store::openStore(storeDir, &store, &reason) != Store::Outcome::Opened)
        return QString();
    const QString first = qMin(madeOn, QDate::currentDate()).toString(QStringLiteral("yyyy-MM-dd"));
    QStringList days = EventSelect::daysBetween(Store::dayNames(store.get()), first, QString());
    std::reverse(days.begin(), days.end());
    const qint64 maxBytes = Store::maxEventBytes();
    for (const QString &day : qAsConst(days)) {
        BrivonPrivate::UniqueFd dayDir;
        if (Store::openDay(store.get(), day, &dayDir, &reason) != Store::Outcome::Opened)
            continue;
        const QString dayPath = storeDir + QLatin1Char('/') + day;
        const QList<QByteArray> names = Store::eventNames(dayDir.get());
        for (auto it = names.crbegin(); it != names.crend(); ++it) {
            const QString path = dayPath + QLatin1Char('/') + QString::fromLatin1(*it);
            const Store::EventFile file = Store::readEvent(dayDir.get(), *it, maxBytes, true);
            if (file.outcome == Store::Outcome::Refused)
                Cli::message(QStringLiteral("%1: %2, left out").arg(path, file.reason));
            if (file.outcome != Store::Outcome::Opened)
                continue;
            if (QJsonDocument::fromJson(file.bytes).object().value(QStringLiteral("id")).toString()
                == id)
                return path;
        }
    }
    return QString();
}

QString recordingSwitchSource()
{
    BrivonCommonSetting setting;
    return BrivonPrivate::RecordingSwitch::sourceName(
        BrivonPrivate::RecordingSwitch::decide(BrivonPrivate::RecordingSwitch::gather(setting))
            .source);
}

// Why the recorder did not write the event, from its counters; empty when it did.
QString whyNotWritten(const UsrBehv_EventCounters &counters, const QString &storeDir)
{
    if (counters.droppedTooLarge)
        return QStringLiteral("the event is larger than the event limit of %1 KiB (%2)")
            .arg(Store::maxEventBytes() >> 10)
            .arg(QLatin1String(BrivonPrivate::StoreLimitsSetting::maxEventKey));
    if (counters.droppedUnsafeDirectory)
        return QStringLiteral(
            "the event could not be written: a directory of the store %1 is not this user's")
            .arg(storeDir);
    if (counters.droppedWriteError || !counters.written) {
        const QString reason = Store::unusableReason(storeDir);
        return QStringLiteral("the event could not be written into %1%2")
            .arg(storeDir, reason.isEmpty() ? QString() : QStringLiteral(": ") + reason);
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
        const int equals = args.at(i).indexOf(QLatin1Char('='));
        if (equals <= 0)
            return Cli::usageError(QStringLiteral("field '%1' is not KEY=VALUE").arg(args.at(i)));
        fields.insert(args.at(i).left(equals), args.at(i).mid(equals + 1));
    }

    UserBehaviorInterface *recorder = Cli::openRecorder(true);
    QString id;
    QDate madeOn;
    {
        // The recorder thread warns on standard output when the day directory fails.
        Cli::LibraryOutput caught;
        QSemaphore written;
        auto *event = new HostEvent(
            name, fields, recorder->getUserBehavior()->toJsonDocument().object(), &written);
        id = event->m_eventId;
        madeOn = QDate::currentDate();
        recorder->pushEvent(event);
        // The recorder destroys the event once it has written it, or dropped it.
        if (!written.tryAcquire(1, g_writeTimeoutMs)) {
            Cli::message(QStringLiteral("the recorder did not write the event in %1 s")
                             .arg(g_writeTimeoutMs / 1000));
            return 1;
        }
    }
    const UsrBehv_EventCounters counters = recorder->eventCounters();
    if (counters.droppedRecordingOff) {
        Cli::message(
            QStringLiteral("recording is off (decided by %1)").arg(recordingSwitchSource()));
        return Cli::recordingOffStatus;
    }
    const QString problem = whyNotWritten(counters, recorder->getStoreDataDir());
    if (!problem.isEmpty()) {
        Cli::message(problem);
        return 1;
    }
    const QString path = findEventFile(recorder->getStoreDataDir(), id, madeOn);
    if (path.isEmpty()) {
        Cli::message(QStringLiteral("the event was written, but its file is not found in %1")
                         .arg(recorder->getStoreDataDir()));
        return 1;
    }
    Cli::out() << path << '\n';
    return 0;
}
