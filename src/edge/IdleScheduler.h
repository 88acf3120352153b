#pragma once
// The application's idle event on Qt: one pass each time the event loop has emptied its queue
// and is about to wait. The pass runs from the loop (never inside the dispatcher's own
// callback), passes are coalesced, and a pass that finds the loop idle again right after
// itself does not schedule another, so an idle program waits without using the processor.
// A pass that wants to run again without waiting for an event (polling the pointer while the
// calendar is out) asks for it with requestAgain, which uses a timer instead of sleeping.
#include <QObject>
#include <QTimer>

class IdleScheduler : public QObject {
    Q_OBJECT
public:
    explicit IdleScheduler(QObject* parent = nullptr);

    // Off while the slide animation runs (its handler is detached for the duration).
    void setEnabled(bool on);
    bool isEnabled() const { return FEnabled; }
    // Runs another pass after delayMs even if no event arrives.
    void requestAgain(int delayMs);
    // A pass asked for with requestAgain has not run yet.
    bool againPending() const { return FAgain.isActive(); }
    // Milliseconds until that pass (-1: none asked for).
    int againIn() const { return FAgain.remainingTime(); }
    // The wake being handled has changed nothing a pass looks at (only the clocks showed a
    // second drawn ahead): no pass follows it, unless another event is delivered before the loop
    // waits again.
    void skipPassUnlessEvents();

Q_SIGNALS:
    void idle();

private:
    void onAboutToBlock();
    void run();

    bool FEnabled = true;
    bool FScheduled = false;
    bool FJustRan = false;
    bool FSkipArmed = false;
    quint64 FSkipEvents = 0;
    QTimer FAgain;
};
