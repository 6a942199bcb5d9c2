// SPDX-License-Identifier: LGPL-2.1-or-later
// Child process for the window-move tests: asks the window manager to move a fresh
// window to 123,456 on whatever platform QT_QPA_PLATFORM selects, then prints the
// platform name and the native window id (0 when no native window was made).
#include "DesktopOperation.h"

#include <QApplication>
#include <QTextStream>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(200, 100);
    DesktopOperation::moveWidgetByX11(&window, QPoint(123, 456));
    const bool created = window.testAttribute(Qt::WA_WState_Created);
    QTextStream(stdout) << QGuiApplication::platformName() << ' '
                        << (created ? window.winId() : WId(0)) << '\n';
    return 0;
}
