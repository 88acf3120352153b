// The settings dialog moving between monitors of different density (the offscreen platform: a
// 96-DPI monitor and a 144-DPI one to its right). The dialog, its preview and the preview tab
// are laid out for the monitor the dialog stands on, and a move back restores every size.
#include "settings/Setting_FRM.h"

#include "calendar/CALSetting.h"
#include "calendar/Frame_CAL.h"
#include "calendar/MonthGeometry.h"
#include "edge/TAB_FRM.h"
#include "settings/SettingCAL_FRM.h"
#include "widgets/JmColorPicker.h"
#include "widgets/QenButton.h"
#include "widgets/QenHighDPI.h"
#include "widgets/QenLabel.h"

#include "PumpUntil.h"

#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Set before the test main creates the application.
[[maybe_unused]] const bool kScreensConfigured = [] {
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + ORVANE_FIXTURES "/dpi/two_screens.json");
    return true;
}();

struct Sizes {
    QSize dialog;
    QRect okButton;
    int okFont = 0;
    int cellWidth = 0;
    int cellHeight = 0;
    QSize frame;
    int previewWidth = 0;
    int tabFont = 0;
    int tabThickness = 0;
};

class SettingDialogDpiTest : public ::testing::Test {
protected:
    std::unique_ptr<TFRM_SETTINGCAL> preview = std::make_unique<TFRM_SETTINGCAL>();
    std::unique_ptr<TFRM_SETTING> dlg = std::make_unique<TFRM_SETTING>(preview.get(), nullptr);

    void SetUp() override {
        ASSERT_EQ(QGuiApplication::screens().size(), 2);
        CalendarLook look;
        look.FontTAG.Name = QStringLiteral("Tahoma");
        look.FontTAG.Height = -12;
        dlg->LoadFrom(look);
    }
    void TearDown() override {
        dlg.reset();
        preview.reset();
        TColorPickerForm::releaseInstance();
    }
    Sizes sizes() const {
        Sizes s;
        s.dialog = dlg->size();
        s.okButton = dlg->BTN_OK->geometry();
        s.okFont = dlg->BTN_OK->Fonts().Font().Height;
        s.cellWidth = dlg->CALSetting->CellWidth();
        s.cellHeight = dlg->CALSetting->CellHeight();
        s.frame = preview->Frame_CAL->size();
        s.previewWidth = preview->width();
        s.tabFont = dlg->V_FontTAG.Height;
        s.tabThickness = dlg->FRM_TAB->width();
        return s;
    }
    // Moves the dialog and lets its idle passes run until it is laid out for dpi.
    bool moveTo(QPoint at, int dpi) {
        dlg->move(at);
        return pumpUntil([&] {
            dlg->ApplicationEventsIdle();
            return !dlg->QenHighDPI->DPIChangeScale && dlg->QenHighDPI->DPI == dpi;
        });
    }
};

TEST_F(SettingDialogDpiTest, MovingToADenserMonitorScalesEverythingAndMovingBackRestoresIt) {
    dlg->move(200, 200);
    dlg->show();
    ASSERT_TRUE(pumpUntil([&] { return preview->isVisible() && dlg->FRM_TAB->isVisible(); }));
    dlg->ApplicationEventsIdle();
    ASSERT_EQ(dlg->QenHighDPI->DPI, 96);
    const Sizes at96 = sizes();
    EXPECT_EQ(at96.dialog, QSize(465, 179));
    EXPECT_EQ(at96.cellWidth, 29); // 1.3 times the calendar's 22 x 14
    EXPECT_EQ(at96.cellHeight, 18);
    EXPECT_EQ(dlg->CALSetting->PixelsPerInch(), 96);

    ASSERT_TRUE(moveTo({2100, 200}, 144)) << "no re-scaling on the 144-DPI monitor";
    const Sizes at144 = sizes();
    EXPECT_EQ(at144.dialog, QSize(697, 268)); // 465 x 179 times 1.5, truncated
    EXPECT_EQ(at144.okButton.width(), TQenHighDPI::MulDiv(at96.okButton.width(), 144, 96));
    EXPECT_EQ(at144.okButton.x(), TQenHighDPI::MulDiv(at96.okButton.x(), 144, 96));
    EXPECT_EQ(at144.okFont, TQenHighDPI::MulDiv(at96.okFont, 144, 96));
    EXPECT_EQ(at144.cellWidth, 43);
    EXPECT_EQ(at144.cellHeight, 27);
    EXPECT_EQ(dlg->CALSetting->PixelsPerInch(), 144);
    // The month frame: seven cells plus its strips across, seven rows and the title (font and
    // padding both scaled) down.
    EXPECT_EQ(at144.frame.width(), FrameWidthFor(43));
    EXPECT_EQ(at144.frame.height(), 7 * 27 + TitleHeightFor(dlg->CALSetting->FontYM().Height, 144));
    EXPECT_EQ(at144.previewWidth, at144.frame.width() + 4);
    EXPECT_EQ(at144.tabFont, -18);
    EXPECT_GT(at144.tabThickness, at96.tabThickness);
    // The preview and the tab still hang at the dialog.
    dlg->ApplicationEventsIdle();
    EXPECT_EQ(preview->pos(), QPoint(dlg->frameGeometry().left(), dlg->frameGeometry().bottom() + 1));
    EXPECT_EQ(dlg->FRM_TAB->pos(), QPoint(preview->x() + preview->width(), preview->y() + 5));

    // Moving within the dense monitor re-scales nothing.
    dlg->move(2200, 250);
    QCoreApplication::processEvents();
    EXPECT_FALSE(dlg->QenHighDPI->DPIChangeScale);

    ASSERT_TRUE(moveTo({200, 200}, 96)) << "no re-scaling back on the 96-DPI monitor";
    const Sizes back = sizes();
    EXPECT_EQ(back.dialog, at96.dialog);
    EXPECT_EQ(back.okButton, at96.okButton);
    EXPECT_EQ(back.okFont, at96.okFont);
    EXPECT_EQ(back.cellWidth, at96.cellWidth);
    EXPECT_EQ(back.cellHeight, at96.cellHeight);
    EXPECT_EQ(back.frame, at96.frame);
    EXPECT_EQ(back.previewWidth, at96.previewWidth);
    EXPECT_EQ(back.tabFont, at96.tabFont);
}

} // namespace
