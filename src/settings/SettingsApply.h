#pragma once
// What the main window takes over when the settings dialog is confirmed, worked out from the
// window's current looks and the looks edited in the dialog, without touching a widget.
#include "platform/Color.h"
#include "platform/ShortCut.h"
#include "storage/CalendarLook.h"

#include <QString>

struct SettingsApplyPlan {
    // The window's new looks: everything the dialog edits, the rest (cell size, response time,
    // whether the display has fonts of its own) as the window has it. This is what is saved.
    CalendarLook look;
    // The colour that stands out on the new background: status line, arrow buttons and, until
    // the tab font is set, the tab's caption.
    TColor barText = clWhite;
    QString pageLastHint;
    QString pageNextHint;
    // Only the first instance holds the hot key: it drops index 0 and registers hotKey again
    // (none when the key was cleared).
    bool reRegisterHotKey = false;
    TShortCut hotKey = scNone;
};

// window: the looks the main window has now; edited: the dialog's copy after the user's
// changes; instanceTag: 0 for the first running instance. Values out of their ranges (a month
// count or opacity typed past the limits) are brought into them.
SettingsApplyPlan PlanSettingsApply(const CalendarLook& window, const CalendarLook& edited, int instanceTag);
