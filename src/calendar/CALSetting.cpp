/*
 * Keeps a list of month frames in step with one set of display settings. Changes to the count or
 * the first month go through SetMonths, which frees, re-dates and creates frames so that
 * neighbouring list entries show consecutive months. The setters for looks store a changed value
 * and end in Changed, which refits the fonts and repaints the listed frames, while a new first
 * weekday makes them rebuild their grids. FFrame_CAL holds the owned frames in display order;
 * FAttached also tracks frames that merely point here, so a departing frame has to leave both.
 */
#include "calendar/CALSetting.h"

#include "calendar/CustomFrame_CAL.h"
#include "calendar/MonthGeometry.h"

#include <QDate>

#include <algorithm>
#include <utility>

namespace {

TFont calendarFont(const QString& face, TColor color) {
    TFont f;
    f.Name = face;
    f.Color = color;
    f.setBold(true);
    return f;
}

bool sameYearMonth(TDateTime a, TDateTime b) {
    const QDate x = toQDate(a);
    const QDate y = toQDate(b);
    return x.year() == y.year() && x.month() == y.month();
}

} // namespace

TCALSetting::TCALSetting(TCALFrameFactory frameFactory)
    : FFontYM(calendarFont(QStringLiteral("ＭＳ Ｐ明朝"), clWhite)),
      FFontWEEK(calendarFont(QStringLiteral("MS UI Gothic"), clWindowText)),
      FFontDAY(calendarFont(QStringLiteral("MS UI Gothic"), clWindowText)),
      FFontTODAY(calendarFont(QStringLiteral("MS UI Gothic"), clYellow)),
      FFontHoliday(calendarFont(QStringLiteral("MS UI Gothic"), clFuchsia)), FFrameFactory(std::move(frameFactory)) {
    FFontYM.setSize(10);
}

TCALSetting::~TCALSetting() {
    // Detach first so that the frames' own destructors do not reach back into this object.
    const QList<TCustomFrame_CAL*> owned = std::exchange(FFrame_CAL, {});
    const QList<TCustomFrame_CAL*> attached = std::exchange(FAttached, {});
    for (TCustomFrame_CAL* f : attached) {
        f->FCALSetting = nullptr;
    }
    for (TCustomFrame_CAL* f : owned) {
        f->FCALSetting = nullptr;
        delete f;
    }
}

void TCALSetting::attachFrame(TCustomFrame_CAL* frame) {
    if (!FAttached.contains(frame)) {
        FAttached.append(frame);
    }
}

// Also reached from a frame's destructor, so a frame deleted by its parent widget leaves no
// dangling pointer in either list.
void TCALSetting::detachFrame(TCustomFrame_CAL* frame) {
    FAttached.removeAll(frame);
    FFrame_CAL.removeAll(frame);
}

void TCALSetting::SetMonths(int n) {
    // More frames than the window can ever show would only freeze it (a hand-edited file).
    n = std::clamp(n, 0, kMaxMonths);
    if (n == FMonths) {
        return;
    }
    FMonths = n;
    // Taking the frame out before deleting it shortens the list, so the loop ends. Going from 5 to
    // 3 removes index 3 twice: first the fourth frame, then the former fifth.
    while (FFrame_CAL.size() > n) {
        TCustomFrame_CAL* f = FFrame_CAL.takeAt(n);
        delete f;
    }
    // In the centred mode the first month depends on the count, so the surviving frames may have
    // to move as well. Growing from 3 to 5 re-dates frames 0 to 2 here, and the last loop adds 3
    // and 4.
    const TDateTime first = FirstMonthOf(FStartMonth, n, Date());
    for (qsizetype i = 0; i < FFrame_CAL.size(); ++i) {
        FFrame_CAL[i]->SetYM(IncMonthStart(first, int(i)));
    }
    if (!FFrameFactory) {
        return;
    }
    for (qsizetype i = FFrame_CAL.size(); i < n; ++i) {
        TCustomFrame_CAL* f = FFrameFactory();
        if (!f) {
            break;
        }
        f->setObjectName(QStringLiteral("Frame_CAL") + QString::number(i));
        // The settings must be attached before SetYM, which reads the first weekday and the memo
        // source through them while filling the cells.
        f->SetCALSetting(this);
        f->SetYM(IncMonthStart(first, int(i)));
        FFrame_CAL.append(f);
    }
}

void TCALSetting::SetStartMonth(int v) {
    if (v == FStartMonth) {
        return;
    }
    FStartMonth = v;
    // Storing -1 makes the next call differ from FStartMonth, so setting 0, -1, 0 gets past the
    // check above and re-lays the frames even though the mode ends up the same.
    if (v == -1) {
        return;
    }
    // Forget the count (not the frames) so that SetMonths cannot skip the re-layout; the frames
    // keep their parents and positions, they only move to their new months.
    const int n = FMonths;
    FMonths = 0;
    SetMonths(n);
}

