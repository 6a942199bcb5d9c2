// SPDX-License-Identifier: LGPL-2.1-or-later
#include "testharness.h"
#include "toolboxtestutil.h"

#include "modalanswer.h"

#include "common_functions.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QX11Info>

#include <functional>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

using BrivonTest::MarkingTranslator;
using BrivonTest::screenCentreFor;
using BrivonTest::whenModal;

namespace {

// The kind travels through the test table as a plain int, because oneButtonBox_data declares that
// column as int. showOneButton turns it back into a call, and Info is reached there through the
// default branch.
enum OneButtonKind { Warning, Error, Info };

// What a message box looked like while it was shown.
struct BoxState
{
    QString title;
    QString text;
    QStringList buttonTexts;
    // Filled in the same loop as buttonTexts, so index i in both lists describes the same button.
    QList<QMessageBox::StandardButton> standardButtons;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool stayOnTop = false;
    // Kept for comparing addresses after the dialog has closed. The state does not own the widget.
    QWidget *parent = nullptr;
    QPoint pos;
    // Where screenCentreFor puts the box, computed while it is still on screen so that it can be
    // compared with pos afterwards.
    QPoint centre;
    // Stays empty when the box has no default button.
    QString defaultButton;
    // Read back from the X11 window property, while stayOnTop comes from the Qt window flags. The
    // two are recorded apart so a test can tell a flag that was set from a state that reached the
    // window.
    bool aboveInWindowState = false;
};

// Whether the window asks the window manager to keep it above others
// (_NET_WM_STATE_ABOVE in its _NET_WM_STATE).
bool windowStateAbove(QWidget *window)
{
    // There is no X display when the application runs on another platform plugin. The answer is
    // then false, the same as for a window that is not kept above.
    Display *display = QX11Info::display();
    if (!display)
        return false;
    // Passing False for only_if_exists makes the server create the atom if it is not known yet, so
    // the comparison below has a real atom to work with.
    const Atom state = XInternAtom(display, "_NET_WM_STATE", False);
    const Atom above = XInternAtom(display, "_NET_WM_STATE_ABOVE", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char *data = nullptr;
    bool found = false;
    // Reads up to 64 items from the start of the property and, with delete set to False, leaves
    // the property in place. A window without the property still yields Success, but with format
    // 0, so the format test is what rules that case out.
    if (XGetWindowProperty(display, static_cast<Window>(window->winId()), state, 0, 64, False,
            XA_ATOM, &type, &format, &count, &remaining, &data)
            == Success
        && data && format == 32) {
        // Xlib hands over format 32 data as an array of C longs, even where a long is 64 bits
        // wide. Atom is an unsigned long, so this cast steps through the items correctly and count
        // is the number of atoms.
        const Atom *atoms = reinterpret_cast<const Atom *>(data);
        for (unsigned long i = 0; i < count; ++i)
            found = found || atoms[i] == above;
    }
    // Xlib allocates the buffer and may do so even when no items match, so it is released outside
    // the branch above, whatever the format was.
    if (data)
        XFree(data);
    return found;
}

// Has to run while the box is still shown, because visibility, position and the X11 state are gone
// once it is answered. The values are copied out so that the test can check them after the dialog
// call has returned.
BoxState boxState(QMessageBox *box)
{
    BoxState s;
    s.title = box->windowTitle();
    s.text = box->text();
    for (QAbstractButton *b : box->buttons()) {
        s.buttonTexts.append(b->text());
        s.standardButtons.append(box->standardButton(b));
    }
    s.icon = box->icon();
    s.stayOnTop = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    s.parent = box->parentWidget();
    s.pos = box->pos();
    s.centre = screenCentreFor(box);
    // defaultButton() is null when none was set, so it is tested before its text is read.
    if (box->defaultButton())
        s.defaultButton = box->defaultButton()->text();
    s.aboveInWindowState = windowStateAbove(box);
    return s;
}

QAbstractButton *buttonWithText(QWidget *dialog, const QString &text)
{
    for (QAbstractButton *b : dialog->findChildren<QAbstractButton *>()) {
        // The match is exact, so a mnemonic ampersand or a translated label would make the search
        // fail. Hidden buttons are passed over because a user could not click them.
        if (b->text() == text && b->isVisible())
            return b;
    }
    return nullptr;
}

// Notes what the message box looked like, then answers it: "yes" or "no" clicks
// that button (when the box has it), "return" and "escape" press the key, anything
// else closes the box.
std::function<void(QWidget *)> noteBoxAndAnswer(
    BoxState *seen, bool *answered, const QString &answer)
{
    // The two pointers are captured as pointers, so the variables behind them must live until the
    // handler has run. The answer is copied, so a temporary string may be passed for it.
    return [seen, answered, answer](QWidget *modal) {
        // For a dialog of another type, answered stays false and the dialog is still dismissed
        // below. The test then fails on its answered check instead of hanging in the dialog.
        if (QMessageBox *box = qobject_cast<QMessageBox *>(modal)) {
            *seen = boxState(box);
            *answered = true;
        }
        // Either pointer may be null. For example, answer "no" on a box whose one button reads
        // "Yes" matches none of the branches, and the box is closed at the end.
        QAbstractButton *yes = buttonWithText(modal, QStringLiteral("Yes"));
        QAbstractButton *no = buttonWithText(modal, QStringLiteral("No"));
        if (answer == QLatin1String("yes") && yes)
            yes->click();
        else if (answer == QLatin1String("no") && no)
            no->click();
        else if (answer == QLatin1String("return"))
            QTest::keyClick(modal, Qt::Key_Return);
        else if (answer == QLatin1String("escape"))
            QTest::keyClick(modal, Qt::Key_Escape);
        // A click or key that worked has already hidden the box. If it is still visible, closing
        // it ends the modal loop so that the blocked dialog call can return.
        if (modal->isVisible())
            modal->close();
    };
}

// Texts of the buttons in the dialog's button boxes.
QStringList buttonBoxTexts(QWidget *dialog)
{
    QStringList texts;
    // Message boxes and input dialogs also keep their buttons in a QDialogButtonBox, so this works
    // for them as well as for file dialogs.
    for (QDialogButtonBox *box : dialog->findChildren<QDialogButtonBox *>()) {
        for (QAbstractButton *b : box->buttons())
            texts.append(b->text());
    }
    return texts;
}

// Names the view of a file dialog shows for its current directory, once it lists
// the expected entry (the file-system model fills in the background).
QStringList listedNames(QFileDialog *dialog, const QString &expected)
{
    // "listView" is the object name inside Qt's own widget-based file dialog. A dialog without
    // such a child gives an empty list at once, with no waiting.
    QListView *view = dialog->findChild<QListView *>(QStringLiteral("listView"));
    if (!view)
        return QStringList();
    QStringList names;
    // Tries up to 500 times with 10 ms between tries, so about five seconds. If the entry does not
    // turn up, the names from the last try are returned, and the caller has to notice what is
    // absent.
    for (int attempt = 0; attempt < 500; ++attempt) {
        names.clear();
        // The model and root index are fetched again on each try, and the names were cleared just
        // before, so a listing that is still growing does not leave old or repeated entries.
        QAbstractItemModel *model = view->model();
        const QModelIndex root = view->rootIndex();
        for (int row = 0; row < model->rowCount(root); ++row)
            names.append(model->index(row, 0, root).data().toString());
        if (names.contains(expected))
            break;
        // Waiting with qWait keeps the event loop running, which the file-system model needs to
        // deliver its results. A plain sleep would leave the list unchanged.
        QTest::qWait(10);
    }
    return names;
}

// What a file dialog looked like while it was shown.
struct FileDialogState
{
    // Stays false when no file dialog was captured. verifyFileDialog checks it first, so default
    // values are not compared as if they had been seen.
    bool shown = false;
    QString title;
    QString startDir;
    QStringList nameFilters;
    QFileDialog::FileMode mode = QFileDialog::AnyFile;
    QFileDialog::Options options;
    QStringList buttons;
    bool filesFiltered = false;
};

FileDialogState fileDialogState(QFileDialog *dialog)
{
    FileDialogState s;
    s.shown = true;
    s.title = dialog->windowTitle();
    s.startDir = dialog->directory().absolutePath();
    s.nameFilters = dialog->nameFilters();
    s.mode = dialog->fileMode();
    s.options = dialog->options();
    s.buttons = buttonBoxTexts(dialog);
    // True when the dialog's entry filter leaves out plain files, meaning that it offers
    // directories without files.
    s.filesFiltered = !dialog->filter().testFlag(QDir::Files);
    return s;
}

// What both file dialogs show alike: the caller's title, the folder they open in
// and the two buttons with the toolbox's texts.
void verifyFileDialog(const FileDialogState &seen, const QString &title, const QString &startDir)
{
    // A failing check returns from this helper but not from the test function that called it.
    // Callers therefore look at QTest::currentTestFailed() before they go on.
    QVERIFY(seen.shown);
    QCOMPARE(seen.title, title);
    QCOMPARE(seen.startDir, startDir);
    QVERIFY(seen.buttons.contains(QStringLiteral("Open")));
    // The literal has to match the button text character for character. The handlers look up the
    // cancel button with the same string through clickAndClose.
    QVERIFY(seen.buttons.contains(QStringLiteral("Cacel")));
}

// A cancelled dialog gives a null text, an accepted one an empty or filled one.
void compareAnswer(const QString &result, const QString &expected)
{
    // QString treats null and empty as equal, so this line alone would accept "" where QString()
    // is expected. The next line then compares true with false and fails, which keeps a cancelled
    // dialog distinct from an empty answer.
    QCOMPARE(result, expected);
    QCOMPARE(result.isNull(), expected.isNull());
}

// Clicks the visible button with that text, when there is one, and closes the
// dialog if it is still open.
void clickAndClose(QWidget *modal, const QString &text)
{
    // When no visible button has that text, the dialog is simply closed, which counts as rejecting
    // it. A misspelt or translated label therefore shows up as an unexpected cancelled result.
    if (QAbstractButton *button = buttonWithText(modal, text))
        button->click();
    if (modal->isVisible())
        modal->close();
}

// Types a name into the file dialog's name field, as a user would.
void typeFileName(QFileDialog *dialog, const QString &name)
{
    // "fileNameEdit" is the object name of the name field in Qt's widget-based file dialog.
    // Without that field nothing is typed, and the caller's check on the chosen path fails.
    QLineEdit *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    if (!edit)
        return;
    edit->clear();
    QTest::keyClicks(edit, name);
}

void showOneButton(int kind, QWidget *parent, const QString &text, bool stayOnTop)
{
    // The calls block until the box is closed, so the handler that answers it must be registered
    // beforehand.
    switch (kind) {
    case Warning:
        myWarningDialog(parent, text, stayOnTop);
        break;
    case Error:
        myErrorDialog(parent, text, stayOnTop);
        break;
    default:
        myInfoDialog(parent, text, stayOnTop);
        break;
    }
}

} // namespace

// Lets the icon be stored in a QVariant, which addColumn and QFETCH need. It must stand at global
// scope, outside the unnamed namespace, and before the first use in the test class.
Q_DECLARE_METATYPE(QMessageBox::Icon)

class TestDialogs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the test functions and builds the tree that the file dialog tests rely on:
    // two folders and a text file in the home directory, and files next to a folder inside docs.
    void initTestCase()
    {
        QDir home(BrivonTest::homeDir());
        QVERIFY(home.mkpath(QStringLiteral("subdir")));
        // Creates docs together with inner, so it has to come before the files written into docs
        // below.
        QVERIFY(home.mkpath(QStringLiteral("docs/inner")));
        QVERIFY(BrivonTest::writeFile(home.filePath(QStringLiteral("plain.txt")), "text\n"));
        QVERIFY(BrivonTest::writeFile(home.filePath(QStringLiteral("docs/notes.txt")), "notes\n"));
        QVERIFY(BrivonTest::writeFile(home.filePath(QStringLiteral("docs/image.png")), "png\n"));
    }

