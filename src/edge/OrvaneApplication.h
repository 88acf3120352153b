#pragma once
// The application object: an error that a handler let through is logged here as the last
// resort, and the event loop goes on, instead of ending the program.
#include <QApplication>

#include <atomic>

class OrvaneApplication : public QApplication {
public:
    OrvaneApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* e) override;
    // How many events have been delivered so far (any thread).
    static quint64 EventsDelivered() { return FDelivered.load(std::memory_order_relaxed); }

private:
    static std::atomic<quint64> FDelivered;
};
