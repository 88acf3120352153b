/*
 * Runs TFindControl against a fake desktop, so that each search walks a known list of windows. A
 * test sets criteria, calls Find for the first hit and FindNext for the later ones, and reads the
 * form and control handles, which hold the outcome of the search until another one changes them.
 * One group matches top-level windows by class or title, another looks inside windows with the
 * same title for a child control or UI element, and the rest check the folding of text and the
 * form of handle keys.
 */
#include "widgets/FindControl.h"

#include "FakeWindowService.h"

#include <gtest/gtest.h>

namespace {

class FindControlTest : public ::testing::Test {
protected:
    FakeWindowService desk;
    TFindControl fc{nullptr, &desk};

    void SetUp() override {
        // Hits are expected in this order, so 0x2a0001 comes before 0x3c0001. "Orvane" is a whole
        // title once and a part of two others, which tells whole matches from partial ones.
        desk.addWindow(0x100, "Shell_TrayWnd", "");
        desk.addWindow(0x2a0001, "TFRM_ORVANE", "Orvane");
        desk.addWindow(0x200, "Notepad", "メモ帳 - Orvane ノート");
        desk.addWindow(0x3c0001, "TFRM_ORVANE", "Orvane#A", /*visible=*/false);
    }
};

TEST_F(FindControlTest, ClassSearchVisitsEveryWindowOnceThenFails) {
    fc.setSearchFormClassName("TFRM_ORVANE");
    ASSERT_TRUE(fc.Find());
    EXPECT_EQ(fc.FindFormHandle(), 0x2a0001u);
    // No control criteria are set, so the control handle repeats the form handle.
    EXPECT_EQ(fc.FindControlHandle(), fc.FindFormHandle());
    // The hidden window is found too.
    ASSERT_TRUE(fc.FindNext());
    EXPECT_EQ(fc.FindFormHandle(), 0x3c0001u);
    EXPECT_FALSE(fc.FindNext());
    EXPECT_EQ(fc.FindFormHandle(), 0u);
    EXPECT_EQ(fc.FindControlHandle(), 0u);
    // After a failure FindNext stays failed without looking again.
    const int before = desk.enumerations;
    EXPECT_FALSE(fc.FindNext());
    EXPECT_EQ(desk.enumerations, before);
    // A new Find starts over.
    ASSERT_TRUE(fc.Find());
    EXPECT_EQ(fc.FindFormHandle(), 0x2a0001u);
}

TEST_F(FindControlTest, EmptyCriteriaSearchNothingAndKeepTheHandles) {
    fc.setSearchFormName("Orvane#A");
    ASSERT_TRUE(fc.Find());
    const int before = desk.enumerations;
    fc.setSearchFormName("");
    // With class and title both empty, Find gives up before it enumerates and leaves the handles
    // alone, so they still show the hit of the earlier search.
    EXPECT_FALSE(fc.Find());
    EXPECT_EQ(desk.enumerations, before);
    EXPECT_EQ(fc.FindFormHandle(), 0x3c0001u);
    // FindNext does reset the handle, so the 0x3c0001 above is a leftover and no position to go on
    // from.
    EXPECT_FALSE(fc.FindNext());
    EXPECT_EQ(fc.FindFormHandle(), 0u);
}

TEST_F(FindControlTest, EmptyTitleDoesNotMatchUntitledWindows) {
    // Only the class is given; the untitled tray window must not match the empty title.
    fc.setSearchFormClassName("Notepad");
    ASSERT_TRUE(fc.Find());
    EXPECT_EQ(fc.FindFormHandle(), 0x200u);
    EXPECT_FALSE(fc.FindNext());
}

TEST_F(FindControlTest, WorkingCopiesHoldUntilTheNextFind) {
    fc.setSearchFormClassName("TFRM_ORVANE");
    ASSERT_TRUE(fc.Find());
    // Find took its own copy of the criteria, so this change does not reach the running search:
    // FindNext still looks for TFRM_ORVANE and gives 0x3c0001, not Notepad's 0x200.
    fc.setSearchFormClassName("Notepad");
    ASSERT_TRUE(fc.FindNext());
    EXPECT_EQ(fc.FindFormHandle(), 0x3c0001u);
}

struct TitleCase {
    const char* name;
    QString pattern;
    bool regExp;
    WindowId expected; // 0: nothing found
};

// Adds only the parameter interface, because TestWithParam would bring in a second ::testing::Test
// base beside the one from FindControlTest.
class FindControlTitleTest : public FindControlTest, public ::testing::WithParamInterface<TitleCase> {};

TEST_P(FindControlTitleTest, FindsByTitle) {
    const TitleCase& c = GetParam();
    fc.setSearchFormName(c.pattern);
    fc.setSearchFormRegExp(c.regExp);
    EXPECT_EQ(fc.Find(), c.expected != 0);
    EXPECT_EQ(fc.FindFormHandle(), c.expected);
}

// As an expression "orvane" fits three titles, and the first window in order wins. The anchors in
// "^orvane$" rule out the longer titles. The kana rows work because pattern and title are folded
// alike: "のーと" becomes "ノート", which is part of the Notepad title.
INSTANTIATE_TEST_SUITE_P(Titles, FindControlTitleTest,
                         ::testing::Values(TitleCase{"ExactTitle", "Orvane", false, 0x2a0001},
                                           TitleCase{"ExactIsCaseSensitive", "orvane", false, 0},
                                           TitleCase{"ExactIsWhole", "Orvane#", false, 0},
                                           TitleCase{"RegExpIgnoresCase", "^orvane$", true, 0x2a0001},
                                           TitleCase{"RegExpMatchesAnywhere", "ane#a", true, 0x3c0001},
                                           TitleCase{"RegExpFirstInOrder", "orvane", true, 0x2a0001},
                                           TitleCase{"RegExpIgnoresClass", "TFRM_ORVANE", true, 0},
                                           TitleCase{"InvalidRegExp", "(", true, 0},
                                           TitleCase{"FullWidthLatin", "ＯＲＶＡＮＥ＃Ａ", true, 0x3c0001},
                                           TitleCase{"HiraganaForKatakana", "のーと", true, 0x200},
                                           TitleCase{"HalfWidthKatakana", "ﾉｰﾄ", true, 0x200},
                                           TitleCase{"HalfWidthMixedWithKanji", "ﾒﾓ帳", true, 0x200}),
                         [](const ::testing::TestParamInfo<TitleCase>& i) { return std::string(i.param.name); });

TEST(FindControlFolding, FoldsWidthAndKana) {
    EXPECT_EQ(TFindControl::foldWidthAndKana("ＡＢｃ１　！"), "ABc1 !");
    // A half-width letter and its mark merge into one character: five pairs and two single
    // letters, twelve characters, become seven.
    EXPECT_EQ(TFindControl::foldWidthAndKana("ｶﾞｷﾞﾊﾟﾋﾞｳﾞｯﾄ"), "ガギパビヴット");
    EXPECT_EQ(TFindControl::foldWidthAndKana("ひらがな ゔ"), "ヒラガナ ヴ");
    EXPECT_EQ(TFindControl::foldWidthAndKana("ｱﾞ"), "ア゛"); // no voiced form: the mark stays
    // A full-width parenthesis in a pattern stays a literal character.
    EXPECT_EQ(TFindControl::foldPattern("（Ａ）.*"), "\\(A\\).*");
}

TEST(FindControlFolding, FullWidthSyntaxInPatternIsLiteral) {
    FakeWindowService desk;
    desk.addWindow(1, "C", "x(y");
    desk.addWindow(2, "C", "xy");
    TFindControl fc(nullptr, &desk);
    fc.setSearchFormRegExp(true);
    // foldPattern makes this "x\(", which asks for a literal parenthesis. A bare "x(" would be an
    // invalid expression and find nothing, as the "(" row above shows.
    fc.setSearchFormName("x（");
    ASSERT_TRUE(fc.Find());
    EXPECT_EQ(fc.FindFormHandle(), 1u);
    EXPECT_FALSE(fc.FindNext());
}

class FindControlChildTest : public ::testing::Test {
protected:
    FakeWindowService desk;
    TFindControl fc{nullptr, &desk};

