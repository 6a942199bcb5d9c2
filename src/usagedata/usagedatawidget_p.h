// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef BRIVON_USAGEDATAWIDGET_P_H
#define BRIVON_USAGEDATAWIDGET_P_H

#include "UsageDataWidget.h"

#include "storelimits_p.h"
#include "usagedatajobs_p.h"
#include "usagedatastore_p.h"

// Holds the state and the widgets behind the usage-data page, shared by the sources that build its
// tabs and fill them. The build functions have to run before the functions that read, load or
// show, because they set the widget pointers those use. Loading and deleting run as jobs that
// report back: loadStore() leads to showSummary() and showDays(), askToForget() to
// showForgetReport() and from there to a new load.
class QCheckBox;
class QLabel;
class QListWidget;
class QModelIndex;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QTreeView;

namespace BrivonPrivate::UsageData {
class EventListModel;
}

class Q_DECL_HIDDEN UsageDataWidget::Private
{
public:
    explicit Private(UsageDataWidget *widget);

    // The job keys: only the latest job of a key delivers its result.
    enum Job { StoreJob, DayJob, ForgetJob };

    QWidget *buildRecordingTab();
    QWidget *buildCommonInfoTab();
    QWidget *buildEventsTab();

    void readSwitches();
    void setRecording(bool on);
    void readLimits();
    void loadStore();
    void showSummary(const BrivonPrivate::UsageData::StoreSummary &summary);
    void showDays(const BrivonPrivate::UsageData::StoreSummary &summary);
    void selectDay();
    void showEvent(const QModelIndex &index);
    void askToForget();
    void showForgetReport(const BrivonPrivate::UsageData::ForgetReport &report);
    void gatherCommonInfo();
    void showCommonInfo();

    UsageDataWidget *q;
    QString storeDir;
    // Name of the selected day, empty when there is none. showDays() uses it to select the day
    // again after a reload, showEvent() to find the file.
    QString currentDay;
    bool recordingOn = true;
    // Set when the gatherer's done signal is connected, so that later calls do not connect it
    // again.
    bool waitingForCommonInfo = false;

    // The widgets belong to Qt's parent tree; these pointers do not own them.
    QTabWidget *tabs = nullptr;
    QCheckBox *recordingSwitch = nullptr;
    QLabel *switchReason = nullptr;
    QLabel *switchNote = nullptr;
    QLabel *storeLocation = nullptr;
    QLabel *storeSize = nullptr;
    QLabel *storeEvents = nullptr;
    QLabel *storeDays = nullptr;
    QLabel *limitStore = nullptr;
    QLabel *limitAge = nullptr;
    QLabel *limitEvent = nullptr;
    QPushButton *deleteButton = nullptr;
    QLabel *deleteReport = nullptr;
    QLabel *commonInfoNote = nullptr;
    QTableWidget *commonInfoTable = nullptr;
    QLabel *eventsStatus = nullptr;
    QListWidget *dayList = nullptr;
    QTreeView *eventView = nullptr;
    BrivonPrivate::UsageData::EventListModel *eventModel = nullptr;
    QPlainTextEdit *jsonView = nullptr;

    // Last, so that it goes first: the running jobs stop before anything they
    // report to is destroyed.
    BrivonPrivate::UsageData::Jobs jobs;
};

#endif
