// Where the edge window stands for each edge and mode read from the settings file, on one or two
// monitors, and what closing writes and the next start restores: the real program on its own
// Xvfb display, geometry read over X11, the settings file seeded before a start and read (and
// compared with a golden file) after a stop.
#include "E2eEdge.h"
#include "E2eHarness.h"

#include <QDir>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <map>

namespace {

using E2eEdge::describe;

const QString kSettings = QStringLiteral("設定");

// Settings written before the first start, as a user or an earlier run leaves them: a UTF-8 file
// with the given keys in the plain section (and, where named, in further sections).
using Seed = std::map<QString, QString>;

bool seedSettings(E2eHarness& h, const Seed& seed, const std::map<QString, Seed>& more = {}) {
    if (!QDir().mkpath(h.dataFolder())) {
        return false;
    }
    QString text;
    const auto section = [&](const QString& name, const Seed& keys) {
        text += QLatin1Char('[') + name + QStringLiteral("]\n");
        for (const auto& [key, value] : keys) {
            text += key + QLatin1Char('=') + value + QLatin1Char('\n');
        }
    };
    section(kSettings, seed);
    for (const auto& [name, keys] : more) {
        section(name, keys);
    }
    QFile f(h.settingsFile());
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text.toUtf8()) > 0;
}

TSCBarEdge edgeOf(const char* name) {
    return edgeFromName(QString::fromLatin1(name), abeUnknown);
}

// The tab stands against the inner side of the window, within the window's extent along the edge.
::testing::AssertionResult tabAgainstWindow(TSCBarEdge edge, const QRect& tab, const QRect& win) {
    bool across = false;
    bool along = false;
    switch (edge) {
    case abeLeft:
        across = tab.x() == win.x() + win.width();
        break;
    case abeRight:
        across = tab.x() + tab.width() == win.x();
        break;
    case abeTop:
        across = tab.y() == win.y() + win.height();
        break;
    case abeBottom:
        across = tab.y() + tab.height() == win.y();
        break;
    default:
        break;
    }
    if (IsVerticalEdge(edge)) {
        along = tab.y() >= win.y() && tab.y() + tab.height() <= win.y() + win.height();
    } else {
        along = tab.x() >= win.x() && tab.x() + tab.width() <= win.x() + win.width();
    }
    if (across && along && tab.width() > 0 && tab.height() > 0) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "tab " << describe(tab) << " not against window " << describe(win)
                                         << (across ? "" : " (across)") << (along ? "" : " (along)");
}

// A point on the sliver of a hidden window, away from the tab.
QPoint onSliver(TSCBarEdge edge, const QRect& win, const QRect& mon) {
    switch (edge) {
    case abeLeft:
        return {mon.x(), win.y() + win.height() - 20};
    case abeRight:
        return {mon.x() + mon.width() - 1, win.y() + win.height() - 20};
    case abeTop:
        return {win.x() + win.width() - 20, mon.y()};
    case abeBottom:
    default:
        return {win.x() + win.width() - 20, mon.y() + mon.height() - 1};
    }
}

class EdgePlacementBase {
protected:
    E2eHarness h;
    WindowId win = 0;
    WindowId tab = 0;
    int program = -1;

    bool startWith(const E2eHarness::DisplayOptions& display, const Seed& seed, QString* error) {
        if (!h.startDisplay(display)) {
            *error = h.lastError();
            return false;
        }
        if (h.installProgram().isEmpty() || !seedSettings(h, seed)) {
            *error = QStringLiteral("cannot install the program or seed its settings");
            return false;
        }
        return launch(error);
    }

    bool launch(QString* error) {
        h.movePointer({h.monitors().value(0).center()});
        program = h.startProgram();
        const auto w = h.waitForMainWindow(QStringLiteral("Orvane"), kStartMs);
        if (!w) {
            *error = QStringLiteral("no visible main window");
            return false;
        }
        win = w->id;
        const auto t = h.waitForWindow([](const TopLevelWindowInfo& i) { return i.className == "TFRM_TAB"; }, kStartMs);
        tab = t ? t->id : 0;
        return true;
    }
};

