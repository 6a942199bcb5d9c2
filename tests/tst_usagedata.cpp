// SPDX-License-Identifier: LGPL-2.1-or-later
// The usage-data page driven as a person would: clicks and keys on a real X server.
#include "UsageDataWidget.h"

#include "BrivonCommonSetting.h"
#include "BrivonUserBehavior.h"
#include "commoninfocollect_p.h"
#include "freshprocess.h"
#include "modalanswer.h"
#include "testharness.h"
#include "usagedatatestutil.h"

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGroupBox>
#include <QJsonArray>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>
#include <QSettings>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTranslator>
#include <QTreeView>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <memory>

#include <sys/stat.h>
#include <unistd.h>

using BrivonTest::store;
using BrivonTest::writeEvent;

namespace {

// Positions in the usageDataTabs widget, counted from 0. Position 1, the one with the CommonInfo
// table, appears as a bare number in the tests. If the page gains a tab or changes their order,
// adjust these, the bare numbers and the names array in screenshotsWithoutClipping() together.
const char g_recordingTab = 0;
const char g_eventsTab = 2;

// Looks a widget up by type and object name at any depth below the page. The result is null when
// nothing matches, and the tests use it without a check, so the object names set by the page are
// part of what they depend on. The warning tells a renamed widget from a failed expectation.
template<typename T> T *part(QWidget *page, const char *name)
{
    T *found = page->findChild<T *>(QLatin1String(name));
    if (!found)
        qWarning("no %s named %s", T::staticMetaObject.className(), name);
    return found;
}

QString userSwitchValue()
{
    // Goes by the settings file and not by the check box, so a test sees what was stored. A
    // missing key gives an empty string, which equals neither "on" nor "off".
    return QSettings(BrivonTest::settingsFileOf(), QSettings::IniFormat)
        .value(QStringLiteral("behavior/Recording"))
        .toString();
}

void clickTab(QWidget *page, int index)
{
    // The click goes to the tab bar because tabRect() is in the bar's own coordinates, and
    // mouseClick() takes a position relative to the widget it is given.
    auto *tabs = part<QTabWidget>(page, "usageDataTabs");
    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(index).center());
}

// Clicks where a person would: a check box on its box or text (a check box
// stretched by its layout takes no click in the space beside its text), any other
// widget in its middle.
void clickCentre(QWidget *widget)
{
    QPoint at = widget->rect().center();
    if (auto *box = qobject_cast<QCheckBox *>(widget)) {
        // initFrom() fills in state, rectangle and font metrics but not the text. Without the text
        // the style would work out a click area for the box alone.
        QStyleOptionButton option;
        option.initFrom(box);
        option.text = box->text();
        at = box->style()->subElementRect(QStyle::SE_CheckBoxClickRect, &option, box).center();
    }
    QTest::mouseClick(widget, Qt::LeftButton, {}, at);
}

// Builds a new page on each call, so what it shows comes from the store and settings as they are
// by then: a test has to write its files and set its environment first. The caller owns the page,
// which goes away at the end of the scope.
std::unique_ptr<UsageDataWidget> shownPage()
{
    auto page = std::make_unique<UsageDataWidget>();
    // expandedTo() takes the larger value in each direction: a hint of 700x900 gives a page of
    // 800x900.
    page->resize(page->sizeHint().expandedTo(QSize(800, 600)));
    page->show();
    // A window that is not exposed in time only leaves a warning, because the QTest check macros
    // return without a value and cannot be used in a function that returns the page.
    if (!QTest::qWaitForWindowExposed(page.get()))
        qWarning("the page was not shown");
    return page;
}

// Reads the day from Qt::UserRole, in the form 2026-12-31, so the comparisons do not depend on how
// a row words the date.
QStringList dayRows(QListWidget *days)
{
    QStringList rows;
    for (int i = 0; i < days->count(); ++i)
        rows << days->item(i)->data(Qt::UserRole).toString();
    return rows;
}

// Collects the display text of one column from top to bottom. The tests read the time of an event
// from column 0 and its name from column 1.
QStringList eventRows(QTreeView *view, int column)
{
    QStringList rows;
    const QAbstractItemModel *model = view->model();
    for (int row = 0; row < model->rowCount(); ++row)
        rows << model->index(row, column).data().toString();
    return rows;
}

// Picks a day as a person would: a click on its row.
void clickDay(QListWidget *days, const QString &day)
{
    // Matches on the same Qt::UserRole value that dayRows() returns. visualItemRect() is in
    // viewport coordinates, so the click goes to the viewport and not to the list itself.
    for (int i = 0; i < days->count(); ++i) {
        if (days->item(i)->data(Qt::UserRole).toString() == day) {
            QTest::mouseClick(
                days->viewport(), Qt::LeftButton, {}, days->visualItemRect(days->item(i)).center());
            return;
        }
    }
    qWarning("no day %s in the list", qPrintable(day));
}

