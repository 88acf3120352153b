// The edge window's start: data folder, instance letter, settings, placement on the monitor,
// hot key; then its first show and its close.
#include "edge/Orvane_FRM.h"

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
#include "platform/os/ProcessServices.h"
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
#include <functional>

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
    } catch (const std::exception& e) {
        // The program then runs with its defaults; writes report their own failure.
        LogError(QStringLiteral("data folder:"), QString::fromUtf8(e.what()));
    }
    if (!QFileInfo::exists(p.iniPath) && QFileInfo::exists(p.legacyIniPath)) {
        // A file kept beside the program by an earlier version moves into the data folder once.
        if (!QFile::copy(p.legacyIniPath, p.iniPath)) {
            // The older file stays where it is and is offered again at the next start.
            LogError(QStringLiteral("data folder:"),
                     QStringLiteral("%1 could not be copied to %2").arg(p.legacyIniPath, p.iniPath));
        }
        if (QFileInfo(p.legacyMemoFolder).isDir()) {
            try {
                QenCommon().CopyDir(p.legacyMemoFolder, p.memoFolder);
            } catch (const std::exception& e) {
                // The memos stay in the older folder, untouched; the calendar starts without them.
                LogError(QStringLiteral("data folder:"), QString::fromUtf8(e.what()));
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
    // Older files stored coordinates on the whole virtual desktop in the plain section; the
    // monitor number marks a file that was converted (or written by this version).
    auto read = [this](SettingId id, int def) {
        const SettingDef& d = SettingsSchema::def(id);
        return IniVx->ReadInt(d.sectionName(), d.keyName(), def);
    };
    auto write = [this](SettingId id, int value) {
        const SettingDef& d = SettingsSchema::def(id);
        IniVx->WriteInt(d.sectionName(), d.keyName(), value);
    };
    if (read(SettingId::MonitorNumber, 0) != 0) {
        return;
    }
    try {
        TIniVx::Batch batch(*IniVx); // the whole conversion is one replace of the file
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
            in.loadDesktopW = read(SettingId::DesktopWidth, in.desktop.width);
            in.loadDesktopH = read(SettingId::DesktopHeight, in.desktop.height);
            in.storedCellWidth = read(SettingId::CellWidth, CALSetting->CellWidth());
            in.storedCellHeight = read(SettingId::CellHeight, CALSetting->CellWidth());
            in.storedX = read(SettingId::PositionX, 0);
            in.storedY = read(SettingId::PositionY, 0);
            in.storedTabX = read(SettingId::TabX, 0);
            in.storedTabY = read(SettingId::TabY, 0);
            const LegacyPlacement out = ConvertLegacyPlacementGeometry(in);
            CALSetting->SetCellWidth(std::max(out.cellWidth, 1));
            CALSetting->SetCellHeight(std::max(out.cellHeight, 1));
            monitor = out.monitorNumber - 1;
            // Both keys of a pair hold the along-edge offset, as the close handler writes them.
            write(SettingId::PositionY, out.offset);
            write(SettingId::PositionX, out.offset);
            write(SettingId::TabY, out.tabOffset);
            write(SettingId::TabX, out.tabOffset);
            write(SettingId::DesktopWidth, out.desktopW);
            write(SettingId::DesktopHeight, out.desktopH);
        }
        write(SettingId::MonitorNumber, monitor + 1);
        batch.Commit();
    } catch (const std::exception& e) {
        // A refused write leaves the old placement, converted again at the next start; the
        // window starts all the same.
        LogError(QStringLiteral("settings:"), QString::fromUtf8(e.what()));
    }
}

void TFRM_ORVANE::StartBeforeWidgets(const QString& programFilePath) {
    FProgramFile = QFileInfo(programFilePath).absoluteFilePath();
    windowService().setIdlePriority();
    ResolveDataFolder(programFilePath);
    AssignInstanceLetter();
}

void TFRM_ORVANE::FormCreate() {
    setDateSeparator(QLatin1Char('/'));
    FSettings = std::make_unique<LayeredSettings>(*IniVx, *this);
    CreateTabAndCalendar();
    createMemos();
    ReadEdge();
    {
        // What the start writes (the converted placement, the options as read and, on a display
        // met for the first time, its looks) reaches the file as one replace, once the window is
        // on the screen (or with the first write before that): with a large settings file the
        // replace takes longer than the rest of the start, and all of it would be worked out
        // again from the same file should the program end before.
        TIniVx::Batch batch(*IniVx);
        ConvertLegacyPlacement();
        ScaleForMonitor();
        LoadLooks();
        ReadMenuOptions();
        PlaceOnMonitor();
        PrepareTab();
        if (!FSettings->ProbeDisplay(SettingId::CellWidth)) {
            try {
                lookToStore().save(*FSettings);
            } catch (const std::exception& e) {
                // An unwritable file: the window runs on with what it read and tries again at
                // the next start.
                LogError(QStringLiteral("settings:"), QString::fromUtf8(e.what()));
            }
        }
        batch.Hold();
    }
    RegisterHotKey();
    ConnectApplication();
}

namespace {

// Calls done once, after the watched window's first exposure has been painted, and goes.
class AfterFirstExposure : public QObject {
public:
    AfterFirstExposure(QWindow* window, QObject* receiver, std::function<void()> done)
        : QObject(window), FReceiver(receiver), FDone(std::move(done)) {
        window->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed() && FDone) {
            watched->removeEventFilter(this);
            // Queued: the window paints this exposure first.
            QMetaObject::invokeMethod(FReceiver, std::move(FDone), Qt::QueuedConnection);
            FDone = nullptr;
            deleteLater();
        }
        return false;
    }

private:
    QObject* FReceiver;
    std::function<void()> FDone;
};

} // namespace

