#pragma once
// The tab: a small always-on-top window at the inner side of the edge window that stays on screen
// while the calendar is hidden. It shows one line (the title, optionally the date and time),
// turned by 90 or 270 degrees at a left or right edge. The pointer entering or leaving it is
// forwarded to the main window; while the calendar is out (MoveOK) it can be dragged along the
// edge within the main window's extent.
#include "edge/EdgeGeometry.h"
#include "edge/QuietTicker.h"
#include "platform/Color.h"
#include "platform/DateTime.h"
#include "platform/Edge.h"
#include "platform/Font.h"
#include "widgets/DrawnAhead.h"
#include "widgets/vyrLabel.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <limits>

class WindowService;

// The caption's text: the title, or the title, " - " and the date and time formatted with format;
// "書式エラー" in its place when the format cannot be applied.
QString BuildTabCaption(const QString& title, bool withDateTime, const QString& format, TDateTime now);

class TFRM_TAB : public QWidget {
    Q_OBJECT
public:
    // service: window hints (nullptr: the platform's windowService()).
    explicit TFRM_TAB(QWidget* parent = nullptr, WindowService* service = nullptr);
    ~TFRM_TAB() override;

    TvyrLabel* LBL_TAB = nullptr;
    TSCBarEdge Edge = abeLeft;
    bool Moving = false;
    // Dragging is allowed: the calendar is out.
    bool MoveOK = false;

    // The window whose enter/leave notifications the tab forwards to, and whose extent bounds
    // the drag.
    void SetMainWindow(QWidget* main);
    QWidget* MainWindow() const { return FMain; }

    // Lays the tab out for an edge: the label turned for a vertical edge, the window sized to
    // the caption plus one "i" plus 10 px along the edge. Set the caption first.
    void SetMode(TSCBarEdge E);

    // Background colour of the tab and its label.
    void SetColor(TColor c);
    // Opacity: on with a value below 255.
    void SetAlphaBlend(bool on, int value);

    // The running clock: while on, the caption is rebuilt from title and format at every new
    // second, without re-laying the tab out (as a running clock must not make the tab jump).
    // The date part of the format is formatted once a day, the time part each second.
    void SetClock(bool on, const QString& title, const QString& format);
    bool ClockRunning() const { return FClock.isActive(); }
    // Brings the clock caption up to the current second (also called by the main window's idle
    // pass); within the second already shown it does nothing.
    void RefreshClock();
    // The same for a given time: the caption BuildTabCaption gives for the clock's title and
    // format at now.
    void RefreshClockAt(TDateTime now);

    void FormCreate();

    // While wanted() says so (the calendar hidden or held: nothing but the clocks change each
    // second), the clock draws the rest of each minute's seconds ahead at the minute's first tick,
    // and each following tick puts the next one on the screen as it was drawn, instead of
    // formatting, laying out and repainting the caption every second.
    void SetDrawAheadWanted(std::function<bool()> wanted) { FDrawAheadWanted = std::move(wanted); }
    // The last tick showed a second drawn ahead.
    bool LastTickDrawnAhead() const { return FTickDrawnAhead; }
    // The seconds drawn ahead that are left, as pictures for the tab's window, the first for
    // the second first; none where drawing ahead is not wanted now. For showing them elsewhere
    // (from a thread of the program's own, while the main thread sleeps): the clock then sleeps
    // until a second (SleepUntilSecond), and when woken takes over from the last one shown
    // (TakeSecondsShown, with how many were shown), then ticks on at the next second.
    QList<QuietTicker::Picture> SecondsAhead(qint64& first) const;
    void SleepUntilSecond(qint64 second);
    void TakeSecondsShown(qsizetype count);

Q_SIGNALS:
    // The running clock has just shown a new second (once a second while it runs).
    void ClockTicked();

public:
    // The clock wakes this long after each full second.
    static constexpr int kTickAfterSecondMs = 5;

public:
    void FormMouseDown(Qt::MouseButton button, QPoint globalPos);
    void FormMouseMove(QPoint globalPos);
    void FormMouseUp();

protected:
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void forward(QEvent::Type type);
    void armClock();
    // Milliseconds until the clock's wake for a second (the next one: kNoSecond).
    static int msToTick(qint64 second = kNoSecond);
    // The caption for a time on the day of the formatted date part.
    QString clockCaption(TDateTime now) const;
    // Draws the seconds left in the minute shown ahead (nothing when not wanted or not possible).
    void drawAhead();
    // Shows the second drawn ahead for this tick; false when there is none (or it cannot be
    // shown), the ones left then forgotten.
    bool showDrawnAhead();
    // The second drawn ahead for second, shown by the label and in the window's picture (the
    // caller puts it on the screen, then calls aheadShown); nullptr when it is not in turn or
    // cannot be shown (the ones left are then forgotten).
    const TvyrLabel::DrawnAhead* aheadFor(qint64 second);
    void aheadShown(qint64 second);

    WindowService* FService;
    QPointer<QWidget> FMain;
    QPoint FDragOffset;
    QTimer FClock;
    QString FClockTitle;
    QString FClockFormat;
    // Where the time of day begins in the format, and whether it shows milliseconds.
    qsizetype FClockSplit = 0;
    bool FClockMsec = false;
    // The formatted date part and the day it belongs to (FClockDateOk false: it failed).
    qint64 FClockDay = -1;
    QString FClockDate;
    bool FClockDateOk = false;
    // The moment the caption shows, in whole seconds (milliseconds with FClockMsec).
    qint64 FClockShown = -1;
    // The clock's second (CurrentSecond) at the last refresh by RefreshClock.
    static constexpr qint64 kNoSecond = std::numeric_limits<qint64>::min();
    qint64 FClockSecond = kNoSecond;
    bool FHintsSet = false;
    std::function<bool()> FDrawAheadWanted;
    AheadSeconds<TvyrLabel::DrawnAhead> FAhead;
    bool FTickDrawnAhead = false;
};
