#ifndef BRIVON_COMMON_FUNCTIONS_H
#define BRIVON_COMMON_FUNCTIONS_H

#include "brivon_usr_behavior_export.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

// ---- string, date, number, encoding and line-file helpers [text-helpers] ----
// ---- end [text-helpers] ----


// ---- dialog helpers [dialogs] ----
#include <QFileDialog>
#include <QLineEdit>

class QWidget;

// The product's standard modal dialogs. Fixed texts are translated in the context
// "QObject". Message boxes and the text input are centred on the screen under the
// mouse pointer. GUI thread of a widget application only.

// One-button message boxes; the button reads "Yes".
BRIVON_USR_BEHAVIOR_EXPORT void myWarningDialog(QWidget *parent, const QString &text,
                                                bool stayOnTop = false);
BRIVON_USR_BEHAVIOR_EXPORT void myErrorDialog(QWidget *parent, const QString &text,
                                              bool stayOnTop = false);
BRIVON_USR_BEHAVIOR_EXPORT void myInfoDialog(QWidget *parent, const QString &text,
                                             bool stayOnTop = false);

// Yes/No question, No being the default and the escape answer. Returns
// QMessageBox::Yes (16384) or QMessageBox::No (65536).
BRIVON_USR_BEHAVIOR_EXPORT int myQuestionDialog(QWidget *parent, const QString &text);

// Directory chooser; an empty start directory means the home directory. Returns the
// chosen directory's local path, or a null string.
BRIVON_USR_BEHAVIOR_EXPORT QString
myGetExistingDirectory(QWidget *parent, const QString &title, const QString &directory,
                       QFileDialog::Options options = QFileDialog::ShowDirsOnly);

// Chooser for one existing file. The selected filter is stored through selectedFilter
// (when not null) whether or not the dialog was accepted. Returns the chosen file's
// local path, or a null string.
BRIVON_USR_BEHAVIOR_EXPORT QString
myGetOpenFileName(QWidget *parent, const QString &title, const QString &directory,
                  const QString &filter = QString(), QString *selectedFilter = nullptr,
                  QFileDialog::Options options = QFileDialog::Options());

// One-line text input. Stores whether it was accepted through ok (when not null).
// Returns the entered text, or a null string when cancelled.
BRIVON_USR_BEHAVIOR_EXPORT QString
myInputDialogGetText(QWidget *parent, const QString &title, const QString &label,
                     QLineEdit::EchoMode echo = QLineEdit::Normal,
                     const QString &text = QString(), bool *ok = nullptr,
                     Qt::WindowFlags flags = Qt::WindowFlags(),
                     Qt::InputMethodHints inputMethodHints = Qt::ImhNone);
// ---- end [dialogs] ----

#endif
