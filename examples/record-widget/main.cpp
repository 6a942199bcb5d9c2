// SPDX-License-Identifier: LGPL-2.1-or-later
// A widget program that records what its user does: one event when it starts,
// one per click on its button, one when its window closes.
//
//     example-record-widget                 an ordinary window
//     example-record-widget --unattended    clicks three times, then closes
//
// The events land in ~/.halvora/brivon-clUsrBhv/<day>/; list them with
// `brivon-behavior events --print`.

#include <UserBehaviorManager.h>

#include <QApplication>
#include <QAtomicInt>
#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

namespace {

// Events pushed and not yet destroyed. The recorder destroys an event once it has
// written it, so this falls to 0 when everything pushed is on disk.
QAtomicInt g_eventsInFlight;

class WidgetEvent : public UsrBehv_Event
{
public:
    WidgetEvent(const QString &name, const QJsonObject &fields) : m_fields(fields)
    {
        m_eventName = name;
        m_eventTime = QDateTime::currentDateTime().toString(Qt::ISODateWithMs);
        g_eventsInFlight.ref();
    }
    ~WidgetEvent() override { g_eventsInFlight.deref(); }

    QJsonObject toJsonObject() const override
    {
        return { { QStringLiteral("name"), m_eventName }, { QStringLiteral("time"), m_eventTime },
            { QStringLiteral("program"), QStringLiteral("example-record-widget") },
            { QStringLiteral("fields"), m_fields } };
    }

    bool fromJsonObject(const QJsonObject &object) override
    {
        m_eventName = object.value(QStringLiteral("name")).toString();
        m_eventTime = object.value(QStringLiteral("time")).toString();
        m_fields = object.value(QStringLiteral("fields")).toObject();
        return !m_eventName.isEmpty();
    }

private:
    QJsonObject m_fields;
};

void record(const QString &name, const QJsonObject &fields = QJsonObject())
{
    // The recorder takes the event and deletes it after writing it.
    UserBehaviorManager::getInstance()->getInterface()->pushEvent(new WidgetEvent(name, fields));
}

// At exit the recorder writes the event in hand and drops the ones still queued,
// so the program waits until what it pushed has been written.
bool finishRecording(int timeLimitMs)
{
    QElapsedTimer clock;
    clock.start();
    while (g_eventsInFlight.loadAcquire() > 0) {
        if (clock.elapsed() > timeLimitMs)
            return false;
        QThread::msleep(5);
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const bool unattended = app.arguments().contains(QStringLiteral("--unattended"));

    record(QStringLiteral("started"));

    QWidget window;
    window.setWindowTitle(QStringLiteral("Recording example"));
    auto *layout = new QVBoxLayout(&window);
    auto *label = new QLabel(QStringLiteral("No clicks yet"));
    auto *button = new QPushButton(QStringLiteral("Click me"));
    layout->addWidget(label);
    layout->addWidget(button);
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&]() {
        ++clicks;
        label->setText(QStringLiteral("%1 clicks recorded").arg(clicks));
        record(QStringLiteral("clicked"), { { QStringLiteral("count"), clicks } });
    });
    QObject::connect(&app, &QApplication::aboutToQuit, [&]() {
        record(QStringLiteral("closed"), { { QStringLiteral("clicks"), clicks } });
    });
    window.show();

    if (unattended) {
        QTimer::singleShot(100, [&]() {
            for (int i = 0; i < 3; ++i)
                button->click();
            window.close();
        });
    }
    const int status = app.exec();
    return finishRecording(30 * 1000) ? status : 1;
}
