#include "FormatDateTime.h"

#include <unicode/ures.h>

#include <QByteArray>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

namespace {

// Atomic, so that a separator can be set while another thread formats. A null character means that
// no separator is written.
std::atomic<char16_t> g_dateSeparator{u'/'};
std::atomic<char16_t> g_timeSeparator{u':'};

// The Japanese locale's names and nested formats.
const char16_t* const kShortDayNames[] = {u"日", u"月", u"火", u"水", u"木", u"金", u"土"};
const char16_t* const kLongDayNames[] = {u"日曜日", u"月曜日", u"火曜日", u"水曜日", u"木曜日", u"金曜日", u"土曜日"};
// The slashes are fields too: with '-' as the date separator this gives 2024-03-05.
const char16_t* const kShortDateFormat = u"yyyy/mm/dd";
const char16_t* const kLongDateFormat = u"yyyy'年'm'月'd'日'";
const char16_t* const kShortTimeFormat = u"h:nn";
const char16_t* const kLongTimeFormat = u"h:nn:ss";
const char16_t* const kTimeAM = u"午前";
const char16_t* const kTimePM = u"午後";

// 0001-01-01 and 9999-12-31 as day numbers.
constexpr double kMinDay = -693593.0;
// The range checks below are open at one day beyond each limit, which leaves room for the time
// fraction: 2958465.75 passes, 2958466.0 does not.
constexpr double kMaxDay = 2958465.0;

// The Japanese eras as ICU's data lists them, read from its resource tables rather than through
// a calendar object (which loads far more of ICU's code and data than the eras): each era's first
// day and its name. ICU's data stays the only source, so an era it adds is known without a new
// build. The day's era follows the Japanese calendar's own rule: the last era begun by that day
// (days before the first era count in the first), and its year counts from 1 in the Gregorian
// year the era began. An era ICU lists as tentative (not yet named) counts only with
// ICU_ENABLE_TENTATIVE_ERA=true, as in ICU's calendar.
class EraTable {
public:
    // Example: 2019-04-30 has key 20190430, below the 20190501 of the era begun the next day, so
    // the era before it (begun in 1989) is taken and the year is 2019 - 1989 + 1 = 31. On false,
    // era and year may already have been written, but name has not.
    bool lookup(qint64 dayNumber, int& era, int& year, QString& name) {
        std::lock_guard<std::mutex> lock(FMutex);
        if (!FLoaded) {
            // Set before loading, so a failed load is not tried again: FStarts stays empty and
            // later lookups return false.
            FLoaded = true;
            load();
        }
        if (FStarts.empty()) {
            return false;
        }
        int y = 0, m = 0, d = 0;
        DecodeDate(TDateTime(dayNumber), y, m, d);
        const qint64 day = dateKey(y, m, d);
        // The last era whose first day is not after the day; the first era for days before it.
        const auto after =
            std::upper_bound(FStarts.begin(), FStarts.end(), day, [](qint64 v, const Start& s) { return v < s.key; });
        era = after == FStarts.begin() ? 0 : int(after - FStarts.begin()) - 1;
        year = y - FStarts[era].year + 1;
        // A day in a calendar year before the first era's gives year 0 or less and has no era. The
        // names come from another ICU table than the starts, so that list may be shorter or have
        // gaps.
        if (year < 1 || era >= int(FNames.size()) || FNames[era].isEmpty()) {
            return false;
        }
        name = FNames[era];
        return true;
    }

private:
    struct Start {
        qint64 key;
        int year;
    };
    // Packs a date so that keys sort as the dates do: 2019-05-01 becomes 20190501. Keys are for
    // comparing only; their difference is not a number of days.
    static qint64 dateKey(qint64 y, int m, int d) { return y * 10000 + m * 100 + d; }

