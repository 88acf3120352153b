#include "DateTime.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <limits>

namespace {
const QDate kEpoch(1899, 12, 30);
QDateTime (*g_clock)() = nullptr;

// A time before the epoch is stored as "-days.fraction": the whole part counts days back from the
// epoch while the fraction still counts forward within that day (-1.25 is 29 Dec 1899, 06:00).
// The two parts are therefore taken apart separately, never by plain arithmetic on the value.
void split(TDateTime dt, qint64& days, double& frac) {
    const double whole = std::trunc(dt);
    days = static_cast<qint64>(whole);
    frac = std::fabs(dt - whole);
}
} // namespace

namespace {
struct LocalSecond {
    qint64 second;
    double days;
    int hour, minute, sec;
};

LocalSecond localSecond(qint64 second) {
#ifndef Q_OS_WIN
    // The zone is read again once a minute, so that a change of the system's zone shows within a
    // minute; in between the second is converted with the rules read last, which hold the changes
    // to and from summer time. (Each conversion through the toolkit reads the zone's file
    // afresh, once for every second shown.)
    thread_local qint64 zoneMinute = std::numeric_limits<qint64>::min();
    const qint64 minute = second >= 0 ? second / 60 : (second - 59) / 60;
    if (minute != zoneMinute) {
        zoneMinute = minute;
        tzset();
    }
    const std::time_t at = static_cast<std::time_t>(second);
    std::tm tm{};
    if (static_cast<qint64>(at) == second && localtime_r(&at, &tm)) {
        const QDate date(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
        if (date.isValid()) {
            // A leap second (zones that count them) shows as the last second of its minute.
            return {second, toDateTime(date), tm.tm_hour, tm.tm_min, std::min(tm.tm_sec, 59)};
        }
    }
#endif
    const QDateTime t = QDateTime::fromSecsSinceEpoch(second, Qt::LocalTime);
    return {second, toDateTime(t.date()), t.time().hour(), t.time().minute(), t.time().second()};
}
} // namespace

TDateTime EncodeDate(int year, int month, int day) {
    return toDateTime(QDate(year, month, day));
}

bool TryEncodeDate(int year, int month, int day, TDateTime& out) {
    const QDate d(year, month, day);
    if (!d.isValid() || year < 1 || year > 9999) {
        return false;
    }
    out = toDateTime(d);
    return true;
}

TDateTime IncMonth(TDateTime dt, int months) {
    const double days = toDateTime(toQDate(dt).addMonths(months));
    const double frac = std::fabs(dt - std::trunc(dt));
    return days < 0 ? days - frac : days + frac;
}

TDateTime EncodeTime(int hour, int minute, int second, int msec) {
    return (((hour * 60.0 + minute) * 60.0 + second) * 1000.0 + msec) / 86400000.0;
}

QList<TDateTime> SecondsLeftInMinute(TDateTime now) {
    int h = 0, n = 0, s = 0, ms = 0;
    DecodeTime(now, h, n, s, ms);
    const TDateTime secondStart = now - ms / 86400000.0;
    QList<TDateTime> seconds;
    for (int k = 1; s + k < 60; ++k) {
        seconds.append(secondStart + (k + 0.5) / 86400.0);
    }
    return seconds;
}

int DateOf(TDateTime dt) {
    return static_cast<int>(std::trunc(dt));
}

QDate toQDate(TDateTime dt) {
    return kEpoch.addDays(DateOf(dt));
}

void DecodeDate(TDateTime dt, int& year, int& month, int& day) {
    toQDate(dt).getDate(&year, &month, &day);
}

void DecodeTime(TDateTime dt, int& hour, int& minute, int& second, int& msec) {
    qint64 days;
    double frac;
    split(dt, days, frac);
    qint64 ms = std::llround(frac * 86400000.0);
    if (ms >= 86400000) {
        ms = 86399999;
    }
    hour = int(ms / 3600000);
    minute = int(ms / 60000 % 60);
    second = int(ms / 1000 % 60);
    msec = int(ms % 1000);
}

int DayOfWeek(TDateTime dt) {
    return toQDate(dt).dayOfWeek() % 7 + 1;
}

TDateTime toDateTime(const QDate& d) {
    return static_cast<double>(kEpoch.daysTo(d));
}

TDateTime toDateTime(const QDateTime& dt) {
    const QTime t = dt.time();
    const double days = toDateTime(dt.date());
    const double frac = EncodeTime(t.hour(), t.minute(), t.second(), t.msec());
    return days < 0 ? days - frac : days + frac;
}

QDateTime toQDateTime(TDateTime dt) {
    int h, m, s, ms;
    DecodeTime(dt, h, m, s, ms);
    return QDateTime(toQDate(dt), QTime(h, m, s, ms));
}

TDateTime Now() {
    if (g_clock) {
        return toDateTime(g_clock());
    }
    // The local date and time of the current second are worked out once in that second (the
    // zone's rules are consulted then); within it only the milliseconds move on.
    thread_local LocalSecond local{std::numeric_limits<qint64>::min(), 0, 0, 0, 0};
    const qint64 ms = QDateTime::currentMSecsSinceEpoch();
    const qint64 second = ms >= 0 ? ms / 1000 : (ms - 999) / 1000;
    if (local.second != second) {
        local = localSecond(second);
    }
    const double frac = EncodeTime(local.hour, local.minute, local.sec, int(ms - second * 1000));
    return local.days < 0 ? local.days - frac : local.days + frac;
}

qint64 CurrentSecond() {
    return g_clock ? g_clock().toSecsSinceEpoch() : QDateTime::currentSecsSinceEpoch();
}

TDateTime Date() {
    return std::trunc(Now());
}

void setClockForTesting(QDateTime (*clock)()) {
    g_clock = clock;
}
