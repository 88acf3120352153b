// The main window's side of the settings dialog: opening it with its preview, and taking over
// what it edited when it is confirmed.
#include "edge/Orvane_FRM.h"

#include "calendar/CALSetting.h"
#include "calendar/CustomFrame_CAL.h"
#include "edge/TAB_FRM.h"
#include "platform/ShortCut.h"
#include "settings/SettingCAL_FRM.h"
#include "settings/Setting_FRM.h"
#include "settings/SettingsApply.h"
#include "widgets/Hkhotkey.h"
#include "widgets/QenButton.h"
#include "widgets/QenLabel.h"
#include "widgets/UserMessage.h"
#include "widgets/vyrLabel.h"

#include <QAction>
#include <QScreen>

#include <exception>
#include <memory>

void TFRM_ORVANE::MNU_SETTINGClick() {
    if (FRM_SETTING) {
        return; // modal: one at a time
    }
    // The calendar goes back behind its edge while the dialog is open, even when auto-hide is
    // off; the item is put back afterwards. The slide starts once the dialog is on the screen:
    // its frames would otherwise hold up the dialog's first paint.
    const bool checkedForDialog = !MNU_SLIDE->isChecked();
    if (checkedForDialog) {
        MNU_SLIDE->setChecked(true);
    }

    std::unique_ptr<TFRM_SETTINGCAL> preview;
    std::unique_ptr<TFRM_SETTING> dialog;
    QString failure;
    try {
        preview = std::make_unique<TFRM_SETTINGCAL>();
        dialog = std::make_unique<TFRM_SETTING>(preview.get(), this);
        FRM_SETTING = dialog.get();
        dialog->OnShown = [this] { ApplicationEventsDeactivate(); };
        centreOnSelectedMonitor(dialog.get());
        dialog->LoadFrom(CurrentLook());
        if (dialog->exec() == QDialog::Accepted) {
            ApplySettingsDialog(*dialog);
        }
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    // Whatever happened: the dialog and the preview go, auto-hide is restored and the calendar
    // comes out and is held.
    FRM_SETTING = nullptr;
    dialog.reset();
    preview.reset();
    if (checkedForDialog) {
        MNU_SLIDE->setChecked(false);
    }
    activateWindow();
    FMouseDown = true;
    ApplicationEventsActivate();
    if (!failure.isEmpty()) {
        showErrorBox(this, failure);
    }
}

void TFRM_ORVANE::centreOnSelectedMonitor(QWidget* dialog) const {
    QScreen* s = SelectedMonitor();
    if (!s) {
        return;
    }
    const QRect monitor = s->geometry();
    const QRect work = s->availableGeometry();
    dialog->move(work.left() + (monitor.width() - dialog->width()) / 2,
                 work.top() + (monitor.height() - dialog->height()) / 2);
}

void TFRM_ORVANE::ApplySettingsDialog(const TFRM_SETTING& dialog) {
    const CalendarLook before = CurrentLook();
    const SettingsApplyPlan plan = PlanSettingsApply(before, dialog.EditedLook(), Tag);
    const CalendarLook& look = plan.look;
    FLook = look;

    // Opacity (typed with or without Enter), then the calendar's looks and months.
    setWindowOpacity(look.AlphaBlend() ? look.AlphaBlendValue / 255.0 : 1.0);
    look.applyTo(*CALSetting);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, toQColor(look.Color));
    setPalette(pal);
    // The cell fonts take the cell's height first (the window's layout measures the month titles
    // with it); the months themselves are laid out once, by that layout.
    CALSetting->FitFontsToCell();

    // A changed month count made new frames: they join the calendar panel, and the window is
    // laid out for them, every month with it.
    for (TCustomFrame_CAL* f : CALSetting->Frame_CAL()) {
        if (f->parentWidget() != PNL_CAL) {
            f->setParent(PNL_CAL);
            f->show();
        }
    }
    ApplyCalendarLayout();

    TFont statusFont = LBL_STATUS->Font();
    statusFont.Color = plan.barText;
    LBL_STATUS->SetFont(statusFont);
    for (TQenButton* b : {BTN_YEAR_LAST, BTN_PAGE_LAST, BTN_MONTH_LAST, BTN_MONTH_NEXT, BTN_PAGE_NEXT, BTN_YEAR_NEXT}) {
        TFont f = b->Fonts().Font();
        f.Color = plan.barText;
        b->Fonts().SetFont(f);
        TFont m = b->Fonts().MouseInFont();
        m.Color = plan.barText;
        b->Fonts().SetMouseInFont(m);
    }
    BTN_PAGE_LAST->setProperty("Hint", plan.pageLastHint);
    BTN_PAGE_NEXT->setProperty("Hint", plan.pageNextHint);
    PNL_CAL->update();

    FRM_TAB->SetAlphaBlend(look.AlphaBlend(), look.AlphaBlendValue);
    FRM_TAB->SetColor(look.Color);

    // The hot key is released and asked for again before the settings are written, and the answer
    // is read after: the display server answers while the file is written.
    std::function<bool()> hotKeyAdded;
    if (plan.reRegisterHotKey) {
        HookHotKey->Delete(0);
        if (plan.hotKey != scNone) {
            hotKeyAdded = HookHotKey->AddLater(0, plan.hotKey);
        }
    }

    // One write of the whole looks. A refused write is reported once the calendar shows the new
    // looks; they stay in use for this run.
    QString saveFailure;
    try {
        lookToStore().save(*FSettings);
    } catch (const std::exception& e) {
        saveFailure = QString::fromUtf8(e.what());
    }

    // The tab is measured again only for a new font or caption format: measured anew with the
    // same ones it would keep its size, and while its clock runs it keeps it anyway.
    if (!(FRM_TAB->LBL_TAB->Font() == look.FontTAG) || look.FormatTAG != before.FormatTAG) {
        FRM_TAB->LBL_TAB->SetFont(look.FontTAG);
        setTabCaption();
        FRM_TAB->SetMode(FEdge);
    }
    AttachTab();
    ClampTabToWindow();

    QString hotKeyFailure;
    if (hotKeyAdded && !hotKeyAdded()) {
        hotKeyFailure =
            QStringLiteral("ホットキー「%1」は他のプログラムが使用中のため登録できませんでした。").arg(look.HotKey);
    }
    if (!saveFailure.isEmpty()) {
        showErrorBox(this, saveFailure);
    }
    if (!hotKeyFailure.isEmpty()) {
        showErrorBox(this, hotKeyFailure);
    }
}
