// The settings dialog and its preview on the offscreen platform: the controls as loaded from a
// calendar's looks, each handler's effect on the preview and the preview tab, and what the
// dialog hands back.
#include "settings/Setting_FRM.h"

#include "calendar/CALSetting.h"
#include "calendar/Frame_CAL.h"
#include "edge/TAB_FRM.h"
#include "platform/ShortCut.h"
#include "settings/SettingCAL_FRM.h"
#include "widgets/HotKeyEdit.h"
#include "widgets/JmColorPicker.h"
#include "widgets/QenButton.h"
#include "widgets/QenCommon.h"
#include "widgets/QenEdit.h"
#include "widgets/QenLabel.h"
#include "widgets/UpDown.h"
#include "widgets/vyrLabel.h"

#include "PumpUntil.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QSlider>

#include <gtest/gtest.h>

#include <memory>

namespace {

void keyClick(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, key, mods);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods);
    QApplication::sendEvent(w, &release);
}

class SettingDialogTest : public ::testing::Test {
protected:
    std::unique_ptr<TFRM_SETTINGCAL> preview = std::make_unique<TFRM_SETTINGCAL>();
    std::unique_ptr<TFRM_SETTING> dlg = std::make_unique<TFRM_SETTING>(preview.get(), nullptr);
    CalendarLook look;

    void SetUp() override {
        look.Months = 3;
        look.StartMonth = 14;
        look.AlphaBlendValue = 180;
        look.FormatYM = QStringLiteral("yyyy年m月");
        look.Shadow = true;
        look.StartDay = 1;
        look.ColorSun = 0x0000FF;
        look.ColorMon = 0x00FF00;
        look.Color = 0x202020;
        look.HotKey = QStringLiteral("Shift+Ctrl+Q");
        look.FormatTAG = QStringLiteral("yyyy/mm/dd");
        look.FontTAG.Name = QStringLiteral("Tahoma");
        look.FontTAG.Height = -13;
        dlg->LoadFrom(look);
    }
    void TearDown() override {
        dlg.reset();
        preview.reset();
        TColorPickerForm::releaseInstance();
    }
    void showDialog() {
        dlg->move(100, 50);
        dlg->show();
        ASSERT_TRUE(pumpUntil([&] { return preview->isVisible() && dlg->FRM_TAB->isVisible(); }));
    }
    // Enter in an edit moves the focus on, and leaving reports the change and the key.
    void pressEnter(QWidget* w) {
        dlg->activateWindow();
        w->setFocus();
        ASSERT_TRUE(pumpUntil([&] { return w->hasFocus(); }));
        keyClick(w, Qt::Key_Return);
        ASSERT_TRUE(pumpUntil([&] { return !w->hasFocus(); }));
    }
    QString tabCaption() const { return dlg->FRM_TAB->LBL_TAB->Caption(); }
};

