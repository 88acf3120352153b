/*
 * Computes where a calendar window docked to one side of a monitor stands, how large its cells and
 * months are, where its tab goes and how it slides in and out. It is plain arithmetic on the
 * values passed in, with no shared state; functions that adjust a DockParams change their own
 * copy. DockedWidth and DockedHeight hold the size formulas, DockedPosition builds on them, and
 * layout, snapping and holding build on DockedPosition. "Along" below means parallel to the docked
 * side, "across" at right angles to it. The two functions at the end turn stored placements into
 * values for the present monitors.
 */
#include "edge/EdgeGeometry.h"

#include "widgets/QenHighDPI.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Width and height of a day cell keep the aspect 22 : 14; the fraction is dropped.
int cellHeightFor(int cellWidth) {
    // Multiplying first keeps the ratio: 30 gives 420 / 22 = 19, while 14 / 22 taken first would
    // be 0. A width of 1 gives 0, which is why ClampCellsToMonitor raises the result to 1.
    return cellWidth * 14 / 22;
}
int cellWidthFor(int cellHeight) {
    // Not an exact inverse of cellHeightFor: a width of 30 gives the height 19, and 19 gives back
    // 418 / 14 = 29.
    return cellHeight * 22 / 14;
}

} // namespace

EdgeFormMetrics ScaledFormMetrics(int dpi) {
    const EdgeFormMetrics design;
    // A density of 0 or below leaves the design sizes unscaled.
    if (dpi <= 0) {
        return design;
    }
    auto scale = [dpi](int v) { return TQenHighDPI::MulDiv(v, dpi, TQenHighDPI::DesignPixelsPerInch); };
    EdgeFormMetrics f;
    f.gripLeft = scale(design.gripLeft);
    f.gripRight = scale(design.gripRight);
    f.gripTop = scale(design.gripTop);
    f.gripBottom = scale(design.gripBottom);
    f.ctrlBarHeight = scale(design.ctrlBarHeight);
    f.statusHeight = scale(design.statusHeight);
    f.calLeft = scale(design.calLeft);
    // Added up from the scaled strips so that the calendar starts exactly where they end. At 120
    // DPI they are 5, 21 and 16, which makes 42; scaling 34 by itself would give 42.5 before
    // rounding and could leave a gap of a pixel.
    f.calTop = f.gripTop + f.ctrlBarHeight + f.statusHeight;
    return f;
}

int DockedWidth(const DockParams& p) {
    if (IsVerticalEdge(p.edge)) {
        // Seven weekday columns, both grips and 4 px: cells of 22 with grips of 4 give 154 + 8 + 4
        // = 166. The number of months does not matter here, since they are stacked along the edge.
        return 7 * p.cellWidth + p.form.gripLeft + p.form.gripRight + 4;
    }
    if (p.fullEdge) {
        // Reads window.left, so the caller sets the along-edge coordinate first. With the
        // monitor's right at 1920 and the window's left at 1, the width is 1919.
        return p.monitor.right() - p.window.left;
    }
    return 7 * p.cellWidth * p.months + p.form.calLeft + 4;
}

int DockedHeight(const DockParams& p) {
    // The font height may come in negative; only its size counts.
    const int h = std::abs(p.titleFontHeight);
    if (IsVerticalEdge(p.edge)) {
        if (p.fullEdge) {
            return p.monitor.bottom() - p.window.top;
        }
        // With the default values this is 12 + 34 + 7 * 14 * 6 + 12 = 646. The seven rows of a
        // month are the weekday row and six weeks.
        return h + p.form.calTop + 7 * p.cellHeight * p.months + 12;
    }
    return h + p.form.ctrlBarHeight + p.form.statusHeight + 7 * p.cellHeight + p.form.gripTop + p.form.gripBottom + 12;
}

// Only the right and bottom edges need a size, and the formula branches they reach read cells and
// form but not p.window, so a window can be docked before its own size is set. On a monitor ending
// at 1920, a width of 166 gives 1754. An edge that is none of the four is treated as the left one.
int DockedPosition(const DockParams& p) {
    switch (p.edge) {
    case abeRight:
        return p.monitor.right() - DockedWidth(p);
    case abeTop:
        return p.monitor.top;
    case abeBottom:
        return p.monitor.bottom() - DockedHeight(p);
    default:
        return p.monitor.left;
    }
}

