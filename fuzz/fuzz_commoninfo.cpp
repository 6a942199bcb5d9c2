// SPDX-License-Identifier: LGPL-2.1-or-later
// Lines of the recorder's CommonInfo file: key and value of each line, and the file
// after setting a key, whose other lines must stay byte for byte.
#include "commoninfoline_p.h"
#include "fuzztext.h"

#include <QList>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray content = fuzzBytes(data, size);
    QList<QByteArray> lines = content.split('\n');
    if (lines.constLast().isEmpty())
        lines.removeLast();
    QString key;
    for (const QByteArray &line : qAsConst(lines)) {
        const QString text = QString::fromUtf8(line);
        const QString lineKey = BrivonPrivate::commonInfoKey(text);
        const QString value = BrivonPrivate::commonInfoValue(text);
        if (lineKey.contains(QLatin1Char('"')) || value.contains(QLatin1Char('"'))
            || value.contains(QLatin1Char('=')))
            __builtin_trap();
        if (key.isEmpty())
            key = lineKey;
    }
    if (key.isEmpty())
        key = QStringLiteral("userName");

    // The key asked for is compared as it is, while a line's key is trimmed and
    // unquoted: the new line need not read back under the key (" k" gives "k").
    const QByteArray newLine = (key + QLatin1String("=v")).toUtf8();
    const QByteArray updated
        = BrivonPrivate::commonInfoWithValue(content, key, QStringLiteral("v"));
    QList<QByteArray> result = updated.split('\n');
    if (!result.constLast().isEmpty())
        __builtin_trap();
    result.removeLast();
    // Every line stays as it was, except those that are UTF-8 and have the key; the new
    // line is appended when there was none.
    bool replaced = false;
    for (int i = 0; i < lines.size() && i < result.size(); ++i) {
        const QByteArray &before = lines.at(i);
        const QString text = QString::fromUtf8(before);
        const bool matches = text.toUtf8() == before && BrivonPrivate::commonInfoKey(text) == key;
        if (result.at(i) != (matches ? newLine : before))
            __builtin_trap();
        replaced = replaced || matches;
    }
    if (result.size() != lines.size() + (replaced ? 0 : 1))
        __builtin_trap();
    if (!replaced && result.constLast() != newLine)
        __builtin_trap();
    return 0;
}
