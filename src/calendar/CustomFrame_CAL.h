#pragma once
// What a month frame offers to the TCALSetting that drives it. TFrame_CAL derives from this
// class; TCALSetting only ever talks to frames through it, so the settings model and its tests
// do not depend on the grid drawing.
//
// Contract for implementations:
//  - SetYM(x): when x equals FYM exactly, do nothing. Otherwise FYM = the 1st of x's month,
//    rebuild every cell (memo records through CALSetting()->MemoSource(), when set) and Repaint.
//    TCALSetting clears FYM (to 0) before calling SetYM to force a rebuild of the same month.
//  - Repaint(): re-apply the looks of CALSetting() and redraw; also resizes the frame. Must cope
//    with CALSetting() == nullptr (a frame whose settings object is gone draws nothing new).
//  - SetMemo(day, ...): replace the memo record of that day's cell; no repaint.
// Frames read from TCALSetting: CellWidth, CellHeight, the weekday colours (WeekdayColor),
// ColorHoliday, ColorShadow, the five fonts, Shadow, FormatYM, StartDay, MemoSource; they write
// Status on mouse moves and call DoDayDblClick on a double-clicked day.
#include "platform/Color.h"
#include "platform/DateTime.h"

#include <QString>
#include <QWidget>

class TCALSetting;

class TCustomFrame_CAL : public QWidget {
public:
    // The owner becomes the parent (none when AOwner is null).
    explicit TCustomFrame_CAL(QWidget* AOwner = nullptr);
    // Leaves the frame list of its TCALSetting, so a frame freed by its parent window never
    // lingers there.
    ~TCustomFrame_CAL() override;

    TCALSetting* CALSetting() const { return FCALSetting; }
    void SetCALSetting(TCALSetting* value);

    // The 1st of the month shown; 0 before the first SetYM.
    TDateTime YM() const { return FYM; }
    virtual void SetYM(TDateTime x) = 0;

    // The date treated as today: the current date unless one was set (-1 = current date).
    TDateTime Today() const;
    // Stored without repainting.
    void SetToday(TDateTime value) { FToday = value; }

    virtual void Repaint() = 0;
    virtual void SetMemo(int Day, const QString& P_Mark, TColor P_MarkColor, const QString& P_Memo,
                         const QString& P_Mark2, TColor P_MarkColor2) = 0;

protected:
    TCALSetting* FCALSetting = nullptr;
    TDateTime FYM = 0;
    TDateTime FToday = -1;

private:
    friend class TCALSetting;
};
