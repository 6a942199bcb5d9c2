// Lines of the recorder's CommonInfo file: key and value of each line, and the file
// after setting a key, whose other lines must stay byte for byte.
#include "commoninfoline.h"
#include "fuzztext.h"

#include <QList>
#include <QStringList>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray content = fuzzBytes(data, size);
    QList<QByteArray> lines = content.split('\n');
    if (lines.constLast().isEmpty())
        lines.removeLast();
    // The key of every line that is UTF-8, a null text for the others.
    QStringList keys;
    QString key;
    for (const QByteArray &line : qAsConst(lines)) {
        const QString text = QString::fromUtf8(line);
        const QString lineKey = BrivonParse::commonInfoKey(text);
        const QString value = BrivonParse::commonInfoValue(text);
        if (lineKey.contains(QLatin1Char('"')) || value.contains(QLatin1Char('"'))
            || value.contains(QLatin1Char('=')))
            __builtin_trap();
        if (key.isEmpty())
            key = lineKey;
        keys.append(text.toUtf8() == line ? lineKey : QString());
    }
    if (key.isEmpty())
        key = QStringLiteral("userName");
    QList<bool> matches;
    for (const QString &lineKey : qAsConst(keys))
        matches.append(!lineKey.isNull() && lineKey == key);

    // The key asked for is compared as it is, while a line's key is trimmed and
    // unquoted: the new line need not read back under the key (" k" gives "k").
    const QByteArray newLine = (key + QLatin1String("=v")).toUtf8();
    const QByteArray updated = BrivonParse::commonInfoWithValue(content, key, QStringLiteral("v"));
    QList<QByteArray> result = updated.split('\n');
    if (!result.constLast().isEmpty())
        __builtin_trap();
    result.removeLast();
    const bool anyMatch = matches.contains(true);
    if (result.size() != lines.size() + (anyMatch ? 0 : 1))
        __builtin_trap();
    for (int i = 0; i < lines.size(); ++i) {
        if (result.at(i) != (matches.at(i) ? newLine : lines.at(i)))
            __builtin_trap();
    }
    if (!anyMatch && result.constLast() != newLine)
        __builtin_trap();
    return 0;
}
