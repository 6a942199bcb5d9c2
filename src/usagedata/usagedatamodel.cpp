// SPDX-License-Identifier: LGPL-2.1-or-later
#include "usagedatamodel_p.h"

#include <QCoreApplication>

namespace BrivonPrivate::UsageData {

EventListModel::EventListModel(QObject *parent) : QAbstractTableModel(parent) { }

void EventListModel::setEvents(const QVector<EventEntry> &events)
{
    beginResetModel();
    m_events = events;
    endResetModel();
}

QByteArray EventListModel::fileAt(int row) const
{
    return row >= 0 && row < m_events.size() ? m_events.at(row).file : QByteArray();
}

int EventListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_events.size();
}

int EventListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant EventListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_events.size())
        return QVariant();
    const EventEntry &event = m_events.at(index.row());
    if (role == Qt::DisplayRole)
        return index.column() == 0 ? eventTimeOf(event.file) : event.name;
    if (role == Qt::ToolTipRole)
        return QString::fromLatin1(event.file);
    return QVariant();
}

QVariant EventListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    return section == 0 ? QCoreApplication::translate("UsageDataWidget", "Time")
                        : QCoreApplication::translate("UsageDataWidget", "Name");
}

} // namespace BrivonPrivate::UsageData
