#include "edge/TAB_FRM.h"

#include "edge/EdgeEvents.h"
#include "platform/FormatDateTime.h"
#include "platform/os/WindowService.h"
#include "widgets/vyrLabel.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>

#include <cmath>
#include <limits>

QString BuildTabCaption(const QString& title, bool withDateTime, const QString& format, TDateTime now) {
    if (!withDateTime) {
        return title;
    }
    QString text;
    if (!FormatDateTime(format, now, text)) {
        return title + QStringLiteral(" - ") + QStringLiteral("書式エラー");
    }
    return title + QStringLiteral(" - ") + text;
}

// ---------------------------------------------------------------------------------------------

TFRM_TAB::TFRM_TAB(QWidget* parent, WindowService* service)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      FService(service ? service : &windowService()) {
    setObjectName(QStringLiteral("FRM_TAB"));
    setWindowTitle(QStringLiteral("TAB - Orvane"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAutoFillBackground(true);
    SetColor(clBlack);

    LBL_TAB = new TvyrLabel(this);
    LBL_TAB->setObjectName(QStringLiteral("LBL_TAB"));
    // Presses on the caption belong to the tab window, which drags.
    LBL_TAB->setAttribute(Qt::WA_TransparentForMouseEvents);
    LBL_TAB->setGeometry(0, 0, 65, 13);
    TFont f;
    f.Name = QStringLiteral("Tahoma");
    f.Height = -11;
    f.Color = clWhite;
    LBL_TAB->SetFont(f);
    LBL_TAB->SetColor(clBlack);
    LBL_TAB->SetStyle(vyrNormal);
    LBL_TAB->Effect3D()->SetStyle(vyrCool);
    LBL_TAB->Effect3D()->SetOrientation(vyrLeft);
    LBL_TAB->Effect3D()->SetDepth(0);
    LBL_TAB->Effect3D()->SetShadowedColor(clGray);
    LBL_TAB->SetPenWidth(1);
    LBL_TAB->SetCaption(QStringLiteral("Orvane"));

    FClock.setSingleShot(true);
    // A coarse timer may fire tens of milliseconds early, which would show the old second once
    // more and need a second wake-up.
    FClock.setTimerType(Qt::PreciseTimer);
    connect(&FClock, &QTimer::timeout, this, [this] {
        FTickDrawnAhead = showDrawnAhead();
        if (!FTickDrawnAhead) {
            RefreshClock();
        }
        armClock();
        Q_EMIT ClockTicked();
        if (!FTickDrawnAhead) {
            drawAhead();
        }
    });

    FormCreate();
}

TFRM_TAB::~TFRM_TAB() = default;

void TFRM_TAB::FormCreate() {
    Moving = false;
    MoveOK = false;
    SetMode(abeLeft);
}

void TFRM_TAB::SetMainWindow(QWidget* main) {
    FMain = main;
}

void TFRM_TAB::SetMode(TSCBarEdge E) {
    Edge = E;
    LBL_TAB->SetAngle(0);
    LBL_TAB->SetTag(int(E));
    // Measured with one "i" more, which gives the letters room at both ends: the label sizes
    // itself to that text once (at angle 0), then keeps its size while the clock runs.
    const QString caption = LBL_TAB->Caption();
    LBL_TAB->SetCaption(caption + QStringLiteral("i"));
    LBL_TAB->SetAutoSize(true);
    LBL_TAB->SetAutoSize(false);
    LBL_TAB->SetCaption(caption);
    const int w = LBL_TAB->width();
    const int h = LBL_TAB->height();
    QSize label;
    switch (E) {
    case abeLeft:
        LBL_TAB->SetAngle(270);
        label = QSize(h, w + 10);
        break;
    case abeRight:
        LBL_TAB->SetAngle(90);
        label = QSize(h, w + 10);
        break;
    default:
        label = QSize(w + 10, h);
        break;
    }
    LBL_TAB->setGeometry(QRect(QPoint(0, 0), label));
    setFixedSize(label);
}

void TFRM_TAB::SetColor(TColor c) {
    QPalette pal = palette();
    pal.setColor(QPalette::Window, toQColor(c));
    setPalette(pal);
    if (LBL_TAB) {
        LBL_TAB->SetColor(c);
    }
}

void TFRM_TAB::SetAlphaBlend(bool on, int value) {
    setWindowOpacity(on ? qBound(0, value, 255) / 255.0 : 1.0);
}

void TFRM_TAB::SetClock(bool on, const QString& title, const QString& format) {
    FClockTitle = title;
    // An empty format shows what "c" shows; the two parts below are never formatted empty,
    // since an empty part would read as "c" too.
    FClockFormat = format.isEmpty() ? QStringLiteral("c") : format;
    FClockSplit = DateOnlyPrefixLength(FClockFormat);
    FClockMsec = QStringView(FClockFormat).mid(FClockSplit).contains(u'z', Qt::CaseInsensitive);
    FClockDay = -1;
    FClockShown = -1;
    FClockSecond = kNoSecond;
    if (!on) {
        FClock.stop();
        return;
    }
    RefreshClock();
    armClock();
}

namespace {
// One part of a split format: an empty part is no text at all (a whole empty format is "c").
// The day a moment falls on (an invalid moment on none).
qint64 dayOf(TDateTime t) {
    return std::isfinite(t) ? qint64(DateOf(t)) : std::numeric_limits<qint64>::min();
}

bool formatPart(const QString& part, TDateTime t, QString& out) {
    if (part.isEmpty()) {
        out.clear();
        return true;
    }
    return FormatDateTime(part, t, out);
}
} // namespace

void TFRM_TAB::RefreshClock() {
    // Within the second last shown nothing changes (unless milliseconds are shown); the current
    // second is cheap to read, the local time is not.
    const qint64 second = FClockMsec ? kNoSecond : CurrentSecond();
    if (second != kNoSecond && second == FClockSecond) {
        return;
    }
    RefreshClockAt(Now());
    FClockSecond = second;
}

void TFRM_TAB::RefreshClockAt(TDateTime now) {
    FClockSecond = kNoSecond;
    // The second (or millisecond) the formatted time would show; the same one is not formatted
    // again, as the idle pass asks far more often than once a second.
    int h = 0, n = 0, s = 0, ms = 0;
    DecodeTime(now, h, n, s, ms);
    const qint64 day = dayOf(now);
    const qint64 shown = (day * 86400 + h * 3600 + n * 60 + s) * 1000 + (FClockMsec ? ms : 0);
    if (shown == FClockShown && day == FClockDay) {
        return;
    }
    FClockShown = shown;
    if (day != FClockDay) {
        FClockDay = day;
        FClockDateOk = formatPart(FClockFormat.left(FClockSplit), now, FClockDate);
    }
    LBL_TAB->SetCaption(clockCaption(now));
}

QString TFRM_TAB::clockCaption(TDateTime now) const {
    QString time;
    const bool ok = FClockDateOk && formatPart(FClockFormat.mid(FClockSplit), now, time) &&
                    FClockDate.size() + time.size() <= kFormatDateTimeMaxLength;
    return FClockTitle + QStringLiteral(" - ") + (ok ? FClockDate + time : QStringLiteral("書式エラー"));
}

void TFRM_TAB::drawAhead() {
    FAhead.Clear();
    if (FClockMsec || !ClockRunning() || !FDrawAheadWanted || !FDrawAheadWanted()) {
        return;
    }
    // The second just shown, read again: ahead of it only if it has not passed meanwhile.
    const qint64 second = CurrentSecond();
    const TDateTime now = Now();
    if (second == kNoSecond || second != FClockSecond) {
        return;
    }
    if (dayOf(now) != FClockDay) {
        return;
    }
    // Up to the minute's last second: the next minute's first tick formats anew (the date, the
    // zone's offset and the day's change come at a full minute), and draws its rest ahead.
    QStringList captions;
    for (const TDateTime t : SecondsLeftInMinute(now)) {
        captions.append(clockCaption(t));
    }
    if (captions.isEmpty()) {
        return;
    }
    FAhead.Set(LBL_TAB->DrawAhead(captions), second + 1);
}

const TvyrLabel::DrawnAhead* TFRM_TAB::aheadFor(qint64 second) {
    const TvyrLabel::DrawnAhead* d = FAhead.Due(second);
    if (!d || !LBL_TAB->ShowDrawnAhead(*d)) {
        FAhead.Clear();
        return nullptr;
    }
    return d;
}

void TFRM_TAB::aheadShown(qint64 second) {
    FAhead.Shown();
    FClockSecond = second;
    FClockShown = -1;
}

bool TFRM_TAB::showDrawnAhead() {
    if (FAhead.Empty()) {
        return false;
    }
    const qint64 second = CurrentSecond();
    const TvyrLabel::DrawnAhead* d = FDrawAheadWanted && FDrawAheadWanted() ? aheadFor(second) : nullptr;
    if (!d) {
        FAhead.Clear();
        return false;
    }
    if (!FService->putImage(WindowId(winId()), LBL_TAB->mapTo(this, d->area.topLeft()), d->picture)) {
        // The window's picture has it: the toolkit sends it on.
        LBL_TAB->update(d->area);
    }
    aheadShown(second);
    return true;
}

QList<QuietTicker::Picture> TFRM_TAB::SecondsAhead(qint64& first) const {
    QList<QuietTicker::Picture> pictures;
    if (FAhead.Empty() || !FDrawAheadWanted || !FDrawAheadWanted()) {
        return pictures;
    }
    first = FAhead.NextSecond();
    for (qsizetype k = 0; k < FAhead.Left(); ++k) {
        const TvyrLabel::DrawnAhead& d = FAhead.Ahead(k);
        pictures.append({WindowId(winId()), LBL_TAB->mapTo(this, d.area.topLeft()), d.picture});
    }
    return pictures;
}

void TFRM_TAB::SleepUntilSecond(qint64 second) {
    FClock.start(msToTick(second));
}

void TFRM_TAB::TakeSecondsShown(qsizetype count) {
    for (; count > 0; --count) {
        const qint64 second = FAhead.NextSecond();
        if (!aheadFor(second)) {
            // Not as drawn: the caption is painted anew.
            FClockSecond = kNoSecond;
            RefreshClock();
            break;
        }
        aheadShown(second);
    }
    // Awake again, the clock takes the next second.
    if (FClock.isActive() && FClock.remainingTime() > msToTick()) {
        armClock();
    }
}

int TFRM_TAB::msToTick(qint64 second) {
    // Wake just after a full second, so the shown seconds change in step with the clock. Time
    // zones differ from universal time by whole seconds: the milliseconds are read without
    // working out the local time.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (second == kNoSecond) {
        return int(1000 - now % 1000 + kTickAfterSecondMs);
    }
    return int(qMax<qint64>(0, second * 1000 + kTickAfterSecondMs - now));
}

void TFRM_TAB::armClock() {
    FClock.start(msToTick());
}

void TFRM_TAB::forward(QEvent::Type type) {
    if (FMain) {
        QCoreApplication::postEvent(FMain, new QEvent(type));
    }
}

void TFRM_TAB::enterEvent(QEnterEvent* e) {
    QWidget::enterEvent(e);
    forward(CM_MOUSEENTER);
}

void TFRM_TAB::leaveEvent(QEvent* e) {
    QWidget::leaveEvent(e);
    forward(CM_MOUSELEAVE);
}

void TFRM_TAB::FormMouseDown(Qt::MouseButton button, QPoint globalPos) {
    if (button != Qt::LeftButton || !MoveOK) {
        return;
    }
    Moving = true;
    QGuiApplication::setOverrideCursor(Qt::PointingHandCursor);
    FDragOffset = globalPos - pos();
    // Our own move loop: works the same with and without a window manager, and keeps the tab
    // on its edge at every step.
    grabMouse();
}

void TFRM_TAB::FormMouseMove(QPoint globalPos) {
    if (!Moving) {
        return;
    }
    const EdgeRect tab = EdgeRect::fromQRect(geometry());
    const QPoint proposed = globalPos - FDragOffset;
    if (FMain) {
        const EdgeRect monitor = FMain->screen() ? EdgeRect::fromQRect(FMain->screen()->geometry()) : EdgeRect{};
        move(ClampTabDrag(Edge, EdgeRect::fromQRect(FMain->geometry()), tab, proposed, monitor));
    }
}

void TFRM_TAB::FormMouseUp() {
    if (Moving) {
        releaseMouse();
        QGuiApplication::restoreOverrideCursor();
    }
    if (MoveOK && FMain && FMain->windowHandle() && windowHandle()) {
        FService->stackBelow(windowHandle()->winId(), FMain->windowHandle()->winId());
    }
    Moving = false;
}

void TFRM_TAB::mousePressEvent(QMouseEvent* e) {
    FormMouseDown(e->button(), e->globalPosition().toPoint());
}

void TFRM_TAB::mouseMoveEvent(QMouseEvent* e) {
    FormMouseMove(e->globalPosition().toPoint());
}

void TFRM_TAB::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) {
        FormMouseUp();
    }
}

void TFRM_TAB::showEvent(QShowEvent* e) {
    // Window-manager hints go on the native window before it is mapped; managers drop the
    // task-bar state on hide, so it is written before every show.
    if (QWindow* w = windowHandle()) {
        if (!FHintsSet) {
            FService->setWindowClass(w->winId(), QStringLiteral("orvane"), QStringLiteral("TFRM_TAB"));
            FService->setDockType(w->winId());
            FHintsSet = true;
        }
        FService->setSkipTaskbar(w->winId());
    }
    QWidget::showEvent(e);
}
