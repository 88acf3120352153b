#pragma once
// Seconds shown from a thread of their own while the program's main thread sleeps. A clock
// whose coming seconds are drawn ahead as pictures needs, at each second, only to put the next
// picture on its window (and, behind the edge, to ask where the pointer rests): the ticker does
// that on its thread, so that the main thread, with its event loop, is not woken every second.
// The main thread stops it before it does anything else (see OrvaneApplication::BeforeNextEvent),
// and takes over from the last second it showed.
#include "platform/os/WindowService.h"

#include <QImage>
#include <QList>
#include <QPoint>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class QuietTicker {
public:
    struct Picture {
        WindowId window = 0;
        QPoint at; // in the window's pixels
        QImage image;
    };
    struct Job {
        // For the display the windows are on.
        std::unique_ptr<WindowPainter> painter;
        // The pictures of each second, the first for firstSecond (seconds since the epoch,
        // universal time), each second's shown afterSecondMs after it begins.
        QList<QList<Picture>> seconds;
        qint64 firstSecond = 0;
        int afterSecondMs = 0;
        // Asked of the pointer after each second (empty: the pointer is not asked): true when
        // the main thread must look at it.
        std::function<bool(QPoint)> pointerWanted;
        // Called on the ticker's thread when it stops of itself before its last second: for
        // the pointer (it is wanted), or else because the display did not answer or a second
        // came out of turn (the clock was set, or the wake came late). It must only wake the
        // main thread.
        std::function<void(bool forThePointer)> wake;
    };

    QuietTicker() = default;
    ~QuietTicker();
    QuietTicker(const QuietTicker&) = delete;
    QuietTicker& operator=(const QuietTicker&) = delete;

    // Starts showing job's pictures (a job under way is stopped first).
    void Start(Job job);
    // Stops (waiting for a second under way to go out) and says how many of the job's seconds
    // are on the screen; 0 without a job.
    qsizetype Stop();
    bool Running() const;

private:
    void run();

    mutable std::mutex FMutex;
    std::condition_variable FChanged;
    std::thread FThread;
    std::unique_ptr<Job> FJob;
    quint64 FJobNumber = 0;
    qsizetype FShown = 0;
    bool FFinished = false;
    bool FQuit = false;
};