void TFRM_ORVANE::CommitStartWrites() {
    try {
        IniVx->CommitHeld();
    } catch (const std::exception& e) {
        LogError(QStringLiteral("settings:"), QString::fromUtf8(e.what()));
    }
}

void TFRM_ORVANE::CreateTabAndCalendar() {
    FRM_TAB = std::make_unique<TFRM_TAB>(nullptr);
    FRM_TAB->SetMainWindow(this);
    // A running tab clock wakes the program once a second anyway: the hidden poll rides on its
    // tick rather than waking it a second time.
    connect(FRM_TAB.get(), &TFRM_TAB::ClockTicked, this, &TFRM_ORVANE::tabClockTicked);
    // Hidden or held, nothing but the clocks' seconds changes from one second to the next.
    FRM_TAB->SetDrawAheadWanted([this] { return tickAheadWanted(); });
    CALSetting = std::make_unique<TCALSetting>([] { return new TFrame_CAL(nullptr); });
}

void TFRM_ORVANE::ReadEdge() {
    MNU_MONITOR_Tag = readMonitorNumber();
    FEdge = edgeFromName(FSettings->ReadStr(SettingId::Edge, QStringLiteral("abeLeft")), abeLeft);
    if (FEdge == abeFloat || FEdge == abeUnknown) {
        FEdge = abeLeft;
    }
}

void TFRM_ORVANE::ScaleForMonitor() {
    QenHighDPI->EnableHighDPI();
    QenHighDPI->GetMonitorDPI(SelectedMonitor());
    QenHighDPI->SetFontSettingsSize(this);
    QenHighDPI->SetFontSettingsSize(FRM_TAB.get());
    QenHighDPI->DPIChangeScale = false;
    MNU_MONITOR_Tag = readMonitorNumber();
    // The calendar's built-in cell size is for 96 DPI (its fonts follow the cells); what a display
    // has stored of its own (read next) was stored for its density and replaces it. The status
    // line and the tab caption draw with fonts of their own, which the window's scaling does not
    // reach; the tab takes its size from its caption's font.
    const int dpi = formDpi();
    CALSetting->SetPixelsPerInch(dpi);
    if (dpi != TQenHighDPI::DesignPixelsPerInch) {
        scaleOwnSizes(TQenHighDPI::DesignPixelsPerInch, dpi);
    }
}

void TFRM_ORVANE::LoadLooks() {
    // The calendar's values start from its own defaults, the tab caption from the tab's (scaled)
    // font in the colour that stands out on the background.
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
    if (FLook.DisplayFontsStored) {
        // The month titles' height counts in the docked size computed when placing the window.
        CALSetting->FontYM() = FLook.FontYM;
    }
}

