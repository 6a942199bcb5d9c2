// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef BRIVON_USAGEDATACOMMONINFO_P_H
#define BRIVON_USAGEDATACOMMONINFO_P_H

#include <QMap>
#include <QMutex>
#include <QObject>
#include <QString>

class QThread;

namespace BrivonPrivate::UsageData {

// The common-info record as the usage-data page shows it. Gathering runs the
// machine-information programs and fills ComputerInfo's caches, which live for the
// process, so it happens once per process, in a thread of its own; every page
// shows the one result. The gatherer belongs to the application object, which
// waits for the thread when it goes.
class CommonInfoGatherer : public QObject
{
    Q_OBJECT
public:
    static CommonInfoGatherer *instance();
    ~CommonInfoGatherer() override;

    // Starts gathering unless it ran or runs already.
    void start();
    bool isDone() const;
    // The 25 keys and their values, ordered by key; empty until done.
    QMap<QString, QString> record() const;

Q_SIGNALS:
    void done();

private:
    explicit CommonInfoGatherer(QObject *parent);

    mutable QMutex m_mutex;
    QMap<QString, QString> m_record;
    bool m_done = false;
    QThread *m_thread = nullptr;
};

} // namespace BrivonPrivate::UsageData

#endif
