// SPDX-License-Identifier: LGPL-2.1-or-later
#include "common_functions.h"
#include "quietfile_p.h"

#include <QByteArray>
#include <QFile>
#include <QTextStream>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using BrivonPrivate::openNamed;

QString prependChar(QString text, char pad, int length)
{
    if (text.size() >= length)
        return text;
    return text.prepend(QString(length - text.size(), QChar::fromLatin1(pad)));
}

bool isValidIp(char const *ip)
{
    if (!ip)
        return false;
    const size_t length = std::strlen(ip);
    if (length < 7 || length > 15)
        return false;
    int dots = 0;
    for (const char *c = ip; *c; ++c) {
        if (*c == '.')
            ++dots;
    }
    if (dots != 3)
        return false;
    // An empty part stops the scan and leaves it and the later parts empty.
    char parts[4][20] = {};
    std::sscanf(ip, "%19[^.].%19[^.].%19[^.].%19[^.]", parts[0], parts[1], parts[2], parts[3]);
    for (const char *part : parts) {
        if (std::strtol(part, nullptr, 10) > 255)
            return false;
        const size_t partLength = std::strlen(part);
        if (partLength < 1 || partLength > 3)
            return false;
        for (const char *c = part; *c; ++c) {
            if (*c < '0' || *c > '9')
                return false;
        }
    }
    return true;
}

QString qDateToString(QDate date)
{
    // An invalid date reads as year, month and day 0.
    return QStringLiteral("%1-%2-%3")
        .arg(date.year())
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

bool stringToQDate(QString text, QDate *date)
{
    if (!date)
        return false;
    const QStringList fields = text.split(QLatin1Char('-'));
    int values[3] = { 0, 0, 0 };
    for (int i = 0; i < 3 && i < fields.size(); ++i)
        values[i] = fields.at(i).toInt(nullptr, 10);
    return date->setDate(values[0], values[1], values[2]);
}

QString datetimeString(QDateTime dateTime, QString format)
{
    return dateTime.toString(format);
}

QString rightStringCutByString(QString text, QString separator)
{
    const int at = text.lastIndexOf(separator, -1, Qt::CaseSensitive);
    if (at < 0)
        return text;
    return text.mid(at + separator.size());
}

QString leftNumberString(QString text)
{
    int end = 0;
    while (
        end < text.size() && text.at(end) >= QLatin1Char('0') && text.at(end) <= QLatin1Char('9'))
        ++end;
    return text.left(end);
}

QString encode_base64(QString const &text)
{
    return QString::fromLatin1(text.toUtf8().toBase64());
}

QString decode_base64(QString const &base64)
{
    // The text travels as a NUL-terminated byte string, and so does the decoded result.
    QByteArray bytes = base64.toUtf8();
    const int nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    const QByteArray decoded = QByteArray::fromBase64(bytes);
    return QString::fromUtf8(decoded.constData());
}

QString readableFilesize(unsigned long long size)
{
    static const char *const units[] = { "B", "KB", "MB", "GB", "TB", "PB" };
    double value = static_cast<double>(size);
    long long remainder = 0;
    int unit = 0;
    if (value >= 1024.0) {
        while (unit < 5) {
            // Only the last division's remainder is shown, and that value is always far
            // below 2^63; larger ones are not converted, as the conversion would overflow.
            remainder = value < 9223372036854775808.0 ? static_cast<long long>(value) % 1024 : 0;
            value *= 0.0009765625;
            ++unit;
            if (value < 1024.0)
                break;
        }
    }
    QString result = QString::number(std::floor(value), 'g', 6);
    // The digits after the point are the leading digits of the remainder (0..1023),
    // not a decimal fraction: callers show 1536 bytes as 1.51KB.
    if (remainder > 0)
        result += QLatin1Char('.') + QString::number(remainder).left(2);
    return result + QLatin1String(units[unit]);
}

QStringList fileLineStringList(QString path, QStringList skipPrefixes)
{
    QStringList lines;
    if (!QFile::exists(path))
        return lines;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return lines;
    for (;;) {
        const QByteArray raw = file.readLine();
        if (raw.isEmpty())
            break;
        const QString line = QString::fromLocal8Bit(raw.constData()).trimmed();
        if (line.isEmpty())
            continue;
        bool skip = false;
        for (const QString &prefix : qAsConst(skipPrefixes)) {
            if (line.startsWith(prefix, Qt::CaseSensitive)) {
                skip = true;
                break;
            }
        }
        if (!skip)
            lines.append(line);
    }
    file.close();
    return lines;
}

void createNewFile(QString path)
{
    QFile file(path);
    if (openNamed(file, QIODevice::WriteOnly | QIODevice::Truncate))
        file.close();
}

void appendToFile(QString path, QString text)
{
    QFile file(path);
    if (!openNamed(file, QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        return;
    QTextStream out(&file);
    out << text << '\n';
    out.flush();
    file.close();
}

QString fileString(QString path)
{
    if (!QFile::exists(path))
        return QString();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    QTextStream in(&file);
    const QString text = in.readAll();
    file.close();
    return text;
}

QString getValueOfKeyFromFileLines(QString path, QString key, QString separator,
    QString commentMarker, Qt::CaseSensitivity keyCase)
{
    QFile file(path);
    if (!openNamed(file, QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    const QString wanted = key.trimmed();
    QString value;
    QTextStream in(&file);
    QString line;
    while (in.readLineInto(&line)) {
        const QString trimmed = line.trimmed();
        // An empty marker starts every line, so nothing is found with it.
        if (trimmed.startsWith(commentMarker, Qt::CaseSensitive))
            continue;
        const int at = trimmed.indexOf(separator, 0, Qt::CaseSensitive);
        if (at < 0)
            continue;
        if (trimmed.left(at).trimmed().compare(wanted, keyCase) != 0)
            continue;
        // Only the first matching line counts.
        value = trimmed.mid(at + separator.size()).trimmed();
        break;
    }
    file.close();
    return value;
}

bool writeText(QString const &path, QString const &text)
{
    QFile file(path);
    if (!openNamed(file, QIODevice::ReadWrite | QIODevice::Truncate))
        return false;
    {
        QTextStream out(&file);
        out << text;
        out.flush();
    }
    file.close();
    return true;
}
