#pragma once
// The 7 x 7 grid of a month frame: a header row of weekday names and six rows of day cells.
// Every cell is drawn by the owner (OnDrawCell); the grid keeps the cell texts, the memo record
// of each day cell and the current cell (the day cell last clicked), and reports double clicks
// and mouse moves. No lines, no scroll bars, no keyboard navigation.
#include "storage/DayMemo.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QPainter;

class MonthGrid : public QWidget {
    Q_OBJECT
public:
    static constexpr int ColCount = 7;
    static constexpr int RowCount = 7;
    static constexpr int FixedRows = 1; // the weekday header

    explicit MonthGrid(QWidget* parent = nullptr);
    ~MonthGrid() override;

    QString Cells(int col, int row) const;
    void SetCells(int col, int row, const QString& text);
    // The memo record of a cell, owned by the grid; null when the day has none.
    TCALDayInfos* Objects(int col, int row) const;
    void SetObjects(int col, int row, std::unique_ptr<TCALDayInfos> infos);

    int DefaultColWidth() const { return FDefaultColWidth; }
    int DefaultRowHeight() const { return FDefaultRowHeight; }
    void SetDefaultSizes(int colWidth, int rowHeight);

    // The current cell: the last cell below the header that was pressed.
    int Col() const { return FCol; }
    int Row() const { return FRow; }

    QRect CellRect(int col, int row) const;
    // The cell under a point of the grid; false outside every cell.
    bool MouseToCell(QPoint pos, int& col, int& row) const;

    // Called once before the cells of a paint are drawn, then once per cell.
    std::function<void()> OnBeginPaint;
    std::function<void(QPainter& canvas, int col, int row, const QRect& rect)> OnDrawCell;
    std::function<void(QObject* sender)> OnDblClick;
    std::function<void(QObject* sender, Qt::KeyboardModifiers shift, int x, int y)> OnMouseMove;
    std::function<void(QObject* sender, QMouseEvent* e)> OnMouseDown;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;

private:
    bool SelectAt(QPoint pos);

    QString FCells[ColCount][RowCount];
    std::unique_ptr<TCALDayInfos> FObjects[ColCount][RowCount];
    int FDefaultColWidth = 22;
    int FDefaultRowHeight = 14;
    int FCol = 0;
    int FRow = FixedRows;
};