TEST_F(SettingDialogTest, ControlsStandInKeyboardOrderWithTheirLimits) {
    EXPECT_EQ(dlg->windowTitle(), "カレンダー設定 - Orvane");
    EXPECT_EQ(dlg->size(), QSize(465, 179));
    // A window of its own, not a tool window: it has a taskbar entry.
    EXPECT_EQ(dlg->windowFlags() & Qt::WindowType_Mask, Qt::Window);
    EXPECT_EQ(dlg->windowModality(), Qt::ApplicationModal);
    // Closing it must not end the program, whose other windows are all tool windows.
    EXPECT_FALSE(dlg->testAttribute(Qt::WA_QuitOnClose));
    EXPECT_FALSE(preview->testAttribute(Qt::WA_QuitOnClose));

    EXPECT_EQ(dlg->UD_Months->Min(), 1);
    EXPECT_EQ(dlg->UD_Months->Max(), 24);
    EXPECT_EQ(dlg->EDT_Months->MinValue(), "1");
    EXPECT_EQ(dlg->EDT_Months->MaxValue(), "24");
    EXPECT_EQ(dlg->EDT_Months->maxLength(), 2);
    EXPECT_EQ(dlg->EDT_AlphaBlendValue->MinValue(), "0");
    EXPECT_EQ(dlg->EDT_AlphaBlendValue->MaxValue(), "255");
    EXPECT_EQ(dlg->EDT_AlphaBlendValue->maxLength(), 3);
    EXPECT_EQ(dlg->TB_AlphaBlendValue->minimum(), 0);
    EXPECT_EQ(dlg->TB_AlphaBlendValue->maximum(), 255);
    EXPECT_EQ(dlg->TB_AlphaBlendValue->pageStep(), 20);
    EXPECT_EQ(dlg->TB_AlphaBlendValue->focusPolicy(), Qt::NoFocus);
    ASSERT_EQ(dlg->CBO_StartMonth->count(), 25);
    EXPECT_EQ(dlg->CBO_StartMonth->itemText(0), "自動(当日を中心)");
    EXPECT_EQ(dlg->CBO_StartMonth->itemText(1), "当月");
    EXPECT_EQ(dlg->CBO_StartMonth->itemText(2), "1ヶ月前");
    EXPECT_EQ(dlg->CBO_StartMonth->itemText(12), "11ヶ月前");
    EXPECT_EQ(dlg->CBO_StartMonth->itemText(13), "1月固定");
    EXPECT_EQ(dlg->CBO_StartMonth->itemText(24), "12月固定");
    ASSERT_EQ(dlg->CBO_StartDay->count(), 7);
    EXPECT_EQ(dlg->CBO_StartDay->itemText(1), "月");

    // Tab walks the upper panel, the font row, then the colour row.
    const QList<QWidget*> expected{
        dlg->EDT_Months,   dlg->UD_Months,     dlg->CBO_StartMonth,  dlg->EDT_AlphaBlendValue,
        dlg->EDT_FormatYM, dlg->CBO_StartDay,  dlg->HotKey,          dlg->EDT_FormatTAG,
        dlg->BTN_OK,       dlg->BTN_CANCEL,    dlg->BTN_FontYM,      dlg->BTN_FontWEEK,
        dlg->BTN_FontDAY,  dlg->BTN_FontTODAY, dlg->BTN_FontHoliday, dlg->CB_Shadow,
        dlg->BTN_FontTAG};
    QList<QWidget*> all = expected;
    for (TQenButton* b : dlg->ColorButtons()) {
        all << b;
    }
    QList<QWidget*> walked;
    QWidget* w = dlg->EDT_Months;
    do {
        if (all.contains(w)) {
            walked << w;
        }
        w = w->nextInFocusChain();
    } while (w != dlg->EDT_Months && walked.size() < all.size());
    EXPECT_EQ(walked, all);
    const QStringList colours{"背景", "年月", "日", "月", "火", "水", "木", "金", "土", "月金", "当日", "祝日枠", "影"};
    ASSERT_EQ(dlg->ColorButtons().size(), colours.size());
    for (int i = 0; i < colours.size(); ++i) {
        EXPECT_EQ(dlg->ColorButtons()[i]->Caption(), colours[i]);
        EXPECT_EQ(dlg->ColorButtons()[i]->property("TabOrder").toInt(), i);
    }
    EXPECT_FALSE(dlg->CBO_COLOR->isVisible());
}

TEST_F(SettingDialogTest, LoadsTheControlsAndThePreviewFromTheLooks) {
    EXPECT_EQ(dlg->EDT_Months->text(), "3");
    EXPECT_EQ(dlg->UD_Months->Position(), 3);
    EXPECT_EQ(dlg->CBO_StartMonth->currentIndex(), 14);
    EXPECT_EQ(dlg->EDT_AlphaBlendValue->text(), "180");
    EXPECT_EQ(dlg->TB_AlphaBlendValue->value(), 180);
    EXPECT_EQ(preview->AlphaBlendValue(), 180);
    EXPECT_EQ(dlg->EDT_FormatYM->text(), "yyyy年m月");
    EXPECT_TRUE(dlg->CB_Shadow->isChecked());
    EXPECT_EQ(dlg->CBO_StartDay->currentIndex(), 1);
    EXPECT_EQ(dlg->HotKey->text(), "Shift+Ctrl+Q");
    EXPECT_EQ(dlg->EDT_FormatTAG->text(), "yyyy/mm/dd");
    EXPECT_EQ(dlg->V_FormatTAG, "yyyy/mm/dd");
    EXPECT_EQ(dlg->V_FontTAG.Name, "Tahoma");
    EXPECT_EQ(dlg->CALSetting->ColorMon(), 0x00FF00u);
    EXPECT_EQ(dlg->CALSetting->StartDay(), 1);
    EXPECT_EQ(preview->Color(), 0x202020u);

    // The preview: one frame at 1.3 times the cells (29 x 18 from 22 x 14), January of this
    // year, "today" on 2 January, no months of its own.
    ASSERT_EQ(dlg->CALSetting->Frame_CAL().size(), 1);
    EXPECT_EQ(dlg->CALSetting->Frame_CAL().first(), preview->Frame_CAL);
    EXPECT_EQ(dlg->CALSetting->CellWidth(), 29);
    EXPECT_EQ(dlg->CALSetting->CellHeight(), 18);
    EXPECT_EQ(dlg->CALSetting->Months(), 0);
    const int year = QDate::currentDate().year();
    EXPECT_EQ(toQDate(preview->Frame_CAL->YM()), QDate(year, 1, 1));
    EXPECT_EQ(toQDate(preview->Frame_CAL->Today()), QDate(year, 1, 2));

    // Unchanged, the dialog hands back what it was given.
    const CalendarLook back = dlg->EditedLook();
    EXPECT_EQ(back.Months, look.Months);
    EXPECT_EQ(back.StartMonth, look.StartMonth);
    EXPECT_EQ(back.AlphaBlendValue, look.AlphaBlendValue);
    EXPECT_EQ(back.HotKey, look.HotKey);
    EXPECT_EQ(back.Color, look.Color);
    EXPECT_EQ(back.FormatTAG, look.FormatTAG);
    EXPECT_EQ(back.ColorMon, look.ColorMon);
}

