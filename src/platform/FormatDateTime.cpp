#include "FormatDateTime.h"

#include <unicode/calendar.h>
#include <unicode/dtfmtsym.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <mutex>
#include <vector>

namespace {

std::atomic<char16_t> g_dateSeparator{u'/'};
std::atomic<char16_t> g_timeSeparator{u':'};

// The Japanese locale's names and nested formats, as the classic platform loads them.
const char16_t* const kShortDayNames[] = {u"日", u"月", u"火", u"水", u"木", u"金", u"土"};
const char16_t* const kLongDayNames[] = {u"日曜日", u"月曜日", u"火曜日", u"水曜日", u"木曜日", u"金曜日", u"土曜日"};
const char16_t* const kShortDateFormat = u"yyyy/mm/dd";
const char16_t* const kLongDateFormat = u"yyyy'年'm'月'd'日'";
const char16_t* const kShortTimeFormat = u"h:nn";
const char16_t* const kLongTimeFormat = u"h:nn:ss";
const char16_t* const kTimeAM = u"午前";
const char16_t* const kTimePM = u"午後";

// 0001-01-01 and 9999-12-31 as day numbers.
constexpr double kMinDay = -693593.0;
constexpr double kMaxDay = 2958465.0;
// 1899-12-30 minus 1970-01-01 in days.
constexpr qint64 kEpochTo1970 = 25569;

// ICU objects are expensive to create: one calendar and one list of era names for the process.
class EraTable {
public:
    bool lookup(qint64 dayNumber, int& era, int& year, QString& name) {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_loaded) {
            load();
        }
        if (!m_calendar) {
            return false;
        }
        UErrorCode status = U_ZERO_ERROR;
        // The day is placed at noon UTC in a UTC calendar, so no time zone can move it.
        const UDate t = (double(dayNumber - kEpochTo1970) + 0.5) * U_MILLIS_PER_DAY;
        m_calendar->setTime(t, status);
        era = m_calendar->get(UCAL_ERA, status);
        year = m_calendar->get(UCAL_YEAR, status);
        if (U_FAILURE(status) || era < 0 || era >= int(m_names.size()) || year < 1) {
            return false;
        }
        name = m_names[era];
        return !name.isEmpty();
    }

private:
    void load() {
        m_loaded = true;
        UErrorCode status = U_ZERO_ERROR;
        const icu::Locale locale("ja_JP@calendar=japanese");
        std::unique_ptr<icu::Calendar> cal(
            icu::Calendar::createInstance(icu::TimeZone::getGMT()->clone(), locale, status));
        if (U_FAILURE(status) || !cal) {
            return;
        }
        // Day numbers count proleptic Gregorian days; keep ICU from switching to Julian dates.
        if (auto* g = dynamic_cast<icu::GregorianCalendar*>(cal.get())) {
            g->setGregorianChange(-8.64e15, status);
        }
        icu::DateFormatSymbols symbols(locale, "japanese", status);
        if (U_FAILURE(status)) {
            return;
        }
        int32_t count = 0;
        const icu::UnicodeString* names = symbols.getEraNames(count);
        if (!names || count <= 0) {
            return;
        }
        m_names.reserve(count);
        for (int32_t i = 0; i < count; ++i) {
            m_names.push_back(QString(reinterpret_cast<const QChar*>(names[i].getBuffer()), names[i].length()));
        }
        m_calendar = std::move(cal);
    }

    std::mutex m_mutex;
    bool m_loaded = false;
    std::unique_ptr<icu::Calendar> m_calendar;
    std::vector<QString> m_names;
};

EraTable& eraTable() {
    static EraTable table;
    return table;
}

class Formatter {
public:
    explicit Formatter(TDateTime dt) : m_dt(dt) {}

    bool append(const QString& fmt, int level);
    QString result;

private:
    void decodeDate() {
        if (!m_dateDecoded) {
            DecodeDate(m_dt, m_year, m_month, m_day);
            m_dayOfWeek = DayOfWeek(m_dt);
            m_dateDecoded = true;
        }
    }
    void decodeTime() {
        if (!m_timeDecoded) {
            DecodeTime(m_dt, m_hour, m_minute, m_second, m_msec);
            m_timeDecoded = true;
        }
    }
    bool decodeEra() {
        if (!m_eraDecoded) {
            int era = 0;
            m_eraOk = eraTable().lookup(DateOf(m_dt), era, m_eraYear, m_eraName);
            m_eraDecoded = true;
        }
        return m_eraOk;
    }
    void number(int value, qsizetype digits) { result += QString::number(value).rightJustified(digits, u'0'); }

    TDateTime m_dt;
    bool m_dateDecoded = false, m_timeDecoded = false, m_eraDecoded = false, m_eraOk = false;
    int m_year = 0, m_month = 0, m_day = 0, m_dayOfWeek = 1;
    int m_hour = 0, m_minute = 0, m_second = 0, m_msec = 0;
    int m_eraYear = 0;
    QString m_eraName;
    bool m_use12Hour = false;
};

