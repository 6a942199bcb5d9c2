// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef BRIVON_BEHAVIOR_EVENTSELECT_H
#define BRIVON_BEHAVIOR_EVENTSELECT_H

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

// Which events the events command shows, and how: pure functions over names and
// objects, without file access.
namespace EventSelect {

// A day in the store's form "yyyy-MM-dd", and a valid date.
bool isDay(const QString &text);

// An event file's name as the recorder makes them: "event-yyyy-MM-dd-hh-mm-ss-zzz".
bool isEventName(const QString &text);
// The event name that text gives: an event name, or a path whose last part is one;
// empty for anything else.
QString eventNameOf(const QString &text);
// The day of an event name, yyyy-MM-dd.
QString dayOfEventName(const QString &name);

// The days of `days` from `from` to `to`, both included; an empty bound is open.
QStringList daysBetween(const QStringList &days, const QString &from, const QString &to);

// Whether the event's "name" is one of `names` (every event when `names` is empty).
bool nameMatches(const QJsonObject &event, const QStringList &names);

// One JSON Lines record: {"path": path, "event": event}, compact, with its line end.
QByteArray jsonLine(const QString &path, const QJsonObject &event);

} // namespace EventSelect

#endif
