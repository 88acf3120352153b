// The main window moved by hand: dragged along its edge, resized by its inner grip, and an
// activation from another program handed back. The real program on its own Xvfb display, the
// pointer through XTest, geometry and the input focus read over X11, the settings file read
// after the program has ended.
#include "E2eEdge.h"
#include "E2eHarness.h"
#include "E2eProgramTest.h"

#include "storage/IniVx.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

namespace {

constexpr int kDragStartMs = 60000;
constexpr int kWaitMs = 30000;

const QString kDisplaySection = QStringLiteral("設定#1280x1024(96)");

using E2eEdge::describe;

class EdgeDragTest : public E2eProgramTest {
protected:
    WindowId win = 0;

    // A settings file beside the program, as an earlier version kept it; the first start copies
    // it into the data folder. Not full-edge: the window is as long as its two months.
    void writeSettingsBesideProgram() {
        TIniVx f;
        f.SetFileName(QDir(h.programFolder()).filePath(QStringLiteral("orvane.INI")));
        f.WriteBool(QStringLiteral("設定"), QStringLiteral("端まで使用"), false);
        f.WriteInt(QStringLiteral("設定"), QStringLiteral("月数"), 2);
    }

    void startAndWaitHidden() {
        ASSERT_GE(h.startProgram(), 0) << h.lastError().toStdString();
        const auto w = h.waitForWindow(
            [](const TopLevelWindowInfo& i) { return i.className == "TFRM_ORVANE" && i.visible; }, kDragStartMs);
        ASSERT_TRUE(w) << "no visible window of class TFRM_ORVANE";
        win = w->id;
        const QRect g = h.waitForGeometry(win, hidden, kWaitMs);
        ASSERT_TRUE(hidden(g)) << "not hidden at the left edge: " << describe(g);
    }

    static bool hidden(const QRect& g) { return g.x() + g.width() == 2 && g.width() > 100; }
    static bool out(const QRect& g) { return g.x() == 0 && g.width() > 100; }

    // A click on the sliver holds the calendar out.
    QRect clickToHold() {
        const QRect g = h.geometry(win);
        h.click({1, g.y() + 100});
        return h.waitForGeometry(win, out, kWaitMs);
    }

    std::optional<TopLevelWindowInfo> tab() {
        return h.waitForWindow([](const TopLevelWindowInfo& i) { return i.className == "TFRM_TAB" && i.visible; },
                               kWaitMs);
    }

