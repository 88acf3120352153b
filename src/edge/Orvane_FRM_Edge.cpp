// The edge window meets the pointer: the drag and the grips, the activation hand-back, the
// slide, the crossings and the dwell timer, and the idle pass.
#include "edge/Orvane_FRM.h"

#include "calendar/CALSetting.h"
#include "calendar/Frame_CAL.h"
#include "edge/EdgeEvents.h"
#include "edge/EdgeMemos.h"
#include "edge/EdgeMenu.h"
#include "edge/EdgeSlider.h"
#include "edge/Guarded.h"
#include "edge/IdleScheduler.h"
#include "edge/OrvaneApplication.h"
#include "edge/QuietTicker.h"
#include "edge/StartupDecisions.h"
#include "edge/StatusLine.h"
#include "edge/TAB_FRM.h"
#include "platform/FormatDateTime.h"
#include "platform/ShortCut.h"
#include "storage/IniVx.h"
#include "widgets/FindControl.h"
#include "widgets/Hkhotkey.h"
#include "widgets/PbHntCtl.h"
#include "widgets/QenButton.h"
#include "widgets/QenCommon.h"
#include "widgets/QenHighDPI.h"
#include "widgets/QenLabel.h"
#include "widgets/vyrLabel.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QProcessEnvironment>
#include <QScreen>
#include <QThread>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <exception>

// ---------------------------------------------------------------------------------------------
// Drag along the edge and the size grips: our own loops, the same with or without a window
// manager (whose own move would not keep the window on its edge).

void TFRM_ORVANE::FormMouseDown(Qt::MouseButton Button, QPoint GlobalPos) {
    if (MNU_FIXSIZE->isChecked() || Button != Qt::LeftButton) {
        return;
    }
    FSCActive = true;
    FSlider->BeginDrag(GlobalPos);
}

void TFRM_ORVANE::FormMouseMove(QPoint GlobalPos) {
    FSlider->DragTo(GlobalPos);
}

void TFRM_ORVANE::FormMouseUp() {
    FSlider->EndPointerLoop();
}

void TFRM_ORVANE::LBL_SIZE_LMouseDown(QWidget* Grip, Qt::MouseButton Button, QPoint GlobalPos) {
    if (Button != Qt::LeftButton || !Grip || !Grip->isEnabled()) {
        return;
    }
    FSlider->BeginGripResize(Grip->property("Tag").toInt(), GlobalPos);
}

void TFRM_ORVANE::LBL_SIZE_LMouseMove(QPoint GlobalPos) {
    FSlider->GripResizeTo(GlobalPos);
}

bool TFRM_ORVANE::Dragging() const {
    return FSlider->Dragging();
}

bool TFRM_ORVANE::Sizing() const {
    return FSlider->Sizing();
}

bool TFRM_ORVANE::Sliding() const {
    return FSlider->Sliding();
}

void TFRM_ORVANE::mousePressEvent(QMouseEvent* e) {
    // Presses on the status line and on the calendar (passed on by the month frames) end here.
    FormMouseDown(e->button(), e->globalPosition().toPoint());
    e->accept();
}

void TFRM_ORVANE::mouseMoveEvent(QMouseEvent* e) {
    if (!Dragging() && !Sizing()) {
        e->ignore();
        return;
    }
    if (!(e->buttons() & Qt::LeftButton)) {
        // The release went elsewhere: the loop is over.
        FSlider->EndPointerLoop();
        return;
    }
    const QPoint g = e->globalPosition().toPoint();
    if (Sizing()) {
        LBL_SIZE_LMouseMove(g);
    } else {
        FormMouseMove(g);
    }
}

void TFRM_ORVANE::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) {
        FormMouseUp();
    }
    e->accept();
}

// ---------------------------------------------------------------------------------------------
// Activation by something other than the pointer or the hot key goes back to the window below.

