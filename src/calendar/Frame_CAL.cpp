#include "calendar/Frame_CAL.h"

#include "calendar/CALSetting.h"
#include "calendar/Holiday.h"
#include "calendar/MonthGeometry.h"
#include "calendar/MonthGrid.h"
#include "platform/CommaText.h"
#include "platform/FormatDateTime.h"
#include "widgets/QenCommon.h"
#include "widgets/QenHighDPI.h"
#include "widgets/QenLabel.h"

#include <QDate>
#include <QMouseEvent>
#include <QPainter>
#include <QVarLengthArray>

#include <cmath>
#include <cstdlib>

namespace {

const QString kWeekdayNames[7] = {
    QStringLiteral("日"), QStringLiteral("月"), QStringLiteral("火"), QStringLiteral("水"),
    QStringLiteral("木"), QStringLiteral("金"), QStringLiteral("土"),
};

bool sameYearMonth(TDateTime a, TDateTime b) {
    const QDate x = toQDate(a);
    const QDate y = toQDate(b);
    return x.year() == y.year() && x.month() == y.month();
}

// The pixels of a one-pixel line from (x0, y0) towards (x1, y1): the start point is included,
// the end point is not, so joined segments meet without drawing a corner twice.
void lineTo(QVarLengthArray<QPoint, 96>& out, int x0, int y0, int x1, int y1) {
    const int dx = std::abs(x1 - x0);
    const int dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1;
    const int sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    int x = x0;
    int y = y0;
    while (x != x1 || y != y1) {
        out.append(QPoint(x, y));
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

void polyline(QPainter& p, std::initializer_list<QPoint> pts, const QColor& c) {
    QVarLengthArray<QPoint, 96> pixels;
    const QPoint* prev = nullptr;
    for (const QPoint& pt : pts) {
        if (prev) {
            lineTo(pixels, prev->x(), prev->y(), pt.x(), pt.y());
        }
        prev = &pt;
    }
    // A cosmetic one-pixel pen on an aliased painter sets exactly these pixels.
    p.setPen(QPen(c, 0));
    p.drawPoints(pixels.constData(), int(pixels.size()));
}

} // namespace

void DrawDayMark(QPainter& canvas, const QRect& cell, const QString& M, TColor K) {
    if (K == clNone) {
        return;
    }
    const QColor c = toQColor(K);
    // Cell edges as left/top inclusive, right/bottom exclusive.
    const int L = cell.left();
    const int T = cell.top();
    const int R = cell.left() + cell.width();
    const int B = cell.top() + cell.height();
    const int mx = L + (R - L) / 2;
    const int my = T + (B - T) / 2;
    if (M == QStringLiteral("△")) {
        polyline(canvas, {{L, B - 1}, {R - 1, B - 1}, {mx, T}, {L, B - 1}}, c);
    } else if (M == QStringLiteral("▽")) {
        polyline(canvas, {{L, T}, {R - 1, T}, {mx, B - 1}, {L, T}}, c);
    } else if (M == QStringLiteral("◇")) {
        polyline(canvas, {{mx, T}, {L, my}, {mx, B - 1}, {R - 1, my}, {mx, T}}, c);
    } else if (M == QStringLiteral("□")) {
        // A rectangle from (L, T) to (R - 1, B - 1) covers the pixels up to but not including its
        // right and bottom edges, as every filled shape of the calendar does; the small corner
        // rounding leaves out the four corner pixels. Framed
        // neighbouring days thus keep a one-pixel gap between their frames.
        const int right = R - 2;
        const int bottom = B - 2;
        if (right - L >= 2 && bottom - T >= 2) {
            canvas.fillRect(L + 1, T, right - L - 1, 1, c);
            canvas.fillRect(L + 1, bottom, right - L - 1, 1, c);
            canvas.fillRect(L, T + 1, 1, bottom - T - 1, c);
            canvas.fillRect(right, T + 1, 1, bottom - T - 1, c);
        }
    }
}

TFrame_CAL::TFrame_CAL(QWidget* AOwner) : TCustomFrame_CAL(AOwner) {
    setObjectName(QStringLiteral("Frame_CAL"));
    // The frame shows its parent's colour (the palette is inherited), without a border.
    setAutoFillBackground(true);

    LBL_YM = new TQenLabel(this, TQenLabel::FixedSize);
    LBL_YM->setObjectName(QStringLiteral("LBL_YM"));
    LBL_YM->SetAlignment(taCenter);
    LBL_YM->SetTransparent(true);
    LBL_YM->SetTopMargins(4);
    LBL_YM->SetBottomMargins(4);
    LBL_YM->SetLeftMargins(0);
    LBL_YM->SetRightMargins(0);
    LBL_YM->SetShadowColor(clNone);

    StringGrid = new MonthGrid(this);
    StringGrid->setObjectName(QStringLiteral("StringGrid"));
    StringGrid->OnBeginPaint = [this] { FPaintToday = DateOf(Today()); };
    StringGrid->OnDrawCell = [this](QPainter& canvas, int c, int r, const QRect& rect) {
        StringGridDrawCell(StringGrid, canvas, c, r, rect);
    };
    StringGrid->OnDblClick = [this](QObject* sender) { StringGridDblClick(sender); };
    StringGrid->OnMouseMove = [this](QObject* sender, Qt::KeyboardModifiers shift, int x, int y) {
        StringGridMouseMove(sender, shift, x, y);
    };
    StringGrid->OnMouseDown = [this](QObject* sender, QMouseEvent* e) { FrameMouseDown(sender, e); };

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel2 = new QWidget(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));

    const int titleHeight = TitleHeightFor(13, TQenHighDPI::DesignPixelsPerInch);
    LBL_YM->resize(FrameWidthFor(StringGrid->DefaultColWidth()), titleHeight);
    resize(FrameWidthFor(StringGrid->DefaultColWidth()), FrameHeightFor(StringGrid->DefaultRowHeight(), titleHeight));
    LayoutParts();
}

TFrame_CAL::~TFrame_CAL() = default;

void TFrame_CAL::LayoutParts() {
    // The title spans the top; below it a 3-pixel strip on the left, a 1-pixel strip on the
    // right, and the grid in between.
    const int th = LBL_YM->height();
    const int below = std::max(0, height() - th);
    LBL_YM->setGeometry(0, 0, width(), th);
    Panel1->setGeometry(0, th, 3, below);
    Panel2->setGeometry(std::max(3, width() - 1), th, 1, below);
    StringGrid->setGeometry(3, th, std::max(0, width() - 4), below);
}

void TFrame_CAL::resizeEvent(QResizeEvent* e) {
    TCustomFrame_CAL::resizeEvent(e);
    LayoutParts();
}

int TFrame_CAL::DayOfCell(int col, int row) const {
    if (row < MonthGrid::FixedRows) {
        return 0;
    }
    bool ok = false;
    const int n = StringGrid->Cells(col, row).toInt(&ok);
    return ok ? n : 0;
}

void TFrame_CAL::SetYM(TDateTime x) {
    if (x == FYM) {
        return;
    }
    FYM = StartOfTheMonth(x);
    const int startDay = FCALSetting ? FCALSetting->StartDay() : 0;
    const int blanks = LeadingBlankCells(FYM, startDay);
    const int days = DaysInMonth(FYM);
    TDayMemoSource* memos = FCALSetting ? FCALSetting->MemoSource() : nullptr;
    for (int r = 0; r < MonthGrid::RowCount; ++r) {
        for (int c = 0; c < MonthGrid::ColCount; ++c) {
            if (r == 0) {
                StringGrid->SetCells(c, r, kWeekdayNames[ColumnWeekday(c, startDay)]);
                continue;
            }
            StringGrid->SetObjects(c, r, nullptr);
            const int n = CellDayNumber(c, r, blanks);
            if (n < 1 || n > days) {
                StringGrid->SetCells(c, r, QString());
                continue;
            }
            StringGrid->SetCells(c, r, QString::number(n));
            if (memos) {
                if (const auto rec = memos->ReadDayMemo(FYM + n - 1)) {
                    SetMemo(n, rec->Mark, rec->MarkColor, rec->Memo, rec->Mark2, rec->MarkColor2);
                }
            }
        }
    }
    // The cells are new: drawn again whatever the looks.
    FDrawnFromValid = false;
    Repaint();
}

void TFrame_CAL::SetMemo(int Day, const QString& P_Mark, TColor P_MarkColor, const QString& P_Memo,
                         const QString& P_Mark2, TColor P_MarkColor2) {
    int c = 0;
    int r = 0;
    if (FYM == 0 || !CellOfDay(FYM, FCALSetting ? FCALSetting->StartDay() : 0, Day, c, r)) {
        return;
    }
    std::unique_ptr<TCALDayInfos> infos;
    if (!P_Memo.isEmpty()) {
        infos = std::make_unique<TCALDayInfos>();
        infos->Mark = P_Mark;
        infos->MarkColor = P_MarkColor;
        infos->Memo = P_Memo;
        infos->Mark2 = P_Mark2;
        infos->MarkColor2 = P_MarkColor2;
    }
    StringGrid->SetObjects(c, r, std::move(infos));
    // Nothing is drawn now; the grid is only scheduled for its next paint, so a mark saved from
    // a dialog shows once the dialog is gone even where closing it exposes nothing.
    StringGrid->update();
}

void TFrame_CAL::Repaint() {
    if (!FCALSetting) {
        update();
        return;
    }
    const TCALSetting& s = *FCALSetting;

    // The title.
    TFont ym = s.FontYM();
    const int titleHeight = TitleHeightFor(ym.Height, s.PixelsPerInch());
    if (sameYearMonth(FYM, Today())) {
        ym.Color = s.FontTODAY().Color;
    }
    LBL_YM->SetFont(ym);
    QString title;
    if (!FormatDateTime(s.FormatYM(), FYM, title)) {
        title = QStringLiteral("書式エラー");
    }
    LBL_YM->SetCaption(title);
    LBL_YM->SetShadowColor(s.Shadow() ? s.ColorShadow() : clNone);
    LBL_YM->resize(LBL_YM->width(), titleHeight);

    // The fonts of the cells.
    FStyleFonts[int(TextStyle::Week)].update(s.FontWEEK());
    FStyleFonts[int(TextStyle::Day)].update(s.FontDAY());
    FStyleFonts[int(TextStyle::Today)].update(s.FontTODAY());
    FStyleFonts[int(TextStyle::Holiday)].update(s.FontHoliday());

    StringGrid->SetDefaultSizes(s.CellWidth(), s.CellHeight());
    resize(FrameWidthFor(s.CellWidth()), FrameHeightFor(s.CellHeight(), titleHeight));
    LayoutParts();
    DrawnFrom now = drawnFrom();
    if (FDrawnFromValid && now == FDrawnFrom) {
        return; // drawn from these already
    }
    FDrawnFrom = std::move(now);
    FDrawnFromValid = true;
    StringGrid->update();
    update();
}

TFrame_CAL::DrawnFrom TFrame_CAL::drawnFrom() const {
    const TCALSetting& s = *FCALSetting;
    DrawnFrom d;
    d.fontWeek = s.FontWEEK();
    d.fontDay = s.FontDAY();
    d.fontToday = s.FontTODAY();
    d.fontHoliday = s.FontHoliday();
    d.fontYM = s.FontYM();
    for (int w = 0; w < 7; ++w) {
        d.weekdays[w] = s.WeekdayColor(w);
    }
    d.holidayColor = s.ColorHoliday();
    d.shadowColor = s.ColorShadow();
    d.shadow = s.Shadow();
    d.startDay = s.StartDay();
    d.cellWidth = s.CellWidth();
    d.cellHeight = s.CellHeight();
    d.pixelsPerInch = s.PixelsPerInch();
    d.formatYM = s.FormatYM();
    d.month = FYM;
    d.todayDate = DateOf(Today());
    return d;
}

namespace {

// The laid-out texts of each font in use, shared by all month frames (the calendar's months and
// the settings preview draw the same few dozen texts). Only a few fonts are ever in use at once;
// beyond that the table starts afresh, and frames keep the tables they hold.
std::shared_ptr<QHash<QString, QStaticText>> sharedTextTable(const QFont& font) {
    static QHash<QString, std::shared_ptr<QHash<QString, QStaticText>>> tables;
    constexpr qsizetype kMostFonts = 16;
    const QString key = font.key();
    auto it = tables.find(key);
    if (it == tables.end()) {
        if (tables.size() >= kMostFonts) {
            tables.clear();
        }
        it = tables.insert(key, std::make_shared<QHash<QString, QStaticText>>());
    }
    return *it;
}

} // namespace

void TFrame_CAL::StyleFont::update(const TFont& f) {
    if (valid && f == source) {
        return;
    }
    source = f;
    texts.reset();
    valid = true;
}

const QFont& TFrame_CAL::StyleFont::resolved() {
    if (!texts) {
        font = source.toQFont();
        texts = sharedTextTable(font);
    }
    return font;
}

const QStaticText& TFrame_CAL::StyleFont::text(const QString& s) {
    resolved();
    auto it = texts->find(s);
    if (it == texts->end()) {
        QStaticText st(s);
        st.setTextFormat(Qt::PlainText);
        st.setPerformanceHint(QStaticText::AggressiveCaching);
        st.prepare(QTransform(), font);
        it = texts->insert(s, st);
    }
    return *it;
}

void TFrame_CAL::DrawCellText(QPainter& canvas, const QRect& rect, const QString& text, TextStyle style, int col) {
    const TCALSetting& s = *FCALSetting;
    StyleFont& sf = FStyleFonts[int(style)];
    canvas.setFont(sf.resolved());
    const QStaticText& st = sf.text(text);
    // One line, centred horizontally and vertically in the cell.
    const QSizeF size = st.size();
    const QPointF at(rect.left() + std::floor((rect.width() - size.width()) / 2),
                     rect.top() + std::floor((rect.height() - size.height()) / 2));
    // The text takes its weekday column's colour; only holidays use their font's colour.
    const TColor T =
        style == TextStyle::Holiday ? s.FontHoliday().Color : s.WeekdayColor(ColumnWeekday(col, s.StartDay()));
    if (style == TextStyle::Today) {
        canvas.fillRect(QRect(rect.left(), rect.bottom() - 3, rect.width(), 4), toQColor(s.FontTODAY().Color));
    }
    if (s.Shadow()) {
        // Blend with the shadow's real colour: a system colour is resolved first, since its
        // stored value is an index, not a colour.
        canvas.setPen(toQColor(QenCommon().GetBlendColor(ColorToRGB(T), ColorToRGB(s.ColorShadow()), 0.5)));
        canvas.drawStaticText(at + QPointF(1, 1), st);
    }
    canvas.setPen(toQColor(T));
    canvas.drawStaticText(at, st);
}

void TFrame_CAL::StringGridDrawCell(QObject*, QPainter& Canvas, int ACol, int ARow, const QRect& Rect) {
    Canvas.fillRect(Rect, StringGrid->palette().color(QPalette::Window));
    if (!FCALSetting) {
        return;
    }
    const QString text = StringGrid->Cells(ACol, ARow);
    if (ARow == 0) {
        DrawCellText(Canvas, Rect, text, TextStyle::Week, ACol);
        return;
    }
    const int n = DayOfCell(ACol, ARow);
    if (n == 0) {
        return;
    }
    const TDateTime D = FYM + n - 1;
    const bool today = FPaintToday == DateOf(D);
    DrawCellText(Canvas, Rect, text, today ? TextStyle::Today : TextStyle::Day, ACol);
    if (!HolidayName(D).isEmpty()) {
        DrawCellText(Canvas, Rect, text, TextStyle::Holiday, ACol);
        DrawDayMark(Canvas, Rect, QStringLiteral("□"), FCALSetting->ColorHoliday());
    }
    if (const TCALDayInfos* infos = StringGrid->Objects(ACol, ARow)) {
        DrawDayMark(Canvas, Rect, infos->Mark2, infos->MarkColor2);
        DrawDayMark(Canvas, Rect, infos->Mark, infos->MarkColor);
    }
}

void TFrame_CAL::StringGridDblClick(QObject* Sender) {
    const int n = DayOfCell(StringGrid->Col(), StringGrid->Row());
    if (n > 0 && FCALSetting) {
        FCALSetting->DoDayDblClick(Sender, FYM + n - 1);
    }
}

void TFrame_CAL::StringGridMouseMove(QObject*, Qt::KeyboardModifiers, int X, int Y) {
    if (!FCALSetting) {
        return;
    }
    FCALSetting->SetStatus(QString());
    int c = 0;
    int r = 0;
    if (!StringGrid->MouseToCell(QPoint(X, Y), c, r) || r == 0) {
        return;
    }
    const int n = DayOfCell(c, r);
    if (n == 0) {
        return;
    }
    const TCALDayInfos* infos = StringGrid->Objects(c, r);
    const QString memo = infos ? infos->Memo : QString();
    const QString h = HolidayName(FYM + n - 1);
    // The memo lines (already comma text) and the holiday name as one more item.
    const QString holidayItem = h.isEmpty() ? QString() : CommaTextEncode({h});
    QString status = holidayItem;
    if (!memo.isEmpty()) {
        status = h.isEmpty() ? memo : memo + QLatin1Char(',') + holidayItem;
    }
    FCALSetting->SetStatus(status);
}

void TFrame_CAL::FrameMouseDown(QObject*, QMouseEvent* e) {
    // Leave the press unaccepted: Qt then hands it on to the parent, in the parent's
    // coordinates, exactly as if it had been pressed there.
    e->ignore();
}

void TFrame_CAL::mousePressEvent(QMouseEvent* e) {
    FrameMouseDown(this, e);
}
