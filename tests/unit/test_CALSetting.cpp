/*
 * Checks the calendar settings object by way of fake month frames, whose counts of rebuilds,
 * repaints and memo calls the tests read. The plain functions come first: which month opens the
 * row, and where a day lands in the grid. The TCALSetting tests then follow a changed setting to
 * the frames and the months they show. Where the result depends on the current date, a TodayIs
 * object pins the clock; it has to exist before Months is set, because the months are laid out at
 * that moment.
 */
#include "FakeFrame_CAL.h"
#include "calendar/CALSetting.h"
#include "calendar/MonthGeometry.h"

#include <QDate>
#include <QPointer>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

// fixedClock captures nothing, so the pinned time lives at namespace scope, where TodayIs::set can
// also move it in the middle of a test.
QDateTime g_now;
QDateTime fixedClock() {
    return g_now;
}

// Pins "today" for one test and restores the system clock afterwards.
class TodayIs {
public:
    explicit TodayIs(QDate d) { set(d); }
    void set(QDate d) {
        g_now = QDateTime(d, QTime(10, 0));
        setClockForTesting(&fixedClock);
    }
    // The destructor also runs when an ASSERT leaves the test early, so a pinned date cannot leak
    // into the next test.
    ~TodayIs() { setClockForTesting(nullptr); }
};

// The expected dates are firsts of a month, so this relies on a frame reducing its YM to day 1: a
// frame given 20 May 2026 reads back as 1 May.
QDate ymOf(const TCustomFrame_CAL* f) {
    return toQDate(f->YM());
}

QList<QDate> monthsShown(const TCALSetting& s) {
    QList<QDate> out;
    for (const TCustomFrame_CAL* f : s.Frame_CAL()) {
        out.append(ymOf(f));
    }
    return out;
}

// Pass the first of a month: addMonths shortens a late day such as the 31st to fit shorter months,
// and the sequence would no longer match the frames.
QList<QDate> monthSequence(QDate first, int n) {
    QList<QDate> out;
    for (int i = 0; i < n; ++i) {
        out.append(first.addMonths(i));
    }
    return out;
}

// The cast is unchecked. It holds for frames from makeSetting's factory and for those a test
// builds as FakeFrame_CAL itself.
FakeFrame_CAL* fake(TCustomFrame_CAL* f) {
    return static_cast<FakeFrame_CAL*>(f);
}

// The factory gives its frames no parent, so the setting alone has to free them, both when Months
// shrinks and when it is destroyed.
std::unique_ptr<TCALSetting> makeSetting() {
    return std::make_unique<TCALSetting>([] { return new FakeFrame_CAL(nullptr); });
}

// ---- the first-month rule -------------------------------------------------------------------

struct FirstMonthCase {
    const char* what;
    QDate today;
    // 0 is automatic, 1 is this month, 2 to 12 go one to eleven months back, and 13 to 24 are a
    // fixed January to December. The cases 25 and -7 lie outside and expect the zero date.
    int startMonth;
    int months;
    QDate first; // invalid = the zero date
};

class FirstMonthRule : public ::testing::TestWithParam<FirstMonthCase> {};

TEST_P(FirstMonthRule, FirstMonth) {
    const auto& c = GetParam();
    const TDateTime expected = c.first.isValid() ? toDateTime(c.first) : 0.0;
    // The added 0.75 makes today six in the evening. The time of day must not reach the result,
    // which has to equal midnight of the first exactly.
    EXPECT_EQ(FirstMonthOf(c.startMonth, c.months, toDateTime(c.today) + 0.75), expected)
        << "got " << toQDate(FirstMonthOf(c.startMonth, c.months, toDateTime(c.today))).toString().toStdString();
}

