// The window at a high pixel density: the real program on an Xvfb display whose "Xft.dpi" is 144,
// against the same program and settings on a 96-DPI display. Everything a person sees (the window
// and the tab) is one and a half times as large, and the first start stores its settings under
// the 144-DPI display section.
#include "E2eEdge.h"
#include "E2eHarness.h"

#include "storage/IniVx.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

constexpr int kWaitMs = 60000;

using E2eEdge::describe;

struct Seen {
    QRect window; // held out at the left edge
    QRect tab;
    QString settingsFile;
};

// Starts the program on a display of the given density, not full-edge with two months, holds the
// calendar out with a click on its sliver and reads the window and the tab.
Seen runAt(E2eHarness& h, int dpi) {
    Seen seen;
    E2eHarness::DisplayOptions options;
    options.xftDpi = dpi;
    EXPECT_TRUE(h.startDisplay(options)) << h.lastError().toStdString();
    EXPECT_FALSE(h.installProgram().isEmpty()) << h.lastError().toStdString();
    h.movePointer({kScreenW / 2, kScreenH / 2});
    {
        TIniVx f;
        f.SetFileName(QDir(h.programFolder()).filePath(QStringLiteral("orvane.INI")));
        f.WriteBool(QStringLiteral("設定"), QStringLiteral("端まで使用"), false);
        f.WriteInt(QStringLiteral("設定"), QStringLiteral("月数"), 2);
    }
    if (h.startProgram() < 0) {
        ADD_FAILURE() << h.lastError().toStdString();
        return seen;
    }
    const auto w =
        h.waitForWindow([](const TopLevelWindowInfo& i) { return i.className == "TFRM_ORVANE" && i.visible; }, kWaitMs);
    if (!w) {
        ADD_FAILURE() << "no visible window of class TFRM_ORVANE";
        return seen;
    }
    const QRect mon(0, 0, kScreenW, kScreenH);
    const QRect hidden = h.waitForGeometry(
        w->id, [&](const QRect& r) { return E2eEdge::isHidden(abeLeft, r, mon); }, kWaitMs);
    EXPECT_TRUE(E2eEdge::isHidden(abeLeft, hidden, mon)) << describe(hidden);
    h.click({1, hidden.y() + 60});
    seen.window = h.waitForGeometry(
        w->id, [&](const QRect& r) { return E2eEdge::isOut(abeLeft, r, mon); }, kWaitMs);
    const auto t =
        h.waitForWindow([](const TopLevelWindowInfo& i) { return i.className == "TFRM_TAB" && i.visible; }, kWaitMs);
    if (t) {
        seen.tab = h.waitForGeometry(
            t->id, [&](const QRect& r) { return r.x() == seen.window.x() + seen.window.width(); }, kWaitMs);
    }
    h.screenshot(QStringLiteral("edge_density_%1").arg(dpi));
    EXPECT_TRUE(h.stopProgram(0, kWaitMs)) << "SIGTERM did not end the program";
    seen.settingsFile = h.settingsFile();
    return seen;
}

// A size at 144 DPI is the 96-DPI size times 1.5, give or take the rounding of its parts.
void expectOneAndAHalf(int at96, int at144, const char* what) {
    EXPECT_GE(at144, at96 * 3 / 2 - 3) << what << ": " << at96 << " at 96 DPI, " << at144 << " at 144 DPI";
    EXPECT_LE(at144, at96 * 3 / 2 + 3) << what << ": " << at96 << " at 96 DPI, " << at144 << " at 144 DPI";
}

// The window's height with two months at a density: the top grip (4 px at 96 DPI), the bar (17),
// the status line (13), per month seven rows of 14 and a title of a 13-px font with 8 px of
// padding, and the bottom grip (4), each scaled on its own.
int heightOfParts(int dpi) {
    auto scaled = [dpi](int v) { return v * dpi / 96; };
    const int month = 7 * scaled(14) + scaled(13) + scaled(8);
    return scaled(4) + scaled(17) + scaled(13) + 2 * month + scaled(4);
}

TEST(EdgeDensityTest, At144DpiTheWindowAndTheTabAreOneAndAHalfTimesTheirSizeAt96) {
    E2eHarness low;
    const Seen at96 = runAt(low, 96);
    ASSERT_EQ(at96.window.width(), 170) << describe(at96.window);
    low.stop();

    E2eHarness high;
    const Seen at144 = runAt(high, 144);
    ASSERT_TRUE(E2eEdge::laidOut(at144.window)) << describe(at144.window);
    expectOneAndAHalf(at96.window.width(), at144.window.width(), "window width");
    // Along the edge every part scales: the top grip, the bar and the status line, each month's
    // seven rows of cells and its title (font and padding), and the bottom grip. Each part is
    // its 96-DPI size times 1.5 rounded down, so the height is exactly the sum of the parts.
    EXPECT_EQ(at96.window.height(), heightOfParts(96)) << describe(at96.window);
    EXPECT_EQ(at144.window.height(), heightOfParts(144)) << describe(at144.window);
    EXPECT_GE(at144.window.height(), at96.window.height() * 3 / 2 - 2 * 2 - 3) << describe(at144.window);
    // The tab: across the edge it is as thick as its caption's font is high; along it, as long as
    // its caption.
    ASSERT_FALSE(at96.tab.isEmpty());
    ASSERT_FALSE(at144.tab.isEmpty());
    expectOneAndAHalf(at96.tab.width(), at144.tab.width(), "tab thickness");
    EXPECT_GT(at144.tab.height(), at96.tab.height() * 4 / 3) << "tab length";

    // The first start wrote this display's settings under its density, with the cells it used.
    ASSERT_FALSE(at144.settingsFile.isEmpty());
    TIniVx f;
    f.SetFileName(at144.settingsFile);
    EXPECT_EQ(f.ReadInt(QStringLiteral("設定#1280x1024(144)"), QStringLiteral("セル幅"), -1), 33);
    EXPECT_EQ(f.ReadInt(QStringLiteral("設定#1280x1024(144)"), QStringLiteral("セル高"), -1), 21);
}

} // namespace
