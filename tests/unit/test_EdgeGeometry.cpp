/*
 * Checks the pixel arithmetic that docks a calendar window and its tab to a monitor edge, and the
 * text of its status line. Most geometry tests fill a DockParams, pass it to one function and
 * compare whole pixels, while a few feed one result into the next, as when clamped cells go
 * through layout and then snapping. Docked lengths and snapped lengths differ by 4 px, and much of
 * the right-edge and slide arithmetic depends on keeping the two apart. The tests build their own
 * inputs and share just constants, so they can run in any order. Table-driven cases carry a name
 * that identifies a failure.
 */
#include "edge/EdgeGeometry.h"
#include "edge/StatusLine.h"

#include <gtest/gtest.h>

namespace {

const EdgeRect kMonitor{0, 0, 1280, 1024};

// Sets just the edge, the full-edge flag, the monitor and a window. Cell size, month count and
// form metrics stay at the DockParams defaults, and the expected values below count on these being
// 22 x 14 cells, six months and the 96 DPI strips. Changing a default therefore breaks sums
// throughout the tests.
DockParams params(TSCBarEdge edge, bool fullEdge = false) {
    DockParams p;
    p.edge = edge;
    p.fullEdge = fullEdge;
    p.monitor = kMonitor;
    p.window = {0, 100, 290, 466};
    return p;
}

// The docked width is 7 * 22 + 12 = 166, but snapping returns 7 * 22 + 16 = 170. The cell is
// recovered from the docked width as (166 - 12) / 7 = 22, so laying out and snapping again does
// not make the cells creep.
TEST(DockedSize, LeftEdgeSixMonthsIs166WideAndSnapsTo170) {
    DockParams p = params(abeLeft);
    EXPECT_EQ(DockedWidth(p), 7 * 22 + 12);
    EXPECT_EQ(DockedHeight(p), 12 + 34 + 7 * 14 * 6 + 12);
    p.window.width = DockedWidth(p);
    const CellSnap s = SnapCellsToWindow(p);
    EXPECT_EQ(s.cellWidth, 22);
    EXPECT_EQ(s.cellHeight, 14);
    EXPECT_EQ(s.window.width, 170);
    EXPECT_EQ(s.window.left, 0);
}

// The dragged width is rounded down to whole cells: (250 - 12) / 7 = 34, and the window becomes 7
// * 34 + 16 = 254. The height follows the width at 14:22, so 34 * 14 / 22 = 21.6 is cut to 21.
TEST(DockedSize, InnerGripDraggedTo250GivesCells34x21AndWidth254) {
    DockParams p = params(abeLeft);
    p.window.width = 250;
    const CellSnap s = SnapCellsToWindow(p);
    EXPECT_EQ(s.cellWidth, 34);
    EXPECT_EQ(s.cellHeight, 21);
    EXPECT_EQ(s.window.width, 254);
}

TEST(DockedSize, RightEdgeSnapKeepsDockedPositionSoTheOuterGripLiesBeyondTheMonitor) {
    DockParams p = params(abeRight);
    p.window.width = 250;
    const CellSnap s = SnapCellsToWindow(p);
    // The left side is worked out from the docked width, 7 * 34 + 12 = 250, giving 1030. The
    // snapped window is 254 wide and so ends at 1284. Placing it by the snapped width instead
    // would shift it 4 px inwards.
    EXPECT_EQ(s.window.left, 1280 - (7 * 34 + 12));
    EXPECT_EQ(s.window.right(), 1280 + 4);
}

TEST(DockedSize, TopEdgeSnapsCellHeightAndDerivesWidth) {
    // On a horizontal edge the height drives the cell and the width is derived, the reverse of the
    // left and right edges. The 3 spare pixels are dropped, as (205 - 62) / 7 gives 20, and 20 *
    // 22 / 14 = 31.4 is cut to 31.
    DockParams p = params(abeTop);
    // h 12 + bar 17 + status 13 + grips 8 + 12 = 62, so 62 + 7 * 20 is exactly 20 px cells.
    p.window.height = 62 + 140 + 3;
    const CellSnap s = SnapCellsToWindow(p);
    EXPECT_EQ(s.cellHeight, 20);
    EXPECT_EQ(s.cellWidth, 31);
    EXPECT_EQ(s.window.height, 12 + 34 + 140 + 8 + 12);
    EXPECT_EQ(s.window.top, 0);
}

// The grips, bar and status line scale with the density; the calendar panel starts below the
// three top strips as scaled, so nothing overlaps.
TEST(FormMetrics, ScaleWithTheDensity) {
    // Scaled values are truncated, as 17 * 144 / 96 = 25.5 becomes 25 and 19.5 becomes 19. The
    // calendar top has to be the sum of the scaled strips, 6 + 25 + 19 = 50; scaling the 96 DPI
    // total of 34 in one go would give 51 and leave a gap of a pixel.
    const struct {
        int dpi;
        int grip, bar, status, calTop;
    } cases[] = {{96, 4, 17, 13, 34}, {120, 5, 21, 16, 42}, {144, 6, 25, 19, 50}, {192, 8, 34, 26, 68}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dpi);
        const EdgeFormMetrics f = ScaledFormMetrics(c.dpi);
        EXPECT_EQ(f.gripLeft, c.grip);
        EXPECT_EQ(f.gripRight, c.grip);
        EXPECT_EQ(f.gripTop, c.grip);
        EXPECT_EQ(f.gripBottom, c.grip);
        EXPECT_EQ(f.calLeft, c.grip);
        EXPECT_EQ(f.ctrlBarHeight, c.bar);
        EXPECT_EQ(f.statusHeight, c.status);
        EXPECT_EQ(f.calTop, c.calTop);
        EXPECT_EQ(f.calTop, f.gripTop + f.ctrlBarHeight + f.statusHeight);
    }
}

