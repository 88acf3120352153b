// What holds the calendar out and what sends it back, and paging the months: the real program on
// its own Xvfb display, the pointer and the keys through XTest, another program's window made by
// the test itself, the window's geometry, the input focus and the calendar's pixels read over X11.
#include "E2eEdge.h"
#include "E2eHarness.h"
#include "E2eProgramTest.h"

#include <QElapsedTimer>
#include <QImage>
#include <QThread>

#include <gtest/gtest.h>

namespace {

using E2eEdge::describe;

// Default settings: left edge, full-edge mode, six months of 22 x 14 cells in one column, the
// window 170 px wide. The button bar (17 px high below the 4-px top grip) holds, from the left,
// "<<<" 29, "<<" 21, "<" 20, "|" 20 (its minimum: the first month is only 158 px wide), ">" 20,
// ">>" 21 and ">>>" 29 px.
constexpr int kBarY = 4 + 8;
const QPoint kYearLast(14, kBarY);
const QPoint kPageLast(39, kBarY);
const QPoint kMonthLast(60, kBarY);
const QPoint kNow(80, kBarY);
const QPoint kMonthNext(100, kBarY);
const QPoint kPageNext(120, kBarY);
const QPoint kYearNext(145, kBarY);
// The months below the bar and the status line: several whole month frames of the column.
const QRect kMonths(4, 34, 158, 600);

class EdgeBehaviourTest : public LeftEdgeProgramTest {
protected:
    void SetUp() override {
        E2eProgramTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        startHidden();
    }

