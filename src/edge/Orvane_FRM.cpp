#include "edge/Orvane_FRM.h"

#include "calendar/CALSetting.h"
#include "calendar/Frame_CAL.h"
#include "edge/EdgeEvents.h"
#include "edge/IdleScheduler.h"
#include "edge/StartupDecisions.h"
#include "edge/StatusLine.h"
#include "edge/TAB_FRM.h"
#include "platform/FormatDateTime.h"
#include "platform/ShortCut.h"
#include "storage/IniVx.h"
#include "widgets/FindControl.h"
#include "widgets/Hkhotkey.h"
#include "widgets/PbHntCtl.h"
#include "widgets/QenButton.h"
#include "widgets/QenCommon.h"
#include "widgets/QenHighDPI.h"
#include "widgets/QenLabel.h"
#include "widgets/vyrLabel.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QProcessEnvironment>
#include <QScreen>
#include <QThread>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <exception>

namespace {

const QString kSettings = QString::fromUtf16(SettingsSchema::SettingsSection);

TFont barFont(bool bold) {
    TFont f;
    f.Name = QStringLiteral("ＭＳ Ｐゴシック");
    f.Height = -12;
    f.Color = clWhite;
    f.Charset = SHIFTJIS_CHARSET;
    f.Style = bold ? fsBold : 0;
    return f;
}

QString hintOf(const QObject* o) {
    return o->property("Hint").toString();
}

} // namespace

TFRM_ORVANE::TFRM_ORVANE(const QString& programFilePath)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("FRM_ORVANE"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowTitle(QStringLiteral("Orvane"));
    resize(290, 466);
    createComponents();
    createMenu();
    FormCreate(programFilePath);
    FCreating = false;
}