// The size along the driving direction decides the limit: cellWidth on the left and right edges,
// cellHeight on the top and bottom. The other one is derived from it at 14:22 once the size has to
// be reduced.
struct CellClampCase {
    const char* name;
    TSCBarEdge edge;
    int cellWidth, cellHeight; // as stored (already scaled to the monitor)
    CellSize expected;
};

// A cell size from the settings file never makes the calendar unreachable: across the edge the
// laid-out window and the 13 px tab fit on the monitor, so the hidden window's sliver and the tab
// are on the screen. A size that fits is kept as it is.
TEST(CellClamp, StoredCellsKeepTheWindowAndItsTabOnTheMonitor) {
    constexpr int tab = 13;
    // On the left edge 178 is the largest width, because 7 * 178 + 16 + 13 = 1275 fits in 1280
    // while 179 needs 1282. The height is then 178 * 14 / 22 = 113. On the top edge 7 * 135 + 66 +
    // 13 is exactly 1024, so filling the monitor to the last pixel is still allowed, and the width
    // is 135 * 22 / 14 = 212.
    const CellClampCase cases[] = {
        {"left, default cells kept", abeLeft, 22, 14, {22, 14}},
        {"left, 10000 wide", abeLeft, 10000, 6363, {178, 113}},
        {"right, 10000 wide", abeRight, 10000, 6363, {178, 113}},
        {"left, largest that fits kept", abeLeft, 178, 113, {178, 113}},
        {"left, one more is too many", abeLeft, 179, 113, {178, 113}},
        {"top, 10000 high", abeTop, 15714, 10000, {212, 135}},
        {"bottom, 10000 high", abeBottom, 15714, 10000, {212, 135}},
        {"bottom, default cells kept", abeBottom, 22, 14, {22, 14}},
        {"left, zero becomes one", abeLeft, 0, 0, {1, 1}},
    };
    for (const CellClampCase& c : cases) {
        SCOPED_TRACE(c.name);
        DockParams p = params(c.edge);
        p.cellWidth = c.cellWidth;
        p.cellHeight = c.cellHeight;
        const CellSize got = ClampCellsToMonitor(p, tab);
        EXPECT_EQ(got, c.expected) << got.cellWidth << "x" << got.cellHeight;
        // Laid out with these cells, the window and its tab are on the monitor across the edge.
        p.cellWidth = got.cellWidth;
        p.cellHeight = got.cellHeight;
        // The clamped cells make the full trip through layout and snapping, since it is the
        // snapped window, 4 px larger than the docked one, that has to leave room for the tab. The
        // trip must also give back the same cell width, or the limit would hold only until the
        // next snap.
        const EdgeLayout lay = ApplyEdgeLayoutGeometry(p, false);
        DockParams laid = p;
        laid.window = lay.window;
        const CellSnap snap = SnapCellsToWindow(laid);
        EXPECT_EQ(snap.cellWidth, got.cellWidth);
        if (IsVerticalEdge(c.edge)) {
            EXPECT_LE(snap.window.width + tab, kMonitor.width);
        } else {
            EXPECT_LE(snap.window.height + tab, kMonitor.height);
        }
    }
}

// The frame is 7 * 22 + 4 = 158 wide. Frame positions are relative to the calendar panel and start
// at 0, so the 34 px of top strips appear only in the window height: 708 + 34 + 4 = 746.
TEST(MonthArrangement, LeftEdgeStacksFramesInOneColumn) {
    DockParams p = params(abeLeft);
    const QSize frame(MonthFrameWidth(22), MonthFrameHeight(14, 12));
    EXPECT_EQ(frame, QSize(158, 118));
    const MonthArrangement a = ArrangeMonths(p, frame);
    ASSERT_EQ(a.framePositions.size(), 6);
    EXPECT_EQ(a.framePositions[5], QPoint(0, 5 * 118));
    EXPECT_EQ(a.window.height, 6 * 118 + 34 + 4);
}

// Guards against fixed 96 DPI strip sizes in the height. At 144 DPI the strips take 50 px and the
// bottom grip 6, so the window needs 1068 + 50 + 6 = 1124; using 34 and 4 would cut off the end of
// the last month.
TEST(MonthArrangement, AtAHigherDensityTheBottomGripStillFitsBelowTheLastMonth) {
    DockParams p = params(abeLeft);
    p.form = ScaledFormMetrics(144);
    const QSize frame(MonthFrameWidth(33), 178);
    const MonthArrangement a = ArrangeMonths(p, frame);
    EXPECT_EQ(a.window.height, 6 * 178 + p.form.calTop + p.form.gripBottom);
    EXPECT_EQ(p.form.gripBottom, 6);
}

// Frames advance by 158 + 10 = 168. The width counts the gap after the last frame too and then
// adds 4 - 6, which gives 1006, the length used for horizontal windows in several later tests.
TEST(MonthArrangement, TopEdgePutsFramesInOneRowTenApart) {
    DockParams p = params(abeTop);
    const MonthArrangement a = ArrangeMonths(p, QSize(158, 118));
    EXPECT_EQ(a.framePositions[1], QPoint(168, 0));
    EXPECT_EQ(a.window.width, 6 * (158 + 10) + 4 - 6);
}

// In full-edge mode the length belongs to the monitor edge and not to the months, so the height
// passed in, 466, must come back unchanged although six frames are stacked.
TEST(MonthArrangement, FullEdgeKeepsTheWindowLength) {
    DockParams p = params(abeLeft, true);
    const MonthArrangement a = ArrangeMonths(p, QSize(158, 118));
    EXPECT_EQ(a.window.height, p.window.height);
}

