// The day changes while the program runs: the real program on its own Xvfb display under a faked
// clock (libfaketime) that passes midnight a few seconds after the start. After midnight the
// months and today's mark must look exactly as a program started on the new day draws them.
#include "E2eHarness.h"

#include <QFileInfo>
#include <QImage>
#include <QThread>

#include <gtest/gtest.h>

namespace {

const QString kFakeTimeLib = QStringLiteral("/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1");

// Default settings: left edge, six months in one column; out, the months lie here.
const QRect kMonths(4, 34, 158, 600);

// Starts the program with its clock at fakeStart (running on from there), brings the calendar
// out with the hot key and returns its window.
WindowId startAt(E2eHarness& h, const QString& fakeStart) {
    if (!h.startDisplay() || h.installProgram().isEmpty()) {
        return 0;
    }
    h.movePointer({900, 500});
    QProcessEnvironment env;
    env.insert(QStringLiteral("LD_PRELOAD"), kFakeTimeLib);
    env.insert(QStringLiteral("FAKETIME"), QLatin1Char('@') + fakeStart);
    env.insert(QStringLiteral("FAKETIME_NO_CACHE"), QStringLiteral("1"));
    // Timers keep the real monotonic clock; only the wall clock is moved.
    env.insert(QStringLiteral("FAKETIME_DONT_FAKE_MONOTONIC"), QStringLiteral("1"));
    env.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
    if (h.startProgram(env) < 0) {
        return 0;
    }
    const auto w = h.waitForMainWindow(QStringLiteral("Orvane"), kStartMs);
    if (!w) {
        return 0;
    }
    const auto out = [&](const QRect& g) { return g.x() == 0 && g.width() > 100; };
    const auto hidden = [&](const QRect& g) { return g.x() + g.width() == 2 && g.width() > 100; };
    h.waitForGeometry(w->id, hidden, kSlideMs);
    if (!h.pressKey('q', {0xffe3})) {
        return 0;
    }
    return out(h.waitForGeometry(w->id, out, kSlideMs)) ? w->id : 0;
}

// The months once they have settled: two reads 300 ms apart agree (a calendar just out may
// still be painting).
QImage settledMonths(E2eHarness& h) {
    QImage last = h.grab(kMonths);
    E2eHarness::waitUntil(
        [&] {
            QThread::msleep(300);
            const QImage now = h.grab(kMonths);
            const bool same = !now.isNull() && now == last;
            last = now;
            return same;
        },
        10000);
    return last;
}

TEST(EdgeMidnightTest, MonthsAndTodayFollowTheNewDayWithoutARestart) {
    ASSERT_TRUE(QFileInfo::exists(kFakeTimeLib)) << "libfaketime is not installed (scripts/deps.sh)";

    // Six months in the automatic start mode begin three months back up to the 14th and two
    // months back from the 15th: the night from 14 to 15 December moves the months (September to
    // February becomes October to March) as well as today's mark. What a program started on the
    // 15th shows:
    QImage newDay;
    {
        E2eHarness ref;
        ASSERT_NE(startAt(ref, QStringLiteral("2026-12-15 00:00:20")), 0u) << ref.lastError().toStdString();
        newDay = settledMonths(ref);
        ASSERT_FALSE(newDay.isNull());
        ref.screenshot(QStringLiteral("midnight_started_on_the_new_day"));
    }

    // Started twenty seconds before midnight on the 14th.
    E2eHarness h;
    const WindowId win = startAt(h, QStringLiteral("2026-12-14 23:59:40"));
    ASSERT_NE(win, 0u) << h.lastError().toStdString();
    const QImage eve = settledMonths(h);
    ASSERT_FALSE(eve.isNull());
    ASSERT_NE(eve, newDay) << "the calendar already showed the new day (clock not faked, or the start took "
                              "longer than 20 s)";
    h.screenshot(QStringLiteral("midnight_before"));

    // Within a few seconds after midnight it shows the new months and today's new mark.
    const bool followed = E2eHarness::waitUntil([&] { return h.grab(kMonths) == newDay; }, 40000);
    EXPECT_TRUE(followed) << "after midnight the calendar does not look like one started on the new day";
    if (!followed) {
        newDay.save(E2eHarness::artifactDir() + QStringLiteral("/midnight_months_expected.png"));
        h.grab(kMonths).save(E2eHarness::artifactDir() + QStringLiteral("/midnight_months_actual.png"));
    }
    h.screenshot(QStringLiteral("midnight_after"));
}

} // namespace