TEST_F(SettingDialogTest, PreviewHangsBelowTheDialogAndTheTabAtItsRightBothFollowing) {
    showDialog();
    auto check = [&] {
        const QRect d = dlg->frameGeometry();
        EXPECT_EQ(preview->pos(), QPoint(d.left(), d.top() + d.height()))
            << d.left() << "," << d.top() << " " << d.height() << " preview " << preview->x() << "," << preview->y();
        EXPECT_EQ(dlg->FRM_TAB->pos(), QPoint(preview->x() + preview->width(), preview->y() + 5));
    };
    dlg->ApplicationEventsIdle(); // the idle pass follows the frame the window system gave
    check();
    EXPECT_EQ(preview->width(), preview->Frame_CAL->width() + 4);
    EXPECT_EQ(preview->LBL_STATUS->Caption(), "メッセージ...");
    EXPECT_TRUE(tabCaption().startsWith("Orvane - ")) << tabCaption().toStdString();
    // The preview tab stands upright (text turned as for a left edge).
    EXPECT_GT(dlg->FRM_TAB->height(), dlg->FRM_TAB->width());
    dlg->move(300, 120);
    ASSERT_TRUE(pumpUntil(
        [&] { return preview->pos() == QPoint(dlg->frameGeometry().left(), dlg->frameGeometry().bottom() + 1); }));
    check();
    // The idle pass shows the hint of an empty status.
    dlg->ApplicationEventsIdle();
    EXPECT_EQ(preview->LBL_STATUS->toolTip(), "メッセージ...(ダブルクリックで当日を切替)");
    dlg->hide();
    EXPECT_FALSE(preview->isVisible());
    EXPECT_FALSE(dlg->FRM_TAB->isVisible());
}

// The preview tab is shown where it stays, at the right of the preview at its final size: it is
// not moved once its window is on the screen (it used to, after the preview grew at its show).
TEST_F(SettingDialogTest, PreviewTabIsShownWhereItStays) {
    struct ShowWatch : QObject {
        QWidget* preview = nullptr;
        QPoint tabAtShow;
        QRect previewAtShow;
        bool eventFilter(QObject* o, QEvent* e) override {
            if (e->type() == QEvent::Show) {
                tabAtShow = static_cast<QWidget*>(o)->pos();
                previewAtShow = preview->geometry();
            }
            return false;
        }
    } watch;
    watch.preview = preview.get();
    dlg->FRM_TAB->installEventFilter(&watch);
    showDialog();
    dlg->ApplicationEventsIdle();
    EXPECT_EQ(watch.tabAtShow, QPoint(watch.previewAtShow.right() + 1, watch.previewAtShow.top() + 5));
    EXPECT_EQ(watch.previewAtShow.size(), preview->size());
    EXPECT_EQ(dlg->FRM_TAB->pos(), QPoint(preview->x() + preview->width(), preview->y() + 5));
}

// The status line spans the preview's top whatever it shows, its text centred in it.
TEST_F(SettingDialogTest, StatusLineSpansThePreviewWhateverItShows) {
    showDialog();
    dlg->ApplicationEventsIdle();
    const QRect line = preview->LBL_STATUS->geometry();
    EXPECT_EQ(line.topLeft(), QPoint(0, 0));
    EXPECT_EQ(line.width(), preview->width());
    EXPECT_EQ(preview->Frame_CAL->y(), line.height());
    for (const QString& status :
         {QStringLiteral("1月2日"), QStringLiteral("とても長い日付のメモの一行目"), QString()}) {
        dlg->CALSetting->SetStatus(status);
        dlg->ApplicationEventsIdle();
        EXPECT_EQ(preview->LBL_STATUS->Caption(), status.isEmpty() ? QStringLiteral("メッセージ...") : status);
        EXPECT_EQ(preview->LBL_STATUS->geometry(), line) << status.toStdString();
    }
}

