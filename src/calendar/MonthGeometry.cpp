/*
 * Turns a start-month setting and a month into dates, grid positions and pixel sizes, keeping no
 * state. FirstMonthOf picks the first month through IncMonthStart, which steps from the 1st. For
 * the grid, LeadingBlankCells gives the offset that CellDayNumber subtracts and CellOfDay adds, so
 * those two are inverses when given the same start day.
 */
#include "calendar/MonthGeometry.h"

#include "widgets/QenHighDPI.h"

#include <QDate>

#include <cmath>
#include <cstdlib>

TDateTime StartOfTheMonth(TDateTime date) {
    const QDate d = toQDate(date);
    return toDateTime(QDate(d.year(), d.month(), 1));
}

TDateTime IncMonthStart(TDateTime date, int months) {
    const QDate first = toQDate(StartOfTheMonth(date)).addMonths(months);
    return first.isValid() ? toDateTime(first) : 0.0;
}

// With four months, 10 May gives March to June, but 20 May gives April to July. Mode 3 starts two
// months back; mode 16 in March gives April of last year.
TDateTime FirstMonthOf(int startMonth, int months, TDateTime today) {
    const QDate t = toQDate(today);
    const TDateTime thisMonth = toDateTime(QDate(t.year(), t.month(), 1));
    if (startMonth == 0) {
        // Centre on today; with an even count the half-way point moves on mid-month.
        TDateTime first = IncMonthStart(thisMonth, -(months / 2));
        if (months % 2 == 0 && t.day() >= 15) {
            first = IncMonthStart(first, 1);
        }
        return first;
    }
    if (startMonth >= 1 && startMonth <= 12) {
        return IncMonthStart(thisMonth, 1 - startMonth);
    }
    if (startMonth >= 13 && startMonth <= 24) {
        const int m = startMonth - 12;
        // A fixed month still to come this year is shown from last year's.
        const int year = m > t.month() ? t.year() - 1 : t.year();
        return EncodeDate(year, m, 1);
    }
    return 0.0;
}

// C++ keeps the dividend's sign in %, so -1 stays -1 and needs the added 7 to become 6.
int NormalizeStartDay(int startDay) {
    const int s = startDay % 7;
    return s < 0 ? s + 7 : s;
}

int ColumnWeekday(int col, int startDay) {
    return NormalizeStartDay(NormalizeStartDay(startDay) + NormalizeStartDay(col));
}

// Adding 7 keeps the dividend positive: a month starting on Wednesday (3) in weeks starting on
// Saturday (6) gives (3 - 6 + 7) % 7 = 4 blanks.
int LeadingBlankCells(TDateTime ym, int startDay) {
    const int w = DayOfWeek(StartOfTheMonth(ym)) - 1; // 0 = Sunday
    return (w - NormalizeStartDay(startDay) + 7) % 7;
}

int CellDayNumber(int col, int row, int leadingBlanks) {
    return 7 * (row - 1) + col - leadingBlanks + 1;
}

int DaysInMonth(TDateTime ym) {
    return toQDate(ym).daysInMonth();
}

// Day 31 after six blanks has index 36, hence row 6, column 1, so six day rows always suffice. On
// false, col and row stay untouched.
bool CellOfDay(TDateTime ym, int startDay, int day, int& col, int& row) {
    if (day < 1 || day > DaysInMonth(ym)) {
        return false;
    }
    const int index = day - 1 + LeadingBlankCells(ym, startDay);
    row = index / 7 + 1;
    col = index % 7;
    return true;
}

int FontHeightForCell(int cellHeight) {
    return static_cast<int>(std::trunc(cellHeight * 0.93));
}

int FrameWidthFor(int cellWidth) {
    return 3 + 1 + 7 * cellWidth;
}

int FrameHeightFor(int cellHeight, int titleHeight) {
    return 7 * cellHeight + titleHeight;
}

int TitleHeightFor(int titleFontHeight, int pixelsPerInch) {
    const int padding = pixelsPerInch > 0 ? TQenHighDPI::MulDiv(8, pixelsPerInch, TQenHighDPI::DesignPixelsPerInch) : 8;
    return std::abs(titleFontHeight) + padding;
}
