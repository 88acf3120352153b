#pragma once
// The common start of the edge window's end-to-end tests: a display of its own, the program
// installed in a temporary folder, and the pointer in the middle of the screen, away from every
// edge, so that nothing slides out while a test watches. Derived fixtures call SetUp first and go
// on only when it succeeded.
#include "E2eEdge.h"
#include "E2eHarness.h"

#include <gtest/gtest.h>

class E2eProgramTest : public ::testing::Test {
protected:
    E2eHarness h;

    void SetUp() override {
        ASSERT_TRUE(h.startDisplay()) << h.lastError().toStdString();
        ASSERT_FALSE(h.installProgram().isEmpty()) << h.lastError().toStdString();
        const QSize screen = E2eHarness::DisplayOptions{}.screen;
        h.movePointer({screen.width() / 2, screen.height() / 2});
    }

    // Starts the program and waits for its visible main window: its id, or 0 after a failure.
    WindowId startMainWindow() {
        if (h.startProgram() < 0) {
            ADD_FAILURE() << h.lastError().toStdString();
            return 0;
        }
        const auto w = h.waitForMainWindow();
        if (!w) {
            ADD_FAILURE() << "no visible main window titled Orvane";
            return 0;
        }
        return w->id;
    }
};

// The calendar at the left edge of the one screen: started, then waited for behind its edge.
class LeftEdgeProgramTest : public E2eProgramTest {
protected:
    WindowId win = 0;

    // Starts the program and waits until the calendar is hidden; fails the test otherwise.
    void startHidden() {
        win = startMainWindow();
        ASSERT_NE(win, 0u);
        const QRect g = waitHidden();
        ASSERT_TRUE(hidden(g)) << "not hidden after start: " << E2eEdge::describe(g);
    }
    bool hidden(const QRect& g) const { return E2eEdge::isHidden(abeLeft, g, screenRect()); }
    bool out(const QRect& g) const { return E2eEdge::isOut(abeLeft, g, screenRect()); }
    QRect waitHidden() {
        return h.waitForGeometry(
            win, [this](const QRect& g) { return hidden(g); }, kSlideMs);
    }
    QRect waitOut() {
        return h.waitForGeometry(
            win, [this](const QRect& g) { return out(g); }, kSlideMs);
    }

private:
    static QRect screenRect() { return QRect(0, 0, kScreenW, kScreenH); }
};