TFRM_ORVANE::~TFRM_ORVANE() {
    qApp->removeEventFilter(this);
    // FormDestroy: the months first (they belong to PNL_CAL but report to CALSetting), then the
    // tab, which has no owner.
    delete CALSetting;
    CALSetting = nullptr;
    delete FRM_TAB;
    FRM_TAB = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Components

void TFRM_ORVANE::createComponents() {
    auto grip = [this](const char* name, int tag) {
        auto* l = new QLabel(this);
        l->setObjectName(QString::fromLatin1(name));
        l->setProperty("Tag", tag);
        return l;
    };
    LBL_SIZE_T = grip("LBL_SIZE_T", GripTop);
    LBL_SIZE_L = grip("LBL_SIZE_L", GripLeft);
    LBL_SIZE_R = grip("LBL_SIZE_R", GripRight);
    LBL_SIZE_B = grip("LBL_SIZE_B", GripBottom);

    PNL_CTRLBAR = new QWidget(this);
    PNL_CTRLBAR->setObjectName(QStringLiteral("PNL_CTRLBAR"));
    struct Def {
        TQenButton** field;
        const char* name;
        const char* caption;
        int width;
        const char* hint;
    };
    const Def defs[] = {
        {&BTN_YEAR_LAST, "BTN_YEAR_LAST", "<<<", 29, "1年前を表示"},
        {&BTN_PAGE_LAST, "BTN_PAGE_LAST", "<<", 21, ""},
        {&BTN_MONTH_LAST, "BTN_MONTH_LAST", "<", 20, "1ヶ月前を表示"},
        {&BTN_NOW, "BTN_NOW", "|", 43, "初期表示月に戻す"},
        {&BTN_MONTH_NEXT, "BTN_MONTH_NEXT", ">", 20, "1ヶ月後を表示"},
        {&BTN_PAGE_NEXT, "BTN_PAGE_NEXT", ">>", 21, ""},
        {&BTN_YEAR_NEXT, "BTN_YEAR_NEXT", ">>>", 29, "1年後を表示"},
    };
    for (const Def& d : defs) {
        auto* b = new TQenButton(PNL_CTRLBAR);
        b->setObjectName(QString::fromLatin1(d.name));
        b->SetCaption(QString::fromUtf8(d.caption));
        b->setProperty("Hint", QString::fromUtf8(d.hint));
        b->setGeometry(0, 0, d.width, 17);
        b->setMinimumWidth(20);
        b->SetStyle(bsIELike);
        b->SetShowFocus(false);
        b->Colors().SetColor(clWindowText);
        b->Colors().SetMouseInColor(clWindowText);
        b->Colors().SetEdgeHighlight(clBtnHighlight);
        b->Colors().SetEdgeShadow(clBtnShadow);
        b->Colors().SetFrameColor(clBtnFace);
        b->Colors().SetFocusFrameColor(clWindowFrame);
        b->Colors().SetMouseInFrameColor(clWindowFrame);
        b->Fonts().SetFont(barFont(false));
        b->Fonts().SetFocusFont(barFont(false));
        b->Fonts().SetMouseInFont(barFont(true));
        b->setFocusPolicy(Qt::NoFocus);
        b->OnMouseEnter = [this](QObject* s) {
            if (CALSetting) {
                CALSetting->SetStatus(hintOf(s));
            }
        };
        b->OnMouseLeave = [this](QObject*) {
            if (CALSetting) {
                CALSetting->SetStatus(QString());
            }
        };
        connect(b, &QAbstractButton::clicked, this, [this, b] { MNU_BEFORE_01Click(b); });
        *d.field = b;
    }

    LBL_STATUS = new TQenLabel(this);
    LBL_STATUS->setObjectName(QStringLiteral("LBL_STATUS"));
    LBL_STATUS->SetCaption(QStringLiteral("メッセージ..."));
    LBL_STATUS->SetAlignment(taCenter);
    LBL_STATUS->SetLeftMargins(6);
    LBL_STATUS->SetRightMargins(6);
    LBL_STATUS->SetTransparent(true);

    PNL_CAL = new QWidget(this);
    PNL_CAL->setObjectName(QStringLiteral("PNL_CAL"));

    auto makeIni = [this](const char* name) {
        auto* ini = new TIniVx(this);
        ini->setObjectName(QString::fromLatin1(name));
        ini->SetDefaultDir(ddApplication);
        ini->SetFence(fnDoubleQuote);
        ini->SetMode(ivmIni);
        return ini;
    };
    IniVx = makeIni("IniVx");
    IniVx_MEMO = makeIni("IniVx_MEMO");

    Timer = new QTimer(this);
    Timer->setObjectName(QStringLiteral("Timer"));
    Timer->setSingleShot(true);
    Timer->setInterval(500);
    connect(Timer, &QTimer::timeout, this, &TFRM_ORVANE::TimerTimer);

    HookHotKey = new THookHotKey(this);
    HookHotKey->setObjectName(QStringLiteral("HookHotKey"));
    HookHotKey->setActivate(false);
    HookHotKey->setOnHotKey([this](THookHotKey*, int index) { HookHotKeyHotKey(index); });

    FC = new TFindControl(this);
    FC->setObjectName(QStringLiteral("FC"));
    QenHighDPI = new TQenHighDPI(this);
    QenHighDPI->setObjectName(QStringLiteral("QenHighDPI"));

    ApplicationEvents = new IdleScheduler(this);
    ApplicationEvents->setObjectName(QStringLiteral("ApplicationEvents"));
    connect(ApplicationEvents, &IdleScheduler::idle, this, &TFRM_ORVANE::ApplicationEventsIdle);

    // Slow on purpose: crossing events bring the calendar out; this only catches an enter that
    // got lost (during another client's grab), and each look at the pointer is a round trip to
    // the display server, which at three a second doubled what the hidden calendar costs.
    FHiddenPoll.setInterval(1000);
    connect(&FHiddenPoll, &QTimer::timeout, this, &TFRM_ORVANE::pollPointer);

    layoutChildren();
}

void TFRM_ORVANE::createMenu() {
    TBXPopupMenu = new QMenu(this);
    TBXPopupMenu->setObjectName(QStringLiteral("TBXPopupMenu"));
    auto item = [this](QMenu* menu, const char* name, const QString& caption, bool checkable, bool checked) {
        QAction* a = menu->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        a->setCheckable(checkable);
        a->setChecked(checked);
        return a;
    };
    MNU_SLIDE = item(TBXPopupMenu, "MNU_SLIDE", QStringLiteral("自動的に隠す"), true, true);
    TBXPopupMenu->addSeparator();
    // Settings dialog.
    MNU_SETTING = item(TBXPopupMenu, "MNU_SETTING", QStringLiteral("カレンダー設定"), false, false);
    MNU_SETTING->setEnabled(true);
    // Queued: the dialog's modal loop must not run inside the menu's own.
    connect(MNU_SETTING, &QAction::triggered, this, &TFRM_ORVANE::MNU_SETTINGClick, Qt::QueuedConnection);
    TBXPopupMenu->addSeparator();
    MNU_MONITOR = TBXPopupMenu->addMenu(QStringLiteral("モニター番号"));
    MNU_MONITOR->setObjectName(QStringLiteral("MNU_MONITOR"));
    MNU_POSCHANGE = TBXPopupMenu->addMenu(QStringLiteral("表示位置"));
    MNU_POSCHANGE->setObjectName(QStringLiteral("MNU_POSCHANGE"));
    MNU_POS_LEFT = item(MNU_POSCHANGE, "MNU_POS_LEFT", QStringLiteral("左"), true, true);
    MNU_POS_RIGHT = item(MNU_POSCHANGE, "MNU_POS_RIGHT", QStringLiteral("右"), true, false);
    MNU_POS_TOP = item(MNU_POSCHANGE, "MNU_POS_TOP", QStringLiteral("上"), true, false);
    MNU_POS_BOTTOM = item(MNU_POSCHANGE, "MNU_POS_BOTTOM", QStringLiteral("下"), true, false);
    MNU_ResponseTime = item(TBXPopupMenu, "MNU_ResponseTime", QStringLiteral("反応速度 999ms"), false, false);
    MNU_SLIDETIME = item(TBXPopupMenu, "MNU_SLIDETIME", QStringLiteral("開閉速度 999ms"), false, false);
    MNU_FIXSIZE = item(TBXPopupMenu, "MNU_FIXSIZE", QStringLiteral("Screenの端まで使用"), true, true);
    MNU_STARTPOS = item(TBXPopupMenu, "MNU_STARTPOS", QStringLiteral("座標(0,0)対策"), true, false);
    QMenu* tag = TBXPopupMenu->addMenu(QStringLiteral("タグ"));
    MNU_TAG = item(tag, "MNU_TAG", QStringLiteral("タグ表示"), true, true);
    MNU_ONLYENTERTAG = item(tag, "MNU_ONLYENTERTAG", QStringLiteral("タグのみに反応"), true, false);
    MNU_TAG_DATETIME = item(tag, "MNU_TAG_DATETIME", QStringLiteral("タグに日付時刻を表示"), true, true);
    connect(MNU_TAG_DATETIME, &QAction::triggered, this, [this] {
        // The action has flipped its check already; the command flips it itself.
        MNU_TAG_DATETIME->setChecked(!MNU_TAG_DATETIME->isChecked());
        MNU_TAG_DATETIMEClick();
    });
    MNU_STARTUPPOPUP = item(TBXPopupMenu, "MNU_STARTUPPOPUP", QStringLiteral("起動時ポップアップ表示"), true, true);
    MNU_POPUPAUTOCLOSE =
        item(TBXPopupMenu, "MNU_POPUPAUTOCLOSE", QStringLiteral("起動時ポップアップは×で閉じる"), true, false);
    TBXPopupMenu->addSeparator();
    MNU_VER = item(TBXPopupMenu, "MNU_VER", QStringLiteral("Ver"), false, false);
    MNU_CLOSE = item(TBXPopupMenu, "MNU_CLOSE", QStringLiteral("隠す"), false, false);
    MNU_CLOSE->setShortcut(QKeySequence(Qt::Key_Escape));
    MNU_CLOSE->setShortcutContext(Qt::WindowShortcut);
    addAction(MNU_CLOSE); // Esc works without opening the menu
    connect(MNU_CLOSE, &QAction::triggered, this, &TFRM_ORVANE::MNU_CLOSEClick);
    MNU_EXIT = item(TBXPopupMenu, "MNU_EXIT", QStringLiteral("終了(&X)"), false, false);
    connect(MNU_EXIT, &QAction::triggered, this, &TFRM_ORVANE::MNU_EXITClick);
}

// ---------------------------------------------------------------------------------------------
// ISettingsHost

QRect TFRM_ORVANE::selectedMonitorRect() const {
    QScreen* s = SelectedMonitor();
    return s ? s->geometry() : QRect(0, 0, 1280, 1024);
}

int TFRM_ORVANE::displayDpi() const {
    return QenHighDPI ? QenHighDPI->DPI : 96;
}

QSize TFRM_ORVANE::desktopSize() const {
    QScreen* p = QGuiApplication::primaryScreen();
    return p ? p->virtualGeometry().size() : QSize(1280, 1024);
}

int TFRM_ORVANE::monitorCount() const {
    return std::max<int>(1, QGuiApplication::screens().size());
}

int TFRM_ORVANE::windowMonitorIndex() const {
    const QList<QScreen*> screens = QGuiApplication::screens();
    QScreen* own = QGuiApplication::screenAt(geometry().center());
    if (!own) {
        own = screen();
    }
    const int i = screens.indexOf(own);
    return i < 0 ? 0 : i;
}

QScreen* TFRM_ORVANE::SelectedMonitor() const {
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (screens.isEmpty()) {
        return nullptr;
    }
    const int i = MNU_MONITOR_Tag - 1;
    if (i >= 0 && i < screens.size()) {
        return screens[i];
    }
    return screens[windowMonitorIndex()];
}

int TFRM_ORVANE::readMonitorNumber() {
    const int own = windowMonitorIndex();
    const int stored = FSettings->ReadInt(SettingId::MonitorNumber, own + 1);
    return EffectiveMonitorNumber(stored, own, monitorCount());
}

// ---------------------------------------------------------------------------------------------
// Start-up

void TFRM_ORVANE::applyWindowHints() {
    QWindow* w = windowHandle();
    if (!w) {
        return;
    }
    WindowService& ws = windowService();
    if (!FHintsApplied) {
        FHintsApplied = true;
        ws.setWindowClass(w->winId(), QStringLiteral("orvane"), QString::fromLatin1(kMainWindowClass));
        ws.setDockType(w->winId());
    }
    ws.setSkipTaskbar(w->winId());
}

void TFRM_ORVANE::ResolveDataFolder(const QString& programFilePath) {
    const DataFolderPaths p = ::ResolveDataFolder(programFilePath, QenCommon().GetUserName(), windowTitle(),
                                                  QProcessEnvironment::systemEnvironment());
    try {
        QenCommon().MkDir(p.dataFolder);
    } catch (const std::exception&) {
        // The program then runs with its defaults; writes report their own failure.
    }
    if (!QFileInfo::exists(p.iniPath) && QFileInfo::exists(p.legacyIniPath)) {
        // A file kept beside the program by an earlier version moves into the data folder once.
        QFile::copy(p.legacyIniPath, p.iniPath);
        if (QFileInfo(p.legacyMemoFolder).isDir()) {
            try {
                QenCommon().CopyDir(p.legacyMemoFolder, p.memoFolder);
            } catch (const std::exception&) {
            }
        }
    }
    FDataFolder = p.dataFolder;
    FMemoFolder = p.memoFolder;
    IniVx->SetFileName(p.iniPath);
}

void TFRM_ORVANE::AssignInstanceLetter() {
    // Our own window must exist (hidden) with its class, so that instances started after us
    // find it, and so that we can tell it from theirs.
    winId();
    applyWindowHints();
    Tag = AssignInstanceNumber(*FC, windowHandle()->winId(), windowTitle());
    if (Tag >= 1) {
        setWindowTitle(windowTitle() + InstanceSuffix(Tag));
    }
}

void TFRM_ORVANE::ConvertLegacyPlacement() {
    // Older files stored coordinates on the whole virtual desktop; the monitor number marks a
    // file that was converted (or written by this version).
    const int stored = IniVx->ReadInt(kSettings, QStringLiteral("表示モニター"), 0);
    if (stored != 0) {
        return;
    }
    const QList<QScreen*> screens = QGuiApplication::screens();
    int monitor = windowMonitorIndex();
    if (screens.size() > 1) {
        QenHighDPI->EnableHighDPI();
        QenHighDPI->GetFormDPI(this);
        LegacyPlacementInput in;
        in.edge = FEdge;
        for (QScreen* s : screens) {
            in.monitors << EdgeRect::fromQRect(s->geometry());
        }
        in.desktop = EdgeRect::fromQRect(screens.first()->virtualGeometry());
        in.loadDesktopW = IniVx->ReadInt(kSettings, QStringLiteral("Desktop幅"), in.desktop.width);
        in.loadDesktopH = IniVx->ReadInt(kSettings, QStringLiteral("Desktop高"), in.desktop.height);
        in.storedCellWidth = IniVx->ReadInt(kSettings, QStringLiteral("セル幅"), CALSetting->CellWidth());
        in.storedCellHeight = IniVx->ReadInt(kSettings, QStringLiteral("セル高"), CALSetting->CellWidth());
        in.storedX = IniVx->ReadInt(kSettings, QStringLiteral("表示位置座標X"), 0);
        in.storedY = IniVx->ReadInt(kSettings, QStringLiteral("表示位置座標Y"), 0);
        in.storedTabX = IniVx->ReadInt(kSettings, QStringLiteral("タブ位置X"), 0);
        in.storedTabY = IniVx->ReadInt(kSettings, QStringLiteral("タブ位置Y"), 0);
        const LegacyPlacement out = ConvertLegacyPlacementGeometry(in);
        CALSetting->SetCellWidth(std::max(out.cellWidth, 1));
        CALSetting->SetCellHeight(std::max(out.cellHeight, 1));
        monitor = out.monitorNumber - 1;
        // Both keys of a pair hold the along-edge offset, as the close handler writes them.
        IniVx->WriteInt(kSettings, QStringLiteral("表示位置座標Y"), out.offset);
        IniVx->WriteInt(kSettings, QStringLiteral("表示位置座標X"), out.offset);
        IniVx->WriteInt(kSettings, QStringLiteral("タブ位置Y"), out.tabOffset);
        IniVx->WriteInt(kSettings, QStringLiteral("タブ位置X"), out.tabOffset);
        IniVx->WriteInt(kSettings, QStringLiteral("Desktop幅"), out.desktopW);
        IniVx->WriteInt(kSettings, QStringLiteral("Desktop高"), out.desktopH);
    }
    IniVx->WriteInt(kSettings, QStringLiteral("表示モニター"), monitor + 1);
}

void TFRM_ORVANE::FormCreate(const QString& programFilePath) {
    windowService().setIdlePriority();
    ResolveDataFolder(programFilePath);
    AssignInstanceLetter();
    setDateSeparator(QLatin1Char('/'));
    FSettings = std::make_unique<LayeredSettings>(*IniVx, *this);

    FRM_TAB = new TFRM_TAB(nullptr);
    FRM_TAB->SetMainWindow(this);

    CALSetting = new TCALSetting([] { return new TFrame_CAL(nullptr); });

    MNU_MONITOR_Tag = readMonitorNumber();
    FEdge = edgeFromName(FSettings->ReadStr(SettingId::Edge, QStringLiteral("abeLeft")), abeLeft);
    if (FEdge == abeFloat || FEdge == abeUnknown) {
        FEdge = abeLeft;
    }
    try {
        ConvertLegacyPlacement();
    } catch (const std::exception&) {
        // A refused write leaves the old placement; the window still starts.
    }

    QenHighDPI->EnableHighDPI();
    QenHighDPI->GetMonitorDPI(SelectedMonitor());
    QenHighDPI->SetFontSettingsSize(this);
    QenHighDPI->SetFontSettingsSize(FRM_TAB);
    QenHighDPI->DPIChangeScale = false;

    MNU_MONITOR_Tag = readMonitorNumber();

    // The looks: the calendar's values start from its own defaults, the tab caption from the
    // tab's (scaled) font in the colour that stands out on the background.
    FLook.readFrom(*CALSetting);
    FLook.FontTAG = FRM_TAB->LBL_TAB->Font();
    FLook.load(*FSettings, [](TColor background) { return QenCommon().GetNotColor(background); });
    setWindowOpacity(FLook.AlphaBlend() ? FLook.AlphaBlendValue / 255.0 : 1.0);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, toQColor(FLook.Color));
    setPalette(pal);
    setAutoFillBackground(true);

    const TColor barText = QenCommon().GetNotColor(FLook.Color);
    TFont statusFont = LBL_STATUS->Font();
    statusFont.Color = barText;
    LBL_STATUS->SetFont(statusFont);
    for (TQenButton* b : {BTN_YEAR_LAST, BTN_PAGE_LAST, BTN_MONTH_LAST, BTN_MONTH_NEXT, BTN_PAGE_NEXT, BTN_YEAR_NEXT}) {
        TFont f = b->Fonts().Font();
        f.Color = barText;
        b->Fonts().SetFont(f);
        TFont m = b->Fonts().MouseInFont();
        m.Color = barText;
        b->Fonts().SetMouseInFont(m);
    }

    FRM_TAB->SetAlphaBlend(FLook.AlphaBlend(), FLook.AlphaBlendValue);
    FRM_TAB->SetColor(FLook.Color);
    TFont tabFont = FRM_TAB->LBL_TAB->Font();
    tabFont.Color = barText;
    FRM_TAB->LBL_TAB->SetFont(tabFont);
    FRM_TAB->MoveOK = true;

    const EdgeFormMetrics form;
    setMinimumSize(29 + 21 + 20 + 20 + 21 + 29 + 17, form.calTop + 108);

    FSCActive = false;
    FMouseDown = false;
    FSlideTime = FSettings->ReadInt(SettingId::SlideTime, 120);
    MNU_SLIDETIME->setText(QStringLiteral("開閉速度 %1ms").arg(FSlideTime));
    FMouseIn = false;

    MNU_FIXSIZE->setChecked(FSettings->ReadBool(SettingId::FixSize, true));
    MNU_STARTPOS->setChecked(FSettings->ReadBool(SettingId::StartPos, false));
    MNU_TAG->setChecked(FSettings->ReadBool(SettingId::Tag, true));
    MNU_ONLYENTERTAG->setEnabled(MNU_TAG->isChecked());
    MNU_ONLYENTERTAG->setChecked(FSettings->ReadBool(SettingId::OnlyEnterTag, false));
    MNU_TAG_DATETIME->setEnabled(MNU_TAG->isChecked());
    MNU_TAG_DATETIME->setChecked(FSettings->ReadBool(SettingId::TagDateTime, true));

    if (FLook.DisplayFontsStored) {
        // The month titles' height counts in the docked size computed below.
        CALSetting->FontYM() = FLook.FontYM;
    }
    MNU_STARTUPPOPUP->setChecked(FSettings->ReadBool(SettingId::StartupPopup, true));
    MNU_POPUPAUTOCLOSE->setChecked(FSettings->ReadBool(SettingId::PopupAutoClose, false));

    MNU_VER->setText(windowTitle() + QLatin1Char(' ') + QString::fromLatin1(kOrvaneVersion));
    V_BLANKSTATUS = MNU_VER->text();
    LBL_STATUS->SetCaption(V_BLANKSTATUS);

    FRM_TAB->LBL_TAB->SetFont(FLook.FontTAG);
    setTabCaption();

    MNU_ResponseTime->setText(QStringLiteral("反応速度 %1ms").arg(FLook.ResponseTime));
    Timer->setInterval(std::max(FLook.ResponseTime, 1));
    Timer->stop();

    // The cell size the stored one becomes on this monitor, and the size across the edge.
    const ScaledPlacement placed = ScaleStoredPlacement(readStoredPlacement());
    applyScaledCells(placed);
    EdgeRect r = windowRect();
    if (IsVerticalEdge(FEdge)) {
        r.width = DockedWidth();
        r.left = DockedPosition();
    } else {
        r.height = DockedHeight();
        r.top = DockedPosition();
    }
    setWindowGeometry(r);
    // The first layout loads the calendar settings and creates the months; it must have run
    // before the window is first shown, whether or not the size above changed.
    ApplyCalendarLayout();
    applyScaledPosition(placed);

    ApplyEdgeLayout();
    // A hidden window gets its resize events only when shown; the new size is snapped to whole
    // cells now, as the resize handler would.
    FormResize();
    CALSetting->Changed();
    ClampTabToWindow();
    // What clicking the date-time item twice leaves behind: the option as read, stored once,
    // the caption built and the tab laid out. Two real clicks would rewrite the file twice
    // (each an atomic, synced replace) on every start.
    try {
        FSettings->WriteBool(SettingId::TagDateTime, MNU_TAG_DATETIME->isChecked());
    } catch (const std::exception&) {
    }
    setTabCaption();
    FRM_TAB->SetMode(FEdge);
    V_DATE = today() - 1;
    if (Tag == 0) {
        HookHotKey->Add(0, TextToShortCut(FLook.HotKey));
    }

    // Every hint of the application is drawn as a balloon, placed by ApplicationEventsShowHint.
    installPbBalloonToolTips()->setShowHintHandler(
        [](QString& hint, QPoint& pos, QWidget*) { return ApplicationEventsShowHint(hint, pos); });

    qApp->installEventFilter(this);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
        if (FCreating) {
            return;
        }
        if (s == Qt::ApplicationActive) {
            ApplicationEventsActivate();
        } else if (s == Qt::ApplicationInactive) {
            ApplicationEventsDeactivate();
        }
    });
    auto displayChanged = [this] {
        QenHighDPI->DPIChangeScale = true;
        RebuildMonitorMenu();
        UpdateAutoHideAvailability();
    };
    auto watchScreen = [this, displayChanged](QScreen* s) {
        connect(s, &QScreen::geometryChanged, this, displayChanged);
        connect(s, &QScreen::logicalDotsPerInchChanged, this, displayChanged);
    };
    // A monitor plugged in later changes its size or density like the others.
    connect(qApp, &QGuiApplication::screenAdded, this, [displayChanged, watchScreen](QScreen* s) {
        watchScreen(s);
        displayChanged();
    });
    connect(qApp, &QGuiApplication::screenRemoved, this, displayChanged);
    for (QScreen* s : QGuiApplication::screens()) {
        watchScreen(s);
    }
}

