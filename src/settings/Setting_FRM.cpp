#include "settings/Setting_FRM.h"

#include "calendar/CALSetting.h"
#include "calendar/Frame_CAL.h"
#include "edge/IdleScheduler.h"
#include "edge/TAB_FRM.h"
#include "platform/DateTime.h"
#include "platform/FormatDateTime.h"
#include "platform/ShortCut.h"
#include "settings/SettingCAL_FRM.h"
#include "widgets/HotKeyEdit.h"
#include "widgets/JmColorPicker.h"
#include "widgets/QenButton.h"
#include "widgets/QenCommon.h"
#include "widgets/QenEdit.h"
#include "widgets/QenHighDPI.h"
#include "widgets/QenLabel.h"
#include "widgets/UpDown.h"
#include "widgets/vyrLabel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QSlider>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace {

TFont formFont(int height = -12) {
    TFont f;
    f.Name = QStringLiteral("ＭＳ Ｐゴシック");
    f.Height = height;
    f.Charset = SHIFTJIS_CHARSET;
    f.Color = clWindowText;
    return f;
}

// Rounds to the nearest integer, halves to even.
int roundEven(double v) {
    return static_cast<int>(std::nearbyint(v));
}

TQenLabel* addLabel(QWidget* parent, const QString& caption, int left, int top, int fontHeight = -12) {
    auto* l = new TQenLabel(parent);
    l->SetFont(formFont(fontHeight));
    l->SetTransparent(true);
    l->SetAutoSize(true);
    l->SetCaption(caption);
    l->move(left, top);
    return l;
}

TQenButton* addButton(QWidget* parent, const char* name, const QString& caption, QRect r) {
    auto* b = new TQenButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->SetCaption(caption);
    b->setGeometry(r);
    b->Colors().SetColor(clBtnFace);
    b->Colors().SetMouseInColor(clBtnFace);
    b->SetShowFocus(true);
    const TFont font = formFont();
    b->Fonts().SetFont(font);
    b->Fonts().SetFocusFont(font);
    b->Fonts().SetMouseInFont(font);
    b->setAutoDefault(false);
    return b;
}

TQenEdit* addEdit(QWidget* parent, const char* name, QRect r) {
    auto* e = new TQenEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setGeometry(r);
    e->SetFont(formFont());
    e->SetErrColor(clRed);
    TFont err = formFont();
    err.Color = clWhite;
    e->SetErrFont(err);
    e->SetGoNextOnEnterKey(true);
    e->SetShowMsg(true);
    e->SetZeroDisplay(true);
    return e;
}

void makeNumeric(TQenEdit* e, int maxLength, int minValue, int maxValue, const QString& text) {
    e->SetAlignment(Qt::AlignHCenter);
    e->EditOption().EditStyle = esNumeric;
    e->EditOption().Length.MaxLength = maxLength;
    e->setMaxLength(maxLength);
    e->SetMinValue(QString::number(minValue));
    e->SetMaxValue(QString::number(maxValue));
    e->SetText(text);
}

// The number in a numeric edit as typed: the text when it reads as a number (a value typed
// without Enter counts), else the last validated value.
int editNumber(const TQenEdit* e) {
    bool ok = false;
    const int v = e->text().trimmed().remove(QLatin1Char(',')).toInt(&ok);
    return ok ? v : e->Value().toInt();
}

// The platform's font dialog. The weekday, day, today and holiday fonts keep the day font's
// size: the dialog cannot restrict its size list, so the size is put back afterwards.
bool runFontDialog(QWidget* parent, TFont& font, int limitSize) {
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, font.toQFont(), parent);
    if (!ok) {
        return false;
    }
    font.Name = chosen.family();
    int style = 0;
    style |= chosen.bold() ? fsBold : 0;
    style |= chosen.italic() ? fsItalic : 0;
    style |= chosen.underline() ? fsUnderline : 0;
    style |= chosen.strikeOut() ? fsStrikeOut : 0;
    font.Style = style;
    if (limitSize > 0) {
        font.setSize(limitSize);
    } else if (chosen.pixelSize() > 0) {
        font.Height = -chosen.pixelSize();
    } else if (chosen.pointSize() > 0) {
        font.setSize(chosen.pointSize());
    }
    return true;
}

} // namespace