    QString settingsFile() const {
        const QDir dir(h.programFolder());
        for (const QString& sub : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            const QString f = dir.filePath(sub + QStringLiteral("/orvane.INI"));
            if (QFileInfo::exists(f)) {
                return f;
            }
        }
        return {};
    }
};

TEST_F(EdgeDragTest, DragAlongTheEdgeKeepsTheEdgeAndStaysInsideTheMonitor) {
    writeSettingsBesideProgram();
    ASSERT_NO_FATAL_FAILURE(startAndWaitHidden());
    QRect g = clickToHold();
    ASSERT_TRUE(out(g)) << "a click on the sliver did not bring it out: " << describe(g);
    ASSERT_EQ(g.y(), 0);
    const int height = g.height();
    ASSERT_LT(height, kScreenH / 2) << "not two months high: " << describe(g);
    h.screenshot(QStringLiteral("edge_drag_held"));

    // Press on the calendar 100 px below the window's top and drag.
    h.movePointer({60, 100});
    h.pressButton(1);
    struct Step {
        QPoint pointer;
        int top; // expected window top
        const char* what;
    };
    const Step steps[] = {
        {{500, 400}, 300, "down and sideways: along the edge only"},
        {{700, kScreenH - 1}, kScreenH - height, "not below the monitor"},
        {{300, 20}, 0, "not above the monitor"},
        {{90, 350}, 250, "back inside"},
    };
    for (const Step& s : steps) {
        h.movePointer(s.pointer);
        g = h.waitForGeometry(
            win, [&](const QRect& r) { return r.y() == s.top; }, kWaitMs);
        EXPECT_EQ(g.y(), s.top) << s.what << ": " << describe(g);
        EXPECT_EQ(g.x(), 0) << s.what << ": " << describe(g);
        EXPECT_EQ(g.height(), height) << s.what;
    }
    h.screenshot(QStringLiteral("edge_drag_moved"));
    h.releaseButton(1);

    // Released and the pointer far away: still held where it was left.
    h.movePointer({900, 700});
    QThread::msleep(800);
    g = h.geometry(win);
    EXPECT_EQ(g.topLeft(), QPoint(0, 250)) << describe(g);
    // The tab stays against the window and within its extent along the edge.
    const auto t = tab();
    ASSERT_TRUE(t);
    const QRect tg = h.waitForGeometry(
        t->id, [&](const QRect& r) { return r.y() >= g.y() && r.y() + r.height() <= g.y() + g.height(); }, kWaitMs);
    EXPECT_EQ(tg.x(), g.x() + g.width()) << describe(tg);
    EXPECT_GE(tg.y(), g.y()) << describe(tg);
    EXPECT_LE(tg.y() + tg.height(), g.y() + g.height()) << describe(tg);
    h.screenshot(QStringLiteral("edge_drag_released"));

    // The position is what the close handler stores.
    ASSERT_TRUE(h.stopProgram(0, kWaitMs)) << "SIGTERM did not end the program";
    TIniVx f;
    f.SetFileName(settingsFile());
    EXPECT_EQ(f.ReadInt(kDisplaySection, QStringLiteral("表示位置座標Y"), -1), 250);
}

TEST_F(EdgeDragTest, InnerGripDraggedTo250SnapsTo254WithCells34) {
    writeSettingsBesideProgram();
    ASSERT_NO_FATAL_FAILURE(startAndWaitHidden());
    QRect g = clickToHold();
    ASSERT_TRUE(out(g)) << describe(g);
    ASSERT_EQ(g.width(), 170) << describe(g);

    // The right grip is the window's rightmost 4 px below the status line.
    const QPoint press(g.width() - 2, g.y() + 150);
    h.movePointer(press);
    h.pressButton(1);
    h.movePointer(press + QPoint(250 - g.width(), 10));
    g = h.waitForGeometry(
        win, [](const QRect& r) { return r.width() == 254; }, kWaitMs);
    h.releaseButton(1);
    EXPECT_EQ(g.width(), 254) << describe(g);
    EXPECT_EQ(g.x(), 0) << describe(g);
    // Still one column: two months of seven rows of 21 px, one above the other.
    EXPECT_GE(g.height(), 2 * 7 * 21) << describe(g);
    h.screenshot(QStringLiteral("edge_grip_254"));

    h.movePointer({900, 700});
    ASSERT_TRUE(h.stopProgram(0, kWaitMs)) << "SIGTERM did not end the program";
    const QString ini = settingsFile();
    ASSERT_FALSE(ini.isEmpty());
    TIniVx f;
    f.SetFileName(ini);
    EXPECT_EQ(f.ReadInt(kDisplaySection, QStringLiteral("セル幅"), -1), 34);
    EXPECT_EQ(f.ReadInt(kDisplaySection, QStringLiteral("セル高"), -1), 21);
}

// At the bottom edge the inner grip is the top one. The height is snapped to whole cells when the
// drag ends, exactly as a new start with the same cells lays it out, and the window ends 4 px (its
// outer grip) past the monitor.
TEST_F(EdgeDragTest, TopGripAtTheBottomEdgeSnapsToWholeCellsWhenTheDragEnds) {
    {
        TIniVx f;
        f.SetFileName(QDir(h.programFolder()).filePath(QStringLiteral("orvane.INI")));
        f.WriteStr(QStringLiteral("設定"), QStringLiteral("表示位置"), QStringLiteral("abeBottom"));
        f.WriteBool(QStringLiteral("設定"), QStringLiteral("端まで使用"), false);
        f.WriteInt(QStringLiteral("設定"), QStringLiteral("月数"), 2);
    }
    const QRect mon(0, 0, kScreenW, kScreenH);
    auto isOut = [&](const QRect& r) { return E2eEdge::isOut(abeBottom, r, mon); };
    auto startAndHold = [&]() -> QRect {
        if (h.startProgram() < 0) {
            return {};
        }
        const auto w = h.waitForWindow(
            [](const TopLevelWindowInfo& i) { return i.className == "TFRM_ORVANE" && i.visible; }, kDragStartMs);
        if (!w) {
            return {};
        }
        win = w->id;
        const QRect hiddenAt = h.waitForGeometry(
            win, [&](const QRect& r) { return E2eEdge::isHidden(abeBottom, r, mon); }, kWaitMs);
        h.click({hiddenAt.x() + 100, kScreenH - 1});
        return h.waitForGeometry(win, isOut, kWaitMs);
    };

    QRect g = startAndHold();
    ASSERT_TRUE(isOut(g)) << "not out at the bottom edge: " << describe(g);
    // Press on the top grip and drag it up by 47 px, a distance that is no whole number of rows.
    const QPoint press(g.x() + 100, g.y() + 2);
    h.movePointer(press);
    h.pressButton(1);
    h.movePointer(press + QPoint(0, -20));
    h.movePointer(press + QPoint(0, -47));
    g = h.waitForGeometry(
        win, [&](const QRect& r) { return r.height() > g.height() + 20; }, kWaitMs);
    h.releaseButton(1);
    h.movePointer({900, 300});
    QThread::msleep(800);
    const QRect dragged = h.geometry(win);
    EXPECT_EQ(dragged.y() + dragged.height(), kScreenH + E2eEdge::kOuterGrip) << describe(dragged);
    h.screenshot(QStringLiteral("edge_grip_bottom_dragged"));
    ASSERT_TRUE(h.stopProgram(0, kWaitMs)) << "SIGTERM did not end the program";

    // A new start with the cells just stored lays the window out the same.
    const QRect restarted = startAndHold();
    ASSERT_TRUE(isOut(restarted)) << describe(restarted);
    EXPECT_EQ(dragged, restarted) << "after the drag " << describe(dragged) << ", after a restart "
                                  << describe(restarted);
    ASSERT_TRUE(h.stopProgram(1, kWaitMs)) << "SIGTERM did not end the program";
}

// A settings file with a cell width of 10000: the calendar is still reachable. Hidden, it leaves
// its sliver; the tab is on the screen; held out, the window and the tab fit on the monitor. The
// stored width is not rewritten, since nobody changed it.
TEST_F(EdgeDragTest, AbsurdStoredCellWidthKeepsTheSliverAndTheTabOnTheMonitor) {
    {
        TIniVx f;
        f.SetFileName(QDir(h.programFolder()).filePath(QStringLiteral("orvane.INI")));
        f.WriteBool(QStringLiteral("設定"), QStringLiteral("端まで使用"), false);
        f.WriteInt(QStringLiteral("設定"), QStringLiteral("月数"), 1);
        f.WriteInt(QStringLiteral("設定"), QStringLiteral("セル幅"), 10000);
        f.WriteInt(QStringLiteral("設定"), QStringLiteral("セル高"), 6363);
    }
    ASSERT_NO_FATAL_FAILURE(startAndWaitHidden());
    const QRect screen(0, 0, kScreenW, kScreenH);
    const auto t = tab();
    ASSERT_TRUE(t) << "no visible tab";
    QRect tg = h.geometry(t->id);
    EXPECT_TRUE(screen.contains(tg)) << "tab off the screen: " << describe(tg);

    // The sliver brings it out.
    QRect g = clickToHold();
    ASSERT_TRUE(out(g)) << "the sliver did not bring it out: " << describe(g);
    EXPECT_LT(g.width(), kScreenW) << describe(g);
    tg = h.waitForGeometry(
        t->id, [&](const QRect& r) { return r.x() == g.x() + g.width(); }, kWaitMs);
    EXPECT_EQ(tg.x(), g.x() + g.width()) << describe(tg);
    EXPECT_LE(tg.x() + tg.width(), kScreenW) << "tab beyond the monitor: " << describe(tg);
    EXPECT_GE(tg.y(), 0) << describe(tg);
    EXPECT_LE(tg.y() + tg.height(), kScreenH) << describe(tg);
    h.screenshot(QStringLiteral("edge_absurd_cells"));

    h.movePointer({900, 700});
    ASSERT_TRUE(h.stopProgram(0, kWaitMs)) << "SIGTERM did not end the program";
    TIniVx f;
    f.SetFileName(settingsFile());
    EXPECT_EQ(f.ReadInt(kDisplaySection, QStringLiteral("セル幅"), -1), 10000);
}

// Another program's window, mapped on the test's own connection.
WindowId createOtherWindow(E2eHarness& h, QRect r) {
    xcb_connection_t* c = h.windows().connection();
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t w = xcb_generate_id(c);
    const uint32_t values[] = {screen->white_pixel};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, r.x(), r.y(), r.width(), r.height(), 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL, values);
    const char cls[] = "other\0E2eOther";
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, sizeof cls, cls);
    const char title[] = "other program";
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, sizeof title - 1, title);
    xcb_map_window(c, w);
    xcb_flush(c);
    return w;
}

