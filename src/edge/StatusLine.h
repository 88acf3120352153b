#pragma once
// The text of the main window's status line.
#include "platform/DateTime.h"

#include <QString>

inline constexpr char16_t kAdminMark[] = u" *管理者として実行中";

// The day under the pointer (its comma text, one item after another separated by spaces); else
// the blank status (the program's name and version until the pointer first moves over the
// window); else the clock, "yyyy/mm/dd hh:nn:ss", marked when the program runs as administrator.
QString StatusLineText(const QString& dayStatus, const QString& blankStatus, TDateTime now, bool runsAsAdmin);
