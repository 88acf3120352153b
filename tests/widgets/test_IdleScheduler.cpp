/*
 * Counts the idle signals of a scheduler while spin() runs a real event loop for a fixed time.
 * Where passes are expected the tests check bounds, not exact counts, because the timer that ends
 * spin() wakes the loop too.
 */
#include "edge/IdleScheduler.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Runs the event loop for ms milliseconds.
void spin(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

TEST(IdleScheduler, OnePassPerBurstOfEventsAndNoneWhileNothingHappens) {
    IdleScheduler s;
    int passes = 0;
    QObject::connect(&s, &IdleScheduler::idle, [&] { ++passes; });
    spin(50);
    const int settled = passes;
    EXPECT_GE(settled, 1);
    // A waiting loop stays waiting: no pass chains the next.
    spin(300);
    EXPECT_LE(passes - settled, 2) << "idle passes keep the loop busy";

    // Each event that wakes the loop gives a pass afterwards.
    const int before = passes;
    // The timers fire at 40, 80 and 120 ms, far enough apart to count as three wake-ups, all
    // within the 200 ms spin.
    for (int i = 0; i < 3; ++i) {
        QTimer::singleShot(40 * (i + 1), [] {});
    }
    spin(200);
    EXPECT_GE(passes - before, 3);
    EXPECT_LE(passes - before, 8);
}

TEST(IdleScheduler, RequestAgainPollsWithoutEvents) {
    IdleScheduler s;
    int passes = 0;
    QObject::connect(&s, &IdleScheduler::idle, [&] {
        ++passes;
        // Passes 1 to 4 each ask for another, so the fifth ends the chain.
        if (passes < 5) {
            s.requestAgain(20);
        }
    });
    spin(400);
    EXPECT_GE(passes, 5);
    const int settled = passes;
    spin(200);
    EXPECT_LE(passes - settled, 2);
}

TEST(IdleScheduler, DisabledWhileTheSlideRuns) {
    IdleScheduler s;
    int passes = 0;
    QObject::connect(&s, &IdleScheduler::idle, [&] { ++passes; });
    // Disabled before the loop first runs, so even the initial pass is held back.
    s.setEnabled(false);
    QTimer::singleShot(20, [] {});
    spin(100);
    EXPECT_EQ(passes, 0);
    s.setEnabled(true);
    QTimer::singleShot(20, [] {});
    spin(100);
    EXPECT_GE(passes, 1);
}

} // namespace
