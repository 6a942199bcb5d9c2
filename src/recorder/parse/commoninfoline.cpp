// SPDX-License-Identifier: LGPL-2.1-or-later
#include "commoninfoline_p.h"

#include <QList>

namespace {

QString cleaned(const QString &part)
{
    QString text = part.trimmed();
    text.remove(QLatin1Char('"'));
    return text;
}

} // namespace

namespace BrivonPrivate {

QString commonInfoKey(const QString &line)
{
    return cleaned(line.section(QLatin1Char('='), 0, 0));
}

QString commonInfoValue(const QString &line)
{
    if (!line.contains(QLatin1Char('=')))
        return QString();
    return cleaned(line.section(QLatin1Char('='), 1, 1));
}

QByteArray commonInfoWithValue(const QByteArray &content, const QString &key, const QString &value)
{
    QList<QByteArray> lines = content.split('\n');
    // The line feed that ends the last line starts no line of its own.
    if (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    const QByteArray newLine = (key + QLatin1Char('=') + value).toUtf8();
    bool replaced = false;
    for (QByteArray &line : lines) {
        const QString text = QString::fromUtf8(line);
        // Only a line that survives decoding unchanged is UTF-8.
        if (text.toUtf8() != line || commonInfoKey(text) != key)
            continue;
        line = newLine;
        replaced = true;
    }
    if (!replaced)
        lines.append(newLine);
    QByteArray result;
    for (const QByteArray &line : qAsConst(lines))
        result += line + '\n';
    return result;
}

} // namespace BrivonPrivate