TFRM_SETTING::TFRM_SETTING(TFRM_SETTINGCAL* preview, QWidget* mainWindow)
    // A window of its own (not a tool window), so that it has a taskbar entry; modal for the
    // whole application.
    : QDialog(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      FRM_SETTINGCAL(preview), FMainWindow(mainWindow) {
    setObjectName(QStringLiteral("FRM_SETTING"));
    setWindowTitle(QStringLiteral("カレンダー設定 - Orvane"));
    setWindowModality(Qt::ApplicationModal);
    // The calendar and its tab are tool windows, which do not keep the program running: closing
    // the dialog must not count as closing the program's last window.
    setAttribute(Qt::WA_QuitOnClose, false);
    setFixedSize(465, 179);
    setFont(formFont().toQFont());
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, toQColor(clBtnFace));
    setPalette(pal);

    createUpperPanel();
    createFontRow();
    createColorRow();
    setKeyboardOrder();

    QenHighDPI = new TQenHighDPI(this);
    QenHighDPI->setObjectName(QStringLiteral("QenHighDPI"));
    ApplicationEvents = new IdleScheduler(this);
    connect(ApplicationEvents, &IdleScheduler::idle, this, &TFRM_SETTING::ApplicationEventsIdle);
    FontDialogExecute = [this](TFont& f, int limit) { return runFontDialog(this, f, limit); };

    FormCreate();
}

TFRM_SETTING::~TFRM_SETTING() {
    // FormDestroy: the preview's frame belongs to the preview window; it leaves the list before
    // the settings object frees what the list holds.
    if (CALSetting) {
        CALSetting->Frame_CAL().removeAll(FRM_SETTINGCAL ? FRM_SETTINGCAL->Frame_CAL : nullptr);
        delete CALSetting;
        CALSetting = nullptr;
    }
    delete FRM_TAB;
    FRM_TAB = nullptr;
}

void TFRM_SETTING::createUpperPanel() {
    Panel5 = new QWidget(this);
    Panel5->setObjectName(QStringLiteral("Panel5"));
    Panel5->setGeometry(0, 0, 465, 115);

    addLabel(Panel5, QStringLiteral("月数"), 6, 6);
    EDT_Months = addEdit(Panel5, "EDT_Months", QRect(80, 2, 29, 20));
    makeNumeric(EDT_Months, 2, 1, 24, QStringLiteral("12"));
    UD_Months = new TUpDown(Panel5);
    UD_Months->setObjectName(QStringLiteral("UD_Months"));
    UD_Months->setGeometry(109, 2, 15, 20);
    UD_Months->SetMin(1);
    UD_Months->SetMax(24);
    UD_Months->SetAssociate(EDT_Months);
    UD_Months->SetPosition(12);

    addLabel(Panel5, QStringLiteral("開始月"), 140, 6);
    CBO_StartMonth = new QComboBox(Panel5);
    CBO_StartMonth->setObjectName(QStringLiteral("CBO_StartMonth"));
    CBO_StartMonth->setGeometry(186, 2, 147, 20);
    CBO_StartMonth->setMaxVisibleItems(15);
    CBO_StartMonth->addItem(QStringLiteral("自動(当日を中心)"), 0);
    CBO_StartMonth->addItem(QStringLiteral("当月"), 1);
    for (int i = 1; i <= 11; ++i) {
        CBO_StartMonth->addItem(QStringLiteral("%1ヶ月前").arg(i), i + 1);
    }
    for (int m = 1; m <= 12; ++m) {
        CBO_StartMonth->addItem(QStringLiteral("%1月固定").arg(m), m + 12);
    }
    connect(CBO_StartMonth, &QComboBox::activated, this, [this] { CBO_StartMonthClick(); });

    addLabel(Panel5, QStringLiteral("透過の程度"), 6, 28);
    EDT_AlphaBlendValue = addEdit(Panel5, "EDT_AlphaBlendValue", QRect(80, 24, 35, 20));
    makeNumeric(EDT_AlphaBlendValue, 3, 0, 255, QStringLiteral("200"));
    EDT_AlphaBlendValue->OnEnterKey = [this](TQenEdit*) { EDT_AlphaBlendValueEnterKey(); };
    addLabel(Panel5, QStringLiteral("透過"), 130, 30, -11);
    TB_AlphaBlendValue = new QSlider(Qt::Horizontal, Panel5);
    TB_AlphaBlendValue->setObjectName(QStringLiteral("TB_AlphaBlendValue"));
    TB_AlphaBlendValue->setGeometry(152, 24, 150, 21);
    TB_AlphaBlendValue->setRange(0, 255);
    TB_AlphaBlendValue->setPageStep(20);
    TB_AlphaBlendValue->setTickInterval(10);
    TB_AlphaBlendValue->setTickPosition(QSlider::TicksBelow);
    TB_AlphaBlendValue->setFocusPolicy(Qt::NoFocus); // no tab stop
    TB_AlphaBlendValue->setValue(200);
    connect(TB_AlphaBlendValue, &QSlider::valueChanged, this, [this] { TB_AlphaBlendValueChange(); });
    addLabel(Panel5, QStringLiteral("不透過"), 302, 30, -11);

    addLabel(Panel5, QStringLiteral("年月書式"), 6, 50);
    EDT_FormatYM = addEdit(Panel5, "EDT_FormatYM", QRect(80, 46, 161, 20));
    EDT_FormatYM->SetText(QStringLiteral("yyyy/mm(ge)"));
    EDT_FormatYM->OnEnterKey = [this](TQenEdit*) { EDT_FormatYMEnterKey(); };
    EDT_FormatYM->OnChangeAtExit = [this](TQenEdit*) { EDT_FormatYMEnterKey(); };

    addLabel(Panel5, QStringLiteral("週の始まり"), 6, 72);
    CBO_StartDay = new QComboBox(Panel5);
    CBO_StartDay->setObjectName(QStringLiteral("CBO_StartDay"));
    CBO_StartDay->setGeometry(80, 68, 43, 20);
    const QStringList days{QStringLiteral("日"), QStringLiteral("月"), QStringLiteral("火"), QStringLiteral("水"),
                           QStringLiteral("木"), QStringLiteral("金"), QStringLiteral("土")};
    for (int i = 0; i < days.size(); ++i) {
        CBO_StartDay->addItem(days[i], i);
    }
    connect(CBO_StartDay, &QComboBox::activated, this, [this] { CBO_StartDayClick(); });

    addLabel(Panel5, QStringLiteral("Activeホットキー"), 140, 72);
    HotKey = new THotKey(Panel5);
    HotKey->setObjectName(QStringLiteral("HotKey"));
    HotKey->setGeometry(232, 68, 103, 18);

    addLabel(Panel5, QStringLiteral("タグ日時書式"), 6, 94);
    EDT_FormatTAG = addEdit(Panel5, "EDT_FormatTAG", QRect(80, 90, 255, 20));
    EDT_FormatTAG->SetText(QStringLiteral("(ge)yyyy/mm/dd(ddd) hh:nn:ss"));
    EDT_FormatTAG->OnEnterKey = [this](TQenEdit*) { EDT_FormatTAGEnterKey(); };
    EDT_FormatTAG->OnChangeAtExit = [this](TQenEdit*) { EDT_FormatTAGEnterKey(); };

    BTN_OK = addButton(Panel5, "BTN_OK", QStringLiteral("OK"), QRect(376, 8, 75, 25));
    BTN_OK->setDefault(true);
    connect(BTN_OK, &QPushButton::clicked, this, &QDialog::accept);
    BTN_CANCEL = addButton(Panel5, "BTN_CANCEL", QStringLiteral("キャンセル"), QRect(376, 36, 75, 25));
    connect(BTN_CANCEL, &QPushButton::clicked, this, &QDialog::reject); // Esc rejects as well
}

