#pragma once
// Where the edge window stands and how large it is, as plain functions of plain values, so the
// window code stays thin and every rule can be checked without a display. The window calls these
// with its current state; nothing here touches a widget.
#include "platform/Edge.h"

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

// A monitor or window rectangle; right and bottom are one past the last pixel.
struct EdgeRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;

    int right() const { return left + width; }
    int bottom() const { return top + height; }
    bool contains(QPoint p) const { return p.x() >= left && p.x() < right() && p.y() >= top && p.y() < bottom(); }
    EdgeRect inflated(int d) const { return {left - d, top - d, width + 2 * d, height + 2 * d}; }
    QRect toQRect() const { return QRect(left, top, width, height); }
    static EdgeRect fromQRect(const QRect& r) { return {r.x(), r.y(), r.width(), r.height()}; }
    bool operator==(const EdgeRect&) const = default;
};

// The fixed parts of the main window around the months (design sizes at 96 DPI).
struct EdgeFormMetrics {
    int gripLeft = 4;   // LBL_SIZE_L width
    int gripRight = 4;  // LBL_SIZE_R width
    int gripTop = 4;    // LBL_SIZE_T height
    int gripBottom = 4; // LBL_SIZE_B height
    int ctrlBarHeight = 17;
    int statusHeight = 13;
    int calLeft = 4; // PNL_CAL left
    int calTop = 34; // PNL_CAL top: top grip, button bar, status line
};
// The same parts at a pixel density: each size scaled from 96 DPI (MulDiv), the calendar panel
// below the three strips as scaled.
EdgeFormMetrics ScaledFormMetrics(int dpi);

// What the placement rules read from the window.
struct DockParams {
    TSCBarEdge edge = abeLeft;
    bool fullEdge = false; // "Screenの端まで使用"
    EdgeRect monitor;      // the selected monitor
    EdgeRect window;       // the window's current geometry
    int cellWidth = 22;
    int cellHeight = 14;
    int months = 6;
    int titleFontHeight = 12; // absolute pixel height of the month-title font
    EdgeFormMetrics form;
};

// The window's width and height for its edge and mode.
int DockedWidth(const DockParams& p);
int DockedHeight(const DockParams& p);
// The coordinate across the edge (left for a vertical edge, top otherwise) at which the window
// is fully shown.
int DockedPosition(const DockParams& p);

// A stored along-edge coordinate brought onto the span [spanStart, spanEnd]: one before the span
// has the span's end added, one after it has the end subtracted, anything still outside becomes
// the span's start.
int WrapAlongEdge(int coord, int spanStart, int spanEnd);

struct EdgeLayout {
    EdgeRect window;
    bool gripLeft = false, gripRight = false, gripTop = false, gripBottom = false; // enabled grips
    bool statusCentred = true;
    bool startPosEnabled = false; // "座標(0,0)対策" is offered only in full-edge mode
};
// The window put on its edge: along-edge coordinate, docked position, inner grip only, size.
EdgeLayout ApplyEdgeLayoutGeometry(const DockParams& p, bool startPos);

// The cell size that the window size allows (the size grips snap to whole cells) and the window
// size across the edge that fits those cells exactly.
struct CellSnap {
    int cellWidth = 0;
    int cellHeight = 0;
    EdgeRect window; // across size and docked position set; along size unchanged
};
CellSnap SnapCellsToWindow(const DockParams& p);

// A cell size, whatever a settings file holds, brought to what keeps the calendar reachable: the
// window across the edge (with its outer grip) and the tab beside it fit on the monitor, so that
// the hidden window leaves its sliver and the tab stays on the screen. Only a size that is too
// large changes; the other side of the cell follows at 22 : 14 as everywhere. tabAcross is the
// tab's size across the edge.
struct CellSize {
    int cellWidth = 0;
    int cellHeight = 0;
    bool operator==(const CellSize&) const = default;
};
CellSize ClampCellsToMonitor(const DockParams& p, int tabAcross);