// The name becomes part of the test name, and GoogleTest requires such names to be unique, not
// empty and made of letters, digits and underscores. The tables that use SCOPED_TRACE have no such
// limit and hold free text.
struct LayoutCase {
    const char* name;
    TSCBarEdge edge;
    bool fullEdge;
    bool startPos;
    EdgeRect window;   // before
    EdgeRect expected; // after
    bool gripL, gripR, gripT, gripB;
};

class EdgeLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(EdgeLayoutTest, PutsTheWindowOnItsEdge) {
    const LayoutCase& c = GetParam();
    DockParams p = params(c.edge, c.fullEdge);
    p.window = c.window;
    // The 10 x 10 size of the input windows is deliberately unlike any result: layout has to
    // replace both lengths and keep only the offset along the edge. Just the grip facing away from
    // the docked edge is shown, for example the right grip on the left edge. With startPos in
    // full-edge mode the window starts one pixel later and is one pixel shorter, 1 and 1023.
    const EdgeLayout l = ApplyEdgeLayoutGeometry(p, c.startPos);
    EXPECT_EQ(l.window, c.expected);
    EXPECT_EQ(l.gripLeft, c.gripL);
    EXPECT_EQ(l.gripRight, c.gripR);
    EXPECT_EQ(l.gripTop, c.gripT);
    EXPECT_EQ(l.gripBottom, c.gripB);
    EXPECT_EQ(l.startPosEnabled, c.fullEdge);
    EXPECT_EQ(l.statusCentred, IsVerticalEdge(c.edge));
}

// Vertical height 12 + 34 + 588 + 12 = 646; horizontal height 12 + 17 + 13 + 98 + 8 + 12 = 160;
// horizontal width 7 * 22 * 6 + 8 = 932.
INSTANTIATE_TEST_SUITE_P(
    Edges, EdgeLayoutTest,
    ::testing::Values(
        LayoutCase{"Left", abeLeft, false, false, {50, 100, 10, 10}, {0, 100, 166, 646}, false, true, false, false},
        LayoutCase{"Right", abeRight, false, false, {0, 100, 10, 10}, {1114, 100, 166, 646}, true, false, false, false},
        LayoutCase{"Top", abeTop, false, false, {300, 50, 10, 10}, {300, 0, 932, 160}, false, false, false, true},
        LayoutCase{
            "Bottom", abeBottom, false, false, {300, 0, 10, 10}, {300, 864, 932, 160}, false, false, true, false},
        LayoutCase{
            "LeftFullEdge", abeLeft, true, false, {0, 300, 10, 10}, {0, 0, 166, 1024}, false, true, false, false},
        LayoutCase{"LeftFullEdgeStartPos",
                   abeLeft,
                   true,
                   true,
                   {0, 300, 10, 10},
                   {0, 1, 166, 1023},
                   false,
                   true,
                   false,
                   false},
        LayoutCase{"TopFullEdge", abeTop, true, false, {300, 0, 10, 10}, {0, 0, 1280, 160}, false, false, false, true},
        // Stored offsets outside the monitor are brought back onto it.
        LayoutCase{"NegativeOffsetWraps",
                   abeLeft,
                   false,
                   false,
                   {0, -24, 10, 10},
                   {0, 1000, 166, 646},
                   false,
                   true,
                   false,
                   false},
        LayoutCase{"FarOffsetFallsToStart",
                   abeLeft,
                   false,
                   false,
                   {0, 5000, 10, 10},
                   {0, 0, 166, 646},
                   false,
                   true,
                   false,
                   false}),
    [](const ::testing::TestParamInfo<LayoutCase>& i) { return std::string(i.param.name); });

// An offset outside the span is shifted once by the end value, and if it is still outside, the
// start is used. So 1100 - 1024 = 76 is accepted, while -2000 + 1024 = -976 is not and gives 0. On
// the second monitor 1000 + 2048 = 3048 lies past 2048, hence 1024.
TEST(WrapAlongEdge, WrapsOnceThenFallsBackToStart) {
    EXPECT_EQ(WrapAlongEdge(500, 0, 1024), 500);
    EXPECT_EQ(WrapAlongEdge(1024, 0, 1024), 1024); // both ends belong to the span
    EXPECT_EQ(WrapAlongEdge(1100, 0, 1024), 76);
    EXPECT_EQ(WrapAlongEdge(-100, 0, 1024), 924);
    EXPECT_EQ(WrapAlongEdge(-2000, 0, 1024), 0);
    // On a second monitor the span's end is added, which overshoots: the start is used.
    EXPECT_EQ(WrapAlongEdge(1000, 1024, 2048), 1024);
}

// While the window is held, the coordinate across the edge is replaced by the docked one, so a
// pull of 40 px away from the left edge has no effect. Along the edge the whole window has to stay
// inside, so the last top is 1024 - 746 = 278 and the last left 1280 - 1006 = 274.
TEST(HeldPosition, StaysOnTheEdgeAndInsideTheMonitor) {
    DockParams p = params(abeLeft);
    p.window = {0, 0, 170, 746};
    EXPECT_EQ(ClampHeldPosition(p, {40, -30}), QPoint(0, 0));
    EXPECT_EQ(ClampHeldPosition(p, {-100, 200}), QPoint(0, 200));
    EXPECT_EQ(ClampHeldPosition(p, {0, 500}), QPoint(0, 1024 - 746));
    p.edge = abeBottom;
    p.window = {0, 0, 1006, 160};
    EXPECT_EQ(ClampHeldPosition(p, {400, 0}), QPoint(1280 - 1006, 1024 - 160));
    EXPECT_EQ(ClampHeldPosition(p, {-5, 0}), QPoint(0, 1024 - 160));
}

