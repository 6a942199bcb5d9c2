// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef BRIVON_STOREWRITER_P_H
#define BRIVON_STOREWRITER_P_H

#include "storedurability_p.h"
#include "storestaging_p.h"
#include "uniquefd_p.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QVector>

#include <limits>
#include <vector>

// The one place where event files and the other entries of the store are
// written. The store is writable by everybody (with the sticky bit), so every
// entry is reached through a directory descriptor that was checked to be a real
// directory of this user (opened without following links), and made with
// openat/mkdirat; modes are set through descriptors only.
namespace BrivonPrivate {

enum class Outcome { Written, WriteError, UnsafeDirectory };

// Writes events into a store in groups: each event is staged in a temporary of
// its own in the store's private staging directory (written, size-checked, mode
// 0644, locked while it lives), then a commit gives each event its name in staging
// order (renames that never replace an entry). How the names reach the disk is the
// writer's Durability (Checkpoint by default: at once, made durable behind the
// writer, checked after a crash). Not thread-safe: its owner serialises the calls.
class StoreWriter
{
public:
    StoreWriter() = default;
    ~StoreWriter();

    // Makes the recorder's own store ready: made when missing (its parents 0755),
    // mode 01777 set on the directory itself, stale temporaries removed, the events
    // a crashed writer may have left cut checked, later names kept after the
    // newest name its writers recorded (unless that lies more than a day ahead of
    // the clock). Never walks the day directories. When the store is later
    // removed, it is made again the same way, with a fresh "CommonInfo". False
    // when unusable.
    bool prepare(const QString &path);
    // Events go to this store from now on (the recorder's path may be redirected).
    void setEventStore(const QString &path);

    // Stages one event's bytes; Written means staged, the commit gives the result.
    // Past kMaxStaged staged events the group is committed on the way (the
    // outcomes wait for the next commit), so descriptors stay few.
    Outcome stage(const QByteArray &bytes);
    // Names the staged events in order; one outcome each, appended to outcomes.
    // Nothing in it waits for the disk past the monotonic deadlineMs: events that
    // would have to (this writer's checkpoint marker not yet on disk, or no
    // checkpoints at all) are dropped as write errors instead.
    void commit(QVector<Outcome> *outcomes, qint64 deadlineMs = kNoDeadline);
    static constexpr qint64 kNoDeadline = std::numeric_limits<qint64>::max();
    int stagedCount() const { return int(m_staged.size() + size_t(m_committed.size())); }
    static constexpr int kMaxStaged = 256;

    void setDurability(Durability durability) { m_durability = durability; }
    Durability durability() const { return m_durability; }
    // Waits at most msecs for the events named so far to be durable; true when they
    // are. The destructor waits kFinishMsecs.
    bool finishDurability(int msecs);
    static constexpr int kFinishMsecs = 250;

    // Day directories and staging directories of somebody else's that were set
    // aside so far.
    quint64 setAsideCount() const { return m_setAside; }

    // The path of a fresh event name (its day directory made), or the path the
    // name would have when the day directory cannot be used.
    QString nextEventPath(bool *usable);

    // The checked descriptor of the store at path, for the store's limits: events go
    // there from now on (as setEventStore), and it is opened (made when missing)
    // when the writer does not hold it open; -1 while it cannot be used. It stays
    // the writer's.
    int storeDescriptor(const QString &path)
    {
        setEventStore(path);
        return ensureStore() ? m_storeFd.get() : -1;
    }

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
    void commitStaged(QVector<Outcome> *outcomes, qint64 deadlineMs);
    void startCheckpoints();
    bool ensureStaging();
    void sweep();

    QString m_primaryPath;
    QString m_storePath;
    UniqueFd m_storeFd;
    bool m_storeUnsafe = false;
    qint64 m_storeRetryAt = 0;
    bool m_storeCreatedDay = false;

    QByteArray m_dayName;
    UniqueFd m_dayFd;
    QByteArray m_badDayName;
    Outcome m_badDayOutcome = Outcome::WriteError;
    qint64 m_badDayRetryAt = 0;
    bool m_dayTouched = false;

    struct Staged
    {
        QByteArray name;
        UniqueFd fd;
    };
    std::vector<Staged> m_staged;
    QVector<Outcome> m_committed;
    UniqueFd m_stagingFd;
    Durability m_durability = Durability::Checkpoint;
    Checkpointer m_checkpointer;
    quint64 m_setAside = 0;
    bool m_warningDue = false;
    bool m_warned = false;
    QSet<int> m_logged;
};

} // namespace BrivonPrivate

#endif