// With an even automatic count the half of the month decides: six months start three back on 14
// January 2026, in October, but two back on the 15th, in November. An odd count has the current
// month in the middle on either day. A fixed month not yet reached this year means last year's, so
// March seen from February 2026 is March 2025.
INSTANTIATE_TEST_SUITE_P(
    Modes, FirstMonthRule,
    ::testing::Values(FirstMonthCase{"auto_1_month", QDate(2026, 5, 20), 0, 1, QDate(2026, 5, 1)},
                      FirstMonthCase{"auto_2_on_14th", QDate(2026, 5, 14), 0, 2, QDate(2026, 4, 1)},
                      FirstMonthCase{"auto_2_on_15th", QDate(2026, 5, 15), 0, 2, QDate(2026, 5, 1)},
                      FirstMonthCase{"auto_3_on_14th", QDate(2026, 5, 14), 0, 3, QDate(2026, 4, 1)},
                      FirstMonthCase{"auto_3_on_15th", QDate(2026, 5, 15), 0, 3, QDate(2026, 4, 1)},
                      FirstMonthCase{"auto_6_on_14th", QDate(2026, 1, 14), 0, 6, QDate(2025, 10, 1)},
                      FirstMonthCase{"auto_6_on_15th", QDate(2026, 1, 15), 0, 6, QDate(2025, 11, 1)},
                      FirstMonthCase{"auto_24_on_31st", QDate(2026, 1, 31), 0, 24, QDate(2025, 2, 1)},
                      FirstMonthCase{"this_month", QDate(2026, 12, 31), 1, 6, QDate(2026, 12, 1)},
                      FirstMonthCase{"one_back_across_new_year", QDate(2026, 1, 5), 2, 6, QDate(2025, 12, 1)},
                      FirstMonthCase{"eleven_back", QDate(2026, 2, 10), 12, 6, QDate(2025, 3, 1)},
                      FirstMonthCase{"fixed_march_in_february", QDate(2026, 2, 10), 15, 6, QDate(2025, 3, 1)},
                      FirstMonthCase{"fixed_march_on_march_1st", QDate(2026, 3, 1), 15, 6, QDate(2026, 3, 1)},
                      FirstMonthCase{"fixed_january", QDate(2026, 1, 1), 13, 6, QDate(2026, 1, 1)},
                      FirstMonthCase{"fixed_december_in_november", QDate(2026, 11, 30), 24, 6, QDate(2025, 12, 1)},
                      FirstMonthCase{"fixed_december_in_december", QDate(2026, 12, 1), 24, 6, QDate(2026, 12, 1)},
                      FirstMonthCase{"out_of_range_25", QDate(2026, 5, 5), 25, 6, QDate()},
                      FirstMonthCase{"out_of_range_negative", QDate(2026, 5, 5), -7, 6, QDate()}),
    [](const ::testing::TestParamInfo<FirstMonthCase>& info) { return std::string(info.param.what); });

// ---- grid geometry --------------------------------------------------------------------------