TEST_F(EdgeDragTest, ActivationByAnotherProgramGoesBackToTheWindowBelow) {
    const WindowId other = createOtherWindow(h, QRect(400, 300, 300, 200));
    ASSERT_TRUE(h.waitForWindow([&](const TopLevelWindowInfo& i) { return i.id == other && i.visible; }, kWaitMs));
    ASSERT_TRUE(h.windows().activateWindow(other));
    ASSERT_NO_FATAL_FAILURE(startAndWaitHidden());
    ASSERT_TRUE(E2eHarness::waitUntil([&] { return h.windows().activeWindow() == other; }, kWaitMs));

    // Something other than the pointer or the hot key activates the hidden calendar: it gives
    // the activation back to the window below it and stays hidden.
    ASSERT_TRUE(h.windows().activateWindow(win)) << "could not focus the calendar";
    EXPECT_TRUE(E2eHarness::waitUntil([&] { return h.windows().activeWindow() == other; }, kWaitMs))
        << "the activation was not handed back; active window " << h.windows().activeWindow();
    EXPECT_TRUE(hidden(h.geometry(win))) << describe(h.geometry(win));
    // Our windows stay above the other program's.
    const QList<TopLevelWindowInfo> order = h.windows().topLevelWindows();
    int ours = -1;
    int theirs = -1;
    for (int i = 0; i < order.size(); ++i) {
        if (order[i].id == win) {
            ours = i;
        } else if (order[i].id == other) {
            theirs = i;
        }
    }
    EXPECT_GE(ours, 0);
    EXPECT_LT(ours, theirs) << "the calendar went below the other window";
    h.screenshot(QStringLiteral("edge_activation_handed_back"));

    // The hot key activates it too, and that activation is kept; the second press hides it and
    // hands the activation to the window that had it before.
    h.movePointer({900, 700});
    ASSERT_TRUE(h.pressKey('q', {E2eKey::ControlL}));
    ASSERT_TRUE(out(h.waitForGeometry(win, out, kWaitMs))) << "Ctrl+Q did not bring it out";
    EXPECT_TRUE(E2eHarness::waitUntil([&] { return h.windows().activeWindow() == win; }, kWaitMs))
        << "Ctrl+Q did not activate the calendar";
    QThread::msleep(800);
    EXPECT_EQ(h.windows().activeWindow(), win) << "the hot key's activation was given away";
    ASSERT_TRUE(h.pressKey('q', {E2eKey::ControlL}));
    EXPECT_TRUE(hidden(h.waitForGeometry(win, hidden, kWaitMs)));
    EXPECT_TRUE(E2eHarness::waitUntil([&] { return h.windows().activeWindow() == other; }, kWaitMs));

    // A click on the sliver is the user's own activation: the calendar keeps it and stays out.
    const QRect g = clickToHold();
    ASSERT_TRUE(out(g)) << describe(g);
    QThread::msleep(800);
    EXPECT_NE(h.windows().activeWindow(), other);
    EXPECT_TRUE(out(h.geometry(win))) << describe(h.geometry(win));
    h.screenshot(QStringLiteral("edge_activation_kept_after_click"));
}