void TFRM_ORVANE::FormShow() {
    // The first idle pass lays the window out for the display and slides it behind its edge.
    QenHighDPI->DPIChangeScale = true;
    RebuildMonitorMenu();
    UpdateAutoHideAvailability();
    if (!FSettings->ProbeDisplay(SettingId::CellWidth)) {
        try {
            CurrentLook().save(*FSettings);
        } catch (const std::exception&) {
            // An unwritable file: the window runs on with what it read.
        }
    }
    if (tabShown()) {
        FRM_TAB->show();
        AttachTab();
    }
    FHiddenPoll.start();
}

bool TFRM_ORVANE::FormCloseQuery() {
    HookHotKey->Delete(0);
    TClosePlacement c;
    c.Edge = FEdge;
    c.FixSize = MNU_FIXSIZE->isChecked();
    c.WindowPos = pos();
    c.TagShown = tabShown();
    c.TabPos = FRM_TAB->pos();
    c.CellWidth = CALSetting->CellWidth();
    c.CellHeight = CALSetting->CellHeight();
    c.MonitorNumber = MNU_MONITOR_Tag;
    try {
        FSettings->WriteClosePlacement(c);
    } catch (const std::exception&) {
        // Closing must not be refused because the file could not be written.
    }
    setWindowOpacity(1.0);
    return true;
}