void TFRM_ORVANE::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    if (e->type() == QEvent::ActivationChange && isActiveWindow() && !FCreating) {
        // Decided later: the application's activate handler, which marks a click or the hot key
        // (FMouseIn), may run after this notification.
        QMetaObject::invokeMethod(this, &TFRM_ORVANE::FormActivate, Qt::QueuedConnection);
    }
}

void TFRM_ORVANE::FormActivate() {
    if (FSlider->Sliding()) {
        // The slide's outcome decides.
        FSlider->AfterSlide([this] { FormActivate(); });
        return;
    }
    // FMouseDown: a press whose activation the activate handler has not seen yet.
    if (FMouseIn || FMouseDown || !isActiveWindow()) {
        return;
    }
    QWindow* w = windowHandle();
    if (!w) {
        return;
    }
    WindowService& ws = windowService();
    const WindowId own = w->winId();
    QList<WindowId> ours{own};
    if (FRM_TAB && FRM_TAB->windowHandle()) {
        ours << FRM_TAB->windowHandle()->winId();
    }
    const WindowId below = ws.visibleWindowBelow(own, ours);
    if (below == 0) {
        return; // nobody to give it to: we keep it
    }
    ws.activateWindow(below);
    // Without a window manager the activated window was raised over ours; the calendar stays on
    // top all the same.
    raiseOwnWindows();
}

void TFRM_ORVANE::raiseOwnWindows() {
    QWindow* w = windowHandle();
    if (!w) {
        return;
    }
    WindowService& ws = windowService();
    ws.raiseWindow(w->winId());
    if (tabShown() && FRM_TAB->windowHandle()) {
        ws.stackBelow(FRM_TAB->windowHandle()->winId(), w->winId());
    }
    // An open menu (the context menu opens on the press that also brings the calendar out)
    // stays above the calendar.
    if (QWidget* popup = QApplication::activePopupWidget(); popup && popup->windowHandle()) {
        ws.raiseWindow(popup->windowHandle()->winId());
    }
}

// ---------------------------------------------------------------------------------------------
// Slide

void TFRM_ORVANE::AnimateSlide(bool opening, std::function<void()> arrived) {
    // The resize and idle handlers are detached until the window has arrived.
    FResizing = true;
    ApplicationEvents->setEnabled(false);
    const bool vertical = IsVerticalEdge(FEdge);
    const int extent = vertical ? width() : height();
    const bool tabOnly = tabShown() && MNU_ONLYENTERTAG->isChecked();
    const int dockedExtent = vertical ? DockedWidth() : DockedHeight();
    const SlidePlan plan = PlanSlide(FEdge, opening, DockedPosition(), extent, FSlideTime, tabOnly, dockedExtent);
    FSlider->Slide(
        plan,
        [this, vertical](int across) {
            // The content does not change on the way: the window and its tab are only moved,
            // and the display server shows the parts that come into view from what was painted.
            moveWindowTo(vertical ? QPoint(across, y()) : QPoint(x(), across));
            moveTabWithWindow();
        },
        [this, arrived = std::move(arrived)] {
            ApplicationEvents->setEnabled(true);
            FResizing = false;
            if (arrived) {
                arrived();
            }
        });
}

void TFRM_ORVANE::SlideOpen() {
    if (FSlider->Sliding()) {
        // One slide at a time: this one starts where the running one ends.
        FSlider->AfterSlide([this] { SlideOpen(); });
        return;
    }
    WindowService& ws = windowService();
    const WindowId active = ws.activeWindow();
    const WindowId own = windowHandle() ? windowHandle()->winId() : 0;
    const WindowId tab = FRM_TAB->windowHandle() ? FRM_TAB->windowHandle()->winId() : 0;
    if (active != own && active != tab) {
        FSCActiveHWND = active;
    }
    raiseOwnWindows();
    CALSetting->Changed();
    updateStatusLine(true);
    AnimateSlide(true, [this] { FRM_TAB->MoveOK = true; });
}

