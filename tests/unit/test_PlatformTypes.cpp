// Colour, font, date and edge value types.
#include "platform/Color.h"
#include "platform/DateTime.h"
#include "platform/Edge.h"
#include "platform/Font.h"

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPalette>

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace {

// Pins the conversions between the platform value types and Qt's: colours and QColor, TFont and
// QFont, day counts and QDateTime, bar edges and their names. The checks are direct calls with
// fixed numbers. Two tests change state shared by the whole process, the application palette and
// the clock, and put it back before they end, since later tests in the same run would otherwise
// see it.
TEST(Color, SystemColoursFollowTheApplicationPalette) {
    const QPalette saved = QGuiApplication::palette();
    QPalette p = saved;
    // The roles get different colours, so two roles mixed up would show. Grey text is taken from
    // the Disabled group, the others from Active.
    p.setColor(QPalette::Active, QPalette::Highlight, QColor(1, 2, 3));
    p.setColor(QPalette::Active, QPalette::Button, QColor(10, 20, 30));
    p.setColor(QPalette::Active, QPalette::Base, QColor(40, 50, 60));
    p.setColor(QPalette::Active, QPalette::Text, QColor(70, 80, 90));
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(100, 110, 120));
    p.setColor(QPalette::Active, QPalette::ToolTipBase, QColor(130, 140, 150));
    QGuiApplication::setPalette(p);
    EXPECT_EQ(ColorToRGB(clHighlight), rgbColor(1, 2, 3));
    EXPECT_EQ(ColorToRGB(clBtnFace), rgbColor(10, 20, 30));
    EXPECT_EQ(ColorToRGB(clWindow), rgbColor(40, 50, 60));
    EXPECT_EQ(ColorToRGB(clWindowText), rgbColor(70, 80, 90));
    EXPECT_EQ(ColorToRGB(clGrayText), rgbColor(100, 110, 120));
    EXPECT_EQ(ColorToRGB(clInfoBk), rgbColor(130, 140, 150));
    EXPECT_EQ(toQColor(clHighlight), QColor(1, 2, 3));
    QGuiApplication::setPalette(saved);
    // An index beyond the table is black, not a crash.
    EXPECT_EQ(ColorToRGB(clSystemColor | 0xFF), clBlack);
}

TEST(Color, PlainColoursKeepTheirBytes) {
    // A system colour has 0xFF in its top byte and its table index in the low byte, here 13.
    EXPECT_EQ(clHighlight, 0xFF00000Du);
    // Red is the lowest byte: 0x00336699 splits into red 0x99, green 0x66 and blue 0x33.
    EXPECT_EQ(toQColor(0x00336699), QColor(0x99, 0x66, 0x33));
    EXPECT_EQ(fromQColor(QColor(0x99, 0x66, 0x33)), 0x00336699u);
    // Palette-relative colours (top byte 0x02) draw as their RGB part.
    EXPECT_EQ(ColorToRGB(0x02808080), 0x00808080u);
    // A QColor can carry "no colour" as alpha 0; a plain RGB number cannot, so there it becomes
    // black.
    EXPECT_EQ(toQColor(clNone).alpha(), 0);
    EXPECT_EQ(ColorToRGB(clNone), clBlack);
}

TEST(Font, SizeAndHeightConvertAtTheFontsDpi) {
    TFont f;
    EXPECT_EQ(f.Height, -11);
    EXPECT_EQ(f.Size(), 8); // 11 * 72 / 96 = 8.25
    // 9 * 96 / 72 = 12 pixels, stored negative because it is a character height and not a cell
    // height.
    f.setSize(9);
    EXPECT_EQ(f.Height, -12);
    f.PixelsPerInch = 144;
    f.setSize(9);
    // 9 * 144 / 72 = 18.
    EXPECT_EQ(f.Height, -18);
    EXPECT_EQ(f.Size(), 9);
    f.PixelsPerInch = 96;
    f.setSize(11); // 14.67 rounds to 15
    EXPECT_EQ(f.Height, -15);
    f.Height = 16; // a cell height gives a negative size
    // 16 * 72 / 96 = 12, with the sign turned round.
    EXPECT_EQ(f.Size(), -12);
    EXPECT_EQ(osMulDiv(-3, 1, 2), -2); // halves round away from zero
    // A zero divisor gives -1 instead of a trap.
    EXPECT_EQ(osMulDiv(1, 1, 0), -1);
}

TEST(Font, ToQFontUsesPixelHeightsAndStyle) {
    TFont f;
    f.Height = -13;
    f.Style = fsBold | fsUnderline;
    QFont q = f.toQFont();
    EXPECT_EQ(q.pixelSize(), 13);
    EXPECT_TRUE(q.bold());
    EXPECT_TRUE(q.underline());
    EXPECT_FALSE(q.italic());
    f.Height = 20; // cell height: the chosen pixel size's line height comes close to it
    q = f.toQFont();
    EXPECT_LE(q.pixelSize(), 20);
    // Font metrics differ between machines, hence the two pixels of leeway.
    EXPECT_LE(std::abs(QFontMetrics(q).height() - 20), 2);
}

// A moment in calendar parts with its day count. NaN skips the comparison with the number, while
// the round trip is still checked.
struct DateRow {
    int y, m, d, h, mi, s, ms;
    double value; // NaN: not pinned
};

