// The month frame as a person sees it: where the days sit, today's bar, holiday frames, memo
// marks, the shadow, the frame's size, and what hovering, double clicking and pressing do.
#include "calendar/CALSetting.h"
#include "calendar/Frame_CAL.h"
#include "calendar/Holiday.h"
#include "calendar/MonthGeometry.h"
#include "calendar/MonthGrid.h"
#include "platform/CommaText.h"
#include "widgets/QenLabel.h"

#include "qen_test_helpers.h"

#include <QMap>

#include <functional>

#include <gtest/gtest.h>

using namespace qentest;

namespace {

// The clock is installed as a plain function, so the time it returns has to live outside it.
// setToday changes this value, even in the middle of a test.
QDateTime gNow;
QDateTime fixedClock() {
    return gNow;
}

// Brings a colour into the form of image pixels, so that expected colours and grabbed pixels
// compare with ==.
QRgb rgb(TColor c) {
    return rgbOf(toQColor(c));
}

// Memo records by date, counting how often the frame asks.
class FakeMemos : public TDayMemoSource {
public:
    // The key is the whole-day part of the date; a time of day is dropped. Reads goes up before
    // the lookup, so days without a record count too, and the reload test depends on that.
    std::optional<TCALDayInfos> ReadDayMemo(TDateTime date) override {
        ++Reads;
        const auto it = Records.find(int(date));
        if (it == Records.end()) {
            return std::nullopt;
        }
        return *it;
    }
    QMap<int, TCALDayInfos> Records;
    int Reads = 0;
};

// Each test gets one frame showing March 2026 with the 10th as today, made through the settings
// object just as further frames would be. Tests change the settings, the memo records or the
// month, then look at the grabbed image or at the grid's cells.
class FrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The clock has to be fixed before the settings are applied, because start month 1 is
        // resolved against today.
        setToday(2026, 3, 10);
        setting = std::make_unique<TCALSetting>([] { return new TFrame_CAL(nullptr); });
        setting->SetFormatYM(QStringLiteral("yyyy/mm(ge)"));
        setting->SetMemoSource(&memos);
        setting->SetMonths(1);
        setting->SetStartMonth(1); // this month
        setting->Changed();
        // The cast holds because the factory above creates nothing but TFrame_CAL. The settings
        // object owns the frame; this pointer only borrows it.
        frame = static_cast<TFrame_CAL*>(setting->Frame_CAL().at(0));
        QPalette pal = frame->palette();
        // With a black background, any pixel other than black is ink for inkBox, and the shadow
        // test can read a glyph's coverage straight from the brightness of a pixel.
        pal.setColor(QPalette::Window, Qt::black);
        frame->setPalette(pal);
    }
    // The clock hook lives outside the fixture, so it is taken out here or the fixed date would
    // carry over into the next test.
    void TearDown() override { setClockForTesting(nullptr); }

    static void setToday(int y, int m, int d) {
        gNow = QDateTime(QDate(y, m, d), QTime(12, 0));
        setClockForTesting(&fixedClock);
    }

    // Cell rectangle in frame coordinates.
    QRect cell(int col, int row) const {
        // CellRect counts from the grid's corner, while images are grabbed from the whole frame.
        // Tests that send mouse events to the grid subtract the same offset again.
        return frame->StringGrid->CellRect(col, row).translated(frame->StringGrid->pos());
    }
    QRect cellOfDay(int day) const {
        int c = 0;
        int r = 0;
        // An ASSERT cannot be used in a function that returns a value. A failed lookup therefore
        // marks the test as failed but still goes on to return a rectangle.
        EXPECT_TRUE(CellOfDay(frame->YM(), setting->StartDay(), day, c, r));
        return cell(c, r);
    }
    QImage image() const { return grab(frame); }
    // Only exact matches count. Pixels at the edge of a glyph that are blended with the background
    // are left out, so tests ask for a few solid pixels and not for a glyph's full area.
    static int pixelsOf(const QImage& img, QRect area, TColor c) {
        return countPixels(img, area, [c](QRgb p) { return p == rgb(c); });
    }

    // Members are destroyed in reverse order, so the settings object goes first and the memo
    // source it points to outlives it. Keep memos above setting.
    FakeMemos memos;
    std::unique_ptr<TCALSetting> setting;
    TFrame_CAL* frame = nullptr;
};

} // namespace

