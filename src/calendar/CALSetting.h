#pragma once
// The settings shared by the month frames of one window: months shown, first month, cell size,
// weekday colours, fonts, shadow, title format, first weekday, the frames themselves and the
// status text of the day under the mouse. Every change made through a setter reaches all frames
// at once, so a window never talks to a single frame for layout or looks.
//
// Setters do nothing when the value is unchanged. To re-lay the frames to the configured first
// month (after paging, or when the date changed) set StartMonth to -1 and straight back.
#include "platform/Color.h"
#include "platform/DateTime.h"
#include "platform/Font.h"
#include "storage/DayMemo.h"

#include <QList>
#include <QString>

#include <functional>

class QObject;
class TCustomFrame_CAL;

// A double-clicked day: the object that saw it and the date (day resolution).
using TDayDblClickEvent = std::function<void(QObject* Sender, TDateTime AtDate)>;
// Makes one month frame without owner or parent (normally `new TFrame_CAL(nullptr)`).
using TCALFrameFactory = std::function<TCustomFrame_CAL*()>;

class TCALSetting {
public:
    // frameFactory makes the frames that Months asks for; without one no frames are created
    // (a settings object that only drives frames added by hand, like a preview).
    explicit TCALSetting(TCALFrameFactory frameFactory = {});
    // Frees the frames of the list; frames outside the list that still point here are detached.
    virtual ~TCALSetting();

    TCALSetting(const TCALSetting&) = delete;
    TCALSetting& operator=(const TCALSetting&) = delete;

    // Number of month frames, 0..24 (values outside are clamped).
    int Months() const { return FMonths; }
    void SetMonths(int n);
    // Start-month mode: 0 centred on today, 1 this month, 2..12 that many minus one months
    // before, 13..24 the fixed month (value - 12) of this year or, when still to come, of the
    // previous one; -1 is a momentary value that re-lays nothing.
    int StartMonth() const { return FStartMonth; }
    void SetStartMonth(int v);

    int CellWidth() const { return FCellWidth; }
    void SetCellWidth(int v);
    int CellHeight() const { return FCellHeight; }
    void SetCellHeight(int v);

    TColor ColorSun() const { return FColorSun; }
    void SetColorSun(TColor v);
    TColor ColorMon() const { return FColorMon; }
    void SetColorMon(TColor v);
    TColor ColorTue() const { return FColorTue; }
    void SetColorTue(TColor v);
    TColor ColorWed() const { return FColorWed; }
    void SetColorWed(TColor v);
    TColor ColorThu() const { return FColorThu; }
    void SetColorThu(TColor v);
    TColor ColorFri() const { return FColorFri; }
    void SetColorFri(TColor v);
    TColor ColorSat() const { return FColorSat; }
    void SetColorSat(TColor v);
    // Text colour of a weekday, 0 Sunday .. 6 Saturday (taken modulo 7).
    TColor WeekdayColor(int weekday) const;
    TColor ColorHoliday() const { return FColorHoliday; }
    void SetColorHoliday(TColor v);
    TColor ColorShadow() const { return FColorShadow; }
    void SetColorShadow(TColor v);

    // The fonts are edited in place by the callers, who then call Changed.
    TFont& FontYM() { return FFontYM; }
    TFont& FontWEEK() { return FFontWEEK; }
    TFont& FontDAY() { return FFontDAY; }
    TFont& FontTODAY() { return FFontTODAY; }
    TFont& FontHoliday() { return FFontHoliday; }
    const TFont& FontYM() const { return FFontYM; }
    const TFont& FontWEEK() const { return FFontWEEK; }
    const TFont& FontDAY() const { return FFontDAY; }
    const TFont& FontTODAY() const { return FFontTODAY; }
    const TFont& FontHoliday() const { return FFontHoliday; }

    bool Shadow() const { return FShadow; }
    void SetShadow(bool v);

    // The pixel density the frames are drawn for: the fixed padding of the month titles scales
    // with it (the cells and fonts are sized by the owner). 96 unless the owner says otherwise.
    int PixelsPerInch() const { return FPixelsPerInch; }
    void SetPixelsPerInch(int v);

    // The frames in display order, owned. Owners parent and place them; a preview may put a
    // frame of its own in (and must take it out again before freeing this object).
    QList<TCustomFrame_CAL*>& Frame_CAL() { return FFrame_CAL; }
    const QList<TCustomFrame_CAL*>& Frame_CAL() const { return FFrame_CAL; }

    QString FormatYM() const { return FFormatYM; }
    void SetFormatYM(const QString& v);

    // First day of the week, 0 Sunday .. 6 Saturday; a change rebuilds every frame's grid.
    int StartDay() const { return FStartDay; }
    void SetStartDay(int d);

    // Comma text of the day under the mouse (memo lines, then the holiday name).
    QString Status() const { return FStatus; }
    void SetStatus(const QString& v) { FStatus = v; }

    TDayDblClickEvent OnDayDblClick() const { return FOnDayDblClick; }
    void SetOnDayDblClick(TDayDblClickEvent handler) { FOnDayDblClick = std::move(handler); }

    // Where the frames read the memo records of their days; not owned; none = no memos.
    TDayMemoSource* MemoSource() const { return FMemoSource; }
    void SetMemoSource(TDayMemoSource* source) { FMemoSource = source; }

    // Font heights from the cell height, then every frame repaints (and resizes).
    void Changed();
    // The font heights from the cell height alone, for a caller that lays the frames out itself.
    void FitFontsToCell();
    // Moves every frame by n months (negative = back); each rebuilds and reloads its memos.
    void IncMonth(int n);
    // Hands one day's memo to the first frame showing that year and month; no repaint.
    void SetMemo(TDateTime AtDate, const QString& P_Mark, TColor P_MarkColor, const QString& P_Memo,
                 const QString& P_Mark2, TColor P_MarkColor2);
    // Called by a frame for a double-clicked day.
    void DoDayDblClick(QObject* Sender, TDateTime AtDate);

private:
    friend class TCustomFrame_CAL;
    void attachFrame(TCustomFrame_CAL* frame);
    void detachFrame(TCustomFrame_CAL* frame);
    void setColor(TColor& field, TColor v);

    int FMonths = 0;
    int FStartMonth = 0;
    int FCellWidth = 22;
    int FCellHeight = 14;
    int FPixelsPerInch = 96;
    TColor FColorSun = clRed;
    TColor FColorMon = clSilver;
    TColor FColorTue = clSilver;
    TColor FColorWed = clSilver;
    TColor FColorThu = clSilver;
    TColor FColorFri = clSilver;
    TColor FColorSat = clAqua;
    TColor FColorHoliday = clFuchsia;
    TColor FColorShadow = clHighlight;
    TFont FFontYM;
    TFont FFontWEEK;
    TFont FFontDAY;
    TFont FFontTODAY;
    TFont FFontHoliday;
    bool FShadow = false;
    QList<TCustomFrame_CAL*> FFrame_CAL;
    QString FFormatYM;
    int FStartDay = 0;
    QString FStatus;
    TDayDblClickEvent FOnDayDblClick;

    TCALFrameFactory FFrameFactory;
    TDayMemoSource* FMemoSource = nullptr;
    // Every frame whose CALSetting is this object, in the list or not.
    QList<TCustomFrame_CAL*> FAttached;
};