// Only the coordinate across the edge changes; the one along it is passed through. On the left and
// top edges the tab starts where the window ends, at 170 or 846. On the right and bottom it has to
// end where the window starts, so its own size is subtracted: 0 - 13 and 100 - 60. An unknown edge
// leaves the tab where it was.
TEST(Tab, AttachesToTheInnerSide) {
    const EdgeRect window{0, 100, 170, 746};
    const EdgeRect tab{500, 300, 13, 60};
    EXPECT_EQ(AttachTabPosition(abeLeft, window, tab), QPoint(170, 300));
    EXPECT_EQ(AttachTabPosition(abeRight, window, tab), QPoint(-13, 300));
    EXPECT_EQ(AttachTabPosition(abeTop, window, tab), QPoint(500, 846));
    EXPECT_EQ(AttachTabPosition(abeBottom, window, tab), QPoint(500, 40));
    EXPECT_EQ(AttachTabPosition(abeUnknown, window, tab), QPoint(500, 300));
}

// The whole tab must lie within the window's length, so its last top is 100 + 746 - 60 = 786 and
// its last left on the top edge is 200 + 1006 - 90 = 1116. No monitor is passed here, so the
// window alone sets the limits.
TEST(Tab, ClampsToTheWindowExtent) {
    const EdgeRect window{0, 100, 170, 746};
    EXPECT_EQ(ClampTabToWindow(abeLeft, window, {170, 20, 13, 60}), QPoint(170, 100));
    EXPECT_EQ(ClampTabToWindow(abeLeft, window, {170, 900, 13, 60}), QPoint(170, 100 + 746 - 60));
    EXPECT_EQ(ClampTabToWindow(abeLeft, window, {170, 400, 13, 60}), QPoint(170, 400));
    const EdgeRect top{200, 0, 1006, 160};
    EXPECT_EQ(ClampTabToWindow(abeTop, top, {1300, 160, 90, 13}), QPoint(200 + 1006 - 90, 160));
    // A drag never moves the tab across the edge.
    EXPECT_EQ(ClampTabDrag(abeLeft, window, {170, 400, 13, 60}, {300, 10}), QPoint(170, 100));
    EXPECT_EQ(ClampTabDrag(abeTop, top, {400, 160, 90, 13}, {500, 999}), QPoint(500, 160));
}

struct ShortWindowTabCase {
    const char* name;
    TSCBarEdge edge;
    EdgeRect window;
    EdgeRect tab;
    QPoint expected;
};

// A window shorter along the edge than the tab (one month, not to the end of the screen): the tab
// covers the window and stays on the monitor, never above or beside it.
TEST(Tab, WindowShorterThanTheTabKeepsTheTabOnTheMonitor) {
    // With a window shorter than the tab, the tab's end is lined up with the window's end, and the
    // monitor limit is applied afterwards. In the middle that gives 500 + 100 - 169 = 431. At the
    // top 0 + 100 - 169 = -69 is raised to 0. The monitor has to win last, or the tab would leave
    // the screen.
    const ShortWindowTabCase cases[] = {
        {"left edge, window at the monitor's top", abeLeft, {0, 0, 170, 100}, {170, 300, 13, 169}, {170, 0}},
        {"left edge, tab dragged above", abeLeft, {0, 0, 170, 100}, {170, -500, 13, 169}, {170, 0}},
        {"left edge, window at the bottom", abeLeft, {0, 960, 170, 64}, {170, 0, 13, 169}, {170, 1024 - 169}},
        {"left edge, window in the middle", abeLeft, {0, 500, 170, 100}, {170, 0, 13, 169}, {170, 500 + 100 - 169}},
        {"top edge, window at the left", abeTop, {0, 0, 200, 160}, {900, 160, 300, 13}, {0, 160}},
        {"bottom edge, window at the right", abeBottom, {1180, 864, 100, 160}, {0, 851, 300, 13}, {980, 851}},
    };
    for (const ShortWindowTabCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QPoint p = ClampTabToWindow(c.edge, c.window, c.tab, kMonitor);
        EXPECT_EQ(p, c.expected);
        const EdgeRect placed{p.x(), p.y(), c.tab.width, c.tab.height};
        EXPECT_GE(placed.top, kMonitor.top);
        EXPECT_LE(placed.bottom(), kMonitor.bottom());
        EXPECT_GE(placed.left, kMonitor.left);
        EXPECT_LE(placed.right(), kMonitor.right());
        // A drag along the edge obeys the same rule.
        EXPECT_EQ(ClampTabDrag(c.edge, c.window, c.tab, {c.tab.left, c.tab.top}, kMonitor), c.expected);
    }
}

// The tab is passed in with the shape for a horizontal edge, 90 x 13, so its top on the bottom
// edge is 864 - 13 = 851. A left of 170 lies on the monitor and within the window, and comes back
// unchanged.
TEST(Tab, NewEdgeAttachesAndBringsTheTabOntoTheMonitor) {
    const EdgeRect window{0, 864, 1006, 160};
    // From left to bottom: the tab's old top (300) becomes its left, on the monitor: kept.
    EXPECT_EQ(PlaceTabForNewEdge(abeBottom, window, {170, 300, 90, 13}, kMonitor), QPoint(170, 851));
    // A left beyond the monitor is taken relative to the window.
    EXPECT_EQ(PlaceTabForNewEdge(abeBottom, {100, 864, 1006, 160}, {1500, 0, 90, 13}, kMonitor), QPoint(100, 851));
}

// The frames hold the positions before the landing; the final position is separate and must be
// applied even when the list is empty. An empty list with a delay of 0 means a jump.
struct SlideCase {
    const char* name;
    TSCBarEdge edge;
    bool opening;
    int slideTime;
    bool tabOnly;
    QList<int> frames;
    int finalPosition;
    int delay;
};

class SlideTest : public ::testing::TestWithParam<SlideCase> {};