bool startsWithCI(const QString& s, qsizetype pos, QLatin1String what) {
    return QStringView(s).mid(pos, what.size()).compare(what, Qt::CaseInsensitive) == 0;
}

bool Formatter::append(const QString& fmt, int level) {
    // Nested formats (short date inside "c" ...) nest one level only, like the classic platform.
    if (level >= 2) {
        return true;
    }
    const qsizetype n = fmt.size();
    qsizetype i = 0;
    char16_t lastToken = u' ';
    while (i < n) {
        const QChar starter = fmt[i];
        if (starter.isHighSurrogate() && i + 1 < n && fmt[i + 1].isLowSurrogate()) {
            result += fmt.mid(i, 2);
            i += 2;
            lastToken = u' ';
            continue;
        }
        ++i;
        char16_t token = starter.unicode();
        if (token >= u'a' && token <= u'z') {
            token = char16_t(token - 32);
        }
        if (token >= u'A' && token <= u'Z') {
            // The classic rule: an "m" run right after an hour field is minutes.
            if (token == u'M' && lastToken == u'H') {
                token = u'N';
            }
            lastToken = token;
        }
        auto runLength = [&] {
            qsizetype count = 1;
            while (i < n && fmt[i] == starter) {
                ++i;
                ++count;
            }
            return count;
        };
        switch (token) {
        case u'Y': {
            const qsizetype count = runLength();
            decodeDate();
            if (count <= 2) {
                number(m_year % 100, 2);
            } else {
                number(m_year, 4);
            }
            break;
        }
        case u'G': {
            const qsizetype count = runLength();
            if (!decodeEra()) {
                return false;
            }
            result += count == 1 ? m_eraName.left(1) : m_eraName;
            break;
        }
        case u'E': {
            const qsizetype count = runLength();
            if (!decodeEra()) {
                return false;
            }
            number(m_eraYear, std::min<qsizetype>(count, 2));
            break;
        }
        case u'M': {
            const qsizetype count = runLength();
            decodeDate();
            if (count <= 2) {
                number(m_month, count);
            } else {
                // Short and long month names are the same in Japanese.
                result += QString::number(m_month) + u'月';
            }
            break;
        }
        case u'D': {
            const qsizetype count = runLength();
            decodeDate();
            switch (count) {
            case 1:
            case 2:
                number(m_day, count);
                break;
            case 3:
                result += QString::fromUtf16(kShortDayNames[m_dayOfWeek - 1]);
                break;
            case 4:
                result += QString::fromUtf16(kLongDayNames[m_dayOfWeek - 1]);
                break;
            case 5:
                if (!append(QString::fromUtf16(kShortDateFormat), level + 1)) {
                    return false;
                }
                break;
            default:
                if (!append(QString::fromUtf16(kLongDateFormat), level + 1)) {
                    return false;
                }
                break;
            }
            break;
        }
        case u'H': {
            const qsizetype count = runLength();
            decodeTime();
            // A 12-hour clock when an am/pm field comes before the next hour field.
            bool quoted = false;
            for (qsizetype p = i; p < n; ++p) {
                const QChar c = fmt[p];
                if (c == u'\'' || c == u'"') {
                    quoted = !quoted;
                } else if (!quoted && (c == u'a' || c == u'A')) {
                    if (startsWithCI(fmt, p, QLatin1String("am/pm")) || startsWithCI(fmt, p, QLatin1String("a/p")) ||
                        startsWithCI(fmt, p, QLatin1String("ampm"))) {
                        m_use12Hour = true;
                    }
                    break;
                } else if (!quoted && (c == u'h' || c == u'H')) {
                    break;
                }
            }
            int h = m_hour;
            if (m_use12Hour) {
                h = h == 0 ? 12 : (h > 12 ? h - 12 : h);
            }
            number(h, std::min<qsizetype>(count, 2));
            break;
        }
        case u'N': {
            const qsizetype count = runLength();
            decodeTime();
            number(m_minute, std::min<qsizetype>(count, 2));
            break;
        }
        case u'S': {
            const qsizetype count = runLength();
            decodeTime();
            number(m_second, std::min<qsizetype>(count, 2));
            break;
        }
        case u'Z': {
            const qsizetype count = runLength();
            decodeTime();
            number(m_msec, std::min<qsizetype>(count, 3));
            break;
        }
        case u'T': {
            const qsizetype count = runLength();
            if (!append(QString::fromUtf16(count == 1 ? kShortTimeFormat : kLongTimeFormat), level + 1)) {
                return false;
            }
            break;
        }
        case u'C': {
            runLength();
            if (!append(QString::fromUtf16(kShortDateFormat), level + 1)) {
                return false;
            }
            decodeTime();
            if (m_hour != 0 || m_minute != 0 || m_second != 0) {
                result += u' ';
                if (!append(QString::fromUtf16(kLongTimeFormat), level + 1)) {
                    return false;
                }
            }
            break;
        }
        case u'A': {
            const qsizetype p = i - 1;
            decodeTime();
            if (startsWithCI(fmt, p, QLatin1String("am/pm"))) {
                result += fmt.mid(m_hour >= 12 ? p + 3 : p, 2);
                i = p + 5;
                m_use12Hour = true;
            } else if (startsWithCI(fmt, p, QLatin1String("a/p"))) {
                result += fmt.mid(m_hour >= 12 ? p + 2 : p, 1);
                i = p + 3;
                m_use12Hour = true;
            } else if (startsWithCI(fmt, p, QLatin1String("ampm"))) {
                result += QString::fromUtf16(m_hour < 12 ? kTimeAM : kTimePM);
                i = p + 4;
                m_use12Hour = true;
            } else if (startsWithCI(fmt, p, QLatin1String("aaaa"))) {
                decodeDate();
                result += QString::fromUtf16(kLongDayNames[m_dayOfWeek - 1]);
                i = p + 4;
            } else if (startsWithCI(fmt, p, QLatin1String("aaa"))) {
                decodeDate();
                result += QString::fromUtf16(kShortDayNames[m_dayOfWeek - 1]);
                i = p + 3;
            } else {
                result += starter;
            }
            break;
        }
        case u'/': {
            const QChar sep = dateSeparator();
            if (!sep.isNull()) {
                result += sep;
            }
            break;
        }
        case u':': {
            const QChar sep = timeSeparator();
            if (!sep.isNull()) {
                result += sep;
            }
            break;
        }
        case u'\'':
        case u'"': {
            const qsizetype close = fmt.indexOf(starter, i);
            if (close < 0) {
                return false;
            }
            result += QStringView(fmt).mid(i, close - i);
            i = close + 1;
            break;
        }
        default:
            result += starter;
            break;
        }
        if (result.size() > kFormatDateTimeMaxLength) {
            return false;
        }
    }
    return true;
}

} // namespace

