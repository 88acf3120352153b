// The main window when the density of its monitor changes while it runs (the offscreen platform,
// one monitor going from 96 to 144 DPI): with no cells stored for the new density the window is
// laid out exactly as a first start at that density lays it out.
#include "edge/Orvane_FRM.h"

#include "FakeWindowService.h"
#include "PumpUntil.h"
#include "calendar/CALSetting.h"
#include "calendar/CustomFrame_CAL.h"
#include "edge/TAB_FRM.h"
#include "widgets/QenHighDPI.h"
#include "widgets/QenLabel.h"
#include "widgets/vyrLabel.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <qpa/qwindowsysteminterface.h>

#include <gtest/gtest.h>

namespace {

// Set before the test main creates the application.
[[maybe_unused]] const bool kScreenConfigured = [] {
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + ORVANE_FIXTURES "/dpi/one_screen_96.json");
    return true;
}();

void setDensity(int dpi) {
    QWindowSystemInterface::handleScreenLogicalDotsPerInchChange(QGuiApplication::primaryScreen(), dpi, dpi);
    QCoreApplication::processEvents();
}

struct Layout {
    int width = 0;
    int minimumWidth = 0;
    int calTop = 0;
    int cellWidth = 0;
    int cellHeight = 0;
    QSize frame;
    int statusFont = 0;
    int tabFont = 0;
};

Layout layoutOf(const TFRM_ORVANE& w) {
    Layout l;
    l.width = w.width();
    l.minimumWidth = w.minimumWidth();
    l.calTop = w.PNL_CAL->y();
    l.cellWidth = w.CALSetting->CellWidth();
    l.cellHeight = w.CALSetting->CellHeight();
    l.frame = w.CALSetting->Frame_CAL().first()->size();
    l.statusFont = w.LBL_STATUS->Font().Height;
    l.tabFont = w.FRM_TAB->LBL_TAB->Font().Height;
    return l;
}

class DensityChangeTest : public ::testing::Test {
protected:
    FakeWindowService desk;
    QTemporaryDir dir;

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        setWindowServiceForTesting(&desk);
    }
    void TearDown() override {
        setDensity(96);
        setWindowServiceForTesting(nullptr);
    }
};

TEST_F(DensityChangeTest, ARunningWindowIsLaidOutAsAFirstStartAtTheNewDensity) {
    auto w = std::make_unique<TFRM_ORVANE>(dir.filePath(QStringLiteral("running")));
    w->show();
    ASSERT_TRUE(pumpUntil([&] {
        w->ApplicationEventsIdle();
        return w->CALSetting->Frame_CAL().size() > 0;
    }));
    ASSERT_EQ(w->CALSetting->CellWidth(), 22);
    ASSERT_EQ(w->CALSetting->CellHeight(), 14);

    setDensity(144);
    ASSERT_EQ(TQenHighDPI::SystemDPI(), 144);
    // The next idle pass lays the window out for the new density.
    ASSERT_TRUE(pumpUntil([&] {
        w->ApplicationEventsIdle();
        return w->CALSetting->CellWidth() != 22;
    }));
    const Layout changed = layoutOf(*w);

    // A window that starts at 144 DPI, with settings of its own.
    auto fresh = std::make_unique<TFRM_ORVANE>(dir.filePath(QStringLiteral("fresh")));
    fresh->show();
    ASSERT_TRUE(pumpUntil([&] {
        fresh->ApplicationEventsIdle();
        return fresh->CALSetting->Frame_CAL().size() > 0;
    }));
    const Layout started = layoutOf(*fresh);

    EXPECT_EQ(changed.cellWidth, 33);
    EXPECT_EQ(changed.cellHeight, 21);
    EXPECT_EQ(changed.cellWidth, started.cellWidth);
    EXPECT_EQ(changed.cellHeight, started.cellHeight);
    EXPECT_EQ(changed.frame, started.frame) << "month frame";
    EXPECT_EQ(changed.width, started.width);
    EXPECT_EQ(changed.minimumWidth, started.minimumWidth);
    EXPECT_EQ(changed.calTop, started.calTop);
    EXPECT_EQ(changed.statusFont, started.statusFont);
    EXPECT_EQ(changed.tabFont, started.tabFont);
}

} // namespace