// ---- where the days sit ----

class FrameStartDay : public FrameTest, public ::testing::WithParamInterface<int> {};

TEST_P(FrameStartDay, TheFirstOfASundayMonthSitsInItsWeekdayColumn) {
    const int startDay = GetParam();
    setting->SetStartDay(startDay);
    frame->SetYM(EncodeDate(2026, 3, 1)); // a Sunday
    // Sunday is weekday 0 and column 0 shows startDay. With startDay 3 the Sunday column is 7 - 3
    // = 4, and names[(3 + 4) % 7] is Sunday again. The modulo turns the 7 of startDay 0 into
    // column 0.
    const int expectedCol = (7 - startDay) % 7;
    EXPECT_EQ(frame->StringGrid->Cells(expectedCol, 1), QStringLiteral("1"));
    const QString names[] = {"日", "月", "火", "水", "木", "金", "土"};
    for (int c = 0; c < 7; ++c) {
        EXPECT_EQ(frame->StringGrid->Cells(c, 0), names[(startDay + c) % 7]) << c;
    }
    // On screen: the Sunday-red "1" in that column; the cells before it in row 1 stay empty.
    const QImage img = image();
    EXPECT_GT(pixelsOf(img, cell(expectedCol, 1), setting->ColorSun()), 3);
    // Start day 1 puts the first in column 6 and leaves six blank cells to check; start day 0
    // leaves none.
    for (int c = 0; c < expectedCol; ++c) {
        EXPECT_FALSE(inkBox(img, cell(c, 1), qRgb(0, 0, 0))) << "blank cell " << c << " has ink";
    }
}

INSTANTIATE_TEST_SUITE_P(Days, FrameStartDay, ::testing::Values(0, 1, 3, 6),
                         [](const auto& info) { return "StartDay" + std::to_string(info.param); });

TEST_F(FrameTest, ThirtyOneDayMonthStartingSaturdayFillsTheLastRow) {
    frame->SetYM(EncodeDate(2026, 8, 15)); // August 2026 starts on a Saturday
    // The 15th went in and the first of the month comes back, so callers may pass any day of the
    // month.
    EXPECT_EQ(frame->YM(), EncodeDate(2026, 8, 1));
    EXPECT_EQ(frame->StringGrid->Cells(6, 1), QStringLiteral("1"));
    // Six blank cells and 30 earlier days come before the 31st, which makes 36 cells: 36 / 7 = 5
    // full weeks below row 1 gives row 6, and the remainder is column 1.
    EXPECT_EQ(frame->StringGrid->Cells(1, 6), QStringLiteral("31"));
    EXPECT_EQ(frame->StringGrid->Cells(2, 6), QString());
    const QImage img = image();
    EXPECT_FALSE(inkBox(img, cell(2, 6), qRgb(0, 0, 0)));
    EXPECT_FALSE(inkBox(img, cell(0, 1), qRgb(0, 0, 0)));
}

// ---- today and holidays ----

TEST_F(FrameTest, TodayHasAFourPixelBarInTheTodayColour) {
    const QImage img = image();
    const QRect t = cellOfDay(10);
    const TColor todayColour = setting->FontTODAY().Color;
    for (int x : {t.left(), t.right()}) {
        // QRect::bottom() is the last row inside the cell, so bottom - 3 to bottom are exactly
        // four rows. The row above them must already be free of the bar, at the left and the right
        // edge alike.
        for (int y = t.bottom() - 3; y <= t.bottom(); ++y) {
            EXPECT_EQ(img.pixel(x, y), rgb(todayColour)) << x << "," << y;
        }
        EXPECT_NE(img.pixel(x, t.bottom() - 4), rgb(todayColour));
    }
    // No other day has the bar.
    const QRect other = cellOfDay(11);
    EXPECT_NE(img.pixel(other.left(), other.bottom()), rgb(todayColour));
    // The current month's title takes the today colour.
    EXPECT_EQ(frame->LBL_YM->Font().Color, todayColour);
}

