/*
 * Pins the holiday calendar to real dates. Each row of one table goes through the same test body,
 * which asks both HolidayName and BasicHolidayName and uses the row's flag to tell where the two
 * must differ. Two separate tests cover the equinox days, which the table also meets through its
 * March and September rows, and TDateTime values that are no date or lie before the epoch.
 */
#include "calendar/Holiday.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

struct HolidayCase {
    int y, m, d;
    const char* name;           // expected HolidayName, "" for none
    // Rows that leave this out get false, which demands the same answer from both functions.
    bool viaMondayRule = false; // the name comes only from the general substitute rule
};

// gtest picks this operator up when it prints a parameter, so a failing row reads 2020-2-24 ->
// "振替休日" and not as raw bytes.
std::ostream& operator<<(std::ostream& os, const HolidayCase& c) {
    return os << c.y << '-' << c.m << '-' << c.d << " -> \"" << c.name << '"';
}

// One row per rule, one-off day, substitute case and boundary year, pinned to real dates.
const HolidayCase kCases[] = {
    // before the holiday law
    {1948, 1, 1, ""},
    {1948, 5, 3, ""},
    {1948, 7, 19, ""},
    {1948, 7, 20, ""},
    {1948, 9, 23, "秋分の日"},
    {1948, 11, 3, "文化の日"},
    {1948, 11, 23, "勤労感謝の日"},
    // January
    {1949, 1, 1, "元日"},
    {2151, 1, 1, "元日"},
    {1949, 1, 15, "成人の日"},
    {1999, 1, 15, "成人の日"},
    {1999, 1, 11, ""}, // second Monday, still the fixed-date years
    {2000, 1, 15, ""},
    {2000, 1, 10, "成人の日"},
    {2024, 1, 8, "成人の日"},
    // February
    {1966, 2, 11, ""},
    {1967, 2, 11, "建国記念の日"},
    {2019, 2, 23, ""},
    {2020, 2, 23, "天皇誕生日"},
    {2020, 2, 24, "振替休日", true},
    {1989, 2, 24, "昭和天皇の大喪の礼"},
    {1990, 2, 24, ""},
    // March: vernal equinox
    {1960, 3, 20, "春分の日"},
    {1960, 3, 21, ""},
    {1980, 3, 20, "春分の日"},
    {2020, 3, 20, "春分の日"},
    {2023, 3, 21, "春分の日"},
    {2023, 3, 20, ""},
    {2092, 3, 19, "春分の日"},
    {2100, 3, 20, "春分の日"},
    {2151, 3, 21, ""},
    // April
    {1988, 4, 29, "天皇誕生日"},
    {1989, 4, 29, "みどりの日"},
    {2006, 4, 29, "みどりの日"},
    {2007, 4, 29, "昭和の日"},
    {2007, 4, 30, "振替休日", true},
    {2019, 4, 30, "国民の休日"},
    {2018, 4, 30, "振替休日", true}, // Sunday 29 April 2018
    {1959, 4, 10, "皇太子明仁親王の結婚の儀"},
    {1960, 4, 10, ""},
    {1973, 4, 30, "振替休日", true},
    // May
    {1949, 5, 3, "憲法記念日"},
    {1949, 5, 5, "こどもの日"},
    {1985, 5, 4, ""},
    {1986, 5, 4, ""},               // Sunday
    {1987, 5, 4, "振替休日", true}, // Monday after Sunday 3 May
    {1988, 5, 4, "国民の休日"},
    {2006, 5, 4, "国民の休日"},
    {2007, 5, 4, "みどりの日"},
    {2003, 5, 6, ""}, // Tuesday, but before the 6 May rule
    {2008, 5, 6, "振替休日"},
    {2009, 5, 6, "振替休日"},
    {2015, 5, 6, "振替休日"},
    {2019, 5, 1, "即位の日"},
    {2019, 5, 2, "国民の休日"},
    {2019, 5, 6, "振替休日", true},
    {2020, 5, 1, ""},
    // June
    {1993, 6, 9, "皇太子徳仁親王の結婚の儀"},
    {1994, 6, 9, ""},
    // July
    {1995, 7, 20, ""},
    {1996, 7, 20, "海の日"},
    {2002, 7, 20, "海の日"},
    {2003, 7, 20, ""},
    {2003, 7, 21, "海の日"},
    {2019, 7, 15, "海の日"},
    {2020, 7, 20, ""},
    {2020, 7, 23, "海の日"},
    {2020, 7, 24, "スポーツの日"},
    {2021, 7, 19, ""},
    {2021, 7, 22, "海の日"},
    {2021, 7, 23, "スポーツの日"},
    {2022, 7, 18, "海の日"},
    // August
    {2015, 8, 11, ""},
    {2016, 8, 11, "山の日"},
    {2019, 8, 11, "山の日"},
    {2019, 8, 12, "振替休日", true},
    {2020, 8, 10, "山の日"},
    {2020, 8, 11, ""},
    {2021, 8, 8, "山の日"},
    {2021, 8, 9, "振替休日", true},
    {2021, 8, 11, ""},
    {2022, 8, 11, "山の日"},
    // September: autumnal equinox, Respect for the Aged Day, the squeezed Tuesday
    {1951, 9, 24, "秋分の日"},
    {2012, 9, 22, "秋分の日"},
    {2020, 9, 22, "秋分の日"},
    {2021, 9, 23, "秋分の日"},
    {2103, 9, 24, "秋分の日"},
    {2151, 9, 23, ""},
    {1965, 9, 15, ""},
    {1966, 9, 15, "敬老の日"},
    {2002, 9, 15, "敬老の日"},
    {2002, 9, 16, "振替休日", true},
    {2004, 9, 15, ""},
    {2004, 9, 20, "敬老の日"},
    {1998, 9, 22, ""}, // Tuesday before an equinox Wednesday, before 2003
    {2009, 9, 22, "国民の休日"},
    {2026, 9, 21, "敬老の日"},
    {2026, 9, 22, "国民の休日"},
    // October
    {1965, 10, 10, ""},
    {1966, 10, 10, "体育の日"},
    {1999, 10, 11, "振替休日", true},
    {2000, 10, 10, ""},
    {2000, 10, 9, "体育の日"},
    {2019, 10, 14, "体育の日"},
    {2019, 10, 22, "即位礼正殿の儀"},
    {2020, 10, 12, ""},
    {2021, 10, 11, ""},
    {2022, 10, 10, "スポーツの日"},
    // November
    {1990, 11, 12, "即位礼正殿の儀"},
    {1991, 11, 12, ""},
    {2150, 11, 3, "文化の日"},
    {2150, 11, 23, "勤労感謝の日"},
    // December
    {1988, 12, 23, ""},
    {1989, 12, 23, "天皇誕生日"},
    {2018, 12, 23, "天皇誕生日"},
    {2018, 12, 24, "振替休日", true},
    {2019, 12, 23, ""},
    // the general substitute rule starts on 12 April 1973
    {1973, 2, 12, ""},
};

