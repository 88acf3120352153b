// The settings dialog on Xvfb, opened through the real context menu of the real program:
// auto-hide around the dialog, the preview and its tab beside the dialog, OK reaching the
// calendar and the settings file (and surviving a restart), and a new hot key.
#include "E2eEdge.h"
#include "E2eHarness.h"
#include "E2eProgramTest.h"

#include <QFile>
#include <QImage>
#include <QSet>
#include <QStringDecoder>
#include <QThread>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include <gtest/gtest.h>

namespace {

using E2eEdge::describe;

constexpr int kScreenW = 1280;
constexpr int kScreenH = 1024;
constexpr int kSlideMs = 15000;
constexpr quint32 kEnd = 0xff57;
constexpr quint32 kBackSpace = 0xff08;

// Client positions of the dialog's controls (no window manager: the window is its client).
const QPoint kMonthsEdit(94, 12);
const QPoint kStartDayCombo(100, 78);
const QPoint kHotKeyBox(282, 77);
const QPoint kTagFormatEdit(200, 100);
const QPoint kOkButton(413, 20);
const QPoint kSaturdayColour(280, 163);
// The lime swatch of the colour palette, from the palette's top-left (first swatch of its
// second row).
const QPoint kLimeSwatch(15, 35);
// One 22-px column of the default 22 x 14 cells; the months start 4 px into the window.
constexpr int kCell = 22;
constexpr int kCalLeft = 4;

// The names of the atoms in a window's _NET_WM_STATE, read through a connection of the test's own.
QStringList netWmState(const QByteArray& display, WindowId w) {
    std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t*)> c(xcb_connect(display.constData(), nullptr),
                                                                     xcb_disconnect);
    const char* name = "_NET_WM_STATE";
    auto* a = xcb_intern_atom_reply(c.get(), xcb_intern_atom(c.get(), 1, std::strlen(name), name), nullptr);
    const xcb_atom_t state = a ? a->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(a);
    QStringList names;
    auto* r = xcb_get_property_reply(
        c.get(), xcb_get_property(c.get(), 0, xcb_window_t(w), state, XCB_ATOM_ATOM, 0, 64), nullptr);
    if (r) {
        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(r));
        for (int i = 0; i < xcb_get_property_value_length(r) / 4; ++i) {
            auto* n = xcb_get_atom_name_reply(c.get(), xcb_get_atom_name(c.get(), atoms[i]), nullptr);
            if (n) {
                names << QString::fromLatin1(xcb_get_atom_name_name(n), xcb_get_atom_name_name_length(n));
                std::free(n);
            }
        }
        std::free(r);
    }
    return names;
}

class SettingsDialogE2e : public LeftEdgeProgramTest {
protected:
    void SetUp() override {
        E2eProgramTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        startCalendar();
    }
    void startCalendar() { startHidden(); }
    bool visible(WindowId w) {
        for (const TopLevelWindowInfo& i : h.windows().topLevelWindows()) {
            if (i.id == w) {
                return i.visible;
            }
        }
        return false;
    }
    bool waitFocus(WindowId w) {
        return E2eHarness::waitUntil([&] { return h.inputFocus() == w; }, kSlideMs);
    }

    // Right click on the calendar, then the menu's second item ("カレンダー設定": the first is
    // "自動的に隠す", the separator is skipped). Returns the dialog's window.
    std::optional<TopLevelWindowInfo> openDialog(QPoint at) {
        h.click(at, 3);
        QThread::msleep(400);
        h.pressKey(E2eKey::Down);
        QThread::msleep(150);
        h.pressKey(E2eKey::Down);
        QThread::msleep(150);
        h.pressKey(E2eKey::Return);
        auto d = h.waitForTitle(QStringLiteral("カレンダー設定 - Orvane"), kSlideMs);
        if (d) {
            h.waitForGeometry(
                d->id, [](const QRect& g) { return g.width() == 465; }, kSlideMs);
            QThread::msleep(300);
        }
        return d;
    }
    void clickIn(WindowId w, QPoint p) {
        h.click(h.geometry(w).topLeft() + p);
        QThread::msleep(150);
    }
    void typeText(const QString& text) {
        for (QChar c : text) {
            h.pressKey(c.unicode());
        }
    }
    // Saturday's text colour (pure green) in the calendar's columns: the x range it covers and
    // the lowest row, relative to the window.
    struct Paint {
        int minX = INT_MAX;
        int maxX = -1;
        int maxY = -1;
    };
    Paint greenIn(const QRect& g) {
        const QImage img = h.grab(g).convertToFormat(QImage::Format_RGB32);
        Paint p;
        for (int y = 0; y < img.height(); ++y) {
            for (int x = 0; x < img.width(); ++x) {
                if (img.pixel(x, y) == qRgb(0, 255, 0)) {
                    p.minX = std::min(p.minX, x);
                    p.maxX = std::max(p.maxX, x);
                    p.maxY = std::max(p.maxY, y);
                }
            }
        }
        return p;
    }
    // The settings section's lines as text.
    QStringList settingsLines() {
        QFile f(h.settingsFile());
        if (!f.open(QIODevice::ReadOnly)) {
            return {};
        }
        QStringDecoder d(QStringDecoder::Utf16LE);
        QString text = d(f.readAll());
        if (text.startsWith(QChar(0xFEFF))) {
            text.remove(0, 1);
        }
        return text.split(QStringLiteral("\r\n"));
    }
};