// Text of a widget that it cannot show in full at its present size: a label or
// button narrower than its text, a wrapped label shorter than its lines, a child
// standing out of its parent.
QStringList clippedParts(QWidget *root)
{
    // One line for each widget that is cut; an empty list means that everything fits.
    QStringList clipped;
    const QList<QWidget *> widgets = root->findChildren<QWidget *>();
    for (QWidget *w : widgets) {
        // isVisibleTo() leaves out the widgets on tabs that are not current, because a tab widget
        // hides those pages. A caller that wants the whole page checked has to select each tab and
        // call this again.
        if (!w->isVisibleTo(root) || w->inherits("QScrollBar"))
            continue;
        QString text;
        bool cut = false;
        if (auto *label = qobject_cast<QLabel *>(w)) {
            text = label->text();
            if (text.isEmpty())
                continue;
            // The height a wrapped label needs depends on its present width: if its text takes 48
            // pixels at that width, a height of 32 cuts it. An unwrapped label has to reach its
            // size hint in both directions.
            cut = label->wordWrap() ? label->height() < label->heightForWidth(label->width())
                                    : label->width() < label->sizeHint().width()
                    || label->height() < label->sizeHint().height();
        } else if (auto *button = qobject_cast<QAbstractButton *>(w)) {
            text = button->text();
            if (text.isEmpty())
                continue;
            cut = button->width() < button->sizeHint().width()
                || button->height() < button->sizeHint().height();
        } else if (auto *box = qobject_cast<QGroupBox *>(w)) {
            text = box->title();
            // The minimum size hint of a group box makes room for the title, so a smaller width
            // means the title does not fit.
            cut = box->width() < box->minimumSizeHint().width();
        } else if (auto *bar = qobject_cast<QTabBar *>(w)) {
            text = QStringLiteral("tab bar");
            // A tab bar narrower than its hint shortens its labels or puts scroll buttons in place
            // of some tabs.
            cut = bar->width() < bar->sizeHint().width();
        } else {
            continue;
        }
        // geometry() is in the parent's coordinates, so it compares directly with the parent's
        // rect(). What lies in a scroll area is exempt, since content larger than the viewport can
        // be scrolled to and is not lost.
        QWidget *parent = w->parentWidget();
        if (parent && !parent->inherits("QScrollArea") && !parent->inherits("QAbstractScrollArea")
            && parent->objectName() != QLatin1String("qt_scrollarea_viewport")
            && !parent->rect().contains(w->geometry()))
            cut = true;
        // An entry reads like: QLabel "Recording" 40x16 (wants 62x16).
        if (cut)
            clipped << QStringLiteral("%1 \"%2\" %3x%4 (wants %5x%6)")
                           .arg(QLatin1String(w->metaObject()->className()), text)
                           .arg(w->width())
                           .arg(w->height())
                           .arg(w->sizeHint().width())
                           .arg(w->sizeHint().height());
    }
    return clipped;
}

// Finds a top-level window of the X server by its title.
bool xWindowTitled(Display *display, Window window, const QByteArray &title)
{
    // Searches depth first from the given window and wants the whole title to match. Looking only
    // at the direct children of the root would not do, because many window managers put an
    // application's window inside a frame window of their own.
    char *name = nullptr;
    // XFetchName() hands over a string that has to be released with XFree(), so the comparison is
    // kept in a variable and the string freed before returning.
    if (XFetchName(display, window, &name) && name) {
        const bool match = title == name;
        XFree(name);
        if (match)
            return true;
    }
    Window root, parent;
    Window *children = nullptr;
    unsigned count = 0;
    // A window whose children cannot be listed counts as no match, and the search goes on with its
    // siblings.
    if (!XQueryTree(display, window, &root, &parent, &children, &count))
        return false;
    bool found = false;
    // The loop ends at the first match. The child list belongs to this call and is freed after the
    // recursion, when no entry of it is needed any more.
    for (unsigned i = 0; i < count && !found; ++i)
        found = xWindowTitled(display, children[i], title);
    if (children)
        XFree(children);
    return found;
}

} // namespace