void TFRM_ORVANE::SlideClose() {
    if (FSlider->Sliding()) {
        FSlider->AfterSlide([this] { SlideClose(); });
        return;
    }
    if (!AutoHideAvailable()) {
        return;
    }
    FRM_TAB->MoveOK = false;
    AnimateSlide(false, [this] {
        // Back behind the edge it is no longer out by mouse, whoever sent it back (the pointer,
        // an activation without a press, a display change). Left set, the pointer found away
        // from it would close the hidden calendar once more: out at a jump, then sliding back.
        FMouseIn = false;
        raiseOwnWindows();
    });
}

// ---------------------------------------------------------------------------------------------
// Pointer, timer, activation

void TFRM_ORVANE::enterEvent(QEnterEvent* e) {
    QWidget::enterEvent(e);
    QCoreApplication::postEvent(this, new QEvent(CM_MOUSEENTER));
}

void TFRM_ORVANE::leaveEvent(QEvent* e) {
    QWidget::leaveEvent(e);
    QCoreApplication::postEvent(this, new QEvent(CM_MOUSELEAVE));
}

bool TFRM_ORVANE::event(QEvent* e) {
    const QEvent::Type t = e->type();
    if (t == CM_MOUSEENTER) {
        // An open memo or settings dialog keeps the calendar as it is.
        if (!(Memos && Memos->DialogOpen()) && !FRM_SETTING) {
            QCoreApplication::postEvent(this, new QEvent(UM_EDGE_ENTER));
        }
        return true;
    }
    if (t == CM_MOUSELEAVE) {
        edgeMouseLeave();
        return true;
    }
    if (t == UM_QUIET_WAKE) {
        return true; // taking the seconds back (before any event) was all it was for
    }
    if (t == UM_EDGE_ENTER) {
        if (!FMouseIn && !FSlider->Sliding()) {
            Timer->setInterval(std::max(FLook.ResponseTime, 1));
            Timer->start();
        }
        return true;
    }
    if (t == UM_EDGE_LEAVE) {
        CALSetting->SetStatus(QString());
        Timer->stop();
        if (FMouseIn) {
            FMouseIn = false;
            SlideClose();
        }
        return true;
    }
    return QWidget::event(e);
}

void TFRM_ORVANE::edgeMouseLeave() {
    if (FSCActive) {
        return;
    }
    if (PointerAtCalendar(windowService().pointerPosition(), windowRect(), tabRect(), tabShown(), FMouseIn)) {
        return;
    }
    QCoreApplication::postEvent(this, new QEvent(UM_EDGE_LEAVE));
}

void TFRM_ORVANE::TimerTimer() {
    Timer->stop();
    if (FMouseIn) {
        return;
    }
    SlideOpen();
    FMouseIn = true;
    armPointerPoll();
}

void TFRM_ORVANE::armPointerPoll() {
    // Out by the pointer it is looked at every 100 ms, on a grid that meets the clock's tick
    // once a second: that look is made in the tick's wake instead of one of its own.
    const qint64 sinceTick = QDateTime::currentMSecsSinceEpoch() - TFRM_TAB::kTickAfterSecondMs;
    ApplicationEvents->requestAgain(100 - int(sinceTick % 100));
}

bool TFRM_ORVANE::hiddenLookWanted() const {
    return !FSlider->Sliding() && !FMouseIn && !FSCActive && isVisible();
}

bool TFRM_ORVANE::tickAheadWanted() const {
    return !FSlider->Sliding() && (FSCActive || !FMouseIn) && isVisible();
}

bool TFRM_ORVANE::statusLineClockTicks() const {
    if (FRM_TAB && !FRM_TAB->MoveOK && FShown) {
        return false; // behind the edge the line is not kept up to date (see updateStatusLine)
    }
    return CALSetting && CALSetting->Status().isEmpty() && V_BLANKSTATUS.isEmpty();
}

void TFRM_ORVANE::pollPointer() {
    // Crossing notifications are a hint only (none come during another client's grab); while
    // hidden a slow poll catches a pointer that rests on the sliver or the tab unnoticed. The
    // question goes out now and its answer is read by the idle pass that follows this wake, once
    // the events it brought (the tick's repaint) are handled, by when it has come: the program
    // does not sleep for it, nor wakes once more for an event of its own.
    if (!hiddenLookWanted()) {
        return;
    }
    windowService().requestPointerPosition();
    FHiddenLookQueued = true;
}