TEST_F(FrameTest, HolidayIsDrawnInTheHolidayFontAndFramed) {
    ASSERT_EQ(HolidayName(EncodeDate(2026, 3, 20)), QStringLiteral("春分の日"));
    setting->SetColorHoliday(clLime);
    const QImage img = image();
    const QRect h = cellOfDay(20);
    // R and B lie one past the cell, unlike QRect::right() and bottom(). In a cell 22 pixels wide
    // starting at 0, R is 22, the frame's right side is at 20 and column 21 stays free.
    const int R = h.left() + h.width();
    const int B = h.top() + h.height();
    // The frame: its four sides up to (R - 2, B - 2), corners left out.
    for (QPoint p :
         {QPoint(h.left() + 1, h.top()), QPoint(R - 3, h.top()), QPoint(h.left(), h.top() + 1), QPoint(h.left(), B - 3),
          QPoint(R - 2, h.top() + 1), QPoint(R - 2, B - 3), QPoint(h.left() + 1, B - 2), QPoint(R - 3, B - 2)}) {
        EXPECT_EQ(img.pixel(p), rgb(clLime)) << p.x() << "," << p.y();
    }
    EXPECT_NE(img.pixel(h.topLeft()), rgb(clLime));
    EXPECT_NE(img.pixel(R - 1, h.top() + 5), rgb(clLime));
    // The number in the holiday font's colour, not in the Friday column's.
    EXPECT_GT(pixelsOf(img, h, setting->FontHoliday().Color), 3);
    EXPECT_EQ(pixelsOf(img, h, setting->ColorFri()), 0);
}

// The frame still shows March here, so moving it to the new today also builds the month afresh.
TEST_F(FrameTest, TodayOnAHolidayGetsBarHolidayNumberAndFrame) {
    setToday(2026, 5, 5);
    ASSERT_FALSE(HolidayName(Date()).isEmpty());
    setting->SetColorHoliday(clLime);
    frame->SetYM(Date());
    const QImage img = image();
    const QRect t = cellOfDay(5);
    // The holiday frame ends one row above the cell's bottom, so this pixel can only come from the
    // bar. The column is left + 1 because the frame leaves its corners out, which matters for the
    // top pixel checked next.
    EXPECT_EQ(img.pixel(t.left() + 1, t.bottom()), rgb(setting->FontTODAY().Color));
    EXPECT_EQ(img.pixel(t.left() + 1, t.top()), rgb(clLime));
    EXPECT_GT(pixelsOf(img, t, setting->FontHoliday().Color), 3);
}

// ---- memo marks ----

namespace {

// The memo text defaults to something non-empty because a record without memo text draws no mark.
// Tests that want that case pass an empty string.
TCALDayInfos record(const QString& mark, TColor colour, const QString& memo = QStringLiteral("x"),
                    const QString& mark2 = QString(), TColor colour2 = clNone) {
    TCALDayInfos r;
    r.Mark = mark;
    r.MarkColor = colour;
    r.Memo = memo;
    r.Mark2 = mark2;
    r.MarkColor2 = colour2;
    return r;
}

constexpr TColor kMark = 0x40C020;
constexpr TColor kMark2 = 0x2080FF;

} // namespace