// Both ends of the span are accepted as they are. On 0 to 1080, -100 becomes 980 and 1200 becomes
// 120. On 1920 to 3840, 100 becomes 3940, which is still outside, so the result is 1920.
int WrapAlongEdge(int coord, int spanStart, int spanEnd) {
    if (coord < spanStart) {
        coord += spanEnd;
    } else if (coord > spanEnd) {
        coord -= spanEnd;
    }
    if (coord < spanStart || coord > spanEnd) {
        coord = spanStart;
    }
    return coord;
}

EdgeLayout ApplyEdgeLayoutGeometry(const DockParams& params, bool startPos) {
    DockParams p = params;
    EdgeLayout out;
    out.startPosEnabled = p.fullEdge;
    const bool vertical = IsVerticalEdge(p.edge);

    // Along the edge.
    const int spanStart = vertical ? p.monitor.top : p.monitor.left;
    const int spanEnd = vertical ? p.monitor.bottom() : p.monitor.right();
    // A reference into the copy p: what is assigned through it is what DockedWidth and
    // DockedHeight read further down in full-edge mode, so this step has to come before the sizes.
    int& along = vertical ? p.window.top : p.window.left;
    if (p.fullEdge) {
        // With startPos the window begins one pixel after the monitor's start, and the full-edge
        // size shrinks by that pixel: top 1 on a 1080 px monitor gives the height 1079.
        along = spanStart + (startPos ? 1 : 0);
    } else {
        along = WrapAlongEdge(along, spanStart, spanEnd);
    }

    // Across the edge; only the grip on the inner side can be used.
    if (vertical) {
        p.window.left = DockedPosition(p);
        out.gripRight = p.edge == abeLeft;
        out.gripLeft = p.edge == abeRight;
        out.statusCentred = true;
        p.window.width = DockedWidth(p);
        p.window.height = DockedHeight(p);
    } else {
        p.window.top = DockedPosition(p);
        out.gripBottom = p.edge == abeTop;
        out.gripTop = p.edge == abeBottom;
        out.statusCentred = false;
        p.window.height = DockedHeight(p);
        p.window.width = DockedWidth(p);
    }
    out.window = p.window;
    return out;
}

CellSnap SnapCellsToWindow(const DockParams& params) {
    DockParams p = params;
    const EdgeFormMetrics& f = p.form;
    CellSnap out;
    if (IsVerticalEdge(p.edge)) {
        // The division drops what does not fill a whole column. A width of 175 leaves 163 after
        // grips and the 4 px, so the cell is 23 wide and 14 high, and the window becomes 4 + 161 +
        // 4 + 4 + 4 = 177.
        p.cellWidth = (p.window.width - f.gripLeft - f.gripRight - 4) / 7;
        p.cellHeight = cellHeightFor(p.cellWidth);
        p.window.width = f.calLeft + 7 * p.cellWidth + f.gripLeft + f.gripRight + 4;
        // Docked last, because on the right edge the position depends on the cell width just
        // computed.
        p.window.left = DockedPosition(p);
    } else {
        const int h = std::abs(p.titleFontHeight);
        // The same for rows: a height of 160 with a 12 px title leaves 98, so the cell height is
        // 14 and the width follows as 22.
        p.cellHeight = (p.window.height - f.ctrlBarHeight - f.statusHeight - f.gripTop - f.gripBottom - h - 12) / 7;
        p.cellWidth = cellWidthFor(p.cellHeight);
        p.window.height = h + f.calTop + 7 * p.cellHeight + f.gripTop + f.gripBottom + 12;
        p.window.top = DockedPosition(p);
    }
    out.cellWidth = p.cellWidth;
    out.cellHeight = p.cellHeight;
    out.window = p.window;
    return out;
}

CellSize ClampCellsToMonitor(const DockParams& p, int tabAcross) {
    const EdgeFormMetrics& f = p.form;
    // Both sides are raised to at least 1 before anything else, so a size of 0 or below cannot
    // pass through even when nothing has to shrink.
    CellSize out{std::max(p.cellWidth, 1), std::max(p.cellHeight, 1)};
    tabAcross = std::max(tabAcross, 0);
    if (IsVerticalEdge(p.edge)) {
        // The laid-out width: calLeft + 7 cells + both grips + 4 (SnapCellsToWindow).
        const int room = p.monitor.width - tabAcross - f.calLeft - f.gripLeft - f.gripRight - 4;
        // On a 1920 px wide monitor with a 20 px tab and the default form, room is 1884 and the
        // widest cell 269. If the fixed parts alone fill the monitor, room is negative and the
        // limit is 1.
        const int most = std::max(room / 7, 1);
        if (out.cellWidth > most) {
            out.cellWidth = most;
            out.cellHeight = std::max(cellHeightFor(most), 1);
        }
    } else {
        const int h = std::abs(p.titleFontHeight);
        const int room = p.monitor.height - tabAcross - h - f.calTop - f.gripTop - f.gripBottom - 12;
        const int most = std::max(room / 7, 1);
        // A cell that fits keeps both given sides, even if they are not 22 : 14; the ratio is
        // applied only when the height is cut.
        if (out.cellHeight > most) {
            out.cellHeight = most;
            out.cellWidth = std::max(cellWidthFor(most), 1);
        }
    }
    return out;
}