TEST(MonthGeometry, DayCellsFollowTheFirstWeekday) {
    // 1 February 2026 is a Sunday; 1 August 2026 a Saturday (31 days).
    const TDateTime feb = EncodeDate(2026, 2, 14);
    const TDateTime aug = EncodeDate(2026, 8, 1);
    // The first week is row 1. With Sunday first, 1 August has six blanks before it and falls in
    // column 6; the 31st is then 6 + 30 = 36 cells from the start, five full rows and one cell,
    // which is column 1 of row 6. The day inside the month value plays no part: feb holds the
    // 14th.
    struct {
        TDateTime ym;
        int startDay, day, col, row;
    } const rows[] = {
        {feb, 0, 1, 0, 1},  {feb, 1, 1, 6, 1},  {feb, 6, 1, 1, 1},  {feb, 1, 28, 5, 5},
        {aug, 0, 1, 6, 1},  {aug, 0, 31, 1, 6}, {aug, 1, 31, 0, 6}, {aug, 7, 1, 6, 1}, // 7 reads as Sunday
        {aug, -1, 1, 0, 1},                                                            // -1 reads as Saturday
    };
    for (const auto& r : rows) {
        int col = -1, row = -1;
        ASSERT_TRUE(CellOfDay(r.ym, r.startDay, r.day, col, row));
        EXPECT_EQ(col, r.col) << r.day << " start " << r.startDay;
        EXPECT_EQ(row, r.row) << r.day << " start " << r.startDay;
        // The reverse calculation has to lead from the cell back to the same day, whatever the
        // first weekday.
        EXPECT_EQ(CellDayNumber(col, row, LeadingBlankCells(r.ym, r.startDay)), r.day);
    }
    int col, row;
    // Days outside the month are refused: 0, 32, and 29 in a February of 28 days.
    EXPECT_FALSE(CellOfDay(aug, 0, 0, col, row));
    EXPECT_FALSE(CellOfDay(aug, 0, 32, col, row));
    EXPECT_FALSE(CellOfDay(feb, 0, 29, col, row));
    // The cells around August's days are blank: before the 1st and after the 31st.
    const int o = LeadingBlankCells(aug, 0);
    EXPECT_EQ(o, 6);
    // A blank cell is known by its number. Column 5 of row 1 gives 5 + 1 - 6 = 0, below the 1st,
    // and column 2 of row 6 gives 35 + 2 + 1 - 6 = 32, past the 31st.
    EXPECT_LT(CellDayNumber(5, 1, o), 1);
    EXPECT_GT(CellDayNumber(2, 6, o), DaysInMonth(aug));
}

TEST(MonthGeometry, HeaderWeekdaysAndSizes) {
    QList<int> monday;
    for (int c = 0; c < 7; ++c) {
        monday.append(ColumnWeekday(c, 1));
    }
    EXPECT_EQ(monday, (QList<int>{1, 2, 3, 4, 5, 6, 0}));
    // The start day wraps at seven, so 13 reads as 6, Saturday.
    EXPECT_EQ(ColumnWeekday(0, 13), 6);
    EXPECT_EQ(FontHeightForCell(14), 13);
    EXPECT_EQ(FontHeightForCell(20), 18);
    // Seven columns of 22 make 154, and the frame is 4 wider. Its height is seven rows of 14, 98,
    // plus the title height passed in.
    EXPECT_EQ(FrameWidthFor(22), 158);
    EXPECT_EQ(FrameHeightFor(14, 21), 98 + 21);
}

// The title's padding grows with the density like every other fixed size, so that a month at
// 144 DPI is one and a half times its height at 96 DPI.
TEST(MonthGeometry, TitlePaddingFollowsTheDensity) {
    struct Case {
        int fontHeight, dpi, expected;
    } const cases[] = {
        {-13, 96, 21},  {13, 96, 21}, // either sign of the font height
        {-19, 144, 31},               // 21 * 1.5 = 31.5: 19 + 12
        {-26, 192, 42},               // twice
        {-13, 120, 23},               // 8 * 1.25 = 10
        {-9, 72, 15},                 // shrinking rounds the padding up: 6
        {-13, 0, 21},                 // no density known: as designed
    };
    // The title is the font height without its sign plus a padding that is 8 at 96 DPI: 13 + 8 =
    // 21, and at 144 DPI 19 + 12 = 31. A density of 0 has to give the padding of 96 DPI.
    for (const Case& c : cases) {
        EXPECT_EQ(TitleHeightFor(c.fontHeight, c.dpi), c.expected) << c.fontHeight << " at " << c.dpi;
    }
}

// ---- TCALSetting ----------------------------------------------------------------------------