    // Runs with FMutex held. The starts are gathered in a local list and reach FStarts only once
    // all of them have passed the checks, so lookup sees a complete table or an empty one.
    void load() {
        UErrorCode status = U_ZERO_ERROR;
        UResourceBundle* eras = ures_openDirect(nullptr, "supplementalData", &status);
        for (const char* key : {"calendarData", "japanese", "eras"}) {
            // The bundle is passed as its own fill-in, so one handle walks down the path and needs
            // one close. ICU calls do nothing once status holds a failure, so a single check after
            // the loop covers every step.
            eras = ures_getByKey(eras, key, eras, &status);
        }
        const int32_t count = U_SUCCESS(status) ? ures_getSize(eras) : 0;
        // Indexed by the era number in each entry's key, not by the entry's position: a table
        // ordered by text would put "10" before "2".
        std::vector<std::optional<Start>> starts(std::max(count, 0));
        int32_t firstTentative = count;
        bool valid = count > 0;
        for (int32_t i = 0; valid && i < count; ++i) {
            UResourceBundle* rule = ures_getByIndex(eras, i, nullptr, &status);
            char* end = nullptr;
            const char* index = ures_getKey(rule);
            const long e = index ? std::strtol(index, &end, 10) : -1;
            // The key must be a number to its last character, within 0 to count - 1, and not seen
            // before. With count entries this leaves no gap in the numbering.
            valid = U_SUCCESS(status) && end && *end == 0 && e >= 0 && e < count && !starts[e];
            // An era counts as named unless its entry says "false" outright.
            bool named = true;
            for (int32_t j = 0; valid && j < ures_getSize(rule); ++j) {
                UResourceBundle* field = ures_getByIndex(rule, j, nullptr, &status);
                const char* k = ures_getKey(field);
                int32_t len = 0;
                if (k && std::strcmp(k, "start") == 0) {
                    const int32_t* v = ures_getIntVector(field, &len, &status);
                    valid = U_SUCCESS(status) && len == 3;
                    if (valid) {
                        starts[e] = Start{dateKey(v[0], v[1], v[2]), v[0]};
                    }
                } else if (k && std::strcmp(k, "named") == 0) {
                    const UChar* v = ures_getString(field, &len, &status);
                    named = !(U_SUCCESS(status) && v && std::u16string_view(v, len) == u"false");
                }
                ures_close(field);
            }
            if (valid && !named) {
                // The lowest tentative number cuts the list: with ten eras and number 9 tentative,
                // eras 0 to 8 are used.
                firstTentative = std::min(firstTentative, int32_t(e));
            }
            ures_close(rule);
        }
        ures_close(eras);
        const char* tentative = std::getenv("ICU_ENABLE_TENTATIVE_ERA");
        const int32_t used =
            tentative && QByteArray(tentative).compare("true", Qt::CaseInsensitive) == 0 ? count : firstTentative;
        for (int32_t i = 0; valid && i < used; ++i) {
            // The binary search in lookup needs strictly rising keys. This also makes sure that
            // each start has a value before it is dereferenced below.
            valid = starts[i].has_value() && (i == 0 || starts[i]->key > starts[i - 1]->key);
        }
        if (!valid || used <= 0) {
            return; // no era is known rather than a wrong one
        }
        loadNames();
        for (int32_t i = 0; i < used; ++i) {
            FStarts.push_back(*starts[i]);
        }
    }

    // The era names of the Japanese locale, as its date formats name them (the wide names, which
    // the locale gives as its abbreviated ones where it has no others).
    void loadNames() {
        // If nothing can be read here, FNames stays empty and lookup refuses every day, even
        // though the starts are known.
        UErrorCode status = U_ZERO_ERROR;
        UResourceBundle* b = ures_open(nullptr, "ja", &status);
        for (const char* key : {"calendar", "japanese", "eras"}) {
            b = ures_getByKey(b, key, b, &status);
        }
        // The wide names are tried with a copy of the status. A failure left in status itself
        // would make the lookup of the abbreviated names do nothing.
        UErrorCode wideStatus = status;
        UResourceBundle* names = ures_getByKey(b, "wide", nullptr, &wideStatus);
        if (U_FAILURE(wideStatus)) {
            ures_close(names);
            names = ures_getByKey(b, "abbreviated", nullptr, &status);
        } else {
            status = wideStatus;
        }
        const int32_t n = U_SUCCESS(status) ? ures_getSize(names) : 0;
        for (int32_t i = 0; i < n; ++i) {
            UErrorCode s = U_ZERO_ERROR;
            int32_t len = 0;
            const UChar* v = ures_getStringByIndex(names, i, &len, &s);
            // A name that cannot be read is stored as an empty string, so that the later names
            // keep their era numbers as index. The QString copies the text, which must outlive the
            // bundles closed below.
            FNames.push_back(U_SUCCESS(s) && v ? QString(reinterpret_cast<const QChar*>(v), len) : QString());
        }
        ures_close(names);
        ures_close(b);
    }