TEST_P(SlideTest, Plans) {
    const SlideCase& c = GetParam();
    // Docked at 0 on the left/top, at 1280 - 166 on the right; the window is 170 across, 4 px
    // more than the docking formula, so out at the right edge its outer grip lies beyond x 1280.
    const int docked = (c.edge == abeRight) ? 1114 : 0;
    // The frame count is the slide time divided by 17, cut to a whole number, and the delay is the
    // time divided by that count: 50 / 17 gives 2 frames of 25 ms. Movement covers the real 170
    // px, while the hidden position on the right uses the 166 px lying on the monitor: 1114 + 166
    // - 2 = 1278. With 170 there, the 2 px sliver would be off the screen.
    const SlidePlan plan = PlanSlide(c.edge, c.opening, docked, 170, c.slideTime, c.tabOnly, 166);
    EXPECT_EQ(plan.frames, c.frames);
    EXPECT_EQ(plan.finalPosition, c.finalPosition);
    EXPECT_EQ(plan.frameDelayMs, c.delay);
}

INSTANTIATE_TEST_SUITE_P(
    Slides, SlideTest,
    ::testing::Values(
        // 120 ms: seven frames 17 ms apart; 170 * i div 7.
        SlideCase{"OpenLeft", abeLeft, true, 120, false, {-170, -146, -122, -98, -73, -49, -25}, 0, 17},
        SlideCase{"CloseLeftLeavesSliver", abeLeft, false, 120, false, {0, -24, -48, -72, -97, -121, -145}, -168, 17},
        SlideCase{"CloseLeftTabOnly", abeLeft, false, 120, true, {0, -24, -48, -72, -97, -121, -145}, -170, 17},
        SlideCase{"OpenRight", abeRight, true, 120, false, {1284, 1260, 1236, 1212, 1187, 1163, 1139}, 1114, 17},
        // Hidden with the 2 px sliver on the monitor (docked + extent - 2 would put it at 1282).
        SlideCase{"CloseRightLeavesSliver",
                  abeRight,
                  false,
                  120,
                  false,
                  {1114, 1138, 1162, 1186, 1211, 1235, 1259},
                  1278,
                  17},
        SlideCase{
            "CloseRightTabOnly", abeRight, false, 120, true, {1114, 1138, 1162, 1186, 1211, 1235, 1259}, 1280, 17},
        SlideCase{"SixteenMsJumps", abeLeft, true, 16, false, {}, 0, 0},
        SlideCase{"ZeroJumpsClosed", abeLeft, false, 0, false, {}, -168, 0},
        SlideCase{"FiftyMsTwoFrames", abeTop, true, 50, false, {-170, -85}, 0, 25}),
    [](const ::testing::TestParamInfo<SlideCase>& i) { return std::string(i.param.name); });

// The margin is added to the window and to the tab separately. The window ends at 170, so its
// reach with the margin is 185: 179 is inside and 189 outside. Without the margin 179 is already
// outside.
TEST(PointerAtCalendar, MarginOfFifteenOnlyWhileOutByMouse) {
    const EdgeRect window{0, 100, 170, 746};
    const EdgeRect tab{170, 300, 13, 60};
    // 10 px right of the window (below the tab) keeps it out; 20 px lets it go.
    EXPECT_TRUE(PointerAtCalendar({179, 700}, window, tab, true, true));
    EXPECT_FALSE(PointerAtCalendar({189, 700}, window, tab, true, true));
    EXPECT_FALSE(PointerAtCalendar({179, 700}, window, tab, true, false));
    // The tab counts only while shown.
    EXPECT_TRUE(PointerAtCalendar({190, 330}, window, tab, true, true));
    EXPECT_FALSE(PointerAtCalendar({200, 330}, window, tab, false, true));
    // On the 2 px sliver of a hidden window.
    EXPECT_TRUE(PointerAtCalendar({1, 400}, {-168, 100, 170, 746}, tab, true, false));
}

// The selected monitor is a zero-based index into the list, unlike the stored monitor numbers,
// which start at 1.
struct AutoHideCase {
    const char* name;
    TSCBarEdge edge;
    QList<EdgeRect> monitors;
    int selected;
    EdgeRect window;
    bool available;
};

class AutoHideTest : public ::testing::TestWithParam<AutoHideCase> {};

TEST_P(AutoHideTest, DisabledWhereAMonitorAdjoinsTheEdge) {
    const AutoHideCase& c = GetParam();
    // A neighbour counts only where it borders the stretch the window covers, not anywhere along
    // the monitor's side. With the neighbour starting at y 600, a window down to 500 may hide, but
    // one ending at exactly 600 may not, since touching ends count as contact.
    EXPECT_EQ(AutoHideAvailable(c.edge, c.monitors, c.selected, c.window), c.available);
}

const EdgeRect kLeftMon{0, 0, 1280, 1024};
const EdgeRect kRightMon{1280, 0, 1280, 1024};
// Set 600 px lower than its neighbour, so the two share a border only from y 600 to 1024. This
// lets a test tell the window's own stretch from the whole side of the monitor.
const EdgeRect kLowerRightMon{1280, 600, 1280, 1024};

INSTANTIATE_TEST_SUITE_P(
    Monitors, AutoHideTest,
    ::testing::Values(
        AutoHideCase{"SingleMonitor", abeLeft, {kLeftMon}, 0, {0, 0, 170, 746}, true},
        AutoHideCase{"LeftEdgeOfRightMonitor", abeLeft, {kLeftMon, kRightMon}, 1, {1280, 0, 170, 746}, false},
        AutoHideCase{"LeftEdgeOfLeftMonitor", abeLeft, {kLeftMon, kRightMon}, 0, {0, 0, 170, 746}, true},
        AutoHideCase{"RightEdgeOfLeftMonitor", abeRight, {kLeftMon, kRightMon}, 0, {1110, 0, 170, 746}, false},
        AutoHideCase{"RightEdgeAboveTheNeighbour", abeRight, {kLeftMon, kLowerRightMon}, 0, {1110, 0, 170, 500}, true},
        AutoHideCase{
            "RightEdgeTouchingTheNeighbour", abeRight, {kLeftMon, kLowerRightMon}, 0, {1110, 0, 170, 600}, false},
        AutoHideCase{"TopEdgeBelowAMonitor", abeTop, {{0, -768, 1024, 768}, kLeftMon}, 1, {0, 0, 1006, 160}, false},
        AutoHideCase{
            "BottomEdgeAboveAMonitor", abeBottom, {kLeftMon, {200, 1024, 800, 600}}, 0, {0, 864, 1006, 160}, false}),
    [](const ::testing::TestParamInfo<AutoHideCase>& i) { return std::string(i.param.name); });

