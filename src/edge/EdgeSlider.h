#pragma once
// How the calendar moves at its edge: the slide out of and back behind the monitor's edge, and
// the pointer loops that move it along the edge (drag) or resize it (the inner grip).
//
// A slide runs frame by frame from a timer, the window's resize and idle handlers detached for
// its duration. Input that arrives meanwhile (pointer, keys, crossings, shortcuts) is held back
// and delivered in order once the calendar has arrived, so every handler sees it either in or
// out, never half-way; work that must wait for the slide's outcome is queued with AfterSlide.
#include "edge/EdgeGeometry.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QAbstractNativeEventFilter;
class QEvent;
class TFRM_ORVANE;

class EdgeSlider : public QObject {
    Q_OBJECT
public:
    explicit EdgeSlider(TFRM_ORVANE& window);
    ~EdgeSlider() override;

    // The slide. place moves the window to a position across the edge; finished runs once the
    // final position is reached (at once when the plan has no frames).
    void Slide(const SlidePlan& plan, std::function<void(int across)> place, std::function<void()> finished);
    bool Sliding() const { return FSliding; }
    // Runs f now, or once the running slide is over.
    void AfterSlide(std::function<void()> f);

    // The drag along the edge: the pointer's offset from the window's top-left at the press. The
    // pointer is grabbed only once it moves, so a press that does not move stays a plain click.
    void BeginDrag(QPoint globalPos);
    void DragTo(QPoint globalPos);
    bool Dragging() const { return FDragging; }
    // The grip resize: the grip's Tag (a GripBorder), the press point and the window's top-left
    // at the press. A window that slid under the pointer before it moved ends the loop: that
    // press was a click on the calendar.
    void BeginGripResize(int gripTag, QPoint globalPos);
    void GripResizeTo(QPoint globalPos);
    bool Sizing() const { return FGripTag != 0; }
    // Ends either loop, releasing the pointer; a window that moved or changed its size keeps its
    // tab within it and checks whether it may still hide.
    void EndPointerLoop();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void nextFrame();
    void finish();
    void deliverHeld();

    TFRM_ORVANE& W;

    // The slide.
    bool FSliding = false;
    QTimer FFrameTimer;
    SlidePlan FPlan;
    int FFrame = 0;
    std::function<void(int)> FPlace;
    std::function<void()> FFinished;
    std::vector<std::function<void()>> FHeldInput;
    std::vector<std::function<void()>> FAfterSlide;
    // The display server's echoes of the slide's moves, dropped while it runs and a little after
    // (the last ones arrive once it has ended).
    std::unique_ptr<QAbstractNativeEventFilter> FMoveEchoes;
    QTimer FMoveEchoesEnd;

    // The pointer loops.
    bool FDragging = false;
    QPoint FDragOffset;
    int FGripTag = 0;
    bool FGripStarted = false;
    QPoint FGripPress;
    QPoint FGripWindowAtPress;
    EdgeRect FGripStart;
    bool FPointerGrabbed = false;
};