TEST_F(SettingDialogTest, OpacityReachesThePreviewOnEnterOrFromTheSliderOnly) {
    showDialog();
    // Typed without Enter: neither the preview nor its tab change, but the dialog hands it back.
    dlg->EDT_AlphaBlendValue->setFocus();
    dlg->EDT_AlphaBlendValue->selectAll();
    dlg->EDT_AlphaBlendValue->setText(QStringLiteral("120"));
    EXPECT_EQ(preview->AlphaBlendValue(), 180);
    EXPECT_EQ(dlg->TB_AlphaBlendValue->value(), 180);
    EXPECT_EQ(dlg->EditedLook().AlphaBlendValue, 120);

    pressEnter(dlg->EDT_AlphaBlendValue);
    EXPECT_EQ(dlg->TB_AlphaBlendValue->value(), 120);
    EXPECT_EQ(preview->AlphaBlendValue(), 120);
    EXPECT_NEAR(dlg->FRM_TAB->windowOpacity(), 120 / 255.0, 0.01);

    dlg->TB_AlphaBlendValue->setValue(255);
    EXPECT_EQ(dlg->EDT_AlphaBlendValue->text(), "255");
    EXPECT_EQ(preview->AlphaBlendValue(), 255);
    EXPECT_DOUBLE_EQ(dlg->FRM_TAB->windowOpacity(), 1.0);
}

TEST_F(SettingDialogTest, FormatsWeekStartShadowAndStartMonthReachThePreview) {
    showDialog();
    dlg->EDT_FormatYM->setText(QStringLiteral("yyyy-mm"));
    pressEnter(dlg->EDT_FormatYM);
    EXPECT_EQ(dlg->CALSetting->FormatYM(), "yyyy-mm");

    // A tab format that cannot be applied shows the error text in the preview tab and is
    // still handed back.
    // (A format whose text would be longer than any caption.)
    const QString tooLong(1100, u'x');
    dlg->EDT_FormatTAG->setText(tooLong);
    pressEnter(dlg->EDT_FormatTAG);
    EXPECT_EQ(tabCaption(), "Orvane - 書式エラー");
    EXPECT_EQ(dlg->EditedLook().FormatTAG, tooLong);
    dlg->EDT_FormatTAG->setText(QStringLiteral("yyyy"));
    pressEnter(dlg->EDT_FormatTAG);
    EXPECT_EQ(tabCaption(), QStringLiteral("Orvane - %1").arg(QDate::currentDate().year()));

    // Week start: the preview's columns follow at once.
    const QImage before = preview->Frame_CAL->grab().toImage();
    dlg->CBO_StartDay->setCurrentIndex(0);
    Q_EMIT dlg->CBO_StartDay->activated(0);
    EXPECT_EQ(dlg->CALSetting->StartDay(), 0);
    EXPECT_NE(preview->Frame_CAL->grab().toImage(), before);

    dlg->CB_Shadow->click();
    EXPECT_FALSE(dlg->CALSetting->Shadow());

    // The start month is kept for OK; the preview stays on January.
    const TDateTime ym = preview->Frame_CAL->YM();
    dlg->CBO_StartMonth->setCurrentIndex(3);
    Q_EMIT dlg->CBO_StartMonth->activated(3);
    EXPECT_EQ(dlg->CALSetting->StartMonth(), 3);
    EXPECT_EQ(preview->Frame_CAL->YM(), ym);
    EXPECT_EQ(dlg->EditedLook().StartMonth, 3);
}