TEST(CALSetting, DefaultsAtCreation) {
    TCALSetting s;
    EXPECT_EQ(s.Months(), 0);
    EXPECT_EQ(s.StartMonth(), 0);
    EXPECT_EQ(s.CellWidth(), 22);
    EXPECT_EQ(s.CellHeight(), 14);
    EXPECT_EQ(s.ColorSun(), 0x0000FFu);
    EXPECT_EQ(s.ColorMon(), 0xC0C0C0u);
    EXPECT_EQ(s.ColorFri(), 0xC0C0C0u);
    EXPECT_EQ(s.ColorSat(), 0xFFFF00u);
    EXPECT_EQ(s.ColorHoliday(), 0xFF00FFu);
    EXPECT_EQ(s.ColorShadow(), 0xFF00000Du);
    EXPECT_EQ(s.FontYM().Name, QStringLiteral("ＭＳ Ｐ明朝"));
    EXPECT_EQ(s.FontYM().Size(), 10);
    EXPECT_EQ(s.FontYM().Color, clWhite);
    EXPECT_TRUE(s.FontYM().bold());
    EXPECT_EQ(s.FontWEEK().Name, QStringLiteral("MS UI Gothic"));
    EXPECT_TRUE(s.FontDAY().bold());
    EXPECT_EQ(s.FontTODAY().Color, clYellow);
    EXPECT_EQ(s.FontHoliday().Color, clFuchsia);
    EXPECT_FALSE(s.Shadow());
    EXPECT_TRUE(s.FormatYM().isEmpty());
    // 0 is Sunday, the same numbering that ColumnWeekday and WeekdayColor use.
    EXPECT_EQ(s.StartDay(), 0);
    EXPECT_TRUE(s.Frame_CAL().isEmpty());
    // Without a frame factory Months creates nothing.
    s.SetMonths(3);
    EXPECT_TRUE(s.Frame_CAL().isEmpty());
}

TEST(CALSetting, GrowingAndShrinkingMonthsKeepsTheSequence) {
    TodayIs today(QDate(2026, 5, 20));
    auto s = makeSetting();
    s->SetMonths(3);
    ASSERT_EQ(s->Frame_CAL().size(), 3);
    EXPECT_EQ(monthsShown(*s), monthSequence(QDate(2026, 4, 1), 3));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(s->Frame_CAL()[i]->objectName(), QStringLiteral("Frame_CAL%1").arg(i));
        EXPECT_EQ(s->Frame_CAL()[i]->CALSetting(), s.get());
        EXPECT_EQ(s->Frame_CAL()[i]->parentWidget(), nullptr);
    }
    // A QPointer turns null when its object is deleted, which lets the checks below tell a freed
    // frame from one that only left the list.
    const QPointer<TCustomFrame_CAL> first = s->Frame_CAL()[0];
    const QPointer<TCustomFrame_CAL> last = s->Frame_CAL()[2];

    // Growing to 5 re-centres the months: the kept frames move, the new ones continue the row.
    s->SetMonths(5);
    ASSERT_EQ(s->Frame_CAL().size(), 5);
    EXPECT_EQ(s->Frame_CAL()[0], first.data());
    // Five automatic months start two before May, so the frame that showed April now shows March
    // and is still the same object.
    EXPECT_EQ(monthsShown(*s), monthSequence(QDate(2026, 3, 1), 5));
    EXPECT_EQ(s->Frame_CAL()[4]->objectName(), QStringLiteral("Frame_CAL4"));

    // Shrinking frees the surplus frames from the end.
    const QPointer<TCustomFrame_CAL> second = s->Frame_CAL()[1];
    s->SetMonths(2);
    ASSERT_EQ(s->Frame_CAL().size(), 2);
    // This was the third of five frames, and only the first two are kept.
    EXPECT_TRUE(last.isNull());
    EXPECT_EQ(s->Frame_CAL()[0], first.data());
    EXPECT_EQ(s->Frame_CAL()[1], second.data());
    s->SetMonths(1);
    EXPECT_TRUE(second.isNull());
    EXPECT_EQ(monthsShown(*s), monthSequence(QDate(2026, 5, 1), 1));

    // A hand-edited count cannot make the window build thousands of frames.
    s->SetMonths(1000000);
    // The count is clamped to the range 0 to 24 instead of being refused: a million becomes 24,
    // and -5 becomes 0 and frees every frame.
    EXPECT_EQ(s->Months(), 24);
    EXPECT_EQ(s->Frame_CAL().size(), 24);
    s->SetMonths(-5);
    EXPECT_EQ(s->Months(), 0);
    EXPECT_TRUE(s->Frame_CAL().isEmpty());
    EXPECT_TRUE(first.isNull());
}