// Waits until a quarter of a second into a second after last (by when its tick, just after the
// full second, is done) and returns that second.
// Another client paints over window w and has it exposed (a window mapped over it may be put
// back below: the program keeps its windows above others'). Our windows have no background to
// clear to: only the program can take the paint away.
void paintOverAndExpose(xcb_connection_t* c, WindowId w, QSize size) {
    const auto window = xcb_window_t(w);
    const xcb_gcontext_t gc = xcb_generate_id(c);
    const uint32_t red = 0xff0000;
    xcb_create_gc(c, gc, window, XCB_GC_FOREGROUND, &red);
    const xcb_rectangle_t whole{0, 0, uint16_t(size.width()), uint16_t(size.height())};
    xcb_poly_fill_rectangle(c, window, gc, 1, &whole);
    xcb_free_gc(c, gc);
    xcb_clear_area(c, 1, window, 0, 0, 0, 0);
    xcb_flush(c);
}

qint64 quarterIntoANewSecond(qint64 last) {
    qint64 now = QDateTime::currentMSecsSinceEpoch();
    while (now / 1000 == last || now % 1000 < 250 || now % 1000 > 400) {
        QThread::msleep(5);
        now = QDateTime::currentMSecsSinceEpoch();
    }
    return now / 1000;
}

