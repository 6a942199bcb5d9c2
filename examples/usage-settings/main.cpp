// SPDX-License-Identifier: LGPL-2.1-or-later
// A program's settings dialog with the library's usage-data page as one of its
// tabs, beside a page of the program's own.
//
//     example-usage-settings                 the dialog, until it is closed
//     example-usage-settings --unattended    shows it, prints its tabs, closes it
//
// The page loads the library's catalogue for the user's language the way any
// host does (see the README's Translations section).

#include <UsageDataWidget.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLocale>
#include <QTabWidget>
#include <QTextStream>
#include <QTimer>
#include <QTranslator>
#include <QVBoxLayout>

namespace {

void loadBrivonTranslation(QCoreApplication &app)
{
    auto *translator = new QTranslator(&app);
    if (translator->load(QLocale(), QStringLiteral("brivon-usr-behavior"), QStringLiteral("_"),
            QStringLiteral("/usr/share/brivon-usr-behavior/translations")))
        QCoreApplication::installTranslator(translator);
}

class SettingsDialog : public QDialog
{
public:
    SettingsDialog()
    {
        setWindowTitle(QStringLiteral("Example settings"));
        auto *tabs = new QTabWidget;
        auto *general = new QWidget;
        auto *generalLayout = new QVBoxLayout(general);
        generalLayout->addWidget(new QCheckBox(QStringLiteral("Open the last file at start")));
        generalLayout->addStretch();
        tabs->addTab(general, QStringLiteral("General"));
        // The library's page, as any other widget: it reads the store in the
        // background and writes only what the person changes on it.
        m_usage = new UsageDataWidget;
        tabs->addTab(m_usage, QStringLiteral("Privacy"));
        tabs->setCurrentWidget(m_usage);
        auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(tabs);
        layout->addWidget(buttons);
        resize(820, 640);
        m_tabs = tabs;
    }

    QTabWidget *tabs() const { return m_tabs; }
    UsageDataWidget *usagePage() const { return m_usage; }

private:
    QTabWidget *m_tabs = nullptr;
    UsageDataWidget *m_usage = nullptr;
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    loadBrivonTranslation(app);
    const bool unattended = app.arguments().contains(QStringLiteral("--unattended"));

    SettingsDialog dialog;
    dialog.show();
    if (unattended) {
        QTimer::singleShot(1500, &dialog, [&dialog] {
            QTextStream out(stdout);
            out << "dialog: " << dialog.windowTitle() << '\n';
            for (int i = 0; i < dialog.tabs()->count(); ++i)
                out << "tab: " << dialog.tabs()->tabText(i) << '\n';
            const QTabWidget *inner = dialog.usagePage()->findChild<QTabWidget *>();
            for (int i = 0; inner && i < inner->count(); ++i)
                out << "usage tab: " << inner->tabText(i) << '\n';
            out.flush();
            dialog.reject();
        });
    }
    dialog.exec();
    return 0;
}
