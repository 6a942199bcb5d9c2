// SPDX-License-Identifier: LGPL-2.1-or-later
#include "eventname_p.h"

#include <cstring>
#include <ctime>

namespace {

void putDigits(char *out, int value, int width)
{
    for (int i = width - 1; i >= 0; --i) {
        out[i] = char('0' + value % 10);
        value /= 10;
    }
}

// Reads width digits; -1 when one of them is not a digit.
int readDigits(const char *in, int width)
{
    int value = 0;
    for (int i = 0; i < width; ++i) {
        if (in[i] < '0' || in[i] > '9')
            return -1;
        value = value * 10 + (in[i] - '0');
    }
    return value;
}

bool readDate(const char *in, struct tm *tm)
{
    const int year = readDigits(in, 4);
    const int month = readDigits(in + 5, 2);
    const int day = readDigits(in + 8, 2);
    if (year < 1 || month < 1 || month > 12 || day < 1 || in[4] != '-' || in[7] != '-')
        return false;
    static const int lengths[] = { 31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (day > lengths[month - 1] || (month == 2 && day == 29 && !leap))
        return false;
    tm->tm_year = year - 1900;
    tm->tm_mon = month - 1;
    tm->tm_mday = day;
    return true;
}

} // namespace

namespace BrivonPrivate {

EventName eventNameAt(qint64 msecsSinceEpoch)
{
    qint64 seconds = msecsSinceEpoch / 1000;
    int millis = int(msecsSinceEpoch % 1000);
    if (millis < 0) {
        millis += 1000;
        --seconds;
    }
    const time_t t = time_t(seconds);
    struct tm tm;
    if (!::localtime_r(&t, &tm))
        std::memset(&tm, 0, sizeof tm);
    EventName name;
    char *d = name.day;
    putDigits(d, tm.tm_year + 1900, 4);
    d[4] = '-';
    putDigits(d + 5, tm.tm_mon + 1, 2);
    d[7] = '-';
    putDigits(d + 8, tm.tm_mday, 2);
    d[10] = '\0';
    char *f = name.file;
    std::memcpy(f, "event-", 6);
    std::memcpy(f + 6, name.day, 10);
    f[16] = '-';
    putDigits(f + 17, tm.tm_hour, 2);
    f[19] = '-';
    putDigits(f + 20, tm.tm_min, 2);
    f[22] = '-';
    putDigits(f + 23, tm.tm_sec, 2);
    f[25] = '-';
    putDigits(f + 26, millis, 3);
    f[29] = '\0';
    return name;
}

qint64 parseEventName(const char *fileName)
{
    if (std::strlen(fileName) != 29 || std::strncmp(fileName, "event-", 6) != 0)
        return -1;
    const char *p = fileName + 6;
    struct tm tm;
    std::memset(&tm, 0, sizeof tm);
    if (!readDate(p, &tm) || p[10] != '-' || p[13] != '-' || p[16] != '-' || p[19] != '-')
        return -1;
    tm.tm_hour = readDigits(p + 11, 2);
    tm.tm_min = readDigits(p + 14, 2);
    tm.tm_sec = readDigits(p + 17, 2);
    const int millis = readDigits(p + 20, 3);
    if (tm.tm_hour < 0 || tm.tm_hour > 23 || tm.tm_min < 0 || tm.tm_min > 59 || tm.tm_sec < 0
        || tm.tm_sec > 60 || millis < 0)
        return -1;
    tm.tm_isdst = -1;
    const time_t t = ::mktime(&tm);
    if (t == time_t(-1))
        return -1;
    return qint64(t) * 1000 + millis;
}

bool isDayName(const char *name)
{
    struct tm tm;
    return std::strlen(name) == 10 && readDate(name, &tm);
}

bool isDayName(const QString &name)
{
    return dateOfDayName(name).isValid();
}

// By hand rather than through QDate's formats: the recorder may drain its queue
// while the process exits, after the locale data those use is gone.
QString dayNameOf(const QDate &date)
{
    return QString::asprintf("%04d-%02d-%02d", date.year(), date.month(), date.day());
}

QDate dateOfDayName(const QString &name)
{
    struct tm tm;
    if (name.size() != 10 || !readDate(name.toLatin1().constData(), &tm))
        return QDate();
    return QDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

} // namespace BrivonPrivate
