// SPDX-License-Identifier: LGPL-2.1-or-later
#include "usagedatastore_p.h"

#include "constants_p.h"
#include "eventname_p.h"
#include "storestaging_p.h"
#include "uniquefd_p.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace BrivonPrivate::UsageData {

namespace {

    const char g_commonInfoName[] = "CommonInfo";

    bool cancelled(const std::atomic_bool *cancel)
    {
        return cancel && cancel->load(std::memory_order_relaxed);
    }

    int openStore(const QString &storeDir)
    {
        bool unsafe = false;
        return openStoreDirectory(storeDir, false, &unsafe);
    }

    // The entry's status without following a link; false when it cannot be read.
    bool statEntry(int dirFd, const QByteArray &name, struct stat *st)
    {
        return ::fstatat(dirFd, name.constData(), st, AT_SYMLINK_NOFOLLOW) == 0;
    }

    bool isOwnRegular(const struct stat &st)
    {
        return S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
    }

    // Opens a regular file of this user's without following a link and without
    // waiting on a FIFO; -1 for anything else.
    int openOwnRegularAt(int dirFd, const QByteArray &name)
    {
        UniqueFd fd(::openat(
            dirFd, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        struct stat st;
        if (!fd.isOpen() || ::fstat(fd.get(), &st) != 0 || !isOwnRegular(st))
            return -1;
        return fd.release();
    }

    QByteArray readAtMost(int fd, qint64 maxBytes, bool *truncated)
    {
        QByteArray bytes;
        char buffer[65536];
        *truncated = false;
        for (;;) {
            const qint64 room = maxBytes - bytes.size();
            const ssize_t n = ::read(fd, buffer, size_t(qMin<qint64>(room + 1, sizeof buffer)));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            if (n > room) {
                bytes.append(buffer, int(room));
                *truncated = true;
                break;
            }
            bytes.append(buffer, int(n));
        }
        return bytes;
    }

    // The store's day directory of that name, when the name is a day's; -1 otherwise.
    int openDay(const QString &storeDir, const QString &day)
    {
        const QByteArray dayName = day.toLatin1();
        if (!isDayName(dayName.constData()))
            return -1;
        const UniqueFd store(openStore(storeDir));
        return store.isOpen() ? openOwnDirectoryAt(store.get(), dayName.constData()) : -1;
    }

    QString entryPath(const QString &storeDir, const QString &day, const QByteArray &name)
    {
        QString path = storeDir + QLatin1Char('/') + day;
        if (!name.isEmpty())
            path += QLatin1Char('/') + QFile::decodeName(name);
        return path;
    }

} // namespace

QString storeDirectory()
{
    return defaultStoreDirectory();
}

bool isEventFileName(const QByteArray &name)
{
    return name.startsWith(BrivonPrivate::kEventPrefix);
}

bool isTemporaryName(const QByteArray &name)
{
    return name.startsWith(kStoreTemporaryPrefix);
}

StoreSummary summarize(const QString &storeDir, const std::atomic_bool *cancel)
{
    StoreSummary summary;
    summary.storeDir = storeDir;
    const UniqueFd store(openStore(storeDir));
    if (!store.isOpen())
        return summary;
    summary.readable = true;
    for (const QByteArray &dayName : directoryEntries(store.get())) {
        if (cancelled(cancel))
            break;
        if (!isDayName(dayName.constData()))
            continue;
        const UniqueFd day(openOwnDirectoryAt(store.get(), dayName.constData()));
        if (!day.isOpen())
            continue;
        DayInfo info;
        info.name = QString::fromLatin1(dayName);
        for (const QByteArray &name : directoryEntries(day.get())) {
            struct stat st;
            if (!isEventFileName(name) || !statEntry(day.get(), name, &st) || !isOwnRegular(st))
                continue;
            ++info.events;
            info.bytes += st.st_size;
        }
        summary.events += info.events;
        summary.bytes += info.bytes;
        summary.days.append(info);
    }
    return summary;
}

QVector<EventEntry> dayEvents(
    const QString &storeDir, const QString &day, const std::atomic_bool *cancel)
{
    QVector<EventEntry> events;
    const UniqueFd dayFd(openDay(storeDir, day));
    if (!dayFd.isOpen())
        return events;
    for (const QByteArray &name : directoryEntries(dayFd.get())) {
        if (cancelled(cancel))
            break;
        if (!isEventFileName(name))
            continue;
        const UniqueFd file(openOwnRegularAt(dayFd.get(), name));
        if (!file.isOpen())
            continue;
        // An event's name sits near its top; a larger event is listed unnamed.
        bool truncated = false;
        const QByteArray bytes = readAtMost(file.get(), 1 << 20, &truncated);
        events.append({ name, truncated ? QString() : eventNameOf(bytes) });
    }
    return events;
}

EventText readEvent(
    const QString &storeDir, const QString &day, const QByteArray &file, qint64 maxBytes)
{
    EventText text;
    if (!isEventFileName(file) || file.contains('/'))
        return text;
    const UniqueFd dayFd(openDay(storeDir, day));
    if (!dayFd.isOpen())
        return text;
    const UniqueFd fd(openOwnRegularAt(dayFd.get(), file));
    if (!fd.isOpen())
        return text;
    text.bytes = readAtMost(fd.get(), maxBytes, &text.truncated);
    text.ok = true;
    return text;
}

ForgetReport forgetAll(const QString &storeDir, bool commonInfoToo)
{
    ForgetReport report;
    const UniqueFd store(openStore(storeDir));
    if (!store.isOpen())
        return report;
    for (const QByteArray &dayName : directoryEntries(store.get())) {
        if (!isDayName(dayName.constData()))
            continue;
        int error = 0;
        const UniqueFd day(openOwnDirectoryAt(store.get(), dayName.constData(), &error));
        if (!day.isOpen()) {
            if (error == EPERM || error == ENOTDIR || error == ELOOP)
                report.kept.append(entryPath(storeDir, QString::fromLatin1(dayName), {}));
            else
                report.failed.append(entryPath(storeDir, QString::fromLatin1(dayName), {}));
            continue;
        }
        const QString dayText = QString::fromLatin1(dayName);
        bool emptied = true;
        for (const QByteArray &name : directoryEntries(day.get())) {
            struct stat st;
            const bool ours = statEntry(day.get(), name, &st) && isOwnRegular(st);
            if (!ours || (!isEventFileName(name) && !isTemporaryName(name))) {
                emptied = false;
                report.kept.append(entryPath(storeDir, dayText, name));
                continue;
            }
            if (::unlinkat(day.get(), name.constData(), 0) != 0) {
                emptied = false;
                report.failed.append(entryPath(storeDir, dayText, name));
                continue;
            }
            ++report.files;
            report.bytes += st.st_size;
        }
        if (emptied) {
            if (::unlinkat(store.get(), dayName.constData(), AT_REMOVEDIR) == 0)
                ++report.days;
            else
                report.failed.append(entryPath(storeDir, dayText, {}));
        }
    }
    if (commonInfoToo) {
        struct stat st;
        const QByteArray name(g_commonInfoName);
        if (statEntry(store.get(), name, &st)) {
            if (!isOwnRegular(st))
                report.kept.append(storeDir + QLatin1Char('/') + QLatin1String(g_commonInfoName));
            else if (::unlinkat(store.get(), g_commonInfoName, 0) == 0)
                report.commonInfo = true;
            else
                report.failed.append(storeDir + QLatin1Char('/') + QLatin1String(g_commonInfoName));
        }
    }
    return report;
}

QString eventNameOf(const QByteArray &json)
{
    const QJsonDocument document = QJsonDocument::fromJson(json);
    return document.object().value(QLatin1String("name")).toString();
}

QString prettyJson(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || document.isNull())
        return QString::fromUtf8(json);
    return QString::fromUtf8(document.toJson(QJsonDocument::Indented));
}

QString eventTimeOf(const QByteArray &file)
{
    // event-yyyy-MM-dd-hh-mm-ss-zzz, checked by its shape only: the model asks for
    // every row it paints, and a full date check converts local time each time.
    static const char shape[] = "event-dddd-dd-dd-dd-dd-dd-ddd";
    if (file.size() != int(sizeof shape) - 1)
        return QString::fromLatin1(file);
    for (int i = 0; i < file.size(); ++i) {
        const bool digit = file.at(i) >= '0' && file.at(i) <= '9';
        if (shape[i] == 'd' ? !digit : file.at(i) != shape[i])
            return QString::fromLatin1(file);
    }
    const QByteArray time = file.mid(17);
    return QStringLiteral("%1:%2:%3.%4")
        .arg(QLatin1String(time.mid(0, 2)), QLatin1String(time.mid(3, 2)),
            QLatin1String(time.mid(6, 2)), QLatin1String(time.mid(9, 3)));
}

} // namespace BrivonPrivate::UsageData
