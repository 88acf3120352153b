#pragma once
// How the calendar looks: the months it shows, its colours, fonts and formats, the window's
// opacity and background, the hot key and the tab's caption font and format. One value that is
// read from and written to the layered settings as a whole; the settings dialog edits a copy and
// hands it back.
//
// The calendar's own values live in TCALSetting while the program runs: readFrom takes them from
// one, applyTo gives them to one. Both are templates so that storage does not link against the
// calendar.
#include "platform/Color.h"
#include "platform/Font.h"
#include "storage/LayeredSettings.h"

#include <QString>

#include <functional>

struct CalendarLook {
    // The calendar (TCALSetting).
    int Months = 6;      // 1..24
    int StartMonth = 0;  // start-month mode
    int CellWidth = 22;  // stored with the looks so that each display has a size to scale from;
    int CellHeight = 14; // read back by the placement scaling, not by load
    TColor ColorSun = clRed;
    TColor ColorMon = clSilver;
    TColor ColorTue = clSilver;
    TColor ColorWed = clSilver;
    TColor ColorThu = clSilver;
    TColor ColorFri = clSilver;
    TColor ColorSat = clAqua;
    TColor ColorHoliday = clFuchsia;
    TColor ColorShadow = clHighlight;
    TFont FontYM;
    TFont FontWEEK;
    TFont FontDAY;
    TFont FontTODAY;
    TFont FontHoliday;
    bool Shadow = false;
    QString FormatYM = QStringLiteral("yyyy/mm(ge)");
    int StartDay = 0; // 0 Sunday .. 6 Saturday

    // The window.
    int AlphaBlendValue = 200; // 255: opaque
    int ResponseTime = 500;    // ms the pointer rests at the edge before the calendar comes out
    TColor Color = 0;          // background
    QString HotKey = QStringLiteral("Ctrl+Q");
    TFont FontTAG; // the tab caption's font; its colour is also stored on its own
    QString FormatTAG = QStringLiteral("(ge)yyyy/mm/dd(ddd) hh:nn:ss");

    // Whether this display has the tab's and the month titles' fonts of its own (set by load).
    bool DisplayFontsStored = false;

    bool AlphaBlend() const { return AlphaBlendValue != 255; }

    // Reads every value. What was never stored keeps the value this object has, except the
    // values with a fixed default (months, start month, formats, opacity, background, response
    // time, hot key), which take it. captionColorOn gives the tab caption's colour on a
    // background when none is stored (none: the colour FontTAG has). An older file's single
    // Monday-to-Friday colour is converted (and written back) on the way.
    void load(LayeredSettings& settings, const std::function<TColor(TColor background)>& captionColorOn = {});
    // Reads the tab's and the month titles' fonts of this display into FontTAG and FontYM when
    // this display has them; returns whether it has.
    bool loadDisplayFonts(LayeredSettings& settings);
    // Writes every value into this instance's and this display's layers, with the display's DPI
    // and size. A refused write throws (EIniFileException).
    void save(LayeredSettings& settings) const;

    template <class Cal> void readFrom(const Cal& C);
    template <class Cal> void applyTo(Cal& C) const;

    bool operator==(const CalendarLook&) const = default;
};

template <class Cal> void CalendarLook::readFrom(const Cal& C) {
    Months = C.Months();
    StartMonth = C.StartMonth();
    CellWidth = C.CellWidth();
    CellHeight = C.CellHeight();
    ColorSun = C.ColorSun();
    ColorMon = C.ColorMon();
    ColorTue = C.ColorTue();
    ColorWed = C.ColorWed();
    ColorThu = C.ColorThu();
    ColorFri = C.ColorFri();
    ColorSat = C.ColorSat();
    ColorHoliday = C.ColorHoliday();
    ColorShadow = C.ColorShadow();
    FontYM = C.FontYM();
    FontWEEK = C.FontWEEK();
    FontDAY = C.FontDAY();
    FontTODAY = C.FontTODAY();
    FontHoliday = C.FontHoliday();
    Shadow = C.Shadow();
    FormatYM = C.FormatYM();
    StartDay = C.StartDay();
}

// The cell size is the placement's business and is left as it is.
template <class Cal> void CalendarLook::applyTo(Cal& C) const {
    C.SetMonths(Months);
    C.SetStartMonth(StartMonth);
    C.SetColorSun(ColorSun);
    C.SetColorMon(ColorMon);
    C.SetColorTue(ColorTue);
    C.SetColorWed(ColorWed);
    C.SetColorThu(ColorThu);
    C.SetColorFri(ColorFri);
    C.SetColorSat(ColorSat);
    C.SetColorHoliday(ColorHoliday);
    C.SetColorShadow(ColorShadow);
    C.FontYM() = FontYM;
    C.FontWEEK() = FontWEEK;
    C.FontDAY() = FontDAY;
    C.FontTODAY() = FontTODAY;
    C.FontHoliday() = FontHoliday;
    C.SetShadow(Shadow);
    C.SetFormatYM(FormatYM);
    C.SetStartDay(StartDay);
}
