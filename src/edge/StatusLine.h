#pragma once
// The text of the main window's status line.
#include "platform/DateTime.h"

#include <QString>

#include <functional>

inline constexpr char16_t kAdminMark[] = u" *管理者として実行中";

// A comma text as people read it: each pair of double quotes becomes one double quote and every
// other double quote goes (the separating commas stay).
QString UnquoteForDisplay(const QString& commaText);

// The day under the pointer (its comma text, un-quoted for display); else
// the blank status (the program's name and version until the pointer first moves over the
// window); else the clock, "yyyy/mm/dd hh:nn:ss", marked when the program runs as administrator.
// The mark is never cut: where the line would not hold the whole text (fits says whether a text
// fits), the clock gives up its parts from the front, "mm/dd hh:nn:ss", "hh:nn:ss", then "hh:nn".
QString StatusLineText(const QString& dayStatus, const QString& blankStatus, TDateTime now, bool runsAsAdmin,
                       const std::function<bool(const QString&)>& fits = {});
