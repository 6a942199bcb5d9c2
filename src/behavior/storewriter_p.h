// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef BRIVON_STOREWRITER_P_H
#define BRIVON_STOREWRITER_P_H

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QVector>

// The one place where event files and the other entries of the store are
// written. The store is writable by everybody (with the sticky bit), so every
// entry is reached through a directory descriptor that was checked to be a real
// directory of this user (opened without following links), and made with
// openat/mkdirat; modes are set through descriptors only.
namespace BrivonPrivate {

enum class Outcome { Written, WriteError, UnsafeDirectory };

// The content a new store's "CommonInfo" file starts with.
QByteArray initialCommonInfo();

// Opens the directory path (making it and its parents when create is set) as a
// checked directory of this user. -1 on failure; *unsafe tells whether it failed
// because something else (a link, another user's directory) is in its place.
int openStoreDirectory(const QString &path, bool create, bool *unsafe, bool *created = nullptr);

// Replaces the store's file name with exactly these bytes (mode 0666): written in
// full to a temporary, checked, synced and renamed over the old one, which stays
// as it was on any failure.
bool replaceStoreFile(const QString &storePath, const char *name, const QByteArray &bytes);
// Reads the store's file name when it is a plain file of this user.
bool readStoreFile(const QString &storePath, const char *name, QByteArray *bytes);

// Writes events into a store in groups: each event is staged in a temporary
// of its own (written, size-checked and closed through its descriptor), then a
// commit makes the whole group durable with one file-system sync, gives each
// event its name in staging order (renames that never replace an entry) and
// syncs the day directories. Not thread-safe: its owner serialises the calls.
class StoreWriter
{
public:
    StoreWriter() = default;
    ~StoreWriter();

    // Makes the recorder's own store ready: made when missing, mode 01777 set on
    // the directory itself, temporaries of dead writers removed, later names kept
    // after the store's newest event. When the store is later removed, it is made
    // again the same way, with a fresh "CommonInfo". False when unusable.
    bool prepare(const QString &path);
    // Events go to this store from now on (the recorder's path may be redirected).
    void setEventStore(const QString &path);

    // Stages one event's bytes; Written means staged, the commit gives the result.
    Outcome stage(const QByteArray &bytes);
    // Names the staged events in order; one outcome each, appended to outcomes.
    void commit(QVector<Outcome> *outcomes);
    int stagedCount() const { return m_staged.size(); }

    // The path of a fresh event name (its day directory made), or the path the
    // name would have when the day directory cannot be used.
    QString nextEventPath(bool *usable);

    // True once after the store or a day directory became unusable: the caller
    // prints the warning then, not for every event.
    bool takeWarning();

private:
    StoreWriter(const StoreWriter &) = delete;
    StoreWriter &operator=(const StoreWriter &) = delete;

    bool ensureStore();
    bool reopenStore();
    Outcome ensureDay(const char *day);
    void closeDay();
    void closeStore();
    void failStore(bool unsafe);
    void warnOnce();
    void logOnce(int cause, const QString &message);
    void discardStaged(QVector<Outcome> *outcomes, Outcome outcome);

    QString m_primaryPath;
    QString m_storePath;
    int m_storeFd = -1;
    bool m_storeUnsafe = false;
    qint64 m_storeRetryAt = 0;
    bool m_storeCreatedDay = false;

    QByteArray m_dayName;
    int m_dayFd = -1;
    QByteArray m_badDayName;
    Outcome m_badDayOutcome = Outcome::WriteError;
    qint64 m_badDayRetryAt = 0;
    bool m_dayTouched = false;

    QVector<QByteArray> m_staged;
    bool m_warningDue = false;
    bool m_warned = false;
    QSet<int> m_logged;
};

} // namespace BrivonPrivate

#endif