void TFRM_SETTING::createFontRow() {
    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(0, 115, 465, 32);
    addLabel(Panel1, QStringLiteral("フォント"), 8, 10);
    BTN_FontYM = addButton(Panel1, "BTN_FontYM", QStringLiteral("年月"), QRect(56, 6, 55, 21));
    BTN_FontWEEK = addButton(Panel1, "BTN_FontWEEK", QStringLiteral("曜日"), QRect(110, 6, 55, 21));
    BTN_FontDAY = addButton(Panel1, "BTN_FontDAY", QStringLiteral("日付"), QRect(164, 6, 55, 21));
    BTN_FontTODAY = addButton(Panel1, "BTN_FontTODAY", QStringLiteral("当日"), QRect(218, 6, 55, 21));
    BTN_FontHoliday = addButton(Panel1, "BTN_FontHoliday", QStringLiteral("祝日"), QRect(272, 6, 55, 21));
    BTN_FontTAG = addButton(Panel1, "BTN_FontTAG", QStringLiteral("タグ"), QRect(402, 6, 55, 21));
    for (TQenButton* b : {BTN_FontYM, BTN_FontWEEK, BTN_FontDAY, BTN_FontTODAY, BTN_FontHoliday, BTN_FontTAG}) {
        connect(b, &QPushButton::clicked, this, [this, b] { BTN_FontYMClick(b); });
    }
    CB_Shadow = new QCheckBox(QStringLiteral("影付き"), Panel1);
    CB_Shadow->setObjectName(QStringLiteral("CB_Shadow"));
    CB_Shadow->setGeometry(340, 8, 67, 17);
    connect(CB_Shadow, &QCheckBox::clicked, this, [this] { CB_ShadowClick(); });
}