// Two ways of counting meet here. The stored number starts at 1, with 0 and numbers above the
// count being invalid, while the window's monitor is a zero-based index, so index 1 falls back to
// number 2. NearestMonitor returns an index as well, takes the closest monitor for a point outside
// them, and gives -1 for an empty list, which a caller has to check before indexing.
TEST(Monitors, StoredNumberFallsBackToTheWindowsMonitor) {
    EXPECT_EQ(EffectiveMonitorNumber(2, 0, 2), 2);
    EXPECT_EQ(EffectiveMonitorNumber(3, 1, 2), 2);
    EXPECT_EQ(EffectiveMonitorNumber(0, 1, 2), 2);
    EXPECT_EQ(NearestMonitor({kLeftMon, kRightMon}, {1300, 5}), 1);
    EXPECT_EQ(NearestMonitor({kLeftMon, kRightMon}, {-50, 5}), 0);
    EXPECT_EQ(NearestMonitor({kLeftMon, kLowerRightMon}, {1500, 1100}), 1);
    EXPECT_EQ(NearestMonitor({}, {0, 0}), -1);
}

// The tab result is an offset from the window's start along the edge, not a screen position,
// because the window itself may move.
struct MonitorMoveCase {
    const char* name;
    TSCBarEdge edge;
    EdgeRect oldMon;
    int oldDpi;
    EdgeRect newMon;
    int newDpi;
    EdgeRect window, tab;
    bool moves;
    QPoint window2;
    int tabOffset;
};

// GoogleTest finds this function by argument-dependent lookup, so it has to stay in the same
// namespace as the struct. Without it a failing case would be printed as raw bytes.
void PrintTo(const MonitorMoveCase& c, std::ostream* os) {
    *os << c.name;
}

class MonitorMoveTest : public ::testing::TestWithParam<MonitorMoveCase> {};

TEST_P(MonitorMoveTest, KeepsThePlaceOnTheMonitorAndScalesTheTabOffset) {
    const MonitorMoveCase& c = GetParam();
    // The window is shifted by the difference of the monitor origins and is neither scaled nor
    // clamped: 3670 - 1280 + 0 = 2390 even though the new monitor is just 1280 wide. Only the tab
    // offset follows the density. With equal origins there is nothing to shift, so moves is false
    // although the sizes differ.
    const MonitorMove m = MoveToMonitor(c.edge, c.oldMon, c.oldDpi, c.newMon, c.newDpi, c.window, c.tab);
    EXPECT_EQ(m.moves, c.moves);
    EXPECT_EQ(m.window, c.window2);
    EXPECT_EQ(m.tabOffset, c.tabOffset);
}

// Tab offsets: 100 px below the window top (vertical edges) or 300 px right of its left.
INSTANTIATE_TEST_SUITE_P(
    Monitors, MonitorMoveTest,
    ::testing::Values(MonitorMoveCase{"LeftToRightSameDpi",
                                      abeLeft,
                                      {0, 0, 1280, 1024},
                                      96,
                                      {1280, 0, 1280, 1024},
                                      96,
                                      {0, 200, 170, 400},
                                      {170, 300, 13, 80},
                                      true,
                                      {1280, 200},
                                      100},
                      // Enlarging truncates, shrinking rounds up (100 * 144 / 96 = 150; 100 * 96 / 144 = 66.7 -> 67).
                      MonitorMoveCase{"ToDenserMonitor",
                                      abeLeft,
                                      {0, 0, 1280, 1024},
                                      96,
                                      {1280, 0, 2560, 1440},
                                      144,
                                      {0, 200, 170, 400},
                                      {170, 300, 13, 80},
                                      true,
                                      {1280, 200},
                                      150},
                      MonitorMoveCase{"ToSparserMonitor",
                                      abeRight,
                                      {1280, 0, 2560, 1440},
                                      144,
                                      {0, 0, 1280, 1024},
                                      96,
                                      {3670, 200, 170, 400},
                                      {3657, 300, 13, 80},
                                      true,
                                      {2390, 200},
                                      67},
                      MonitorMoveCase{"TopEdgeStackedMonitors",
                                      abeTop,
                                      {0, 0, 1280, 1024},
                                      96,
                                      {0, -1024, 1280, 1024},
                                      96,
                                      {100, 0, 932, 160},
                                      {400, 160, 80, 13},
                                      true,
                                      {100, -1024},
                                      300},
                      // Two monitors with one origin (mirrored): only the number changes.
                      MonitorMoveCase{"SameOrigin",
                                      abeLeft,
                                      {0, 0, 1280, 1024},
                                      96,
                                      {0, 0, 1920, 1080},
                                      96,
                                      {0, 200, 170, 400},
                                      {170, 300, 13, 80},
                                      false,
                                      {0, 200},
                                      100}),
    [](const ::testing::TestParamInfo<MonitorMoveCase>& i) { return std::string(i.param.name); });