// Month frame sizes for a cell size: two side strips and seven columns; six weeks, the weekday
// row and the title (the title font's height plus 8).
int MonthFrameWidth(int cellWidth);
int MonthFrameHeight(int cellHeight, int titleFontHeight);

// The months one column (vertical edge) or one row 10 px apart (horizontal edge); the window's
// along-edge size follows them unless in full-edge mode.
struct MonthArrangement {
    QList<QPoint> framePositions; // inside PNL_CAL
    EdgeRect window;
};
MonthArrangement ArrangeMonths(const DockParams& p, QSize frameSize);

// While held, every move keeps the window on its edge and inside the monitor along it.
QPoint ClampHeldPosition(const DockParams& p, QPoint proposed);

// The tab against the inner side of the window (only the across coordinate changes).
QPoint AttachTabPosition(TSCBarEdge edge, const EdgeRect& window, const EdgeRect& tab);
// The tab after the edge changed: attached, then its along-edge coordinate brought onto the
// monitor (an out-of-range value is wrapped relative to the window, else set to the window's).
QPoint PlaceTabForNewEdge(TSCBarEdge edge, const EdgeRect& window, const EdgeRect& tab, const EdgeRect& monitor);
// The tab kept within the window's extent along the edge. A window shorter along the edge than
// the tab cannot hold it: the tab then covers the window's extent and stays on the monitor (when
// one is given), so that its caption can be read and it can be reached.
QPoint ClampTabToWindow(TSCBarEdge edge, const EdgeRect& window, const EdgeRect& tab, const EdgeRect& monitor = {});
// A proposed tab position while the user drags it: across the edge it stays, along it it is held
// within the window (and on the monitor, as above).
QPoint ClampTabDrag(TSCBarEdge edge, const EdgeRect& window, const EdgeRect& tab, QPoint proposed,
                    const EdgeRect& monitor = {});

// One slide: the frames' positions across the edge, the final position and the pause per frame.
struct SlidePlan {
    QList<int> frames;
    int finalPosition = 0;
    int frameDelayMs = 0;
};
constexpr int kSlideFrameMs = 17;
constexpr int kHiddenSliver = 2;
// tabOnly: the tab is shown and only it may bring the calendar out, so no sliver is left.
// extent is the window's real size across the edge; dockedExtent the docking formula's
// (DockedWidth/DockedHeight, -1: the same). Once the months are laid out the window is 4 px larger
// than the formula: at the right and bottom edges that outer grip lies beyond the monitor while
// the calendar is out, and the hidden window must still leave its sliver on the monitor, so there
// the hidden position is measured from the monitor's far side (docked + dockedExtent).
SlidePlan PlanSlide(TSCBarEdge edge, bool opening, int dockedPosition, int extent, int slideTime, bool tabOnly,
                    int dockedExtent = -1);

// Whether the pointer still counts as being at the calendar: inside the window or the shown tab;
// while the calendar is out because of the mouse both are grown by 15 px on every side.
constexpr int kLeaveMargin = 15;
bool PointerAtCalendar(QPoint cursor, const EdgeRect& window, const EdgeRect& tab, bool tabShown, bool mouseIn);

// Auto-hide is impossible where another monitor adjoins the window's edge: the pointer would pass
// into it. selectedIndex is the selected monitor's index in monitors.
bool AutoHideAvailable(TSCBarEdge edge, const QList<EdgeRect>& monitors, int selectedIndex, const EdgeRect& window);

// The 1-based monitor number to use for a stored one: beyond the monitors (or below 1) it falls
// back to the window's own monitor.
int EffectiveMonitorNumber(int stored, int windowMonitorIndex, int monitorCount);
// The monitor nearest to a point (0 distance when inside); -1 without monitors.
int NearestMonitor(const QList<EdgeRect>& monitors, QPoint p);

