// SPDX-License-Identifier: LGPL-2.1-or-later
#include "TemporaryDirEx.h"

#include "FileUtils.h"
#include "homedir_p.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>

#include <sys/stat.h>

namespace {

const QLatin1String kScratchPrefix(".temp-vesk.zq-");
const QLatin1String kDateFormat("yy-MM-dd");

// A left-over of an earlier day is cleared only once it has been left alone this
// long, so that a directory made just before midnight and still in use survives
// the first construction of the new day.
constexpr qint64 kMinimumIdleSeconds = 60 * 60;

// The six random characters follow the date directly. Left to itself,
// QTemporaryDir would put a "." before them.
QString scratchTemplate()
{
    return QDir(BrivonPrivate::homePath())
        .absoluteFilePath(
            kScratchPrefix + QDate::currentDate().toString(kDateFormat) + QLatin1String("XXXXXX"));
}

// Modification time of the entry itself; a symbolic link is not followed.
bool entryModifiedAt(const QString &path, qint64 *secondsSinceEpoch)
{
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    *secondsSinceEpoch = static_cast<qint64>(st.st_mtime);
    return true;
}

} // namespace

TemporaryDirEx::TemporaryDirEx()
    : QTemporaryDir(scratchTemplate()), m_date(QDate::currentDate().toString(kDateFormat))
{
    removeLeftOvers();
}

void TemporaryDirEx::removeLeftOvers()
{
    const QDir home(BrivonPrivate::homePath());
    const QString own = path();
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const QStringList entries
        = home.entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QString &name : entries) {
        if (!name.startsWith(kScratchPrefix, Qt::CaseSensitive) || name.contains(m_date))
            continue;
        const QString entry = home.absoluteFilePath(name);
        if (!own.isEmpty() && entry == own)
            continue;
        qint64 modified = 0;
        if (!entryModifiedAt(entry, &modified) || now - modified < kMinimumIdleSeconds)
            continue;
        // rmPath removes a symbolic link as a link and never follows it.
        FileUtils::rmPath(entry);
    }
}
