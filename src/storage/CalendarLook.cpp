/*
 * Moves a calendar's looks between its fields and the layered settings. Loading runs in a fixed
 * order, because later reads fall back on values set earlier: the background colour feeds the
 * caption colour, and the converted weekday colours feed the weekday reads. Saving writes the
 * fields in one batch, together with the display's density and monitor size, which come from the
 * settings' host.
 */
#include "storage/CalendarLook.h"

#include "platform/Exceptions.h"

#include <QDebug>

#include <algorithm>
#include <exception>

namespace {

// The weekday colours of a look, as the legacy conversion of LayeredSettings edits them.
struct WeekdayColors {
    // A reference, so each setter changes the look at once; colours set before a conversion throws
    // stay changed.
    CalendarLook& L;
    TColor ColorMon() const { return L.ColorMon; }
    void SetColorMon(TColor c) { L.ColorMon = c; }
    void SetColorTue(TColor c) { L.ColorTue = c; }
    void SetColorWed(TColor c) { L.ColorWed = c; }
    void SetColorThu(TColor c) { L.ColorThu = c; }
    void SetColorFri(TColor c) { L.ColorFri = c; }
};

} // namespace

void CalendarLook::load(LayeredSettings& s, const std::function<TColor(TColor)>& captionColorOn) {
    using Id = SettingId;
    // Keeps the low eight bits, so the result is within 0 to 255, but by wrapping and not by
    // clamping: a stored 300 becomes 44.
    AlphaBlendValue = s.ReadInt(Id::AlphaBlendValue) & 0xFF;
    Color = s.ReadColor(Id::BackColor);
    ResponseTime = s.ReadInt(Id::ResponseTime);
    HotKey = s.ReadStr(Id::HotKey);
    FormatTAG = s.ReadStr(Id::TagFormat);
    // Needs Color to be read already. Without a callback the tab font's present colour serves as
    // the default.
    const TColor captionDefault = captionColorOn ? captionColorOn(Color) : FontTAG.Color;
    FontTAG.Color = s.ReadColor(Id::TagColor, captionDefault);
    // A stored tab font carries its own colour, which then wins over the one above.
    loadDisplayFonts(s);

    Months = std::clamp(s.ReadInt(Id::Months), 1, 24);
    StartMonth = s.ReadInt(Id::StartMonth);
    ColorSun = s.ReadColor(Id::ColorSun, ColorSun);
    try {
        WeekdayColors weekdays{*this};
        // Must run before the weekday reads below: they pass the current fields as defaults, so a
        // converted colour holds where no separate one is stored. Run after them, it could
        // overwrite colours just read.
        s.ConvertLegacyWeekdayColor(weekdays);
    } catch (const std::exception& e) {
        // The older colour stays in the file and is converted at the next start; the calendar
        // shows the colours read so far.
        qWarning().noquote() << "Orvane: the weekday colour could not be converted:" << e.what();
    }
    ColorMon = s.ReadColor(Id::ColorMon, ColorMon);
    ColorTue = s.ReadColor(Id::ColorTue, ColorTue);
    ColorWed = s.ReadColor(Id::ColorWed, ColorWed);
    ColorThu = s.ReadColor(Id::ColorThu, ColorThu);
    ColorFri = s.ReadColor(Id::ColorFri, ColorFri);
    ColorSat = s.ReadColor(Id::ColorSat, ColorSat);
    ColorHoliday = s.ReadColor(Id::ColorHoliday, ColorHoliday);
    ColorShadow = s.ReadColor(Id::ColorShadow, ColorShadow);
    s.ReadFont(Id::FontYM, FontYM);
    s.ReadFont(Id::FontWEEK, FontWEEK);
    s.ReadFont(Id::FontDAY, FontDAY);
    s.ReadFont(Id::FontTODAY, FontTODAY);
    s.ReadFont(Id::FontHoliday, FontHoliday);
    Shadow = s.ReadBool(Id::Shadow, Shadow);
    FormatYM = s.ReadStr(Id::FormatYM);
    StartDay = s.ReadInt(Id::StartDay, StartDay);
}

bool CalendarLook::loadDisplayFonts(LayeredSettings& s) {
    DisplayFontsStored = s.ProbeDisplay(SettingId::FontTAG);
    // When the probe finds no tab font for this display, both fonts stay as they are and the
    // caller gets false.
    if (DisplayFontsStored) {
        s.ReadFont(SettingId::FontTAG, FontTAG);
        s.ReadFont(SettingId::FontYM, FontYM);
    }
    return DisplayFontsStored;
}

void CalendarLook::save(LayeredSettings& s) const {
    using Id = SettingId;
    LayeredSettings::Batch batch(s); // every key of the looks reaches the file in one replace
    s.WriteInt(Id::AlphaBlendValue, AlphaBlendValue);
    s.WriteInt(Id::ResponseTime, ResponseTime);
    s.WriteInt(Id::Months, Months);
    s.WriteInt(Id::StartMonth, StartMonth);
    s.WriteColor(Id::BackColor, Color);
    s.WriteColor(Id::ColorSun, ColorSun);
    s.WriteColor(Id::ColorMon, ColorMon);
    s.WriteColor(Id::ColorTue, ColorTue);
    s.WriteColor(Id::ColorWed, ColorWed);
    s.WriteColor(Id::ColorThu, ColorThu);
    s.WriteColor(Id::ColorFri, ColorFri);
    s.WriteColor(Id::ColorSat, ColorSat);
    s.WriteColor(Id::ColorHoliday, ColorHoliday);
    s.WriteColor(Id::ColorShadow, ColorShadow);
    s.WriteFont(Id::FontYM, FontYM);
    s.WriteFont(Id::FontWEEK, FontWEEK);
    s.WriteFont(Id::FontDAY, FontDAY);
    s.WriteFont(Id::FontTODAY, FontTODAY);
    s.WriteFont(Id::FontHoliday, FontHoliday);
    s.WriteBool(Id::Shadow, Shadow);
    s.WriteInt(Id::StartDay, StartDay);
    s.WriteStr(Id::FormatYM, FormatYM);
    s.WriteStr(Id::HotKey, HotKey);
    s.WriteInt(Id::Dpi, s.Host().displayDpi());
    s.WriteFont(Id::FontTAG, FontTAG);
    // The tab colour is also stored apart from the font, since load reads this key first and needs
    // it when the display has no stored tab font.
    s.WriteColor(Id::TagColor, FontTAG.Color);
    s.WriteStr(Id::TagFormat, FormatTAG);
    s.WriteInt(Id::CellWidth, CellWidth);
    s.WriteInt(Id::CellHeight, CellHeight);
    // The size is taken from the host at saving time; load does not read it back into the look.
    const QRect monitor = s.Host().selectedMonitorRect();
    s.WriteInt(Id::DesktopWidth, monitor.width());
    s.WriteInt(Id::DesktopHeight, monitor.height());
    batch.Commit();
}