int MonthFrameWidth(int cellWidth) {
    return 3 + 1 + 7 * cellWidth;
}

int MonthFrameHeight(int cellHeight, int titleFontHeight) {
    // With cells 14 high and a 12 px title this is 98 + 12 + 8 = 118.
    return 7 * cellHeight + std::abs(titleFontHeight) + 8;
}

MonthArrangement ArrangeMonths(const DockParams& p, QSize frameSize) {
    MonthArrangement out;
    out.window = p.window;
    for (int i = 0; i < p.months; ++i) {
        if (IsVerticalEdge(p.edge)) {
            out.framePositions.push_back(QPoint(0, i * frameSize.height()));
        } else {
            out.framePositions.push_back(QPoint(i * (frameSize.width() + 10), 0));
        }
    }
    // Without months, or in full-edge mode, the window keeps the size it came with.
    if (p.months > 0 && !p.fullEdge) {
        if (IsVerticalEdge(p.edge)) {
            // Below the last month: the bottom grip.
            out.window.height = frameSize.height() * p.months + p.form.calTop + p.form.gripBottom;
        } else {
            // The product counts a 10 px gap after the last month too; taking off 6 leaves 4 px
            // there. Six frames of 158 give 168 * 6 + 4 - 6 = 1006.
            out.window.width = (frameSize.width() + 10) * p.months + p.form.calLeft - 6;
        }
    }
    return out;
}

// The across coordinate of the proposal is ignored. Along the edge the limit uses the window's
// actual size, which ArrangeMonths may have set, and not the docking formula: a window 746 high on
// a monitor from 0 to 1080 can go down to 334.
QPoint ClampHeldPosition(const DockParams& p, QPoint proposed) {
    QPoint out = proposed;
    if (IsVerticalEdge(p.edge)) {
        out.setX(DockedPosition(p));
        if (out.y() < p.monitor.top) {
            out.setY(p.monitor.top);
        } else if (out.y() > p.monitor.bottom() - p.window.height) {
            out.setY(p.monitor.bottom() - p.window.height);
        }
    } else {
        out.setY(DockedPosition(p));
        if (out.x() < p.monitor.left) {
            out.setX(p.monitor.left);
        } else if (out.x() > p.monitor.right() - p.window.width) {
            out.setX(p.monitor.right() - p.window.width);
        }
    }
    return out;
}

// Since right and bottom are one past the last pixel, the tab touches the window without overlap
// or gap. On the right and top-side cases the tab's own size is subtracted only where it stands
// before the window.
QPoint AttachTabPosition(TSCBarEdge edge, const EdgeRect& window, const EdgeRect& tab) {
    switch (edge) {
    case abeLeft:
        return {window.right(), tab.top};
    case abeRight:
        return {window.left - tab.width, tab.top};
    case abeTop:
        return {tab.left, window.bottom()};
    case abeBottom:
        return {tab.left, window.top - tab.height};
    default:
        return {tab.left, tab.top};
    }
}

QPoint PlaceTabForNewEdge(TSCBarEdge edge, const EdgeRect& window, const EdgeRect& tab, const EdgeRect& monitor) {
    // An edge that is none of the four leaves the tab alone; otherwise the code below would still
    // pick an axis and move it.
    if (edge != abeLeft && edge != abeRight && edge != abeTop && edge != abeBottom) {
        return {tab.left, tab.top};
    }
    QPoint pos = AttachTabPosition(edge, window, tab);
    const bool vertical = IsVerticalEdge(edge);
    const int spanStart = vertical ? monitor.top : monitor.left;
    const int spanEnd = vertical ? monitor.bottom() : monitor.right();
    const int windowAlong = vertical ? window.top : window.left;
    int along = vertical ? pos.y() : pos.x();
    if (along < spanStart) {
        along = windowAlong + spanEnd;
    } else if (along > spanEnd) {
        along = windowAlong - spanEnd;
    }
    // The fallback is the window's own coordinate. With the window at 200 on a span of 0 to 1080,
    // a tab at -50 is first tried at 1280, is still outside and ends at 200.
    if (along < spanStart || along > spanEnd) {
        along = windowAlong;
    }
    if (vertical) {
        pos.setY(along);
    } else {
        pos.setX(along);
    }
    return pos;
}

