// The quiet ticker on the real clock, with a painter that records what it was given: each
// second's pictures in their own second and in order, all of them before the one question or
// flush; a stop says how many seconds went out and ends the ticks; the pointer's answer or a
// second out of turn wakes the main thread and ends them.
#include "edge/QuietTicker.h"

#include <QDateTime>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <vector>

namespace {

struct Record {
    std::mutex m;
    std::vector<std::pair<int, qint64>> puts; // picture (its x), the second it went out in
    std::vector<WindowId> windows;            // the window of each
    std::vector<int> sentAfter;               // how many pictures were put at each flush or question
    std::vector<std::optional<QPoint>> answers;
    int asked = 0;
    int flushes = 0;
};

class RecordingPainter final : public WindowPainter {
public:
    explicit RecordingPainter(Record& r) : FRecord(r) {}
    void put(WindowId w, QPoint at, const QImage&) override {
        std::lock_guard lock(FRecord.m);
        FRecord.puts.emplace_back(at.x(), QDateTime::currentSecsSinceEpoch());
        FRecord.windows.push_back(w);
    }
    void flush() override {
        std::lock_guard lock(FRecord.m);
        ++FRecord.flushes;
        FRecord.sentAfter.push_back(int(FRecord.puts.size()));
    }
    std::optional<QPoint> pointer() override {
        std::lock_guard lock(FRecord.m);
        FRecord.sentAfter.push_back(int(FRecord.puts.size()));
        const int k = FRecord.asked++;
        return k < int(FRecord.answers.size()) ? FRecord.answers[k] : QPoint(500, 500);
    }

private:
    Record& FRecord;
};

struct Wakes {
    std::atomic<int> count{0};
    std::atomic<bool> forThePointer{false};
};

// Two windows' pictures a second, picture k of each at x = k.
QuietTicker::Job job(Record& r, Wakes& w, qint64 first, int seconds) {
    QuietTicker::Job j;
    j.painter = std::make_unique<RecordingPainter>(r);
    for (int k = 0; k < seconds; ++k) {
        const QImage image(2, 2, QImage::Format_RGB32);
        j.seconds.append({{1, QPoint(k, 0), image}, {2, QPoint(k, 0), image}});
    }
    j.firstSecond = first;
    j.afterSecondMs = 5;
    j.wake = [&w](bool forThePointer) {
        w.forThePointer = forThePointer;
        ++w.count;
    };
    return j;
}

bool waitFor(const std::function<bool()>& done, int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        QThread::msleep(5);
    }
    return true;
}

size_t putCount(Record& r) {
    std::lock_guard lock(r.m);
    return r.puts.size();
}

} // namespace

TEST(QuietTicker, OnePictureEachSecondInTurnUntilStopped) {
    Record r;
    Wakes w;
    QuietTicker ticker;
    const qint64 first = QDateTime::currentSecsSinceEpoch() + 1;
    ticker.Start(job(r, w, first, 4));
    ASSERT_TRUE(waitFor([&] { return putCount(r) >= 4; }, 4000));
    EXPECT_TRUE(ticker.Running());
    EXPECT_EQ(ticker.Stop(), 2);
    EXPECT_FALSE(ticker.Running());
    QThread::msleep(1300);
    std::lock_guard lock(r.m);
    ASSERT_EQ(r.puts.size(), 4u) << "a picture went out after the stop";
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(r.puts[k].first, k / 2);
        EXPECT_EQ(r.windows[k], WindowId(1 + k % 2));
        EXPECT_EQ(r.puts[k].second, first + k / 2) << "picture " << k << " out of its second";
    }
    EXPECT_EQ(r.flushes, 2) << "without a pointer test each second's pictures go out together";
    EXPECT_EQ(r.sentAfter, (std::vector<int>{2, 4}));
    EXPECT_EQ(r.asked, 0);
    EXPECT_EQ(w.count, 0);
}

TEST(QuietTicker, ThePointersAnswerOrASecondOutOfTurnWakesTheMainThreadAndEndsTheTicks) {
    struct Case {
        const char* name;
        qint64 firstFromNow;
        std::vector<std::optional<QPoint>> answers;
        int seconds;
        bool forThePointer;
    };
    const Case cases[] = {
        {"the pointer rests where it is wanted", 1, {QPoint(500, 500), QPoint(0, 500)}, 2, true},
        {"the display does not answer", 1, {std::nullopt}, 1, false},
        {"the first second has passed (the clock was set on)", -5, {}, 0, false},
        {"the first second is far ahead (the clock was set back)", 5, {}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Record r;
        r.answers = c.answers;
        Wakes w;
        QuietTicker ticker;
        QuietTicker::Job j = job(r, w, QDateTime::currentSecsSinceEpoch() + c.firstFromNow, 5);
        j.pointerWanted = [](QPoint p) { return p.x() == 0; };
        ticker.Start(std::move(j));
        ASSERT_TRUE(waitFor([&] { return w.count > 0; }, 4000));
        QThread::msleep(1200);
        EXPECT_EQ(w.count, 1);
        EXPECT_EQ(w.forThePointer, c.forThePointer);
        EXPECT_FALSE(ticker.Running());
        EXPECT_EQ(putCount(r), size_t(2 * c.seconds));
        EXPECT_EQ(ticker.Stop(), c.seconds);
        std::lock_guard lock(r.m);
        EXPECT_EQ(r.asked, c.seconds) << "one question after each second";
        EXPECT_EQ(r.flushes, 0) << "the question sends the pictures";
    }
}