    // Stays out for a while with the pointer far away.
    bool staysOut(int ms = 1500) {
        return !E2eHarness::waitUntil([&] { return !out(h.geometry(win)); }, ms);
    }
    bool waitFocus(WindowId w) {
        return E2eHarness::waitUntil([&] { return h.inputFocus() == w; }, kSlideMs);
    }
};

TEST_F(EdgeBehaviourTest, ClickHoldsTheCalendarOutAndAnotherWindowsActivationSendsItBack) {
    const WindowId other = h.createClientWindow(QRect(600, 300, 300, 200), QStringLiteral("another program"));
    ASSERT_NE(other, 0u);
    ASSERT_TRUE(h.focusWindow(other));

    // Out by mouse, then a click on the months.
    h.movePointer({1, 500});
    QRect g = waitOut();
    ASSERT_TRUE(out(g)) << "did not come out by the pointer: " << describe(g);
    h.click({80, 500});
    ASSERT_TRUE(waitFocus(win)) << "the click did not activate the calendar";

    // Held: the pointer far away no longer sends it back.
    h.movePointer({1100, 900});
    EXPECT_TRUE(staysOut()) << "a held calendar slid back: " << describe(h.geometry(win));
    h.screenshot(QStringLiteral("behaviour_held_by_click"));

    // The user activates the other program: the hold ends and the calendar goes back.
    ASSERT_TRUE(h.focusWindow(other));
    g = waitHidden();
    EXPECT_TRUE(hidden(g)) << "did not slide back after another window was activated: " << describe(g);
    h.screenshot(QStringLiteral("behaviour_back_after_other_window"));
}

// Activated from outside (another program, the window manager) without a press on it, the
// calendar that is out by mouse goes back once, and stays back: it must not come out again for
// another slide when the pointer is found away from it.
TEST_F(EdgeBehaviourTest, ActivationWithoutAPressSlidesItBack) {
    h.movePointer({1, 500});
    ASSERT_TRUE(out(waitOut()));
    h.movePointer({80, 500});
    ASSERT_TRUE(h.focusWindow(win));

    // Every geometry on the way, read every 2 ms (a slide shows each frame for 17 ms).
    bool wasHidden = false;
    bool outAgain = false;
    QElapsedTimer watch;
    watch.start();
    while (watch.elapsed() < 3000) {
        const QRect g = h.geometry(win);
        outAgain = outAgain || (wasHidden && !hidden(g));
        wasHidden = wasHidden || hidden(g);
        if (watch.elapsed() > 1500 && h.pointer() != QPoint(1100, 900)) {
            h.movePointer({1100, 900});
        }
        QThread::usleep(2000);
    }
    const QRect g = h.geometry(win);
    EXPECT_TRUE(wasHidden) << "activated without a press, it stayed out: " << describe(g);
    EXPECT_FALSE(outAgain) << "the calendar came out again after it had gone back";
    EXPECT_TRUE(hidden(g)) << describe(g);
}

// A right click on the calendar that is out by mouse notes the press before the activation, so
// the calendar is held while its menu is open; Esc closes the menu, and Esc again is "隠す":
// the calendar goes back and the window that had the focus gets it again.
TEST_F(EdgeBehaviourTest, RightClickHoldsItWhileTheMenuIsOpenAndEscHidesIt) {
    const WindowId other = h.createClientWindow(QRect(600, 300, 300, 200), QStringLiteral("another program"));
    ASSERT_NE(other, 0u);
    ASSERT_TRUE(h.focusWindow(other));

    h.movePointer({1, 500});
    QRect g = waitOut();
    ASSERT_TRUE(out(g)) << "did not come out by the pointer: " << describe(g);
    h.click({80, 500}, 3);
    const auto menuShown = [&] {
        for (const TopLevelWindowInfo& i : h.windows().topLevelWindows()) {
            if (i.visible && i.id != win && i.id != other && i.className != "TFRM_TAB") {
                return true;
            }
        }
        return false;
    };
    ASSERT_TRUE(E2eHarness::waitUntil(menuShown, kSlideMs)) << "no context menu";
    h.movePointer({1100, 900});
    EXPECT_TRUE(staysOut()) << "the calendar slid back under its open menu: " << describe(h.geometry(win));
    h.screenshot(QStringLiteral("behaviour_held_by_menu"));

    ASSERT_TRUE(h.pressKey(E2eKey::Escape));
    ASSERT_TRUE(E2eHarness::waitUntil([&] { return !menuShown(); }, kSlideMs)) << "Esc did not close the menu";
    EXPECT_TRUE(staysOut(800)) << "closing the menu released the hold: " << describe(h.geometry(win));
    ASSERT_TRUE(waitFocus(win)) << "the calendar lost the focus with its menu";

    ASSERT_TRUE(h.pressKey(E2eKey::Escape));
    g = waitHidden();
    EXPECT_TRUE(hidden(g)) << "Esc did not hide the calendar: " << describe(g);
    EXPECT_TRUE(waitFocus(other)) << "the focus did not go back; focus " << h.inputFocus();
    h.screenshot(QStringLiteral("behaviour_hidden_by_esc"));
}

// "自動的に隠す" unchecked: nothing sends the calendar back, not even another program's
// activation; checked again, the next release lets it go.
TEST_F(EdgeBehaviourTest, WithoutAutoHideItStaysOutUntilTheOptionIsCheckedAgain) {
    const WindowId other = h.createClientWindow(QRect(600, 300, 300, 200), QStringLiteral("another program"));
    ASSERT_NE(other, 0u);
    ASSERT_TRUE(h.focusWindow(other));
    // The menu's first item is "自動的に隠す"; the right button on the sliver opens the menu.
    const auto toggleAutoHide = [&](QPoint at) {
        h.click(at, 3);
        QThread::msleep(400);
        ASSERT_TRUE(h.pressKey(E2eKey::Down));
        QThread::msleep(200);
        ASSERT_TRUE(h.pressKey(E2eKey::Return));
        // The closed menu hands the focus back to the calendar. Another program takes it away
        // at a person's pace: a focus change within a few hundred ms of the menu closing is not
        // reported to the program as a deactivation.
        ASSERT_TRUE(waitFocus(win)) << "the calendar is not active after its menu; focus " << h.inputFocus();
        QThread::msleep(600);
    };
    toggleAutoHide({1, 500});
    QRect g = waitOut();
    ASSERT_TRUE(out(g)) << describe(g);

    h.movePointer({1100, 900});
    ASSERT_TRUE(h.focusWindow(other));
    EXPECT_TRUE(staysOut(2000)) << "slid back with auto-hide off: " << describe(h.geometry(win));
    h.screenshot(QStringLiteral("behaviour_out_without_autohide"));

    toggleAutoHide({80, 500});
    h.movePointer({1100, 900});
    ASSERT_TRUE(h.focusWindow(other));
    g = waitHidden();
    EXPECT_TRUE(hidden(g)) << "did not go back once auto-hide was on again: " << describe(g);
}

TEST_F(EdgeBehaviourTest, HotKeyHoldsItOutAndGivesTheActivationBack) {
    const WindowId other = h.createClientWindow(QRect(600, 300, 300, 200), QStringLiteral("another program"));
    ASSERT_NE(other, 0u);
    ASSERT_TRUE(h.focusWindow(other));
    ASSERT_EQ(h.inputFocus(), other);
    h.movePointer({1100, 900});

    ASSERT_TRUE(h.pressKey('q', {E2eKey::ControlL}));
    QRect g = waitOut();
    ASSERT_TRUE(out(g)) << "Ctrl+Q did not bring it out: " << describe(g);
    EXPECT_TRUE(waitFocus(win)) << "Ctrl+Q did not activate the calendar; focus " << h.inputFocus();
    EXPECT_TRUE(staysOut()) << "the calendar brought out by Ctrl+Q was not held: " << describe(h.geometry(win));
    h.screenshot(QStringLiteral("behaviour_out_by_hotkey"));

    ASSERT_TRUE(h.pressKey('q', {E2eKey::ControlL}));
    g = waitHidden();
    EXPECT_TRUE(hidden(g)) << "the second Ctrl+Q did not hide it: " << describe(g);
    EXPECT_TRUE(waitFocus(other)) << "the activation did not go back to the other window; focus " << h.inputFocus();
    h.screenshot(QStringLiteral("behaviour_hidden_by_hotkey"));
}

// The slide only moves the window: what comes into view on the way must still be what the
// calendar painted. The months after a slide out are compared with the months painted anew in
// place (a page forward and back with the calendar standing out).
TEST_F(EdgeBehaviourTest, MonthsSlidOutShowWhatWasPaintedInPlace) {
    h.movePointer({1100, 900});
    ASSERT_TRUE(h.pressKey('q', {E2eKey::ControlL}));
    ASSERT_TRUE(out(waitOut()));
    const QImage slid = h.grab(kMonths);
    ASSERT_FALSE(slid.isNull());

    h.click(kMonthNext);
    ASSERT_TRUE(E2eHarness::waitUntil([&] { return h.grab(kMonths) != slid; }, 5000)) << "the page did not turn";
    h.click(kMonthLast);
    QImage inPlace;
    E2eHarness::waitUntil(
        [&] {
            inPlace = h.grab(kMonths);
            return inPlace == slid;
        },
        5000);
    EXPECT_EQ(inPlace, slid) << "the months seen after the slide differ from the months painted in place";

    // Once more after going behind the edge and out again.
    h.movePointer({1100, 900});
    ASSERT_TRUE(h.pressKey('q', {E2eKey::ControlL}));
    ASSERT_TRUE(hidden(waitHidden()));
    ASSERT_TRUE(h.pressKey('q', {E2eKey::ControlL}));
    ASSERT_TRUE(out(waitOut()));
    EXPECT_TRUE(E2eHarness::waitUntil([&] { return h.grab(kMonths) == inPlace; }, 5000))
        << "the months seen after the second slide differ from the months painted in place";
}

// Paging is seen in the months' pixels: every page changes them, "|" brings back the exact
// pixels of the start, and a key draws exactly what its button draws.
TEST_F(EdgeBehaviourTest, ArrowKeysAndButtonsPageTheMonths) {
    h.movePointer({1100, 900});
    ASSERT_TRUE(h.pressKey('q', {E2eKey::ControlL}));
    ASSERT_TRUE(out(waitOut()));
    ASSERT_TRUE(waitFocus(win)) << "the calendar has no keyboard focus";

    const QImage start = h.grab(kMonths);
    ASSERT_FALSE(start.isNull());
    h.screenshot(QStringLiteral("behaviour_months_start"));

    // Waits until the months differ from before and stop changing; returns what they show.
    const auto pageFrom = [&](const QImage& before) {
        QImage now;
        E2eHarness::waitUntil(
            [&] {
                now = h.grab(kMonths);
                return !now.isNull() && now != before;
            },
            5000);
        QThread::msleep(150);
        return h.grab(kMonths);
    };
    const auto showsSoon = [&](const QImage& expected) {
        return E2eHarness::waitUntil([&] { return h.grab(kMonths) == expected; }, 5000);
    };
    const auto backToStart = [&] {
        h.click(kNow);
        return showsSoon(start);
    };

    struct Pair {
        const char* name;
        quint32 key;
        QPoint button;
    };
    const Pair pairs[] = {
        {"Left and <<", E2eKey::Left, kPageLast},
        {"Up and <", E2eKey::Up, kMonthLast},
        {"Right and >>", E2eKey::Right, kPageNext},
        {"Down and >", E2eKey::Down, kMonthNext},
    };
    QList<QImage> pages;
    for (const Pair& p : pairs) {
        SCOPED_TRACE(p.name);
        ASSERT_TRUE(h.pressKey(p.key));
        const QImage byKey = pageFrom(start);
        EXPECT_NE(byKey, start) << "the key did not page";
        for (const QImage& other : pages) {
            EXPECT_NE(byKey, other) << "two different pages look the same";
        }
        pages << byKey;
        h.screenshot(QStringLiteral("behaviour_months_%1").arg(pages.size()));
        EXPECT_TRUE(backToStart()) << "\"|\" did not return to the first month";
        h.click(p.button);
        EXPECT_TRUE(showsSoon(byKey)) << "the button shows another page than its key";
        EXPECT_TRUE(backToStart()) << "\"|\" did not return to the first month";
        // The pointer leaves the bar, so that no button is drawn under the mouse.
        h.movePointer({1100, 900});
    }

    // A year forward and back; and a year back equals paging back twice by the six months shown.
    h.click(kYearNext);
    const QImage yearOn = pageFrom(start);
    EXPECT_NE(yearOn, start);
    h.click(kYearLast);
    EXPECT_TRUE(showsSoon(start)) << "\">>>\" then \"<<<\" is not the start";
    h.click(kYearLast);
    const QImage yearBack = pageFrom(start);
    EXPECT_TRUE(backToStart());
    h.movePointer({1100, 900});
    ASSERT_TRUE(h.pressKey(E2eKey::Left));
    const QImage once = pageFrom(start);
    ASSERT_TRUE(h.pressKey(E2eKey::Left));
    pageFrom(once);
    EXPECT_EQ(h.grab(kMonths), yearBack) << "two pages of six months are not one year";
    h.screenshot(QStringLiteral("behaviour_months_year_back"));

    // Paging held the calendar out and kept the focus in it.
    EXPECT_TRUE(out(h.geometry(win)));
    EXPECT_EQ(h.inputFocus(), win);
}

} // namespace