TEST_F(FrameTest, EachMarkDrawsItsOutline) {
    // Days 2, 3, 4, 5 of March 2026 (no holidays, not today).
    memos.Records[int(EncodeDate(2026, 3, 2))] = record(QStringLiteral("△"), kMark);
    memos.Records[int(EncodeDate(2026, 3, 3))] = record(QStringLiteral("▽"), kMark);
    memos.Records[int(EncodeDate(2026, 3, 4))] = record(QStringLiteral("□"), kMark);
    memos.Records[int(EncodeDate(2026, 3, 5))] = record(QStringLiteral("◇"), kMark);
    // The frame read its memos when March was first built, before these records existed, and
    // setting the same month again reads nothing. Going to April and back makes it read them.
    frame->SetYM(EncodeDate(2026, 4, 1));
    frame->SetYM(EncodeDate(2026, 3, 1));
    const QImage img = image();
    const auto at = [&](QPoint p) { return img.pixel(p) == rgb(kMark); };

    {
        const QRect c = cellOfDay(2);
        // As with the holiday frame, R and B are one past the cell. For a cell of 22 by 14 at the
        // origin the base runs from x = 0 to 21 at y = 13, and the tip is at mx = 11, y = 0.
        const int L = c.left(), T = c.top(), R = L + c.width(), B = T + c.height(), mx = L + (R - L) / 2;
        for (int x = L; x <= R - 1; ++x) {
            EXPECT_TRUE(at({x, B - 1})) << "triangle base " << x;
        }
        EXPECT_TRUE(at({mx, T}));
        EXPECT_FALSE(at({L, T}));
        EXPECT_FALSE(at({R - 1, T}));
    }
    {
        const QRect c = cellOfDay(3);
        const int L = c.left(), T = c.top(), R = L + c.width(), B = T + c.height(), mx = L + (R - L) / 2;
        for (int x = L; x <= R - 1; ++x) {
            EXPECT_TRUE(at({x, T})) << "inverted triangle top " << x;
        }
        EXPECT_TRUE(at({mx, B - 1}));
        EXPECT_FALSE(at({L, B - 1}));
    }
    {
        const QRect c = cellOfDay(4);
        const int L = c.left(), T = c.top(), R = L + c.width(), B = T + c.height();
        // The square follows the holiday frame's outline: right side at R - 2, bottom at B - 2,
        // corners left out. The triangles and the diamond reach the cell's last column and row
        // instead.
        EXPECT_TRUE(at({L + 1, T}));
        EXPECT_TRUE(at({R - 3, B - 2}));
        EXPECT_TRUE(at({L, T + 5}));
        EXPECT_TRUE(at({R - 2, T + 5}));
        EXPECT_FALSE(at({L, T}));
        EXPECT_FALSE(at({R - 1, T + 5}));
    }
    {
        const QRect c = cellOfDay(5);
        const int L = c.left(), T = c.top(), R = L + c.width(), B = T + c.height(), mx = L + (R - L) / 2,
                  my = T + (B - T) / 2;
        for (QPoint p : {QPoint(mx, T), QPoint(L, my), QPoint(mx, B - 1), QPoint(R - 1, my)}) {
            EXPECT_TRUE(at(p)) << p.x() << "," << p.y();
        }
        EXPECT_FALSE(at({L, T}));
        EXPECT_FALSE(at({R - 1, B - 1}));
    }
    // Every side of every mark is a connected line: each row of the triangle holds one pixel
    // on the left slope and one on the right.
    const QRect c = cellOfDay(2);
    // The bottom row is left out because the base fills it. The left strip is one column wider
    // than half, so both strips contain the middle column and the single pixel at the tip counts
    // for both slopes.
    for (int y = c.top(); y < c.bottom(); ++y) {
        EXPECT_GT(countPixels(img, QRect(c.left(), y, c.width() / 2 + 1, 1), [](QRgb p) { return p == rgb(kMark); }), 0)
            << "left slope row " << y;
        EXPECT_GT(countPixels(img, QRect(c.left() + c.width() / 2, y, c.width() / 2, 1),
                              [](QRgb p) { return p == rgb(kMark); }),
                  0)
            << "right slope row " << y;
    }
}

