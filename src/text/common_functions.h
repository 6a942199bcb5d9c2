// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef BRIVON_COMMON_FUNCTIONS_H
#define BRIVON_COMMON_FUNCTIONS_H

/**
 * \file common_functions.h
 * String, date, number, encoding and line-file helpers, and the product's
 * standard dialogs.
 */

#include "brivon_usr_behavior_export.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

// ---- string, date, number, encoding and line-file helpers ----
/**
 * Pads text at the front up to a length; longer text is not cut.
 * \param text the text.
 * \param pad the pad character, a Latin-1 code.
 * \param length the length wanted, in UTF-16 code units; 0 or less never pads.
 * \return the padded text, such as "007" for "7", '0' and 3.
 */
BRIVON_USR_BEHAVIOR_EXPORT QString prependChar(QString text, char pad, int length);
/**
 * \param ip a NUL-terminated byte string.
 * \return true for a dotted IPv4 address of four decimal parts 0..255 (leading
 *         zeros allowed, no blanks).
 */
BRIVON_USR_BEHAVIOR_EXPORT bool isValidIp(char const *ip);
/**
 * \param date the date.
 * \return year-MM-dd, the year unpadded ("999-01-02"); a null date gives "0-00-00".
 */
BRIVON_USR_BEHAVIOR_EXPORT QString qDateToString(QDate date);
/**
 * Reads year-month-day (fields after a third "-" are ignored).
 * \param text the text, such as "2021-3-7".
 * \param date where the date goes; must not be null.
 * \return true for a valid date; false, with a null date stored, otherwise.
 */
BRIVON_USR_BEHAVIOR_EXPORT bool stringToQDate(QString text, QDate *date);
/**
 * \param dateTime the date and time.
 * \param format a QDateTime::toString() format, such as "yyyy-MM-dd hh:mm".
 * \return the formatted text.
 */
BRIVON_USR_BEHAVIOR_EXPORT QString datetimeString(QDateTime dateTime, QString format);
/**
 * \param text the text.
 * \param separator the separator, compared case-sensitively.
 * \return what follows the last occurrence of separator ("c" of "a/b/c"); the
 *         whole text when there is none.
 */
BRIVON_USR_BEHAVIOR_EXPORT QString rightStringCutByString(QString text, QString separator);
/**
 * \param text the text.
 * \return its leading ASCII digits ("12" of "12.5"); empty when it begins otherwise.
 */
BRIVON_USR_BEHAVIOR_EXPORT QString leftNumberString(QString text);
/**
 * \param text the text.
 * \return the standard Base64 (RFC 4648, with padding, no line breaks) of its UTF-8 bytes.
 */
BRIVON_USR_BEHAVIOR_EXPORT QString encode_base64(QString const &text);
/**
 * Decodes leniently: characters outside the Base64 alphabet (blanks, line
 * breaks, padding) are skipped; no error is reported.
 * \param base64 the Base64 text.
 * \return the decoded bytes as UTF-8 text, cut at the first zero byte.
 */
BRIVON_USR_BEHAVIOR_EXPORT QString decode_base64(QString const &base64);
/**
 * A byte count with unit (B, KB, MB, GB, TB, PB; 1024 apart).
 * \param size the count of bytes.
 * \return the whole units, then "." and the first two digits of the remainder in
 *         the next smaller unit when there is one (not a decimal fraction: 1536
 *         bytes give "1.51KB"), then the unit, such as "117.75MB".
 */
BRIVON_USR_BEHAVIOR_EXPORT QString readableFilesize(unsigned long long size);

// Line-oriented text files; paths are used as given, text in the locale's encoding.
/**
 * The significant lines of a file.
 * \param path the file.
 * \param skipPrefixes lines that start with one of these are left out (an empty
 *        prefix leaves out every line).
 * \return the trimmed non-empty lines that start with none of the prefixes;
 *         empty for a missing file.
 */
BRIVON_USR_BEHAVIOR_EXPORT QStringList fileLineStringList(QString path, QStringList skipPrefixes);
/**
 * Creates an empty file, or empties an existing one; failures are not reported.
 * \param path the file.
 */
BRIVON_USR_BEHAVIOR_EXPORT void createNewFile(QString path);
/**
 * Appends the text and a line feed to a file, creating it when missing;
 * failures are not reported.
 * \param path the file.
 * \param text the text.
 */
BRIVON_USR_BEHAVIOR_EXPORT void appendToFile(QString path, QString text);
/**
 * \param path the file.
 * \return the whole file (carriage returns dropped), or a null string when it
 *         is missing or cannot be read.
 */
BRIVON_USR_BEHAVIOR_EXPORT QString fileString(QString path);
/**
 * Finds the value of a key in a file of "key <separator> value" lines, such as
 * ~/.config/user-dirs.dirs.
 * \param path the file.
 * \param key the key, trimmed before comparing.
 * \param separator the separator, such as "=".
 * \param commentMarker lines starting with it are skipped, such as "#".
 * \param keyCase whether the key compares case-sensitively.
 * \return the trimmed text after the first separator of the first matching line,
 *         quotes kept; a null string when no line matches or the file is missing.
 */
