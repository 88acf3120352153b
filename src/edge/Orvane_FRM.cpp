/*
 * Runs the calendar's frameless, always-on-top window: it creates the services and controls,
 * answers questions about monitors and geometry, and carries out the commands. Timers, the hot key
 * and the idle scheduler call back into the window, while month buttons pass their steps to
 * CALSetting. Geometry changes go through setWindowGeometry and moveWindowTo, which clamp the
 * position only while FSCActive is set, using a fresh snapshot from dockParams. Actions that
 * depend on where the calendar ends up are queued on FSlider until a running slide is over.
 */
#include "edge/Orvane_FRM.h"

#include "edge/OrvaneApplication.h"
#include "edge/QuietTicker.h"

#include "calendar/CALSetting.h"
#include "calendar/Frame_CAL.h"
#include "edge/EdgeEvents.h"
#include "edge/EdgeMenu.h"
#include "edge/EdgeSlider.h"
#include "edge/Guarded.h"
#include "edge/IdleScheduler.h"
#include "edge/StartupDecisions.h"
#include "edge/StatusLine.h"
#include "edge/TAB_FRM.h"
#include "platform/FormatDateTime.h"
#include "platform/ShortCut.h"
#include "storage/IniVx.h"
#include "storage/MemoStore.h"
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

TFont barFont(bool bold) {
    TFont f;
    f.Name = QStringLiteral("ＭＳ Ｐゴシック");
    f.Height = -12;
    f.Color = clWhite;
    f.Charset = SHIFTJIS_CHARSET;
    f.Style = bold ? fsBold : 0;
    return f;
}

// An object without the property gives an empty text, which clears the status line when it is
// passed on.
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
    createServices();
    // The data folder and the instance letter (round trips to the display) come before the
    // widgets: the first widget's caption starts the accessibility bridge, which waits for the
    // session bus connection (made on a thread of its own at start), and these run meanwhile.
    StartBeforeWidgets(programFilePath);
    createComponents();
    EdgeMenu::Create(*this);
    FormCreate();
    // Cleared only here, so everything called from the steps above still sees the window as being
    // created.
    FCreating = false;
}

TFRM_ORVANE::~TFRM_ORVANE() {
    // First, so that no application event is filtered through a window that is already being taken
    // apart.
    qApp->removeEventFilter(this);
    if (FQuiet) {
        // The empty function takes back a call that is still armed, so it cannot run once FQuiet
        // is gone.
        OrvaneApplication::BeforeNextEvent({});
        FQuiet.reset();
    }
    // FormDestroy: the months first (they belong to PNL_CAL but report to CALSetting), then the
    // tab, which has no owner.
    CALSetting.reset();
    FRM_TAB.reset();
}

// ---------------------------------------------------------------------------------------------
// Components

void TFRM_ORVANE::createServices() {
    // Both settings objects get the same directory, quoting and mode, and differ only in name. The
    // window owns them.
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
    // One start gives one TimerTimer call half a second later; it has to be started again for
    // another.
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

    // A child of the window through its QObject parent, so it is deleted after this class's
    // destructor body and members are done. Its own destructor must therefore not use W.
    FSlider = new EdgeSlider(*this);

    ApplicationEvents = new IdleScheduler(this);
    ApplicationEvents->setObjectName(QStringLiteral("ApplicationEvents"));
    connect(ApplicationEvents, &IdleScheduler::idle, this, &TFRM_ORVANE::ApplicationEventsIdle);

    // Slow on purpose: crossing events bring the calendar out; this only catches an enter that
    // got lost (during another client's grab), and each look at the pointer is a round trip to
    // the display server, which at three a second doubled what the hidden calendar costs.
    FHiddenPoll.setInterval(1000);
    connect(&FHiddenPoll, &QTimer::timeout, this, &TFRM_ORVANE::pollPointer);
}

