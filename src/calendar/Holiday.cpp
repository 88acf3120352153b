#include "calendar/Holiday.h"

#include <cmath>
#include <cstdint>

namespace {

enum class Hd {
    None,
    NewYear,              // 元日
    ComingOfAge,          // 成人の日
    Foundation,           // 建国記念の日
    EmperorBirthday,      // 天皇誕生日
    ShowaFuneral,         // 昭和天皇の大喪の礼
    Vernal,               // 春分の日
    Showa,                // 昭和の日
    Greenery,             // みどりの日
    CitizensHoliday,      // 国民の休日
    AkihitoWedding,       // 皇太子明仁親王の結婚の儀
    Constitution,         // 憲法記念日
    Children,             // こどもの日
    Substitute,           // 振替休日
    Enthronement,         // 即位の日
    NaruhitoWedding,      // 皇太子徳仁親王の結婚の儀
    Marine,               // 海の日
    Sports,               // スポーツの日
    Mountain,             // 山の日
    Autumnal,             // 秋分の日
    RespectForAged,       // 敬老の日
    HealthSports,         // 体育の日
    EnthronementCeremony, // 即位礼正殿の儀
    Culture,              // 文化の日
    Labour,               // 勤労感謝の日
};

// QStringLiteral keeps the text in static storage, so returning a name never allocates.
QString nameOf(Hd h) {
    switch (h) {
    case Hd::None:
        return QString();
    case Hd::NewYear:
        return QStringLiteral("元日");
    case Hd::ComingOfAge:
        return QStringLiteral("成人の日");
    case Hd::Foundation:
        return QStringLiteral("建国記念の日");
    case Hd::EmperorBirthday:
        return QStringLiteral("天皇誕生日");
    case Hd::ShowaFuneral:
        return QStringLiteral("昭和天皇の大喪の礼");
    case Hd::Vernal:
        return QStringLiteral("春分の日");
    case Hd::Showa:
        return QStringLiteral("昭和の日");
    case Hd::Greenery:
        return QStringLiteral("みどりの日");
    case Hd::CitizensHoliday:
        return QStringLiteral("国民の休日");
    case Hd::AkihitoWedding:
        return QStringLiteral("皇太子明仁親王の結婚の儀");
    case Hd::Constitution:
        return QStringLiteral("憲法記念日");
    case Hd::Children:
        return QStringLiteral("こどもの日");
    case Hd::Substitute:
        return QStringLiteral("振替休日");
    case Hd::Enthronement:
        return QStringLiteral("即位の日");
    case Hd::NaruhitoWedding:
        return QStringLiteral("皇太子徳仁親王の結婚の儀");
    case Hd::Marine:
        return QStringLiteral("海の日");
    case Hd::Sports:
        return QStringLiteral("スポーツの日");
    case Hd::Mountain:
        return QStringLiteral("山の日");
    case Hd::Autumnal:
        return QStringLiteral("秋分の日");
    case Hd::RespectForAged:
        return QStringLiteral("敬老の日");
    case Hd::HealthSports:
        return QStringLiteral("体育の日");
    case Hd::EnthronementCeremony:
        return QStringLiteral("即位礼正殿の儀");
    case Hd::Culture:
        return QStringLiteral("文化の日");
    case Hd::Labour:
        return QStringLiteral("勤労感謝の日");
    }
    return QString();
}

struct Ymd {
    int y;
    int m;
    int d;
    int wd; // 0 = Sunday .. 6 = Saturday
};

// Day 0 of the date values is 1899-12-30, 25569 days before 1970-01-01.
constexpr std::int64_t kUnixEpochDay = 25569;
// Day number of 20 July 1948, the first day the holiday law applies.
constexpr std::int64_t kFirstDay = 17734;
// Day number of 12 April 1973, from which a Sunday holiday moves to the Monday.
constexpr std::int64_t kSubstituteFrom = 26766;
// Beyond this the calendar arithmetic below would overflow; no holiday is defined there anyway.
constexpr double kLastDay = 1.0e9;

// Proleptic Gregorian date of a day number (days since 1970-01-01), without any table or
// allocation (H. Hinnant's civil_from_days).
Ymd civil(std::int64_t dayNumber) {
    std::int64_t z = dayNumber - kUnixEpochDay + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const int d = int(doy - (153 * mp + 2) / 5 + 1);
    const int m = int(mp < 10 ? mp + 3 : mp - 9);
    const int y = int(yoe + era * 400 + (m <= 2 ? 1 : 0));
    // 1899-12-30 was a Saturday.
    std::int64_t wd = (dayNumber + 6) % 7;
    if (wd < 0) {
        wd += 7;
    }
    return {y, m, d, int(wd)};
}

// Whole-day number of a date value (time of day dropped towards zero); false for values that
// are no usable date (NaN, infinities, far outside any calendar).
bool dayNumberOf(TDateTime date, std::int64_t& day) {
    if (!std::isfinite(date) || date > kLastDay || date < -kLastDay) {
        return false;
    }
    day = static_cast<std::int64_t>(std::trunc(date));
    return true;
}

bool nthMonday(const Ymd& t, int n) {
    return t.wd == 1 && t.d >= 7 * (n - 1) + 1 && t.d <= 7 * n;
}

Hd basic(std::int64_t day) {
    if (day < kFirstDay) {
        return Hd::None;
    }
    const Ymd t = civil(day);
    const int y = t.y;
    const int d = t.d;
    switch (t.m) {
    case 1:
        if (d == 1) {
            return Hd::NewYear;
        }
        if (y <= 1999 ? d == 15 : nthMonday(t, 2)) {
            return Hd::ComingOfAge;
        }
        break;
    case 2:
        if (d == 11 && y >= 1967) {
            return Hd::Foundation;
        }
        if (d == 23 && y >= 2020) {
            return Hd::EmperorBirthday;
        }
        if (y == 1989 && d == 24) {
            return Hd::ShowaFuneral;
        }
        break;
    case 3:
        if (d == VernalEquinoxDay(y)) {
            return Hd::Vernal;
        }
        break;
    case 4:
        if (d == 29) {
            return y <= 1988 ? Hd::EmperorBirthday : y <= 2006 ? Hd::Greenery : Hd::Showa;
        }
        if (y == 2019 && d == 30) {
            return Hd::CitizensHoliday;
        }
        if (y == 1959 && d == 10) {
            return Hd::AkihitoWedding;
        }
        break;
    case 5:
        if (d == 3) {
            return Hd::Constitution;
        }
        if (d == 4) {
            if (y >= 1986 && y <= 2006 && t.wd != 0 && t.wd != 1) {
                return Hd::CitizensHoliday;
            }
            if (y >= 2007) {
                return Hd::Greenery;
            }
        }
        if (d == 5) {
            return Hd::Children;
        }
        // A Sunday holiday of Golden Week whose Monday is itself a holiday moves to the 6th.
        if (d == 6 && y >= 2007 && (t.wd == 2 || t.wd == 3)) {
            return Hd::Substitute;
        }
        if (y == 2019 && d == 1) {
            return Hd::Enthronement;
        }
        if (y == 2019 && d == 2) {
            return Hd::CitizensHoliday;
        }
        break;
    case 6:
        if (y == 1993 && d == 9) {
            return Hd::NaruhitoWedding;
        }
        break;
    case 7:
        if (y >= 1996 && y <= 2002 && d == 20) {
            return Hd::Marine;
        }
        if (((y >= 2003 && y <= 2019) || y >= 2022) && nthMonday(t, 3)) {
            return Hd::Marine;
        }
        if (y == 2020) {
            if (d == 23) {
                return Hd::Marine;
            }
            if (d == 24) {
                return Hd::Sports;
            }
        }
        if (y == 2021) {
            if (d == 22) {
                return Hd::Marine;
            }
            if (d == 23) {
                return Hd::Sports;
            }
        }
        break;
    case 8:
        if (d == 11 && ((y >= 2016 && y <= 2019) || y >= 2022)) {
            return Hd::Mountain;
        }
        if ((y == 2020 && d == 10) || (y == 2021 && d == 8)) {
            return Hd::Mountain;
        }
        break;
    case 9: {
        const int autumnal = AutumnalEquinoxDay(y);
        if (d == autumnal) {
            return Hd::Autumnal;
        }
        if (y >= 1966 && y <= 2002 && d == 15) {
            return Hd::RespectForAged;
        }
        if (y >= 2003 && nthMonday(t, 3)) {
            return Hd::RespectForAged;
        }
        // A Tuesday squeezed between Respect for the Aged Day and the equinox.
        if (y >= 2003 && t.wd == 2 && d + 1 == autumnal) {
            return Hd::CitizensHoliday;
        }
        break;
    }
    case 10:
        if (y >= 1966 && y <= 1999 && d == 10) {
            return Hd::HealthSports;
        }
        if (y >= 2000 && y <= 2019 && nthMonday(t, 2)) {
            return Hd::HealthSports;
        }
        if (y == 2019 && d == 22) {
            return Hd::EnthronementCeremony;
        }
        if (y >= 2022 && nthMonday(t, 2)) {
            return Hd::Sports;
        }
        break;
    case 11:
        if (d == 3) {
            return Hd::Culture;
        }
        if (d == 23) {
            return Hd::Labour;
        }
        if (y == 1990 && d == 12) {
            return Hd::EnthronementCeremony;
        }
        break;
    case 12:
        if (d == 23 && y >= 1989 && y <= 2018) {
            return Hd::EmperorBirthday;
        }
        break;
    }
    return Hd::None;
}

// The approximation shifts by 0.242194 days a year and drops a day every leap year; int() of
// the leap-year quotient truncates towards zero, which matters for the negative quotients of
// the years before 1983.
int equinox(int year, double base1948, double base1980, double base2100) {
    double base;
    double leapFrom;
    if (year >= 1948 && year <= 1979) {
        base = base1948;
        leapFrom = 1983;
    } else if (year >= 1980 && year <= 2099) {
        base = base1980;
        leapFrom = 1980;
    } else if (year >= 2100 && year <= 2150) {
        base = base2100;
        leapFrom = 1980;
    } else {
        return 99;
    }
    const double y = year;
    return int(std::trunc(base + 0.242194 * (y - 1980.0) - std::trunc((y - leapFrom) / 4.0)));
}

} // namespace

int VernalEquinoxDay(int year) {
    return equinox(year, 20.8357, 20.8431, 21.851);
}

int AutumnalEquinoxDay(int year) {
    return equinox(year, 23.2588, 23.2488, 24.2488);
}

QString BasicHolidayName(TDateTime date) {
    std::int64_t day;
    if (!dayNumberOf(date, day)) {
        return QString();
    }
    return nameOf(basic(day));
}

QString HolidayName(TDateTime date) {
    std::int64_t day;
    if (!dayNumberOf(date, day)) {
        return QString();
    }
    const Hd h = basic(day);
    if (h != Hd::None) {
        return nameOf(h);
    }
    if (day >= kSubstituteFrom && civil(day).wd == 1 && basic(day - 1) != Hd::None) {
        return nameOf(Hd::Substitute);
    }
    return QString();
}
