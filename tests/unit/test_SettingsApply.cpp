// What the main window takes over from a confirmed settings dialog.
#include "settings/SettingsApply.h"

#include "widgets/QenCommon.h"

#include <gtest/gtest.h>

namespace {

// Sets the cell size and response time to values that the first test then changes in its edited
// copy (31 against 29, 19 against 18, 700 against 1), so a plan that took them from the wrong side
// would fail.
CalendarLook windowLook() {
    CalendarLook w;
    w.CellWidth = 31;
    w.CellHeight = 19;
    w.ResponseTime = 700;
    w.DisplayFontsStored = true;
    w.HotKey = QStringLiteral("Ctrl+Q");
    return w;
}

TEST(SettingsApplyTest, TakesEverythingTheDialogEditsAndKeepsTheWindowsOwnValues) {
    const CalendarLook window = windowLook();
    CalendarLook edited = window;
    edited.Months = 3;
    edited.StartMonth = 13;
    // The plan is expected to report AlphaBlend() as false for 255, so full opacity counts as no
    // blending, although 255 is a valid value in the range test below.
    edited.AlphaBlendValue = 255;
    edited.FormatYM = QStringLiteral("yyyy-mm");
    edited.ColorSun = 0x112233;
    edited.ColorFri = 0x445566;
    edited.ColorShadow = 0x778899;
    edited.FontDAY.Name = QStringLiteral("IPAGothic");
    edited.FontTAG.Name = QStringLiteral("IPAMincho");
    edited.Shadow = true;
    edited.StartDay = 1;
    edited.Color = 0xFFFFFF;
    edited.HotKey = QStringLiteral("^Q"); // the box's value in the stored text form
    edited.FormatTAG = QStringLiteral("hh:nn");
    // What the preview has but the window must not take: its enlarged cells.
    edited.CellWidth = 29;
    edited.CellHeight = 18;
    edited.ResponseTime = 1;

    const SettingsApplyPlan p = PlanSettingsApply(window, edited, 0);
    EXPECT_EQ(p.look.Months, 3);
    EXPECT_EQ(p.look.StartMonth, 13);
    EXPECT_FALSE(p.look.AlphaBlend());
    EXPECT_EQ(p.look.FormatYM, "yyyy-mm");
    EXPECT_EQ(p.look.ColorSun, 0x112233u);
    EXPECT_EQ(p.look.ColorFri, 0x445566u);
    EXPECT_EQ(p.look.ColorShadow, 0x778899u);
    EXPECT_EQ(p.look.FontDAY.Name, "IPAGothic");
    EXPECT_EQ(p.look.FontTAG.Name, "IPAMincho");
    EXPECT_TRUE(p.look.Shadow);
    EXPECT_EQ(p.look.StartDay, 1);
    EXPECT_EQ(p.look.Color, 0xFFFFFFu);
    EXPECT_EQ(p.look.HotKey, "Ctrl+Q");
    // The key is handed over in two forms made from the same input: "^Q" becomes the canonical
    // text "Ctrl+Q" for the look and the numeric shortcut for registration.
    EXPECT_EQ(p.hotKey, TextToShortCut("Ctrl+Q"));
    EXPECT_EQ(p.look.FormatTAG, "hh:nn");
    EXPECT_EQ(p.look.CellWidth, 31);
    EXPECT_EQ(p.look.CellHeight, 19);
    EXPECT_EQ(p.look.ResponseTime, 700);
    EXPECT_TRUE(p.look.DisplayFontsStored);
    // The expected text is computed from the edited colour, so a plan that still used the window's
    // old colour would fail unless both gave the same result.
    EXPECT_EQ(p.barText, QenCommon().GetNotColor(0xFFFFFF));
    // Both paging hints must follow the month count just taken over, here 3.
    EXPECT_EQ(p.pageLastHint, "3ヶ月前を表示");
    EXPECT_EQ(p.pageNextHint, "3ヶ月後を表示");
}

TEST(SettingsApplyTest, RangesAndTheHotKeyInstance) {
    struct Case {
        int months, alpha, startMonth, startDay, tag;
        int wantMonths, wantAlpha, wantStartMonth, wantStartDay;
        bool wantRegister;
    };
    // Each row gives five inputs and then the expected results in the same order. In the third row
    // 99 months become 24, alpha 999 becomes 255, start month 30 becomes 24 and start day 9
    // becomes 6. The lower limits are 1 for the months and 0 for the other three.
    const Case cases[] = {
        {12, 200, 0, 0, 0, 12, 200, 0, 0, true},
        {0, -5, -1, -1, 1, 1, 0, 0, 0, false}, // a later instance never registers
        {99, 999, 30, 9, 27, 24, 255, 24, 6, false},
        {24, 0, 24, 6, 0, 24, 0, 24, 6, true},
    };
    for (const Case& c : cases) {
        // Both arguments start from the same look, so the four fields set here are the only
        // differences the plan sees.
        CalendarLook edited = windowLook();
        edited.Months = c.months;
        edited.AlphaBlendValue = c.alpha;
        edited.StartMonth = c.startMonth;
        edited.StartDay = c.startDay;
        const SettingsApplyPlan p = PlanSettingsApply(windowLook(), edited, c.tag);
        EXPECT_EQ(p.look.Months, c.wantMonths) << c.months;
        EXPECT_EQ(p.look.AlphaBlendValue, c.wantAlpha) << c.alpha;
        EXPECT_EQ(p.look.StartMonth, c.wantStartMonth) << c.startMonth;
        EXPECT_EQ(p.look.StartDay, c.wantStartDay) << c.startDay;
        EXPECT_EQ(p.reRegisterHotKey, c.wantRegister) << c.tag;
    }
    // A cleared key is stored empty and registered as nothing.
    CalendarLook cleared = windowLook();
    // The window still has Ctrl+Q at this point, so the empty key must win over the old one and
    // not be read as "unchanged".
    cleared.HotKey.clear();
    const SettingsApplyPlan p = PlanSettingsApply(windowLook(), cleared, 0);
    EXPECT_EQ(p.hotKey, scNone);
    EXPECT_TRUE(p.look.HotKey.isEmpty());
}

} // namespace