// Leaves the program alone for a while first (after an exposure it takes a tick or two to go
// back to showing its seconds while it sleeps), then waits as quarterIntoANewSecond does.
qint64 restThenANewSecond(qint64 last) {
    QThread::msleep(2500);
    return quarterIntoANewSecond(last);
}

// After an exposure in second, waits until same() holds, up to 950 ms into the second however
// slow the display is (the next tick comes just after 1000). False when the next second came
// first: what was grabbed before and after is then not of one second, and is not compared.
bool answeredWithinSecond(qint64 second, const std::function<bool()>& same) {
    const qint64 end = (second + 1) * 1000 - 50;
    E2eHarness::waitUntil(same, int(std::max<qint64>(0, end - QDateTime::currentMSecsSinceEpoch())));
    return QDateTime::currentMSecsSinceEpoch() < end;
}

// Hidden, the tab's clock ticks on by pictures drawn ahead and put straight on the tab, from a
// thread of its own once the program has nothing else to do: each second the screen shows a new
// time, and what it shows is what the program itself shows again when the tab is exposed
// within the same second.
TEST_F(EdgeDragTest, HiddenTabClockShowsWhatTheProgramShowsAgainOnExposure) {
    ASSERT_NO_FATAL_FAILURE(startAndWaitHidden());
    const auto t = tab();
    ASSERT_TRUE(t);
    const QRect tg = h.geometry(t->id);
    ASSERT_FALSE(tg.isEmpty());
    xcb_connection_t* c = h.windows().connection();
    QImage previous;
    qint64 lastSecond = 0;
    int compared = 0;
    for (int attempt = 0; attempt < 12 && compared < 4; ++attempt) {
        const qint64 second = restThenANewSecond(lastSecond);
        lastSecond = second;
        const QImage shown = h.grab(tg);
        paintOverAndExpose(c, t->id, tg.size());
        QImage again;
        if (!answeredWithinSecond(second, [&] {
                again = h.grab(tg);
                return again == shown;
            })) {
            continue;
        }
        EXPECT_TRUE(again == shown) << "the exposed tab differs from the ticking one, second " << second;
        if (!previous.isNull()) {
            EXPECT_TRUE(shown != previous) << "the clock did not move, second " << second;
        }
        previous = shown;
        ++compared;
    }
    EXPECT_GE(compared, 3);
    EXPECT_TRUE(hidden(h.geometry(win))) << describe(h.geometry(win));
}

