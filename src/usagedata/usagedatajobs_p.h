// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef BRIVON_USAGEDATAJOBS_P_H
#define BRIVON_USAGEDATAJOBS_P_H

#include <QList>
#include <QObject>
#include <QPointer>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>

namespace BrivonPrivate::UsageData {

// Work that must not run on the GUI thread: each job runs in a thread of its own
// and hands its result to a function called on the context object's thread. A
// job started again under the same key makes the earlier one's result stale, so
// only the last choice of day reaches the page. Destroying the jobs tells the
// running ones to stop and waits for them.
class Jobs
{
public:
    explicit Jobs(QObject *context) : m_context(context) { }
    ~Jobs()
    {
        m_cancel->store(true);
        for (const QPointer<QThread> &thread : qAsConst(m_threads)) {
            if (thread) {
                thread->wait();
                delete thread.data();
            }
        }
    }
    Jobs(const Jobs &) = delete;
    Jobs &operator=(const Jobs &) = delete;

    // A flag that the work should test now and then.
    const std::atomic_bool *cancelFlag() const { return m_cancel.get(); }

    template<typename Result>
    void start(int key, std::function<Result()> work, std::function<void(const Result &)> done)
    {
        const int generation = ++m_generations[key & 7];
        auto result = std::make_shared<Result>();
        QThread *thread = QThread::create([work, result] { *result = work(); });
        QObject::connect(
            thread, &QThread::finished, m_context, [this, key, generation, result, done] {
                if (generation == m_generations[key & 7])
                    done(*result);
            });
        QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
        m_threads.removeAll(QPointer<QThread>());
        m_threads.append(thread);
        thread->start();
    }

    bool busy() const
    {
        for (const QPointer<QThread> &thread : m_threads) {
            if (thread && !thread->isFinished())
                return true;
        }
        return false;
    }

private:
    QObject *m_context;
    std::shared_ptr<std::atomic_bool> m_cancel = std::make_shared<std::atomic_bool>(false);
    QList<QPointer<QThread>> m_threads;
    int m_generations[8] = {};
};

} // namespace BrivonPrivate::UsageData

#endif