// Only the border that belongs to the grip moves, so the pointer's 20 px of vertical travel is
// ignored for the left grip. At the minimum the opposite border has to stay put: the right side
// remains at 1280, so the left stops at 1280 - 157 = 1123, and for the top grip 1024 - 142 = 882.
// Limiting the size alone would push the window across the screen.
TEST(Grips, MoveOneBorderAndRespectTheMinimum) {
    const EdgeRect start{1110, 100, 170, 746};
    const QSize min(157, 142);
    EXPECT_EQ(GripResize(GripLeft, start, {1110, 400}, {1030, 420}, min), (EdgeRect{1030, 100, 250, 746}));
    EXPECT_EQ(GripResize(GripLeft, start, {1110, 400}, {1200, 400}, min), (EdgeRect{1123, 100, 157, 746}));
    EXPECT_EQ(GripResize(GripRight, {0, 100, 170, 746}, {170, 0}, {250, 0}, min), (EdgeRect{0, 100, 250, 746}));
    EXPECT_EQ(GripResize(GripBottom, {0, 0, 1006, 160}, {0, 160}, {0, 200}, min), (EdgeRect{0, 0, 1006, 200}));
    EXPECT_EQ(GripResize(GripTop, {0, 864, 1006, 160}, {0, 864}, {0, 900}, min), (EdgeRect{0, 882, 1006, 142}));
}

} // namespace

namespace {

// Older placements are relative to the whole desktop, so the right edge at x 2560 lies on monitor
// 2. The result describes that monitor alone, which is why the desktop size comes back as 1280 and
// not 2560. The tab offset is measured from the monitor, not from the window: 420 rather than 120.
TEST(LegacyPlacement, RightEdgeOnASideBySidePairBelongsToTheRightMonitor) {
    LegacyPlacementInput in;
    in.edge = abeRight;
    in.monitors = {{0, 0, 1280, 1024}, {1280, 0, 1280, 1024}};
    in.desktop = {0, 0, 2560, 1024};
    in.loadDesktopW = 2560;
    in.loadDesktopH = 1024;
    in.storedY = 300;
    in.storedTabY = 420;
    const LegacyPlacement out = ConvertLegacyPlacementGeometry(in);
    EXPECT_EQ(out.monitorNumber, 2);
    EXPECT_EQ(out.cellWidth, 22);
    EXPECT_EQ(out.cellHeight, 14);
    EXPECT_EQ(out.offset, 300);
    EXPECT_EQ(out.tabOffset, 420);
    EXPECT_EQ(out.desktopW, 1280);
    EXPECT_EQ(out.desktopH, 1024);
}

// The monitor is picked by the stored y: 1500 lies in the second one, so 1024 is taken off both
// offsets, giving 476 and 576. The cell width scales by 1280 / 640 and the height follows it, 44 *
// 14 / 22 = 28, although the desktop height itself has not changed.
TEST(LegacyPlacement, StackedMonitorsMakeTheOffsetRelativeAndScaleTheCells) {
    LegacyPlacementInput in;
    in.edge = abeLeft;
    in.monitors = {{0, 0, 1280, 1024}, {0, 1024, 1280, 1024}};
    in.desktop = {0, 0, 1280, 2048};
    in.loadDesktopW = 640; // written on a desktop half as wide: cells double
    in.loadDesktopH = 2048;
    in.storedY = 1500;
    in.storedTabY = 1600;
    const LegacyPlacement out = ConvertLegacyPlacementGeometry(in);
    EXPECT_EQ(out.monitorNumber, 2);
    EXPECT_EQ(out.cellWidth, 44);
    EXPECT_EQ(out.cellHeight, 28);
    EXPECT_EQ(out.offset, 476);
    EXPECT_EQ(out.tabOffset, 576);
}

// On a horizontal edge the x values pick the monitor and give the offsets, 1500 - 1280 = 220 and
// 1700 - 1280 = 420. The cell height is the stored size that counts, and the width is derived as
// 14 * 22 / 14 = 22.
TEST(LegacyPlacement, BottomEdgeUsesTheLeftCoordinate) {
    LegacyPlacementInput in;
    in.edge = abeBottom;
    in.monitors = {{0, 0, 1280, 1024}, {1280, 0, 1280, 1024}};
    in.desktop = {0, 0, 2560, 1024};
    in.loadDesktopW = 2560;
    in.loadDesktopH = 1024;
    in.storedCellHeight = 14;
    in.storedX = 1500;
    in.storedTabX = 1700;
    const LegacyPlacement out = ConvertLegacyPlacementGeometry(in);
    EXPECT_EQ(out.cellHeight, 14);
    EXPECT_EQ(out.cellWidth, 22);
    EXPECT_EQ(out.monitorNumber, 2);
    EXPECT_EQ(out.offset, 220);
    EXPECT_EQ(out.tabOffset, 420);
}

} // namespace

