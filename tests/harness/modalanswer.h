// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef BRIVON_TEST_MODALANSWER_H
#define BRIVON_TEST_MODALANSWER_H

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPoint>
#include <QScreen>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace BrivonTest {

// Runs action, from inside the dialog's own event loop, on the first modal widget
// that becomes visible after this call. The action must close the dialog.
inline void whenModal(std::function<void(QWidget *)> action)
{
    QTimer *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, action]() {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        action(modal);
    });
    timer->start();
}

// Where a widget of its current size lands when centred in the available area of the
// screen under the mouse pointer (the primary screen when none holds it).
inline QPoint screenCentreFor(const QWidget *widget)
{
    QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect area = screen->availableGeometry();
    return QPoint(area.left() + (area.width() - widget->width()) / 2,
        area.top() + (area.height() - widget->height()) / 2);
}

// While it lives, answers every modal dialog that is shown, one after the other:
// the n-th dialog gets the button whose text is answers[n] clicked (closed when
// there is no such entry or button), after what it showed has been noted.
class ModalAnswerer
{
public:
    struct Seen
    {
        QString className;
        QString title;
        QString text;
        QStringList buttons;
    };

    explicit ModalAnswerer(const QStringList &answers) : m_answers(answers)
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this]() { answerVisible(); });
        m_timer.start();
    }

    QList<Seen> seen;

private:
    void answerVisible()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        Seen s;
        s.className = QString::fromLatin1(modal->metaObject()->className());
        s.title = modal->windowTitle();
        if (QMessageBox *box = qobject_cast<QMessageBox *>(modal))
            s.text = box->text();
        QAbstractButton *chosen = nullptr;
        const QString answer = m_answers.value(seen.size());
        for (QAbstractButton *b : modal->findChildren<QAbstractButton *>()) {
            if (!b->isVisible())
                continue;
            s.buttons.append(b->text());
            if (!chosen && !answer.isEmpty() && b->text() == answer)
                chosen = b;
        }
        seen.append(s);
        if (chosen)
            chosen->click();
        if (modal->isVisible())
            modal->close();
    }

    QStringList m_answers;
    QTimer m_timer;
};

} // namespace BrivonTest

#endif