void TFRM_ORVANE::showEvent(QShowEvent* e) {
    applyWindowHints();
    QWidget::showEvent(e);
    if (!FShown) {
        FShown = true;
        FormShow();
    }
}

void TFRM_ORVANE::closeEvent(QCloseEvent* e) {
    FormCloseQuery();
    e->accept();
    FHiddenPoll.stop();
    Timer->stop();
    if (FRM_TAB) {
        FRM_TAB->hide();
    }
    // A tool window does not end the application by closing; the main window does.
    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

void TFRM_ORVANE::contextMenuEvent(QContextMenuEvent* e) {
    TBXPopupMenu->popup(e->globalPos());
}

// ---------------------------------------------------------------------------------------------
// Geometry

EdgeRect TFRM_ORVANE::windowRect() const {
    return EdgeRect::fromQRect(geometry());
}

EdgeRect TFRM_ORVANE::tabRect() const {
    return FRM_TAB ? EdgeRect::fromQRect(FRM_TAB->geometry()) : EdgeRect{};
}

bool TFRM_ORVANE::tabShown() const {
    return MNU_TAG && MNU_TAG->isChecked() && FRM_TAB;
}

DockParams TFRM_ORVANE::dockParams() const {
    DockParams p;
    p.edge = FEdge;
    p.fullEdge = MNU_FIXSIZE && MNU_FIXSIZE->isChecked();
    p.monitor = EdgeRect::fromQRect(selectedMonitorRect());
    p.window = windowRect();
    if (CALSetting) {
        p.cellWidth = CALSetting->CellWidth();
        p.cellHeight = CALSetting->CellHeight();
        p.months = std::max(CALSetting->Months(), 1);
        p.titleFontHeight = std::abs(CALSetting->FontYM().Height);
    }
    return p;
}

void TFRM_ORVANE::setWindowGeometry(const EdgeRect& r) {
    if (FSCActive) {
        // Clamped with the size it is about to get, so that it ends inside the monitor.
        DockParams d = dockParams();
        d.window = r;
        const QPoint p = ClampHeldPosition(d, QPoint(r.left, r.top));
        setGeometry(p.x(), p.y(), r.width, r.height);
        UpdateAutoHideAvailability();
    } else {
        setGeometry(r.toQRect());
    }
}

void TFRM_ORVANE::moveWindowTo(QPoint p) {
    if (FSCActive) {
        p = ClampHeldPosition(dockParams(), p);
    }
    move(p);
    if (FSCActive) {
        // A held window that moved may now touch another monitor (or no longer does).
        UpdateAutoHideAvailability();
    }
}

QWidget* TFRM_ORVANE::gripOf(QObject* o) const {
    if (o == LBL_SIZE_L || o == LBL_SIZE_R || o == LBL_SIZE_T || o == LBL_SIZE_B) {
        return static_cast<QWidget*>(o);
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Drag along the edge and the size grips: our own loops, the same with or without a window
// manager (whose own move would not keep the window on its edge).

void TFRM_ORVANE::FormMouseDown(Qt::MouseButton Button, QPoint GlobalPos) {
    if (MNU_FIXSIZE->isChecked() || Button != Qt::LeftButton) {
        return;
    }
    FSCActive = true;
    FDragging = true;
    FDragOffset = GlobalPos - pos();
    // The pointer is grabbed only once it moves: a press that does not move stays a plain click,
    // and the second press of a double click reaches the day under it.
}

void TFRM_ORVANE::FormMouseMove(QPoint GlobalPos) {
    if (!FDragging) {
        return;
    }
    if (!FPointerGrabbed) {
        grabMouse();
        FPointerGrabbed = true;
    }
    FSCActive = true;
    moveWindowTo(GlobalPos - FDragOffset);
    AttachTab();
}

void TFRM_ORVANE::FormMouseUp() {
    endPointerLoop();
}

void TFRM_ORVANE::LBL_SIZE_LMouseDown(QWidget* Grip, Qt::MouseButton Button, QPoint GlobalPos) {
    if (Button != Qt::LeftButton || !Grip || !Grip->isEnabled()) {
        return;
    }
    endPointerLoop();
    FGripTag = Grip->property("Tag").toInt();
    FGripStarted = false;
    FGripPress = GlobalPos;
    FGripWindowAtPress = pos();
    grabMouse();
    FPointerGrabbed = true;
}

void TFRM_ORVANE::LBL_SIZE_LMouseMove(QPoint GlobalPos) {
    if (FGripTag == 0) {
        return;
    }
    CALSetting->SetStatus(QString());
    if (!FGripStarted) {
        if (pos() != FGripWindowAtPress) {
            // The window slid under the pointer since the press (a click on the sliver lands on
            // the inner grip): that press was a click on the calendar, not a resize.
            endPointerLoop();
            return;
        }
        FGripStarted = true;
        FGripStart = windowRect();
    }
    // The resize handler snaps the new size to whole cells.
    setWindowGeometry(GripResize(FGripTag, FGripStart, FGripPress, GlobalPos, minimumSize()));
}

void TFRM_ORVANE::endPointerLoop() {
    if (FPointerGrabbed) {
        FPointerGrabbed = false;
        releaseMouse();
    }
    const bool moved = FDragging || (FGripTag != 0 && FGripStarted);
    FDragging = false;
    FGripTag = 0;
    FGripStarted = false;
    if (moved) {
        ClampTabToWindow();
        UpdateAutoHideAvailability();
    }
}

void TFRM_ORVANE::mousePressEvent(QMouseEvent* e) {
    // Presses on the status line and on the calendar (passed on by the month frames) end here.
    FormMouseDown(e->button(), e->globalPosition().toPoint());
    e->accept();
}

void TFRM_ORVANE::mouseMoveEvent(QMouseEvent* e) {
    if (!FDragging && FGripTag == 0) {
        e->ignore();
        return;
    }
    if (!(e->buttons() & Qt::LeftButton)) {
        // The release went elsewhere: the loop is over.
        endPointerLoop();
        return;
    }
    const QPoint g = e->globalPosition().toPoint();
    if (FGripTag != 0) {
        LBL_SIZE_LMouseMove(g);
    } else {
        FormMouseMove(g);
    }
}

void TFRM_ORVANE::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) {
        FormMouseUp();
    }
    e->accept();
}

// ---------------------------------------------------------------------------------------------
// Activation by something other than the pointer or the hot key goes back to the window below.

void TFRM_ORVANE::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    if (e->type() == QEvent::ActivationChange && isActiveWindow() && !FCreating) {
        // Decided later: the application's activate handler, which marks a click or the hot key
        // (FMouseIn), may run after this notification.
        QMetaObject::invokeMethod(this, &TFRM_ORVANE::FormActivate, Qt::QueuedConnection);
    }
}