TEST_F(FrameTest, YearlyMarkFirstThenOneOffAndNoMarkWithoutColourOrMemo) {
    memos.Records[int(EncodeDate(2026, 3, 2))] =
        record(QStringLiteral("▽"), kMark, QStringLiteral("x"), QStringLiteral("△"), kMark2);
    memos.Records[int(EncodeDate(2026, 3, 3))] = record(QStringLiteral("□"), clNone);
    memos.Records[int(EncodeDate(2026, 3, 4))] = record(QStringLiteral("□"), kMark, QString());
    // Colour and memo are both present here; the mark is simply none of the four shapes, and no
    // pixel of its colour may appear.
    memos.Records[int(EncodeDate(2026, 3, 5))] = record(QStringLiteral("？"), kMark);
    frame->SetYM(EncodeDate(2026, 4, 1));
    frame->SetYM(EncodeDate(2026, 3, 1));
    const QImage img = image();

    const QRect c = cellOfDay(2);
    const int L = c.left(), T = c.top(), R = L + c.width(), B = T + c.height(), mx = L + (R - L) / 2;
    EXPECT_EQ(img.pixel(L, B - 1), rgb(kMark2)); // the triangle's base
    EXPECT_EQ(img.pixel(L, T), rgb(kMark));      // the one-off mark's top
    // Where the two cross, the one-off mark lies on top.
    EXPECT_EQ(img.pixel(mx, T), rgb(kMark));
    // Here the tip of the inverted triangle meets the base of the other one. One pixel above and
    // this one below show that the order holds at both crossings.
    EXPECT_EQ(img.pixel(mx, B - 1), rgb(kMark));

    for (int day : {3, 4, 5}) {
        EXPECT_EQ(pixelsOf(img, cellOfDay(day), kMark), 0) << day;
    }
    // Marks without memo lines attach nothing at all.
    int col = 0;
    int row = 0;
    ASSERT_TRUE(CellOfDay(frame->YM(), 0, 4, col, row));
    // An image without marks could also come from an attached record that draws nothing. The null
    // object shows that the cell holds no record at all.
    EXPECT_EQ(frame->StringGrid->Objects(col, row), nullptr);
}

TEST_F(FrameTest, SettingTheSameMonthDoesNotReloadMemosMovingAwayAndBackDoes) {
    frame->SetYM(EncodeDate(2026, 3, 1));
    const int before = memos.Reads;
    frame->SetYM(EncodeDate(2026, 3, 1));
    EXPECT_EQ(memos.Reads, before);
    frame->SetYM(EncodeDate(2026, 4, 1));
    frame->SetYM(EncodeDate(2026, 3, 1));
    // Each month built asks once for each of its days: 30 for April, then 31 for March. Blank
    // cells around the month ask for nothing.
    EXPECT_EQ(memos.Reads, before + 30 + 31);
}

TEST_F(FrameTest, SetMemoAttachesOnlyWithMemoTextAndIgnoresDaysOutsideTheMonth) {
    frame->SetMemo(11, QStringLiteral("□"), kMark, QStringLiteral("x"), QString(), clNone);
    EXPECT_GT(pixelsOf(image(), cellOfDay(11), kMark), 0);
    // The same day again, now with empty memo text: this has to remove what the call before
    // attached, not just leave it alone.
    frame->SetMemo(11, QStringLiteral("□"), kMark, QString(), QString(), clNone);
    EXPECT_EQ(pixelsOf(image(), cellOfDay(11), kMark), 0);
    const QImage before = image();
    // March has 31 days, so 32 and 0 are the nearest days outside it on either side.
    frame->SetMemo(32, QStringLiteral("□"), kMark, QStringLiteral("x"), QString(), clNone);
    frame->SetMemo(0, QStringLiteral("□"), kMark, QStringLiteral("x"), QString(), clNone);
    EXPECT_EQ(image(), before);
}

// ---- shadow ----

struct ShadowCase {
    const char* name;
    TColor shadow;
};

class FrameShadow : public FrameTest, public ::testing::WithParamInterface<ShadowCase> {};

namespace {

// Half-way blend byte by byte, halves to even.
TColor halfway(TColor a, TColor b) {
    TColor out = 0;
    for (int s = 0; s <= 16; s += 8) {
        const int x = int((a >> s) & 0xFF);
        const int y = int((b >> s) & 0xFF);
        const int d = y - x;
        int half = d / 2;
        // d / 2 cuts towards zero, so for an odd d the exact result lies halfway between two
        // integers. An odd half moves one step away from zero to the even neighbour: from 255 to
        // 0, d = -255, half = -127 becomes -128, and the result is 127. For d = 5, half is 2 and
        // stays.
        if (d % 2 != 0 && (half % 2 != 0)) {
            half += d > 0 ? 1 : -1;
        }
        out |= TColor((x + half) & 0xFF) << s;
    }
    return out;
}

} // namespace

