// SPDX-License-Identifier: LGPL-2.1-or-later
// Values of ~/.config/user-dirs.dirs, one per line, expanded as the shell would.
#include "fuzztext.h"
#include "userdirs_p.h"

#include <QStringList>

namespace {

const QProcessEnvironment &environment()
{
    static const QProcessEnvironment env = [] {
        QProcessEnvironment e;
        e.insert(QStringLiteral("HOME"), QStringLiteral("/home/fuzz"));
        e.insert(QStringLiteral("XDG_BASE"), QStringLiteral("/data"));
        e.insert(QStringLiteral("A"), QStringLiteral("$A${A}"));
        return e;
    }();
    return env;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QStringList lines = fuzzText(data, size).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        const QString value = line.section(QLatin1Char('='), 1);
        const QString path = BrivonPrivate::expandUserDirsValue(
            value, QStringLiteral("/home/fuzz"), environment());
        // Every expansion is at most as long as the longest value it stands for.
        if (path.size() > value.size() * 10 + 10)
            __builtin_trap();
    }
    return 0;
}