void TFRM_ORVANE::applyMinimumSize() {
    // The six arrow buttons as scaled, and the parts below them.
    const EdgeFormMetrics form = formMetrics();
    const int dpi = formDpi();
    int arrows = 0;
    for (TQenButton* b : {BTN_YEAR_LAST, BTN_PAGE_LAST, BTN_MONTH_LAST, BTN_MONTH_NEXT, BTN_PAGE_NEXT, BTN_YEAR_NEXT}) {
        arrows += b->width();
    }
    setMinimumSize(arrows + TQenHighDPI::MulDiv(17, dpi, TQenHighDPI::DesignPixelsPerInch),
                   form.calTop + TQenHighDPI::MulDiv(108, dpi, TQenHighDPI::DesignPixelsPerInch));
}

void TFRM_ORVANE::ReadMenuOptions() {
    applyMinimumSize();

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
}

void TFRM_ORVANE::PlaceOnMonitor() {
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
}

void TFRM_ORVANE::PrepareTab() {
    // What clicking the date-time item twice leaves behind: the option as read, stored once,
    // and the tab laid out (its caption was built with the options). Two real clicks would
    // rewrite the file twice (each an atomic, synced replace) on every start.
    try {
        FSettings->WriteBool(SettingId::TagDateTime, MNU_TAG_DATETIME->isChecked());
    } catch (const std::exception& e) {
        // Stored again whenever the item is clicked; the start goes on with the option as read.
        LogError(QStringLiteral("start-up:"), QString::fromUtf8(e.what()));
    }
    FRM_TAB->SetMode(FEdge);
    V_DATE = today() - 1;
}

void TFRM_ORVANE::RegisterHotKey() {
    if (Tag != 0) {
        return; // the hot key belongs to the first instance
    }
    FHotKeyAnswer = HookHotKey->AddLater(0, TextToShortCut(FLook.HotKey));
}

void TFRM_ORVANE::ReadHotKeyAnswer() {
    if (!FHotKeyAnswer) {
        return;
    }
    const bool registered = FHotKeyAnswer();
    FHotKeyAnswer = nullptr;
    if (!registered) {
        // Another program holds the key (or the text names none): the calendar still comes out
        // at the pointer; the person learns why the key does nothing from the log.
        LogError(QStringLiteral("hot key:"), QStringLiteral("%1 could not be registered").arg(FLook.HotKey));
    }
}

void TFRM_ORVANE::ConnectApplication() {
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
    if (QWindow* w = windowHandle()) {
        new AfterFirstExposure(w, this, [this] {
            ReadHotKeyAnswer();
            CommitStartWrites();
            // Before the font pages go: it loads the default font.
            EdgeMenu::CompleteSpeedItems(*this);
            // The font pages the start read to shape and draw the first texts are not kept
            // resident: what the window draws later is mostly in the toolkit's glyph cache. Nor
            // are the pages of the libraries only the start ran (the eras' ICU, fontconfig's
            // configuration reader).
            ReleaseStartPages();
        });
    } else {
        QMetaObject::invokeMethod(
            this,
            [this] {
                ReadHotKeyAnswer();
                CommitStartWrites();
                EdgeMenu::CompleteSpeedItems(*this);
            },
            Qt::QueuedConnection);
    }
    // The first idle pass lays the window out for the display and slides it behind its edge.
    QenHighDPI->DPIChangeScale = true;
    RebuildMonitorMenu();
    UpdateAutoHideAvailability();
    if (tabShown()) {
        FRM_TAB->show();
        AttachTab();
    }
    armHiddenPoll();
}

bool TFRM_ORVANE::FormCloseQuery() {
    CommitStartWrites();
    ReadHotKeyAnswer();
    HookHotKey->Delete(0);
    TClosePlacement c;
    c.Edge = FEdge;
    c.FixSize = MNU_FIXSIZE->isChecked();
    c.WindowPos = pos();
    c.TagShown = tabShown();
    c.TabPos = FRM_TAB->pos();
    const CellSize cells = cellsToStore();
    c.CellWidth = cells.cellWidth;
    c.CellHeight = cells.cellHeight;
    c.MonitorNumber = MNU_MONITOR_Tag;
    try {
        FSettings->WriteClosePlacement(c);
    } catch (const std::exception& e) {
        // Closing must not be refused because the file could not be written, nor wait for a
        // box nobody may see (the session may be ending).
        LogError(QStringLiteral("settings:"), QString::fromUtf8(e.what()));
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
    PopupMenu(e->globalPos());
}