void TCALSetting::setColor(TColor& field, TColor v) {
    if (field == v) {
        return;
    }
    field = v;
    Changed();
}

void TCALSetting::SetCellWidth(int v) {
    if (v == FCellWidth) {
        return;
    }
    FCellWidth = v;
    Changed();
}

void TCALSetting::SetCellHeight(int v) {
    if (v == FCellHeight) {
        return;
    }
    FCellHeight = v;
    Changed();
}

void TCALSetting::SetPixelsPerInch(int v) {
    if (v <= 0 || v == FPixelsPerInch) {
        return;
    }
    FPixelsPerInch = v;
    Changed();
}

void TCALSetting::SetColorSun(TColor v) {
    setColor(FColorSun, v);
}
void TCALSetting::SetColorMon(TColor v) {
    setColor(FColorMon, v);
}
void TCALSetting::SetColorTue(TColor v) {
    setColor(FColorTue, v);
}
void TCALSetting::SetColorWed(TColor v) {
    setColor(FColorWed, v);
}
void TCALSetting::SetColorThu(TColor v) {
    setColor(FColorThu, v);
}
void TCALSetting::SetColorFri(TColor v) {
    setColor(FColorFri, v);
}
void TCALSetting::SetColorSat(TColor v) {
    setColor(FColorSat, v);
}
void TCALSetting::SetColorHoliday(TColor v) {
    setColor(FColorHoliday, v);
}
void TCALSetting::SetColorShadow(TColor v) {
    setColor(FColorShadow, v);
}

TColor TCALSetting::WeekdayColor(int weekday) const {
    // Normalizing first means 7 counts as Sunday and the default case is reached only by 6.
    switch (NormalizeStartDay(weekday)) {
    case 0:
        return FColorSun;
    case 1:
        return FColorMon;
    case 2:
        return FColorTue;
    case 3:
        return FColorWed;
    case 4:
        return FColorThu;
    case 5:
        return FColorFri;
    default:
        return FColorSat;
    }
}

void TCALSetting::SetShadow(bool v) {
    if (v == FShadow) {
        return;
    }
    FShadow = v;
    Changed();
}

void TCALSetting::SetFormatYM(const QString& v) {
    if (v == FFormatYM) {
        return;
    }
    FFormatYM = v;
    Changed();
}

void TCALSetting::SetStartDay(int d) {
    if (d == FStartDay) {
        return;
    }
    FStartDay = d;
    // A copy: a frame's rebuild must not be able to disturb the iteration.
    const QList<TCustomFrame_CAL*> frames = FFrame_CAL;
    for (TCustomFrame_CAL* f : frames) {
        // Saved first because clearing FYM loses the month. A frame that has shown no month yet
        // holds 0, so its SetYM does nothing.
        const TDateTime ym = f->FYM;
        f->FYM = 0; // SetYM skips a month it already shows
        f->SetYM(ym);
    }
}

// Overwrites any height a caller set on these fonts; only their other attributes survive a call to
// Changed.
void TCALSetting::FitFontsToCell() {
    const int h = FontHeightForCell(FCellHeight);
    FFontWEEK.Height = h;
    FFontDAY.Height = h;
    FFontTODAY.Height = h;
    FFontHoliday.Height = h;
    FFontYM.Height = h;
}

void TCALSetting::Changed() {
    FitFontsToCell();
    const QList<TCustomFrame_CAL*> frames = FFrame_CAL;
    for (TCustomFrame_CAL* f : frames) {
        f->Repaint();
    }
}

void TCALSetting::IncMonth(int n) {
    const QList<TCustomFrame_CAL*> frames = FFrame_CAL;
    for (TCustomFrame_CAL* f : frames) {
        // Steps from the month each frame shows and leaves FStartMonth alone, so paging does not
        // alter the configured start.
        f->SetYM(IncMonthStart(f->YM(), n));
    }
}

void TCALSetting::SetMemo(TDateTime AtDate, const QString& P_Mark, TColor P_MarkColor, const QString& P_Memo,
                          const QString& P_Mark2, TColor P_MarkColor2) {
    for (TCustomFrame_CAL* f : std::as_const(FFrame_CAL)) {
        // A date outside the displayed months matches no frame and is dropped silently.
        if (sameYearMonth(f->YM(), AtDate)) {
            f->SetMemo(toQDate(AtDate).day(), P_Mark, P_MarkColor, P_Memo, P_Mark2, P_MarkColor2);
            return;
        }
    }
}

void TCALSetting::DoDayDblClick(QObject* Sender, TDateTime AtDate) {
    if (FOnDayDblClick) {
        FOnDayDblClick(Sender, AtDate);
    }
}
