// The context menu driven as a person does: the real program on its own Xvfb display, the menu
// opened with the right button and walked with the arrow keys and Enter, the windows' geometry
// read over X11 and the settings file read back.
#include "E2eEdge.h"
#include "E2eHarness.h"
#include "E2eProgramTest.h"
#include "storage/IniVx.h"

#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <gtest/gtest.h>

namespace {

using E2eEdge::describe;

const QRect kMonitor(0, 0, kScreenW, kScreenH);

// Keyboard positions of the menu's items: Down from the closed state reaches the first one,
// separators are passed over.
constexpr int kEdgeItem = 4;     // "表示位置"
constexpr int kResponseItem = 5; // "反応速度 Nms"
constexpr int kTagItem = 9;      // "タグ"

class EdgeMenuE2eTest : public E2eProgramTest {
protected:
    WindowId win = 0;
    int program = -1;

    void SetUp() override {
        E2eProgramTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        start(abeLeft);
    }

    void start(TSCBarEdge edge) {
        program = h.startProgram();
        ASSERT_GE(program, 0) << h.lastError().toStdString();
        const auto w = h.waitForMainWindow();
        ASSERT_TRUE(w) << "no visible main window titled Orvane";
        win = w->id;
        const QRect g = waitHidden(edge);
        ASSERT_TRUE(E2eEdge::isHidden(edge, g, kMonitor)) << "not hidden after start: " << describe(g);
    }