// Held out by the hot key, with the status line showing the clock: each second the tab and the
// status line move on, and what the screen shows is what the program itself shows again when
// both windows are exposed within the same second.
TEST_F(EdgeDragTest, HeldClocksShowWhatTheProgramShowsAgainOnExposure) {
    ASSERT_NO_FATAL_FAILURE(startAndWaitHidden());
    h.movePointer({900, 700});
    ASSERT_TRUE(h.pressKey('q', {E2eKey::ControlL}));
    const QRect g = h.waitForGeometry(win, out, kWaitMs);
    ASSERT_TRUE(out(g)) << "Ctrl+Q did not bring it out: " << describe(g);
    const auto t = tab();
    ASSERT_TRUE(t);
    const QRect tg = h.geometry(t->id);
    ASSERT_FALSE(tg.isEmpty());
    xcb_connection_t* c = h.windows().connection();
    QImage previousTab, previousWindow;
    qint64 lastSecond = 0;
    int compared = 0;
    for (int attempt = 0; attempt < 14 && compared < 5; ++attempt) {
        const qint64 second = restThenANewSecond(lastSecond);
        lastSecond = second;
        const QImage shownTab = h.grab(tg);
        const QImage shownWindow = h.grab(g);
        paintOverAndExpose(c, t->id, tg.size());
        paintOverAndExpose(c, win, g.size());
        QImage againTab, againWindow;
        if (!answeredWithinSecond(second, [&] {
                againTab = h.grab(tg);
                againWindow = h.grab(g);
                return againTab == shownTab && againWindow == shownWindow;
            })) {
            continue;
        }
        EXPECT_TRUE(againTab == shownTab) << "the exposed tab differs from the ticking one, second " << second;
        EXPECT_TRUE(againWindow == shownWindow)
            << "the exposed calendar differs from the ticking one, second " << second;
        if (!previousTab.isNull()) {
            EXPECT_TRUE(shownTab != previousTab) << "the tab's clock did not move, second " << second;
            // Nothing but the status line's clock changes in the calendar: a band one line high.
            ASSERT_EQ(shownWindow.size(), previousWindow.size());
            int top = shownWindow.height(), bottom = -1;
            for (int y = 0; y < shownWindow.height(); ++y) {
                if (std::memcmp(shownWindow.constScanLine(y), previousWindow.constScanLine(y),
                                size_t(shownWindow.bytesPerLine())) != 0) {
                    top = std::min(top, y);
                    bottom = y;
                }
            }
            EXPECT_GE(bottom, 0) << "the status line's clock did not move, second " << second;
            EXPECT_LT(bottom - top, 30) << "more than the status line changed, second " << second;
        }
        previousTab = shownTab;
        previousWindow = shownWindow;
        ++compared;
    }
    EXPECT_GE(compared, 4);
    EXPECT_TRUE(out(h.geometry(win))) << describe(h.geometry(win));
}

