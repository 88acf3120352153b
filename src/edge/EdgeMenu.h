#pragma once
// The calendar's context menu: its items with their captions, check marks and defaults, wired to
// the window's MNU_ commands (Orvane_FRM_Menu.cpp). The window keeps the items as its MNU_
// members. Beside it, the parts of the commands that need no window: reading a typed speed and
// the outcome of registering the program to start at login.
#include "platform/os/Autostart.h"

#include <QString>

#include <functional>
#include <optional>

class QMenu;
class TFRM_ORVANE;

namespace EdgeMenu {

// Builds TBXPopupMenu and every item of it on the window, but for the edit items of the two
// speed submenus (EDT_ResponseTime, EDT_SLIDETIME).
void Create(TFRM_ORVANE& window);
// Adds the speed submenus' edit items when they are not there yet. Nothing on the screen at start
// shows them, and the first edit field lays its text out in the toolkit's default font, which
// nothing else on the window uses: the window completes its menu once it has painted, and
// before the menu first opens should that come sooner.
void CompleteSpeedItems(TFRM_ORVANE& window);
// One item per monitor under MNU_MONITOR, numbered from 1 (count of them).
void SetMonitorCount(TFRM_ORVANE& window, int count);
// The selected monitor (MNU_MONITOR_Tag) checked; it cannot be chosen again, and a single monitor
// offers no choice.
void CheckMonitorItems(TFRM_ORVANE& window);
// Closes the open menu with all its open submenus.
void CloseMenu(TFRM_ORVANE& window);

inline constexpr char kNotAnInteger[] = "整数で指定されていないか、値が大きすぎます";
inline constexpr char kBelowZero[] = "０以上で指定して下さい";

// A speed in milliseconds typed into an edit item: a 32-bit integer (decimal, or "$" and hex
// digits), 0 or more. On failure, error holds the text to show.
struct SpeedInput {
    std::optional<int> value;
    QString error;
};
SpeedInput ParseSpeedInput(const QString& text);

// What the person is told after "スタートアップに登録".
struct Notice {
    bool error = false; // an "エラー" box; otherwise title names the command
    QString title;
    QString text;
};
inline constexpr char kStartupCaption[] = "スタートアップに登録";
// As administrator the entry would start the program for the wrong user: nothing is written
// (write is not called) and the user is named. Otherwise write runs, and success is announced
// only when the entry was written.
Notice RegisterAtLogin(bool administrator, const QString& userName, const std::function<AutostartResult()>& write);

} // namespace EdgeMenu
