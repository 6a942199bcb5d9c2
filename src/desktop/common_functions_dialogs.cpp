// SPDX-License-Identifier: LGPL-2.1-or-later
#include "common_functions.h"

#include "DesktopOperation.h"

#include <QAbstractButton>
#include <QDir>
#include <QInputDialog>
#include <QMessageBox>
#include <QUrl>

namespace {

void showOneButtonBox(QWidget *parent, const QString &title, const QString &text,
    QMessageBox::Icon icon, bool stayOnTop)
{
    QMessageBox box(parent);
    box.setWindowTitle(title);
    box.setText(text);
    box.setStandardButtons(QMessageBox::Ok);
    // Every program of the product labels the single button "Yes".
    box.button(QMessageBox::Ok)->setText(QObject::tr("Yes"));
    box.setIcon(icon);
    box.adjustSize();
    box.setWindowFlag(Qt::WindowStaysOnTopHint, stayOnTop);
    DesktopOperation::moveWidgetToScreenCenter(&box);
    box.exec();
}

// Title and start directory, the same for both file choosers.
void prepareFileDialog(QFileDialog &dialog, const QString &title, const QString &directory)
{
    dialog.setWindowTitle(title);
    dialog.setDirectory(directory.isEmpty() ? QDir::homePath() : directory);
}

void labelFileDialogButtons(QFileDialog &dialog)
{
    dialog.setLabelText(QFileDialog::Accept, QObject::tr("Open"));
    // The catalogues of the product's programs carry this source text as it stands.
    dialog.setLabelText(QFileDialog::Reject, QObject::tr("Cacel"));
}

QString firstSelectedLocalPath(const QFileDialog &dialog)
{
    const QList<QUrl> urls = dialog.selectedUrls();
    if (urls.isEmpty())
        return QString();
    return urls.first().toLocalFile();
}

} // namespace

void myWarningDialog(QWidget *parent, const QString &text, bool stayOnTop)
{
    showOneButtonBox(parent, QObject::tr("Warning"), text, QMessageBox::Warning, stayOnTop);
}

void myErrorDialog(QWidget *parent, const QString &text, bool stayOnTop)
{
    showOneButtonBox(parent, QObject::tr("Error"), text, QMessageBox::Critical, stayOnTop);
}

void myInfoDialog(QWidget *parent, const QString &text, bool stayOnTop)
{
    showOneButtonBox(parent, QObject::tr("Hint"), text, QMessageBox::Information, stayOnTop);
}

int myQuestionDialog(QWidget *parent, const QString &text)
{
    QMessageBox box(parent);
    box.setWindowTitle(QObject::tr("Hint"));
    box.setText(text);
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(QMessageBox::No);
    box.button(QMessageBox::Yes)->setText(QObject::tr("Yes"));
    box.button(QMessageBox::No)->setText(QObject::tr("No"));
    box.setIcon(QMessageBox::Question);
    box.adjustSize();
    DesktopOperation::moveWidgetToScreenCenter(&box);
    // No is the box's only button with the No role, so Escape and the close button
    // answer No as well.
    return box.exec();
}

QString myGetExistingDirectory(
    QWidget *parent, const QString &title, const QString &directory, QFileDialog::Options options)
{
    QFileDialog dialog(parent, QString(), QString(), QString());
    // Qt 5 keeps the directories-only mode under a deprecated name; it also sets
    // the option that shows directories only.
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    dialog.setFileMode(QFileDialog::DirectoryOnly);
    QT_WARNING_POP
    prepareFileDialog(dialog, title, directory);
    dialog.setOptions(options | QFileDialog::ShowDirsOnly);
    labelFileDialogButtons(dialog);
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    return firstSelectedLocalPath(dialog);
}

QString myGetOpenFileName(QWidget *parent, const QString &title, const QString &directory,
    const QString &filter, QString *selectedFilter, QFileDialog::Options options)
{
    QFileDialog dialog(parent, QString(), QString(), QString());
    dialog.setFileMode(QFileDialog::ExistingFile);
    prepareFileDialog(dialog, title, directory);
    dialog.setNameFilter(filter);
    dialog.setOptions(options);
    labelFileDialogButtons(dialog);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    if (selectedFilter)
        *selectedFilter = dialog.selectedNameFilter();
    if (!accepted)
        return QString();
    return firstSelectedLocalPath(dialog);
}

QString myInputDialogGetText(QWidget *parent, const QString &title, const QString &label,
    QLineEdit::EchoMode echo, const QString &text, bool *ok, Qt::WindowFlags flags,
    Qt::InputMethodHints inputMethodHints)
{
    QInputDialog dialog(parent, Qt::WindowFlags());
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setWindowTitle(title);
    dialog.setLabelText(label);
    dialog.setTextValue(text);
    dialog.setTextEchoMode(echo);
    dialog.setInputMethodHints(inputMethodHints);
    dialog.setWindowFlags((dialog.windowFlags() | flags) & ~Qt::WindowContextHelpButtonHint);
    dialog.setOkButtonText(QObject::tr("Ok"));
    dialog.setCancelButtonText(QObject::tr("Cacel"));
    dialog.adjustSize();
    DesktopOperation::moveWidgetToScreenCenter(&dialog);
    if (dialog.exec() == QDialog::Accepted) {
        if (ok)
            *ok = true;
        return dialog.textValue();
    }
    if (ok)
        *ok = false;
    return QString();
}