// ---------------------------------------------------------------------------------------------
// One edge and mode per case, on a 1280 x 1024 screen.

struct PlacementCase {
    const char* name;
    const char* edge;
    bool fullEdge;
    bool tabOnly;
    // "座標対策": in full-edge mode the window starts one pixel after the monitor's origin.
    bool startPos;
    // Expected size of the window.
    int width;
    int height;
};

// Two months. Vertical edges: cells 22 x 14, a month frame 158 x 119 px (the title font 13 px
// high); the window 170 wide, not full-edge 2 x 119 + 34 + 4 = 276 high, full-edge the monitor's
// height. Horizontal edges: the cell height's default is the default cell width, 22, so cells are
// 34 x 22 and the title font follows them to 20 px; frames 242 px wide; the window
// 20 + 34 + 7 x 22 + 4 + 4 + 12 = 228 high, not full-edge 2 x (242 + 10) + 4 - 6 = 502 wide,
// full-edge the monitor's width.
// clang-format off
const PlacementCase kPlacementCases[] = {
    {"RightEdge",            "abeRight",  false, false, false, 170,  276},
    {"RightFullEdge",        "abeRight",  true,  false, false, 170,  1024},
    {"TopEdge",              "abeTop",    false, false, false, 502,  228},
    {"TopFullEdge",          "abeTop",    true,  false, false, 1280, 228},
    {"BottomEdge",           "abeBottom", false, false, false, 502,  228},
    {"BottomFullEdge",       "abeBottom", true,  false, false, 1280, 228},
    {"LeftFullEdgeStartPos", "abeLeft",   true,  false, true,  170,  1023},
    {"TopFullEdgeStartPos",  "abeTop",    true,  false, true,  1279, 228},
    {"LeftTabOnly",          "abeLeft",   false, true,  false, 170,  276},
    {"RightTabOnly",         "abeRight",  false, true,  false, 170,  276},
    {"BottomTabOnly",        "abeBottom", false, true,  false, 502,  228},
};
// clang-format on

void PrintTo(const PlacementCase& c, std::ostream* os) {
    *os << c.name;
}

class EdgePlacementTest : public EdgePlacementBase, public ::testing::TestWithParam<PlacementCase> {};