void TFRM_ORVANE::tabClockTicked() {
    pollPointer();
    const bool statusShown = showStatusLineAhead();
    if (FRM_TAB->LastTickDrawnAhead() && (statusShown || !statusLineClockTicks())) {
        // Only the tab's second changed, as drawn ahead: the pointer's answer is read at once
        // (what the idle pass would do), and the rest of the pass has nothing to look at. The
        // pass's other steps follow events (the pointer, the status, a display change) or come
        // at a full minute (today's change), whose tick takes the full way.
        if (FHiddenLookQueued) {
            finishHiddenLook();
        }
        ApplicationEvents->skipPassUnlessEvents();
        handOverSeconds();
    }
}

void TFRM_ORVANE::handOverSeconds() {
    qint64 first = 0;
    const QList<QuietTicker::Picture> tab = FRM_TAB->SecondsAhead(first);
    if (tab.isEmpty()) {
        return;
    }
    QList<QList<QuietTicker::Picture>> seconds;
    for (const QuietTicker::Picture& p : tab) {
        seconds.append({p});
    }
    QList<WindowId> windows{tab.first().window};
    // A status line showing the clock goes along, its seconds drawn ahead for the same ones.
    const bool withStatusLine = statusLineClockTicks();
    if (withStatusLine) {
        if (FStatusAhead.NextSecond() != first || FStatusAhead.Left() != seconds.size()) {
            return;
        }
        const auto self = WindowId(winId());
        windows.append(self);
        for (qsizetype k = 0; k < seconds.size(); ++k) {
            const TQenLabel::DrawnAhead& d = FStatusAhead.Ahead(k);
            if (!d.area.isEmpty()) {
                seconds[k].append({self, d.area.topLeft(), d.picture});
            }
        }
    }
    std::unique_ptr<WindowPainter> painter = windowService().painter(windows);
    if (!painter) {
        return;
    }
    QuietTicker::Job job;
    job.painter = std::move(painter);
    job.seconds = std::move(seconds);
    job.firstSecond = first;
    job.afterSecondMs = TFRM_TAB::kTickAfterSecondMs;
    if (hiddenLookWanted()) {
        // The look the hidden tick makes (see finishHiddenLook), on the geometry of now: any
        // change to it comes with an event, which takes the seconds back first.
        job.pointerWanted = [window = windowRect(), tab = tabRect(), shown = tabShown()](QPoint p) {
            return PointerAtCalendar(p, window, tab, shown, false);
        };
    }
    job.wake = [this](bool forThePointer) {
        QCoreApplication::postEvent(this, new QEvent(forThePointer ? CM_MOUSEENTER : UM_QUIET_WAKE));
    };
    const qint64 end = first + job.seconds.size();
    if (!OrvaneApplication::BeforeNextEvent([this, withStatusLine] { takeOverSeconds(withStatusLine); })) {
        return;
    }
    if (!FQuiet) {
        FQuiet = std::make_unique<QuietTicker>();
    }
    FQuiet->Start(std::move(job));
    FRM_TAB->SleepUntilSecond(end);
}

void TFRM_ORVANE::takeOverSeconds(bool withStatusLine) {
    const qsizetype shown = FQuiet->Stop();
    // The status line and the tab catch up with what was put on the screen.
    for (qsizetype k = 0; withStatusLine && k < shown; ++k) {
        const qint64 second = FStatusAhead.NextSecond();
        if (!statusAheadFor(second)) {
            FLastStatusSecond = -1; // the idle pass that follows paints the line anew
            break;
        }
        statusAheadShown(second);
    }
    FRM_TAB->TakeSecondsShown(shown);
}

