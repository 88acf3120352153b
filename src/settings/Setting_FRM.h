#pragma once
// The settings dialog: months, start month, opacity, week start, hot key, the two formats, the
// six fonts and the thirteen colours. Every change goes to the dialog's own calendar settings
// (which drive the preview's one month frame) and to its own copies of the tab's font and
// format, shown at once on the preview and a preview tab; nothing reaches the calendar until the
// caller takes EditedLook after OK.
#include "platform/DateTime.h"
#include "platform/Font.h"
#include "storage/CalendarLook.h"

#include <QDialog>
#include <QList>
#include <QString>

#include <functional>

class QCheckBox;
class QComboBox;
class QSlider;
class QWidget;
class IdleScheduler;
class TCALSetting;
class TColorPickCombo;
class TFRM_SETTINGCAL;
class TFRM_TAB;
class THotKey;
class TQenButton;
class TQenEdit;
class TQenHighDPI;
class TQenLabel;
class TUpDown;

class TFRM_SETTING : public QDialog {
    Q_OBJECT
public:
    // preview: the preview window, created before the dialog and freed after it; mainWindow:
    // where the preview tab reports the pointer entering and leaving it.
    TFRM_SETTING(TFRM_SETTINGCAL* preview, QWidget* mainWindow);
    ~TFRM_SETTING() override;

    QString V_FormatTAG;
    TFont V_FontTAG;
    TCALSetting* CALSetting = nullptr;

    // Upper panel.
    QWidget* Panel5 = nullptr;
    TQenEdit* EDT_Months = nullptr;
    TUpDown* UD_Months = nullptr;
    QComboBox* CBO_StartMonth = nullptr;
    TQenEdit* EDT_AlphaBlendValue = nullptr;
    QSlider* TB_AlphaBlendValue = nullptr;
    TQenEdit* EDT_FormatYM = nullptr;
    QComboBox* CBO_StartDay = nullptr;
    THotKey* HotKey = nullptr;
    TQenEdit* EDT_FormatTAG = nullptr;
    TQenButton* BTN_OK = nullptr;
    TQenButton* BTN_CANCEL = nullptr;
    // Font row.
    QWidget* Panel1 = nullptr;
    TQenButton* BTN_FontYM = nullptr;
    TQenButton* BTN_FontWEEK = nullptr;
    TQenButton* BTN_FontDAY = nullptr;
    TQenButton* BTN_FontTODAY = nullptr;
    TQenButton* BTN_FontHoliday = nullptr;
    QCheckBox* CB_Shadow = nullptr;
    TQenButton* BTN_FontTAG = nullptr;
    // Colour row, in keyboard order (the index is the button's place in that order).
    QWidget* Panel3 = nullptr;
    TQenButton* BTN_BACKGROUNDCOLOR = nullptr;
    TQenButton* BTN_ColorYM = nullptr;
    TQenButton* BTN_ColorSun = nullptr;
    TQenButton* BTN_ColorMon = nullptr;
    TQenButton* BTN_ColorTue = nullptr;
    TQenButton* BTN_ColorWed = nullptr;
    TQenButton* BTN_ColorThu = nullptr;
    TQenButton* BTN_ColorFri = nullptr;
    TQenButton* BTN_ColorSat = nullptr;
    TQenButton* BTN_ColorElse = nullptr;
    TQenButton* BTN_ColorTODAY = nullptr;
    TQenButton* BTN_ColorHoliday = nullptr;
    TQenButton* BTN_ColorShadow = nullptr;
    TColorPickCombo* CBO_COLOR = nullptr;
    TQenHighDPI* QenHighDPI = nullptr;
    IdleScheduler* ApplicationEvents = nullptr;

    TFRM_SETTINGCAL* FRM_SETTINGCAL = nullptr;
    TFRM_TAB* FRM_TAB = nullptr; // the preview tab

    // Runs the font dialog on font; limitSize > 0 fixes the size in points (the dialog offers
    // no other). Returns false when cancelled. Replaceable, so that tests need no modal dialog.
    std::function<bool(TFont& font, int limitSize)> FontDialogExecute;
    // Called once, at the first idle pass after the dialog, the preview and the preview tab were
    // shown (they are on the screen then).
    std::function<void()> OnShown;

    // Fills the controls, the preview and the preview tab from the calendar's current looks.
    void LoadFrom(const CalendarLook& look);
    // The looks as the dialog has them: the controls' values (the month count and opacity from
    // their edits, typed with or without Enter), the preview's colours and fonts and the tab's
    // font and format. Values the dialog does not edit stay as loaded.
    CalendarLook EditedLook() const;

    // Handlers.
    void FormResize();
    void RefreshPreviewTab();
    void ApplicationEventsIdle();
    void EDT_AlphaBlendValueEnterKey();
    void TB_AlphaBlendValueChange();
    void EDT_FormatYMEnterKey();
    void EDT_FormatTAGEnterKey();
    void CB_ShadowClick();
    void CBO_StartDayClick();
    void CBO_StartMonthClick();
    void BTN_FontYMClick(QObject* Sender);
    void BTN_BACKGROUNDCOLORClick(QObject* Sender);
    void CBO_COLORChanged();
    void PreviewDayDblClick(TDateTime AtDate);

    // The colour buttons in keyboard order.
    const QList<TQenButton*>& ColorButtons() const { return FColorButtons; }

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    // While it lives, the preview's frame is out of CALSetting's list (changes of the settings
    // do not lay it out); put back, it is laid out once by the caller's Changed.
    struct QuietPreview {
        explicit QuietPreview(TFRM_SETTING& d);
        ~QuietPreview();
        TFRM_SETTING& dialog;
    };
    void createUpperPanel();
    void createFontRow();
    void createColorRow();
    void setKeyboardOrder();
    void FormCreate();
    void FormShow();
    // Puts the preview below the dialog and the preview tab at the preview's right.
    void placeCompanions();
    void setPreviewAlpha(int value);
    void watchDpi();
    // Marks a re-scaling for the idle pass when the monitor under the dialog has another density
    // than the dialog was laid out for.
    void checkDpi();
    QString applicationTitle() const;

    QWidget* FMainWindow = nullptr;
    CalendarLook FLoaded;
    QList<TQenButton*> FColorButtons;
    bool FShown = false;
    // What the preview tab was last laid out for: its size changes only with these.
    TFont FTabLaidOutFont;
    QString FTabLaidOutFormat;
    bool FTabLaidOut = false;
};
