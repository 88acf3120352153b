#pragma once
// One month: a title with the year and month above a 7 x 7 grid (weekday names, then six rows
// of days). Days take the colour of their weekday column; today gets a bar and its own font;
// public holidays are drawn again in the holiday font and framed; days with memos show their
// marks. Hovering a day puts its memo lines and holiday name into the shared status text, and a
// double-clicked day is reported to the TCALSetting. All looks come from the TCALSetting.
#include "calendar/CustomFrame_CAL.h"
#include "platform/Font.h"

#include <QFont>
#include <QHash>
#include <QStaticText>

#include <memory>

class MonthGrid;
class QPainter;
class TQenLabel;

class TFrame_CAL : public TCustomFrame_CAL {
    Q_OBJECT
public:
    explicit TFrame_CAL(QWidget* AOwner = nullptr);
    ~TFrame_CAL() override;

    void SetYM(TDateTime x) override;
    void Repaint() override;
    void SetMemo(int Day, const QString& P_Mark, TColor P_MarkColor, const QString& P_Memo, const QString& P_Mark2,
                 TColor P_MarkColor2) override;

    // Draws one cell of the grid onto Canvas.
    void StringGridDrawCell(QObject* Sender, QPainter& Canvas, int ACol, int ARow, const QRect& Rect);
    // The current day cell was double-clicked.
    void StringGridDblClick(QObject* Sender);
    // Sets the status text for the cell under (X, Y) of the grid.
    void StringGridMouseMove(QObject* Sender, Qt::KeyboardModifiers Shift, int X, int Y);
    // Presses anywhere on the frame go on to the frame's parent, so the window holding the
    // months can react to them (for example to start dragging itself).
    void FrameMouseDown(QObject* Sender, QMouseEvent* e);

    TQenLabel* LBL_YM = nullptr;
    MonthGrid* StringGrid = nullptr;
    QWidget* Panel1 = nullptr;
    QWidget* Panel2 = nullptr;

protected:
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    enum class TextStyle { Week, Day, Today, Holiday };
    void DrawCellText(QPainter& canvas, const QRect& rect, const QString& text, TextStyle style, int col);
    void LayoutParts();
    // Day number of a cell of rows 1..6, or 0 for a blank cell and the header row.
    int DayOfCell(int col, int row) const;

    // One text style's font as drawn, and its laid-out cell texts; both kept while the
    // settings' font stays the same, since a month has only a few dozen distinct texts. The
    // laid-out texts of a font are shared by every frame drawing with that font. The font is
    // resolved (its size fitted to the cell height, which loads the face) when first drawn, so
    // that the window can be on the screen before its faces are loaded.
    using TextTable = QHash<QString, QStaticText>;
    struct StyleFont {
        TFont source;
        QFont font;
        std::shared_ptr<TextTable> texts; // null until the font is resolved
        bool valid = false;
        void update(const TFont& f);
        const QFont& resolved();
        const QStaticText& text(const QString& s);
    };
    StyleFont FStyleFonts[4]; // by TextStyle
    // Today's date, read once per paint rather than once per cell.
    TDateTime FPaintToday = -1;

    // Everything the title and the cells are drawn from, as of the last redraw that Repaint
    // asked for: a Repaint that finds it unchanged (the looks applied again, as before a slide
    // out) leaves the frame as it is drawn. Changes of the frame's own (its month, its cells,
    // a memo mark, its size or palette) redraw through their own paths.
    struct DrawnFrom {
        TFont fontWeek, fontDay, fontToday, fontHoliday, fontYM;
        TColor weekdays[7] = {};
        TColor holidayColor = 0;
        TColor shadowColor = 0;
        bool shadow = false;
        int startDay = 0;
        int cellWidth = 0;
        int cellHeight = 0;
        int pixelsPerInch = 0;
        QString formatYM;
        TDateTime month = 0;
        TDateTime todayDate = 0;
        bool operator==(const DrawnFrom&) const = default;
    };
    DrawnFrom drawnFrom() const;
    DrawnFrom FDrawnFrom;
    bool FDrawnFromValid = false;
};

// Draws a memo mark ("△", "▽", "□", "◇") in colour K over the cell rectangle; other texts and
// clNone draw nothing.
void DrawDayMark(QPainter& canvas, const QRect& cell, const QString& M, TColor K);