TEST_F(SettingsDialogE2e, OkAppliesMonthsWeekStartColourAndTabFormatAndTheyOutliveARestart) {
    // With auto-hide off the calendar stays out; the dialog sends it away meanwhile.
    h.click({1, 500}, 3);
    QThread::msleep(400);
    h.pressKey(E2eKey::Down);
    QThread::msleep(150);
    h.pressKey(E2eKey::Return);
    ASSERT_TRUE(out(waitOut())) << "not out with auto-hide off";
    QThread::msleep(600);

    const auto dlg = openDialog({80, 500});
    ASSERT_TRUE(dlg) << "the menu item did not open the dialog";
    EXPECT_TRUE(hidden(waitHidden())) << "the calendar stayed out under the dialog: " << describe(h.geometry(win));
    const QRect d = h.geometry(dlg->id);
    // Centred on the monitor.
    EXPECT_EQ(d.x(), (kScreenW - 465) / 2);
    EXPECT_EQ(d.y(), (kScreenH - 179) / 2);
    const auto preview = h.waitForTitle(QStringLiteral("画面イメージ - Orvane"));
    ASSERT_TRUE(preview);
    const QRect p =
        h.waitForGeometry(preview->id, [&](const QRect& g) { return g.topLeft() == d.bottomLeft() + QPoint(0, 1); });
    EXPECT_EQ(p.topLeft(), QPoint(d.x(), d.y() + d.height())) << describe(p);
    const auto previewTab = h.waitForWindow([&](const TopLevelWindowInfo& i) {
        return i.visible && i.className == "TFRM_TAB" &&
               h.geometry(i.id).topLeft() == QPoint(p.x() + p.width(), p.y() + 5);
    });
    EXPECT_TRUE(previewTab) << "no preview tab at the preview's right, 5 px below its top";
    if (previewTab) {
        // Out of the task bar and the pager, and still above other windows: the toolkit adds its
        // own states to the ones the tab wrote before it was shown.
        const QStringList states = netWmState(h.displayName(), previewTab->id);
        for (const char* wanted : {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER", "_NET_WM_STATE_ABOVE"}) {
            EXPECT_TRUE(states.contains(QLatin1String(wanted)))
                << wanted << " not in " << states.join(' ').toStdString();
        }
        EXPECT_EQ(states.size(), QSet<QString>(states.begin(), states.end()).size()) << states.join(' ').toStdString();
    }
    h.screenshot(QStringLiteral("settings_dialog_open"));

    // The preview takes the pointer while the dialog is modal: a double click on a day moves
    // the preview's "today" there.
    const QImage previewBefore = h.grab(p);
    const QPoint day = p.topLeft() + QPoint(29 * 3 + 14, p.height() - 30);
    h.click(day);
    h.click(day);
    EXPECT_TRUE(E2eHarness::waitUntil([&] { return h.grab(p) != previewBefore; }, 5000))
        << "double click on a preview day changed nothing";

    // Months 3.
    clickIn(dlg->id, kMonthsEdit);
    h.pressKey(kEnd);
    h.pressKey(kBackSpace);
    h.pressKey(kBackSpace);
    typeText(QStringLiteral("3"));
    // Week start Monday.
    clickIn(dlg->id, kStartDayCombo);
    QThread::msleep(300);
    h.pressKey(E2eKey::Down);
    h.pressKey(E2eKey::Return);
    QThread::msleep(200);
    // Saturday lime.
    QList<WindowId> before;
    for (const TopLevelWindowInfo& i : h.windows().topLevelWindows()) {
        if (i.visible) {
            before << i.id;
        }
    }
    clickIn(dlg->id, kSaturdayColour);
    // The palette: the new window of the palette's size.
    const auto palette = h.waitForWindow([&](const TopLevelWindowInfo& i) {
        return i.visible && !before.contains(i.id) && h.geometry(i.id).size() == QSize(210, 135);
    });
    ASSERT_TRUE(palette) << "no colour palette";
    QThread::msleep(200);
    h.click(h.geometry(palette->id).topLeft() + kLimeSwatch);
    QThread::msleep(300);
    // Tab format.
    clickIn(dlg->id, kTagFormatEdit);
    h.pressKey('a', {E2eKey::ControlL});
    typeText(QStringLiteral("yyyy"));
    h.screenshot(QStringLiteral("settings_dialog_changed"));
    clickIn(dlg->id, kOkButton);

    ASSERT_TRUE(E2eHarness::waitUntil([&] { return !visible(dlg->id); }, kSlideMs)) << "the dialog did not close on OK";
    QRect g = waitOut();
    ASSERT_TRUE(out(g)) << "the calendar did not come out after the dialog: " << describe(g);
    EXPECT_TRUE(!E2eHarness::waitUntil([&] { return !out(h.geometry(win)); }, 1500)) << "not held after the dialog";
    h.screenshot(QStringLiteral("settings_applied"));

    // Saturday is the sixth column with Monday first; three months only.
    const auto checkCalendar = [&](const char* when) {
        const QRect cal = h.geometry(win);
        const Paint green = greenIn(cal);
        ASSERT_GE(green.maxX, 0) << when << ": no Saturday in the new colour";
        EXPECT_GE(green.minX, kCalLeft + 5 * kCell) << when;
        EXPECT_LT(green.maxX, kCalLeft + 6 * kCell) << when;
        EXPECT_LT(green.maxY, 34 + 3 * 130) << when << ": more than three months";
    };
    checkCalendar("after OK");

    // The keys the dialog wrote, as they stand in the file.
    const QStringList lines = settingsLines();
    QFile golden(QStringLiteral(ORVANE_FIXTURES "/e2e/settings_dialog_ok.lines"));
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly | QIODevice::Text));
    for (const QString& want : QString::fromUtf8(golden.readAll()).split('\n', Qt::SkipEmptyParts)) {
        EXPECT_TRUE(lines.contains(want))
            << "missing " << want.toStdString() << " in " << lines.join('|').toStdString();
    }
    // Auto-hide is off again: another program's activation leaves the calendar out.
    const WindowId other = h.createClientWindow(QRect(600, 300, 300, 200), QStringLiteral("another program"));
    ASSERT_TRUE(h.focusWindow(other));
    EXPECT_TRUE(!E2eHarness::waitUntil([&] { return !out(h.geometry(win)); }, 1500)) << "auto-hide was left on";

    ASSERT_TRUE(h.stopProgram(0));
    startCalendar();
    h.movePointer({1, 500});
    ASSERT_TRUE(out(waitOut()));
    checkCalendar("after a restart");
    h.screenshot(QStringLiteral("settings_after_restart"));
}

