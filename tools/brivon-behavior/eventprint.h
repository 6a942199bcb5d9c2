// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef BRIVON_BEHAVIOR_EVENTPRINT_H
#define BRIVON_BEHAVIOR_EVENTPRINT_H

#include <QByteArray>
#include <QString>
#include <QStringList>

// How the events command shows each event file it is given: its path, its path
// and content, or one JSON Lines record. A live feed writes each record in one
// write as soon as it is made, so that its reader gets whole lines at once; a
// listing collects them into larger writes.
class EventPrinter
{
public:
    enum class Form { Paths, Print, Json };
    enum class Result {
        Shown,
        NotSelected, // another name than --name asks for
        Vanished, // removed meanwhile
        LeftOut, // named on standard error
        NotJson, // named on standard error; a writer may still be writing it
        OutputFailed,
    };

    EventPrinter(Form form, const QStringList &names, qint64 maxEventBytes, bool live);

    // Writes what a listing collected; false when standard output failed.
    bool finish();

    // Shows the event file `name` of the day directory dayFd, whose path is dayPath.
    Result show(int dayFd, const QString &dayPath, const QByteArray &name);

    // Whether a file was left out so far (the command's status is then 1).
    bool leftOut() const { return m_leftOut; }

private:
    Form m_form;
    QStringList m_names;
    qint64 m_maxEventBytes;
    bool m_live;
    QByteArray m_collected;
    bool m_leftOut = false;
};

#endif