void TFRM_ORVANE::FormActivate() {
    if (FSliding) {
        // A slide processes events between its frames; the slide's outcome decides.
        QMetaObject::invokeMethod(this, &TFRM_ORVANE::FormActivate, Qt::QueuedConnection);
        return;
    }
    // FMouseDown: a press whose activation the activate handler has not seen yet.
    if (FMouseIn || FMouseDown || !isActiveWindow()) {
        return;
    }
    QWindow* w = windowHandle();
    if (!w) {
        return;
    }
    WindowService& ws = windowService();
    const WindowId own = w->winId();
    QList<WindowId> ours{own};
    if (FRM_TAB && FRM_TAB->windowHandle()) {
        ours << FRM_TAB->windowHandle()->winId();
    }
    const WindowId below = ws.visibleWindowBelow(own, ours);
    if (below == 0) {
        return; // nobody to give it to: we keep it
    }
    ws.activateWindow(below);
    // Without a window manager the activated window was raised over ours; the calendar stays on
    // top all the same.
    raiseOwnWindows();
}

void TFRM_ORVANE::raiseOwnWindows() {
    QWindow* w = windowHandle();
    if (!w) {
        return;
    }
    WindowService& ws = windowService();
    ws.raiseWindow(w->winId());
    if (tabShown() && FRM_TAB->windowHandle()) {
        ws.stackBelow(FRM_TAB->windowHandle()->winId(), w->winId());
    }
    // An open menu (the context menu opens on the press that also brings the calendar out)
    // stays above the calendar.
    if (QWidget* popup = QApplication::activePopupWidget(); popup && popup->windowHandle()) {
        ws.raiseWindow(popup->windowHandle()->winId());
    }
}

void TFRM_ORVANE::layoutChildren() {
    const EdgeFormMetrics f;
    const int w = width();
    const int h = height();
    LBL_SIZE_T->setGeometry(0, 0, w, f.gripTop);
    PNL_CTRLBAR->setGeometry(0, f.gripTop, w, f.ctrlBarHeight);
    LBL_STATUS->setGeometry(0, f.gripTop + f.ctrlBarHeight, w, f.statusHeight);
    LBL_SIZE_B->setGeometry(0, h - f.gripBottom, w, f.gripBottom);
    const int inner = std::max(0, h - f.calTop - f.gripBottom);
    LBL_SIZE_L->setGeometry(0, f.calTop, f.gripLeft, inner);
    LBL_SIZE_R->setGeometry(w - f.gripRight, f.calTop, f.gripRight, inner);
    PNL_CAL->setGeometry(f.calLeft, f.calTop, std::max(0, w - f.gripLeft - f.gripRight), inner);
    PNL_CTRLBARResize();
}

void TFRM_ORVANE::PNL_CTRLBARResize() {
    BTN_YEAR_LAST->move(0, 0);
    BTN_PAGE_LAST->move(BTN_YEAR_LAST->geometry().right() + 1, 0);
    BTN_MONTH_LAST->move(BTN_PAGE_LAST->geometry().right() + 1, 0);
    BTN_NOW->move(BTN_MONTH_LAST->geometry().right() + 1, 0);
    if (CALSetting && !CALSetting->Frame_CAL().isEmpty()) {
        const int w = CALSetting->Frame_CAL().first()->width() - BTN_YEAR_NEXT->width() - BTN_PAGE_NEXT->width() -
                      BTN_MONTH_NEXT->width() - BTN_NOW->x();
        BTN_NOW->resize(std::max(w, 20), 17);
    }
    BTN_MONTH_NEXT->move(BTN_NOW->geometry().right() + 1, 0);
    BTN_PAGE_NEXT->move(BTN_MONTH_NEXT->geometry().right() + 1, 0);
    BTN_YEAR_NEXT->move(BTN_PAGE_NEXT->geometry().right() + 1, 0);
}

void TFRM_ORVANE::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    layoutChildren();
    FormResize();
}

void TFRM_ORVANE::FormResize() {
    if (FResizing || !FRM_TAB || !CALSetting || !FSettings) {
        return;
    }
    FResizing = true;
    if (FRM_TAB->MoveOK) {
        ApplyCalendarLayout();
        if (tabShown()) {
            AttachTab();
            // The tab stays shown and on top beside the resized window.
            if (FShown && !FRM_TAB->isVisible()) {
                FRM_TAB->show();
            }
            if (QWindow* t = FRM_TAB->windowHandle(); t && FRM_TAB->isVisible()) {
                windowService().raiseWindow(t->winId());
            }
            FRM_TAB->LBL_TAB->SetCaption(FRM_TAB->LBL_TAB->Caption());
        }
        UpdateAutoHideAvailability();
    }
    FResizing = false;
}

void TFRM_ORVANE::ApplyEdgeLayout() {
    const EdgeLayout lay = ApplyEdgeLayoutGeometry(dockParams(), MNU_STARTPOS->isChecked());
    MNU_STARTPOS->setEnabled(lay.startPosEnabled);
    LBL_SIZE_L->setEnabled(lay.gripLeft);
    LBL_SIZE_R->setEnabled(lay.gripRight);
    LBL_SIZE_T->setEnabled(lay.gripTop);
    LBL_SIZE_B->setEnabled(lay.gripBottom);
    // Only the enabled (inner) grip shows that it resizes.
    for (QWidget* g : {LBL_SIZE_L, LBL_SIZE_R, LBL_SIZE_T, LBL_SIZE_B}) {
        if (g->isEnabled()) {
            g->setCursor(g == LBL_SIZE_L || g == LBL_SIZE_R ? Qt::SizeHorCursor : Qt::SizeVerCursor);
        } else {
            g->unsetCursor();
        }
    }
    LBL_STATUS->SetAlignment(lay.statusCentred ? taCenter : taLeftJustify);
    setWindowGeometry(lay.window);
}