namespace {

struct ScaleCase {
    const char* name;
    StoredPlacement in;
    ScaledPlacement out;
};

// Fills the fields by position. Eight of the arguments are plain ints, so a swapped pair still
// compiles and shows up only as a wrong expectation; keep this order in step with the struct.
StoredPlacement stored(TSCBarEdge edge, bool fullEdge, EdgeRect monitor, int loadW, int loadH, int cw, int ch, int x,
                       int y, int tabX, int tabY) {
    return {edge, fullEdge, monitor, loadW, loadH, cw, ch, x, y, tabX, tabY};
}

class ScaleStoredPlacementTest : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(ScaleStoredPlacementTest, ScalesByTheMonitorOverTheStoredSize) {
    const ScaleCase& c = GetParam();
    const ScaledPlacement got = ScaleStoredPlacement(c.in);
    EXPECT_EQ(got.loadDesktopW, c.out.loadDesktopW);
    EXPECT_EQ(got.loadDesktopH, c.out.loadDesktopH);
    EXPECT_EQ(got.cellWidth, c.out.cellWidth);
    EXPECT_EQ(got.cellHeight, c.out.cellHeight);
    EXPECT_EQ(got.hasWindowAlong, c.out.hasWindowAlong);
    // In full-edge mode the window has no position of its own along the edge, so the value means
    // nothing when the flag is false and is not compared. The tab is still scaled and checked in
    // that mode.
    if (c.out.hasWindowAlong) {
        EXPECT_EQ(got.windowAlong, c.out.windowAlong);
    }
    EXPECT_EQ(got.tab, c.out.tab);
}

// Horizontal values scale by monitor width over stored width and vertical ones by the heights, for
// example 22 * 1920 / 1280 = 33 and 200 * 1080 / 720 = 300. Only the cell size across the edge is
// scaled; the other is derived from it, so the stored value of the other does not matter. The
// stored desktop size is handed back as it was, or as the monitor's own size if one was missing.
INSTANTIATE_TEST_SUITE_P(
    Placement, ScaleStoredPlacementTest,
    ::testing::Values(
        // 96 DPI: stored on a 1280x720 monitor, now 1920x1080; the width across a vertical edge
        // scales the cell, whose height follows at 14:22.
        ScaleCase{"LeftEdge96DpiLargerMonitor",
                  stored(abeLeft, false, {0, 0, 1920, 1080}, 1280, 720, 22, 14, 7, 200, 10, 400),
                  {1280, 720, 33, 21, true, 300, QPoint(15, 600)}},
        // 144 DPI: the same file on a 2560x1440 monitor; across a horizontal edge the height scales
        // the cell (15 -> 30, width 30*22/14 truncated), and in full-edge mode no position is used.
        ScaleCase{"BottomEdge144DpiFullEdge",
                  stored(abeBottom, true, {0, 0, 2560, 1440}, 1280, 720, 22, 15, 40, 9, 300, 0),
                  {1280, 720, 47, 30, false, 0, QPoint(600, 0)}},
        // 144 DPI, back on a smaller monitor: everything halves.
        ScaleCase{"TopEdge144DpiSmallerMonitor",
                  stored(abeTop, false, {0, 0, 1280, 720}, 2560, 1440, 44, 28, 500, 0, 800, 6),
                  {2560, 1440, 22, 14, true, 250, QPoint(400, 3)}},
        // No stored size (or a zero one): the monitor's own, so nothing scales; the offsets are
        // relative to the monitor; a cell never falls below one pixel.
        ScaleCase{"RightEdgeNothingStoredOnASecondMonitor",
                  stored(abeRight, false, {1920, 0, 1280, 1024}, 0, 1024, 0, 14, 0, 50, 0, 70),
                  {1280, 1024, 1, 0, true, 50, QPoint(1920, 70)}}),
    [](const ::testing::TestParamInfo<ScaleCase>& i) { return std::string(i.param.name); });

// The first text that is not empty wins. The quotes around a day's entries are removed while the
// comma between them stays. The administrator mark is added to the clock alone, so the first two
// cases show no mark although the flag is set.
TEST(StatusLine, DayUnderThePointerThenTheBlankStatusThenTheClock) {
    const TDateTime now = EncodeDate(2026, 3, 4) + EncodeTime(5, 6, 7, 0);
    struct Case {
        QString day, blank;
        bool admin;
        QString expected;
    };
    const Case cases[] = {
        {QStringLiteral("\"会議 10時\",春分の日"), QStringLiteral("Orvane Ver"), true,
         QStringLiteral("会議 10時,春分の日")},
        {QString(), QStringLiteral("Orvane Ver 2.30.46"), true, QStringLiteral("Orvane Ver 2.30.46")},
        {QString(), QString(), false, QStringLiteral("2026/03/04 05:06:07")},
        {QString(), QString(), true, QStringLiteral("2026/03/04 05:06:07 *管理者として実行中")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StatusLineText(c.day, c.blank, now, c.admin), c.expected) << c.expected.toStdString();
    }
}

// Running as administrator in a narrow window: the mark stays whole and the clock gives up its
// date, then its seconds. Texts other than the clock are never shortened here.
TEST(StatusLine, AdministratorMarkStaysWholeAndTheClockShortens) {
    const TDateTime now = EncodeDate(2026, 3, 4) + EncodeTime(5, 6, 7, 0);
    const QString mark = QString::fromUtf16(kAdminMark);
    struct Case {
        int room; // characters the line holds
        QString expected;
    };
    // The rooms are exact lengths of one clock form plus the mark, so each step is tested at its
    // tightest fit: full, without the year, without the date, without the seconds. A room of 3
    // holds none of them and still yields the shortest form, so the result may be wider than the
    // line and the caller has to cope with that.
    const Case cases[] = {
        {100, QStringLiteral("2026/03/04 05:06:07") + mark},
        {int(QStringLiteral("2026/03/04 05:06:07").size() + mark.size()), QStringLiteral("2026/03/04 05:06:07") + mark},
        {int(QStringLiteral("03/04 05:06:07").size() + mark.size()), QStringLiteral("03/04 05:06:07") + mark},
        {int(QStringLiteral("05:06:07").size() + mark.size()), QStringLiteral("05:06:07") + mark},
        {int(QStringLiteral("05:06").size() + mark.size()), QStringLiteral("05:06") + mark},
        {3, QStringLiteral("05:06") + mark},
    };
    for (const Case& c : cases) {
        const auto fits = [&](const QString& t) { return t.size() <= c.room; };
        EXPECT_EQ(StatusLineText(QString(), QString(), now, true, fits), c.expected) << c.room;
        // Without the mark the clock stays in full even where the predicate refuses it; shortening
        // exists only to make room for the mark.
        EXPECT_EQ(StatusLineText(QString(), QString(), now, false, fits), QStringLiteral("2026/03/04 05:06:07"));
    }
    const auto nothingFits = [](const QString&) { return false; };
    EXPECT_EQ(StatusLineText(QStringLiteral("春分の日"), QString(), now, true, nothingFits),
              QStringLiteral("春分の日"));
}

} // namespace