    // Guards the three members below, both while they are filled and while they are read.
    std::mutex FMutex;
    bool FLoaded = false;
    std::vector<Start> FStarts;
    std::vector<QString> FNames;
};

// One table for the whole process, created on the first call, so ICU's era data is not read until
// an era is asked for.
EraTable& eraTable() {
    static EraTable table;
    return table;
}

// Serves one FormatDateTime call. Nested append calls write to the same result and share the
// decoded parts and the 12-hour flag.
class Formatter {
public:
    explicit Formatter(TDateTime dt) : FDt(dt) {}

    bool append(const QString& fmt, int level);
    QString result;

private:
    void decodeDate() {
        if (!FDateDecoded) {
            DecodeDate(FDt, FYear, FMonth, FDay);
            FDayOfWeek = DayOfWeek(FDt);
            FDateDecoded = true;
        }
    }
    void decodeTime() {
        if (!FTimeDecoded) {
            DecodeTime(FDt, FHour, FMinute, FSecond, FMsec);
            FTimeDecoded = true;
        }
    }
    // Keeps a failure as well as a success, so the table is asked once per Formatter.
    bool decodeEra() {
        if (!FEraDecoded) {
            int era = 0;
            FEraOk = eraTable().lookup(DateOf(FDt), era, FEraYear, FEraName);
            FEraDecoded = true;
        }
        return FEraOk;
    }
    // digits is a minimum, and longer numbers are not cut: 5 with two digits gives "05", 12 with
    // one digit gives "12".
    void number(int value, qsizetype digits) { result += QString::number(value).rightJustified(digits, u'0'); }

