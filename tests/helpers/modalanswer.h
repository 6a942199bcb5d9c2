#ifndef BRIVON_TEST_MODALANSWER_H
#define BRIVON_TEST_MODALANSWER_H

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QPoint>
#include <QScreen>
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

} // namespace BrivonTest

#endif