// Apart from settingsCommandOpensTheWindow(), which runs the tool as a process, the tests lay out
// the store, the settings file or the environment, open a page with shownPage() and drive it
// through part(), clickTab(), clickDay() and clickCentre(). The page fills its lists and counters
// after it is shown, so these are awaited with the QTRY_ macros; a plain comparison there would
// depend on timing.
class TestUsageData : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QTest calls this before each test function and again before each data row, so no row sees
    // the files of the one before. The results are ignored because it is normal for neither path
    // to exist.
    void init()
    {
        QDir(store()).removeRecursively();
        QFile::remove(BrivonTest::settingsFileOf());
    }

    // Turns the switch off with the mouse and on again with the space bar, each time on a new
    // page, so the value has to travel through the settings file and not through a widget that is
    // still alive.
    void switchWritesTheUserKey()
    {
        BRIVON_REQUIRE_DISPLAY();
        {
            auto page = shownPage();
            auto *toggle = part<QCheckBox>(page.get(), "recordingSwitch");
            QVERIFY(toggle->isEnabled());
            // init() removed the settings file, so this is the default: recording is on as long as
            // nothing says otherwise.
            QVERIFY(toggle->isChecked());
            // isVisible() is false for the children of a page that is not shown, so this check has
            // a meaning only because shownPage() waits for the window.
            QVERIFY(!part<QLabel>(page.get(), "recordingReason")->isVisible());
            clickCentre(toggle);
            QVERIFY(!toggle->isChecked());
            // Read without waiting: the value has to be stored by the time the click has been
            // handled.
            QCOMPARE(userSwitchValue(), QStringLiteral("off"));
        }
        {
            // A new page, as after reopening the dialog, reads what the last one wrote.
            auto page = shownPage();
            auto *toggle = part<QCheckBox>(page.get(), "recordingSwitch");
            QVERIFY(toggle->isEnabled());
            QVERIFY(!toggle->isChecked());
            toggle->setFocus();
            QTest::keyClick(toggle, Qt::Key_Space);
            QVERIFY(toggle->isChecked());
            QCOMPARE(userSwitchValue(), QStringLiteral("on"));
        }
        // The third page confirms the "on" that the space bar wrote. The page before it is already
        // gone, as it was local to its block.
        auto page = shownPage();
        QVERIFY(part<QCheckBox>(page.get(), "recordingSwitch")->isChecked());
    }

    // A row has one cause that keeps recording off: either the arguments that put a system file in
    // place or the name of a variable, with the other column left empty. The last column is what
    // the reason label has to mention, so that a user can find the cause.
    void switchKeptOffElsewhere_data()
    {
        QTest::addColumn<QStringList>("machine");
        QTest::addColumn<QByteArray>("variable");
        QTest::addColumn<QString>("named");
        QTest::newRow("system file") << QStringList {
            QStringLiteral("--put"), QStringLiteral("/etc/brivon/usr-behavior.conf"),
            BrivonTest::fixturePath(QStringLiteral("recordingswitch/usr-behavior-off.conf"))
        } << QByteArray() << QStringLiteral("/etc/brivon/usr-behavior.conf");
        QTest::newRow("DO_NOT_TRACK")
            << QStringList() << QByteArray("DO_NOT_TRACK") << QStringLiteral("DO_NOT_TRACK");
        QTest::newRow("library variable")
            << QStringList() << QByteArray("BRIVON_USR_BEHAVIOR_DISABLE")
            << QStringLiteral("BRIVON_USR_BEHAVIOR_DISABLE");
    }
    void switchKeptOffElsewhere()
    {
        BRIVON_REQUIRE_DISPLAY();
        QFETCH(QStringList, machine);
        QFETCH(QByteArray, variable);
        QFETCH(QString, named);
        if (!machine.isEmpty())
            BRIVON_RUN_ON_MACHINE(machine);
        // Declared outside the condition so that the variable stays set until the test returns;
        // the page is built and clicked while it is in force.
        std::unique_ptr<BrivonTest::EnvironmentOverride> environment;
        if (!variable.isEmpty())
            environment
                = std::make_unique<BrivonTest::EnvironmentOverride>(variable.constData(), "1");
        // The user's own "on" loses against either.
        QSettings(BrivonTest::settingsFileOf(), QSettings::IniFormat)
            .setValue(QStringLiteral("behavior/Recording"), QStringLiteral("on"));

        auto page = shownPage();
        auto *toggle = part<QCheckBox>(page.get(), "recordingSwitch");
        auto *reason = part<QLabel>(page.get(), "recordingReason");
        QVERIFY(!toggle->isEnabled());
        QVERIFY(!toggle->isChecked());
        QVERIFY(reason->isVisible());
        QVERIFY2(reason->text().contains(named), qPrintable(reason->text()));
        // The box is disabled, so the click must change neither its state nor the user's key. The
        // stored "on" survives and still holds the user's choice once the outer cause is gone.
        clickCentre(toggle);
        QVERIFY(!toggle->isChecked());
        QCOMPARE(userSwitchValue(), QStringLiteral("on"));
    }

    // A settings file that cannot be written as the user's own (a FIFO or a link
    // planted in its place, another user's file): the click is answered at once, the
    // switch goes back to what is in force, the reason shows under it, and the planted
    // file stays as it was.
    void switchShowsAFailedWrite_data()
    {
        // The first column chooses what is planted at the path of the settings file, the second is
        // the ending of the message that the page has to show for it.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("FIFO") << "fifo"
                              << "it is not a regular file";
        QTest::newRow("link") << "link"
                              << "it is a symbolic link";
        QTest::newRow("another user's file") << "foreign"
                                             << "it belongs to another user";
    }
    void switchShowsAFailedWrite()
    {
        BRIVON_REQUIRE_DISPLAY();
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        // Only this row gives a file to another user, which takes root; the FIFO and the link are
        // planted as the user running the test.
        if (kind == QLatin1String("foreign"))
            BRIVON_REQUIRE_ROOT("a file of another user");
        const QString file = BrivonTest::settingsFileOf();
        const QByteArray path = QFile::encodeName(file);
        // init() removes only the file, and neither mkfifo() nor link creates a missing parent
        // directory.
        QVERIFY(QDir().mkpath(QFileInfo(file).path()));
        QTemporaryDir elsewhere;
        const QString target = elsewhere.filePath(QStringLiteral("target"));
        // The second group is there so that the comparison at the end also notices a rewrite that
        // drops or reorders foreign keys.
        const QByteArray text("[behavior]\nRecording=on\n[other]\nkey=1\n");
        QVERIFY(BrivonTest::writeFile(target, text));
        if (kind == QLatin1String("fifo")) {
            QVERIFY(::mkfifo(path.constData(), 0644) == 0);
        } else if (kind == QLatin1String("link")) {
            QVERIFY(QFile::link(target, file));
        } else {
            QVERIFY(BrivonTest::writeFile(file, text));
            // Being root is not enough everywhere: in a user namespace that does not map this id
            // the call is refused, and the row is skipped instead of failing.
            if (::chown(path.constData(), 4711, 4711) != 0)
                BRIVON_SKIP_FOR_WANT_OF(
                    QStringLiteral("a file of another user needs root of the machine"));
        }
        // lstat() describes the entry itself. With stat() the link row would compare the target
        // before and after, and a link replaced by a regular file could go unnoticed.
        struct stat before;
        QVERIFY(::lstat(path.constData(), &before) == 0);

        auto page = shownPage();
        auto *toggle = part<QCheckBox>(page.get(), "recordingSwitch");
        auto *note = part<QLabel>(page.get(), "recordingNote");
        QVERIFY(toggle->isEnabled());
        // Recording is on in all three rows: the planted text says "on", and a FIFO without a
        // writer has no value to give, which leaves the default.
        QVERIFY(toggle->isChecked());
        QElapsedTimer timer;
        timer.start();
        clickCentre(toggle);
        // Opening a FIFO in blocking mode waits for its other end, which nobody opens here. A
        // click that returns within 5000 ms did not get stuck in such an open.
        QVERIFY2(timer.elapsed() < 5000, qPrintable(QString::number(timer.elapsed())));
        // The click asked for "off" but nothing could be stored, so the box has to show "on" again
        // and must not claim a state that is not in force.
        QVERIFY(toggle->isChecked());
        QVERIFY(note->isVisible());
        const QString expected = QStringLiteral("cannot write %1: %2").arg(file, reason);
        QVERIFY2(note->text().contains(expected), qPrintable(note->text()));

        struct stat after;
        QVERIFY(::lstat(path.constData(), &after) == 0);
        // An equal inode rules out a new file renamed over the planted one, and the mode covers
        // the file type as well as the permissions.
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(after.st_mode, before.st_mode);
        QCOMPARE(after.st_uid, before.st_uid);
        // Matters most for the link row, where a write through the link would land in this file.
        // In the other rows the target is not connected to the settings path.
        QCOMPARE(BrivonTest::readFile(target), text);
        if (kind == QLatin1String("foreign"))
            QCOMPARE(BrivonTest::readFile(file), text);
        QVERIFY(QFile::remove(file));
    }

    // Plants five real events on three days among entries that only resemble events, then checks
    // the day list, the event list, the counters and the movement by keyboard.
    void dayListsExactlyItsEvents()
    {
        BRIVON_REQUIRE_DISPLAY();
        // Written out of order: the list follows the times in the names.
        writeEvent(QStringLiteral("2026-12-30"), QStringLiteral("09-00-00-000"),
            QStringLiteral("other day"));
        writeEvent(
            QStringLiteral("2026-12-31"), QStringLiteral("23-59-59-999"), QStringLiteral("last"));
        writeEvent(
            QStringLiteral("2026-12-31"), QStringLiteral("08-00-00-001"), QStringLiteral("first"));
        writeEvent(
            QStringLiteral("2026-12-31"), QStringLiteral("12-30-00-500"), QStringLiteral("middle"));
        writeEvent(QStringLiteral("2027-01-01"), QStringLiteral("00-00-00-000"),
            QStringLiteral("new year"));
        const QString day = store() + QStringLiteral("/2026-12-31/");
        // What the list must not show: a link, a FIFO, a directory named like an
        // event, a file that is no event, and a directory that is no day.
        const QString outside = BrivonTest::homeDir() + QStringLiteral("/secret.json");
        BrivonTest::writeFile(outside, "{\"name\": \"secret\"}");
        QVERIFY(QFile::link(outside, day + QStringLiteral("event-2026-12-31-10-00-00-000")));
        QCOMPARE(
            ::mkfifo(qPrintable(day + QStringLiteral("event-2026-12-31-11-00-00-000")), 0600), 0);
        QVERIFY(QDir().mkpath(day + QStringLiteral("event-2026-12-31-13-00-00-000")));
        BrivonTest::writeFile(day + QStringLiteral("notes.txt"), "not an event");
        QVERIFY(QDir().mkpath(store() + QStringLiteral("/notaday")));

        auto page = shownPage();
        clickTab(page.get(), g_eventsTab);
        auto *days = part<QListWidget>(page.get(), "dayList");
        // Days run from the newest to the oldest, while the events within a day, checked below,
        // run from the earliest to the latest.
        QTRY_COMPARE(dayRows(days),
            QStringList({ QStringLiteral("2027-01-01"), QStringLiteral("2026-12-31"),
                QStringLiteral("2026-12-30") }));
        auto *events = part<QTreeView>(page.get(), "eventView");
        clickDay(days, QStringLiteral("2026-12-31"));
        const QStringList names { QStringLiteral("first"), QStringLiteral("middle"),
            QStringLiteral("last") };
        QTRY_COMPARE(eventRows(events, 1), names);
        // The time comes from the file name: 08-00-00-001 is shown as 08:00:00.001. The order
        // differs from the order of writing, which was last, first, middle.
        QCOMPARE(eventRows(events, 0),
            QStringList({ QStringLiteral("08:00:00.001"), QStringLiteral("12:30:00.500"),
                QStringLiteral("23:59:59.999") }));
        // One event on the 30th, three on the 31st and one on January 1st make 5 events on 3 days.
        // The link, the FIFO, the directory, notes.txt and notaday add nothing to either number.
        QCOMPARE(part<QLabel>(page.get(), "storeEvents")->text(), QStringLiteral("5"));
        QCOMPARE(part<QLabel>(page.get(), "storeDays")->text(), QStringLiteral("3"));

        // The keys move to the next day down the list.
        days->setFocus();
        // The click left 2026-12-31 selected, in the middle of the list. Down therefore leads to
        // the older 2026-12-30, and Home to 2027-01-01 at the top.
        QTest::keyClick(days, Qt::Key_Down);
        QTRY_COMPARE(eventRows(events, 1), QStringList { QStringLiteral("other day") });
        QTest::keyClick(days, Qt::Key_Home);
        QTRY_COMPARE(eventRows(events, 1), QStringList { QStringLiteral("new year") });
    }

    void jsonViewShowsTheFile()
    {
        BRIVON_REQUIRE_DISPLAY();
        // Nested objects, an array, text outside ASCII and escaped quotes: the parts most likely
        // to change if the view did not pass the document through correctly.
        const QJsonObject more {
            { QStringLiteral("fields"),
                QJsonObject { { QStringLiteral("clicks"), 3 },
                    { QStringLiteral("text"), QStringLiteral("你好, \"quoted\"") } } },
            { QStringLiteral("list"), QJsonArray { 1, 2, 3 } }
        };
        writeEvent(
            QStringLiteral("2026-12-31"), QStringLiteral("08-00-00-000"), QStringLiteral("a"));
        const QString path = writeEvent(QStringLiteral("2026-12-31"),
            QStringLiteral("09-00-00-000"), QStringLiteral("b"), more);
        // A file written compactly is shown indented.
        QFile compact(path);
        // Replaces the content that writeEvent() produced under the same name, so any indentation
        // seen later comes from the page and not from the file.
        QVERIFY(compact.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The expected document. QJsonObject keeps its keys sorted, so adding the name last makes
        // no difference to the text that is compared below.
        QJsonObject object = more;
        object.insert(QStringLiteral("name"), QStringLiteral("b"));
        compact.write(QJsonDocument(object).toJson(QJsonDocument::Compact));
        compact.close();

        auto page = shownPage();
        clickTab(page.get(), g_eventsTab);
        auto *days = part<QListWidget>(page.get(), "dayList");
        QTRY_COMPARE(days->count(), 1);
        clickDay(days, QStringLiteral("2026-12-31"));
        auto *events = part<QTreeView>(page.get(), "eventView");
        QTRY_COMPARE(events->model()->rowCount(), 2);
        // Row 1 is the event of 09:00, the one rewritten above, because the rows follow the time.
        // The click selects it, and the JSON view has to follow without a wait.
        QTest::mouseClick(events->viewport(), Qt::LeftButton, {},
            events->visualRect(events->model()->index(1, 0)).center());
        auto *json = part<QPlainTextEdit>(page.get(), "jsonView");
        QVERIFY(json->isReadOnly());
        // The first comparison fixes the exact layout, the second shows that the text still parses
        // to the same document.
        QCOMPARE(json->toPlainText(),
            QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Indented)));
        QCOMPARE(QJsonDocument::fromJson(json->toPlainText().toUtf8()).object(), object);
        // Typing changes nothing.
        json->setFocus();
        QTest::keyClicks(json, "xyz");
        QCOMPARE(QJsonDocument::fromJson(json->toPlainText().toUtf8()).object(), object);
        // Up goes back to the first event.
        events->setFocus();
        // Row 0 is the event named "a". Moving the selection by keyboard has to update the view
        // just as the click did.
        QTest::keyClick(events, Qt::Key_Up);
        QCOMPARE(QJsonDocument::fromJson(json->toPlainText().toUtf8())
                     .object()
                     .value(QStringLiteral("name"))
                     .toString(),
            QStringLiteral("a"));
    }

    // The answer is the exact text of the button to press. The cancel row ticks the CommonInfo box
    // as well, to show that the tick alone removes nothing.
    void deleteRemovesOnlyThisUsersEvents_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("tickCommonInfo");
        QTest::newRow("delete") << QStringLiteral("Delete") << false;
        QTest::newRow("delete with CommonInfo") << QStringLiteral("Delete") << true;
        QTest::newRow("cancel") << QStringLiteral("Cancel") << true;
    }
    void deleteRemovesOnlyThisUsersEvents()
    {
        BRIVON_REQUIRE_DISPLAY();
        BRIVON_REQUIRE_ROOT("planting another user's entries");
        QFETCH(QString, answer);
        QFETCH(bool, tickCommonInfo);
        const uid_t other = 65534;
        // Keeps the paths that writeEvent() returned. The three events lie on three days, and the
        // last of those days also receives a foreign file further down.
        const QStringList ours { writeEvent(QStringLiteral("2026-12-30"),
                                     QStringLiteral("09-00-00-000"), QStringLiteral("a")),
            writeEvent(
                QStringLiteral("2026-12-31"), QStringLiteral("10-00-00-000"), QStringLiteral("b")),
            writeEvent(QStringLiteral("2027-01-01"), QStringLiteral("11-00-00-000"),
                QStringLiteral("c")) };
        // A leftover that is not a finished event: the page does not count it among the stored
        // events, but deleting removes it and includes it in the number of files.
        const QString partial = store() + QStringLiteral("/2026-12-30/.partial-killed");
        BrivonTest::writeFile(partial, "{");
        const QString commonInfo = store() + QStringLiteral("/CommonInfo");
        BrivonTest::writeFile(commonInfo, "userName=\nhostKey=kept\n");
        // Another user's day directory with an event, and another user's event
        // file in one of ours.
        const QString foreignDay = store() + QStringLiteral("/2026-12-29");
        const QString foreignEvent = writeEvent(
            QStringLiteral("2026-12-29"), QStringLiteral("08-00-00-000"), QStringLiteral("theirs"));
        QCOMPARE(::chown(qPrintable(foreignEvent), other, other), 0);
        QCOMPARE(::chown(qPrintable(foreignDay), other, other), 0);
        // This file has to survive, and so keeps the folder 2027-01-01 in place although the
        // user's own event in it is deleted.
        const QString foreignInOurs = writeEvent(QStringLiteral("2027-01-01"),
            QStringLiteral("12-00-00-000"), QStringLiteral("theirs too"));
        QCOMPARE(::chown(qPrintable(foreignInOurs), other, other), 0);
        // A day directory that is a link to a directory elsewhere.
        const QString elsewhere = BrivonTest::homeDir() + QStringLiteral("/elsewhere");
        BrivonTest::writeFile(elsewhere + QStringLiteral("/event-2026-12-28-08-00-00-000"), "{}");
        QVERIFY(QFile::link(elsewhere, store() + QStringLiteral("/2026-12-28")));
        // The file is named like an event but its directory is not named like a day, so deleting
        // must not go into it.
        const QString notes = store() + QStringLiteral("/notes/event-2026-12-27-08-00-00-000");
        BrivonTest::writeFile(notes, "{}");

        auto page = shownPage();
        auto *events = part<QLabel>(page.get(), "storeEvents");
        // Three of ours; the other user's two are not counted.
        QTRY_COMPARE(events->text(), QStringLiteral("3"));
        // Set up before the click on the delete button: a modal box runs an event loop of its own,
        // so that click may not return until the box has been answered.
        BrivonTest::whenModal([answer, tickCommonInfo](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            if (!box) {
                // A modal window of another kind is closed, so that it cannot block the test; the
                // checks on the report then fail.
                modal->close();
                return;
            }
            if (tickCommonInfo)
                clickCentre(box->checkBox());
            // Looks for the button by its text and leaves the handler once it is clicked. If no
            // button has that text, the box is rejected below so that it does not stay open.
            for (QAbstractButton *button : box->buttons()) {
                if (button->text() == answer)
                    return clickCentre(button);
            }
            box->reject();
        });
        clickCentre(part<QPushButton>(page.get(), "deleteButton"));
        auto *report = part<QLabel>(page.get(), "deleteReport");

        const bool deleted = answer == QLatin1String("Delete");
        if (!deleted) {
            // After a cancel there is no event to wait for. The fixed pause gives a deletion that
            // was started by mistake the time to show itself.
            QTest::qWait(200);
            QVERIFY(!report->isVisible());
            for (const QString &path : ours)
                QVERIFY(QFileInfo::exists(path));
            QVERIFY(QFileInfo::exists(commonInfo));
            return;
        }
        // Waits for the finished report: the checks below read its text once and do not wait
        // again.
        QTRY_VERIFY(report->isVisible() && report->text().startsWith(QLatin1String("Deleted")));
        // Three events of this user and the .partial-killed file make 4.
        QVERIFY2(report->text().contains(QLatin1String("Deleted 4 event files")),
            qPrintable(report->text()));
        // The folders 2026-12-30 and 2026-12-31 end up empty and go. 2027-01-01 still holds the
        // other user's file and is not counted.
        QVERIFY2(report->text().contains(QLatin1String("and 2 day folders")),
            qPrintable(report->text()));
        // The other user's day and event, and the link.
        QVERIFY2(
            report->text().contains(QLatin1String("Left 3 entries")), qPrintable(report->text()));
        for (const QString &path : ours)
            QVERIFY2(!QFileInfo::exists(path), qPrintable(path));
        QVERIFY(!QFileInfo::exists(partial));
        QVERIFY(!QFileInfo::exists(store() + QStringLiteral("/2026-12-30")));
        QVERIFY(!QFileInfo::exists(store() + QStringLiteral("/2026-12-31")));
        // What is not this user's stays, and so does the day that holds it.
        QVERIFY(QFileInfo::exists(foreignEvent));
        QVERIFY(QFileInfo::exists(foreignInOurs));
        QVERIFY(QFileInfo(store() + QStringLiteral("/2026-12-28")).isSymLink());
        QVERIFY(QFileInfo::exists(elsewhere + QStringLiteral("/event-2026-12-28-08-00-00-000")));
        QVERIFY(QFileInfo::exists(notes));
        // CommonInfo goes only when the box was ticked, and the report names it in just that case.
        QCOMPARE(QFileInfo::exists(commonInfo), !tickCommonInfo);
        QCOMPARE(report->text().contains(QLatin1String("CommonInfo")), tickCommonInfo);
        // The counter is refreshed after deleting. The other user's events are still on disk, but
        // they were not part of the 3 counted before.
        QTRY_COMPARE(events->text(), QStringLiteral("0"));
    }

    // Compares the table with a record that the test gathers itself by calling the same library
    // function.
    void commonInfoTableShowsTheRecord()
    {
        BRIVON_REQUIRE_DISPLAY();
        BRIVON_RUN_IN_OWN_PROCESS();
        auto page = shownPage();
        clickTab(page.get(), 1);
        auto *table = part<QTableWidget>(page.get(), "commonInfoTable");
        QCOMPARE(table->columnCount(), 2);
        // Checked without waiting: the 25 rows are there from the start, and only their values
        // arrive later.
        QCOMPARE(table->rowCount(), 25);
        // The record is gathered on a thread of its own: the page answers meanwhile.
        QTRY_VERIFY_WITH_TIMEOUT(
            !table->item(0, 1)->text().isEmpty() || !table->item(1, 1)->text().isEmpty(), 60000);
        BrivonCommonSetting setting;
        // QMap iterates in key order, so this also fixes the order of the table: row 0 has to hold
        // the smallest key, and so on. The size check keeps the loop below within the table's
        // rows.
        const QMap<QString, QString> record = BrivonPrivate::collectCommonInfo(setting).toMap();
        QCOMPARE(record.size(), 25);
        int row = 0;
        for (auto it = record.cbegin(); it != record.cend(); ++it, ++row) {
            QCOMPARE(table->item(row, 0)->text(), it.key());
            // For WindowSize only the key is compared, not the value.
            if (it.key() != QLatin1String("WindowSize"))
                QCOMPARE(table->item(row, 1)->text(), it.value());
        }
        // Without this check two records full of empty values would agree and the test would pass.
        QVERIFY(!record.value(QStringLiteral("architecture")).isEmpty());
    }

    void commonInfoNotGatheredWhileOff()
    {
        BRIVON_REQUIRE_DISPLAY();
        // Set ahead of the page, which has to find recording switched off from its first moment.
        BrivonTest::EnvironmentOverride off("DO_NOT_TRACK", "1");
        BRIVON_RUN_IN_OWN_PROCESS();
        // The recorders have to be in place before the page exists, or an early run of either
        // command would go unnoticed.
        BrivonTest::FakeToolRecorder lscpu(QStringLiteral("lscpu"));
        BrivonTest::FakeToolRecorder uname(QStringLiteral("uname"));
        auto page = shownPage();
        clickTab(page.get(), 1);
        // That nothing happens cannot be awaited, so the page gets one second in which a wrongly
        // started gathering would have to run its commands.
        QTest::qWait(1000);
        QVERIFY(!lscpu.anyRun());
        QVERIFY(!uname.anyRun());
        auto *table = part<QTableWidget>(page.get(), "commonInfoTable");
        for (int row = 0; row < table->rowCount(); ++row)
            QVERIFY(table->item(row, 1)->text().isEmpty());
        QVERIFY(part<QLabel>(page.get(), "commonInfoNote")->text().contains(QLatin1String("off")));
    }

    // Two languages at two scales make four rows, named for example "zh_CN at 2x".
    void screenshotsWithoutClipping_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QByteArray>("scale");
        for (const char *language : { "en", "zh_CN" }) {
            for (const char *scale : { "1", "2" })
                QTest::addRow("%s at %sx", language, scale)
                    << QString::fromLatin1(language) << QByteArray(scale);
        }
    }
    void screenshotsWithoutClipping()
    {
        BRIVON_REQUIRE_DISPLAY();
        QFETCH(QString, language);
        QFETCH(QByteArray, scale);
        // Qt reads QT_SCALE_FACTOR while the application object is being created, so setting it
        // changes nothing in a process whose application already runs. That is why the test needs
        // a process of its own, with the variable set beforehand.
        BrivonTest::EnvironmentOverride scaled("QT_SCALE_FACTOR", scale);
        BRIVON_RUN_IN_OWN_PROCESS();
        // installTranslator() does not take ownership, so the translator has to live as long as
        // the page. Being declared first, it is destroyed after it.
        QTranslator translator;
        if (language != QLatin1String("en")) {
            QVERIFY(translator.load(QStringLiteral("brivon-usr-behavior_") + language,
                QStringLiteral(BRIVON_TRANSLATIONS_BUILD_DIR)));
            // Installed before the page is built, since texts set through tr() are looked up at
            // that moment. English needs no catalogue, as it is the language of the source texts.
            QCoreApplication::installTranslator(&translator);
        }
        // Two events on one day and one on the next: the events tab below waits for exactly 2 days
        // and, on the 31st, 2 rows.
        writeEvent(QStringLiteral("2026-12-31"), QStringLiteral("08-00-00-000"),
            QStringLiteral("opened"),
            QJsonObject { { QStringLiteral("fields"),
                QJsonObject { { QStringLiteral("window"), QStringLiteral("main") } } } });
        writeEvent(QStringLiteral("2026-12-31"), QStringLiteral("08-05-12-345"),
            QStringLiteral("clicked"));
        writeEvent(
            QStringLiteral("2027-01-01"), QStringLiteral("09-00-00-000"), QStringLiteral("closed"));

        auto page = shownPage();
        const QString dir = QStringLiteral(BRIVON_TEST_BINARY_DIR "/usagedata-screenshots");
        QVERIFY(QDir().mkpath(dir));
        auto *tabs = part<QTabWidget>(page.get(), "usageDataTabs");
        // Used in the file names of the pictures and indexed by tab, so it needs one entry for
        // each tab of the page, in the same order.
        const char *const names[] = { "recording", "machine", "events" };
        for (int tab = 0; tab < tabs->count(); ++tab) {
            clickTab(page.get(), tab);
            // The counter ends in "..." while the store is still being read; a picture taken then
            // would show the unfinished text.
            QTRY_VERIFY(
                !part<QLabel>(page.get(), "storeEvents")->text().endsWith(QLatin1String("...")));
            if (tab == 1) {
                auto *table = part<QTableWidget>(page.get(), "commonInfoTable");
                // Looks the row up by its key, so the wait does not depend on where "architecture"
                // stands in the table. Its value being filled in is the sign that the record has
                // arrived.
                const QList<QTableWidgetItem *> keys
                    = table->findItems(QStringLiteral("architecture"), Qt::MatchExactly);
                QCOMPARE(keys.size(), 1);
                QTRY_VERIFY_WITH_TIMEOUT(
                    !table->item(keys.first()->row(), 1)->text().isEmpty(), 60000);
            }
            if (tab == g_eventsTab) {
                auto *days = part<QListWidget>(page.get(), "dayList");
                QTRY_COMPARE(days->count(), 2);
                clickDay(days, QStringLiteral("2026-12-31"));
                auto *events = part<QTreeView>(page.get(), "eventView");
                QTRY_COMPARE(events->model()->rowCount(), 2);
                // Selects the first event so that the JSON view has content when it is checked and
                // photographed.
                QTest::mouseClick(events->viewport(), Qt::LeftButton, {},
                    events->visualRect(events->model()->index(0, 0)).center());
            }
            // Lets pending layout and paint events run after the last click, before sizes are
            // measured.
            QTest::qWait(50);
            // The recording tab scrolls in a small dialog: its whole page is taken.
            QWidget *shown = tabs->currentWidget();
            // The widget inside the scroll area has the full height of the content, so grabbing it
            // also takes what lies beyond the visible part.
            if (auto *scroll = qobject_cast<QScrollArea *>(shown))
                shown = scroll->widget();
            // Runs on the whole page for every tab, so the parts outside the tab widget are
            // checked along with the current tab.
            const QStringList clipped = clippedParts(page.get());
            QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QLatin1Char('\n'))));
            const QString file
                = QStringLiteral("%1/usagedata-%2-%3x-%4.png")
                      .arg(dir, language, QString::fromLatin1(scale), QLatin1String(names[tab]));
            // Only the recording tab is taken on its own; the pictures of the other tabs show the
            // page around them too. A file is named for example usagedata-zh_CN-2x-events.png.
            const QPixmap whole = tab == g_recordingTab ? shown->grab() : page->grab();
            QVERIFY(whole.save(file));
            // Shows that the scale factor took effect: without it the row at 2x would just repeat
            // the one at 1x.
            QCOMPARE(whole.devicePixelRatio(), scale.toDouble());
        }
        // Guards against a catalogue that loads but is not used, in which case the zh_CN rows
        // would measure English texts and still pass.
        if (language == QLatin1String("zh_CN"))
            QCOMPARE(tabs->tabText(0), QString::fromUtf8("记录"));
    }

    void settingsCommandOpensTheWindow()
    {
        BRIVON_REQUIRE_DISPLAY();
        QProcess tool;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // With these three gone the tool has neither a display nor a platform plugin named for it.
        // It has to end by itself with status 1 and a message instead of aborting inside Qt.
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        tool.setProcessEnvironment(env);
        tool.start(QStringLiteral(BRIVON_HOST_PATH), { QStringLiteral("settings") });
        QVERIFY(tool.waitForFinished(30000));
        QCOMPARE(tool.exitCode(), 1);
        QVERIFY(tool.readAllStandardError().contains("settings needs a display"));

        // The same QProcess can be started again because its first run has finished; only the
        // environment has to be put back.
        tool.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
        tool.start(QStringLiteral(BRIVON_HOST_PATH), { QStringLiteral("settings") });
        QVERIFY(tool.waitForStarted());
        // A null name means the display given by DISPLAY, the same variable that the tool has
        // inherited, so both talk to one X server.
        Display *display = XOpenDisplay(nullptr);
        QVERIFY(display);
        bool found = false;
        // Up to 300 attempts with 100 ms between them give the window about 30 seconds to appear.
        // The loop ends early if the tool exits, as no window can come after that.
        for (int i = 0; i < 300 && !found && tool.state() == QProcess::Running; ++i) {
            found = xWindowTitled(display, DefaultRootWindow(display), "Usage data");
            if (!found)
                QTest::qWait(100);
        }
        // The connection is closed and the tool stopped before the verdict, because QVERIFY2
        // returns from the function when it fails. By then the tool's error output is also
        // complete and can serve as the failure message.
        XCloseDisplay(display);
        tool.terminate();
        tool.waitForFinished(10000);
        QVERIFY2(found, tool.readAllStandardError().constData());
    }
};

BRIVON_TEST_GUI_MAIN(TestUsageData)

#include "tst_usagedata.moc"