    TDateTime FDt;
    bool FDateDecoded = false, FTimeDecoded = false, FEraDecoded = false, FEraOk = false;
    int FYear = 0, FMonth = 0, FDay = 0, FDayOfWeek = 1;
    int FHour = 0, FMinute = 0, FSecond = 0, FMsec = 0;
    int FEraYear = 0;
    QString FEraName;
    // Once set it stays set, so after an am/pm field later hours are on the 12-hour clock too,
    // those in nested formats included.
    bool FUse12Hour = false;
};

// Near the end of s the view is shorter than what and compares unequal, so callers need no length
// check.
bool startsWithCI(const QString& s, qsizetype pos, QLatin1String what) {
    return QStringView(s).mid(pos, what.size()).compare(what, Qt::CaseInsensitive) == 0;
}

// Appends dt in the format fmt to result. Returns false when an era field has no era or the result
// grows too long; result then holds a partial text that must not be used.
bool Formatter::append(const QString& fmt, int level) {
    // Nested formats (short date inside "c" ...) nest one level only.
    if (level >= 2) {
        return true;
    }
    const qsizetype n = fmt.size();
    qsizetype i = 0;
    // The last field letter met. Separators and quoted text leave it alone, so in "h:mm" the "m"
    // run still follows the hour and gives minutes, while in "h:mm mm" the second run follows
    // minutes and gives the month.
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
            // An "m" run right after an hour field is minutes.
            if (token == u'M' && lastToken == u'H') {
                token = u'N';
            }
            lastToken = token;
        }
        // Counts the run from the starter and moves i past it. The case must match: "yyYY" is two
        // runs of two and gives "2424" for 2024.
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
            // For 2005, "y" and "yy" give "05", and three or more give "2005".
            if (count <= 2) {
                number(FYear % 100, 2);
            } else {
                number(FYear, 4);
            }
            break;
        }
        case u'G': {
            const qsizetype count = runLength();
            if (!decodeEra()) {
                return false;
            }
            // One "g" gives the first character of the era name, more give the whole name.
            result += count == 1 ? FEraName.left(1) : FEraName;
            break;
        }
        case u'E': {
            const qsizetype count = runLength();
            if (!decodeEra()) {
                return false;
            }
            // Year 6 of an era is "6" for "e" and "06" for "ee"; longer runs pad no further.
            number(FEraYear, std::min<qsizetype>(count, 2));
            break;
        }
        case u'M': {
            const qsizetype count = runLength();
            decodeDate();
            if (count <= 2) {
                number(FMonth, count);
            } else {
                // Short and long month names are the same in Japanese.
                result += QString::number(FMonth) + u'月';
            }
            break;
        }
        case u'D': {
            const qsizetype count = runLength();
            decodeDate();
            switch (count) {
            case 1:
            case 2:
                number(FDay, count);
                break;
            case 3:
                // DayOfWeek counts from 1 for Sunday, the tables from 0.
                result += QString::fromUtf16(kShortDayNames[FDayOfWeek - 1]);
                break;
            case 4:
                result += QString::fromUtf16(kLongDayNames[FDayOfWeek - 1]);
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
            // Looks ahead because the hour is written before its am/pm field is reached: "h:nn
            // am/pm" at 15:05 must give "3:05 pm". The first unquoted "a" or "h" ends the search,
            // so a weekday field in between hides a later am/pm.
            for (qsizetype p = i; p < n; ++p) {
                const QChar c = fmt[p];
                if (c == u'\'' || c == u'"') {
                    quoted = !quoted;
                } else if (!quoted && (c == u'a' || c == u'A')) {
                    if (startsWithCI(fmt, p, QLatin1String("am/pm")) || startsWithCI(fmt, p, QLatin1String("a/p")) ||
                        startsWithCI(fmt, p, QLatin1String("ampm"))) {
                        FUse12Hour = true;
                    }
                    break;
                } else if (!quoted && (c == u'h' || c == u'H')) {
                    break;
                }
            }
            int h = FHour;
            if (FUse12Hour) {
                // Hour 0 becomes 12, 12 stays, and 13 to 23 become 1 to 11.
                h = h == 0 ? 12 : (h > 12 ? h - 12 : h);
            }
            number(h, std::min<qsizetype>(count, 2));
            break;
        }
        case u'N': {
            const qsizetype count = runLength();
            decodeTime();
            number(FMinute, std::min<qsizetype>(count, 2));
            break;
        }
        case u'S': {
            const qsizetype count = runLength();
            decodeTime();
            number(FSecond, std::min<qsizetype>(count, 2));
            break;
        }
        case u'Z': {
            const qsizetype count = runLength();
            decodeTime();
            number(FMsec, std::min<qsizetype>(count, 3));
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
            // The count is not used, only the move past the run: "ccc" gives the same as "c".
            runLength();
            if (!append(QString::fromUtf16(kShortDateFormat), level + 1)) {
                return false;
            }
            decodeTime();
            // Milliseconds are not looked at, so half a second past midnight still gives the date
            // alone.
            if (FHour != 0 || FMinute != 0 || FSecond != 0) {
                result += u' ';
                if (!append(QString::fromUtf16(kLongTimeFormat), level + 1)) {
                    return false;
                }
            }
            break;
        }
        case u'A': {
            // i already stands after the starter, so the field begins one back.
            const qsizetype p = i - 1;
            decodeTime();
            if (startsWithCI(fmt, p, QLatin1String("am/pm"))) {
                // The letters are copied from the format, which keeps their case: "AM/PM" gives
                // "PM" from noon on, taken from three characters in.
                result += fmt.mid(FHour >= 12 ? p + 3 : p, 2);
                i = p + 5;
                FUse12Hour = true;
            } else if (startsWithCI(fmt, p, QLatin1String("a/p"))) {
                result += fmt.mid(FHour >= 12 ? p + 2 : p, 1);
                i = p + 3;
                FUse12Hour = true;
            } else if (startsWithCI(fmt, p, QLatin1String("ampm"))) {
                result += QString::fromUtf16(FHour < 12 ? kTimeAM : kTimePM);
                i = p + 4;
                FUse12Hour = true;
            } else if (startsWithCI(fmt, p, QLatin1String("aaaa"))) {
                decodeDate();
                result += QString::fromUtf16(kLongDayNames[FDayOfWeek - 1]);
                i = p + 4;
            } else if (startsWithCI(fmt, p, QLatin1String("aaa"))) {
                decodeDate();
                result += QString::fromUtf16(kShortDayNames[FDayOfWeek - 1]);
                i = p + 3;
            } else {
                result += starter;
            }
            break;
        }
        case u'/': {
            const QChar sep = dateSeparator();
            // Without a separator "yyyy/mm/dd" gives "20240305".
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
            // A quote that is never closed quotes the rest of the format.
            const qsizetype close = fmt.indexOf(starter, i);
            const qsizetype end = close < 0 ? n : close;
            // The text ends at the same kind of quote that opened it, so double quotes can hold an
            // apostrophe. An empty pair adds nothing.
            result += QStringView(fmt).mid(i, end - i);
            i = close < 0 ? n : close + 1;
            break;
        }
        default:
            result += starter;
            break;
        }
        // Checked after each field, in nested formats too, so a long format stops early instead of
        // being built to its end.
        if (result.size() > kFormatDateTimeMaxLength) {
            return false;
        }
    }
    return true;
}

} // namespace