// The window moved to another monitor: it keeps its place relative to the monitor's origin, and the
// tab keeps its offset from the window along the edge, scaled by the two monitors' pixel
// densities. moves is false when both monitors share their origin (only the number changes).
struct MonitorMove {
    bool moves = false;
    QPoint window;     // the window's new top-left
    int tabOffset = 0; // tab top - window top (vertical edge) or tab left - window left
};
MonitorMove MoveToMonitor(TSCBarEdge edge, const EdgeRect& oldMonitor, int oldDpi, const EdgeRect& newMonitor,
                          int newDpi, const EdgeRect& window, const EdgeRect& tab);

// Size grips: the grip's Tag names the border it moves (left 1, right 2, top 3, bottom 6).
enum GripBorder { GripLeft = 1, GripRight = 2, GripTop = 3, GripBottom = 6 };
// The window while a grip is dragged from pressPos to pointer; the opposite border stays put and
// the size never falls below minimum. The resize handler snaps the result to whole cells.
EdgeRect GripResize(int gripTag, const EdgeRect& start, QPoint pressPos, QPoint pointer, QSize minimum);

// Earlier versions stored the placement as coordinates on the whole virtual desktop together
// with the desktop's size. With several monitors such a file is converted once: where the window
// stood on the desktop tells the monitor, and the offsets become relative to that monitor.
struct LegacyPlacementInput {
    TSCBarEdge edge = abeLeft;
    QList<EdgeRect> monitors;
    EdgeRect desktop;                   // the virtual desktop now
    int loadDesktopW = 0;               // "Desktop幅" (default: the desktop's width)
    int loadDesktopH = 0;               // "Desktop高"
    int storedCellWidth = 22;           // "セル幅" (default: the current cell width)
    int storedCellHeight = 22;          // "セル高" (default: the current cell width)
    int storedX = 0, storedY = 0;       // "表示位置座標X", "表示位置座標Y"
    int storedTabX = 0, storedTabY = 0; // "タブ位置X", "タブ位置Y"
    EdgeFormMetrics form;
};
struct LegacyPlacement {
    int monitorNumber = 0; // 1-based, for "表示モニター"
    int cellWidth = 0, cellHeight = 0;
    int offset = 0;                 // for both "表示位置座標X" and "表示位置座標Y"
    int tabOffset = 0;              // for both "タブ位置X" and "タブ位置Y"
    int desktopW = 0, desktopH = 0; // the monitor's size, for "Desktop幅" and "Desktop高"
};
LegacyPlacement ConvertLegacyPlacementGeometry(const LegacyPlacementInput& in);

// The placement stored for a display, brought onto the selected monitor as it is now. Stored
// values are scaled by the monitor's size over the size they were stored for; the cell size
// across the edge is scaled, the other side follows from the 22:14 cell.
struct StoredPlacement {
    TSCBarEdge edge = abeLeft;
    bool fullEdge = false;              // "Screenの端まで使用": the along-edge position is not used
    EdgeRect monitor;                   // the selected monitor now
    int loadDesktopW = 0;               // "Desktop幅": the monitor width the values were stored for
    int loadDesktopH = 0;               // "Desktop高" (either not above 0: the monitor's size)
    int storedCellWidth = 22;           // "セル幅"
    int storedCellHeight = 14;          // "セル高"
    int storedX = 0, storedY = 0;       // "表示位置座標X", "表示位置座標Y" (relative to the monitor)
    int storedTabX = 0, storedTabY = 0; // "タブ位置X", "タブ位置Y"
};
struct ScaledPlacement {
    int loadDesktopW = 0, loadDesktopH = 0; // the size scaled from (the monitor's when none stored)
    int cellWidth = 0, cellHeight = 0;
    bool hasWindowAlong = false; // false in full-edge mode
    int windowAlong = 0;         // the window's top (vertical edge) or left (horizontal edge)
    QPoint tab;                  // the tab's top-left
};
ScaledPlacement ScaleStoredPlacement(const StoredPlacement& in);