// Many rows stand in pairs on both sides of a change, so a rule that starts or ends a year off
// breaks one of them: 15 January is 成人の日 in 1999 and has no name in 2000.
class HolidayTable : public ::testing::TestWithParam<HolidayCase> {};

TEST_P(HolidayTable, NameOfDate) {
    const HolidayCase& c = GetParam();
    const TDateTime dt = EncodeDate(c.y, c.m, c.d);
    const QString expected = QString::fromUtf8(c.name);
    EXPECT_EQ(HolidayName(dt), expected);
    // Monday 24 February 2020 follows a holiday on a Sunday, so only HolidayName gives 振替休日.
    // Tuesday 6 May 2008 has the same name from a rule of its own, the flag is unset, and both
    // functions must return it.
    EXPECT_EQ(BasicHolidayName(dt), c.viaMondayRule ? QString() : expected);
    // A time of day changes nothing.
    EXPECT_EQ(HolidayName(dt + EncodeTime(15, 30, 0, 0)), expected);
    // Both times are past noon, so rounding to the nearest day, where the fraction should be
    // dropped, would land on the next date. Adding the time is right because the rows all lie
    // after the epoch of 30 December 1899; before it the time would have to be subtracted.
    EXPECT_EQ(HolidayName(dt + EncodeTime(23, 59, 59, 999)), expected);
}

INSTANTIATE_TEST_SUITE_P(Dates, HolidayTable, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<HolidayCase>& info) {
                             const HolidayCase& c = info.param;
                             // gtest wants unique names made of letters, digits and underscores,
                             // so 1 January 1949 becomes d1949_01_01. A date can therefore stand
                             // in the table only once.
                             return QStringLiteral("d%1_%2_%3")
                                 .arg(c.y)
                                 .arg(c.m, 2, 10, QLatin1Char('0'))
                                 .arg(c.d, 2, 10, QLatin1Char('0'))
                                 .toStdString();
                         });

// Years outside 1948 to 2150 give 99, a day that no month has, so comparing it with a day of the
// month cannot match. That is why the table expects no name for 21 March and 23 September 2151.
TEST(Holiday, EquinoxWorkedValuesAndRange) {
    struct {
        int year, vernal, autumnal;
    } const rows[] = {
        {1947, 99, 99}, {1948, 21, 23}, {1951, 21, 24}, {1960, 20, 23}, {1979, 21, 24}, {1980, 20, 23},
        {2012, 20, 22}, {2020, 20, 22}, {2021, 20, 23}, {2023, 21, 23}, {2092, 19, 22}, {2099, 20, 23},
        {2100, 20, 23}, {2103, 21, 24}, {2150, 21, 23}, {2151, 99, 99},
    };
    // The first number is a day in March, the second a day in September. From 1979 to 1980 both
    // move back by one, 21 and 24 to 20 and 23, since the leap day falls before them.
    for (const auto& r : rows) {
        EXPECT_EQ(VernalEquinoxDay(r.year), r.vernal) << r.year;
        EXPECT_EQ(AutumnalEquinoxDay(r.year), r.autumnal) << r.year;
    }
}

TEST(Holiday, ValuesThatAreNoDateGiveNoName) {
    // C++ does not define the conversion of NaN, infinity or a far too large double to an integer,
    // so the lookup cannot simply cut such a value down to a day number first.
    EXPECT_EQ(HolidayName(std::numeric_limits<double>::quiet_NaN()), QString());
    EXPECT_EQ(HolidayName(std::numeric_limits<double>::infinity()), QString());
    EXPECT_EQ(HolidayName(-1.0e300), QString());
    EXPECT_EQ(BasicHolidayName(1.0e300), QString());
    // Before the epoch the fraction is the time of day: -0.5 is noon of 30 December 1899.
    EXPECT_EQ(HolidayName(-0.5), QString());
}

} // namespace
