// The main window on one monitor of 144 DPI (the offscreen platform): every part of it is laid
// out one and a half times its 96-DPI size, the seven buttons of the bar all show side by side,
// and the minimum width follows the scaled buttons.
#include "edge/Orvane_FRM.h"

#include "FakeWindowService.h"
#include "calendar/CALSetting.h"
#include "calendar/CustomFrame_CAL.h"
#include "calendar/MonthGeometry.h"
#include "edge/TAB_FRM.h"
#include "widgets/QenButton.h"
#include "widgets/QenHighDPI.h"
#include "widgets/QenLabel.h"
#include "widgets/vyrLabel.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Set before the test main creates the application.
[[maybe_unused]] const bool kScreenConfigured = [] {
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + ORVANE_FIXTURES "/dpi/one_screen_144.json");
    return true;
}();

class DenseWindowTest : public ::testing::Test {
protected:
    FakeWindowService desk;
    QTemporaryDir dir;
    std::unique_ptr<TFRM_ORVANE> w;

    void SetUp() override {
        ASSERT_EQ(TQenHighDPI::SystemDPI(), 144);
        ASSERT_TRUE(dir.isValid());
        setWindowServiceForTesting(&desk);
        w = std::make_unique<TFRM_ORVANE>(dir.filePath(QStringLiteral("orvane")));
    }
    void TearDown() override {
        w.reset();
        setWindowServiceForTesting(nullptr);
    }
};

TEST_F(DenseWindowTest, EveryPartIsOneAndAHalfTimesItsSize) {
    ASSERT_EQ(w->Edge(), abeLeft);
    // Grips 4, bar 17, status line 13, cells 22 x 14 at 96 DPI.
    EXPECT_EQ(w->LBL_SIZE_T->height(), 6);
    EXPECT_EQ(w->LBL_SIZE_R->width(), 6);
    EXPECT_EQ(w->PNL_CTRLBAR->geometry(), QRect(0, 6, w->width(), 25));
    EXPECT_EQ(w->LBL_STATUS->geometry(), QRect(0, 31, w->width(), 19));
    EXPECT_EQ(w->PNL_CAL->y(), 50);
    EXPECT_EQ(w->CALSetting->CellWidth(), 33);
    EXPECT_EQ(w->CALSetting->CellHeight(), 21);
    // 170 at 96 DPI: calendar panel margin, seven cells, both grips and 4.
    EXPECT_EQ(w->width(), 6 + 7 * 33 + 6 + 6 + 4);
    EXPECT_EQ(w->LBL_STATUS->Font().Height, -16);
    // The calendar's fonts follow its cells.
    EXPECT_EQ(w->CALSetting->FontYM().Height, FontHeightForCell(21));
    // The tab is as thick as its caption's scaled font.
    EXPECT_EQ(w->FRM_TAB->LBL_TAB->Font().Height, -16);
    EXPECT_GE(w->FRM_TAB->width(), 18);
}

TEST_F(DenseWindowTest, AllSevenButtonsShowSideBySideAndSetTheMinimumWidth) {
    const TQenButton* const buttons[] = {w->BTN_YEAR_LAST,  w->BTN_PAGE_LAST, w->BTN_MONTH_LAST, w->BTN_NOW,
                                         w->BTN_MONTH_NEXT, w->BTN_PAGE_NEXT, w->BTN_YEAR_NEXT};
    int right = 0;
    int arrows = 0;
    for (const TQenButton* b : buttons) {
        SCOPED_TRACE(b->objectName().toStdString());
        EXPECT_TRUE(b->isVisibleTo(w.get()));
        EXPECT_EQ(b->y(), 0);
        EXPECT_EQ(b->height(), 25);
        EXPECT_GE(b->width(), 30); // the 20 px least width, scaled
        EXPECT_EQ(b->x(), right) << "overlaps or leaves a gap";
        right = b->x() + b->width();
        if (b != w->BTN_NOW) {
            arrows += b->width();
        }
    }
    EXPECT_LE(right, w->PNL_CTRLBAR->width()) << "the last button leaves the bar";
    // 29, 21, 20 and their mirrors at 96 DPI.
    EXPECT_EQ(arrows, 2 * (43 + 31 + 30));
    EXPECT_EQ(w->minimumWidth(), arrows + 25);
    EXPECT_LE(w->minimumWidth(), w->width());
    EXPECT_EQ(w->minimumHeight(), 50 + 162);
}

} // namespace