TEST_F(SettingsDialogE2e, ANewHotKeyReplacesCtrlQ) {
    const auto dlg = openDialog({1, 500});
    ASSERT_TRUE(dlg);
    clickIn(dlg->id, kHotKeyBox);
    h.pressKey('q', {E2eKey::ControlL, E2eKey::ShiftL});
    QThread::msleep(200);
    clickIn(dlg->id, kOkButton);
    ASSERT_TRUE(E2eHarness::waitUntil([&] { return !visible(dlg->id); }, kSlideMs));
    ASSERT_TRUE(out(waitOut()));

    const WindowId other = h.createClientWindow(QRect(600, 300, 300, 200), QStringLiteral("another program"));
    ASSERT_TRUE(h.focusWindow(other));
    h.movePointer({1100, 900});
    ASSERT_TRUE(hidden(waitHidden()));

    ASSERT_TRUE(h.pressKey('q', {E2eKey::ControlL}));
    EXPECT_TRUE(!E2eHarness::waitUntil([&] { return !hidden(h.geometry(win)); }, 1500)) << "Ctrl+Q still works";
    ASSERT_TRUE(h.pressKey('q', {E2eKey::ControlL, E2eKey::ShiftL}));
    const QRect g = waitOut();
    EXPECT_TRUE(out(g)) << "Shift+Ctrl+Q did not bring the calendar out: " << describe(g);
    const QStringList lines = settingsLines();
    EXPECT_TRUE(lines.contains(QStringLiteral("ホットキー=\"Shift+Ctrl+Q\""))) << lines.join('|').toStdString();
}

} // namespace