BRIVON_USR_BEHAVIOR_EXPORT QString getValueOfKeyFromFileLines(QString path, QString key,
    QString separator, QString commentMarker, Qt::CaseSensitivity keyCase);
/**
 * Replaces the file's content with the text; unlike FileUtils::writeText() the
 * path is not resolved, the locale's encoding is used, no directory is made and
 * the mode is left alone.
 * \param path the file.
 * \param text the text, written without an added line end.
 * \return true when the file could be opened for writing.
 */
BRIVON_USR_BEHAVIOR_EXPORT bool writeText(QString const &path, QString const &text);

// ---- dialog helpers ----
#include <QFileDialog>
#include <QLineEdit>

class QWidget;

// The product's standard modal dialogs. Fixed texts are translated in the context
// "QObject". Message boxes and the text input are centred on the screen under the
// mouse pointer. GUI thread of a widget application only.

/**
 * Shows a modal warning box titled "Warning" with one button reading "Yes",
 * and blocks until it is closed.
 * \param parent the parent widget, or null.
 * \param text the message.
 * \param stayOnTop whether the box stays above other windows.
 */
BRIVON_USR_BEHAVIOR_EXPORT void myWarningDialog(
    QWidget *parent, const QString &text, bool stayOnTop = false);
/**
 * Shows a modal error box titled "Error" with one button reading "Yes", and
 * blocks until it is closed.
 * \param parent the parent widget, or null.
 * \param text the message.
 * \param stayOnTop whether the box stays above other windows.
 */
BRIVON_USR_BEHAVIOR_EXPORT void myErrorDialog(
    QWidget *parent, const QString &text, bool stayOnTop = false);
/**
 * Shows a modal information box titled "Hint" with one button reading "Yes",
 * and blocks until it is closed.
 * \param parent the parent widget, or null.
 * \param text the message.
 * \param stayOnTop whether the box stays above other windows.
 */
BRIVON_USR_BEHAVIOR_EXPORT void myInfoDialog(
    QWidget *parent, const QString &text, bool stayOnTop = false);

/**
 * Asks a Yes/No question in a modal box titled "Hint", No being the default
 * and the escape answer; blocks until answered.
 * \param parent the parent widget, or null.
 * \param text the question.
 * \return QMessageBox::Yes (16384) or QMessageBox::No (65536, also for Return,
 *         Escape or the close button).
 */
BRIVON_USR_BEHAVIOR_EXPORT int myQuestionDialog(QWidget *parent, const QString &text);

/**
 * A modal directory chooser (buttons "Open" and "Cacel"); blocks until closed.
 * \param parent the parent widget, or null.
 * \param title the window title.
 * \param directory the start directory; empty means the home directory.
 * \param options file dialog options; only directories are shown whatever they say.
 * \return the chosen directory's local path, or a null string when cancelled.
 */
BRIVON_USR_BEHAVIOR_EXPORT QString myGetExistingDirectory(QWidget *parent, const QString &title,
    const QString &directory, QFileDialog::Options options = QFileDialog::ShowDirsOnly);

/**
 * A modal chooser for one existing file (buttons "Open" and "Cacel"); blocks until closed.
 * \param parent the parent widget, or null.
 * \param title the window title.
 * \param directory the start directory; empty means the home directory.
 * \param filter name filters, several separated by ";;", such as "Images (*.png)".
 * \param selectedFilter when not null, receives the selected filter, whether or
 *        not the dialog was accepted.
 * \param options file dialog options.
 * \return the chosen file's local path, or a null string when cancelled.
 */
BRIVON_USR_BEHAVIOR_EXPORT QString myGetOpenFileName(QWidget *parent, const QString &title,
    const QString &directory, const QString &filter = QString(), QString *selectedFilter = nullptr,
    QFileDialog::Options options = QFileDialog::Options());

/**
 * A modal one-line text input (buttons "Ok" and "Cacel"), centred on the screen
 * under the pointer; blocks until closed.
 * \param parent the parent widget, or null.
 * \param title the window title.
 * \param label the text above the input.
 * \param echo how the input shows, such as QLineEdit::Password.
 * \param text the initial text.
 * \param ok when not null, receives whether the dialog was accepted.
 * \param flags window flags added to the dialog's own (the help button is removed).
 * \param inputMethodHints input-method hints for the dialog, such as Qt::ImhDigitsOnly.
 * \return the entered text, or a null string when cancelled.
 */
BRIVON_USR_BEHAVIOR_EXPORT QString myInputDialogGetText(QWidget *parent, const QString &title,
    const QString &label, QLineEdit::EchoMode echo = QLineEdit::Normal,
    const QString &text = QString(), bool *ok = nullptr, Qt::WindowFlags flags = Qt::WindowFlags(),
    Qt::InputMethodHints inputMethodHints = Qt::ImhNone);

#endif
