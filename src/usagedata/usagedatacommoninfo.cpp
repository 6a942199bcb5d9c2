// SPDX-License-Identifier: LGPL-2.1-or-later
#include "usagedatacommoninfo_p.h"

#include "BrivonCommonSetting.h"
#include "commoninfocollect_p.h"

#include <QCoreApplication>
#include <QMutexLocker>
#include <QPointer>
#include <QThread>

namespace BrivonPrivate::UsageData {

namespace {

    QPointer<CommonInfoGatherer> g_gatherer;

} // namespace

CommonInfoGatherer::CommonInfoGatherer(QObject *parent) : QObject(parent) { }

CommonInfoGatherer::~CommonInfoGatherer()
{
    if (m_thread) {
        m_thread->wait();
        delete m_thread;
    }
}

CommonInfoGatherer *CommonInfoGatherer::instance()
{
    if (!g_gatherer)
        g_gatherer = new CommonInfoGatherer(QCoreApplication::instance());
    return g_gatherer;
}

void CommonInfoGatherer::start()
{
    if (m_thread)
        return;
    m_thread = QThread::create([this] {
        BrivonCommonSetting setting;
        const QMap<QString, QString> record = BrivonPrivate::collectCommonInfo(setting).toMap();
        {
            QMutexLocker lock(&m_mutex);
            m_record = record;
            m_done = true;
        }
        Q_EMIT done();
    });
    m_thread->start();
}

bool CommonInfoGatherer::isDone() const
{
    QMutexLocker lock(&m_mutex);
    return m_done;
}

QMap<QString, QString> CommonInfoGatherer::record() const
{
    QMutexLocker lock(&m_mutex);
    return m_record;
}

} // namespace BrivonPrivate::UsageData
