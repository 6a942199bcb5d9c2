// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef BRIVON_USAGEDATASTORE_P_H
#define BRIVON_USAGEDATASTORE_P_H

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

#include <atomic>

// Reading and clearing this user's event store for the usage-data page and the
// forget command. Every entry is reached through descriptors: the store and its
// day directories are opened without following links and only when they are this
// user's directories, files only when they are this user's regular files, so a
// link, a FIFO or another user's entry planted in the shared store is never read,
// followed or removed.
namespace BrivonPrivate::UsageData {

struct DayInfo
{
    QString name; // yyyy-MM-dd
    int events = 0;
    qint64 bytes = 0;
};

struct StoreSummary
{
    QString storeDir;
    bool readable = false; // the store is a directory of this user's
    QVector<DayInfo> days; // in ascending order
    int events = 0;
    qint64 bytes = 0;
};

struct EventEntry
{
    QByteArray file; // event-yyyy-MM-dd-hh-mm-ss-zzz
    QString name; // the event's "name" member, empty when it has none
};

struct EventText
{
    bool ok = false; // a regular file of this user's, read
    bool truncated = false; // longer than the bytes asked for
    QByteArray bytes;
};

struct ForgetReport
{
    int files = 0; // event files and a killed writer's temporaries removed
    int days = 0; // day directories removed
    qint64 bytes = 0;
    bool commonInfo = false; // the CommonInfo file was removed
    QStringList kept; // entries left in place because they are not this user's
    QStringList failed; // entries that could not be removed
};

// The store the page shows: this user's, defaultStoreDirectory().
QString storeDirectory();

// The days of the store with the number and size of their event files. Stops
// early, with what it found, once *cancel is set.
StoreSummary summarize(const QString &storeDir, const std::atomic_bool *cancel = nullptr);

// The event files of one day, oldest first (their names carry the time of
// writing), each with the name its JSON gives it.
QVector<EventEntry> dayEvents(
    const QString &storeDir, const QString &day, const std::atomic_bool *cancel = nullptr);

// At most maxBytes of one event file.
EventText readEvent(
    const QString &storeDir, const QString &day, const QByteArray &file, qint64 maxBytes);

// Removes every event file (and a killed writer's temporaries) of this user's
// day directories and then the emptied day directories; the CommonInfo file too
// when asked. Nothing else in the store is touched.
ForgetReport forgetAll(const QString &storeDir, bool commonInfoToo);

// Pure helpers over text.
// The "name" member of an event's JSON object; empty when there is none.
QString eventNameOf(const QByteArray &json);
// The JSON text indented, or the bytes as they are when they are not JSON.
QString prettyJson(const QByteArray &json);
// "hh:mm:ss.zzz" from an event file name; the name itself for any other form.
QString eventTimeOf(const QByteArray &file);
// True for the names of event files and of the writer's temporaries.
bool isEventFileName(const QByteArray &name);
bool isTemporaryName(const QByteArray &name);

} // namespace BrivonPrivate::UsageData

#endif