// Two monitors side by side, the calendar on the left one: the context menu's monitor item 2
// moves it to the right monitor's left edge, where the left monitor adjoins, so it stays out.
TEST(EdgeMonitorTest, MonitorItemMovesTheWindowToTheOtherMonitor) {
    E2eHarness h;
    E2eHarness::DisplayOptions two;
    two.screen = QSize(2 * kScreenW, kScreenH);
    two.twoMonitors = true;
    ASSERT_TRUE(h.startDisplay(two)) << h.lastError().toStdString();
    ASSERT_EQ(h.monitors().size(), 2);
    ASSERT_FALSE(h.installProgram().isEmpty()) << h.lastError().toStdString();
    h.movePointer({kScreenW / 2, kScreenH / 2});
    ASSERT_GE(h.startProgram(), 0) << h.lastError().toStdString();
    const auto w = h.waitForWindow(
        [](const TopLevelWindowInfo& i) { return i.className == "TFRM_ORVANE" && i.visible; }, kDragStartMs);
    ASSERT_TRUE(w);
    QRect g = h.waitForGeometry(
        w->id, [](const QRect& r) { return r.x() + r.width() == 2; }, kWaitMs);
    ASSERT_EQ(g.x() + g.width(), 2) << "not hidden at the left monitor's edge: " << describe(g);

    // The right button on the sliver holds the calendar and opens its menu; the keys choose
    // "モニター番号" and in it the first item that can be chosen, "2".
    h.click({1, 500}, 3);
    g = h.waitForGeometry(
        w->id, [](const QRect& r) { return r.x() == 0; }, kWaitMs);
    ASSERT_EQ(g.x(), 0) << describe(g);
    // The menu maps above the calendar that came out under it.
    const auto menuOnTop = [&] {
        for (const TopLevelWindowInfo& i : h.windows().topLevelWindows()) {
            if (i.visible) {
                return i.className != "TFRM_ORVANE" && i.className != "TFRM_TAB";
            }
        }
        return false;
    };
    EXPECT_TRUE(E2eHarness::waitUntil(menuOnTop, kWaitMs)) << "the menu is not the topmost window";
    QThread::msleep(300);
    EXPECT_TRUE(menuOnTop()) << "the calendar covers its own menu";
    h.screenshot(QStringLiteral("edge_monitor_menu"));
    // "モニター番号" is the third item: after "自動的に隠す" and "カレンダー設定".
    for (quint32 key : {E2eKey::Down, E2eKey::Down, E2eKey::Down, E2eKey::Right}) {
        ASSERT_TRUE(h.pressKey(key));
        QThread::msleep(200);
    }
    h.screenshot(QStringLiteral("edge_monitor_submenu"));
    ASSERT_TRUE(h.pressKey(E2eKey::Return));

    g = h.waitForGeometry(
        w->id, [](const QRect& r) { return r.x() == kScreenW; }, kWaitMs);
    EXPECT_EQ(g.x(), kScreenW) << "not moved to the right monitor: " << describe(g);
    EXPECT_EQ(g.y(), 0);
    EXPECT_EQ(g.height(), kScreenH);
    // The left monitor adjoins this edge: no auto-hide, the calendar stays out.
    h.movePointer({2 * kScreenW - 100, kScreenH / 2});
    QThread::msleep(800);
    EXPECT_EQ(h.geometry(w->id).x(), kScreenW) << describe(h.geometry(w->id));
    const auto t =
        h.waitForWindow([](const TopLevelWindowInfo& i) { return i.className == "TFRM_TAB" && i.visible; }, kWaitMs);
    ASSERT_TRUE(t);
    EXPECT_EQ(h.geometry(t->id).x(), g.x() + g.width()) << describe(h.geometry(t->id));
    h.screenshot(QStringLiteral("edge_monitor_moved"));

    ASSERT_TRUE(h.stopProgram(0, kWaitMs));
    QString ini;
    const QDir dir(h.programFolder());
    for (const QString& sub : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (QFileInfo::exists(dir.filePath(sub + QStringLiteral("/orvane.INI")))) {
            ini = dir.filePath(sub + QStringLiteral("/orvane.INI"));
        }
    }
    ASSERT_FALSE(ini.isEmpty());
    TIniVx f;
    f.SetFileName(ini);
    EXPECT_EQ(f.ReadInt(QStringLiteral("設定#2560x1024(2)"), QStringLiteral("表示モニター"), -1), 2);
}

} // namespace
