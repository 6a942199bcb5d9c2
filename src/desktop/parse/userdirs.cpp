// SPDX-License-Identifier: LGPL-2.1-or-later
#include "userdirs_p.h"

namespace BrivonPrivate {

namespace {

    bool isNameStart(QChar c)
    {
        return (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || c == QLatin1Char('_');
    }

    bool isNameChar(QChar c)
    {
        return isNameStart(c) || (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
    }

} // namespace

QString expandUserDirsValue(
    const QString &rawValue, const QString &homeDir, const QProcessEnvironment &env)
{
    QString word = rawValue;
    word.remove(QLatin1Char('"'));
    word.remove(QLatin1Char('\''));

    QString out;
    int i = 0;
    const int n = word.size();
    if (n > 0 && word.at(0) == QLatin1Char('~') && (n == 1 || word.at(1) == QLatin1Char('/'))) {
        out = homeDir;
        i = 1;
    }
    while (i < n) {
        const QChar c = word.at(i);
        if (c != QLatin1Char('$') || i + 1 >= n) {
            out += c;
            ++i;
            continue;
        }
        const QChar next = word.at(i + 1);
        if (next == QLatin1Char('{')) {
            const int close = word.indexOf(QLatin1Char('}'), i + 2);
            const QString name = close < 0 ? QString() : word.mid(i + 2, close - i - 2);
            bool valid = !name.isEmpty() && isNameStart(name.at(0));
            for (int k = 1; valid && k < name.size(); ++k)
                valid = isNameChar(name.at(k));
            if (!valid) {
                out += c;
                ++i;
                continue;
            }
            out += env.value(name);
            i = close + 1;
        } else if (isNameStart(next)) {
            int end = i + 2;
            while (end < n && isNameChar(word.at(end)))
                ++end;
            out += env.value(word.mid(i + 1, end - i - 1));
            i = end;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

} // namespace BrivonPrivate
