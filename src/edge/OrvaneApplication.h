#pragma once
// The application object: an error that a handler let through is logged here as the last
// resort, and the event loop goes on, instead of ending the program.
#include <QApplication>

#include <atomic>
#include <functional>

class OrvaneApplication : public QApplication {
public:
    OrvaneApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* e) override;
    // How many events have been delivered so far (any thread).
    static quint64 EventsDelivered() { return FDelivered.load(std::memory_order_relaxed); }
    // Calls f on the main thread before the next event it delivers, whatever the event and
    // whoever it is for: work done on another thread while the main thread sleeps is stopped
    // there before the main thread does anything else. One call at a time (a second replaces
    // the first; an empty f takes it back). False when the application is not an
    // OrvaneApplication (f is never called).
    static bool BeforeNextEvent(std::function<void()> f);

private:
    static std::atomic<quint64> FDelivered;
    std::function<void()> FBeforeNext;
    std::atomic<bool> FBeforeNextArmed{false};
};