TEST_P(FrameShadow, EveryTextGetsABlendedCopyOnePixelRightAndDown) {
    setting->SetColorShadow(GetParam().shadow);
    // A Sunday cell: red text on black.
    const QRect sunday = cellOfDay(8);
    // The shadow must still be off for this image: it serves as the map of where the number covers
    // each pixel.
    const QImage plain = image();
    setting->SetShadow(true);
    const QImage shadowed = image();
    // The shadow can be a system colour such as clHighlight, which has no usable colour bytes
    // until ColorToRGB resolves it.
    const TColor blend = halfway(setting->ColorSun(), ColorToRGB(GetParam().shadow));
    const QColor b = toQColor(blend);
    int shadowPixels = 0;
    // Both loops start one pixel in, because each step reads the pixel one up and left, which must
    // belong to the same cell.
    for (int y = sunday.top() + 1; y <= sunday.bottom(); ++y) {
        for (int x = sunday.left() + 1; x <= sunday.right(); ++x) {
            const QRgb here = plain.pixel(x, y);
            if (here != qRgb(0, 0, 0)) {
                // Wherever the number covers a pixel, it is drawn on top.
                if (here == rgb(setting->ColorSun())) {
                    EXPECT_EQ(shadowed.pixel(x, y), here) << x << "," << y;
                }
                // At a partly covered edge, number and shadow mix in one pixel, so no exact value
                // is expected there.
                continue;
            }
            // Where the number leaves the background, the shadow shows exactly where the number
            // covers the pixel one up and left, in the blend colour at that pixel's coverage.
            const double coverage = qRed(plain.pixel(x - 1, y - 1)) / 255.0;
            const QRgb s = shadowed.pixel(x, y);
            EXPECT_NEAR(qRed(s), coverage * b.red(), 2.0) << x << "," << y;
            EXPECT_NEAR(qGreen(s), coverage * b.green(), 2.0) << x << "," << y;
            EXPECT_NEAR(qBlue(s), coverage * b.blue(), 2.0) << x << "," << y;
            if (coverage > 0) {
                ++shadowPixels;
            }
            if (coverage == 1.0) {
                EXPECT_EQ(s, rgb(blend)) << x << "," << y;
            }
        }
    }
    // Without any shadow the loop could compare black with black and pass, so some shadow pixels
    // must have been seen.
    EXPECT_GT(shadowPixels, 5);
    // The title's shadow takes the shadow colour itself.
    EXPECT_EQ(frame->LBL_YM->ShadowColor(), GetParam().shadow);
    setting->SetShadow(false);
    EXPECT_EQ(frame->LBL_YM->ShadowColor(), clNone);
}

INSTANTIATE_TEST_SUITE_P(Colours, FrameShadow,
                         ::testing::Values(ShadowCase{"Blue", clBlue}, ShadowCase{"Highlight", clHighlight}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- redrawing ----

// Applying the same looks again (as the window does before every slide out) leaves the month as
// it is drawn; a look the cells are drawn from that changed in place, or a new day, draws it again.
TEST_F(FrameTest, ApplyingTheSameLooksAgainDrawsNothingAndAChangedLookDrawsAgain) {
    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            paints += e->type() == QEvent::Paint;
            // Returning false lets the event go on to the grid, which still paints; the filter
            // only counts.
            return false;
        }
    } grid;
    // A hidden widget gets no paint events. The first paints are let through before the filter is
    // installed, so they are not counted.
    frame->show();
    QCoreApplication::processEvents();
    frame->StringGrid->installEventFilter(&grid);
    auto paintsAfter = [&](const std::function<void()>& change) {
        grid.paints = 0;
        change();
        // Repaint requests wait in the event queue, so the count is only meaningful after the
        // queue has run.
        QCoreApplication::processEvents();
        return grid.paints;
    };
    EXPECT_EQ(paintsAfter([&] { setting->Changed(); }), 0);
    EXPECT_GT(paintsAfter([&] {
                  setting->FontTODAY().Color = clRed;
                  setting->Changed();
              }),
              0);
    EXPECT_GT(pixelsOf(image(), cellOfDay(10), clRed), 0) << "the today bar in the colour set in place";
    EXPECT_GT(paintsAfter([&] { setting->SetColorSat(clLime); }), 0);
    EXPECT_GT(paintsAfter([&] {
                  setToday(2026, 3, 11);
                  setting->Changed();
              }),
              0);
    // The new day has been drawn by now, so it counts as the current look and applying it again
    // paints nothing.
    EXPECT_EQ(paintsAfter([&] { setting->Changed(); }), 0);
    // A month built anew is drawn anew, whatever the looks.
    EXPECT_GT(paintsAfter([&] { frame->SetYM(EncodeDate(2026, 4, 1)); }), 0);
}

