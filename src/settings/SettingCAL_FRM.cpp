/*
 * Builds a small always-on-top window that stacks a status line above a month frame and fits
 * itself around them. A resize event runs FormResize, which restyles the status line from the
 * background and the weekday font, takes the width from the frame and hands over to fitToContent
 * for the placing. Both resize the window themselves, so they share FInResize to stop the
 * resulting events from starting the work again.
 */
#include "settings/SettingCAL_FRM.h"

#include "calendar/CALSetting.h"
#include "calendar/Frame_CAL.h"
#include "platform/Font.h"
#include "widgets/QenCommon.h"
#include "widgets/QenLabel.h"

#include <QPalette>

#include <algorithm>
#include <cstdlib>

namespace {

TFont formFont() {
    TFont f;
    f.Name = QStringLiteral("ＭＳ Ｐゴシック");
    f.Height = -12;
    f.Charset = SHIFTJIS_CHARSET;
    return f;
}

} // namespace

TFRM_SETTINGCAL::TFRM_SETTINGCAL(QWidget* AOwner)
    : QWidget(AOwner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("FRM_SETTINGCAL"));
    setWindowTitle(QStringLiteral("画面イメージ - Orvane"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Closing this window must not count as closing the program's last one.
    setAttribute(Qt::WA_QuitOnClose, false);
    setAutoFillBackground(true);
    setFont(formFont().toQFont());
    resize(314, 237);

    // The status line stands across the whole top (see fitToContent), its text centred: it is
    // never sized to its text.
    LBL_STATUS = new TQenLabel(this, TQenLabel::FixedSize);
    LBL_STATUS->setObjectName(QStringLiteral("LBL_STATUS"));
    LBL_STATUS->setGeometry(0, 0, 59, 20);
    LBL_STATUS->SetAlignment(taCenter);
    LBL_STATUS->SetColor(clWindow);
    LBL_STATUS->SetTransparent(true);
    LBL_STATUS->SetTopMargins(4);
    LBL_STATUS->SetBottomMargins(4);
    LBL_STATUS->SetFont(formFont());
    LBL_STATUS->SetCaption(QStringLiteral("メッセージ..."));

    Frame_CAL = new TFrame_CAL(this);
    Frame_CAL->setObjectName(QStringLiteral("Frame_CAL"));
    Frame_CAL->setGeometry(0, 20, 296, 195);
    TFont frameFont;
    frameFont.Name = QStringLiteral("Tahoma");
    frameFont.Height = -11;
    Frame_CAL->setFont(frameFont.toQFont());

    SetColor(clBtnFace);
}

TFRM_SETTINGCAL::~TFRM_SETTINGCAL() = default;

// Only the background changes here; the status text gets its matching colour at the next
// FormResize.
void TFRM_SETTINGCAL::SetColor(TColor c) {
    FColor = c;
    QPalette pal = palette();
    pal.setColor(QPalette::Window, toQColor(c));
    setPalette(pal);
    update();
}

void TFRM_SETTINGCAL::SetAlphaBlend(bool on, int value) {
    FAlphaBlend = on;
    FAlphaBlendValue = value;
    // Qt takes opacity from 0 to 1: 200 gives about 0.78. Switched off, the window is opaque but
    // the value is kept.
    setWindowOpacity(on ? value / 255.0 : 1.0);
}

void TFRM_SETTINGCAL::SetAutoSize(bool on) {
    FAutoSize = on;
    if (on) {
        fitToContent();
    }
}

void TFRM_SETTINGCAL::FormResize() {
    if (!Frame_CAL || FInResize) {
        return;
    }
    FInResize = true;
    TFont f = LBL_STATUS->Font();
    f.Color = QenCommon().GetNotColor(FColor);
    // Without a settings object the line keeps its font height.
    if (Frame_CAL->CALSetting()) {
        f.Height = Frame_CAL->CALSetting()->FontWEEK().Height;
    }
    LBL_STATUS->SetFont(f);
    // On a visible window this re-enters resizeEvent at once, where FInResize ends the nested run.
    // The width must be set before fitToContent, which stretches the status line to it.
    resize(Frame_CAL->width() + 4, height());
    fitToContent();
    FInResize = false;
}

void TFRM_SETTINGCAL::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    FormResize();
}

void TFRM_SETTINGCAL::fitToContent() {
    // The status line stands across the top; the frame follows directly below it.
    const int statusHeight =
        std::max(20, std::abs(LBL_STATUS->Font().Height) + LBL_STATUS->TopMargins() + LBL_STATUS->BottomMargins());
    // Font heights are negative here, hence the abs above: -12 with margins of 4 and 4 gives 20,
    // -16 gives 24.
    LBL_STATUS->setGeometry(0, 0, width(), statusHeight);
    Frame_CAL->move(0, statusHeight);
    if (FAutoSize) {
        // The old value is restored rather than cleared, since FormResize may be the caller and
        // still hold the guard.
        const bool was = FInResize;
        FInResize = true;
        // A frame of 296 by 195 under a 20 px line gives a window of 300 by 217.
        resize(Frame_CAL->width() + 4, statusHeight + Frame_CAL->height() + 2);
        // The width may just have changed, and the guarded event did not stretch the line.
        LBL_STATUS->setGeometry(0, 0, width(), statusHeight);
        FInResize = was;
    }
}
