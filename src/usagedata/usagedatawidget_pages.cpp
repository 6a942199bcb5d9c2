// SPDX-License-Identifier: LGPL-2.1-or-later
// The machine-information and recorded-events tabs of the usage-data page.
#include "usagedatawidget_p.h"

#include "BrivonUserBehavior.h"
#include "usagedatacommoninfo_p.h"
#include "usagedatamodel_p.h"

#include <QFontDatabase>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeView>
#include <QVBoxLayout>

namespace UsageData = BrivonPrivate::UsageData;

namespace {

// More than the recorder writes of one event (its limit is 1 MiB at most by
// default); a larger file is shown cut.
const qint64 g_shownEventBytes = 4 << 20;

} // namespace

// The rows come from the keys of a default-made record, in QMap's sorted order, so the fields can
// be listed before anything is gathered. Values are filled in later by showCommonInfo().
QWidget *UsageDataWidget::Private::buildCommonInfoTab()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    commonInfoNote = new QLabel;
    commonInfoNote->setObjectName(QStringLiteral("commonInfoNote"));
    commonInfoNote->setWordWrap(true);
    layout->addWidget(commonInfoNote);
    const QMap<QString, QString> keys = UsrBehv_CommonInfo().toMap();
    commonInfoTable = new QTableWidget(keys.size(), 2);
    commonInfoTable->setObjectName(QStringLiteral("commonInfoTable"));
    commonInfoTable->setHorizontalHeaderLabels(
        { UsageDataWidget::tr("Field"), UsageDataWidget::tr("Value") });
    commonInfoTable->verticalHeader()->hide();
    commonInfoTable->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    commonInfoTable->horizontalHeader()->setStretchLastSection(true);
    commonInfoTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    int row = 0;
    for (auto it = keys.cbegin(); it != keys.cend(); ++it, ++row) {
        commonInfoTable->setItem(row, 0, new QTableWidgetItem(it.key()));
        // The empty item is needed: item() returns null for a cell that was never set, and
        // showCommonInfo() calls setText() on it without a test.
        commonInfoTable->setItem(row, 1, new QTableWidgetItem);
    }
    layout->addWidget(commonInfoTable);
    return page;
}

// A finished record is shown even when recording is off now. Otherwise recording off means that a
// note is shown and nothing is started, and recording on means that the page waits for the shared
// gatherer.
void UsageDataWidget::Private::gatherCommonInfo()
{
    UsageData::CommonInfoGatherer *gatherer = UsageData::CommonInfoGatherer::instance();
    if (gatherer->isDone()) {
        showCommonInfo();
        return;
    }
    if (!recordingOn) {
        commonInfoNote->setText(UsageDataWidget::tr(
            "Recording is off, so nothing about this computer is gathered. These are the fields "
            "a program fills in when recording is on."));
        return;
    }
    commonInfoNote->setText(
        UsageDataWidget::tr("Gathering the information about this computer..."));
    // refresh() and setRecording() can both lead here while gathering still runs; without the flag
    // each call would add a connection, and showCommonInfo() would run once for each.
    if (!waitingForCommonInfo) {
        waitingForCommonInfo = true;
        QObject::connect(
            gatherer, &UsageData::CommonInfoGatherer::done, q, [this] { showCommonInfo(); });
    }
    // Started after connecting, so that a quick end is not missed.
    gatherer->start();
    // Another page's gathering may have ended before the connection was made.
    if (gatherer->isDone())
        showCommonInfo();
}

// Values are looked up by the key in the first column. A key the record lacks gives an empty cell,
// and a key without a row is not shown.
void UsageDataWidget::Private::showCommonInfo()
{
    const QMap<QString, QString> record = UsageData::CommonInfoGatherer::instance()->record();
    commonInfoNote->setText(UsageDataWidget::tr(
        "The record of this computer that programs recording here gather, as it reads now."));
    for (int row = 0; row < commonInfoTable->rowCount(); ++row) {
        const QString key = commonInfoTable->item(row, 0)->text();
        commonInfoTable->item(row, 1)->setText(record.value(key));
    }
}

QWidget *UsageDataWidget::Private::buildEventsTab()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    eventsStatus = new QLabel;
    eventsStatus->setObjectName(QStringLiteral("eventsStatus"));
    eventsStatus->setWordWrap(true);
    layout->addWidget(eventsStatus);

    dayList = new QListWidget;
    dayList->setObjectName(QStringLiteral("dayList"));
    QObject::connect(dayList, &QListWidget::currentRowChanged, q, [this] { selectDay(); });

    // A view does not own its model, so the page is made its parent and deletes it.
    eventModel = new UsageData::EventListModel(q);
    eventView = new QTreeView;
    eventView->setObjectName(QStringLiteral("eventView"));
    eventView->setRootIsDecorated(false);
    // Lets the view measure one row instead of all of them, which matters on a day with many
    // events; it requires rows of equal height.
    eventView->setUniformRowHeights(true);
    eventView->setAllColumnsShowFocus(true);
    eventView->setModel(eventModel);
    eventView->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    // setModel() gives the view a new selection model, so this connection has to come after it and
    // would have to be made again if the model were replaced.
    QObject::connect(eventView->selectionModel(), &QItemSelectionModel::currentRowChanged, q,
        [this](const QModelIndex &index) { showEvent(index); });

    jsonView = new QPlainTextEdit;
    jsonView->setObjectName(QStringLiteral("jsonView"));
    jsonView->setReadOnly(true);
    jsonView->setLineWrapMode(QPlainTextEdit::NoWrap);
    jsonView->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));

    auto *right = new QSplitter(Qt::Vertical);
    right->addWidget(eventView);
    right->addWidget(jsonView);
    auto *split = new QSplitter(Qt::Horizontal);
    split->addWidget(dayList);
    split->addWidget(right);
    split->setStretchFactor(1, 3);
    layout->addWidget(split, 1);
    return page;
}

