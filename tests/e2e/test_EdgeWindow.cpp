// The edge window as a person meets it: the real program on its own Xvfb display, the pointer
// and the keys through XTest, the window's geometry read over X11 and the settings file read
// back after the program has ended.
#include "E2eHarness.h"
#include "E2eProgramTest.h"

#include "storage/IniVx.h"

#include <QFileInfo>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// One started program on a fresh display with an empty program folder.
class EdgeWindowTest : public E2eProgramTest {
protected:
    WindowId win = 0;

    void SetUp() override {
        E2eProgramTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        ASSERT_GE(h.startProgram(), 0) << h.lastError().toStdString();
        const auto w = h.waitForWindow(
            [](const TopLevelWindowInfo& i) { return i.className == "TFRM_ORVANE" && i.visible; }, 20000);
        ASSERT_TRUE(w) << "no visible window of class TFRM_ORVANE";
        EXPECT_EQ(w->title, "Orvane");
        win = w->id;
    }

    // The first idle pass slides the window behind the left edge, leaving 2 pixels.
    bool hidden(const QRect& g) const { return g.x() + g.width() == 2 && g.width() > 100; }
    bool out(const QRect& g) const { return g.x() == 0 && g.width() > 100; }

    QRect waitHidden() {
        return h.waitForGeometry(
            win, [this](const QRect& g) { return hidden(g); }, 15000);
    }
    QRect waitOut() {
        return h.waitForGeometry(
            win, [this](const QRect& g) { return out(g); }, 15000);
    }

    QString settingsFile() const { return h.settingsFile(); }
};

TEST_F(EdgeWindowTest, FirstRunCreatesTheDataFolderAndHidesAtTheLeftEdge) {
    const QRect g = waitHidden();
    EXPECT_TRUE(hidden(g)) << "geometry " << g.x() << "," << g.y() << " " << g.width() << "x" << g.height();
    // Full-edge mode is the default: the window spans the monitor's height.
    EXPECT_EQ(g.y(), 0);
    EXPECT_EQ(g.height(), kScreenH);
    // Six months of cell width 22 in one column: 7 x 22 + 16.
    EXPECT_EQ(g.width(), 170);
    h.screenshot(QStringLiteral("edge_first_run_hidden"));

    const QString ini = settingsFile();
    ASSERT_TRUE(QFileInfo::exists(ini)) << "no settings file in a data folder below "
                                        << h.programFolder().toStdString();
    // The first show wrote the calendar's appearance for this display.
    ASSERT_TRUE(E2eHarness::waitUntil([&] {
        TIniVx f;
        f.SetFileName(ini);
        return f.ReadInt(QStringLiteral("設定#1280x1024(96)"), QStringLiteral("セル幅"), -1) == 22;
    }));
    TIniVx f;
    f.SetFileName(ini);
    EXPECT_EQ(f.ReadInt(QStringLiteral("設定#1280x1024(96)"), QStringLiteral("月数"), -1), 6);
}

TEST_F(EdgeWindowTest, PointerRestingOnTheSliverBringsItOutAndLeavingSlidesItBack) {
    waitHidden();
    // Touching the sliver and leaving within the dwell time moves nothing.
    h.movePointer({1, 500});
    h.movePointer({600, 500});
    QThread::msleep(900);
    EXPECT_TRUE(hidden(h.geometry(win)));

    h.movePointer({1, 500});
    QRect g = waitOut();
    ASSERT_TRUE(out(g)) << "did not come out: x " << g.x();
    h.screenshot(QStringLiteral("edge_out_by_pointer"));

    // 10 px outside the window is still at the calendar.
    h.movePointer({g.width() + 10, 500});
    QThread::msleep(800);
    EXPECT_TRUE(out(h.geometry(win)));

    // 20 px outside it goes back.
    h.movePointer({g.width() + 20, 500});
    g = waitHidden();
    EXPECT_TRUE(hidden(g)) << "did not slide back: x " << g.x();
    h.screenshot(QStringLiteral("edge_back_after_leave"));
}

TEST_F(EdgeWindowTest, HotKeyBringsItOutAndHoldsItAgainHidesIt) {
    waitHidden();
    h.movePointer({900, 500});
    ASSERT_TRUE(h.pressKey('q', {E2eKey::ControlL}));
    QRect g = waitOut();
    ASSERT_TRUE(out(g)) << "Ctrl+Q did not bring it out: x " << g.x();
    // Held: the pointer far away does not send it back.
    QThread::msleep(800);
    EXPECT_TRUE(out(h.geometry(win)));
    h.screenshot(QStringLiteral("edge_out_by_hotkey"));

    ASSERT_TRUE(h.pressKey('q', {E2eKey::ControlL}));
    g = waitHidden();
    EXPECT_TRUE(hidden(g)) << "second Ctrl+Q did not hide it: x " << g.x();

    // Esc hides a held calendar as well.
    ASSERT_TRUE(h.pressKey('q', {E2eKey::ControlL}));
    ASSERT_TRUE(out(waitOut()));
    ASSERT_TRUE(h.pressKey(E2eKey::Escape));
    EXPECT_TRUE(hidden(waitHidden()));
}

TEST_F(EdgeWindowTest, StopSignalWritesThePlacement) {
    waitHidden();
    EXPECT_TRUE(h.stopProgram(0, 15000)) << "SIGTERM did not end the program";
    const QString ini = settingsFile();
    ASSERT_TRUE(QFileInfo::exists(ini));
    TIniVx f;
    f.SetFileName(ini);
    const QString disp = QStringLiteral("設定#1280x1024(96)");
    EXPECT_EQ(f.ReadStr(disp, QStringLiteral("表示位置"), QString()), "abeLeft");
    EXPECT_EQ(f.ReadStr(QStringLiteral("設定"), QStringLiteral("表示位置"), QString()), "abeLeft");
    EXPECT_EQ(f.ReadInt(disp, QStringLiteral("Desktop幅"), -1), kScreenW);
    EXPECT_EQ(f.ReadInt(disp, QStringLiteral("Desktop高"), -1), kScreenH);
    EXPECT_EQ(f.ReadInt(disp, QStringLiteral("セル幅"), -1), 22);
    EXPECT_EQ(f.ReadInt(disp, QStringLiteral("セル高"), -1), 14);
    // The tab is shown by default, so its along-edge offset is stored too.
    EXPECT_EQ(f.ReadInt(disp, QStringLiteral("タブ位置Y"), -1), 0);
    EXPECT_EQ(f.ReadInt(QStringLiteral("設定"), QStringLiteral("表示モニター"), -1), 1);
}

} // namespace
