/*
 * Builds the result as a copy of the window's looks overwritten field by field, so a field not
 * assigned here keeps the window's value. Numbers are clamped on the way, and the later steps read
 * the merged look rather than the raw edits.
 */
#include "settings/SettingsApply.h"

#include "widgets/QenCommon.h"

#include <algorithm>

SettingsApplyPlan PlanSettingsApply(const CalendarLook& window, const CalendarLook& edited, int instanceTag) {
    SettingsApplyPlan p;
    CalendarLook& l = p.look;
    l = window;
    l.AlphaBlendValue = std::clamp(edited.AlphaBlendValue, 0, 255);
    l.FormatYM = edited.FormatYM;
    l.FontYM = edited.FontYM;
    l.FontWEEK = edited.FontWEEK;
    l.FontDAY = edited.FontDAY;
    l.FontTODAY = edited.FontTODAY;
    l.FontHoliday = edited.FontHoliday;
    l.ColorSun = edited.ColorSun;
    l.ColorMon = edited.ColorMon;
    l.ColorTue = edited.ColorTue;
    l.ColorWed = edited.ColorWed;
    l.ColorThu = edited.ColorThu;
    l.ColorFri = edited.ColorFri;
    l.ColorSat = edited.ColorSat;
    l.ColorHoliday = edited.ColorHoliday;
    l.ColorShadow = edited.ColorShadow;
    l.Shadow = edited.Shadow;
    l.StartDay = std::clamp(edited.StartDay, 0, 6);
    l.Color = edited.Color;
    l.Months = std::clamp(edited.Months, 1, 24);
    l.StartMonth = std::clamp(edited.StartMonth, 0, 24);
    // The key is stored in the text form the entry box shows.
    p.hotKey = TextToShortCut(edited.HotKey);
    // Written back from the parsed key, so the saved text and the key to register come from the
    // same value.
    l.HotKey = ShortCutToText(p.hotKey);
    l.FormatTAG = edited.FormatTAG;
    l.FontTAG = edited.FontTAG;

    p.barText = QenCommon().GetNotColor(l.Color);
    // Uses the clamped count: 30 typed months give a hint of 24.
    p.pageLastHint = QStringLiteral("%1ヶ月前を表示").arg(l.Months);
    p.pageNextHint = QStringLiteral("%1ヶ月後を表示").arg(l.Months);
    p.reRegisterHotKey = instanceTag == 0;
    return p;
}