void TFRM_SETTING::createColorRow() {
    Panel3 = new QWidget(this);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    Panel3->setGeometry(0, 147, 465, 32);
    addLabel(Panel3, QStringLiteral("色"), 8, 10);
    struct Def {
        TQenButton** field;
        const char* name;
        const char* caption;
        int left;
        int width;
    };
    const Def defs[] = {
        {&BTN_BACKGROUNDCOLOR, "BTN_BACKGROUNDCOLOR", "背景", 56, 35},
        {&BTN_ColorYM, "BTN_ColorYM", "年月", 90, 35},
        {&BTN_ColorSun, "BTN_ColorSun", "日", 124, 25},
        {&BTN_ColorMon, "BTN_ColorMon", "月", 148, 25},
        {&BTN_ColorTue, "BTN_ColorTue", "火", 172, 25},
        {&BTN_ColorWed, "BTN_ColorWed", "水", 196, 25},
        {&BTN_ColorThu, "BTN_ColorThu", "木", 220, 25},
        {&BTN_ColorFri, "BTN_ColorFri", "金", 244, 25},
        {&BTN_ColorSat, "BTN_ColorSat", "土", 268, 25},
        {&BTN_ColorElse, "BTN_ColorElse", "月金", 292, 35},
        {&BTN_ColorTODAY, "BTN_ColorTODAY", "当日", 326, 35},
        {&BTN_ColorHoliday, "BTN_ColorHoliday", "祝日枠", 360, 45},
        {&BTN_ColorShadow, "BTN_ColorShadow", "影", 404, 25},
    };
    for (const Def& d : defs) {
        TQenButton* b = addButton(Panel3, d.name, QString::fromUtf8(d.caption), QRect(d.left, 6, d.width, 21));
        b->setProperty("TabOrder", int(FColorButtons.size()));
        *d.field = b;
        FColorButtons << b;
        connect(b, &QPushButton::clicked, this, [this, b] { BTN_BACKGROUNDCOLORClick(b); });
    }
    CBO_COLOR = new TColorPickCombo(Panel3);
    CBO_COLOR->setObjectName(QStringLiteral("CBO_COLOR"));
    CBO_COLOR->setGeometry(28, 6, 23, 20);
    CBO_COLOR->setVisible(false);
    CBO_COLOR->SetTag(-1);
    CBO_COLOR->SetActiveColor(clLime);
    CBO_COLOR->SetDropDnColor(clBtnFace);
    CBO_COLOR->SetOtherBtnCaption(QStringLiteral("&Other colors..."));
    CBO_COLOR->OnChanged = [this](TColorPickCombo*) { CBO_COLORChanged(); };
}

void TFRM_SETTING::setKeyboardOrder() {
    QList<QWidget*> order{EDT_Months,  UD_Months,     CBO_StartMonth,  EDT_AlphaBlendValue, EDT_FormatYM, CBO_StartDay,
                          HotKey,      EDT_FormatTAG, BTN_OK,          BTN_CANCEL,          BTN_FontYM,   BTN_FontWEEK,
                          BTN_FontDAY, BTN_FontTODAY, BTN_FontHoliday, CB_Shadow,           BTN_FontTAG};
    order += QList<QWidget*>(FColorButtons.begin(), FColorButtons.end());
    for (int i = 0; i + 1 < order.size(); ++i) {
        QWidget::setTabOrder(order[i], order[i + 1]);
    }
}

void TFRM_SETTING::FormCreate() {
    CALSetting = new TCALSetting(); // no factory: the preview's frame is the only one
    // The preview's cells are sized before its frame joins, which lays it out once.
    CALSetting->SetCellWidth(roundEven(CALSetting->CellWidth() * 1.3));
    CALSetting->SetCellHeight(roundEven(CALSetting->CellHeight() * 1.3));
    TFrame_CAL* frame = FRM_SETTINGCAL->Frame_CAL;
    frame->SetCALSetting(CALSetting);
    FRM_SETTINGCAL->hide();
    CALSetting->Frame_CAL().append(frame);
    const int year = toQDate(::Date()).year();
    frame->SetToday(EncodeDate(year, 1, 2));
    frame->SetYM(EncodeDate(year, 1, 1));
    CALSetting->SetOnDayDblClick([this](QObject*, TDateTime d) { PreviewDayDblClick(d); });

    FRM_TAB = new TFRM_TAB(this);
    FRM_TAB->setObjectName(QStringLiteral("FRM_TAB_PREVIEW"));
    FRM_TAB->SetMainWindow(FMainWindow);
    FRM_TAB->hide();
    FRM_TAB->move(0, 0);
    V_FontTAG = TFont();
}

