// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef BRIVON_BEHAVIORTESTUTIL_H
#define BRIVON_BEHAVIORTESTUTIL_H

// Events and store helpers shared by the recorder tests and their child program.

#include "UserBehaviorManager.h"

#include <QAtomicInt>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QMutex>
#include <QMutexLocker>
#include <QSemaphore>
#include <QStringList>
#include <QTemporaryFile>
#include <QThread>

#include <cstdio>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace BrivonTest {

// What the test learns about its events from the recorder thread.
struct Probe
{
    QAtomicInt destroyed;
    std::mutex mutex; // a std primitive, which ThreadSanitizer sees
    QStringList destroyedNames;
    QSemaphore entered; // released when a blocking event starts its toJsonObject()
    QSemaphore release; // the blocking event waits for this
    bool stopSeenInHand = false;
    // When set, a blocking event waits for its thread's stop request instead of release.
    bool blockUntilStop = false;
};

class TestEvent : public UsrBehv_Event
{
public:
    TestEvent(const QString &name, Probe *probe, bool blocking = false, int payloadSize = 0)
        : m_name(name), m_probe(probe), m_blocking(blocking), m_payloadSize(payloadSize)
    {
        m_eventName = name;
    }

    ~TestEvent() override
    {
        if (!m_probe)
            return;
        {
            std::lock_guard<std::mutex> locker(m_probe->mutex);
            m_probe->destroyedNames.append(m_name);
        }
        m_probe->destroyed.ref();
    }

    QJsonObject toJsonObject() const override
    {
        if (m_blocking && m_probe) {
            m_probe->entered.release();
            if (m_probe->blockUntilStop) {
                while (!QThread::currentThread()->isInterruptionRequested())
                    QThread::msleep(5);
            } else {
                m_probe->release.acquire();
            }
            m_probe->stopSeenInHand = QThread::currentThread()->isInterruptionRequested();
        }
        QJsonObject object;
        object.insert(QStringLiteral("name"), m_name);
        object.insert(QStringLiteral("payload"), QString(m_payloadSize, QLatin1Char('x')));
        object.insert(QStringLiteral("payloadSize"), m_payloadSize);
        return object;
    }

    bool fromJsonObject(const QJsonObject &object) override
    {
        m_name = object.value(QStringLiteral("name")).toString();
        return !m_name.isEmpty();
    }

private:
    QString m_name;
    Probe *m_probe;
    bool m_blocking;
    int m_payloadSize;
};

// Every "event-" file of the store, in name order, as absolute paths.
inline QStringList eventFiles(const QString &storeDir)
{
    QStringList result;
    const QStringList days
        = QDir(storeDir).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &day : days) {
        const QDir dayDir(QDir(storeDir).filePath(day));
        const QStringList files
            = dayDir.entryList({ QStringLiteral("event-*") }, QDir::Files, QDir::Name);
        for (const QString &f : files)
            result.append(dayDir.filePath(f));
    }
    return result;
}

// Every dot-prefixed entry in the store and its day directories.
inline QStringList hiddenEntries(const QString &storeDir)
{
    QStringList result;
    const QDir::Filters filter
        = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    const QStringList top = QDir(storeDir).entryList({ QStringLiteral(".*") }, filter);
    for (const QString &f : top) {
        // The writers' private staging directory stays; what it holds but the
        // writers' markers is left over.
        if (f == QLatin1String(".staging")) {
            const QDir staging(QDir(storeDir).filePath(f));
            for (const QString &g : staging.entryList(filter)) {
                if (!g.startsWith(QLatin1String("mark-")))
                    result.append(staging.filePath(g));
            }
            continue;
        }
        result.append(QDir(storeDir).filePath(f));
    }
    const QStringList days = QDir(storeDir).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &day : days) {
        const QDir dayDir(QDir(storeDir).filePath(day));
        for (const QString &f : dayDir.entryList({ QStringLiteral(".*") }, filter))
            result.append(dayDir.filePath(f));
    }
    return result;
}

// Pushes perThread events named "<thread>-<index>" from each of threadCount threads
// running at once. True when every thread finished within timeoutMs.
inline bool pushFromThreads(
    UserBehaviorInterface *recorder, Probe *probe, int threadCount, int perThread, int timeoutMs)
{
    QList<QThread *> threads;
    for (int t = 0; t < threadCount; ++t) {
        threads.append(QThread::create([recorder, probe, t, perThread] {
            for (int i = 0; i < perThread; ++i)
                recorder->pushEvent(new TestEvent(QStringLiteral("%1-%2").arg(t).arg(i), probe));
        }));
    }
    for (QThread *t : threads)
        t->start();
    bool finished = true;
    for (QThread *t : threads) {
        finished = t->wait(timeoutMs) && finished;
        delete t;
    }
    return finished;
}

inline QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Redirects the process's standard output into a file while it lives.
class StdoutCapture
{
public:
    StdoutCapture()
    {
        m_file.open();
        std::fflush(stdout);
        m_saved = ::dup(1);
        ::dup2(m_file.handle(), 1);
    }
    ~StdoutCapture() { finish(); }
    QByteArray finish()
    {
        if (m_saved >= 0) {
            std::fflush(stdout);
            ::dup2(m_saved, 1);
            ::close(m_saved);
            m_saved = -1;
            m_file.seek(0);
            m_text = m_file.readAll();
        }
        return m_text;
    }

private:
    QTemporaryFile m_file;
    int m_saved = -1;
    QByteArray m_text;
};

inline int fileMode(const QString &path)
{
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return st.st_mode & 07777;
}

inline QString eventName(const QString &path)
{
    return QJsonDocument::fromJson(readAll(path)).object().value(QStringLiteral("name")).toString();
}

// A recorder of this process writing into store, its thread started unless start
// is false.
inline std::unique_ptr<UserBehaviorInterface> makeRecorder(const QString &store, bool start = true)
{
    std::unique_ptr<UserBehaviorInterface> recorder(new UserBehaviorInterface());
    recorder->setStoreDirPath(store);
    if (start)
        recorder->start();
    return recorder;
}

// The "key value" lines the child program prints, as a map.
inline QMap<QString, QString> childFacts(const QByteArray &out)
{
    QMap<QString, QString> facts;
    for (const QByteArray &line : out.split('\n')) {
        const int space = line.indexOf(' ');
        if (space > 0)
            facts.insert(
                QString::fromUtf8(line.left(space)), QString::fromUtf8(line.mid(space + 1)));
    }
    return facts;
}

} // namespace BrivonTest

#endif
