// SPDX-License-Identifier: LGPL-2.1-or-later
#include "eventprint.h"

#include "cli.h"
#include "eventselect.h"
#include "store.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

const int g_listingChunk = 64 * 1024;

} // namespace

EventPrinter::EventPrinter(Form form, const QStringList &names, qint64 maxEventBytes, bool live)
    : m_form(form), m_names(names), m_maxEventBytes(maxEventBytes), m_live(live)
{ }

bool EventPrinter::finish()
{
    const bool written = m_collected.isEmpty() || Cli::writeRaw(m_collected);
    m_collected.clear();
    return written;
}

EventPrinter::Result EventPrinter::show(int dayFd, const QString &dayPath, const QByteArray &name)
{
    const QString path = dayPath + QLatin1Char('/') + QString::fromLatin1(name);
    const bool needJson = m_form == Form::Json || !m_names.isEmpty();
    const Store::EventFile file
        = Store::readEvent(dayFd, name, m_maxEventBytes, needJson || m_form == Form::Print);
    if (file.outcome == Store::Outcome::Vanished)
        return Result::Vanished;
    if (file.outcome == Store::Outcome::Refused) {
        Cli::message(QStringLiteral("%1: %2, left out").arg(path, file.reason));
        m_leftOut = true;
        return Result::LeftOut;
    }
    QJsonObject event;
    if (needJson) {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(file.bytes, &error);
        if (error.error != QJsonParseError::NoError || !document.isObject()) {
            Cli::message(QStringLiteral("%1: not a JSON event, left out").arg(path));
            m_leftOut = true;
            return Result::NotJson;
        }
        event = document.object();
    }
    if (!EventSelect::nameMatches(event, m_names))
        return Result::NotSelected;
    QByteArray record;
    switch (m_form) {
    case Form::Json:
        record = EventSelect::jsonLine(path, event);
        break;
    case Form::Print:
        record = QFile::encodeName(path) + '\n' + file.bytes;
        break;
    case Form::Paths:
        record = QFile::encodeName(path) + '\n';
        break;
    }
    if (m_live)
        return Cli::writeRaw(record) ? Result::Shown : Result::OutputFailed;
    m_collected += record;
    if (m_collected.size() >= g_listingChunk && !finish())
        return Result::OutputFailed;
    return Result::Shown;
}