void TFRM_ORVANE::ApplyCalendarLayout() {
    const bool wasResizing = FResizing;
    FResizing = true;
    if (CALSetting->Frame_CAL().isEmpty()) {
        TSCBarEdge e = edgeFromName(FSettings->ReadStr(SettingId::Edge, QStringLiteral("abeLeft")), abeLeft);
        if (e == abeFloat || e == abeUnknown) {
            e = abeLeft;
        }
        SetEdge(e);
        MNU_POS_LEFT->setChecked(FEdge == abeLeft);
        MNU_POS_TOP->setChecked(FEdge == abeTop);
        MNU_POS_RIGHT->setChecked(FEdge == abeRight);
        MNU_POS_BOTTOM->setChecked(FEdge == abeBottom);

        // The looks read at the start give the calendar its months and appearance.
        FLook.applyTo(*CALSetting);
        for (TCustomFrame_CAL* f : CALSetting->Frame_CAL()) {
            f->setParent(PNL_CAL);
            f->show();
        }
        BTN_PAGE_LAST->setProperty("Hint", QStringLiteral("%1ヶ月前を表示").arg(CALSetting->Months()));
        BTN_PAGE_NEXT->setProperty("Hint", QStringLiteral("%1ヶ月後を表示").arg(CALSetting->Months()));
    }

    const CellSnap snap = SnapCellsToWindow(dockParams());
    CALSetting->SetCellWidth(std::max(snap.cellWidth, 1));
    CALSetting->SetCellHeight(std::max(snap.cellHeight, 1));
    setWindowGeometry(snap.window);
    CALSetting->Changed();

    const QList<TCustomFrame_CAL*>& frames = CALSetting->Frame_CAL();
    if (!frames.isEmpty()) {
        const MonthArrangement a = ArrangeMonths(dockParams(), frames.first()->size());
        for (int i = 0; i < frames.size() && i < a.framePositions.size(); ++i) {
            frames[i]->move(a.framePositions[i]);
        }
        setWindowGeometry(a.window);
    }
    layoutChildren();
    FResizing = wasResizing;
}

StoredPlacement TFRM_ORVANE::readStoredPlacement() {
    StoredPlacement in;
    in.edge = FEdge;
    in.fullEdge = MNU_FIXSIZE->isChecked();
    const QRect mon = selectedMonitorRect();
    in.monitor = EdgeRect::fromQRect(mon);
    in.loadDesktopW = FSettings->ReadInt(SettingId::DesktopWidth, mon.width());
    in.loadDesktopH = FSettings->ReadInt(SettingId::DesktopHeight, mon.height());
    // Both cell sizes default to the current cell width.
    in.storedCellWidth = FSettings->ReadInt(SettingId::CellWidth, CALSetting->CellWidth());
    in.storedCellHeight = FSettings->ReadInt(SettingId::CellHeight, CALSetting->CellWidth());
    in.storedX = FSettings->ReadInt(SettingId::PositionX, 0);
    in.storedY = FSettings->ReadInt(SettingId::PositionY, 0);
    in.storedTabX = FSettings->ReadInt(SettingId::TabX, 0);
    in.storedTabY = FSettings->ReadInt(SettingId::TabY, 0);
    return in;
}

void TFRM_ORVANE::applyScaledCells(const ScaledPlacement& placed) {
    loadDesktopW = placed.loadDesktopW;
    loadDesktopH = placed.loadDesktopH;
    CALSetting->SetCellWidth(placed.cellWidth);
    CALSetting->SetCellHeight(placed.cellHeight);
}

void TFRM_ORVANE::applyScaledPosition(const ScaledPlacement& placed) {
    if (placed.hasWindowAlong) {
        EdgeRect r = windowRect();
        (IsVerticalEdge(FEdge) ? r.top : r.left) = placed.windowAlong;
        setWindowGeometry(r);
    }
    FRM_TAB->move(placed.tab);
}

void TFRM_ORVANE::SetEdge(TSCBarEdge value) {
    if (value == FEdge) {
        return;
    }
    FEdge = value;
    ApplyEdgeLayout();
    FRM_TAB->SetMode(value);
    if (value == abeUnknown || value == abeFloat) {
        return;
    }
    FRM_TAB->move(PlaceTabForNewEdge(FEdge, windowRect(), tabRect(), EdgeRect::fromQRect(selectedMonitorRect())));
}

void TFRM_ORVANE::AttachTab() {
    if (!tabShown()) {
        return;
    }
    FRM_TAB->move(AttachTabPosition(FEdge, windowRect(), tabRect()));
    FRM_TAB->update();
}

void TFRM_ORVANE::ClampTabToWindow() {
    FRM_TAB->move(::ClampTabToWindow(FEdge, windowRect(), tabRect()));
}

void TFRM_ORVANE::UpdateAutoHideAvailability() {
    QList<EdgeRect> monitors;
    for (QScreen* s : QGuiApplication::screens()) {
        monitors << EdgeRect::fromQRect(s->geometry());
    }
    int selected = MNU_MONITOR_Tag - 1;
    if (selected < 0 || selected >= monitors.size()) {
        selected = windowMonitorIndex();
    }
    MNU_SLIDE->setEnabled(::AutoHideAvailable(FEdge, monitors, selected, windowRect()));
}

bool TFRM_ORVANE::AutoHideAvailable() const {
    return MNU_SLIDE->isEnabled() && MNU_SLIDE->isChecked();
}

void TFRM_ORVANE::RebuildMonitorMenu() {
    const int count = monitorCount();
    QList<QAction*> items = MNU_MONITOR->actions();
    while (items.size() > count) {
        QAction* a = items.takeLast();
        MNU_MONITOR->removeAction(a);
        delete a;
    }
    MNU_MONITOR_Tag = readMonitorNumber();
    for (int i = items.size(); i < count; ++i) {
        QAction* a = MNU_MONITOR->addAction(QString::number(i + 1));
        a->setObjectName(QStringLiteral("MNU_MONITOR%1").arg(i + 1));
        a->setCheckable(true);
        a->setData(i + 1);
        connect(a, &QAction::triggered, this, [this, a] { MNU_MONITOR_ITEMClick(a); });
        items << a;
    }
    checkMonitorItems();
}

void TFRM_ORVANE::checkMonitorItems() {
    const QList<QAction*> items = MNU_MONITOR->actions();
    for (QAction* a : items) {
        const bool current = a->data().toInt() == MNU_MONITOR_Tag;
        a->setChecked(current);
        // The current monitor cannot be chosen again; a single monitor offers no choice.
        a->setEnabled(!current && items.size() > 1);
    }
}