// A StartMonth of -1 holds the row where paging left it. Leaving -1 for another mode lays the
// months out again from today's date, and since the number of months is the same, the frames are
// reused rather than replaced.
TEST(CALSetting, StartMonthMinusOneThenBackReLaysTheSameFrames) {
    TodayIs today(QDate(2026, 5, 14));
    auto s = makeSetting();
    s->SetMonths(2);
    EXPECT_EQ(monthsShown(*s), monthSequence(QDate(2026, 4, 1), 2));
    const QList<TCustomFrame_CAL*> frames = s->Frame_CAL();

    s->IncMonth(-2); // paging back
    EXPECT_EQ(monthsShown(*s), monthSequence(QDate(2026, 2, 1), 2));

    // The next day: -1 changes nothing; setting Months to its value changes nothing either.
    today.set(QDate(2026, 5, 15));
    // On the 15th the automatic mode would start two months in May, so a row still starting in
    // February shows that neither call laid it out again.
    s->SetStartMonth(-1);
    EXPECT_EQ(s->StartMonth(), -1);
    s->SetMonths(2);
    EXPECT_EQ(monthsShown(*s), monthSequence(QDate(2026, 2, 1), 2));

    // Back to the saved mode re-lays to the configured first month with the same frame objects.
    s->SetStartMonth(0);
    EXPECT_EQ(s->Frame_CAL(), frames);
    EXPECT_EQ(monthsShown(*s), monthSequence(QDate(2026, 5, 1), 2));

    // A fixed month across the year boundary, and back to automatic.
    today.set(QDate(2026, 2, 10));
    // 15 is a fixed March, which in February 2026 is still last year's. 12 goes eleven months back
    // from February and meets the same March 2025, and 2 goes one back, to January.
    s->SetStartMonth(15); // "3月固定"
    EXPECT_EQ(monthsShown(*s), monthSequence(QDate(2025, 3, 1), 2));
    s->SetStartMonth(12); // "11ヶ月前"
    EXPECT_EQ(monthsShown(*s), monthSequence(QDate(2025, 3, 1), 2));
    s->SetStartMonth(2);
    EXPECT_EQ(monthsShown(*s), monthSequence(QDate(2026, 1, 1), 2));
    EXPECT_EQ(s->Frame_CAL(), frames);
}

TEST(CALSetting, StartDayRebuildsEveryFrameForTheMonthItShows) {
    TodayIs today(QDate(2026, 5, 20));
    auto s = makeSetting();
    s->SetMonths(3);
    QList<int> before;
    for (auto* f : s->Frame_CAL()) {
        // Frames may have been rebuilt while they were laid out, so the check below counts from
        // here and not from zero.
        before.append(fake(f)->Rebuilds);
    }
    s->SetStartDay(1);
    s->SetStartDay(1); // unchanged: nothing
    for (int i = 0; i < 3; ++i) {
        // Exactly one more: the first weekday moves the days to other cells, so each frame
        // rebuilds once, and repeating the same value adds nothing.
        EXPECT_EQ(fake(s->Frame_CAL()[i])->Rebuilds, before[i] + 1);
    }
    EXPECT_EQ(monthsShown(*s), monthSequence(QDate(2026, 4, 1), 3));
}

