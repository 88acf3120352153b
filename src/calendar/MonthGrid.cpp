/*
 * Stores the texts and memo records of a 7 x 7 grid and passes painting and mouse input to
 * callbacks set by the owner. A paint runs OnBeginPaint, then OnDrawCell column by column; without
 * OnDrawCell neither runs. Left presses go through SelectAt before any callback, so handlers
 * already see the new current cell.
 */
#include "calendar/MonthGrid.h"

#include <QMouseEvent>
#include <QPainter>

// Without mouse tracking, Qt would send moves only while a button is held, and hovering would go
// unnoticed.
MonthGrid::MonthGrid(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
}

MonthGrid::~MonthGrid() = default;

namespace {

bool validCell(int col, int row) {
    return col >= 0 && col < MonthGrid::ColCount && row >= 0 && row < MonthGrid::RowCount;
}

} // namespace

QString MonthGrid::Cells(int col, int row) const {
    return validCell(col, row) ? FCells[col][row] : QString();
}

void MonthGrid::SetCells(int col, int row, const QString& text) {
    if (validCell(col, row)) {
        FCells[col][row] = text;
    }
}

TCALDayInfos* MonthGrid::Objects(int col, int row) const {
    return validCell(col, row) ? FObjects[col][row].get() : nullptr;
}

// Replacing a record destroys the old one, so pointers got earlier from Objects for that cell
// dangle. For a cell out of range, the passed record is destroyed on return. Nothing is repainted
// here, nor in SetCells.
void MonthGrid::SetObjects(int col, int row, std::unique_ptr<TCALDayInfos> infos) {
    if (validCell(col, row)) {
        FObjects[col][row] = std::move(infos);
    }
}

void MonthGrid::SetDefaultSizes(int colWidth, int rowHeight) {
    if (colWidth == FDefaultColWidth && rowHeight == FDefaultRowHeight) {
        return;
    }
    FDefaultColWidth = colWidth;
    FDefaultRowHeight = rowHeight;
    update();
}

QRect MonthGrid::CellRect(int col, int row) const {
    return QRect(col * FDefaultColWidth, row * FDefaultRowHeight, FDefaultColWidth, FDefaultRowHeight);
}

// Negative positions are refused before dividing, because -5 / 22 truncates to 0 and would hit
// column 0. Beyond the last cell it returns false with col or row already set out of range.
bool MonthGrid::MouseToCell(QPoint pos, int& col, int& row) const {
    if (pos.x() < 0 || pos.y() < 0 || FDefaultColWidth <= 0 || FDefaultRowHeight <= 0) {
        return false;
    }
    col = pos.x() / FDefaultColWidth;
    row = pos.y() / FDefaultRowHeight;
    return validCell(col, row);
}

void MonthGrid::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (!OnDrawCell) {
        return;
    }
    if (OnBeginPaint) {
        OnBeginPaint();
    }
    for (int c = 0; c < ColCount; ++c) {
        for (int r = 0; r < RowCount; ++r) {
            OnDrawCell(p, c, r, CellRect(c, r));
        }
    }
}

// Works on local variables, so a press on the header or outside the cells leaves the current cell
// as it was.
bool MonthGrid::SelectAt(QPoint pos) {
    int c = 0;
    int r = 0;
    if (!MouseToCell(pos, c, r) || r < FixedRows) {
        return false;
    }
    FCol = c;
    FRow = r;
    return true;
}

void MonthGrid::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) {
        SelectAt(e->position().toPoint());
    }
    if (OnMouseDown) {
        OnMouseDown(this, e);
    } else {
        e->ignore();
    }
}

void MonthGrid::mouseDoubleClickEvent(QMouseEvent* e) {
    // The second press of a double click is a press like the first; the double click then acts
    // on the day cell it landed on. On the header row there is no day, so nothing happens
    // (rather than acting on whatever day was clicked before).
    const bool onDay = e->button() == Qt::LeftButton && SelectAt(e->position().toPoint());
    if (OnMouseDown) {
        OnMouseDown(this, e);
    } else {
        e->ignore();
    }
    if (onDay && OnDblClick) {
        OnDblClick(this);
    }
}

void MonthGrid::mouseMoveEvent(QMouseEvent* e) {
    if (OnMouseMove) {
        const QPoint p = e->position().toPoint();
        OnMouseMove(this, e->modifiers(), p.x(), p.y());
    }
    // An ignored move event goes on to the parent widget, even after the callback has handled it.
    e->ignore();
}
