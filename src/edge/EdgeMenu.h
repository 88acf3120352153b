#pragma once
// The calendar's context menu: its items with their captions, check marks and defaults, wired to
// the window's MNU_ commands. The window keeps the items as its MNU_ members.
class TFRM_ORVANE;

namespace EdgeMenu {

// Builds TBXPopupMenu and every item of it on the window.
void Create(TFRM_ORVANE& window);
// One item per monitor under MNU_MONITOR, numbered from 1 (count of them).
void SetMonitorCount(TFRM_ORVANE& window, int count);
// The selected monitor (MNU_MONITOR_Tag) checked; it cannot be chosen again, and a single monitor
// offers no choice.
void CheckMonitorItems(TFRM_ORVANE& window);

} // namespace EdgeMenu