void TFRM_ORVANE::MNU_MONITOR_ITEMClick(QAction* Sender) {
    const QList<QScreen*> screens = QGuiApplication::screens();
    const int newNumber = Sender ? Sender->data().toInt() : 0;
    if (newNumber < 1 || newNumber > screens.size()) {
        return; // an item left over from a monitor that has just gone
    }
    // A number below 1 (or beyond the monitors) stands for the window's own monitor, as it does
    // for SelectedMonitor; the move then starts from there.
    int oldNumber = MNU_MONITOR_Tag;
    if (oldNumber < 1 || oldNumber > screens.size()) {
        oldNumber = windowMonitorIndex() + 1;
    }
    QScreen* const newScreen = screens[newNumber - 1];
    QScreen* const oldScreen = screens[oldNumber - 1];
    const MonitorMove move = MoveToMonitor(
        FEdge, EdgeRect::fromQRect(oldScreen->geometry()), TQenHighDPI::ScreenDPI(oldScreen),
        EdgeRect::fromQRect(newScreen->geometry()), TQenHighDPI::ScreenDPI(newScreen), windowRect(), tabRect());

    MNU_MONITOR_Tag = newNumber;
    try {
        FSettings->WriteInt(SettingId::MonitorNumber, MNU_MONITOR_Tag);
    } catch (const std::exception&) {
        // An unwritable file: the window still moves; the choice is written again on close.
    }
    checkMonitorItems();
    if (!move.moves) {
        return;
    }
    EdgeRect r = windowRect();
    r.left = move.window.x();
    r.top = move.window.y();
    setWindowGeometry(r);
    ApplyEdgeLayout();
    if (IsVerticalEdge(FEdge)) {
        FRM_TAB->move(FRM_TAB->x(), y() + move.tabOffset);
    } else {
        FRM_TAB->move(x() + move.tabOffset, FRM_TAB->y());
    }
    // Across the edge the tab belongs against the window on its new monitor at once, not only
    // after the next slide.
    AttachTab();
    ClampTabToWindow();
    UpdateAutoHideAvailability();
    if (TQenHighDPI::ScreenDPI(oldScreen) != TQenHighDPI::ScreenDPI(newScreen)) {
        // A window that lands on a monitor of another density is laid out for it at the next
        // idle pass, as after any DPI change.
        QenHighDPI->DPIChangeScale = true;
    }
    MNU_CLOSEClick();
}

void TFRM_ORVANE::displayRelayout() {
    FResizing = true;
    const int oldDpi = QenHighDPI->DPI;
    QScreen* screen = SelectedMonitor();
    QenHighDPI->GetMonitorDPI(screen);
    QenHighDPI->SetFontSettingsSize(this);
    QenHighDPI->SetFontSettingsSize(FRM_TAB);
    const QRect mon = selectedMonitorRect();
    if (QenHighDPI->DPI != oldDpi || mon.height() != loadDesktopH || mon.width() != loadDesktopW) {
        FLook.FontYM = CALSetting->FontYM();
        if (FLook.loadDisplayFonts(*FSettings)) {
            FRM_TAB->LBL_TAB->SetFont(FLook.FontTAG);
            CALSetting->FontYM() = FLook.FontYM;
        } else {
            FLook.FontTAG = FRM_TAB->LBL_TAB->Font();
        }
        const ScaledPlacement placed = ScaleStoredPlacement(readStoredPlacement());
        applyScaledCells(placed);
        try {
            FSettings->WriteInt(SettingId::CellWidth, CALSetting->CellWidth());
            FSettings->WriteInt(SettingId::CellHeight, CALSetting->CellHeight());
            FSettings->WriteInt(SettingId::DesktopWidth, mon.width());
            FSettings->WriteInt(SettingId::DesktopHeight, mon.height());
        } catch (const std::exception&) {
        }
        applyScaledPosition(placed);
    }
    const TSCBarEdge edge = FEdge;
    FEdge = abeUnknown;
    SetEdge(edge);
    ApplyEdgeLayout();
    FRM_TAB->SetMode(FEdge);
    CALSetting->Changed();

    const bool moveOK = FRM_TAB->MoveOK;
    FRM_TAB->MoveOK = true;
    FResizing = false;
    FormResize();
    FRM_TAB->MoveOK = moveOK;
    // Only now has the window its laid-out height (the months' titles make it taller than the
    // docking formula); clamped earlier, a tab in the lower part of the window would be pulled up.
    ClampTabToWindow();

    SlideClose();
    QenHighDPI->DPIChangeScale = false;
}

// ---------------------------------------------------------------------------------------------
// Slide

void TFRM_ORVANE::AnimateSlide(bool opening) {
    FSliding = true;
    FResizing = true;
    ApplicationEvents->setEnabled(false);
    const bool vertical = IsVerticalEdge(FEdge);
    const int extent = vertical ? width() : height();
    const bool tabOnly = tabShown() && MNU_ONLYENTERTAG->isChecked();
    const int dockedExtent = vertical ? DockedWidth() : DockedHeight();
    const SlidePlan plan = PlanSlide(FEdge, opening, DockedPosition(), extent, FSlideTime, tabOnly, dockedExtent);
    auto place = [&](int across) {
        moveWindowTo(vertical ? QPoint(across, y()) : QPoint(x(), across));
        AttachTab();
        repaint();
    };
    for (int pos : plan.frames) {
        place(pos);
        // Let the window system show this frame; input waits until the slide is over.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        QThread::msleep(static_cast<unsigned long>(plan.frameDelayMs));
    }
    place(plan.finalPosition);
    ApplicationEvents->setEnabled(true);
    FResizing = false;
    FSliding = false;
}

void TFRM_ORVANE::SlideOpen() {
    WindowService& ws = windowService();
    const WindowId active = ws.activeWindow();
    const WindowId own = windowHandle() ? windowHandle()->winId() : 0;
    const WindowId tab = FRM_TAB->windowHandle() ? FRM_TAB->windowHandle()->winId() : 0;
    if (active != own && active != tab) {
        FSCActiveHWND = active;
    }
    raiseOwnWindows();
    CALSetting->Changed();
    updateStatusLine(true);
    AnimateSlide(true);
    FRM_TAB->MoveOK = true;
}

void TFRM_ORVANE::SlideClose() {
    if (!AutoHideAvailable()) {
        return;
    }
    FRM_TAB->MoveOK = false;
    AnimateSlide(false);
    // Back behind the edge it is no longer out by mouse, whoever sent it back (the pointer, an
    // activation without a press, a display change). Left set, the pointer found away from it
    // would close the hidden calendar once more: out at a jump, then sliding back.
    FMouseIn = false;
    raiseOwnWindows();
}

// ---------------------------------------------------------------------------------------------
// Pointer, timer, activation

void TFRM_ORVANE::enterEvent(QEnterEvent* e) {
    QWidget::enterEvent(e);
    QCoreApplication::postEvent(this, new QEvent(CM_MOUSEENTER));
}

void TFRM_ORVANE::leaveEvent(QEvent* e) {
    QWidget::leaveEvent(e);
    QCoreApplication::postEvent(this, new QEvent(CM_MOUSELEAVE));
}

bool TFRM_ORVANE::event(QEvent* e) {
    const QEvent::Type t = e->type();
    if (t == CM_MOUSEENTER) {
        // An open settings dialog blocks arming (the memo dialog will too).
        if (!FRM_SETTING) {
            QCoreApplication::postEvent(this, new QEvent(UM_EDGE_ENTER));
        }
        return true;
    }
    if (t == CM_MOUSELEAVE) {
        edgeMouseLeave();
        return true;
    }
    if (t == UM_EDGE_ENTER) {
        if (!FMouseIn && !FSliding) {
            Timer->setInterval(std::max(FLook.ResponseTime, 1));
            Timer->start();
        }
        return true;
    }
    if (t == UM_EDGE_LEAVE) {
        CALSetting->SetStatus(QString());
        Timer->stop();
        if (FMouseIn) {
            FMouseIn = false;
            SlideClose();
        }
        return true;
    }
    return QWidget::event(e);
}

void TFRM_ORVANE::edgeMouseLeave() {
    if (FSCActive) {
        return;
    }
    if (PointerAtCalendar(QCursor::pos(), windowRect(), tabRect(), tabShown(), FMouseIn)) {
        return;
    }
    QCoreApplication::postEvent(this, new QEvent(UM_EDGE_LEAVE));
}

void TFRM_ORVANE::TimerTimer() {
    Timer->stop();
    if (FMouseIn) {
        return;
    }
    SlideOpen();
    FMouseIn = true;
    ApplicationEvents->requestAgain(100);
}

void TFRM_ORVANE::pollPointer() {
    // Crossing notifications are a hint only (none come during another client's grab); while
    // hidden a slow poll catches a pointer that rests on the sliver or the tab unnoticed.
    if (FSliding || FMouseIn || FSCActive || !isVisible()) {
        return;
    }
    const bool at = PointerAtCalendar(QCursor::pos(), windowRect(), tabRect(), tabShown(), false);
    if (at && !Timer->isActive()) {
        QCoreApplication::postEvent(this, new QEvent(CM_MOUSEENTER));
    } else if (!at && Timer->isActive()) {
        QCoreApplication::postEvent(this, new QEvent(CM_MOUSELEAVE));
    }
}