void TFRM_SETTING::LoadFrom(const CalendarLook& look) {
    FLoaded = look;
    UD_Months->SetPosition(look.Months);
    // The up-down wrote its (clamped) position into the edit; the edit shows the stored number.
    const QString months = QString::number(look.Months);
    if (EDT_Months->text() != months) {
        EDT_Months->SetText(months);
    }
    CBO_StartMonth->setCurrentIndex(std::clamp(look.StartMonth, 0, CBO_StartMonth->count() - 1));
    EDT_AlphaBlendValue->SetText(QString::number(look.AlphaBlendValue));
    {
        const QSignalBlocker quiet(TB_AlphaBlendValue);
        TB_AlphaBlendValue->setValue(look.AlphaBlendValue);
    }
    FRM_SETTINGCAL->SetAlphaBlend(look.AlphaBlend(), look.AlphaBlendValue);
    EDT_FormatYM->SetText(look.FormatYM);
    CB_Shadow->setChecked(look.Shadow);
    CBO_StartDay->setCurrentIndex(std::clamp(look.StartDay, 0, 6));

    // Many values at once: the preview frame leaves the list meanwhile, so that it is laid out
    // once at the end instead of after every value.
    {
        const QuietPreview quiet(*this);
        CALSetting->SetColorSun(look.ColorSun);
        CALSetting->SetColorMon(look.ColorMon);
        CALSetting->SetColorTue(look.ColorTue);
        CALSetting->SetColorWed(look.ColorWed);
        CALSetting->SetColorThu(look.ColorThu);
        CALSetting->SetColorFri(look.ColorFri);
        CALSetting->SetColorSat(look.ColorSat);
        CALSetting->SetColorHoliday(look.ColorHoliday);
        CALSetting->SetColorShadow(look.ColorShadow);
        CALSetting->FontYM() = look.FontYM;
        CALSetting->FontWEEK() = look.FontWEEK;
        CALSetting->FontDAY() = look.FontDAY;
        CALSetting->FontTODAY() = look.FontTODAY;
        CALSetting->FontHoliday() = look.FontHoliday;
        CALSetting->SetFormatYM(look.FormatYM);
        CALSetting->SetShadow(look.Shadow);
        // The preview keeps showing January whatever the start month: its settings object has no
        // month count, so the start month re-lays nothing.
        CALSetting->SetStartMonth(look.StartMonth);
    }
    CALSetting->SetStartDay(look.StartDay); // rebuilds the preview's grid when it changes
    FRM_SETTINGCAL->SetColor(look.Color);

    HotKey->SetHotKey(TextToShortCut(look.HotKey));
    EDT_FormatTAG->SetText(look.FormatTAG);
    V_FormatTAG = look.FormatTAG;
    V_FontTAG = look.FontTAG;
    CALSetting->Changed();
}

CalendarLook TFRM_SETTING::EditedLook() const {
    CalendarLook l = FLoaded;
    l.AlphaBlendValue = editNumber(EDT_AlphaBlendValue);
    l.FormatYM = EDT_FormatYM->text();
    l.FontYM = CALSetting->FontYM();
    l.FontWEEK = CALSetting->FontWEEK();
    l.FontDAY = CALSetting->FontDAY();
    l.FontTODAY = CALSetting->FontTODAY();
    l.FontHoliday = CALSetting->FontHoliday();
    l.ColorSun = CALSetting->ColorSun();
    l.ColorMon = CALSetting->ColorMon();
    l.ColorTue = CALSetting->ColorTue();
    l.ColorWed = CALSetting->ColorWed();
    l.ColorThu = CALSetting->ColorThu();
    l.ColorFri = CALSetting->ColorFri();
    l.ColorSat = CALSetting->ColorSat();
    l.ColorHoliday = CALSetting->ColorHoliday();
    l.ColorShadow = CALSetting->ColorShadow();
    l.Shadow = CB_Shadow->isChecked();
    l.StartDay = CBO_StartDay->currentIndex();
    l.Color = FRM_SETTINGCAL->Color();
    l.Months = editNumber(EDT_Months);
    l.StartMonth = CBO_StartMonth->currentIndex();
    l.HotKey = ShortCutToText(HotKey->HotKey());
    l.FormatTAG = V_FormatTAG;
    l.FontTAG = V_FontTAG;
    return l;
}

TFRM_SETTING::QuietPreview::QuietPreview(TFRM_SETTING& d) : dialog(d) {
    dialog.CALSetting->Frame_CAL().removeAll(dialog.FRM_SETTINGCAL->Frame_CAL);
}

TFRM_SETTING::QuietPreview::~QuietPreview() {
    dialog.CALSetting->Frame_CAL().append(dialog.FRM_SETTINGCAL->Frame_CAL);
}

// ---------------------------------------------------------------------------------------------
// Showing, following, DPI

void TFRM_SETTING::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (!FShown) {
        FShown = true;
        FormShow();
    }
}