QPoint ClampTabToWindow(TSCBarEdge edge, const EdgeRect& window, const EdgeRect& tab, const EdgeRect& monitor) {
    const bool vertical = IsVerticalEdge(edge);
    const int start = vertical ? window.top : window.left;
    const int extent = vertical ? window.height : window.width;
    const int size = vertical ? tab.height : tab.width;
    int along = vertical ? tab.top : tab.left;
    const int monitorExtent = vertical ? monitor.height : monitor.width;
    if (extent < size && monitorExtent > 0) {
        // The window cannot hold the tab: the tab covers the window's extent, and stays on the
        // monitor even where that leaves part of the window beside it.
        const int monitorStart = vertical ? monitor.top : monitor.left;
        // std::clamp needs its lower bound not above the upper one, which extent < size
        // guarantees. A window at 500 with extent 60 and a tab of 100 allows 460 to 500, and each
        // of these covers the window.
        along = std::clamp(along, start + extent - size, start);
        // min and max are used because these bounds can cross: when the tab is longer than the
        // monitor, the outer max wins and the tab begins at the monitor's start.
        along = std::max(std::min(along, monitorStart + monitorExtent - size), monitorStart);
    } else if (along < start) {
        along = start;
    } else if (along > start + extent - size) {
        along = start + extent - size;
    }
    return vertical ? QPoint(tab.left, along) : QPoint(along, tab.top);
}

QPoint ClampTabDrag(TSCBarEdge edge, const EdgeRect& window, const EdgeRect& tab, QPoint proposed,
                    const EdgeRect& monitor) {
    EdgeRect moved = tab;
    if (IsVerticalEdge(edge)) {
        moved.top = proposed.y(); // across the edge it stays where it is
    } else {
        moved.left = proposed.x();
    }
    return ClampTabToWindow(edge, window, moved, monitor);
}

SlidePlan PlanSlide(TSCBarEdge edge, bool opening, int dockedPosition, int extent, int slideTime, bool tabOnly,
                    int dockedExtent) {
    if (dockedExtent < 0) {
        dockedExtent = extent;
    }
    SlidePlan plan;
    const bool outward = edge == abeLeft || edge == abeTop;
    int dir;
    int start;
    if (opening) {
        dir = outward ? 1 : -1;
        // Opening begins one full extent outside the docked position: a left window docked at 0
        // with extent 170 starts at -170 and moves by positive steps.
        start = dockedPosition - dir * extent;
    } else {
        dir = outward ? -1 : 1;
        start = dockedPosition;
    }
    // A slide time below 17 ms, or a negative one, gives no steps; the plan then has only its
    // final position, and neither division by steps is reached.
    const int steps = std::max(0, slideTime) / kSlideFrameMs;
    for (int i = 0; i < steps; ++i) {
        // Each frame is computed from the start, so rounding does not add up. With extent 170 and
        // 200 ms there are 11 steps; frame 5 is 850 / 11 = 77 px along. The last frame stops one
        // step short, and finalPosition completes the slide.
        plan.frames.push_back(start + dir * (extent * i / steps));
    }
    plan.frameDelayMs = steps > 0 ? slideTime / steps : 0;
    if (opening) {
        plan.finalPosition = dockedPosition;
    } else {
        // For a right window docked at 1754 with dockedExtent 166, the hidden position is 1918,
        // leaving 2 px on a monitor that ends at 1920. Using the real extent of 170 would give
        // 1922, past the screen.
        const int margin = tabOnly ? 0 : kHiddenSliver;
        // Left/top: the window's inner side ends margin px past the monitor's start. Right/bottom:
        // its inner side starts margin px before the monitor's end.
        plan.finalPosition = outward ? dockedPosition - extent + margin : dockedPosition + dockedExtent - margin;
    }
    return plan;
}

