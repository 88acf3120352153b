#pragma once
// Date-time formatting with the format letters of the month title and the tab
// clock formats. Letters are case-insensitive; a run of the same letter is one field.
//
//   yyyy  four-digit year (a run of 3 or more letters); y, yy two-digit year
//   m, mm month without / with leading zero; mmm, mmmm month name ("1月" ... "12月")
//         m or mm directly after an hour field (only non-letters in between, e.g. "hh:mm" or
//         "h時m分") means minutes
//   d, dd day; ddd short weekday name ("日" ... "土"); dddd long weekday name ("日曜日" ...);
//         ddddd short date ("yyyy/mm/dd"); dddddd long date ("yyyy年m月d日")
//   h, hh hour (0-23, or 1-12 when an am/pm field follows the hour)
//   n, nn minutes; s, ss seconds; z, zz, zzz milliseconds (padded to the run length, at most 3)
//   t     short time ("h:nn"); tt long time ("h:nn:ss"); c short date, and long time unless 0:00:00
//   am/pm, a/p the letters as written (first or second half); ampm "午前" / "午後";
//   aaa, aaaa short / long weekday name
//   g     first character of the Japanese era name ("令" for 令和); gg the whole era name
//   e     year within the era without leading zero; ee with two digits
//   /     the date separator, :  the time separator (process-wide, "/" and ":" by default)
//   "..." or '...' copied without the quotes (a quote never closed copies the rest of the
//         format); every other character is copied as it is.
//   An empty format is "c".
//
// Eras come from ICU's Japanese era data, so dates back to 大化 (645) have an era.
//
// FormatDateTime fails (returns false, out left empty) when
//   - dt is not a finite number or lies outside 0001-01-01 .. 9999-12-31,
//   - an era field (g, gg, e, ee) is asked for a date no era covers (before 645) or ICU's
//     Japanese calendar is unavailable,
//   - the result would be longer than kFormatDateTimeMaxLength characters.
// Callers show their own error text in place of the result.
#include "DateTime.h"

#include <QString>

inline constexpr qsizetype kFormatDateTimeMaxLength = 1024;

// Formats dt with fmt. Returns false (and leaves out empty) when the format cannot be applied;
// callers then show their own error text.
bool FormatDateTime(const QString& fmt, TDateTime dt, QString& out);

// Where a format's time of day begins: the length of its longest leading part whose output
// depends on the date alone (no hour, minute, second, millisecond, am/pm, "t" or "c" field). For
// every dt, fmt formats as that leading part followed by the rest, each formatted on its own;
// a clock can so format the leading part once a day and the rest every second.
qsizetype DateOnlyPrefixLength(const QString& fmt);

// The process-wide separators that "/" and ":" stand for. QChar() (NUL) writes nothing.
QChar dateSeparator();
QChar timeSeparator();
void setDateSeparator(QChar c);
void setTimeSeparator(QChar c);

// The Japanese era of a date: its full name and the year within it (1 in the era's first year).
// False when no era covers the date.
bool japaneseEra(TDateTime dt, QString& name, int& yearInEra);
