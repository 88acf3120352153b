#include "edge/QuietTicker.h"

#include <chrono>

QuietTicker::~QuietTicker() {
    {
        std::lock_guard lock(FMutex);
        FQuit = true;
        FJob.reset();
    }
    FChanged.notify_all();
    if (FThread.joinable()) {
        FThread.join();
    }
}

void QuietTicker::Start(Job job) {
    {
        std::lock_guard lock(FMutex);
        FJob = std::make_unique<Job>(std::move(job));
        ++FJobNumber;
        FShown = 0;
        FFinished = false;
    }
    if (!FThread.joinable()) {
        FThread = std::thread([this] { run(); });
    } else {
        FChanged.notify_all();
    }
}

qsizetype QuietTicker::Stop() {
    qsizetype shown = 0;
    {
        std::lock_guard lock(FMutex);
        shown = FJob ? FShown : 0;
        FJob.reset();
        FShown = 0;
        FFinished = false;
    }
    // The thread finds no job and sleeps until the next one.
    FChanged.notify_all();
    return shown;
}

bool QuietTicker::Running() const {
    std::lock_guard lock(FMutex);
    return FJob && !FFinished;
}

void QuietTicker::run() {
    using namespace std::chrono;
    std::unique_lock lock(FMutex);
    for (;;) {
        FChanged.wait(lock, [this] { return FQuit || (FJob && !FFinished); });
        if (FQuit) {
            return;
        }
        const quint64 number = FJobNumber;
        Job& job = *FJob;
        const auto stillThis = [&] { return FQuit || !FJob || FJobNumber != number; };
        bool wake = false;
        bool forThePointer = false;
        while (FShown < job.seconds.size()) {
            const qint64 second = job.firstSecond + FShown;
            const system_clock::time_point due{seconds(second) + milliseconds(job.afterSecondMs)};
            // Never more than a second ahead: further means the clock was set back, and the
            // main thread starts again from the new time. The wait itself is not moved by a
            // clock set meanwhile; the second is read again after it.
            const auto left = due - system_clock::now();
            if (left > seconds(1) + milliseconds(job.afterSecondMs)) {
                wake = true;
                break;
            }
            if (FChanged.wait_for(lock, left, stillThis)) {
                break;
            }
            if (duration_cast<seconds>(system_clock::now().time_since_epoch()).count() != second) {
                wake = true;
                break;
            }
            for (const Picture& p : job.seconds[FShown]) {
                job.painter->put(p.window, p.at, p.image);
            }
            ++FShown;
            if (!job.pointerWanted) {
                job.painter->flush();
                continue;
            }
            // The question goes out with the pictures, in one write.
            const std::optional<QPoint> at = job.painter->pointer();
            if (!at || job.pointerWanted(*at)) {
                wake = true;
                forThePointer = at.has_value();
                break;
            }
        }
        if (stillThis()) {
            continue;
        }
        FFinished = true;
        if (wake && job.wake) {
            // Outside the lock: waking the main thread may make it stop this ticker at once.
            const std::function<void(bool)> call = job.wake;
            lock.unlock();
            call(forThePointer);
            lock.lock();
        }
    }
}