bool PointerAtCalendar(QPoint cursor, const EdgeRect& window, const EdgeRect& tab, bool tabShown, bool mouseIn) {
    // The larger area while the mouse holds the calendar out keeps it from closing at the border:
    // a window from 0 to 170 is entered below 170 but left only from 185 on.
    const int d = mouseIn ? kLeaveMargin : 0;
    return window.inflated(d).contains(cursor) || (tabShown && tab.inflated(d).contains(cursor));
}

bool AutoHideAvailable(TSCBarEdge edge, const QList<EdgeRect>& monitors, int selectedIndex, const EdgeRect& window) {
    // With no valid selected monitor there is no neighbour to test, so auto-hide stays allowed.
    if (selectedIndex < 0 || selectedIndex >= monitors.size()) {
        return true;
    }
    const EdgeRect& mon = monitors.at(selectedIndex);
    for (int i = 0; i < monitors.size(); ++i) {
        if (i == selectedIndex) {
            continue;
        }
        const EdgeRect& m = monitors.at(i);
        // Adjoining needs two things: the other monitor lies beside the window itself, not just
        // beside its monitor, and the two borders have the same coordinate. A monitor starting at
        // 1920 blocks the right edge of one that ends there.
        if (m.top + m.height > window.top && window.top + window.height >= m.top) {
            if (edge == abeLeft && m.left + m.width == mon.left) {
                return false;
            }
            if (edge == abeRight && m.left == mon.right()) {
                return false;
            }
        }
        if (m.left + m.width > window.left && window.left + window.width >= m.left) {
            if (edge == abeTop && m.top + m.height == mon.top) {
                return false;
            }
            if (edge == abeBottom && m.top == mon.bottom()) {
                return false;
            }
        }
    }
    return true;
}

int EffectiveMonitorNumber(int stored, int windowMonitorIndex, int monitorCount) {
    // The fallback turns a 0-based index into the 1-based number that is stored.
    if (stored < 1 || stored > monitorCount) {
        return windowMonitorIndex + 1;
    }
    return stored;
}

