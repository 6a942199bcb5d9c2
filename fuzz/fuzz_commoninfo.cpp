// Lines of the recorder's CommonInfo file: key and value of each line, and the file
// after setting a key, whose other lines must stay byte for byte.
#include "commoninfoline.h"
#include "fuzztext.h"

#include <QList>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray content = fuzzBytes(data, size);
    const QList<QByteArray> lines = content.split('\n');
    QString firstKey;
    for (const QByteArray &line : lines) {
        const QString text = QString::fromUtf8(line);
        const QString key = BrivonParse::commonInfoKey(text);
        const QString value = BrivonParse::commonInfoValue(text);
        if (key.contains(QLatin1Char('"')) || value.contains(QLatin1Char('"'))
            || value.contains(QLatin1Char('=')))
            __builtin_trap();
        if (firstKey.isEmpty())
            firstKey = key;
    }

    const QString key = firstKey.isEmpty() ? QStringLiteral("userName") : firstKey;
    const QString value = QStringLiteral("v");
    const QByteArray updated = BrivonParse::commonInfoWithValue(content, key, value);
    if (!updated.endsWith('\n'))
        __builtin_trap();
    // The key asked for is compared as it is, while a line's key is trimmed and
    // unquoted: the new line need not read back under the key (" k" gives "k").
    const QByteArray newLine = (key + QLatin1String("=v")).toUtf8();
    bool found = false;
    for (const QByteArray &line : updated.split('\n')) {
        const QString text = QString::fromUtf8(line);
        if (line == newLine) {
            found = true;
        } else if (text.toUtf8() == line && BrivonParse::commonInfoKey(text) == key) {
            __builtin_trap();
        } else if (!line.isEmpty() && !content.contains(line)) {
            __builtin_trap();
        }
    }
    if (!found)
        __builtin_trap();
    return 0;
}
