// SPDX-License-Identifier: LGPL-2.1-or-later
// The commands that show and manage what the recorder may keep: status, enable,
// disable and prune. They read the store and the switches directly and never
// create a recorder, so looking changes nothing.

#include "commands.h"
#include "store.h"

#include "BrivonCommonSetting.h"
#include "homedir_p.h"
#include "recordingswitch_p.h"
#include "storequota_p.h"
#include "storestaging_p.h"

#include <QDate>

namespace {

const char g_statusHelp[]
    = "Usage: brivon-behavior status\n"
      "Shows whether recording is on, which switch decides it, the store directory\n"
      "with the size of its event files, the disk they use (what the size limit\n"
      "counts: this user's own event files with one link, by allocated blocks) and\n"
      "their number, and the limits in force. When the store cannot be used, a line\n"
      "\"store unusable: REASON\" follows its path.\n";

const char g_disableHelp[]
    = "Usage: brivon-behavior disable\n"
      "Turns recording off for this user (Recording=off in the [behavior] section of\n"
      "~/.halvora/tolvane.cfg). Recorders created from then on write nothing.\n";

const char g_enableHelp[]
    = "Usage: brivon-behavior enable\n"
      "Turns recording on for this user (Recording=on in ~/.halvora/tolvane.cfg).\n"
      "The system-wide file /etc/brivon/usr-behavior.conf and the environment\n"
      "(DO_NOT_TRACK=1, BRIVON_USR_BEHAVIOR_DISABLE=1) still turn it off; the\n"
      "command says so when one of them does.\n";

const char g_pruneHelp[]
    = "Usage: brivon-behavior prune [--older-than DAYS]\n"
      "Applies the store's limits now, as the recorder does: day directories older\n"
      "than the age limit go, then the oldest days and event files until the store\n"
      "is within 90 % of its size limit. With --older-than, removes the day\n"
      "directories dated more than DAYS days before today instead.\n"
      "Prints each removed day directory or event file, then a summary line.\n"
      "  --older-than DAYS  remove the days older than DAYS (0 keeps only today)\n";

const QString g_olderThan = QStringLiteral("older-than");

QString storeDir()
{
    return BrivonPrivate::defaultStoreDirectory();
}

// Puts the setting's key after the value, so that the reader sees which key to change: 30, "days"
// and a key k give "30 days (k)".
QString describeLimit(const char *key, qint64 value, const char *unit)
{
    return QStringLiteral("%1 %2 (%3)").arg(value).arg(QLatin1String(unit), QLatin1String(key));
}

// Gathers the switches afresh on each call, which lets setUserSwitch report the state after its
// own write.
BrivonPrivate::RecordingSwitch::Decision currentDecision()
{
    BrivonCommonSetting setting;
    return BrivonPrivate::RecordingSwitch::decide(BrivonPrivate::RecordingSwitch::gather(setting));
}

QString decisionLines(const BrivonPrivate::RecordingSwitch::Decision &decision)
{
    return QStringLiteral("recording: %1\ndecided by: %2\n")
        .arg(decision.enabled ? QStringLiteral("on") : QStringLiteral("off"),
            BrivonPrivate::RecordingSwitch::describe(decision));
}

int setUserSwitch(const Cli::CommandLine &commandLine, const char *help, bool on)
{
    if (commandLine.help)
        return Cli::printHelp(help);
    if (!commandLine.positional.isEmpty())
        return Cli::usageError(QStringLiteral("%1 takes no arguments").arg(commandLine.command));
    const QString failure = BrivonPrivate::RecordingSwitch::writeUserSetting(on);
    if (!failure.isEmpty()) {
        Cli::message(failure);
        return 1;
    }
    const BrivonPrivate::RecordingSwitch::Decision decision = currentDecision();
    Cli::out() << decisionLines(decision);
    if (on && !decision.enabled)
        Cli::message(QStringLiteral("recording stays off: %1 turns it off")
                         .arg(BrivonPrivate::RecordingSwitch::sourceName(decision.source)));
    return 0;
}

} // namespace

QList<QCommandLineOption> pruneOptions()
{
    return { QCommandLineOption(
        g_olderThan, QStringLiteral("remove the days older than DAYS"), QStringLiteral("DAYS")) };
}

int runStatus(const Cli::CommandLine &commandLine)
{
    if (commandLine.help)
        return Cli::printHelp(g_statusHelp);
    if (!commandLine.positional.isEmpty())
        return Cli::usageError(QStringLiteral("status takes no arguments"));
    BrivonCommonSetting setting;
    const BrivonPrivate::StoreLimits limits = BrivonPrivate::StoreLimitsSetting::read(setting);
    const BrivonPrivate::StoreQuota::Usage usage = BrivonPrivate::StoreQuota::measure(storeDir());
    if (usage.linkedFiles > 0)
        Cli::message(QStringLiteral("%1 event files with further links are not counted")
                         .arg(usage.linkedFiles));
    const QString unusable = Store::unusableReason(storeDir());
    Cli::out() << decisionLines(currentDecision()) << "store: " << storeDir() << '\n'
               << (unusable.isEmpty() ? QString()
                                      : QStringLiteral("store unusable: %1\n").arg(unusable))
               << "size: " << usage.apparentBytes << " bytes\n"
               << "disk used: " << usage.bytes << " bytes\n"
               << "event files: " << usage.files << '\n'
               << "day directories: " << usage.days << '\n'
               << "limit size: "
               << describeLimit(BrivonPrivate::StoreLimitsSetting::maxStoreKey,
                      limits.maxStoreBytes >> 20, "MiB")
               << '\n'
               << "limit age: "
               << describeLimit(
                      BrivonPrivate::StoreLimitsSetting::maxAgeKey, limits.maxAgeDays, "days")
               << '\n'
               << "limit event: "
               << describeLimit(BrivonPrivate::StoreLimitsSetting::maxEventKey,
                      limits.maxEventBytes >> 10, "KiB")
               << '\n';
    return 0;
}

int runDisable(const Cli::CommandLine &commandLine)
{
    return setUserSwitch(commandLine, g_disableHelp, false);
}

int runEnable(const Cli::CommandLine &commandLine)
{
    return setUserSwitch(commandLine, g_enableHelp, true);
}

int runPrune(const Cli::CommandLine &commandLine)
{
    if (commandLine.help)
        return Cli::printHelp(g_pruneHelp);
    if (!commandLine.positional.isEmpty())
        return Cli::usageError(QStringLiteral("prune takes no arguments besides --older-than"));
    // The recorder's reading of the clock: a wall clock stepped far ahead of this
    // boot's clock and of the store does not age its days.
    const QDate today = BrivonPrivate::StoreQuota::referenceDay(storeDir());
    BrivonPrivate::StoreQuota::Removed removed;
    if (commandLine.isSet(g_olderThan)) {
        bool ok = false;
        const int days = commandLine.value(g_olderThan).toInt(&ok);
        if (!ok || days < 0)
            return Cli::usageError(
                QStringLiteral("'%1' is not a number of days").arg(commandLine.value(g_olderThan)));
        removed = BrivonPrivate::StoreQuota::removeOlderThan(storeDir(), days, today);
    } else {
        BrivonCommonSetting setting;
        removed = BrivonPrivate::StoreQuota::enforce(storeDir(),
            BrivonPrivate::StoreLimitsSetting::read(setting), today,
            BrivonPrivate::dayNameOf(today));
    }
    for (const QString &path : qAsConst(removed.paths))
        Cli::out() << "removed " << path << '\n';
    Cli::out() << "removed " << removed.files << " event files, " << removed.bytes << " bytes\n";
    return 0;
}