int NearestMonitor(const QList<EdgeRect>& monitors, QPoint p) {
    int best = -1;
    qint64 bestDistance = std::numeric_limits<qint64>::max();
    for (int i = 0; i < monitors.size(); ++i) {
        const EdgeRect& m = monitors.at(i);
        // Because right is exclusive, a point exactly on it is 1 px away, not 0. The 64-bit type
        // keeps the squares below from overflowing an int.
        const qint64 dx = p.x() < m.left ? m.left - p.x() : (p.x() >= m.right() ? p.x() - m.right() + 1 : 0);
        const qint64 dy = p.y() < m.top ? m.top - p.y() : (p.y() >= m.bottom() ? p.y() - m.bottom() + 1 : 0);
        const qint64 distance = dx * dx + dy * dy;
        // The strict comparison makes the first monitor in the list win when two are equally near.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return best;
}

MonitorMove MoveToMonitor(TSCBarEdge edge, const EdgeRect& oldMonitor, int oldDpi, const EdgeRect& newMonitor,
                          int newDpi, const EdgeRect& window, const EdgeRect& tab) {
    MonitorMove out;
    const int along = IsVerticalEdge(edge) ? tab.top - window.top : tab.left - window.left;
    // An offset of 30 going from 96 to 144 DPI becomes 45. An unknown old density is replaced by
    // the new one, which leaves the offset unchanged.
    out.tabOffset = TQenHighDPI::MulDiv(along, newDpi, oldDpi > 0 ? oldDpi : newDpi);
    out.moves = oldMonitor.left != newMonitor.left || oldMonitor.top != newMonitor.top;
    out.window = QPoint(newMonitor.left + window.left - oldMonitor.left, newMonitor.top + window.top - oldMonitor.top);
    return out;
}

// The movement is measured from the press and applied to the geometry at that moment, so start
// must stay the same during the drag; feeding back a snapped result would count the movement
// twice.
EdgeRect GripResize(int gripTag, const EdgeRect& start, QPoint pressPos, QPoint pointer, QSize minimum) {
    EdgeRect r = start;
    const int dx = pointer.x() - pressPos.x();
    const int dy = pointer.y() - pressPos.y();
    switch (gripTag) {
    case GripLeft:
        r.width = std::max(minimum.width(), start.width - dx);
        // Left is derived from the limited width, so the right border stays put even when the
        // minimum applies. From left 1754 and width 166, dragging 30 px left gives width 196 and
        // left 1724.
        r.left = start.right() - r.width;
        break;
    case GripRight:
        r.width = std::max(minimum.width(), start.width + dx);
        break;
    case GripTop:
        r.height = std::max(minimum.height(), start.height - dy);
        r.top = start.bottom() - r.height;
        break;
    case GripBottom:
        r.height = std::max(minimum.height(), start.height + dy);
        break;
    default:
        break;
    }
    return r;
}

LegacyPlacement ConvertLegacyPlacementGeometry(const LegacyPlacementInput& in) {
    LegacyPlacement out;
    const EdgeFormMetrics& f = in.form;
    int x;
    int y;
    if (IsVerticalEdge(in.edge)) {
        out.cellWidth = TQenHighDPI::MulDiv(in.storedCellWidth, in.desktop.width, in.loadDesktopW);
        out.cellHeight = cellHeightFor(out.cellWidth);
        // Across the edge the position is worked out from the desktop, not read from the file; the
        // cell size has to be scaled first because the right edge depends on it.
        x = in.edge == abeLeft ? in.desktop.left
                               : in.desktop.left + in.desktop.width - 7 * out.cellWidth - f.gripLeft - f.gripRight - 4;
        y = in.storedY;
    } else {
        out.cellHeight = TQenHighDPI::MulDiv(in.storedCellHeight, in.desktop.height, in.loadDesktopH);
        out.cellWidth = cellWidthFor(out.cellHeight);
        y = in.edge == abeTop ? in.desktop.top
                              : in.desktop.top + in.desktop.height - f.ctrlBarHeight - f.statusHeight -
                                    7 * out.cellHeight - f.gripTop - f.gripBottom - 4;
        x = in.storedX;
    }
    // Testing 5 px inside the corner assigns a window that begins slightly before a monitor to
    // that monitor: x 1917 is tested as 1922. Without monitors the -1 becomes 0, and the desktop
    // stands in as monitor 1.
    const int index = std::max(0, NearestMonitor(in.monitors, QPoint(x + 5, y + 5)));
    const EdgeRect mon = index < in.monitors.size() ? in.monitors.at(index) : in.desktop;
    if (IsVerticalEdge(in.edge)) {
        out.offset = y - mon.top;
        out.tabOffset = in.storedTabY - mon.top;
    } else {
        out.offset = x - mon.left;
        out.tabOffset = in.storedTabX - mon.left;
    }
    // The monitor's size is handed back with the offsets, so ScaleStoredPlacement on the same
    // monitor scales them by 1.
    out.desktopW = mon.width;
    out.desktopH = mon.height;
    out.monitorNumber = index + 1;
    return out;
}

ScaledPlacement ScaleStoredPlacement(const StoredPlacement& in) {
    ScaledPlacement out;
    const EdgeRect& mon = in.monitor;
    out.loadDesktopW = in.loadDesktopW;
    out.loadDesktopH = in.loadDesktopH;
    // Width and height belong together, so if either is missing both are replaced, and all scaling
    // becomes 1 : 1.
    if (out.loadDesktopW <= 0 || out.loadDesktopH <= 0) {
        // A zero size would divide by zero in every scaling below.
        out.loadDesktopW = mon.width;
        out.loadDesktopH = mon.height;
    }
    auto scaleW = [&](int v) { return TQenHighDPI::MulDiv(v, mon.width, out.loadDesktopW); };
    auto scaleH = [&](int v) { return TQenHighDPI::MulDiv(v, mon.height, out.loadDesktopH); };
    if (IsVerticalEdge(in.edge)) {
        // Stored for a width of 960 and shown on 1920, a cell of 22 becomes 44 and its height 28.
        // The minimum of 1 applies to the scaled side, from which the other is derived.
        out.cellWidth = std::max(scaleW(in.storedCellWidth), 1);
        out.cellHeight = static_cast<int>(std::trunc(out.cellWidth * 14.0 / 22.0));
    } else {
        out.cellHeight = std::max(scaleH(in.storedCellHeight), 1);
        out.cellWidth = static_cast<int>(std::trunc(out.cellHeight * 22.0 / 14.0));
    }
    // When this is false windowAlong stays 0 and is not a position; the caller has to test the
    // flag first.
    out.hasWindowAlong = !in.fullEdge;
    if (out.hasWindowAlong) {
        out.windowAlong = IsVerticalEdge(in.edge) ? scaleH(in.storedY + mon.top) : scaleW(in.storedX + mon.left);
    }
    out.tab = QPoint(scaleW(in.storedTabX + mon.left), scaleH(in.storedTabY + mon.top));
    return out;
}