    // The columns give the helper to call, how to call it, and the title and icon expected back.
    // Each kind appears both on top and not on top, and with and without a parent.
    void oneButtonBox_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("stayOnTop");
        QTest::addColumn<bool>("withParent");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QMessageBox::Icon>("icon");
        QTest::newRow("warning on top")
            << int(Warning) << true << false << "Warning" << QMessageBox::Warning;
        QTest::newRow("warning not on top")
            << int(Warning) << false << false << "Warning" << QMessageBox::Warning;
        QTest::newRow("warning with parent")
            << int(Warning) << false << true << "Warning" << QMessageBox::Warning;
        QTest::newRow("error on top")
            << int(Error) << true << false << "Error" << QMessageBox::Critical;
        QTest::newRow("error not on top")
            << int(Error) << false << true << "Error" << QMessageBox::Critical;
        QTest::newRow("info on top")
            << int(Info) << true << true << "Hint" << QMessageBox::Information;
        QTest::newRow("info not on top")
            << int(Info) << false << false << "Hint" << QMessageBox::Information;
    }

    void oneButtonBox()
    {
        QFETCH(int, kind);
        QFETCH(bool, stayOnTop);
        QFETCH(bool, withParent);
        QFETCH(QString, title);
        QFETCH(QMessageBox::Icon, icon);
        QWidget parent;
        // This puts the middle of the parent near (200, 160). On a larger screen, a box centred on
        // its parent would then fail the comparison with the screen centre below.
        parent.setGeometry(50, 60, 300, 200);
        // The markup shows that the text reaches the box unchanged, since text() returns the
        // source string and not the rendered form.
        const QString text = QStringLiteral("Disk <b>almost</b> full");
        BoxState seen;
        bool answered = false;
        // Registered first because the next call does not return until the box has been answered.
        // What the handler noted is checked after that.
        whenModal(noteBoxAndAnswer(&seen, &answered, QStringLiteral("yes")));
        showOneButton(kind, withParent ? &parent : nullptr, text, stayOnTop);
        QVERIFY(answered);
        QCOMPARE(seen.title, title);
        QCOMPARE(seen.text, text);
        QCOMPARE(seen.buttonTexts, QStringList { QStringLiteral("Yes") });
        // The button is labelled "Yes" but is still the standard Ok button, so the label and the
        // identity are checked separately.
        QCOMPARE(seen.standardButtons, QList<QMessageBox::StandardButton> { QMessageBox::Ok });
        QCOMPARE(seen.icon, icon);
        QCOMPARE(seen.stayOnTop, stayOnTop);
        // Depends on a running X server. Without one windowStateAbove returns false, and the rows
        // that ask for staying on top would fail here.
        QCOMPARE(seen.aboveInWindowState, stayOnTop);
        QCOMPARE(seen.parent, withParent ? &parent : nullptr);
        QCOMPARE(seen.pos, seen.centre);
        QVERIFY(!QApplication::activeModalWidget());
    }

    void oneButtonBoxClosedByEscape()
    {
        bool answered = false;
        whenModal([&](QWidget *modal) {
            answered = true;
            // Unlike noteBoxAndAnswer, this handler has no closing fallback, so the Escape key
            // itself has to end the dialog.
            QTest::keyClick(modal, Qt::Key_Escape);
        });
        myErrorDialog(nullptr, QStringLiteral("escape me"), false);
        QVERIFY(answered);
        QVERIFY(!QApplication::activeModalWidget());
    }

    void questionBox_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("expected");
        QTest::newRow("Yes button") << "yes" << int(QMessageBox::Yes);
        QTest::newRow("No button") << "no" << int(QMessageBox::No);
        // Return activates the default button, so this row expects No, in agreement with the
        // default button checked in questionBox.
        QTest::newRow("Return at once") << "return" << int(QMessageBox::No);
        QTest::newRow("Escape") << "escape" << int(QMessageBox::No);
        // noteBoxAndAnswer has no branch for "close", so the box is dismissed through its final
        // close() call, as if by the window's close button.
        QTest::newRow("close button") << "close" << int(QMessageBox::No);
    }

    void questionBox()
    {
        QFETCH(QString, answer);
        QFETCH(int, expected);
        BoxState seen;
        bool answered = false;
        whenModal(noteBoxAndAnswer(&seen, &answered, answer));
        const int result = myQuestionDialog(nullptr, QStringLiteral("Run it again?"));
        QVERIFY(answered);
        QCOMPARE(result, expected);
        QCOMPARE(seen.title, QStringLiteral("Hint"));
        QCOMPARE(seen.text, QStringLiteral("Run it again?"));
        // The size together with the two contains checks pins down the exact set of buttons while
        // leaving their order open.
        QCOMPARE(seen.buttonTexts.size(), 2);
        QVERIFY(seen.buttonTexts.contains(QStringLiteral("Yes")));
        QVERIFY(seen.buttonTexts.contains(QStringLiteral("No")));
        QCOMPARE(seen.defaultButton, QStringLiteral("No"));
        QCOMPARE(seen.icon, QMessageBox::Question);
        QVERIFY(!seen.stayOnTop);
        QVERIFY(!seen.aboveInWindowState);
        QCOMPARE(seen.pos, seen.centre);
    }

    void questionBoxWithParent()
    {
        QWidget parent;
        QWidget *seenParent = nullptr;
        whenModal([&](QWidget *modal) {
            seenParent = modal->parentWidget();
            QTest::keyClick(modal, Qt::Key_Escape);
        });
        QCOMPARE(myQuestionDialog(&parent, QStringLiteral("?")), int(QMessageBox::No));
        QCOMPARE(seenParent, &parent);
    }

    // An empty "choose" column means that the dialog is cancelled. Options are stored as int and
    // turned back into flags in the test.
    void existingDirectory_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("options");
        QTest::addColumn<QString>("expectedStart");
        QTest::addColumn<QString>("choose");
        QTest::addColumn<QString>("expected");
        const QString home = BrivonTest::homeDir();
        QTest::newRow("empty start opens home, no options")
            << QString() << 0 << home << "subdir" << home + QStringLiteral("/subdir");
        // Passes an option other than ShowDirsOnly. The test expects the dialog to report both,
        // because it compares against the given options combined with ShowDirsOnly.
        QTest::newRow("empty start, options without dirs-only")
            << QString() << int(QFileDialog::DontResolveSymlinks) << home << "subdir"
            << home + QStringLiteral("/subdir");
        QTest::newRow("given start")
            << home + QStringLiteral("/docs") << int(QFileDialog::ShowDirsOnly)
            << home + QStringLiteral("/docs") << "inner" << home + QStringLiteral("/docs/inner");
        QTest::newRow("cancelled") << QString() << 0 << home << QString() << QString();
    }

    void existingDirectory()
    {
        QFETCH(QString, start);
        QFETCH(int, options);
        QFETCH(QString, expectedStart);
        QFETCH(QString, choose);
        QFETCH(QString, expected);
        const QFileDialog::Options given(options);
        FileDialogState seen;
        QStringList names;
        whenModal([&](QWidget *modal) {
            if (QFileDialog *dialog = qobject_cast<QFileDialog *>(modal)) {
                seen = fileDialogState(dialog);
                // A cancelled run still waits for "subdir", which initTestCase created in the home
                // directory, so that the listing is filled before its names are checked.
                names = listedNames(dialog, choose.isEmpty() ? QStringLiteral("subdir") : choose);
                if (!choose.isEmpty())
                    typeFileName(dialog, choose);
            }
            clickAndClose(
                modal, choose.isEmpty() ? QStringLiteral("Cacel") : QStringLiteral("Open"));
        });
        const QString result
            = myGetExistingDirectory(nullptr, QStringLiteral("Pick a folder"), start, given);
        verifyFileDialog(seen, QStringLiteral("Pick a folder"), expectedStart);
        // Needed because a failure inside verifyFileDialog ends that helper alone. Stopping here
        // avoids further failures that follow from the first.
        if (QTest::currentTestFailed())
            return;
        // The directories-only mode, kept by Qt 5 under a deprecated name.
        QT_WARNING_PUSH
        QT_WARNING_DISABLE_DEPRECATED
        QCOMPARE(seen.mode, QFileDialog::DirectoryOnly);
        QT_WARNING_POP
        QCOMPARE(seen.options, given | QFileDialog::ShowDirsOnly);
        QVERIFY(seen.filesFiltered);
        // An empty listing would let the loop below pass without checking anything.
        QVERIFY2(!names.isEmpty(), "the dialog listed nothing");
        // The home directory also holds plain.txt. If the dialog listed files, that name would
        // resolve to something that is not a directory and fail here.
        for (const QString &name : names)
            QVERIFY2(QFileInfo(QDir(expectedStart).filePath(name)).isDir(), qPrintable(name));
        compareAnswer(result, expected);
    }

    void openFileName_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("options");
        QTest::addColumn<QString>("expectedStart");
        QTest::addColumn<bool>("withSelectedFilter");
        QTest::addColumn<QString>("filterToSelect");
        // "cancel" and "accept-empty" are commands to the handler. Any other value is taken as a
        // file name to type and open.
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("expected");
        const QString home = BrivonTest::homeDir();
        const QString docs = home + QStringLiteral("/docs");
        QTest::newRow("accepted from given start")
            << docs << int(QFileDialog::ReadOnly) << docs << true << "Text files (*.txt)"
            << "notes.txt" << docs + QStringLiteral("/notes.txt");
        QTest::newRow("empty start opens home")
            << QString() << 0 << home << true << "All files (*)"
            << "plain.txt" << home + QStringLiteral("/plain.txt");
        QTest::newRow("cancelled stores the filter")
            << docs << int(QFileDialog::DontResolveSymlinks | QFileDialog::ReadOnly) << docs << true
            << "All files (*)"
            << "cancel" << QString();
        QTest::newRow("cancelled without filter pointer")
            << docs << 0 << docs << false << "All files (*)"
            << "cancel" << QString();
        // Accepting without a file must give a null result, the same as cancelling, while the
        // chosen filter is still stored.
        QTest::newRow("accepted with nothing selected")
            << docs << 0 << docs << true << "Text files (*.txt)"
            << "accept-empty" << QString();
    }

    void openFileName()
    {
        QFETCH(QString, start);
        QFETCH(int, options);
        QFETCH(QString, expectedStart);
        QFETCH(bool, withSelectedFilter);
        QFETCH(QString, filterToSelect);
        QFETCH(QString, action);
        QFETCH(QString, expected);
        const QFileDialog::Options given(options);
        const QString filters = QStringLiteral("Text files (*.txt);;All files (*)");
        FileDialogState seen;
        whenModal([&](QWidget *modal) {
            QFileDialog *dialog = qobject_cast<QFileDialog *>(modal);
            // Another kind of modal is closed so that the call can return. The captured state then
            // remains unset, and verifyFileDialog reports it.
            if (!dialog) {
                modal->close();
                return;
            }
            // Captured before the filter is changed, so it shows the dialog as the helper set it
            // up.
            seen = fileDialogState(dialog);
            dialog->selectNameFilter(filterToSelect);
            if (action == QLatin1String("cancel")) {
                clickAndClose(dialog, QStringLiteral("Cacel"));
            } else if (action == QLatin1String("accept-empty")) {
                // done() is protected in QFileDialog but public in QDialog, hence the cast. The
                // call is virtual, so the file dialog's own version still runs, and it skips the
                // checks on the typed name that accept() would make.
                static_cast<QDialog *>(dialog)->done(QDialog::Accepted);
            } else {
                // Called for its waiting alone: the file should be in the listing before its name
                // is typed.
                listedNames(dialog, action);
                typeFileName(dialog, action);
                clickAndClose(dialog, QStringLiteral("Open"));
            }
        });
        // A marker that no filter matches. When no pointer is passed it must survive. When one is
        // passed it must be replaced by the selected filter, even after cancelling.
        QString selected = QStringLiteral("untouched");
        const QString result = myGetOpenFileName(nullptr, QStringLiteral("Pick a file"), start,
            filters, withSelectedFilter ? &selected : nullptr, given);
        verifyFileDialog(seen, QStringLiteral("Pick a file"), expectedStart);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(seen.nameFilters,
            QStringList({ QStringLiteral("Text files (*.txt)"), QStringLiteral("All files (*)") }));
        QCOMPARE(seen.mode, QFileDialog::ExistingFile);
        QCOMPARE(seen.options, given);
        QCOMPARE(selected, withSelectedFilter ? filterToSelect : QStringLiteral("untouched"));
        compareAnswer(result, expected);
    }

    // An empty "typed" column leaves the initial text alone. "withOk" decides whether the helper
    // receives a flag pointer, and rows without one are judged by the returned text.
    void inputText_data()
    {
        QTest::addColumn<int>("echo");
        QTest::addColumn<QString>("initial");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accept");
        QTest::addColumn<bool>("withOk");
        QTest::addColumn<int>("flags");
        QTest::addColumn<int>("hints");
        QTest::addColumn<QString>("expected");
        QTest::newRow("normal, typed and accepted")
            << int(QLineEdit::Normal) << "start"
            << "typed text" << true << true << int(Qt::WindowStaysOnTopHint)
            << int(Qt::ImhDigitsOnly) << "typed text";
        QTest::newRow("password, initial text accepted unchanged")
            << int(QLineEdit::Password) << "s3cret" << QString() << true << true << 0
            << int(Qt::ImhNone) << "s3cret";
        // Passes the context help hint on purpose. The test requires that this flag is absent from
        // the dialog even when the caller asks for it.
        QTest::newRow("password echo on edit, cancelled")
            << int(QLineEdit::PasswordEchoOnEdit) << "s3cret" << QString() << false << true
            << int(Qt::WindowContextHelpButtonHint) << int(Qt::ImhPreferNumbers) << QString();
        QTest::newRow("no echo, accepted without flag pointer")
            << int(QLineEdit::NoEcho) << QString() << "hidden" << true << false << 0
            << int(Qt::ImhNone) << "hidden";
        QTest::newRow("cancelled without flag pointer")
            << int(QLineEdit::Normal) << "start" << QString() << false << false << 0
            << int(Qt::ImhNone) << QString();
    }

    void inputText()
    {
        QFETCH(int, echo);
        QFETCH(QString, initial);
        QFETCH(QString, typed);
        QFETCH(bool, accept);
        QFETCH(bool, withOk);
        QFETCH(int, flags);
        QFETCH(int, hints);
        QFETCH(QString, expected);
        const QLineEdit::EchoMode echoMode = QLineEdit::EchoMode(echo);
        const Qt::WindowFlags givenFlags(flags);
        const Qt::InputMethodHints givenHints(hints);
        QString title;
        QString label;
        QString initialShown;
        QLineEdit::EchoMode modeShown = QLineEdit::Normal;
        QString okText;
        QString cancelText;
        Qt::WindowFlags flagsShown;
        Qt::InputMethodHints hintsShown;
        QPoint pos;
        QPoint centre;
        bool answered = false;
        whenModal([&](QWidget *modal) {
            QInputDialog *dialog = qobject_cast<QInputDialog *>(modal);
            QLineEdit *edit = modal->findChild<QLineEdit *>();
            // Both the dialog and its line edit must be found before the run counts as answered.
            // The button step below runs either way, so an unexpected dialog is also dismissed.
            if (dialog && edit) {
                answered = true;
                title = dialog->windowTitle();
                label = dialog->labelText();
                initialShown = dialog->textValue();
                modeShown = dialog->textEchoMode();
                okText = dialog->okButtonText();
                cancelText = dialog->cancelButtonText();
                flagsShown = dialog->windowFlags();
                hintsShown = edit->inputMethodHints();
                pos = dialog->pos();
                centre = screenCentreFor(dialog);
                // The initial text was read before this point, so typing does not affect that
                // check. With nothing to type the field is untouched, which is how the password
                // row gets "s3cret" back.
                if (!typed.isEmpty()) {
                    edit->clear();
                    QTest::keyClicks(edit, typed);
                }
            }
            clickAndClose(modal, accept ? QStringLiteral("Ok") : QStringLiteral("Cacel"));
        });
        // Starts as the opposite of the expected value, so the final check passes only if the
        // helper wrote to it. With accept true, ok begins as false and must become true.
        bool ok = !accept;
        const QString result
            = myInputDialogGetText(nullptr, QStringLiteral("Name"), QStringLiteral("Your name:"),
                echoMode, initial, withOk ? &ok : nullptr, givenFlags, givenHints);
        QVERIFY(answered);
        QCOMPARE(title, QStringLiteral("Name"));
        QCOMPARE(label, QStringLiteral("Your name:"));
        QCOMPARE(initialShown, initial);
        QCOMPARE(modeShown, echoMode);
        QCOMPARE(okText, QStringLiteral("Ok"));
        QCOMPARE(cancelText, QStringLiteral("Cacel"));
        QVERIFY(!flagsShown.testFlag(Qt::WindowContextHelpButtonHint));
        // Masks out the flags Qt adds by itself and the help hint, then checks that what remains
        // of the request is present. If only the stay-on-top hint was given, both sides equal that
        // hint. If only the help hint was given, both sides are zero.
        QCOMPARE(flagsShown & givenFlags & ~Qt::WindowContextHelpButtonHint,
            givenFlags & ~Qt::WindowContextHelpButtonHint);
        QCOMPARE(hintsShown, givenHints);
        QCOMPARE(pos, centre);
        compareAnswer(result, expected);
        // compareAnswer may have failed without leaving this function, so the flag check is
        // skipped in that case.
        if (QTest::currentTestFailed())
            return;
        if (withOk)
            QCOMPARE(ok, accept);
    }

    void textsAreTranslatedInQObjectContext_data()
    {
        // The number selects the call in the switch of the test below, with 6 reaching the default
        // branch. The sources are the untranslated texts that the dialog must look up.
        QTest::addColumn<int>("helper");
        QTest::addColumn<QStringList>("sources");
        QTest::newRow("warning") << 0 << QStringList { "Warning", "Yes" };
        QTest::newRow("error") << 1 << QStringList { "Error", "Yes" };
        QTest::newRow("info") << 2 << QStringList { "Hint", "Yes" };
        QTest::newRow("question") << 3 << QStringList { "Hint", "Yes", "No" };
        QTest::newRow("directory") << 4 << QStringList { "Open", "Cacel" };
        QTest::newRow("file") << 5 << QStringList { "Open", "Cacel" };
        QTest::newRow("input") << 6 << QStringList { "Ok", "Cacel" };
    }

    void textsAreTranslatedInQObjectContext()
    {
        QFETCH(int, helper);
        QFETCH(QStringList, sources);
        MarkingTranslator translator;
        // Must be installed before the dialog is built, since the texts are looked up while the
        // helper sets it up.
        QVERIFY(QCoreApplication::installTranslator(&translator));
        QStringList shown;
        whenModal([&](QWidget *modal) {
            shown = buttonBoxTexts(modal);
            // The title of a file dialog is the caller's own text, so it is left out of the texts
            // to be searched.
            if (!qobject_cast<QFileDialog *>(modal))
                shown.append(modal->windowTitle());
            // The dialog is closed directly, because the marked button labels would not match a
            // search for the plain texts.
            modal->close();
        });
        switch (helper) {
        case 0:
            myWarningDialog(nullptr, QStringLiteral("w"), false);
            break;
        case 1:
            myErrorDialog(nullptr, QStringLiteral("e"), false);
            break;
        case 2:
            myInfoDialog(nullptr, QStringLiteral("i"), false);
            break;
        case 3:
            myQuestionDialog(nullptr, QStringLiteral("q"));
            break;
        case 4:
            myGetExistingDirectory(nullptr, QStringLiteral("t"), QString(), QFileDialog::Options());
            break;
        case 5:
            myGetOpenFileName(nullptr, QStringLiteral("t"), QString(), QString(), nullptr,
                QFileDialog::Options());
            break;
        default:
            myInputDialogGetText(nullptr, QStringLiteral("t"), QStringLiteral("l"));
            break;
        }
        QCoreApplication::removeTranslator(&translator);
        for (const QString &source : sources) {
            // For the source "Yes" the text to look for is "<QObject|Yes>", which shows that the
            // lookup used the QObject context.
            const QString marked = QStringLiteral("<QObject|%1>").arg(source);
            QVERIFY2(shown.contains(marked),
                qPrintable(marked + QStringLiteral(" not in ") + shown.join(QLatin1Char(','))));
            bool looked = false;
            for (const MarkingTranslator::Lookup &l : translator.lookups) {
                // At least one lookup has to match, and each matching one must carry no
                // disambiguation and the count -1, which is what a translation call without a
                // plural number passes.
                if (l.context == "QObject" && l.source == source.toUtf8()) {
                    looked = true;
                    QVERIFY(!l.hasDisambiguation);
                    QCOMPARE(l.n, -1);
                }
            }
            QVERIFY2(looked, qPrintable(source));
        }
    }

    // Images for a person to look at; the checks are on the widgets.
    void screenshots_data()
    {
        // Uses the same numbers as the translation test, but only 0 is tested for. Any other value
        // shows the question box.
        QTest::addColumn<int>("helper");
        QTest::addColumn<QString>("file");
        QTest::newRow("warning box") << 0 << "warning-box.png";
        QTest::newRow("question box") << 3 << "question-box.png";
    }

    void screenshots()
    {
        QFETCH(int, helper);
        QFETCH(QString, file);
        const QString dir = QStringLiteral(BRIVON_TEST_BINARY_DIR "/screenshots");
        QVERIFY(QDir().mkpath(dir));
        const QString path = dir + QLatin1Char('/') + file;
        // Removes the image of an earlier run, so that the size check at the end cannot be
        // satisfied by an old file.
        QFile::remove(path);
        bool exposed = false;
        bool saved = false;
        QSize boxSize;
        QSize imageSize;
        whenModal([&](QWidget *modal) {
            // The window has to be exposed before it is grabbed, or the image might not show its
            // contents. The result is kept and checked after the dialog has closed.
            exposed = QTest::qWaitForWindowExposed(modal);
            QTest::qWait(50);
            const QImage image = modal->screen()->grabWindow(modal->winId()).toImage();
            boxSize = modal->size();
            imageSize = image.size();
            saved = image.save(path, "PNG");
            QTest::keyClick(modal, Qt::Key_Escape);
            if (modal->isVisible())
                modal->close();
        });
        if (helper == 0)
            myWarningDialog(nullptr,
                QStringLiteral("Unable to create temporary execution program and "
                               "generate report!"),
                false);
        else
            myQuestionDialog(nullptr,
                QStringLiteral("Reporting program execution error. Permission "
                               "problem may lead to program operation error.Do you "
                               "want to run the reporting program again with "
                               "administrator permission?"));
        QVERIFY(exposed);
        QVERIFY(saved);
        // The grabbed image is measured in device pixels and the box in logical ones, so this
        // equality expects a device pixel ratio of 1.
        QCOMPARE(imageSize, boxSize);
        QVERIFY(QFileInfo(path).size() > 0);
    }
};

BRIVON_TEST_GUI_MAIN(TestDialogs)
#include "tst_dialogs.moc"