TEST(CALSetting, SetMemoReachesOnlyTheFrameOfTheSameYearAndMonth) {
    TodayIs today(QDate(2026, 1, 10));
    auto s = makeSetting();
    s->SetStartMonth(1); // this month first
    s->SetMonths(14);    // January 2026 .. February 2027: January shown twice
    ASSERT_EQ(s->Frame_CAL().size(), 14);

    // Frame 12 shows January 2027 and frame 0 January 2026, so matching by month alone would
    // deliver the memo twice. The half day in the date must not spoil the match, and the day
    // arrives as 15.
    s->SetMemo(EncodeDate(2027, 1, 15) + 0.5, QStringLiteral("△"), clRed, QStringLiteral("a,\"b c\""),
               QStringLiteral("▽"), clBlue);
    for (int i = 0; i < 14; ++i) {
        const auto& calls = fake(s->Frame_CAL()[i])->MemoCalls;
        if (i == 12) {
            ASSERT_EQ(calls.size(), 1);
            EXPECT_EQ(calls[0].Day, 15);
            EXPECT_EQ(calls[0].Mark, QStringLiteral("△"));
            EXPECT_EQ(calls[0].MarkColor, clRed);
            EXPECT_EQ(calls[0].Memo, QStringLiteral("a,\"b c\""));
            EXPECT_EQ(calls[0].Mark2, QStringLiteral("▽"));
            EXPECT_EQ(calls[0].MarkColor2, clBlue);
        } else {
            EXPECT_TRUE(calls.isEmpty()) << "frame " << i;
        }
    }
    // December 2025 lies just before the first frame, so nobody takes this memo and the total
    // stays at the one call from above.
    s->SetMemo(EncodeDate(2025, 12, 31), {}, clNone, QStringLiteral("x"), {}, clNone);
    int total = 0;
    for (auto* f : s->Frame_CAL()) {
        total += fake(f)->MemoCalls.size();
    }
    EXPECT_EQ(total, 1);
}

// Font heights follow the cell height: 14 gives 13 and 20 gives 18, for all five fonts. Name and
// bold style have to survive the change.
TEST(CALSetting, ChangedDerivesFontHeightsAndRepaints) {
    TodayIs today(QDate(2026, 5, 20));
    auto s = makeSetting();
    s->SetMonths(2);
    s->FontDAY().setSize(20); // a size from a font dialog is replaced by the cell-derived height
    s->Changed();
    for (const TFont* f : {&s->FontYM(), &s->FontWEEK(), &s->FontDAY(), &s->FontTODAY(), &s->FontHoliday()}) {
        EXPECT_EQ(f->Height, 13);
    }
    EXPECT_EQ(s->FontYM().Name, QStringLiteral("ＭＳ Ｐ明朝"));
    EXPECT_TRUE(s->FontDAY().bold());

    // Read after Changed(), so that the counts below hold only what the setters cause.
    const int repaints = fake(s->Frame_CAL()[1])->Repaints;
    s->SetCellHeight(20);
    for (const TFont* f : {&s->FontYM(), &s->FontWEEK(), &s->FontDAY(), &s->FontTODAY(), &s->FontHoliday()}) {
        EXPECT_EQ(f->Height, 18);
    }
    EXPECT_EQ(fake(s->Frame_CAL()[1])->Repaints, repaints + 1);

    // Unchanged values do nothing; each changed look repaints every frame once.
    s->SetCellHeight(20);
    s->SetColorSun(s->ColorSun());
    s->SetShadow(false);
    s->SetFormatYM(QString());
    EXPECT_EQ(fake(s->Frame_CAL()[1])->Repaints, repaints + 1);
    s->SetColorWed(clGreen);
    s->SetShadow(true);
    s->SetFormatYM(QStringLiteral("yyyy/mm"));
    s->SetCellWidth(30);
    EXPECT_EQ(fake(s->Frame_CAL()[0])->Repaints, fake(s->Frame_CAL()[1])->Repaints);
    // One repaint for the cell height and one each for the Wednesday colour, the shadow, the
    // format and the cell width make five.
    EXPECT_EQ(fake(s->Frame_CAL()[1])->Repaints, repaints + 5);
    EXPECT_EQ(s->WeekdayColor(3), clGreen);
    EXPECT_EQ(s->WeekdayColor(0), s->ColorSun());
    EXPECT_EQ(s->WeekdayColor(6), s->ColorSat());
}

