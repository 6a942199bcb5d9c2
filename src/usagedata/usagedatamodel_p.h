// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef BRIVON_USAGEDATAMODEL_P_H
#define BRIVON_USAGEDATAMODEL_P_H

#include "usagedatastore_p.h"

#include <QAbstractTableModel>

namespace BrivonPrivate::UsageData {

// The events of one day as two columns, time and name. A day of tens of thousands
// of events is set in one step and each row made only when a view asks for it.
class EventListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit EventListModel(QObject *parent = nullptr);

    void setEvents(const QVector<EventEntry> &events);
    QByteArray fileAt(int row) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(
        int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QVector<EventEntry> m_events;
};

} // namespace BrivonPrivate::UsageData

#endif
