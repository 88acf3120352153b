#include "platform/FormatDateTime.h"

#include <QDateTime>
#include <QElapsedTimer>

#include <unicode/calendar.h>
#include <unicode/dtfmtsym.h>
#include <unicode/gregocal.h>
#include <unicode/timezone.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace {

struct FormatCase {
    const char* name;
    const char* format;
    int y, mo, d, h, mi, s, ms;
    const char* expected;
};

TDateTime at(const FormatCase& c) {
    const TDateTime day = EncodeDate(c.y, c.mo, c.d);
    const TDateTime time = EncodeTime(c.h, c.mi, c.s, c.ms);
    return day < 0 ? day - time : day + time;
}

class FormatDateTimeTable : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatDateTimeTable, Formats) {
    const auto& c = GetParam();
    QString out;
    ASSERT_TRUE(FormatDateTime(QString::fromUtf8(c.format), at(c), out)) << c.format;
    EXPECT_EQ(out, QString::fromUtf8(c.expected)) << c.format;
}

// The two shipped defaults, the era boundaries, and every letter.
INSTANTIATE_TEST_SUITE_P(
    Letters, FormatDateTimeTable,
    ::testing::Values(
        FormatCase{"TitleDefaultReiwa1", "yyyy/mm(ge)", 2019, 5, 1, 0, 0, 0, 0, "2019/05(令1)"},
        FormatCase{"TitleDefaultHeisei31", "yyyy/mm(ge)", 2019, 4, 30, 0, 0, 0, 0, "2019/04(平31)"},
        FormatCase{"TabDefault", "(ge)yyyy/mm/dd(ddd) hh:nn:ss", 2019, 5, 1, 9, 5, 7, 0,
                   "(令1)2019/05/01(水) 09:05:07"},
        FormatCase{"ShowaLastDay", "gge", 1989, 1, 7, 0, 0, 0, 0, "昭和64"},
        FormatCase{"HeiseiFirstDay", "gge", 1989, 1, 8, 0, 0, 0, 0, "平成1"},
        FormatCase{"EraYearTwoDigits", "ggee年", 2019, 5, 1, 0, 0, 0, 0, "令和01年"},
        FormatCase{"MeijiBeforeEpoch", "gge/yyyy/m/d", 1873, 1, 1, 0, 0, 0, 0, "明治6/1873/1/1"},
        FormatCase{"BeforeEpochTime", "yyyy/mm/dd hh:nn:ss.zzz", 1899, 12, 29, 6, 30, 15, 250,
                   "1899/12/29 06:30:15.250"},
        FormatCase{"NoLeadingZeros", "yy m d h:n:s z", 2007, 3, 4, 5, 6, 7, 8, "07 3 4 5:6:7 8"},
        FormatCase{"UpperCaseLetters", "YYYY/MM/DD HH:NN:SS", 2026, 12, 14, 15, 27, 13, 0, "2026/12/14 15:27:13"},
        FormatCase{"WeekdaysSunToSat", "ddd,ddd", 2026, 12, 13, 0, 0, 0, 0, "日,日"},
        FormatCase{"Saturday", "ddd dddd", 2026, 12, 19, 0, 0, 0, 0, "土 土曜日"},
        FormatCase{"MinutesAfterHour", "hh:mm h時m分", 2026, 1, 2, 3, 4, 0, 0, "03:04 3時4分"},
        FormatCase{"MonthAfterOtherLetter", "hh dd m", 2026, 1, 2, 3, 4, 0, 0, "03 02 1"},
        FormatCase{"QuotedLiterals", "yyyy\"年\"m'月'\"yy\"", 2026, 7, 1, 0, 0, 0, 0, "2026年7月yy"},
        FormatCase{"OtherCharsCopied", "[yyyy]-x #", 2026, 7, 1, 0, 0, 0, 0, "[2026]-x #"},
        FormatCase{"MonthName", "mmm/mmmm", 2026, 7, 1, 0, 0, 0, 0, "7月/7月"},
        FormatCase{"ShortAndLongDate", "ddddd|dddddd", 2026, 7, 1, 0, 0, 0, 0, "2026/07/01|2026年7月1日"},
        FormatCase{"TwelveHourClock", "h:nn am/pm|hh a/p|ampm", 2026, 7, 1, 13, 5, 0, 0, "1:05 pm|01 p|午後"},
        FormatCase{"MidnightTwelveHour", "h AM/PM", 2026, 7, 1, 0, 0, 0, 0, "12 AM"},
        FormatCase{"DateAndTimeC", "c", 2026, 7, 1, 13, 5, 9, 0, "2026/07/01 13:05:09"},
        FormatCase{"DateOnlyC", "c", 2026, 7, 1, 0, 0, 0, 0, "2026/07/01"},
        FormatCase{"ShortLongTime", "t|tt", 2026, 7, 1, 8, 5, 9, 0, "8:05|8:05:09"},
        FormatCase{"MillisecondPadding", "zz|zzzz", 2026, 7, 1, 0, 0, 0, 5, "05|005"},
        FormatCase{"YearBelow1000", "yyyy yy", 987, 6, 5, 0, 0, 0, 0, "0987 87"},
        // An empty format is "c"; a quote never closed copies the rest of the format.
        FormatCase{"EmptyFormatIsC", "", 2026, 7, 1, 13, 5, 9, 0, "2026/07/01 13:05:09"},
        FormatCase{"EmptyFormatAtMidnight", "", 2026, 7, 1, 0, 0, 0, 0, "2026/07/01"},
        FormatCase{"UnterminatedQuote", "yyyy\"年 mm", 2026, 1, 1, 0, 0, 0, 0, "2026年 mm"},
        FormatCase{"UnterminatedSingleQuote", "(ge)yyyy'/mm", 2026, 1, 1, 0, 0, 0, 0, "(令8)2026/mm"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FormatDateTime, SeparatorsAreProcessWide) {
    QString out;
    setDateSeparator(u'-');
    setTimeSeparator(u'.');
    const bool ok = FormatDateTime("yyyy/mm/dd hh:nn", EncodeDate(2026, 1, 2) + EncodeTime(3, 4, 0, 0), out);
    setDateSeparator(u'/');
    setTimeSeparator(u':');
    ASSERT_TRUE(ok);
    EXPECT_EQ(out, "2026-01-02 03.04");
    // Quoted separators are literal.
    ASSERT_TRUE(FormatDateTime("yyyy'/'mm", EncodeDate(2026, 1, 2), out));
    EXPECT_EQ(out, "2026/01");
}

struct FailCase {
    const char* name;
    const char* format;
    double dt;
};

class FormatDateTimeFails : public ::testing::TestWithParam<FailCase> {};

TEST_P(FormatDateTimeFails, ReportsFailureWithEmptyOutput) {
    const auto& c = GetParam();
    QString out = "stale";
    EXPECT_FALSE(FormatDateTime(QString::fromUtf8(c.format), c.dt, out));
    EXPECT_TRUE(out.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Formats, FormatDateTimeFails,
                         ::testing::Values(FailCase{"EraBeforeAnyEra", "gge", EncodeDate(600, 1, 1)},
                                           FailCase{"NotANumber", "yyyy", std::numeric_limits<double>::quiet_NaN()},
                                           FailCase{"BeyondYear9999", "yyyy", EncodeDate(9999, 12, 31) + 1.0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FormatDateTime, OverLongResultFailsButLimitItselfIsAccepted) {
    QString out;
    const QString atLimit(kFormatDateTimeMaxLength, u'x');
    EXPECT_TRUE(FormatDateTime(atLimit, EncodeDate(2026, 1, 1), out));
    EXPECT_EQ(out.size(), kFormatDateTimeMaxLength);
    EXPECT_FALSE(FormatDateTime(atLimit + "yyyy", EncodeDate(2026, 1, 1), out));
    // A date without era is fine as long as no era letter is used.
    EXPECT_TRUE(FormatDateTime("yyyy/mm/dd", EncodeDate(600, 1, 1), out));
    EXPECT_EQ(out, "0600/01/01");
}

// A clock formats the date-only head of its format once a day and the rest every second: the
// two parts must give exactly what the whole format gives, failures included, and the head must
// hold no field that changes within a day.
TEST(DateOnlyPrefixLength, HeadAndRestFormatAsTheWhole) {
    struct Row {
        const char* format;
        const char* head; // the expected date-only head
    } rows[] = {
        {"(ge)yyyy/mm/dd(ddd) hh:nn:ss", "(ge)yyyy/mm/dd(ddd) "},
        {"yyyy/mm/dd hh:mm", "yyyy/mm/dd "}, // "mm" after the hour is minutes
        {"h時m分 yyyy年m月", ""},            // a leading hour field: nothing is date-only
        {"ggee'年'mm'月' am/pm hh", "ggee'年'mm'月' "},
        {"aaa ampm h", "aaa "},      // the weekday name is one field, not "am"
        {"aaaam/pm h", "aaaam/pm "}, // "aaaa" first, then month, "/", "p", month
        {"dddddd tt", "dddddd "},
        {"c", ""},
        {"yyyy 'open", "yyyy "},            // an open quote fails in the rest, as in the whole
        {"\"hh\" yyyy nn", "\"hh\" yyyy "}, // quoted letters are text
        {"𠮷yyyy zzz", "𠮷yyyy "},
        {"yyyy/mm/dd", "yyyy/mm/dd"}, // no time at all
    };
    const TDateTime times[] = {
        EncodeDate(2026, 12, 15) + EncodeTime(9, 5, 7, 250), EncodeDate(2019, 4, 30) + EncodeTime(23, 59, 59, 999),
        EncodeDate(2019, 5, 1) + EncodeTime(0, 0, 0, 0), EncodeDate(2024, 2, 29) + EncodeTime(12, 30, 0, 5)};
    for (const Row& r : rows) {
        const QString fmt = QString::fromUtf8(r.format);
        const qsizetype k = DateOnlyPrefixLength(fmt);
        EXPECT_EQ(fmt.left(k), QString::fromUtf8(r.head)) << r.format;
        for (TDateTime t : times) {
            QString whole, head, rest;
            const bool okWhole = FormatDateTime(fmt, t, whole);
            // A part that is empty is no text (formatted alone, an empty format reads as "c").
            auto part = [t](const QString& f, QString& out) {
                out.clear();
                return f.isEmpty() || FormatDateTime(f, t, out);
            };
            const bool okParts = part(fmt.left(k), head) && part(fmt.mid(k), rest);
            EXPECT_EQ(okParts, okWhole) << r.format;
            if (okWhole && okParts) {
                EXPECT_EQ(head + rest, whole) << r.format;
            }
            // The head reads the same at any time of the same day.
            QString atMidnight;
            auto partAt = [&fmt, k](TDateTime at, QString& out) {
                out.clear();
                return k == 0 || FormatDateTime(fmt.left(k), at, out);
            };
            ASSERT_EQ(partAt(std::floor(t), atMidnight), partAt(t, head));
            EXPECT_EQ(atMidnight, head) << r.format;
        }
    }
}

TEST(JapaneseEra, FirstCharacterOfEveryModernEra) {
    struct {
        int y, m, d;
        const char* g;
        int year;
    } rows[] = {{1912, 7, 29, "明", 45}, {1912, 7, 30, "大", 1}, {1926, 12, 25, "昭", 1}, {2019, 5, 1, "令", 1}};
    for (const auto& r : rows) {
        QString out;
        ASSERT_TRUE(FormatDateTime("g|e", EncodeDate(r.y, r.m, r.d), out));
        EXPECT_EQ(out, QString::fromUtf8(r.g) + "|" + QString::number(r.year)) << r.y << "-" << r.m << "-" << r.d;
    }
}

// The eras are read from ICU's data without its calendar; ICU's Japanese calendar (proleptic
// Gregorian days, the locale's era names) must agree on every day from before the first era to
// far beyond the last, its boundaries included.
TEST(JapaneseEra, AgreesWithIcusJapaneseCalendarOnEveryDay) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale("ja_JP@calendar=japanese");
    std::unique_ptr<icu::Calendar> cal(icu::Calendar::createInstance(icu::TimeZone::getGMT()->clone(), locale, status));
    ASSERT_TRUE(U_SUCCESS(status) && cal);
    auto* gregorian = dynamic_cast<icu::GregorianCalendar*>(cal.get());
    ASSERT_NE(gregorian, nullptr);
    gregorian->setGregorianChange(-8.64e15, status);
    icu::DateFormatSymbols symbols(locale, "japanese", status);
    int32_t count = 0;
    const icu::UnicodeString* names = symbols.getEraNames(count);
    ASSERT_TRUE(U_SUCCESS(status) && names && count > 200);

    int mismatches = 0;
    int withEra = 0;
    const qint64 first = qint64(EncodeDate(640, 1, 1));
    const qint64 last = qint64(EncodeDate(2200, 12, 31));
    for (qint64 day = first; day <= last && mismatches < 5; ++day) {
        cal->setTime((double(day - 25569) + 0.5) * U_MILLIS_PER_DAY, status);
        const int era = cal->get(UCAL_ERA, status);
        const int year = cal->get(UCAL_YEAR, status);
        ASSERT_TRUE(U_SUCCESS(status));
        const bool icuHasEra = year >= 1 && era >= 0 && era < count;
        QString name;
        int ours = 0;
        const bool hasEra = japaneseEra(TDateTime(day), name, ours);
        const QString icuName =
            icuHasEra ? QString(reinterpret_cast<const QChar*>(names[era].getBuffer()), names[era].length())
                      : QString();
        if (hasEra != icuHasEra || (hasEra && (name != icuName || ours != year))) {
            ++mismatches;
            ADD_FAILURE() << "day " << day << ": " << name.toStdString() << ours << " against ICU's "
                          << icuName.toStdString() << year;
        }
        withEra += hasEra;
    }
    EXPECT_GT(withEra, 500000);
}

} // namespace

// Now() works the local time out once a second and adds the milliseconds: it must agree with the
// system's local clock, also across second boundaries.
TEST(Now, AgreesWithTheLocalClockAcrossSeconds) {
    QElapsedTimer spent;
    spent.start();
    int seconds = 0;
    qint64 last = QDateTime::currentSecsSinceEpoch();
    while (spent.elapsed() < 1500) {
        const TDateTime before = toDateTime(QDateTime::currentDateTime());
        const TDateTime now = Now();
        const TDateTime after = toDateTime(QDateTime::currentDateTime());
        ASSERT_GE(now, before - 1e-9);
        ASSERT_LE(now, after + 1e-9);
        const qint64 s = QDateTime::currentSecsSinceEpoch();
        seconds += s != last;
        last = s;
    }
    EXPECT_GE(seconds, 1); // a second boundary was crossed while comparing
}