TEST(CALSetting, DayDoubleClickReachesTheHandler) {
    TCALSetting s;
    // A double click before a handler is set has to pass quietly. With a handler, the sender and
    // date must arrive unchanged; the null and 0 that seen and at start with would fail the checks
    // if it never ran.
    s.DoDayDblClick(nullptr, EncodeDate(2026, 5, 3)); // no handler: nothing
    QObject sender;
    QObject* seen = nullptr;
    TDateTime at = 0;
    s.SetOnDayDblClick([&](QObject* Sender, TDateTime AtDate) {
        seen = Sender;
        at = AtDate;
    });
    s.DoDayDblClick(&sender, EncodeDate(2026, 5, 3));
    EXPECT_EQ(seen, &sender);
    EXPECT_EQ(at, EncodeDate(2026, 5, 3));
}

TEST(CALSetting, PreviewFrameOutsideMonthsStillGetsLooksAndPaging) {
    TodayIs today(QDate(2026, 5, 20));
    auto s = std::make_unique<TCALSetting>();
    QWidget preview;
    auto* frame = new FakeFrame_CAL(&preview);
    frame->SetCALSetting(s.get());
    frame->SetYM(EncodeDate(2026, 5, 20));
    // SetCALSetting does not enter the frame in the list, so the caller appends it through the
    // reference that Frame_CAL() returns. Looks, paging and memos work on this list and not on
    // Months, which is how they reach a frame the setting did not create.
    s->Frame_CAL().append(frame);

    s->SetStartMonth(3); // Months stays 0: nothing is re-laid
    EXPECT_EQ(ymOf(frame), QDate(2026, 5, 1));
    EXPECT_EQ(s->Frame_CAL().size(), 1);
    s->IncMonth(1);
    EXPECT_EQ(ymOf(frame), QDate(2026, 6, 1));
    const int repaints = frame->Repaints;
    s->Changed();
    EXPECT_EQ(frame->Repaints, repaints + 1);
    s->SetMemo(EncodeDate(2026, 6, 9), {}, clNone, QStringLiteral("m"), {}, clNone);
    EXPECT_EQ(frame->MemoCalls.size(), 1);

    // The preview takes its frame out before the settings object goes; the frame survives
    // and no longer points at the freed object.
    s->Frame_CAL().removeAll(frame);
    s.reset();
    EXPECT_EQ(frame->CALSetting(), nullptr);
}

// The list holds plain pointers, so a frame deleted by someone else has to be taken out of it at
// that moment, or the next call would use freed memory.
TEST(CALSetting, FramesFreedByTheirParentLeaveTheList) {
    TodayIs today(QDate(2026, 5, 20));
    auto s = makeSetting();
    s->SetMonths(3);
    {
        QWidget panel;
        s->Frame_CAL()[1]->setParent(&panel);
    } // the panel frees its child
    ASSERT_EQ(s->Frame_CAL().size(), 2);
    s->IncMonth(1); // no dangling frame is touched
    // The row was April, May and June. The middle frame went with the panel, and one month forward
    // turns the others into May and July, so the gap is not closed.
    EXPECT_EQ(monthsShown(*s), (QList<QDate>{QDate(2026, 5, 1), QDate(2026, 7, 1)}));

    // Frames that are still listed and have no parent are freed together with the setting.
    QPointer<TCustomFrame_CAL> kept = s->Frame_CAL()[0];
    s.reset();
    EXPECT_TRUE(kept.isNull());
}

} // namespace
