#include "edge/EdgeSlider.h"

#include "calendar/CALSetting.h"
#include "edge/Orvane_FRM.h"
#include "edge/TAB_FRM.h"
#include "platform/os/WindowService.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>

namespace {

// What a person does: held back while the calendar slides.
bool isUserInput(QEvent::Type t) {
    switch (t) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Enter:
    case QEvent::Leave:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
        return true;
    default:
        return false;
    }
}

// Input held back, to be handed to Qt again later as if it came from the window system then, so
// that the pointer grab, crossings, double clicks, shortcuts and focus are worked out anew.
std::function<void()> replayOf(QObject* watched, const QEvent* e) {
    using WSI = QWindowSystemInterface;
    using Sync = QWindowSystemInterface::SynchronousDelivery;
    if (!watched->isWindowType()) {
        // A shortcut, matched when its key came: its action gets it later.
        std::shared_ptr<QEvent> copy(e->clone());
        return [target = QPointer<QObject>(watched), copy] {
            if (target) {
                QCoreApplication::sendEvent(target, copy.get());
            }
        };
    }
    const QPointer<QWindow> w(static_cast<QWindow*>(watched));
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove: {
        auto* m = static_cast<const QMouseEvent*>(e);
        return [w, ts = m->timestamp(), dev = m->pointingDevice(), local = m->position(), global = m->globalPosition(),
                buttons = m->buttons(), button = m->button(), type = m->type(), mods = m->modifiers()] {
            if (w) {
                WSI::handleMouseEvent<Sync>(w, ts, dev, local, global, buttons, button, type, mods);
            }
        };
    }
    case QEvent::MouseButtonDblClick:
        // Made again from its press.
        return {};
    case QEvent::Wheel: {
        auto* m = static_cast<const QWheelEvent*>(e);
        return [w, ts = m->timestamp(), dev = m->pointingDevice(), local = m->position(), global = m->globalPosition(),
                pixel = m->pixelDelta(), angle = m->angleDelta(), mods = m->modifiers(), phase = m->phase()] {
            if (w) {
                WSI::handleWheelEvent(w, ts, dev, local, global, pixel, angle, mods, phase);
            }
        };
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        auto* k = static_cast<const QKeyEvent*>(e);
        return [w, ts = k->timestamp(), type = k->type(), key = k->key(), mods = k->modifiers(), text = k->text(),
                rep = k->isAutoRepeat(), count = k->count()] {
            if (w) {
                WSI::handleKeyEvent<Sync>(w, ts, type, key, mods, text, rep, ushort(count));
            }
        };
    }
    case QEvent::Enter: {
        auto* m = static_cast<const QEnterEvent*>(e);
        return [w, local = m->position(), global = m->globalPosition()] {
            if (w) {
                WSI::handleEnterEvent<Sync>(w, local, global);
            }
        };
    }
    case QEvent::Leave:
        return [w] {
            if (w) {
                WSI::handleLeaveEvent<Sync>(w);
            }
        };
    default: {
        std::shared_ptr<QEvent> copy(e->clone());
        return [w, copy] {
            if (w) {
                QCoreApplication::sendEvent(w, copy.get());
            }
        };
    }
    }
}

} // namespace

EdgeSlider::EdgeSlider(TFRM_ORVANE& window) : QObject(&window), W(window) {
    setObjectName(QStringLiteral("EdgeSlider"));
    FFrameTimer.setTimerType(Qt::PreciseTimer);
    connect(&FFrameTimer, &QTimer::timeout, this, &EdgeSlider::nextFrame);
    FMoveEchoesEnd.setSingleShot(true);
    FMoveEchoesEnd.setInterval(500);
    connect(&FMoveEchoesEnd, &QTimer::timeout, this, [this] { FMoveEchoes.reset(); });
}

EdgeSlider::~EdgeSlider() {
    if (FSliding) {
        qApp->removeEventFilter(this);
    }
}

// ---------------------------------------------------------------------------------------------
// Slide

void EdgeSlider::Slide(const SlidePlan& plan, std::function<void(int)> place, std::function<void()> finished) {
    FPlan = plan;
    FPlace = std::move(place);
    FFinished = std::move(finished);
    FFrame = 0;
    if (FPlan.frames.isEmpty()) {
        // No frames: the window jumps, nothing can arrive in between.
        FPlace(FPlan.finalPosition);
        finish();
        return;
    }
    FSliding = true;
    qApp->installEventFilter(this);
    FMoveEchoesEnd.stop();
    if (!FMoveEchoes) {
        // The window and its tab only move, each frame to a position given here: the server's
        // notice of each move repeats what the toolkit already knows.
        QList<QWindow*> moved{W.windowHandle()};
        if (W.FRM_TAB) {
            moved << W.FRM_TAB->windowHandle();
        }
        FMoveEchoes = windowService().dropOwnMoveEchoes(moved);
    }
    FFrameTimer.setInterval(FPlan.frameDelayMs);
    FPlace(FPlan.frames[FFrame++]);
    FFrameTimer.start();
}

