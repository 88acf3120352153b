// The harness itself, against the program as it is built: the window appears on a private
// display, its geometry and pointer can be read, input arrives, screenshots are written.
#include "E2eHarness.h"

#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

TEST(E2eHarness, StartsTheProgramFindsItsWindowAndTakesAScreenshot) {
    E2eHarness h;
    ASSERT_TRUE(h.startDisplay()) << h.lastError().toStdString();
    ASSERT_FALSE(h.installProgram().isEmpty()) << h.lastError().toStdString();
    ASSERT_GE(h.startProgram(), 0) << h.lastError().toStdString();

    // The result is dereferenced further down for its id, so a missing window has to end the test
    // here.
    const auto w = h.waitForWindow([](const TopLevelWindowInfo& i) { return i.title == "Orvane" && i.visible; });
    ASSERT_TRUE(w) << "no visible window titled Orvane";
    const QRect g = h.waitForGeometry(w->id, [](const QRect& r) { return r.width() > 0 && r.height() > 0; });
    EXPECT_GT(g.width(), 0);
    EXPECT_GT(g.height(), 0);
    // Overlap is enough: a window partly past the screen's border still passes.
    EXPECT_TRUE(QRect(0, 0, 1280, 1024).intersects(g)) << "window is off the screen";

    // Whole-number centre: a width of 170 from x = 0 gives (0 + 169) / 2 = 84, so the pointer can
    // be compared exactly.
    const QPoint centre = g.center();
    h.movePointer(centre);
    EXPECT_EQ(h.pointer(), centre);

    const QString shot = h.screenshot("harness_placeholder");
    ASSERT_FALSE(shot.isEmpty()) << h.lastError().toStdString();
    EXPECT_GT(QFileInfo(shot).size(), 0);

    // A graceful stop ends the program and its window goes away.
    EXPECT_TRUE(h.stopProgram(0));
    // The window list is read anew at each try and matched by id, whatever the visibility; an
    // empty list passes too.
    EXPECT_TRUE(E2eHarness::waitUntil([&] {
        for (const auto& i : h.windows().topLevelWindows()) {
            if (i.id == w->id) {
                return false;
            }
        }
        return true;
    }));
}

TEST(E2eHarness, SplitsTheScreenIntoTwoMonitors) {
    E2eHarness h;
    E2eHarness::DisplayOptions o;
    o.screen = QSize(2560, 1024);
    o.twoMonitors = true;
    ASSERT_TRUE(h.startDisplay(o)) << h.lastError().toStdString();
    // The order counts: the left half comes first, the right one starts at x = 2560 / 2 = 1280.
    // The outer parentheses keep the macro from splitting the list at its commas.
    EXPECT_EQ(h.monitors(), (QList<QRect>{QRect(0, 0, 1280, 1024), QRect(1280, 0, 1280, 1024)}));
}

TEST(E2eHarness, TwoHarnessesGetTheirOwnDisplays) {
    E2eHarness a;
    E2eHarness b;
    ASSERT_TRUE(a.startDisplay()) << a.lastError().toStdString();
    ASSERT_TRUE(b.startDisplay()) << b.lastError().toStdString();
    EXPECT_NE(a.displayName(), b.displayName());
    // Both pointers move before either is read: on a shared display, a would read (30, 40).
    a.movePointer({10, 20});
    b.movePointer({30, 40});
    EXPECT_EQ(a.pointer(), QPoint(10, 20));
    EXPECT_EQ(b.pointer(), QPoint(30, 40));
}

} // namespace