void TFRM_ORVANE::finishHiddenLook() {
    FHiddenLookQueued = false;
    if (!hiddenLookWanted()) {
        return;
    }
    const bool at = PointerAtCalendar(windowService().pointerPosition(), windowRect(), tabRect(), tabShown(), false);
    if (at && !Timer->isActive()) {
        QCoreApplication::postEvent(this, new QEvent(CM_MOUSEENTER));
    } else if (!at && Timer->isActive()) {
        QCoreApplication::postEvent(this, new QEvent(CM_MOUSELEAVE));
    }
}

void TFRM_ORVANE::ApplicationEventsActivate() {
    // With the settings dialog open the calendar is not held.
    if (FMouseDown && !FRM_SETTING) {
        FSCActive = true;
        TimerTimer();
    } else if (FRM_TAB->MoveOK && !FSCActive) {
        // Activated without a press (for example by another program): the calendar goes back.
        // A held calendar would stay put anyway, the held position being clamped to the edge.
        SlideClose();
    }
    FMouseDown = false;
}

void TFRM_ORVANE::ApplicationEventsDeactivate() {
    if (AutoHideAvailable() && !(Memos && Memos->DialogOpen())) {
        FSCActive = false;
        QCoreApplication::postEvent(this, new QEvent(UM_EDGE_LEAVE));
    }
}