// Clears out before fmt is read, so the two must not be the same string. On false, out is left
// empty.
bool FormatDateTime(const QString& fmt, TDateTime dt, QString& out) {
    out.clear();
    // NaN is false in both comparisons and would pass without the isfinite test.
    if (!std::isfinite(dt) || dt <= kMinDay - 1.0 || dt >= kMaxDay + 1.0) {
        return false;
    }
    Formatter f(dt);
    // An empty format means "c": the short date, then the long time unless it is midnight.
    if (!f.append(fmt.isEmpty() ? QStringLiteral("c") : fmt, 0)) {
        return false;
    }
    out = std::move(f.result);
    return true;
}

// Returns how many characters of fmt come before its first time field, or its whole length if it
// has none: "yyyy/mm/dd hh:nn" gives 11, the space included.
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
        // "c" counts as a time field because it adds the time when that is not midnight.
        case u'C':
            return start;
        case u'A':
            if (startsWithCI(fmt, start, QLatin1String("am/pm")) || startsWithCI(fmt, start, QLatin1String("a/p")) ||
                startsWithCI(fmt, start, QLatin1String("ampm"))) {
                return start;
            }
            // Weekday names are one field, whatever follows them.
            if (startsWithCI(fmt, start, QLatin1String("aaaa"))) {
                // Stepping over the whole name matters for "aaam/pm": append reads "aaa" first,
                // and a walk by single letters would find an am/pm field at index 2.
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
            // Letters inside quotes are not fields: "d'h'" has no time field and gives 4.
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

// append reads the separator at each slash, so a new one also reaches a format that is already
// being written.
void setDateSeparator(QChar c) {
    g_dateSeparator.store(c.unicode());
}

void setTimeSeparator(QChar c) {
    g_timeSeparator.store(c.unicode());
}

// Applies the same range check as FormatDateTime before the day is looked up. Use name and
// yearInEra only on true, since yearInEra can be changed on false as well.
bool japaneseEra(TDateTime dt, QString& name, int& yearInEra) {
    if (!std::isfinite(dt) || dt <= kMinDay - 1.0 || dt >= kMaxDay + 1.0) {
        return false;
    }
    int era = 0;
    return eraTable().lookup(DateOf(dt), era, yearInEra, name);
}
