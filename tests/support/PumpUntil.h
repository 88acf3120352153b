#pragma once
// The one wait of the tests: runs the event loop until a condition holds or the deadline passes
// (no bare sleeps in tests).
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <functional>

// True as soon as check() holds, false once timeoutMs have passed without it. pollMs > 0 rests that
// long between checks, for conditions that ask another process (a display server) each time.
inline bool pumpUntil(const std::function<bool()>& check, int timeoutMs = 3000, int pollMs = 0) {
    QDeadlineTimer deadline(timeoutMs);
    while (true) {
        if (check()) {
            return true;
        }
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (pollMs > 0) {
            QThread::msleep(pollMs);
        }
    }
}