TEST_F(FrameTest, ADayFontChangedAfterDrawingIsTheOneTheCellsAreDrawnWith) {
    const QImage before = image();
    setting->FontDAY().Height = setting->FontDAY().Height + 4;
    setting->FontDAY().setBold(!setting->FontDAY().bold());
    setting->Changed();
    const QImage after = image();
    EXPECT_NE(after, before);

    // A frame that only ever had the new font draws the same cells.
    TCALSetting fresh([] { return new TFrame_CAL(nullptr); });
    fresh.SetFormatYM(setting->FormatYM());
    fresh.SetMemoSource(&memos);
    fresh.SetMonths(1);
    fresh.SetStartMonth(1);
    // The font is in place before the first Changed(), so this frame has never drawn with the old
    // one.
    fresh.FontDAY() = setting->FontDAY();
    fresh.Changed();
    auto* other = static_cast<TFrame_CAL*>(fresh.Frame_CAL().at(0));
    other->setPalette(frame->palette());
    const QImage expected = grab(other);
    // One grid rectangle crops both images below, which is only meaningful if the two frames have
    // the same size.
    ASSERT_EQ(expected.size(), after.size());
    const QRect grid = frame->StringGrid->geometry();
    EXPECT_EQ(after.copy(grid), expected.copy(grid));
}

// ---- size and title ----

TEST_F(FrameTest, SizeFollowsTheCellSizeAndTheTitleFont) {
    const int title = frame->LBL_YM->height();
    EXPECT_EQ(title, std::abs(setting->FontYM().Height) + 8);
    // Seven columns of 22 make 154, plus 3 for the left panel and 1 for the right: 158. The header
    // and six weeks make seven rows of 14, which is 98. Cells of 30 by 20 give 214 and 140 the
    // same way.
    EXPECT_EQ(frame->size(), QSize(158, 98 + title));
    EXPECT_EQ(frame->StringGrid->geometry(), QRect(3, title, 154, 98));
    EXPECT_EQ(frame->Panel1->geometry(), QRect(0, title, 3, 98));
    EXPECT_EQ(frame->Panel2->geometry(), QRect(157, title, 1, 98));

    setting->SetCellWidth(30);
    setting->SetCellHeight(20);
    setting->Changed();
    const int title2 = frame->LBL_YM->height();
    EXPECT_EQ(title2, 18 + 8);
    EXPECT_EQ(frame->size(), QSize(214, 140 + title2));
}

TEST_F(FrameTest, TitleShowsTheFormattedMonth) {
    EXPECT_EQ(frame->LBL_YM->Caption(), QStringLiteral("2026/03(令8)"));
    // April 2019 is the last month of the Heisei era, so the title must use the era of the month
    // shown and not of today. Being another month than today's, it also goes back to the title
    // font's own colour.
    frame->SetYM(EncodeDate(2019, 4, 1));
    EXPECT_EQ(frame->LBL_YM->Caption(), QStringLiteral("2019/04(平31)"));
    EXPECT_EQ(frame->LBL_YM->Font().Color, setting->FontYM().Color);
    // The formatted text would be 1104 characters long; the caption then shows the error text
    // instead.
    setting->SetFormatYM(QStringLiteral("yyyy") + QString(1100, u'x'));
    EXPECT_EQ(frame->LBL_YM->Caption(), QStringLiteral("書式エラー"));
}

// ---- hovering, double clicking, pressing ----

struct StatusCase {
    const char* name;
    int day; // 0: the header row; -1: a blank cell
    QStringList memoLines;
    const char* expected;
};

