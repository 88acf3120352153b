#pragma once
// Runs the event loop until a condition holds or the deadline passes (no bare sleeps in tests).
#include <QCoreApplication>
#include <QElapsedTimer>

#include <functional>

inline bool pumpUntil(const std::function<bool()>& pred, int ms = 3000) {
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        if (t.elapsed() > ms) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}
