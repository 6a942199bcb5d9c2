// SPDX-License-Identifier: LGPL-2.1-or-later
#include "eventselect.h"

#include "eventname_p.h"

#include <QDate>
#include <QJsonDocument>
#include <QRegularExpression>

namespace EventSelect {

bool isDay(const QString &text)
{
    return BrivonPrivate::isDayName(text);
}

bool isEventName(const QString &text)
{
    static const QRegularExpression form(
        QStringLiteral("^event-(\\d{4}-\\d\\d-\\d\\d)-\\d\\d-\\d\\d-\\d\\d-\\d{3}$"));
    const QRegularExpressionMatch match = form.match(text);
    return match.hasMatch() && isDay(match.captured(1));
}

QString eventNameOf(const QString &text)
{
    const QString name = text.section(QLatin1Char('/'), -1);
    return isEventName(name) ? name : QString();
}

QString dayOfEventName(const QString &name)
{
    return name.mid(6, 10);
}

QStringList daysBetween(const QStringList &days, const QString &from, const QString &to)
{
    // The form orders days as text in the order of their dates.
    QStringList result;
    for (const QString &day : days) {
        if ((from.isEmpty() || day >= from) && (to.isEmpty() || day <= to))
            result.append(day);
    }
    return result;
}

bool nameMatches(const QJsonObject &event, const QStringList &names)
{
    if (names.isEmpty())
        return true;
    const QJsonValue name = event.value(QStringLiteral("name"));
    // The type test keeps a missing or non-string name from matching an empty entry in names,
    // since toString would give an empty string for it.
    return name.isString() && names.contains(name.toString());
}

QByteArray jsonLine(const QString &path, const QJsonObject &event)
{
    QJsonObject line;
    line.insert(QStringLiteral("path"), path);
    line.insert(QStringLiteral("event"), event);
    // Compact output contains no line breaks, so each record stays on one line.
    return QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n';
}

} // namespace EventSelect