TEST_P(EdgePlacementTest, PlacesWindowAndTabAtTheEdge) {
    const PlacementCase& c = GetParam();
    const TSCBarEdge edge = edgeOf(c.edge);
    const QRect mon(0, 0, 1280, 1024);
    QString error;
    ASSERT_TRUE(startWith({},
                          {{QStringLiteral("表示位置"), QString::fromLatin1(c.edge)},
                           {QStringLiteral("端まで使用"), c.fullEdge ? "1" : "0"},
                           {QStringLiteral("タグのみに反応"), c.tabOnly ? "1" : "0"},
                           {QStringLiteral("座標対策"), c.startPos ? "1" : "0"},
                           {QStringLiteral("月数"), QStringLiteral("2")},
                           {QStringLiteral("表示位置座標X"), QStringLiteral("300")},
                           {QStringLiteral("表示位置座標Y"), QStringLiteral("200")}},
                          &error))
        << error.toStdString();
    ASSERT_NE(tab, 0u) << "no tab window";

    const int sliver = c.tabOnly ? 0 : E2eEdge::kSliver;
    QRect g = h.waitForGeometry(
        win, [&](const QRect& r) { return E2eEdge::isHidden(edge, r, mon, sliver); }, kSlideMs);
    ASSERT_TRUE(E2eEdge::isHidden(edge, g, mon, sliver)) << "not hidden: " << describe(g);
    EXPECT_EQ(g.width(), c.width) << describe(g);
    EXPECT_EQ(g.height(), c.height) << describe(g);
    // Along the edge: the stored offset, or the whole monitor in full-edge mode.
    const int fullEdgeStart = c.startPos ? 1 : 0;
    if (IsVerticalEdge(edge)) {
        EXPECT_EQ(g.y(), c.fullEdge ? fullEdgeStart : 200) << describe(g);
    } else {
        EXPECT_EQ(g.x(), c.fullEdge ? fullEdgeStart : 300) << describe(g);
    }
    ASSERT_TRUE(E2eHarness::waitUntil([&] { return tabAgainstWindow(edge, h.geometry(tab), h.geometry(win)); }));
    h.screenshot(QStringLiteral("placement_%1_hidden").arg(QString::fromLatin1(c.name)));

    if (c.tabOnly) {
        // Nothing of the window is left at the edge, only the tab, which stands against it: the
        // pointer at the edge beside the tab does nothing; on the tab it brings the calendar out.
        const QRect t = h.geometry(tab);
        QPoint beside;
        bool tabAtEdge = false;
        switch (edge) {
        case abeLeft:
            tabAtEdge = t.x() == mon.x();
            beside = {mon.x(), t.y() + t.height() + 20};
            break;
        case abeRight:
            tabAtEdge = t.x() + t.width() == mon.x() + mon.width();
            beside = {mon.x() + mon.width() - 1, t.y() + t.height() + 20};
            break;
        case abeTop:
            tabAtEdge = t.y() == mon.y();
            beside = {t.x() + t.width() + 20, mon.y()};
            break;
        default:
            tabAtEdge = t.y() + t.height() == mon.y() + mon.height();
            beside = {t.x() + t.width() + 20, mon.y() + mon.height() - 1};
            break;
        }
        EXPECT_TRUE(tabAtEdge) << "tab " << describe(t);
        h.movePointer(beside);
        EXPECT_FALSE(E2eHarness::waitUntil([&] { return !E2eEdge::isHidden(edge, h.geometry(win), mon, 0); }, 1500))
            << "the edge beside the tab brought the calendar out";
        h.movePointer(t.center());
    } else {
        h.movePointer(onSliver(edge, g, mon));
    }
    g = h.waitForGeometry(
        win, [&](const QRect& r) { return E2eEdge::isOut(edge, r, mon); }, kSlideMs);
    ASSERT_TRUE(E2eEdge::isOut(edge, g, mon)) << "did not come out: " << describe(g);
    // The tab is a window of its own, moved by a request of its own right after the calendar's:
    // the server may answer between the two.
    EXPECT_TRUE(E2eHarness::waitUntil([&] { return tabAgainstWindow(edge, h.geometry(tab), g); }, 500))
        << "tab " << describe(h.geometry(tab)) << " window " << describe(g);
    h.screenshot(QStringLiteral("placement_%1_out").arg(QString::fromLatin1(c.name)));

    h.movePointer(mon.center());
    g = h.waitForGeometry(
        win, [&](const QRect& r) { return E2eEdge::isHidden(edge, r, mon, sliver); }, kSlideMs);
    EXPECT_TRUE(E2eEdge::isHidden(edge, g, mon, sliver)) << "did not slide back: " << describe(g);
}

