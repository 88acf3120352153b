#pragma once
// Calendar arithmetic shared by the calendar settings and the month frames: which month comes
// first, where each day sits in the 7 x 7 grid, how large a frame is. Pure functions, so the
// rules can be checked without any widget.
#include "platform/DateTime.h"

inline constexpr int kMaxMonths = 24;

// The 1st of the month of a date (time of day dropped).
TDateTime StartOfTheMonth(TDateTime date);
// Calendar month arithmetic: the 1st of the month `months` after (or before) the month of date.
TDateTime IncMonthStart(TDateTime date, int months);

// The first month shown for a start-month mode (0 centred on today, 1 this month, 2..12 that
// many minus one months back, 13..24 a fixed month of this or the previous year, anything else
// the zero date), `months` frames and today's date.
TDateTime FirstMonthOf(int startMonth, int months, TDateTime today);

// First day of the week as stored (0 Sunday .. 6 Saturday); other values are taken modulo 7 so
// that a hand-edited settings file cannot push the grid out of its tables.
int NormalizeStartDay(int startDay);
// Weekday (0 Sunday .. 6 Saturday) of column c (0..6) when the week starts on startDay.
int ColumnWeekday(int col, int startDay);
// Number of blank cells before the 1st in row 1.
int LeadingBlankCells(TDateTime ym, int startDay);
// Day number of cell (col, row), row 1..6; values below 1 or above DaysInMonth are blank cells.
int CellDayNumber(int col, int row, int leadingBlanks);
int DaysInMonth(TDateTime ym);
// Cell of a day of the month: true and (col, row) when day lies in 1..DaysInMonth(ym).
bool CellOfDay(TDateTime ym, int startDay, int day, int& col, int& row);

// Font height derived from the cell height (character-cell height in pixels).
int FontHeightForCell(int cellHeight);
// Frame size: the two side strips (3 + 1 pixels) and seven columns; seven rows under the title.
int FrameWidthFor(int cellWidth);
int FrameHeightFor(int cellHeight, int titleHeight);
// Height of a month title: the title font's character height and 8 pixels of padding at 96 DPI,
// the padding scaled to pixelsPerInch like every other fixed size of the windows.
int TitleHeightFor(int titleFontHeight, int pixelsPerInch);