void TFRM_SETTING::FormShow() {
    // The preview and its tab are laid out for the dialog's monitor before they are shown, so
    // that each is mapped once, at its final size and place.
    FRM_SETTINGCAL->SetAutoSize(true);
    FRM_SETTINGCAL->LBL_STATUS->SetCaption(QStringLiteral("メッセージ..."));

    QenHighDPI->EnableHighDPI();
    QenHighDPI->GetFormDPI(this);
    const double dpix = QenHighDPI->DPIX > 0 ? QenHighDPI->DPIX : 1.0;
    V_FontTAG.Height = roundEven(V_FontTAG.Height / dpix);
    QenHighDPI->SetFontSettingsSize(this);
    QenHighDPI->SetFontSettingsSize(FRM_SETTINGCAL);
    QenHighDPI->SetFontSettingsSize(FRM_TAB);
    QenHighDPI->DPIChangeScale = false;
    V_FontTAG.Height = static_cast<int>(V_FontTAG.Height * dpix);
    {
        const QuietPreview quiet(*this);
        CALSetting->SetCellWidth(static_cast<int>(CALSetting->CellWidth() * dpix));
        CALSetting->SetCellHeight(static_cast<int>(CALSetting->CellHeight() * dpix));
        CALSetting->SetPixelsPerInch(QenHighDPI->DPI);
    }
    CALSetting->Changed();
    FRM_SETTINGCAL->resize(FRM_SETTINGCAL->Frame_CAL->width(), FRM_SETTINGCAL->height());
    // A hidden window gets its resize event only when shown, after its native window was made:
    // the preview fits itself to its frame now, so that it is made at its final size and the tab
    // is placed once beside it (a window changed after it was made is configured once more and
    // its frame measured again).
    FRM_SETTINGCAL->FormResize();
    FRM_TAB->SetAlphaBlend(FRM_SETTINGCAL->AlphaBlendValue() != 255, FRM_SETTINGCAL->AlphaBlendValue());
    FTabLaidOut = false;
    RefreshPreviewTab();
    placeCompanions();

    // The preview and its tab take input while the dialog is modal: they count as its own.
    FRM_SETTINGCAL->show();
    FRM_TAB->show();
    if (QWindow* own = windowHandle()) {
        if (QWindow* p = FRM_SETTINGCAL->windowHandle()) {
            p->setTransientParent(own);
        }
    }
    watchDpi();
}

void TFRM_SETTING::watchDpi() {
    QWindow* w = windowHandle();
    if (!w) {
        return;
    }
    // Moved to a monitor of another density (checked at every move as well: a window system
    // need not report the new screen), or the density of its own changed: the idle pass re-scales.
    connect(w, &QWindow::screenChanged, this, [this] { checkDpi(); });
    for (QScreen* s : QGuiApplication::screens()) {
        connect(s, &QScreen::logicalDotsPerInchChanged, this, [this] { checkDpi(); });
    }
}

void TFRM_SETTING::checkDpi() {
    if (!FShown || !QenHighDPI->Enabled()) {
        return;
    }
    TQenHighDPI probe;
    probe.GetWindowDPI(this);
    if (probe.DPI != QenHighDPI->DPI) {
        QenHighDPI->DPIChangeScale = true;
    }
}

void TFRM_SETTING::hideEvent(QHideEvent* e) {
    QDialog::hideEvent(e);
    FRM_SETTINGCAL->hide();
    FRM_TAB->hide();
}

// Before the first show the preview and its tab are placed and laid out once, by FormShow.
void TFRM_SETTING::moveEvent(QMoveEvent* e) {
    QDialog::moveEvent(e);
    if (FShown) {
        FormResize();
        checkDpi();
    }
}

void TFRM_SETTING::resizeEvent(QResizeEvent* e) {
    QDialog::resizeEvent(e);
    if (FShown) {
        FormResize();
    }
}

void TFRM_SETTING::FormResize() {
    if (!FRM_SETTINGCAL || !FRM_TAB) {
        return;
    }
    placeCompanions();
    RefreshPreviewTab();
}

void TFRM_SETTING::placeCompanions() {
    // The preview hangs directly below the dialog's frame, left-aligned; the tab stands at the
    // preview's right side, 5 px below its top.
    const QRect outer = frameGeometry();
    FRM_SETTINGCAL->move(outer.left(), outer.top() + outer.height());
    const QRect p = FRM_SETTINGCAL->frameGeometry();
    FRM_TAB->move(p.left() + p.width(), p.top() + 5);
}

void TFRM_SETTING::ApplicationEventsIdle() {
    if (!isVisible()) {
        return;
    }
    if (QenHighDPI->DPIChangeScale) {
        FRM_SETTINGCAL->LBL_STATUS->SetCaption(QString());
        const int from = QenHighDPI->DPI;
        QenHighDPI->GetFormDPI(this);
        const int to = QenHighDPI->DPI;
        QenHighDPI->SetFontSettingsSize(this);
        QenHighDPI->SetFontSettingsSize(FRM_SETTINGCAL);
        QenHighDPI->SetFontSettingsSize(FRM_TAB);
        // What the dialog sizes itself (the preview's cells, the tab's font) goes from the old
        // density to the new one by the rule of every other size: growing truncates, shrinking
        // rounds up, so that a move there and back restores each size.
        auto scale = [from, to](int v) { return TQenHighDPI::MulDiv(v, to, from); };
        V_FontTAG.Height = scale(V_FontTAG.Height);
        {
            const QuietPreview quiet(*this);
            CALSetting->SetCellWidth(scale(CALSetting->CellWidth()));
            CALSetting->SetCellHeight(scale(CALSetting->CellHeight()));
            CALSetting->SetPixelsPerInch(to);
        }
        CALSetting->Changed();
        FRM_SETTINGCAL->resize(FRM_SETTINGCAL->Frame_CAL->width(), FRM_SETTINGCAL->height());
        FRM_SETTINGCAL->update();
        FTabLaidOut = false;
        QenHighDPI->DPIChangeScale = false;
        return;
    }
    FormResize();
    auto onScreen = [](QWidget* w) { return w->windowHandle() && w->windowHandle()->isExposed(); };
    if (OnShown && onScreen(this) && onScreen(FRM_SETTINGCAL) && onScreen(FRM_TAB)) {
        const std::function<void()> shown = std::move(OnShown);
        OnShown = nullptr;
        shown();
    }
    const QString status = CALSetting->Status();
    TQenLabel* line = FRM_SETTINGCAL->LBL_STATUS;
    const QString caption = status.isEmpty() ? QStringLiteral("メッセージ...") : status;
    const QString hint =
        status.isEmpty() ? QStringLiteral("メッセージ...") + QStringLiteral("(ダブルクリックで当日を切替)") : status;
    if (line->Caption() != caption) {
        line->SetCaption(caption);
    }
    if (line->toolTip() != hint) {
        line->setToolTip(hint);
    }
}