void EdgeSlider::nextFrame() {
    if (FFrame < FPlan.frames.size()) {
        FPlace(FPlan.frames[FFrame++]);
        return;
    }
    FFrameTimer.stop();
    FPlace(FPlan.finalPosition);
    finish();
}

void EdgeSlider::finish() {
    if (FSliding) {
        FSliding = false;
        qApp->removeEventFilter(this);
        FMoveEchoesEnd.start();
    }
    auto finished = std::move(FFinished);
    FFinished = nullptr;
    FPlace = nullptr;
    if (finished) {
        finished();
    }
    deliverHeld();
}

void EdgeSlider::AfterSlide(std::function<void()> f) {
    if (FSliding) {
        FAfterSlide.push_back(std::move(f));
    } else {
        f();
    }
}

void EdgeSlider::deliverHeld() {
    // What waited for the outcome first, then the input in the order it came. Anything that
    // starts another slide holds the rest back again (AfterSlide and the filter see it sliding).
    auto after = std::move(FAfterSlide);
    FAfterSlide.clear();
    auto held = std::move(FHeldInput);
    FHeldInput.clear();
    for (auto& f : after) {
        AfterSlide(std::move(f));
    }
    for (auto& replay : held) {
        replay();
    }
}

bool EdgeSlider::eventFilter(QObject* watched, QEvent* e) {
    // Held where the window system hands it to a window, so that delivering it later goes
    // through the window's own dispatch (pointer grab, crossings, focus) as if it came then. A
    // shortcut is matched before that and goes to its action directly.
    const bool input = watched->isWindowType() ? isUserInput(e->type()) : e->type() == QEvent::Shortcut;
    if (FSliding && input) {
        if (auto replay = replayOf(watched, e)) {
            FHeldInput.push_back(std::move(replay));
        }
        return true;
    }
    return QObject::eventFilter(watched, e);
}

// ---------------------------------------------------------------------------------------------
// Pointer loops: our own, the same with or without a window manager (whose own move would not
// keep the window on its edge).

void EdgeSlider::BeginDrag(QPoint globalPos) {
    FDragging = true;
    FDragOffset = globalPos - W.pos();
}

void EdgeSlider::DragTo(QPoint globalPos) {
    if (!FDragging) {
        return;
    }
    if (!FPointerGrabbed) {
        W.grabMouse();
        FPointerGrabbed = true;
    }
    W.FSCActive = true;
    W.moveWindowTo(globalPos - FDragOffset);
    W.AttachTab();
}

void EdgeSlider::BeginGripResize(int gripTag, QPoint globalPos) {
    EndPointerLoop();
    FGripTag = gripTag;
    FGripStarted = false;
    FGripPress = globalPos;
    FGripWindowAtPress = W.pos();
    W.grabMouse();
    FPointerGrabbed = true;
}

void EdgeSlider::GripResizeTo(QPoint globalPos) {
    if (FGripTag == 0) {
        return;
    }
    W.CALSetting->SetStatus(QString());
    if (!FGripStarted) {
        if (W.pos() != FGripWindowAtPress) {
            EndPointerLoop();
            return;
        }
        FGripStarted = true;
        FGripStart = W.windowRect();
    }
    // The resize handler snaps the new size to whole cells.
    W.setWindowGeometry(GripResize(FGripTag, FGripStart, FGripPress, globalPos, W.minimumSize()));
}

void EdgeSlider::EndPointerLoop() {
    if (FPointerGrabbed) {
        FPointerGrabbed = false;
        W.releaseMouse();
    }
    const bool sized = FGripTag != 0 && FGripStarted;
    const bool moved = FDragging || sized;
    FDragging = false;
    FGripTag = 0;
    FGripStarted = false;
    if (sized) {
        // The person chose this size: it is the one stored from now on.
        W.FCellsClamped = false;
        // The window laid out for the cells the drag left, at whichever edge: the docked size and
        // position, snapped to whole cells by the resize handler, as the next start would.
        W.ApplyEdgeLayout();
        W.FormResize();
    }
    if (moved) {
        W.ClampTabToWindow();
        W.UpdateAutoHideAvailability();
    }
}