// Rebuilds the day list after a load and selects the day that was selected before, if it still
// exists.
void UsageDataWidget::Private::showDays(const UsageData::StoreSummary &summary)
{
    const QString keep = currentDay;
    {
        // Without the blocker, clearing the list could run selectDay(), which empties currentDay.
        // It ends with this scope because setCurrentRow() below has to emit the signal again.
        const QSignalBlocker block(dayList);
        dayList->clear();
        // Newest first: the day a person most likely looks for.
        for (int i = summary.days.size() - 1; i >= 0; --i) {
            const UsageData::DayInfo &day = summary.days.at(i);
            auto *item
                = new QListWidgetItem(QStringLiteral("%1 (%2)").arg(day.name).arg(day.events));
            // The visible text also carries the event count, so the bare name is kept apart for
            // selectDay() and for the search below.
            item->setData(Qt::UserRole, day.name);
            dayList->addItem(item);
        }
    }
    if (!summary.readable || summary.days.isEmpty())
        eventsStatus->setText(UsageDataWidget::tr("No events are recorded."));
    else
        eventsStatus->setText(UsageDataWidget::tr("Choose a day to see its events."));
    int row = -1;
    for (int i = 0; i < dayList->count(); ++i) {
        if (dayList->item(i)->data(Qt::UserRole).toString() == keep)
            row = i;
    }
    if (row >= 0) {
        // The rebuilt list has no current row, so this emits currentRowChanged: selectDay() reads
        // the day's events again and replaces the status text set above.
        dayList->setCurrentRow(row);
    } else {
        // No row becomes current here and so no signal comes; what the old day left on the page is
        // cleared by hand.
        currentDay.clear();
        eventModel->setEvents({});
        jsonView->clear();
    }
}

// Runs when the current row changes, also through showDays(). The events arrive later, from a job.
void UsageDataWidget::Private::selectDay()
{
    QListWidgetItem *item = dayList->currentItem();
    jsonView->clear();
    if (!item) {
        currentDay.clear();
        eventModel->setEvents({});
        return;
    }
    currentDay = item->data(Qt::UserRole).toString();
    // The old rows go at once, because showEvent() joins a row's file name with currentDay, and a
    // row of the earlier day would be looked up in the wrong one.
    eventModel->setEvents({});
    eventsStatus->setText(UsageDataWidget::tr("Reading the events of %1...").arg(currentDay));
    const QString dir = storeDir;
    const QString day = currentDay;
    const std::atomic_bool *cancel = jobs.cancelFlag();
    // The result function uses its own copy of the day, so the status names the day that was read.
    jobs.start<QVector<UsageData::EventEntry>>(
        DayJob, [dir, day, cancel] { return UsageData::dayEvents(dir, day, cancel); },
        [this, day](const QVector<UsageData::EventEntry> &events) {
            eventModel->setEvents(events);
            eventsStatus->setText(
                UsageDataWidget::tr("%1 events on %2.").arg(events.size()).arg(day));
        });
}

// Reads the file anew on each selection, so an event deleted since the list was made gives the
// message below instead of old text.
void UsageDataWidget::Private::showEvent(const QModelIndex &index)
{
    const QByteArray file = eventModel->fileAt(index.row());
    if (file.isEmpty()) {
        jsonView->clear();
        return;
    }
    // One event file is small: it is read here, through the same checks.
    const UsageData::EventText text
        = UsageData::readEvent(storeDir, currentDay, file, g_shownEventBytes);
    if (!text.ok) {
        jsonView->setPlainText(UsageDataWidget::tr("This event file cannot be read."));
        return;
    }
    // Cut JSON no longer parses, so it is shown as it stands. The limit is 4 << 20 = 4194304
    // bytes: of a 5 MiB file the first 4194304 bytes appear, followed by the note. A character
    // split by the cut shows as a replacement character.
    QString shown
        = text.truncated ? QString::fromUtf8(text.bytes) : UsageData::prettyJson(text.bytes);
    if (text.truncated)
        shown += QLatin1Char('\n')
            + UsageDataWidget::tr("(cut: the file is larger than %1 bytes)").arg(g_shownEventBytes);
    jsonView->setPlainText(shown);
}
