// SPDX-License-Identifier: LGPL-2.1-or-later
#include "audiolisting_p.h"

#include <QStringList>

namespace BrivonPrivate {

namespace {

    enum SinkParseState { BeforeFirstSink = 0, SinkTopLevel = 2, InProperties = 3, InPorts = 4 };

    QString stripQuotesAndBrackets(const QString &text)
    {
        QString value = text.trimmed();
        value.remove(QLatin1Char('<'));
        value.remove(QLatin1Char('>'));
        value.remove(QLatin1Char('"'));
        return value.trimmed();
    }

    void splitAt(const QString &line, int separator, QString *key, QString *value)
    {
        *key = line.left(separator).trimmed();
        key->remove(QLatin1Char('<'));
        key->remove(QLatin1Char('>'));
        *value = stripQuotesAndBrackets(line.mid(separator + 1));
    }

    void appendByState(
        AudioDvice_PacmdSink &sink, int state, const QString &key, const QString &value)
    {
        switch (state) {
        case SinkTopLevel:
            sink.attributes[key].append(value);
            break;
        case InProperties:
            sink.properties[key].append(value);
            break;
        case InPorts:
            sink.ports[key].append(value);
            break;
        default:
            break;
        }
    }

    QString firstValue(const QMap<QString, QStringList> &map, const QString &key)
    {
        const QStringList values = map.value(key);
        return values.isEmpty() ? QString() : values.first();
    }

    // Removes the text up to and including the first blank (the whole text stays when there
    // is none) and trims the rest.
    QString dropFirstWord(const QString &text)
    {
        return text.mid(text.indexOf(QLatin1Char(' ')) + 1).trimmed();
    }

} // namespace

QList<AudioDvice_PacmdSink> parsePacmdSinks(const QString &text)
{
    QList<AudioDvice_PacmdSink> sinks;
    AudioDvice_PacmdSink current;
    QString key;
    QString value;
    int state = BeforeFirstSink;

    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        const int colon = line.indexOf(QLatin1Char(':'));
        const int equals = line.indexOf(QLatin1Char('='));
        if (colon < 0 && state == BeforeFirstSink)
            continue;
        if (colon < 0 && equals < 0) {
            // A continuation of the previous key, such as the balance line below "volume".
            value = stripQuotesAndBrackets(line);
            appendByState(current, state, key, value);
            continue;
        }
        splitAt(line, colon >= 0 ? colon : equals, &key, &value);

        const QString lowerKey = key.toLower();
        if (lowerKey == QLatin1String("index") || lowerKey == QLatin1String("* index")) {
            if (!current.attributes.isEmpty())
                sinks.append(current);
            current = AudioDvice_PacmdSink();
            current.index = value.toInt(nullptr, 10);
            current.isDefault = key.contains(QLatin1Char('*'));
            state = SinkTopLevel;
        } else if (lowerKey == QLatin1String("properties")) {
            // Also a port's own properties block: the port lines after it then land in
            // properties until "active port"; callers see the sink listed that way.
            state = InProperties;
        } else if (lowerKey == QLatin1String("ports")) {
            state = InPorts;
        } else if (lowerKey == QLatin1String("active port")) {
            current.attributes[key].append(value);
            state = SinkTopLevel;
        } else {
            appendByState(current, state, key, value);
        }
    }
    if (!current.attributes.isEmpty())
        sinks.append(current);
    return sinks;
}

QList<AudioDevice> audioDevicesFromSinks(const QList<AudioDvice_PacmdSink> &sinks)
{
    QList<AudioDevice> devices;
    for (const AudioDvice_PacmdSink &sink : sinks) {
        AudioDevice device;
        if (!sink.properties.value(QStringLiteral("alsa.card")).isEmpty())
            device.cardIndex
                = firstValue(sink.properties, QStringLiteral("alsa.card")).toInt(nullptr, 10);
        if (!sink.properties.value(QStringLiteral("alsa.card_name")).isEmpty())
            device.cardName = firstValue(sink.properties, QStringLiteral("alsa.card_name"));
        if (!sink.properties.value(QStringLiteral("alsa.device")).isEmpty())
            device.deviceIndex
                = firstValue(sink.properties, QStringLiteral("alsa.device")).toInt(nullptr, 10);

        const QStringList activePort = sink.attributes.value(QStringLiteral("active port"));
        if (!activePort.isEmpty()) {
            const QStringList description
                = sink.ports.value(stripQuotesAndBrackets(activePort.first()));
            if (!description.isEmpty())
                device.deviceName = description.first().section(QLatin1Char('('), 0, 0).trimmed();
        }
        devices.append(device);
    }
    return devices;
}

QList<AudioDevice> parseArecordDevices(const QString &text)
{
    QList<AudioDevice> devices;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        if (!line.contains(QLatin1Char(',')) || !line.contains(QLatin1Char(':')))
            continue;
        AudioDevice device;
        QString rest = dropFirstWord(line);
        device.cardIndex = rest.section(QLatin1Char(':'), 0, 0).toInt(nullptr, 10);
        rest = rest.section(QLatin1Char(':'), 1).trimmed();
        device.cardName = rest.section(QLatin1Char(','), 0, 0);
        rest = dropFirstWord(rest.section(QLatin1Char(','), 1).trimmed());
        device.deviceIndex = rest.section(QLatin1Char(':'), 0, 0).toInt(nullptr, 10);
        device.deviceName = rest.section(QLatin1Char(':'), 1).trimmed();
        devices.append(device);
    }
    return devices;
}

} // namespace BrivonPrivate
