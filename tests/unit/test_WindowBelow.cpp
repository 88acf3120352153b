// The window that gets the activation back: the first visible top-level window below ours,
// leaving out our own other windows, on a scripted desktop (top of the stacking order first).
#include "FakeWindowService.h"

#include <gtest/gtest.h>

namespace {

struct BelowCase {
    const char* name;
    QList<TopLevelWindowInfo> desktop; // top first
    WindowId ours;
    QList<WindowId> skip;
    WindowId expected;
};

// gtest names the case by its name, not by a dump of its bytes.
void PrintTo(const BelowCase& c, std::ostream* os) {
    *os << c.name;
}

class WindowBelowTest : public ::testing::TestWithParam<BelowCase> {};

TEST_P(WindowBelowTest, FindsTheFirstVisibleWindowBelow) {
    const BelowCase& c = GetParam();
    FakeWindowService desk;
    desk.windows = c.desktop;
    EXPECT_EQ(desk.visibleWindowBelow(c.ours, c.skip), c.expected);
}

TopLevelWindowInfo win(WindowId id, bool visible = true) {
    return {id, QStringLiteral("C%1").arg(id), QString(), visible};
}

INSTANTIATE_TEST_SUITE_P(
    Desktops, WindowBelowTest,
    ::testing::Values(BelowCase{"DirectlyBelow", {win(1), win(2), win(3)}, 1, {1}, 2},
                      // Hidden windows and our tab are passed over.
                      BelowCase{"SkipsHiddenAndOurTab", {win(1), win(9), win(2, false), win(3)}, 1, {1, 9}, 3},
                      // Windows above ours do not count.
                      BelowCase{"OnlyBelowOurs", {win(5), win(1), win(3)}, 1, {1}, 3},
                      BelowCase{"NothingBelow", {win(5), win(1), win(2, false)}, 1, {1}, 0},
                      // Ours not in the list (it vanished): the topmost visible other window.
                      BelowCase{"OursNotListed", {win(4, false), win(5), win(6)}, 1, {1}, 5},
                      BelowCase{"EmptyDesktop", {}, 1, {1}, 0}),
    [](const ::testing::TestParamInfo<BelowCase>& i) { return std::string(i.param.name); });

} // namespace
