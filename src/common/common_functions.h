#ifndef BRIVON_COMMON_FUNCTIONS_H
#define BRIVON_COMMON_FUNCTIONS_H

#include "brivon_usr_behavior_export.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

// ---- string, date, number, encoding and line-file helpers [text-helpers] ----
// Pads text at the front with pad (a Latin-1 code) up to length code units.
BRIVON_USR_BEHAVIOR_EXPORT QString prependChar(QString text, char pad, int length);
// True for a dotted IPv4 address of four decimal parts 0..255 (leading zeros allowed).
BRIVON_USR_BEHAVIOR_EXPORT bool isValidIp(char const *ip);
// year-MM-dd, the year unpadded; a null date gives 0-00-00.
BRIVON_USR_BEHAVIOR_EXPORT QString qDateToString(QDate date);
// Reads year-month-day into *date; false (and a null date) when it is no valid date.
BRIVON_USR_BEHAVIOR_EXPORT bool stringToQDate(QString text, QDate *date);
BRIVON_USR_BEHAVIOR_EXPORT QString datetimeString(QDateTime dateTime, QString format);
// What follows the last occurrence of separator; the whole text when there is none.
BRIVON_USR_BEHAVIOR_EXPORT QString rightStringCutByString(QString text, QString separator);
// The leading ASCII digits of the text.
BRIVON_USR_BEHAVIOR_EXPORT QString leftNumberString(QString text);
BRIVON_USR_BEHAVIOR_EXPORT QString encode_base64(QString const &text);
BRIVON_USR_BEHAVIOR_EXPORT QString decode_base64(QString const &base64);
// A byte count with unit, such as 117.75MB (the digits after the point are the
// leading digits of the remainder in the next smaller unit).
BRIVON_USR_BEHAVIOR_EXPORT QString readableFilesize(unsigned long long size);

// Line-oriented text files; paths are used as given, text in the locale's encoding.
// The trimmed non-empty lines of a file that start with none of the prefixes.
BRIVON_USR_BEHAVIOR_EXPORT QStringList fileLineStringList(QString path, QStringList skipPrefixes);
BRIVON_USR_BEHAVIOR_EXPORT void createNewFile(QString path);
BRIVON_USR_BEHAVIOR_EXPORT void appendToFile(QString path, QString text);
// The whole file, or a null string when it cannot be read.
BRIVON_USR_BEHAVIOR_EXPORT QString fileString(QString path);
// The value of the first line "key <separator> value" that is not a comment, or a null string.
BRIVON_USR_BEHAVIOR_EXPORT QString getValueOfKeyFromFileLines(QString path, QString key,
                                                              QString separator,
                                                              QString commentMarker,
                                                              Qt::CaseSensitivity keyCase);
// Replaces the file's content with the text; unlike FileUtils::writeText the path is
// not resolved, the locale's encoding is used and the mode is left alone.
BRIVON_USR_BEHAVIOR_EXPORT bool writeText(QString const &path, QString const &text);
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