TEST_F(SettingDialogTest, ColourButtonsOpenWithTheirColourAndSetTheirTarget) {
    showDialog();
    struct Case {
        TQenButton* button;
        std::function<TColor()> value;
    };
    TCALSetting& s = *dlg->CALSetting;
    const Case cases[] = {
        {dlg->BTN_ColorSun, [&] { return s.ColorSun(); }},
        {dlg->BTN_ColorSat, [&] { return s.ColorSat(); }},
        {dlg->BTN_ColorYM, [&] { return s.FontYM().Color; }},
        {dlg->BTN_ColorTODAY, [&] { return s.FontTODAY().Color; }},
        {dlg->BTN_ColorHoliday, [&] { return s.ColorHoliday(); }},
        {dlg->BTN_ColorShadow, [&] { return s.ColorShadow(); }},
        {dlg->BTN_BACKGROUNDCOLOR, [&] { return preview->Color(); }},
    };
    TColor pick = 0x102030;
    for (const Case& c : cases) {
        const TColor old = c.value();
        c.button->click();
        EXPECT_EQ(dlg->CBO_COLOR->ActiveColor(), old) << c.button->objectName().toStdString();
        EXPECT_EQ(dlg->CBO_COLOR->Tag(), c.button->property("TabOrder").toInt());
        EXPECT_EQ(c.value(), old) << "opening the picker applies nothing";
        dlg->CBO_COLOR->SetActiveColor(pick);
        EXPECT_EQ(c.value(), pick) << c.button->objectName().toStdString();
        pick += 0x010101;
    }
    // The background also gives the preview's status line its contrasting colour and the
    // preview tab its colour.
    EXPECT_EQ(preview->LBL_STATUS->Font().Color, QenCommon().GetNotColor(preview->Color()));

    // "月金" opens with Monday's colour and sets Monday to Friday.
    s.SetColorMon(0x000011);
    s.SetColorFri(0x000022);
    const TColor sun = s.ColorSun();
    const TColor sat = s.ColorSat();
    dlg->BTN_ColorElse->click();
    EXPECT_EQ(dlg->CBO_COLOR->ActiveColor(), 0x000011u);
    dlg->CBO_COLOR->SetActiveColor(0x00AA00);
    for (int d = 1; d <= 5; ++d) {
        EXPECT_EQ(s.WeekdayColor(d), 0x00AA00u) << d;
    }
    EXPECT_EQ(s.ColorSun(), sun);
    EXPECT_EQ(s.ColorSat(), sat);
    EXPECT_EQ(dlg->EditedLook().ColorThu, 0x00AA00u);
}

TEST_F(SettingDialogTest, FontButtonsKeepTheDaySizeForTheCellFonts) {
    showDialog();
    int shownLimit = -1;
    dlg->FontDialogExecute = [&](TFont& f, int limit) {
        shownLimit = limit;
        f.Name = QStringLiteral("IPAGothic");
        f.setSize(30); // what a dialog without size limits may return
        return true;
    };
    const int daySize = std::abs(dlg->CALSetting->FontDAY().Size());
    dlg->BTN_FontWEEK->click();
    EXPECT_EQ(shownLimit, daySize);
    EXPECT_EQ(dlg->CALSetting->FontWEEK().Name, "IPAGothic");
    EXPECT_EQ(dlg->EditedLook().FontWEEK.Name, "IPAGothic");

    dlg->BTN_FontTAG->click();
    EXPECT_EQ(shownLimit, 0);
    EXPECT_EQ(dlg->V_FontTAG.Name, "IPAGothic");
    EXPECT_EQ(dlg->V_FontTAG.Size(), 30);
    EXPECT_EQ(dlg->FRM_TAB->LBL_TAB->Font().Name, "IPAGothic");

    dlg->BTN_FontYM->click();
    EXPECT_EQ(shownLimit, 0);
    EXPECT_EQ(dlg->CALSetting->FontYM().Name, "IPAGothic");

    // Cancelled: nothing changes.
    dlg->FontDialogExecute = [](TFont& f, int) {
        f.Name = QStringLiteral("Other");
        return false;
    };
    dlg->BTN_FontDAY->click();
    EXPECT_NE(dlg->CALSetting->FontDAY().Name, "Other");
}

TEST_F(SettingDialogTest, DoubleClickOnAPreviewDayMovesItsToday) {
    const int year = QDate::currentDate().year();
    dlg->CALSetting->DoDayDblClick(preview->Frame_CAL, EncodeDate(year, 1, 20));
    EXPECT_EQ(toQDate(preview->Frame_CAL->Today()), QDate(year, 1, 20));
}

TEST_F(SettingDialogTest, HotKeyBoxTakesOneKeyWithModifiers) {
    showDialog();
    dlg->HotKey->setFocus();
    keyClick(dlg->HotKey, Qt::Key_Q, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(dlg->HotKey->text(), "Shift+Ctrl+Q");
    EXPECT_EQ(dlg->EditedLook().HotKey, "Shift+Ctrl+Q");
    keyClick(dlg->HotKey, Qt::Key_F5, Qt::AltModifier);
    EXPECT_EQ(dlg->HotKey->HotKey(), TextToShortCut("Alt+F5"));
    keyClick(dlg->HotKey, Qt::Key_Backspace);
    EXPECT_EQ(dlg->HotKey->HotKey(), scNone);
    EXPECT_TRUE(dlg->HotKey->text().isEmpty());
}

} // namespace