void TFRM_ORVANE::ApplicationEventsActivate() {
    // With the settings dialog open the calendar is not held.
    if (FMouseDown && !FRM_SETTING) {
        FSCActive = true;
        TimerTimer();
    } else if (FRM_TAB->MoveOK && !FSCActive) {
        // Activated without a press (for example by another program): the calendar goes back.
        // A held calendar would stay put anyway, the held position being clamped to the edge.
        SlideClose();
    }
    FMouseDown = false;
}

void TFRM_ORVANE::ApplicationEventsDeactivate() {
    if (AutoHideAvailable()) {
        FSCActive = false;
        QCoreApplication::postEvent(this, new QEvent(UM_EDGE_LEAVE));
    }
}

bool TFRM_ORVANE::eventFilter(QObject* watched, QEvent* e) {
    switch (e->type()) {
    case QEvent::MouseMove:
        V_BLANKSTATUS.clear();
        if (CALSetting && !FDragging && !FGripTag) {
            // The pointer over a grip, the bare form or the bare calendar panel shows no day.
            // Moves over a day reach the form too (passed on by the month frames), hence the
            // look at what lies under the pointer.
            if (gripOf(watched)) {
                CALSetting->SetStatus(QString());
            } else if (watched == this || watched == PNL_CAL) {
                const QPoint g = static_cast<QMouseEvent*>(e)->globalPosition().toPoint();
                QWidget* under = childAt(mapFromGlobal(g));
                if (!under || under == PNL_CAL) {
                    CALSetting->SetStatus(QString());
                }
            }
        }
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (e->type() == QEvent::MouseButtonPress && watched->isWidgetType()) {
            QWidget* w = static_cast<QWidget*>(watched)->window();
            if (w == this || w == FRM_TAB) {
                FMouseDown = true;
            }
        }
        if (QWidget* grip = gripOf(watched); grip && grip->isEnabled()) {
            // The inner grip resizes; it must not reach the form, where a press drags.
            auto* me = static_cast<QMouseEvent*>(e);
            LBL_SIZE_LMouseDown(grip, me->button(), me->globalPosition().toPoint());
            return true;
        }
        break;
    case QEvent::KeyPress:
        if (watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == this) {
            // The window sees every key first; the arrows page and never move the focus.
            switch (static_cast<QKeyEvent*>(e)->key()) {
            case Qt::Key_Left:
                MNU_BEFORE_01Click(BTN_PAGE_LAST);
                return true;
            case Qt::Key_Up:
                MNU_BEFORE_01Click(BTN_MONTH_LAST);
                return true;
            case Qt::Key_Right:
                MNU_BEFORE_01Click(BTN_PAGE_NEXT);
                return true;
            case Qt::Key_Down:
                MNU_BEFORE_01Click(BTN_MONTH_NEXT);
                return true;
            default:
                break;
            }
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, e);
}

// ---------------------------------------------------------------------------------------------
// Idle pass

CalendarLook TFRM_ORVANE::CurrentLook() const {
    CalendarLook look = FLook;
    look.readFrom(*CALSetting);
    return look;
}

TDateTime TFRM_ORVANE::today() const {
    return std::floor(::Date());
}

void TFRM_ORVANE::updateStatusLine(bool evenWhenHidden) {
    if (!evenWhenHidden && FRM_TAB && !FRM_TAB->MoveOK && FShown) {
        // Behind the edge the status line is off the screen (the sliver is the inner grip):
        // redrawing its clock every second would only cost processor time. SlideOpen brings it
        // up to date before the window moves out.
        return;
    }
    // The administrator check runs only when the clock is shown.
    const QString status = CALSetting->Status();
    const bool clock = status.isEmpty() && V_BLANKSTATUS.isEmpty();
    const QString text = StatusLineText(status, V_BLANKSTATUS, ::Now(), clock && QenCommon().RunIsAdmin());
    if (text != FLastStatus) {
        FLastStatus = text;
        LBL_STATUS->SetCaption(text);
    }
}

void TFRM_ORVANE::setTabCaption() {
    const bool withClock = MNU_TAG_DATETIME->isChecked();
    FRM_TAB->LBL_TAB->SetCaption(BuildTabCaption(windowTitle(), withClock, FLook.FormatTAG, ::Now()));
    FRM_TAB->SetClock(withClock, windowTitle(), FLook.FormatTAG);
}

void TFRM_ORVANE::ApplicationEventsIdle() {
    if (FSliding) {
        return;
    }
    if (QenHighDPI->Enabled() && QenHighDPI->DPIChangeScale) {
        displayRelayout();
        return;
    }
    updateStatusLine();
    if (MNU_TAG_DATETIME->isChecked()) {
        FRM_TAB->RefreshClock();
    }
    const TDateTime t = today();
    if (t != V_DATE) {
        V_DATE = t;
        const int sm = CALSetting->StartMonth();
        CALSetting->SetStartMonth(-1);
        CALSetting->SetStartMonth(sm);
        CALSetting->Changed();
        PNL_CAL->update();
        if (tabShown()) {
            FRM_TAB->raise();
        }
    }
    if (!FSCActive && !AutoHideAvailable()) {
        activateWindow();
        FMouseDown = true;
        ApplicationEventsActivate();
    }
    if (!FSCActive && FMouseIn) {
        if (!PointerAtCalendar(QCursor::pos(), windowRect(), tabRect(), tabShown(), true)) {
            QCoreApplication::postEvent(this, new QEvent(CM_MOUSELEAVE));
        }
        ApplicationEvents->requestAgain(100);
    }
}

// ---------------------------------------------------------------------------------------------
// Commands

void TFRM_ORVANE::MNU_BEFORE_01Click(QObject* Sender) {
    const int months = CALSetting->Months();
    if (Sender == BTN_NOW) {
        const int sm = CALSetting->StartMonth();
        CALSetting->SetStartMonth(-1);
        CALSetting->SetStartMonth(sm);
    } else if (Sender == BTN_PAGE_LAST) {
        CALSetting->IncMonth(-months);
    } else if (Sender == BTN_PAGE_NEXT) {
        CALSetting->IncMonth(months);
    } else if (Sender == BTN_MONTH_LAST) {
        CALSetting->IncMonth(-1);
    } else if (Sender == BTN_MONTH_NEXT) {
        CALSetting->IncMonth(1);
    } else if (Sender == BTN_YEAR_LAST) {
        CALSetting->IncMonth(-12);
    } else if (Sender == BTN_YEAR_NEXT) {
        CALSetting->IncMonth(12);
    }
}

bool TFRM_ORVANE::ApplicationEventsShowHint(const QString& HintStr, QPoint& pos) {
    if (HintStr.isEmpty()) {
        return false;
    }
    // pos arrives 20 px below the pointer; the hint stands 10 px left of it.
    pos += QPoint(-10, 0);
    return true;
}

void TFRM_ORVANE::MNU_CLOSEClick() {
    if (FSCActiveHWND != 0) {
        windowService().activateWindow(FSCActiveHWND);
    }
    ApplicationEventsDeactivate();
}

void TFRM_ORVANE::MNU_EXITClick() {
    close();
}

void TFRM_ORVANE::MNU_TAG_DATETIMEClick() {
    MNU_TAG_DATETIME->setChecked(!MNU_TAG_DATETIME->isChecked());
    try {
        FSettings->WriteBool(SettingId::TagDateTime, MNU_TAG_DATETIME->isChecked());
    } catch (const std::exception&) {
    }
    setTabCaption();
    FRM_TAB->SetMode(FEdge);
}

void TFRM_ORVANE::HookHotKeyHotKey(int Index) {
    if (Index != 0) {
        return;
    }
    if (FSCActive) {
        MNU_CLOSEClick();
        return;
    }
    SlideOpen();
    FMouseDown = true;
    V_BLANKSTATUS.clear();
    ApplicationEventsActivate();
    activateWindow();
    raise();
}