INSTANTIATE_TEST_SUITE_P(Edges, EdgePlacementTest, ::testing::ValuesIn(kPlacementCases),
                         [](const ::testing::TestParamInfo<PlacementCase>& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------------------------------------
// Two monitors side by side, 1280 x 1024 each.

struct MonitorCase {
    const char* name;
    int monitor; // "表示モニター"
    const char* edge;
    bool autoHide; // false: another monitor adjoins the edge
    int expected;  // the monitor the window belongs to (1-based)
};

const MonitorCase kMonitorCases[] = {
    {"FirstLeft", 1, "abeLeft", true, 1},
    {"FirstRightAdjoinsSecond", 1, "abeRight", false, 1},
    {"SecondLeftAdjoinsFirst", 2, "abeLeft", false, 2},
    {"SecondRight", 2, "abeRight", true, 2},
    // A number beyond the monitors falls back to the window's own monitor (it is created at the
    // origin, on the first).
    {"BeyondTheCountFallsBack", 5, "abeRight", false, 1},
};

void PrintTo(const MonitorCase& c, std::ostream* os) {
    *os << c.name;
}

class EdgeMonitorTest : public EdgePlacementBase, public ::testing::TestWithParam<MonitorCase> {};

TEST_P(EdgeMonitorTest, MonitorNumberSelectsTheMonitorAndAnAdjoiningOneKeepsItOut) {
    const MonitorCase& c = GetParam();
    const TSCBarEdge edge = edgeOf(c.edge);
    E2eHarness::DisplayOptions display;
    display.screen = QSize(2560, 1024);
    display.twoMonitors = true;
    QString error;
    // The monitor number belongs to the arrangement of monitors ("#<desktop>(<count>)"); a
    // number in the plain section marks the file as one that needs no conversion.
    ASSERT_TRUE(h.startDisplay(display)) << h.lastError().toStdString();
    ASSERT_FALSE(h.installProgram().isEmpty());
    ASSERT_TRUE(seedSettings(
        h,
        {{QStringLiteral("表示位置"), QString::fromLatin1(c.edge)},
         {QStringLiteral("表示モニター"), QString::number(c.monitor)}},
        {{QStringLiteral("設定#2560x1024(2)"), {{QStringLiteral("表示モニター"), QString::number(c.monitor)}}}}));
    ASSERT_TRUE(launch(&error)) << error.toStdString();

    const QList<QRect> monitors = h.monitors();
    ASSERT_EQ(monitors.size(), 2);
    const QRect mon = monitors.at(c.expected - 1);
    h.movePointer(monitors.at(2 - c.expected).center());
    QRect g;
    if (c.autoHide) {
        g = h.waitForGeometry(
            win, [&](const QRect& r) { return E2eEdge::isHidden(edge, r, mon); }, kSlideMs);
        EXPECT_TRUE(E2eEdge::isHidden(edge, g, mon)) << "not hidden at its monitor: " << describe(g);
    } else {
        g = h.waitForGeometry(
            win, [&](const QRect& r) { return E2eEdge::isOut(edge, r, mon); }, kSlideMs);
        ASSERT_TRUE(E2eEdge::isOut(edge, g, mon)) << "not out at its monitor: " << describe(g);
        // It stays out although the pointer is far away on the other monitor.
        EXPECT_FALSE(E2eHarness::waitUntil([&] { return !E2eEdge::isOut(edge, h.geometry(win), mon); }, 3000))
            << "slid away: " << describe(h.geometry(win));
    }
    // Full-edge mode: the whole height of its own monitor.
    EXPECT_EQ(g.y(), 0);
    EXPECT_EQ(g.height(), 1024);
    if (tab) {
        EXPECT_TRUE(
            E2eHarness::waitUntil([&] { return tabAgainstWindow(edge, h.geometry(tab), h.geometry(win)); }, 500))
            << "tab " << describe(h.geometry(tab)) << " window " << describe(h.geometry(win));
    }
    h.screenshot(QStringLiteral("monitors_%1").arg(QString::fromLatin1(c.name)));
}

INSTANTIATE_TEST_SUITE_P(TwoMonitors, EdgeMonitorTest, ::testing::ValuesIn(kMonitorCases),
                         [](const ::testing::TestParamInfo<MonitorCase>& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------------------------------------
// Closing and starting again.

class EdgeCloseTest : public EdgePlacementBase, public ::testing::Test {};

// The settings file as text; line ends made uniform. Nothing else in it depends on the run: the
// display is always 1280 x 1024 at 96 DPI and the tab is dragged by an exact distance.
QString normalisedSettings(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        return {};
    }
    QString text = QString::fromUtf8(f.readAll());
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

TEST_F(EdgeCloseTest, CloseWritesThePlacementAndTheRestartRestoresIt) {
    const QRect mon(0, 0, 1280, 1024);
    QString error;
    ASSERT_TRUE(startWith({},
                          {{QStringLiteral("表示位置"), QStringLiteral("abeRight")},
                           {QStringLiteral("端まで使用"), QStringLiteral("0")},
                           {QStringLiteral("月数"), QStringLiteral("3")},
                           {QStringLiteral("表示位置座標Y"), QStringLiteral("200")}},
                          &error))
        << error.toStdString();
    ASSERT_NE(tab, 0u);
    const auto hiddenRight = [&](const QRect& r) { return E2eEdge::isHidden(abeRight, r, mon); };
    QRect g = h.waitForGeometry(win, hiddenRight, kSlideMs);
    ASSERT_TRUE(hiddenRight(g)) << describe(g);

    // Out and held by the hot key; then the tab is dragged 150 px down along the edge.
    h.movePointer({300, 900});
    ASSERT_TRUE(h.pressKey('q', {E2eKey::ControlL}));
    g = h.waitForGeometry(
        win, [&](const QRect& r) { return E2eEdge::isOut(abeRight, r, mon); }, kSlideMs);
    ASSERT_TRUE(E2eEdge::isOut(abeRight, g, mon)) << describe(g);
    QRect t = h.geometry(tab);
    ASSERT_EQ(t.y(), g.y()) << "the tab does not start at the window's top: " << describe(t);
    const QPoint grip = t.center();
    h.movePointer(grip);
    h.pressButton(1);
    for (int dy = 10; dy <= 150; dy += 10) {
        h.movePointer(grip + QPoint(0, dy));
        QThread::msleep(20);
    }
    h.releaseButton(1);
    t = h.waitForGeometry(
        tab, [&](const QRect& r) { return r.y() == g.y() + 150; }, 5000);
    ASSERT_EQ(t.y(), g.y() + 150) << "tab drag: " << describe(t);
    h.screenshot(QStringLiteral("close_tab_dragged"));

    ASSERT_TRUE(h.stopProgram(program, kSlideMs)) << "SIGTERM did not end the program";
    const QString written = normalisedSettings(h.settingsFile());
    QFile golden(QStringLiteral(ORVANE_FIXTURES "/e2e/close_placement.INI"));
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
    const QString expected = QString::fromUtf8(golden.readAll());
    EXPECT_EQ(written.toStdString(), expected.toStdString());
    if (written != expected) {
        // Kept for review (and, when the change is intended, as the new golden file).
        QFile actual(E2eHarness::artifactDir() + QStringLiteral("/close_placement.actual.INI"));
        if (actual.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            actual.write(written.toUtf8());
        }
    }

    // The next start stands where the last one stopped, with the tab where it was dragged to.
    ASSERT_TRUE(launch(&error)) << error.toStdString();
    g = h.waitForGeometry(win, hiddenRight, kSlideMs);
    EXPECT_TRUE(hiddenRight(g)) << describe(g);
    EXPECT_EQ(g.y(), 200);
    EXPECT_EQ(g.height(), 3 * 119 + 38) << "three months: " << describe(g);
    ASSERT_NE(tab, 0u);
    t = h.waitForGeometry(
        tab, [&](const QRect& r) { return tabAgainstWindow(abeRight, r, h.geometry(win)); }, 5000);
    EXPECT_TRUE(tabAgainstWindow(abeRight, t, g));
    EXPECT_EQ(t.y(), 350) << "tab " << describe(t);
    h.screenshot(QStringLiteral("close_restarted"));

    // Closing again without a change writes the same file.
    ASSERT_TRUE(h.stopProgram(program, kSlideMs));
    EXPECT_EQ(normalisedSettings(h.settingsFile()).toStdString(), written.toStdString());
}

} // namespace