// ---------------------------------------------------------------------------------------------
// The preview tab

QString TFRM_SETTING::applicationTitle() const {
    // The calendar's title; the program's name when the dialog stands alone.
    return FMainWindow ? FMainWindow->windowTitle() : QStringLiteral("Orvane");
}

void TFRM_SETTING::RefreshPreviewTab() {
    if (!FRM_TAB) {
        return;
    }
    FRM_TAB->SetColor(FRM_SETTINGCAL->Color());
    const QString title = applicationTitle();
    // The preview tab always shows the date and time, whatever the calendar's tab shows, and
    // always stands upright with its text turned as for a left edge. It is laid out again only
    // when its font or format changed: the running clock must not make it jump.
    if (!FTabLaidOut || !(FTabLaidOutFont == V_FontTAG) || FTabLaidOutFormat != V_FormatTAG) {
        FRM_TAB->LBL_TAB->SetFont(V_FontTAG);
        FRM_TAB->SetClock(true, title, V_FormatTAG);
        FRM_TAB->SetMode(abeLeft);
        FTabLaidOutFont = V_FontTAG;
        FTabLaidOutFormat = V_FormatTAG;
        FTabLaidOut = true;
    } else {
        FRM_TAB->RefreshClock();
    }
}

// ---------------------------------------------------------------------------------------------
// Control handlers

void TFRM_SETTING::setPreviewAlpha(int value) {
    FRM_SETTINGCAL->SetAlphaBlend(true, value);
    FRM_TAB->SetAlphaBlend(value != 255, FRM_SETTINGCAL->AlphaBlendValue());
}

void TFRM_SETTING::EDT_AlphaBlendValueEnterKey() {
    const int v = std::clamp(editNumber(EDT_AlphaBlendValue), 0, 255);
    {
        const QSignalBlocker quiet(TB_AlphaBlendValue);
        TB_AlphaBlendValue->setValue(v);
    }
    setPreviewAlpha(v);
}

void TFRM_SETTING::TB_AlphaBlendValueChange() {
    const int v = TB_AlphaBlendValue->value();
    EDT_AlphaBlendValue->SetValue(v);
    setPreviewAlpha(v);
}

void TFRM_SETTING::EDT_FormatYMEnterKey() {
    CALSetting->SetFormatYM(EDT_FormatYM->text());
}

void TFRM_SETTING::EDT_FormatTAGEnterKey() {
    V_FormatTAG = EDT_FormatTAG->text();
    RefreshPreviewTab();
}

void TFRM_SETTING::CB_ShadowClick() {
    CALSetting->SetShadow(CB_Shadow->isChecked());
}

void TFRM_SETTING::CBO_StartDayClick() {
    CALSetting->SetStartDay(CBO_StartDay->currentIndex());
}

void TFRM_SETTING::CBO_StartMonthClick() {
    CALSetting->SetStartMonth(CBO_StartMonth->currentIndex());
}

void TFRM_SETTING::PreviewDayDblClick(TDateTime AtDate) {
    FRM_SETTINGCAL->Frame_CAL->SetToday(std::floor(AtDate));
    CALSetting->Changed();
}

void TFRM_SETTING::BTN_FontYMClick(QObject* Sender) {
    const int daySize = std::abs(CALSetting->FontDAY().Size());
    TFont* target = nullptr;
    int limit = daySize;
    if (Sender == BTN_FontYM) {
        target = &CALSetting->FontYM();
        limit = 0;
    } else if (Sender == BTN_FontWEEK) {
        target = &CALSetting->FontWEEK();
    } else if (Sender == BTN_FontDAY) {
        target = &CALSetting->FontDAY();
    } else if (Sender == BTN_FontTODAY) {
        target = &CALSetting->FontTODAY();
    } else if (Sender == BTN_FontHoliday) {
        target = &CALSetting->FontHoliday();
    } else if (Sender == BTN_FontTAG) {
        target = &V_FontTAG;
        limit = 0;
    } else {
        return;
    }
    TFont chosen = *target;
    if (!FontDialogExecute || !FontDialogExecute(chosen, limit)) {
        return;
    }
    if (limit > 0) {
        // The size is the day font's, whatever the dialog returned.
        chosen.setSize(limit);
    }
    *target = chosen;
    CALSetting->Changed();
    RefreshPreviewTab();
}