// The whole part counts days from 1899-12-30 and the fraction is the time of day, added away from
// zero before that date: 06:00 on 1899-12-29 is day -1 and a quarter, so -1.25 and not -0.75.
TEST(DateTime, RoundTripsAroundAndBeforeTheEpoch) {
    const DateRow rows[] = {
        {1899, 12, 30, 0, 0, 0, 0, 0.0},      {1899, 12, 30, 12, 0, 0, 0, 0.5},   {1899, 12, 29, 6, 0, 0, 0, -1.25},
        {1899, 12, 28, 18, 0, 0, 0, -2.75},   {1800, 1, 1, 0, 0, 0, 0, -36522.0}, {1900, 1, 1, 0, 0, 0, 0, 2.0},
        {2026, 12, 14, 15, 27, 13, 123, NAN}, {1, 1, 1, 0, 0, 0, 0, -693593.0},
    };
    for (const auto& r : rows) {
        const QDateTime qdt(QDate(r.y, r.m, r.d), QTime(r.h, r.mi, r.s, r.ms));
        const TDateTime dt = toDateTime(qdt);
        if (!std::isnan(r.value)) {
            EXPECT_DOUBLE_EQ(dt, r.value) << r.y << "-" << r.m << "-" << r.d;
        }
        EXPECT_EQ(toQDateTime(dt), qdt) << r.y << "-" << r.m << "-" << r.d;
        int y, m, d, h, mi, s, ms;
        DecodeDate(dt, y, m, d);
        DecodeTime(dt, h, mi, s, ms);
        EXPECT_EQ((std::array{y, m, d, h, mi, s, ms}), (std::array{r.y, r.m, r.d, r.h, r.mi, r.s, r.ms}));
        EXPECT_EQ(toQDate(dt), QDate(r.y, r.m, r.d));
    }
}

TEST(DateTime, HelpersOnCalendarDays) {
    EXPECT_EQ(DayOfWeek(0), 7);                        // 1899-12-30 was a Saturday
    EXPECT_EQ(DayOfWeek(EncodeDate(2026, 12, 13)), 1); // Sunday
    EXPECT_EQ(DayOfWeek(-1.25), 6);                    // Friday 1899-12-29, time ignored
    // The fraction is cut off towards zero; rounding down would give -2, the day before.
    EXPECT_EQ(DateOf(-1.25), -1);
    // 42 is a marker: a failed encode must leave the output as it was.
    TDateTime out = 42;
    EXPECT_FALSE(TryEncodeDate(2019, 2, 29, out));
    EXPECT_EQ(out, 42);
    EXPECT_TRUE(TryEncodeDate(2020, 2, 29, out));
    EXPECT_EQ(out, EncodeDate(2020, 2, 29));
    // February 2026 has 28 days, so day 31 is cut to 28, and the half day of time is kept.
    EXPECT_EQ(IncMonth(EncodeDate(2026, 3, 31) + 0.5, -1), EncodeDate(2026, 2, 28) + 0.5);
    EXPECT_EQ(IncMonth(EncodeDate(2026, 12, 15), 1), EncodeDate(2027, 1, 15));
}

TEST(DateTime, ClockCanBeReplaced) {
    setClockForTesting([] { return QDateTime(QDate(2026, 12, 14), QTime(15, 27, 13)); });
    EXPECT_DOUBLE_EQ(Now(), EncodeDate(2026, 12, 14) + EncodeTime(15, 27, 13, 0));
    EXPECT_EQ(Date(), EncodeDate(2026, 12, 14));
    // A null function brings the real clock back.
    setClockForTesting(nullptr);
    EXPECT_GT(Date(), EncodeDate(2026, 1, 1));
}

TEST(Edge, NamesAndOrientation) {
    const TSCBarEdge all[] = {abeLeft, abeTop, abeRight, abeBottom, abeUnknown, abeFloat};
    const char* names[] = {"abeLeft", "abeTop", "abeRight", "abeBottom", "abeUnknown", "abeFloat"};
    for (int i = 0; i < 6; ++i) {
        // The numeric values are pinned too, 0 to 5 in this order.
        EXPECT_EQ(int(all[i]), i);
        EXPECT_EQ(edgeName(all[i]), names[i]);
        EXPECT_EQ(edgeFromName(names[i], abeFloat), all[i]);
    }
    EXPECT_EQ(edgeFromName("ABERIGHT", abeLeft), abeRight);
    // Case is ignored but the "abe" prefix is needed; a name that does not match gives the default
    // passed in.
    EXPECT_EQ(edgeFromName("right", abeLeft), abeLeft);
    EXPECT_EQ(edgeFromName("", abeTop), abeTop);
    EXPECT_EQ(edgeName(static_cast<TSCBarEdge>(9)), QString());
    EXPECT_TRUE(IsVerticalEdge(abeLeft));
    EXPECT_TRUE(IsVerticalEdge(abeRight));
    EXPECT_FALSE(IsVerticalEdge(abeTop));
    EXPECT_FALSE(IsVerticalEdge(abeBottom));
    EXPECT_FALSE(IsVerticalEdge(abeFloat));
}

} // namespace