void TFRM_ORVANE::createComponents() {
    // The tag tells the slider which border is dragged. It must not be 0, which the slider reads
    // as no grip in use.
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
        // The address of the member pointer, so the loop below can fill in each button member from
        // its table row.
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
        // Kept as a dynamic property for hintOf, since the enter handler receives only a QObject.
        // The two page buttons have an empty hint and so show no text.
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
        // A click on the bar leaves the keyboard focus where it was.
        b->setFocusPolicy(Qt::NoFocus);
        b->OnMouseEnter = [this](QObject* s) {
            // The buttons exist before CALSetting is set up and outlive it, because the destructor
            // resets it before the child widgets go. An enter or leave in either period must do
            // nothing.
            if (CALSetting) {
                CALSetting->SetStatus(hintOf(s));
            }
        };
        b->OnMouseLeave = [this](QObject*) {
            if (CALSetting) {
                CALSetting->SetStatus(QString());
            }
        };
        // All the bar's buttons share one handler, which tells them apart by pointer; that is why
        // the button itself is captured and passed.
        connect(b, &QAbstractButton::clicked, this, [this, b] { MNU_BEFORE_01Click(b); });
        *d.field = b;
    }

    // The line spans the window whatever it shows (layoutChildren sizes it); sized to its text,
    // a new caption would pull it to the left and centring would mean nothing.
    LBL_STATUS = new TQenLabel(this, TQenLabel::FixedSize);
    LBL_STATUS->setObjectName(QStringLiteral("LBL_STATUS"));
    LBL_STATUS->SetCaption(QStringLiteral("メッセージ..."));
    LBL_STATUS->SetAlignment(taCenter);
    LBL_STATUS->SetLeftMargins(6);
    LBL_STATUS->SetRightMargins(6);
    LBL_STATUS->SetTransparent(true);

    PNL_CAL = new QWidget(this);
    PNL_CAL->setObjectName(QStringLiteral("PNL_CAL"));

    layoutChildren();
}

// ---------------------------------------------------------------------------------------------
// ISettingsHost

QRect TFRM_ORVANE::selectedMonitorRect() const {
    QScreen* s = SelectedMonitor();
    // With no screen connected, a plausible rectangle keeps the docking arithmetic from working on
    // an empty monitor.
    return s ? s->geometry() : QRect(0, 0, 1280, 1024);
}

int TFRM_ORVANE::displayDpi() const {
    return QenHighDPI ? QenHighDPI->DPI : 96;
}

QSize TFRM_ORVANE::desktopSize() const {
    QScreen* p = QGuiApplication::primaryScreen();
    // The virtual geometry spans all screens of the desktop, not the primary one alone.
    return p ? p->virtualGeometry().size() : QSize(1280, 1024);
}

int TFRM_ORVANE::monitorCount() const {
    // At least 1, even while no screen is connected.
    return std::max<int>(1, QGuiApplication::screens().size());
}

int TFRM_ORVANE::windowMonitorIndex() const {
    const QList<QScreen*> screens = QGuiApplication::screens();
    // The centre decides for a window that lies across two monitors. A window slid behind an outer
    // edge can have its centre on no screen; Qt's own assignment is used then, and index 0 if that
    // is not in the list.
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
    // The tag counts from 1. With two screens, tag 2 gives screens[1], while 0 or 3 falls outside
    // the list and gives the monitor the window is on. The empty list was ruled out above, so that
    // last index is valid.
    const int i = MNU_MONITOR_Tag - 1;
    if (i >= 0 && i < screens.size()) {
        return screens[i];
    }
    return screens[windowMonitorIndex()];
}

int TFRM_ORVANE::readMonitorNumber() {
    const int own = windowMonitorIndex();
    // The stored number counts from 1 and own from 0, hence own + 1 as the default: a window on
    // the first monitor defaults to 1. FSettings must exist by now.
    const int stored = FSettings->ReadInt(SettingId::MonitorNumber, own + 1);
    return EffectiveMonitorNumber(stored, own, monitorCount());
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
    // Answers from the menu's check mark and the tab's existence, not from whether the tab is
    // visible right now. The menu is tested because this can be asked before it is created.
    return MNU_TAG && MNU_TAG->isChecked() && FRM_TAB;
}

int TFRM_ORVANE::formDpi() const {
    // The DPI this window was last laid out for, which can differ from displayDpi. Zero or less
    // falls back to the design value, so the metrics are never scaled by nothing.
    const int dpi = QenHighDPI ? QenHighDPI->LastDPI(this) : 0;
    return dpi > 0 ? dpi : TQenHighDPI::DesignPixelsPerInch;
}

EdgeFormMetrics TFRM_ORVANE::formMetrics() const {
    return ScaledFormMetrics(formDpi());
}