    QRect waitHidden(TSCBarEdge edge, int sliver = E2eEdge::kSliver) {
        return h.waitForGeometry(
            win, [&](const QRect& g) { return E2eEdge::isHidden(edge, g, kMonitor, sliver); }, kSlideMs);
    }
    QRect waitOut(TSCBarEdge edge) {
        return h.waitForGeometry(
            win, [&](const QRect& g) { return E2eEdge::isOut(edge, g, kMonitor); }, kSlideMs);
    }
    std::optional<TopLevelWindowInfo> tab() {
        for (const TopLevelWindowInfo& i : h.windows().topLevelWindows()) {
            if (i.className == "TFRM_TAB") {
                return i;
            }
        }
        return std::nullopt;
    }
    bool tabVisible() {
        const auto t = tab();
        return t && t->visible;
    }
    bool menuShown() {
        for (const TopLevelWindowInfo& i : h.windows().topLevelWindows()) {
            if (i.visible && i.id != win && i.className != "TFRM_TAB" && i.className != "TFRM_ORVANE") {
                return true;
            }
        }
        return false;
    }
    // Brings the calendar out at the left edge by the pointer and opens its menu on it.
    void openMenu(TSCBarEdge edge = abeLeft) {
        const QPoint sliver = edge == abeLeft ? QPoint(1, 500) : QPoint(400, 1);
        const QPoint inside = edge == abeLeft ? QPoint(80, 500) : QPoint(400, 80);
        h.movePointer(sliver);
        const QRect g = waitOut(edge);
        ASSERT_TRUE(E2eEdge::isOut(edge, g, kMonitor)) << "did not come out: " << describe(g);
        h.click(inside, 3);
        ASSERT_TRUE(E2eHarness::waitUntil([&] { return menuShown(); }, kSlideMs)) << "no context menu";
        QThread::msleep(300);
    }
    void keys(quint32 key, int times) {
        for (int i = 0; i < times; ++i) {
            ASSERT_TRUE(h.pressKey(key));
            QThread::msleep(120);
        }
    }
    // Walks to item n of the open menu and enters its submenu (its first item becomes current).
    void intoSubmenu(int n) {
        keys(E2eKey::Down, n);
        keys(E2eKey::Right, 1);
        QThread::msleep(200);
    }
    void waitMenuClosed() {
        ASSERT_TRUE(E2eHarness::waitUntil([&] { return !menuShown(); }, kSlideMs)) << "the menu stayed open";
    }
    QString stored(const QString& section, const QString& key) {
        TIniVx f;
        f.SetFileName(h.settingsFile());
        return f.ReadStr(section, key, QStringLiteral("-"));
    }
};

// "上" moves the window and its tab to the top edge at once, and the program starts there again.
TEST_F(EdgeMenuE2eTest, EdgeToTopFromTheMenuHoldsAfterARestart) {
    openMenu();
    intoSubmenu(kEdgeItem);
    keys(E2eKey::Down, 2); // 左, 右, 上
    keys(E2eKey::Return, 1);
    waitMenuClosed();
    QRect g = h.waitForGeometry(
        win, [](const QRect& r) { return r.y() <= 0 && r.width() > r.height(); }, kSlideMs);
    EXPECT_TRUE(g.width() > g.height() && g.y() <= 0) << "not laid out along the top: " << describe(g);
    ASSERT_TRUE(h.pressKey(E2eKey::Escape));
    g = waitHidden(abeTop);
    EXPECT_TRUE(E2eEdge::isHidden(abeTop, g, kMonitor)) << describe(g);
    auto t = tab();
    ASSERT_TRUE(t && t->visible);
    QRect tg = h.geometry(t->id);
    EXPECT_EQ(tg.y(), g.y() + g.height()) << "tab " << describe(tg) << " window " << describe(g);
    h.screenshot(QStringLiteral("menu_edge_top"));
    EXPECT_EQ(stored(QStringLiteral("設定#1280x1024(96)"), QStringLiteral("表示位置")), "abeTop");

    ASSERT_TRUE(h.stopProgram(program, 15000));
    start(abeTop);
    g = h.geometry(win);
    EXPECT_TRUE(E2eEdge::isHidden(abeTop, g, kMonitor)) << "not at the top after a restart: " << describe(g);
    t = tab();
    ASSERT_TRUE(t && t->visible);
    tg = h.geometry(t->id);
    EXPECT_EQ(tg.y(), g.y() + g.height()) << "tab " << describe(tg) << " window " << describe(g);
}

// Unchecked "タグ表示" hides the tab and disables its two items (the arrow keys then stay on
// "タグ表示", so Enter checks it again); checked, the tab is back where it was.
TEST_F(EdgeMenuE2eTest, TagOffHidesTheTabAndDisablesItsItemsTagOnBringsItBack) {
    ASSERT_TRUE(E2eHarness::waitUntil([&] { return tabVisible(); }, kStartMs));
    const QRect before = h.geometry(tab()->id);
    openMenu();
    intoSubmenu(kTagItem);
    keys(E2eKey::Return, 1);
    waitMenuClosed();
    EXPECT_TRUE(E2eHarness::waitUntil([&] { return !tabVisible(); }, kSlideMs)) << "the tab is still shown";
    EXPECT_EQ(stored(QStringLiteral("設定#1280x1024(96)"), QStringLiteral("タグ表示")), "0");
    h.screenshot(QStringLiteral("menu_tag_off"));
    ASSERT_TRUE(h.pressKey(E2eKey::Escape));
    waitHidden(abeLeft);

    openMenu();
    intoSubmenu(kTagItem);
    keys(E2eKey::Down, 1); // passes over the two disabled items back to "タグ表示"
    keys(E2eKey::Return, 1);
    waitMenuClosed();
    ASSERT_TRUE(E2eHarness::waitUntil([&] { return tabVisible(); }, kSlideMs))
        << "the tab did not come back: the items below \"タグ表示\" were not disabled";
    EXPECT_EQ(stored(QStringLiteral("設定#1280x1024(96)"), QStringLiteral("タグ表示")), "1");
    ASSERT_TRUE(h.pressKey(E2eKey::Escape));
    const QRect g = waitHidden(abeLeft);
    EXPECT_TRUE(E2eEdge::isHidden(abeLeft, g, kMonitor)) << describe(g);
    const QRect after = h.geometry(tab()->id);
    EXPECT_EQ(after, before) << describe(after) << " was " << describe(before);
}

// With the response time at 0, a short rest of the pointer on the sliver brings the calendar
// out; with the default 500 ms the same rest does not.
TEST_F(EdgeMenuE2eTest, ResponseTimeZeroBringsItOutWithoutDwell) {
    const auto briefRest = [&] {
        h.movePointer({1, 500});
        QThread::msleep(250);
        h.movePointer({640, 500});
        return E2eHarness::waitUntil([&] { return h.geometry(win).x() > -100; }, 2000);
    };
    EXPECT_FALSE(briefRest()) << "came out after a brief rest with the default response time";
    waitHidden(abeLeft);

    openMenu();
    intoSubmenu(kResponseItem);
    ASSERT_TRUE(h.pressKey('a', {E2eKey::ControlL}));
    keys('0', 1);
    keys(E2eKey::Return, 1);
    waitMenuClosed();
    EXPECT_EQ(stored(QStringLiteral("設定"), QStringLiteral("反応速度")), "0");
    ASSERT_TRUE(h.pressKey(E2eKey::Escape));
    waitHidden(abeLeft);

    EXPECT_TRUE(briefRest()) << "a brief rest did not bring it out with a response time of 0";
}

// "タグのみに反応": hidden, the calendar leaves nothing on the screen; the tab still brings it out.
TEST_F(EdgeMenuE2eTest, TagOnlyLeavesNoSliver) {
    openMenu();
    intoSubmenu(kTagItem);
    keys(E2eKey::Down, 1);
    keys(E2eKey::Return, 1);
    waitMenuClosed();
    EXPECT_EQ(stored(QStringLiteral("設定"), QStringLiteral("タグのみに反応")), "1");
    ASSERT_TRUE(h.pressKey(E2eKey::Escape));
    QRect g = waitHidden(abeLeft, 0);
    EXPECT_TRUE(E2eEdge::isHidden(abeLeft, g, kMonitor, 0)) << "a sliver is left: " << describe(g);
    h.screenshot(QStringLiteral("menu_tag_only"));

    const auto t = tab();
    ASSERT_TRUE(t && t->visible);
    const QRect tg = h.geometry(t->id);
    h.movePointer(tg.center());
    g = waitOut(abeLeft);
    EXPECT_TRUE(E2eEdge::isOut(abeLeft, g, kMonitor)) << "the tab did not bring it out: " << describe(g);
}

// "終了(&X)" ends the program, which writes its placement on the way out.
TEST_F(EdgeMenuE2eTest, ExitEndsTheProgramAndWritesThePlacement) {
    ASSERT_TRUE(QFile::remove(h.settingsFile()));
    openMenu();
    keys(E2eKey::Up, 1); // from the closed state Up reaches the last item
    keys(E2eKey::Return, 1);
    QProcess* p = h.program(program);
    ASSERT_TRUE(p->waitForFinished(15000)) << "the program did not end";
    EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p->exitCode(), 0);
    ASSERT_TRUE(QFileInfo::exists(h.settingsFile()));
    const QString disp = QStringLiteral("設定#1280x1024(96)");
    EXPECT_EQ(stored(disp, QStringLiteral("表示位置")), "abeLeft");
    EXPECT_EQ(stored(disp, QStringLiteral("Desktop幅")), QString::number(kScreenW));
    EXPECT_EQ(stored(disp, QStringLiteral("セル幅")), "22");
    EXPECT_EQ(stored(QStringLiteral("設定#1280x1024(1)"), QStringLiteral("表示モニター")), "1");
}

} // namespace