bool FormatDateTime(const QString& fmt, TDateTime dt, QString& out) {
    out.clear();
    if (!std::isfinite(dt) || dt <= kMinDay - 1.0 || dt >= kMaxDay + 1.0) {
        return false;
    }
    Formatter f(dt);
    if (!f.append(fmt, 0)) {
        return false;
    }
    out = std::move(f.result);
    return true;
}

qsizetype DateOnlyPrefixLength(const QString& fmt) {
    // The fields are found as Formatter::append finds them. Nothing before the first time field
    // can change how a later field formats: minutes-for-"m" needs an hour field right before,
    // and the 12-hour clock an am/pm field, both time fields themselves.
    const qsizetype n = fmt.size();
    qsizetype i = 0;
    while (i < n) {
        const qsizetype start = i;
        const QChar starter = fmt[i];
        if (starter.isHighSurrogate() && i + 1 < n && fmt[i + 1].isLowSurrogate()) {
            i += 2;
            continue;
        }
        ++i;
        char16_t token = starter.unicode();
        if (token >= u'a' && token <= u'z') {
            token = char16_t(token - 32);
        }
        switch (token) {
        case u'H':
        case u'N':
        case u'S':
        case u'Z':
        case u'T':
        case u'C':
            return start;
        case u'A':
            if (startsWithCI(fmt, start, QLatin1String("am/pm")) || startsWithCI(fmt, start, QLatin1String("a/p")) ||
                startsWithCI(fmt, start, QLatin1String("ampm"))) {
                return start;
            }
            // Weekday names are one field, whatever follows them.
            if (startsWithCI(fmt, start, QLatin1String("aaaa"))) {
                i = start + 4;
            } else if (startsWithCI(fmt, start, QLatin1String("aaa"))) {
                i = start + 3;
            }
            break;
        case u'\'':
        case u'"': {
            const qsizetype close = fmt.indexOf(starter, i);
            if (close < 0) {
                // Broken from here on: the rest fails to format, as the whole would.
                return start;
            }
            i = close + 1;
            break;
        }
        default:
            break;
        }
    }
    return n;
}

QChar dateSeparator() {
    return QChar(g_dateSeparator.load());
}

QChar timeSeparator() {
    return QChar(g_timeSeparator.load());
}

void setDateSeparator(QChar c) {
    g_dateSeparator.store(c.unicode());
}

void setTimeSeparator(QChar c) {
    g_timeSeparator.store(c.unicode());
}

bool japaneseEra(TDateTime dt, QString& name, int& yearInEra) {
    if (!std::isfinite(dt) || dt <= kMinDay - 1.0 || dt >= kMaxDay + 1.0) {
        return false;
    }
    int era = 0;
    return eraTable().lookup(DateOf(dt), era, yearInEra, name);
}