bool TFRM_ORVANE::eventFilter(QObject* watched, QEvent* e) {
    switch (e->type()) {
    case QEvent::MouseMove:
        V_BLANKSTATUS.clear();
        if (Memos)
            Memos->PointerMoved(QGuiApplication::applicationState() == Qt::ApplicationActive);
        if (CALSetting && !Dragging() && !Sizing()) {
            // The pointer over a grip, the bare form or the bare calendar panel shows no day.
            // Moves over a day reach the form too (passed on by the month frames), hence the
            // look at what lies under the pointer.
            if (gripOf(watched)) {
                CALSetting->SetStatus(QString());
            } else if (watched == this || watched == PNL_CAL) {
                const QPoint g = static_cast<QMouseEvent*>(e)->globalPosition().toPoint();
                QWidget* under = childAt(mapFromGlobal(g));
                if (!under || under == PNL_CAL) {
                    CALSetting->SetStatus(QString());
                }
            }
        }
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (e->type() == QEvent::MouseButtonPress && watched->isWidgetType()) {
            QWidget* w = static_cast<QWidget*>(watched)->window();
            if (w == this || w == FRM_TAB.get()) {
                FMouseDown = true;
            }
        }
        if (QWidget* grip = gripOf(watched); grip && grip->isEnabled()) {
            // The inner grip resizes; it must not reach the form, where a press drags.
            auto* me = static_cast<QMouseEvent*>(e);
            LBL_SIZE_LMouseDown(grip, me->button(), me->globalPosition().toPoint());
            return true;
        }
        break;
    case QEvent::KeyPress:
        if (watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == this) {
            // The window sees every key first; the arrows page and never move the focus.
            switch (static_cast<QKeyEvent*>(e)->key()) {
            case Qt::Key_Left:
                MNU_BEFORE_01Click(BTN_PAGE_LAST);
                return true;
            case Qt::Key_Up:
                MNU_BEFORE_01Click(BTN_MONTH_LAST);
                return true;
            case Qt::Key_Right:
                MNU_BEFORE_01Click(BTN_PAGE_NEXT);
                return true;
            case Qt::Key_Down:
                MNU_BEFORE_01Click(BTN_MONTH_NEXT);
                return true;
            default:
                break;
            }
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, e);
}

// ---------------------------------------------------------------------------------------------
// Idle pass

CalendarLook TFRM_ORVANE::CurrentLook() const {
    CalendarLook look = FLook;
    look.readFrom(*CALSetting);
    return look;
}

TDateTime TFRM_ORVANE::today() const {
    return std::floor(::Date());
}

void TFRM_ORVANE::updateStatusLine(bool evenWhenHidden) {
    if (!evenWhenHidden && FRM_TAB && !FRM_TAB->MoveOK && FShown) {
        // Behind the edge the status line is off the screen (the sliver is the inner grip):
        // redrawing its clock every second would only cost processor time. SlideOpen brings it
        // up to date before the window moves out.
        return;
    }
    const QString status = CALSetting->Status();
    // The clock shows whole seconds: within the same second and from the same texts the line
    // would read the same (time zone offsets are whole seconds, so the second changes at the
    // same moment in universal and in local time).
    const qint64 second = ::CurrentSecond();
    if (second == FLastStatusSecond && status == FLastStatusSource && V_BLANKSTATUS == FLastBlankStatus) {
        return;
    }
    // Only the clock moved on: the rest of its minute may be drawn ahead.
    const bool clockOnly =
        second != FLastStatusSecond && status == FLastStatusSource && V_BLANKSTATUS == FLastBlankStatus;
    FLastStatusSecond = second;
    FLastStatusSource = status;
    FLastBlankStatus = V_BLANKSTATUS;
    // The administrator check runs only when the clock is shown.
    const bool clock = status.isEmpty() && V_BLANKSTATUS.isEmpty();
    const bool admin = clock && QenCommon().RunIsAdmin();
    const TDateTime now = ::Now();
    const auto [text, shown] = statusLineTexts(status, now, admin);
    if (!admin) {
        if (text == FLastStatus) {
            return;
        }
        FLastStatus = text;
        LBL_STATUS->SetCaption(text);
    } else {
        // The text and its shorter form are set together, so that the line is repainted only
        // where what it shows changes.
        FLastStatus = text;
        LBL_STATUS->SetCaption(text, shown);
    }
    if (clock && clockOnly) {
        drawStatusLineAhead(second, admin);
    }
}

std::pair<QString, QString> TFRM_ORVANE::statusLineTexts(const QString& status, TDateTime now, bool admin) const {
    const QString text = StatusLineText(status, V_BLANKSTATUS, now, admin);
    if (!admin) {
        return {text, QString()};
    }
    // The administrator mark stays whole within the line's margins: where the whole text does
    // not fit, a shorter clock is drawn in its place. The line measures the clocks with the
    // pieces it draws them from.
    const int room = LBL_STATUS->width() - LBL_STATUS->LeftMargins() - LBL_STATUS->RightMargins();
    const QString shown = StatusLineText(status, V_BLANKSTATUS, now, admin,
                                         [&](const QString& t) { return qRound(LBL_STATUS->LineWidth(t)) <= room; });
    return {text, shown == text ? QString() : shown};
}

void TFRM_ORVANE::drawStatusLineAhead(qint64 second, bool admin) {
    FStatusAhead.Clear();
    // The tab's clock brings each second on; without it every second takes the full way.
    if (!FRM_TAB->ClockRunning() || !tickAheadWanted() || !statusLineClockTicks()) {
        return;
    }
    // Ahead of the second just shown only if it has not passed meanwhile: now is then within it.
    const TDateTime now = ::Now();
    if (::CurrentSecond() != second) {
        return;
    }
    // Up to the minute's last second, as the tab's clock: a full minute's tick takes the full
    // way.
    QStringList captions;
    QStringList shownTexts;
    for (const TDateTime t : SecondsLeftInMinute(now)) {
        auto [text, shown] = statusLineTexts(QString(), t, admin);
        captions.append(std::move(text));
        shownTexts.append(std::move(shown));
    }
    if (!captions.isEmpty()) {
        FStatusAhead.Set(LBL_STATUS->DrawAhead(captions, shownTexts), second + 1);
    }
}

const TQenLabel::DrawnAhead* TFRM_ORVANE::statusAheadFor(qint64 second) {
    if (FStatusAhead.Empty()) {
        return nullptr;
    }
    const TQenLabel::DrawnAhead* d = FStatusAhead.Due(second);
    // Only while the line shows the clock up to its last second, and nothing but a tick happens
    // (a day under the pointer, the blank status, a slide or the pointer's watch take the full
    // way).
    if (!d || !tickAheadWanted() || !statusLineClockTicks() || FLastStatusSecond != second - 1 ||
        FLastStatus != d->before || !LBL_STATUS->ShowDrawnAhead(*d)) {
        FStatusAhead.Clear();
        return nullptr;
    }
    return d;
}

void TFRM_ORVANE::statusAheadShown(qint64 second) {
    // Before the step is let go: the last one's going clears them all.
    FLastStatus = FStatusAhead.Ahead(0).caption;
    FLastStatusSecond = second;
    FStatusAhead.Shown();
}

bool TFRM_ORVANE::showStatusLineAhead() {
    const qint64 second = ::CurrentSecond();
    const TQenLabel::DrawnAhead* d = statusAheadFor(second);
    if (!d) {
        return false;
    }
    if (!d->area.isEmpty() && !windowService().putImage(WindowId(winId()), d->area.topLeft(), d->picture)) {
        // The window's picture has it: the toolkit sends it on.
        LBL_STATUS->update(d->area.translated(-d->label.topLeft()));
    }
    statusAheadShown(second);
    return true;
}

void TFRM_ORVANE::setTabCaption() {
    const bool withClock = MNU_TAG_DATETIME->isChecked();
    if (!withClock) {
        FRM_TAB->LBL_TAB->SetCaption(windowTitle());
    }
    // A running clock formats the caption itself, at once and at each tick.
    FRM_TAB->SetClock(withClock, windowTitle(), FLook.FormatTAG);
    armHiddenPoll();
}

void TFRM_ORVANE::armHiddenPoll() {
    if (FShown && !FRM_TAB->ClockRunning()) {
        if (!FHiddenPoll.isActive()) {
            FHiddenPoll.start();
        }
    } else {
        FHiddenPoll.stop();
    }
}

void TFRM_ORVANE::ApplicationEventsIdle() {
    if (FHiddenLookQueued) {
        finishHiddenLook();
    }
    if (QenHighDPI->Enabled() && QenHighDPI->DPIChangeScale) {
        displayRelayout();
        return;
    }
    Memos->HintStep(CALSetting->Status());
    updateStatusLine();
    if (MNU_TAG_DATETIME->isChecked()) {
        FRM_TAB->RefreshClock();
    }
    // Today is looked up (in local time) once a second, not at every pass.
    const qint64 second = ::CurrentSecond();
    if (second != FTodaySecond) {
        FTodaySecond = second;
        FToday = today();
    }
    const TDateTime t = FToday;
    if (t != V_DATE) {
        V_DATE = t;
        const int sm = CALSetting->StartMonth();
        CALSetting->SetStartMonth(-1);
        CALSetting->SetStartMonth(sm);
        CALSetting->Changed();
        PNL_CAL->update();
        Memos->ShowStartupPopup(t);
        if (tabShown()) {
            FRM_TAB->raise();
        }
    }
    if (!FSCActive && !AutoHideAvailable()) {
        activateWindow();
        FMouseDown = true;
        ApplicationEventsActivate();
    }
    if (!FSCActive && FMouseIn) {
        // Out by the pointer, the pointer is looked at every 100 ms. A pass that other events
        // bring within those 100 ms (a repaint) leaves it to the one waiting, each look being a
        // round trip to the display server; one due within a few milliseconds (the clock's
        // tick falls on the grid) is made now and the next one armed.
        constexpr int kLookEarlyMs = 5;
        if (ApplicationEvents->againPending() && ApplicationEvents->againIn() > kLookEarlyMs) {
            return;
        }
        const QPoint pointer = windowService().pointerPosition();
        Memos->HoverStep(pointer);
        if (!PointerAtCalendar(pointer, windowRect(), tabRect(), tabShown(), true)) {
            QCoreApplication::postEvent(this, new QEvent(CM_MOUSELEAVE));
        }
        // A pointer resting in our windows moves only with an event, and every event brings a
        // pass: the next look waits for it (or for the clock's tick) instead of 100 ms.
        if (!windowService().pointerResting()) {
            armPointerPoll();
        }
    }
}