    void SetUp() override {
        desk.addWindow(10, "Dlg", "設定");
        desk.addWindow(20, "Dlg", "設定");
        desk.addWindow(30, "Dlg", "設定");
        desk.controls[10] = {{11, "Edit", QString("abc")}, {12, "Button", QString("OK")}, {13, "Edit", QString("xyz")}};
        desk.controls[20] = {{21, "Edit", QString("nothing")}};
        // Control 31 gives no text and comes first, so a search that reaches window 30 stops there
        // and does not get to "ABC".
        desk.controls[30] = {{31, "Edit", std::nullopt}, {32, "Edit", QString("ABC")}};
        fc.setSearchFormName("設定");
        fc.setSearchClassName("Edit");
    }
};

TEST_F(FindControlChildTest, ExactTextSearchSkipsWindowsAlreadyHandedOut) {
    fc.setSearchText("xyz");
    // The class rules out button 12 and the text rules out control 11, which leaves 13.
    ASSERT_TRUE(fc.Find());
    EXPECT_EQ(fc.FindFormHandle(), 10u);
    EXPECT_EQ(fc.FindControlHandle(), 13u);
    // Window 20 has no match and is not recorded; 30's first control does not answer, which
    // counts as a match.
    ASSERT_TRUE(fc.FindNext());
    EXPECT_EQ(fc.FindFormHandle(), 30u);
    EXPECT_EQ(fc.FindControlHandle(), 31u);
    EXPECT_FALSE(fc.FindNext());
}

TEST_F(FindControlChildTest, RegExpTextSearch) {
    fc.setSearchText("^ab");
    fc.setSearchTextRegExp(true);
    ASSERT_TRUE(fc.Find());
    EXPECT_EQ(fc.FindControlHandle(), 11u);
    // A window is handed out once, so the search leaves window 10, passes 20 because "nothing"
    // does not start with "ab", and takes 31, whose missing text passes for an expression too.
    ASSERT_TRUE(fc.FindNext());
    EXPECT_EQ(fc.FindControlHandle(), 31u);
}

TEST_F(FindControlChildTest, UiElementsAreSearchedByTypeAndName) {
    desk.elementType = "ボタン";
    desk.elements[20] = {{0x9001, "閉じる"}, {0x9002, "適用"}};
    // The ":UIEl:" prefix switches the search from child controls to UI elements, and the rest of
    // the string is the element type. Only window 20 has elements here.
    fc.setSearchClassName(":UIEl:ボタン");
    fc.setSearchText("適用");
    ASSERT_TRUE(fc.FindAndFocus());
    EXPECT_EQ(fc.FindFormHandle(), 20u);
    EXPECT_EQ(fc.FindControlHandle(), 0x9002u);
    EXPECT_EQ(desk.focusedElements, (QList<WindowId>{0x9002}));
    // Without an answering accessibility service nothing is found.
    desk.elementType.clear();
    EXPECT_FALSE(fc.Find());
}

TEST(FindControlKeys, HandlesAreEightUpperCaseHexDigits) {
    // Short handles are padded and long ones are not cut: 0x2a0001 has six digits and gets two
    // zeros, while 0x1234567890 keeps all ten.
    EXPECT_EQ(TFindControl::handleKey(0x2a0001), "002A0001");
    EXPECT_EQ(TFindControl::handleKey(0x1234567890ull), "1234567890");
}

} // namespace
