// The edge window's layout: its children, the months, the edge, the tab, the monitors and the
// re-layout after a display change.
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

// ---------------------------------------------------------------------------------------------
// Layout

void TFRM_ORVANE::layoutChildren() {
    const EdgeFormMetrics f = formMetrics();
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
        BTN_NOW->resize(std::max(w, BTN_NOW->minimumWidth()), formMetrics().ctrlBarHeight);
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
    DockParams p = dockParams();
    p.cellWidth = placed.cellWidth;
    p.cellHeight = placed.cellHeight;
    // The tab is a thin strip across the edge whatever mode it is in yet.
    const int tabAcross = std::min(FRM_TAB->width(), FRM_TAB->height());
    const CellSize fit = ClampCellsToMonitor(p, tabAcross);
    FUnclampedCells = CellSize{placed.cellWidth, placed.cellHeight};
    FCellsClamped = fit != FUnclampedCells;
    FClampedCells = fit;
    CALSetting->SetCellWidth(fit.cellWidth);
    CALSetting->SetCellHeight(fit.cellHeight);
}

CellSize TFRM_ORVANE::cellsToStore() const {
    const CellSize now{CALSetting->CellWidth(), CALSetting->CellHeight()};
    return FCellsClamped && now == FClampedCells ? FUnclampedCells : now;
}

CalendarLook TFRM_ORVANE::lookToStore() const {
    CalendarLook look = CurrentLook();
    const CellSize cells = cellsToStore();
    look.CellWidth = cells.cellWidth;
    look.CellHeight = cells.cellHeight;
    return look;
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
    if (moveTabWithWindow()) {
        FRM_TAB->update();
    }
}

bool TFRM_ORVANE::moveTabWithWindow() {
    if (!tabShown()) {
        return false;
    }
    FRM_TAB->move(AttachTabPosition(FEdge, windowRect(), tabRect()));
    return true;
}

void TFRM_ORVANE::ClampTabToWindow() {
    FRM_TAB->move(::ClampTabToWindow(FEdge, windowRect(), tabRect(), EdgeRect::fromQRect(selectedMonitorRect())));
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
    EdgeMenu::SetMonitorCount(*this, monitorCount());
    MNU_MONITOR_Tag = readMonitorNumber();
    EdgeMenu::CheckMonitorItems(*this);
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
    // A refused write is reported; the window still moves, and the choice is written again on
    // close.
    guarded(this, [&] { FSettings->WriteInt(SettingId::MonitorNumber, MNU_MONITOR_Tag); });
    EdgeMenu::CheckMonitorItems(*this);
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

void TFRM_ORVANE::scaleOwnSizes(int fromDpi, int toDpi) {
    // What the window's scaling does not reach: the cells (a display with cells of its own
    // replaces them next), the month titles' padding, and the fonts of the status line and the
    // tab caption.
    auto scale = [fromDpi, toDpi](int v) { return TQenHighDPI::MulDiv(v, toDpi, fromDpi); };
    CALSetting->SetCellWidth(scale(CALSetting->CellWidth()));
    CALSetting->SetCellHeight(scale(CALSetting->CellHeight()));
    CALSetting->SetPixelsPerInch(toDpi);
    TFont status = LBL_STATUS->Font();
    status.Height = scale(status.Height);
    LBL_STATUS->SetFont(status);
    TFont tab = FRM_TAB->LBL_TAB->Font();
    tab.Height = scale(tab.Height);
    FRM_TAB->LBL_TAB->SetFont(tab);
}

void TFRM_ORVANE::displayRelayout() {
    FResizing = true;
    const int oldDpi = QenHighDPI->DPI;
    QScreen* screen = SelectedMonitor();
    QenHighDPI->GetMonitorDPI(screen);
    QenHighDPI->SetFontSettingsSize(this);
    QenHighDPI->SetFontSettingsSize(FRM_TAB.get());
    if (QenHighDPI->DPI != oldDpi) {
        scaleOwnSizes(oldDpi, QenHighDPI->DPI);
        // From the scaled buttons, not the old minimum scaled.
        applyMinimumSize();
    }
    const QRect mon = selectedMonitorRect();
    if (QenHighDPI->DPI != oldDpi || mon.height() != loadDesktopH || mon.width() != loadDesktopW) {
        FLook.FontYM = CALSetting->FontYM();
        if (FLook.loadDisplayFonts(*FSettings)) {
            FRM_TAB->LBL_TAB->SetFont(FLook.FontTAG);
            CALSetting->FontYM() = FLook.FontYM;
        } else {
            FLook.FontTAG = FRM_TAB->LBL_TAB->Font();
        }
        StoredPlacement stored = readStoredPlacement();
        if (QenHighDPI->DPI != oldDpi && !FSettings->ProbeDisplay(SettingId::CellWidth)) {
            // A density with no cells of its own keeps the cells in use, brought to it above, not
            // the ones another display left in the shared section.
            stored.storedCellWidth = CALSetting->CellWidth();
            stored.storedCellHeight = CALSetting->CellHeight();
        }
        const ScaledPlacement placed = ScaleStoredPlacement(stored);
        applyScaledCells(placed);
        try {
            LayeredSettings::Batch batch(*FSettings);
            const CellSize cells = cellsToStore();
            FSettings->WriteInt(SettingId::CellWidth, cells.cellWidth);
            FSettings->WriteInt(SettingId::CellHeight, cells.cellHeight);
            FSettings->WriteInt(SettingId::DesktopWidth, mon.width());
            FSettings->WriteInt(SettingId::DesktopHeight, mon.height());
            batch.Commit();
        } catch (const std::exception& e) {
            // The display changed, nobody asked for anything: the window is laid out for it
            // all the same, and the sizes are stored again at the next change or close.
            LogError(QStringLiteral("settings:"), QString::fromUtf8(e.what()));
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