class FrameStatus : public FrameTest, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(FrameStatus, HoverSetsMemoLinesThenHolidayName) {
    const StatusCase& c = GetParam();
    frame->SetYM(EncodeDate(2026, 5, 1));
    ASSERT_EQ(HolidayName(EncodeDate(2026, 5, 3)), QStringLiteral("憲法記念日"));
    // Some cases expect an empty status. Starting from a leftover text shows that hovering clears
    // it and does not merely leave it empty.
    setting->SetStatus(QStringLiteral("stale"));
    QRect target;
    if (c.day > 0) {
        if (!c.memoLines.isEmpty()) {
            // The memo is passed as comma text, where "b c" gets quotes because of its space. No
            // mark or colour is needed for the lines to appear in the status.
            frame->SetMemo(c.day, QString(), clNone, CommaTextEncode(c.memoLines), QString(), clNone);
        }
        target = cellOfDay(c.day);
    } else if (c.day == 0) {
        target = cell(3, 0);
    } else {
        target = cell(1, 6); // May 2026 ends on a Sunday in row 6: the rest of that row is blank
    }
    move(frame->StringGrid, target.center() - frame->StringGrid->pos());
    EXPECT_EQ(setting->Status(), QString::fromUtf8(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Cases, FrameStatus,
                         ::testing::Values(StatusCase{"HolidayWithMemo", 3, {"a", "b c"}, "a,\"b c\",憲法記念日"},
                                           StatusCase{"HolidayAlone", 3, {}, "憲法記念日"},
                                           StatusCase{"MemoAlone", 12, {"a", "b c"}, "a,\"b c\""},
                                           StatusCase{"PlainDay", 12, {}, ""}, StatusCase{"Header", 0, {}, ""},
                                           StatusCase{"BlankCell", -1, {}, ""}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FrameTest, DoubleClickReportsTheDayAndIgnoresBlanksAndTheHeader) {
    QList<TDateTime> days;
    QList<QObject*> senders;
    setting->SetOnDayDblClick([&](QObject* sender, TDateTime d) {
        days.append(d);
        senders.append(sender);
    });
    frame->SetYM(EncodeDate(2026, 8, 1)); // starts on Saturday: cells 0..5 of row 1 are blank
    doubleClick(frame->StringGrid, cellOfDay(10).center() - frame->StringGrid->pos());
    ASSERT_EQ(days.size(), 1);
    EXPECT_EQ(days[0], EncodeDate(2026, 8, 10));
    // The sender is the grid inside the frame, not the frame itself.
    EXPECT_EQ(senders[0], frame->StringGrid);

    doubleClick(frame->StringGrid, cell(2, 1).center() - frame->StringGrid->pos());
    doubleClick(frame->StringGrid, cell(2, 0).center() - frame->StringGrid->pos());
    EXPECT_EQ(days.size(), 1);
}

namespace {

class PressRecorder : public QWidget {
public:
    QList<QPoint> presses;

protected:
    void mousePressEvent(QMouseEvent* e) override {
        // The position arrives in this widget's own coordinates, so the test can tell whether the
        // offsets of the child widgets were added.
        presses.append(e->position().toPoint());
        e->accept();
    }
};

} // namespace

TEST_F(FrameTest, PressesOnGridAndTitleReachTheParent) {
    PressRecorder parent;
    parent.resize(300, 300);
    // The settings object still owns the frame; take it back before the parent goes.
    frame->setParent(&parent);
    frame->move(10, 20);
    const QPoint onGrid = cellOfDay(10).center();
    press(frame->StringGrid, onGrid - frame->StringGrid->pos());
    release(frame->StringGrid, onGrid - frame->StringGrid->pos());
    press(frame->LBL_YM, QPoint(5, 5));
    release(frame->LBL_YM, QPoint(5, 5));
    // A parent widget deletes its children, and the settings object would then delete the frame a
    // second time. Detaching comes before the ASSERT, which leaves the test early when it fails.
    frame->setParent(nullptr);
    ASSERT_EQ(parent.presses.size(), 2);
    EXPECT_EQ(parent.presses[0], onGrid + QPoint(10, 20));
    // The title starts at the frame's corner, so a press at (5, 5) in it is (5 + 10, 5 + 20) in
    // the parent.
    EXPECT_EQ(parent.presses[1], QPoint(15, 25));
    // The press on a day made it the current cell.
    EXPECT_EQ(frame->StringGrid->Cells(frame->StringGrid->Col(), frame->StringGrid->Row()), QStringLiteral("10"));
}