// A snapshot taken anew at each call, so callers can alter their copy, as setWindowGeometry does.
// Until CALSetting exists, the cell, month and title values keep the defaults of DockParams.
DockParams TFRM_ORVANE::dockParams() const {
    DockParams p;
    p.form = formMetrics();
    p.edge = FEdge;
    p.fullEdge = MNU_FIXSIZE && MNU_FIXSIZE->isChecked();
    p.monitor = EdgeRect::fromQRect(selectedMonitorRect());
    p.window = windowRect();
    if (CALSetting) {
        p.cellWidth = CALSetting->CellWidth();
        p.cellHeight = CALSetting->CellHeight();
        // Never below 1, so the layout has at least one month to work with.
        p.months = std::max(CALSetting->Months(), 1);
        // Font heights can be negative, as -12 in barFont; the layout needs the plain size, 12.
        p.titleFontHeight = std::abs(CALSetting->FontYM().Height);
    }
    return p;
}

void TFRM_ORVANE::setWindowGeometry(const EdgeRect& r) {
    if (FSCActive) {
        // Clamped with the size it is about to get, so that it ends inside the monitor.
        DockParams d = dockParams();
        // With the old size still in place, a window that grows could pass the clamp and then
        // reach over the monitor's border. Only the position is clamped; width and height are
        // taken as given.
        d.window = r;
        const QPoint p = ClampHeldPosition(d, QPoint(r.left, r.top));
        setGeometry(p.x(), p.y(), r.width, r.height);
        UpdateAutoHideAvailability();
    } else {
        // A window that is not held goes exactly where it is told, also partly or wholly behind
        // the edge.
        setGeometry(r.toQRect());
    }
}

// A drag sets FSCActive before it calls this, so a dragged window is clamped at every step.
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
    // Compares addresses only, so o may be null or any other object; both give null.
    if (o == LBL_SIZE_L || o == LBL_SIZE_R || o == LBL_SIZE_T || o == LBL_SIZE_B) {
        return static_cast<QWidget*>(o);
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Commands

void TFRM_ORVANE::MNU_BEFORE_01Click(QObject* Sender) {
    // A page is as many months as are shown: with 3 on display, the page buttons move by 3. A
    // sender that is none of the buttons changes nothing.
    const int months = CALSetting->Months();
    if (Sender == BTN_NOW) {
        const int sm = CALSetting->StartMonth();
        // Going through -1 makes the second call a change of value instead of a repeat of the
        // current one. The setting ends as it began.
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

// False means there is no hint to show, and pos is left untouched. For a pointer at 500, 300, pos
// arrives as 500, 320 and leaves as 490, 320.
bool TFRM_ORVANE::ApplicationEventsShowHint(const QString& HintStr, QPoint& pos) {
    if (HintStr.isEmpty()) {
        return false;
    }
    // pos arrives 20 px below the pointer; the hint stands 10 px left of it.
    pos += QPoint(-10, 0);
    return true;
}

// Puts the calendar away without ending the program. Activation goes to the remembered window
// first, if there is one, and then the deactivation step runs directly instead of waiting for an
// event to trigger it.
void TFRM_ORVANE::MNU_CLOSEClick() {
    if (FSCActiveHWND != 0) {
        windowService().activateWindow(FSCActiveHWND);
    }
    ApplicationEventsDeactivate();
}

void TFRM_ORVANE::MNU_EXITClick() {
    // Goes through the window's close event, so whatever is done on closing also happens for this
    // command.
    close();
}

void TFRM_ORVANE::HookHotKeyHotKey(int Index) {
    if (Index != 0) {
        return;
    }
    // The whole decision is put off, not just the opening, because FSCActive may change by the
    // time the slide ends. If another slide has started by then, the call queues itself again.
    if (FSlider->Sliding()) {
        // A key pressed while the calendar slides counts once it has arrived.
        FSlider->AfterSlide([this, Index] { HookHotKeyHotKey(Index); });
        return;
    }
    // The same key works both ways: a calendar that is held is put away, otherwise it is brought
    // out.
    if (FSCActive) {
        MNU_CLOSEClick();
        return;
    }
    // If this starts no slide, AfterSlide runs its function at once, so the calendar is still held
    // and activated.
    SlideOpen();
    // Held, activated and raised once it has arrived: held from the start, the slide would be
    // clamped to the docked position at its second frame and the calendar would jump out.
    FSlider->AfterSlide([this] {
        FMouseDown = true;
        V_BLANKSTATUS.clear();
        ApplicationEventsActivate();
        activateWindow();
        raise();
    });
}
