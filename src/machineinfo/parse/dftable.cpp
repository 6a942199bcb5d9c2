// SPDX-License-Identifier: LGPL-2.1-or-later
#include "dftable_p.h"

#include <QStringList>

namespace BrivonPrivate {

namespace {

    // A block count that does not convert, or whose byte count would not fit, gives 0.
    // A negative count is no size at all: *valid turns false.
    qint64 blocksToBytes(const QString &column, bool *valid)
    {
        bool ok = false;
        const qint64 blocks = column.toLongLong(&ok, 10);
        qint64 bytes = 0;
        if (!ok || __builtin_mul_overflow(blocks, qint64(1024), &bytes))
            return 0;
        if (bytes < 0)
            *valid = false;
        return bytes;
    }

} // namespace

QList<FileSystemSpaceUsage> parseDfTable(const QString &text)
{
    QList<FileSystemSpaceUsage> result;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 1; i < lines.size(); ++i) {
        const QString line = lines.at(i).trimmed();
        if (line.isEmpty())
            continue;
        const QStringList columns = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (columns.size() != 6)
            continue;
        bool valid = true;
        FileSystemSpaceUsage usage;
        usage.fileSystem = columns.at(0);
        usage.totalSize = blocksToBytes(columns.at(1), &valid);
        usage.usedSize = blocksToBytes(columns.at(2), &valid);
        usage.availableSize = blocksToBytes(columns.at(3), &valid);
        usage.usePercent = QString(columns.at(4)).remove(QLatin1Char('%')).toInt(nullptr, 10);
        usage.mountedOn = columns.at(5);
        // df never prints negative figures; such a line is not df's.
        if (valid && usage.usePercent >= 0)
            result.append(usage);
    }
    return result;
}

} // namespace BrivonPrivate