void TFRM_SETTING::BTN_BACKGROUNDCOLORClick(QObject* Sender) {
    CBO_COLOR->SetTag(-1); // no target while the start colour is set
    TColor start = 0;
    if (Sender == BTN_BACKGROUNDCOLOR) {
        start = FRM_SETTINGCAL->Color();
    } else if (Sender == BTN_ColorYM) {
        start = CALSetting->FontYM().Color;
    } else if (Sender == BTN_ColorSun) {
        start = CALSetting->ColorSun();
    } else if (Sender == BTN_ColorMon || Sender == BTN_ColorElse) {
        start = CALSetting->ColorMon();
    } else if (Sender == BTN_ColorTue) {
        start = CALSetting->ColorTue();
    } else if (Sender == BTN_ColorWed) {
        start = CALSetting->ColorWed();
    } else if (Sender == BTN_ColorThu) {
        start = CALSetting->ColorThu();
    } else if (Sender == BTN_ColorFri) {
        start = CALSetting->ColorFri();
    } else if (Sender == BTN_ColorSat) {
        start = CALSetting->ColorSat();
    } else if (Sender == BTN_ColorTODAY) {
        start = CALSetting->FontTODAY().Color;
    } else if (Sender == BTN_ColorHoliday) {
        start = CALSetting->ColorHoliday();
    } else if (Sender == BTN_ColorShadow) {
        start = CALSetting->ColorShadow();
    } else {
        return;
    }
    auto* button = static_cast<TQenButton*>(Sender);
    CBO_COLOR->SetActiveColor(start);
    CBO_COLOR->SetTag(button->property("TabOrder").toInt());
    // The hidden picker drops down at the button; the button keeps the focus.
    CBO_COLOR->setGeometry(button->x(), button->y(), CBO_COLOR->width(), CBO_COLOR->height());
    CBO_COLOR->setVisible(true);
    CBO_COLOR->setFocus();
    CBO_COLOR->showPopup();
    // The palette is shared by the whole program; while it drops down from this modal dialog it
    // counts as the dialog's own, or the dialog would block the clicks on it.
    if (QWindow* own = windowHandle()) {
        if (QWindow* palette = TColorPickerForm::instance()->windowHandle()) {
            palette->setTransientParent(own);
        }
    }
    button->setFocus();
    CBO_COLOR->setVisible(false);
}

void TFRM_SETTING::CBO_COLORChanged() {
    const int tag = CBO_COLOR->Tag();
    if (tag < 0 || tag >= FColorButtons.size()) {
        return;
    }
    TQenButton* target = FColorButtons[tag];
    const TColor c = CBO_COLOR->ActiveColor();
    if (target == BTN_BACKGROUNDCOLOR) {
        FRM_SETTINGCAL->SetColor(c);
        TFont f = FRM_SETTINGCAL->LBL_STATUS->Font();
        f.Color = QenCommon().GetNotColor(c);
        FRM_SETTINGCAL->LBL_STATUS->SetFont(f);
    } else if (target == BTN_ColorYM) {
        CALSetting->FontYM().Color = c;
    } else if (target == BTN_ColorSun) {
        CALSetting->SetColorSun(c);
    } else if (target == BTN_ColorMon) {
        CALSetting->SetColorMon(c);
    } else if (target == BTN_ColorTue) {
        CALSetting->SetColorTue(c);
    } else if (target == BTN_ColorWed) {
        CALSetting->SetColorWed(c);
    } else if (target == BTN_ColorThu) {
        CALSetting->SetColorThu(c);
    } else if (target == BTN_ColorFri) {
        CALSetting->SetColorFri(c);
    } else if (target == BTN_ColorSat) {
        CALSetting->SetColorSat(c);
    } else if (target == BTN_ColorElse) {
        CALSetting->SetColorMon(c);
        CALSetting->SetColorTue(c);
        CALSetting->SetColorWed(c);
        CALSetting->SetColorThu(c);
        CALSetting->SetColorFri(c);
    } else if (target == BTN_ColorTODAY) {
        CALSetting->FontTODAY().Color = c;
    } else if (target == BTN_ColorHoliday) {
        CALSetting->SetColorHoliday(c);
    } else if (target == BTN_ColorShadow) {
        CALSetting->SetColorShadow(c);
    }
    CALSetting->Changed();
    RefreshPreviewTab();
}
