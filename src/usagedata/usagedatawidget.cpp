// SPDX-License-Identifier: LGPL-2.1-or-later
#include "usagedatawidget_p.h"

#include "BrivonCommonSetting.h"
#include "recordingswitch_p.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

namespace UsageData = BrivonPrivate::UsageData;
namespace RecordingSwitch = BrivonPrivate::RecordingSwitch;

namespace {

// The label is made without a parent; the layout it is added to gives it one, and with it an
// owner. Selectable text lets the user copy a path or a reason.
QLabel *wrappedLabel(const QString &text = QString())
{
    auto *label = new QLabel(text);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// The label stays on one line, for short values; storeLocation turns wrapping on for itself,
// because a path can be wider than the form.
QLabel *valueLabel(const char *objectName)
{
    auto *label = new QLabel;
    label->setObjectName(QLatin1String(objectName));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// This is fixed text, not derived from the record: the number 25 and the list of facts have to be
// changed by hand when the gathered fields change. A free function has no tr() of its own, so the
// widget's is called and the strings land in its translation context.
QString whatIsRecorded()
{
    return UsageDataWidget::tr(
        "Each event a program of this computer records is written as the JSON object the "
        "program makes; the library adds nothing to it. When a program starts recording, it "
        "also gathers a record of 25 facts: your user id, the machine UUID (also as CPUID and "
        "mainboard), the CPU's vendor, model and architecture, the graphics adapter, the "
        "distribution's name and version, the product's version, the IP and MAC address, a "
        "hash of the disks' serial numbers and the screen size. The user name, OEM, memory, "
        "network operator and type, country, province and city stay empty.");
}

// The settings path is written out in the sentence, but the store's is not: "the store shown here"
// points to the folder row that loadStore() fills.
QString whereItIsKept()
{
    return UsageDataWidget::tr(
        "All of it stays on this computer, in your own files: the events in one folder a day "
        "below the store shown here, the CommonInfo file beside them, and the settings in "
        "~/.halvora/tolvane.cfg. Nothing is sent anywhere.");
}

// An empty result means that the user may change the switch, and readSwitches() enables the box on
// just that test. A new source that overrules the user needs a case with a text here, or the box
// stays usable.
QString reasonText(RecordingSwitch::Source source)
{
    switch (source) {
    case RecordingSwitch::Source::SystemFile:
        return UsageDataWidget::tr("Your administrator has turned recording off for the whole "
                                   "computer (%1), so it cannot be turned on here.")
            .arg(QLatin1String(RecordingSwitch::systemFilePath));
    case RecordingSwitch::Source::DoNotTrack:
    case RecordingSwitch::Source::LibraryVariable:
        return UsageDataWidget::tr("The environment variable %1 turns recording off for this "
                                   "program and the programs it starts, so it cannot be "
                                   "turned on here.")
            .arg(RecordingSwitch::sourceName(source));
    case RecordingSwitch::Source::UserSetting:
    case RecordingSwitch::Source::Default:
        break;
    }
    return QString();
}

// formattedDataSize() defaults to binary units and two decimals, so 1536 bytes read "1.50 KiB" in
// an English locale.
QString sizeText(qint64 bytes)
{
    return QLocale().formattedDataSize(bytes);
}

} // namespace

// The three tabs are built before the first refresh(), which writes to widgets in each of them:
// loadStore() sets the status line of the third tab, for example, and gatherCommonInfo() the note
// of the second.
UsageDataWidget::UsageDataWidget(QWidget *parent) : QWidget(parent), d(new Private(this))
{
    // Shown only when the page is a window of its own.
    setWindowTitle(tr("Usage data"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    d->tabs = new QTabWidget;
    d->tabs->setObjectName(QStringLiteral("usageDataTabs"));
    d->tabs->addTab(d->buildRecordingTab(), tr("Recording"));
    d->tabs->addTab(d->buildCommonInfoTab(), tr("Machine information"));
    d->tabs->addTab(d->buildEventsTab(), tr("Recorded events"));
    layout->addWidget(d->tabs);
    refresh();
}

// Deleting d in the destructor's body comes before QWidget's own destructor deletes the child
// widgets, so the jobs member is gone while the labels its results are written to still exist.
UsageDataWidget::~UsageDataWidget()
{
    delete d;
}

// readSwitches() has to run before gatherCommonInfo(), which tests the recordingOn it sets.
// loadStore() just starts a job; the store's figures arrive later through showSummary().
void UsageDataWidget::refresh()
{
    d->readSwitches();
    d->readLimits();
    d->loadStore();
    d->gatherCommonInfo();
}

// The store's path is looked up once per page: refresh() reads the store again, but not its
// location.
UsageDataWidget::Private::Private(UsageDataWidget *widget)
    : q(widget), storeDir(UsageData::storeDirectory()), jobs(widget)
{ }

QWidget *UsageDataWidget::Private::buildRecordingTab()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);

    recordingSwitch = new QCheckBox(UsageDataWidget::tr("Record how I use the programs"));
    recordingSwitch->setObjectName(QStringLiteral("recordingSwitch"));
    // setChecked() does not emit clicked, so readSwitches() can set the box without writing the
    // setting back. With toggled it would.
    QObject::connect(
        recordingSwitch, &QCheckBox::clicked, q, [this](bool on) { setRecording(on); });
    layout->addWidget(recordingSwitch);
    switchReason = wrappedLabel();
    switchReason->setObjectName(QStringLiteral("recordingReason"));
    layout->addWidget(switchReason);
    switchNote = wrappedLabel();
    switchNote->setObjectName(QStringLiteral("recordingNote"));
    layout->addWidget(switchNote);

    auto *what = new QGroupBox(UsageDataWidget::tr("What is recorded"));
    auto *whatLayout = new QVBoxLayout(what);
    QLabel *whatLabel = wrappedLabel(whatIsRecorded());
    whatLabel->setObjectName(QStringLiteral("whatIsRecorded"));
    whatLayout->addWidget(whatLabel);
    whatLayout->addWidget(wrappedLabel(whereItIsKept()));
    layout->addWidget(what);

    auto *store = new QGroupBox(UsageDataWidget::tr("Recorded events on this computer"));
    auto *form = new QFormLayout(store);
    // A field that does not fit beside its label moves below it, which leaves room for a long
    // store path in a narrow window.
    form->setRowWrapPolicy(QFormLayout::WrapLongRows);
    storeLocation = valueLabel("storeLocation");
    storeLocation->setWordWrap(true);
    storeSize = valueLabel("storeSize");
    storeEvents = valueLabel("storeEvents");
    storeDays = valueLabel("storeDays");
    limitStore = valueLabel("limitStore");
    limitAge = valueLabel("limitAge");
    limitEvent = valueLabel("limitEvent");
    form->addRow(UsageDataWidget::tr("Folder:"), storeLocation);
    form->addRow(UsageDataWidget::tr("Size:"), storeSize);
    form->addRow(UsageDataWidget::tr("Events:"), storeEvents);
    form->addRow(UsageDataWidget::tr("Days:"), storeDays);
    form->addRow(UsageDataWidget::tr("Size limit:"), limitStore);
    form->addRow(UsageDataWidget::tr("Kept for:"), limitAge);
    form->addRow(UsageDataWidget::tr("Largest event:"), limitEvent);
    layout->addWidget(store);

    auto *buttonRow = new QHBoxLayout;
    deleteButton = new QPushButton(UsageDataWidget::tr("Delete all recorded events..."));
    deleteButton->setObjectName(QStringLiteral("deleteButton"));
    QObject::connect(deleteButton, &QPushButton::clicked, q, [this] { askToForget(); });
    buttonRow->addWidget(deleteButton);
    buttonRow->addStretch();
    layout->addLayout(buttonRow);
    deleteReport = wrappedLabel();
    deleteReport->setObjectName(QStringLiteral("deleteReport"));
    deleteReport->hide();
    layout->addWidget(deleteReport);
    layout->addStretch();

    // Long texts in a large font or a narrow dialog scroll rather than being cut.
    auto *scroll = new QScrollArea;
    // The page takes the width of the view, so the wrapped labels break their lines anew when the
    // window is resized.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(page);
    return scroll;
}

// The decision maps to three looks of the box. Recording on: ticked and usable. Off by the user's
// own setting: unticked, still usable, no reason shown. Off by the system file or an environment
// variable: unticked, disabled, with the text from reasonText() below it.
void UsageDataWidget::Private::readSwitches()
{
    BrivonCommonSetting setting;
    const RecordingSwitch::Inputs inputs = RecordingSwitch::gather(setting);
    const RecordingSwitch::Decision decision = RecordingSwitch::decide(inputs);
    // Kept for gatherCommonInfo(), which starts no gathering while this is false.
    recordingOn = decision.enabled;
    // Only the user's own key is this page's to change; the system file and the
    // environment win over it.
    const QString reason = decision.enabled ? QString() : reasonText(decision.source);
    recordingSwitch->setChecked(decision.enabled);
    recordingSwitch->setEnabled(reason.isEmpty());
    switchReason->setText(reason);
    switchReason->setVisible(!reason.isEmpty());
    // Setting the note on each call also wipes the failure message that an earlier setRecording()
    // may have left there.
    switchNote->setText(UsageDataWidget::tr(
        "A change counts for the programs started after it; running programs keep recording as "
        "they started."));
}

// The click has already flipped the box when this runs, so both outcomes read the switches again
// and show what is really in force, not what was clicked.
void UsageDataWidget::Private::setRecording(bool on)
{
    const QString failure = RecordingSwitch::writeUserSetting(on);
    if (!failure.isEmpty()) {
        // The switch goes back to what is in force, the reason under it.
        readSwitches();
        // This has to follow readSwitches(), which writes the usual note into the same label and
        // would replace the message.
        switchNote->setText(
            UsageDataWidget::tr("The setting could not be saved: %1.").arg(failure));
        return;
    }
    readSwitches();
    // Turning recording on may be what the machine-information tab was waiting for, so gathering
    // is tried again with the new recordingOn.
    gatherCommonInfo();
}

void UsageDataWidget::Private::readLimits()
{
    BrivonCommonSetting setting;
    const BrivonPrivate::StoreLimits limits = BrivonPrivate::StoreLimitsSetting::read(setting);
    limitStore->setText(sizeText(limits.maxStoreBytes));
    limitAge->setText(UsageDataWidget::tr("%1 days").arg(limits.maxAgeDays));
    limitEvent->setText(sizeText(limits.maxEventBytes));
}

// The labels show a placeholder until the summary arrives. The job works on a copy of the path and
// the cancel flag and does not touch the page; the result function is the part that writes to the
// widgets.
void UsageDataWidget::Private::loadStore()
{
    storeLocation->setText(storeDir);
    const QString loading = UsageDataWidget::tr("Reading...");
    for (QLabel *label : { storeSize, storeEvents, storeDays })
        label->setText(loading);
    eventsStatus->setText(UsageDataWidget::tr("Reading the recorded events..."));
    const QString dir = storeDir;
    const std::atomic_bool *cancel = jobs.cancelFlag();
    jobs.start<UsageData::StoreSummary>(
        StoreJob, [dir, cancel] { return UsageData::summarize(dir, cancel); },
        [this](const UsageData::StoreSummary &summary) { showSummary(summary); });
}

// The dialog blocks until it is answered, and just the Delete button goes on to the job.
// forgetAll() takes no cancel flag, unlike the reading jobs.
void UsageDataWidget::Private::askToForget()
{
    QMessageBox box(QMessageBox::Warning, UsageDataWidget::tr("Delete all recorded events"),
        UsageDataWidget::tr("Delete every recorded event of yours in %1? This cannot be undone.")
            .arg(storeDir),
        QMessageBox::NoButton, q);
    QPushButton *remove
        = box.addButton(UsageDataWidget::tr("Delete"), QMessageBox::DestructiveRole);
    QPushButton *cancel = box.addButton(UsageDataWidget::tr("Cancel"), QMessageBox::RejectRole);
    // Cancel is both the default and the escape button, so neither Enter pressed in haste nor
    // Escape deletes anything.
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    auto *commonInfo = new QCheckBox(UsageDataWidget::tr("Also clear the CommonInfo keys"));
    box.setCheckBox(commonInfo);
    box.exec();
    if (box.clickedButton() != remove)
        return;
    // The answer is taken as a plain bool because the check box goes away with the dialog when
    // this function returns, while the job may still be running.
    const bool commonInfoToo = commonInfo->isChecked();
    // The button stays disabled until showForgetReport(), so a second deletion cannot be started
    // from this page meanwhile.
    deleteButton->setEnabled(false);
    deleteReport->setText(UsageDataWidget::tr("Deleting..."));
    deleteReport->show();
    const QString dir = storeDir;
    jobs.start<UsageData::ForgetReport>(
        ForgetJob, [dir, commonInfoToo] { return UsageData::forgetAll(dir, commonInfoToo); },
        [this](const UsageData::ForgetReport &report) { showForgetReport(report); });
}

// The first line appears even when nothing was deleted; the others appear if they have something
// to tell. Of the kept and failed entries just the number is shown, not the names.
void UsageDataWidget::Private::showForgetReport(const UsageData::ForgetReport &report)
{
    QStringList lines;
    lines << UsageDataWidget::tr("Deleted %1 event files (%2) and %3 day folders.")
                 .arg(report.files)
                 .arg(sizeText(report.bytes))
                 .arg(report.days);
    if (report.commonInfo)
        lines << UsageDataWidget::tr("Cleared the CommonInfo keys.");
    if (!report.kept.isEmpty())
        lines << UsageDataWidget::tr("Left %1 entries in place that are not your events.")
                     .arg(report.kept.size());
    if (!report.failed.isEmpty())
        lines << UsageDataWidget::tr("Could not delete %1 entries.").arg(report.failed.size());
    deleteReport->setText(lines.join(QLatin1Char('\n')));
    deleteReport->show();
    deleteButton->setEnabled(true);
    // Reads the store again, so that the totals and the day list show what is left. If the
    // selected day was removed, showDays() also clears its events.
    loadStore();
}

// The numbers follow the user's locale: 12345 events read "12,345" in an English one. A summary
// left at its defaults shows as zeros.
void UsageDataWidget::Private::showSummary(const UsageData::StoreSummary &summary)
{
    storeSize->setText(sizeText(summary.bytes));
    storeEvents->setText(QLocale().toString(summary.events));
    storeDays->setText(QLocale().toString(summary.days.size()));
    showDays(summary);
}
