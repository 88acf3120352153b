// The quiet ticker on the real clock, with a painter that records what it was given: one picture
// a second, each in its own second and in order; a stop says how many went out and ends the
// ticks; the pointer's answer or a second out of turn wakes the main thread and ends them.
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
    std::vector<std::optional<QPoint>> answers;
    int asked = 0;
    int flushes = 0;
};

class RecordingPainter final : public WindowPainter {
public:
    explicit RecordingPainter(Record& r) : FRecord(r) {}
    void put(QPoint at, const QImage&) override {
        std::lock_guard lock(FRecord.m);
        FRecord.puts.emplace_back(at.x(), QDateTime::currentSecsSinceEpoch());
    }
    void flush() override {
        std::lock_guard lock(FRecord.m);
        ++FRecord.flushes;
    }
    std::optional<QPoint> pointer() override {
        std::lock_guard lock(FRecord.m);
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

QuietTicker::Job job(Record& r, Wakes& w, qint64 first, int pictures) {
    QuietTicker::Job j;
    j.painter = std::make_unique<RecordingPainter>(r);
    for (int k = 0; k < pictures; ++k) {
        j.pictures.append({QPoint(k, 0), QImage(2, 2, QImage::Format_RGB32)});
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
    ASSERT_TRUE(waitFor([&] { return putCount(r) >= 2; }, 4000));
    EXPECT_TRUE(ticker.Running());
    EXPECT_EQ(ticker.Stop(), 2);
    EXPECT_FALSE(ticker.Running());
    QThread::msleep(1300);
    std::lock_guard lock(r.m);
    ASSERT_EQ(r.puts.size(), 2u) << "a picture went out after the stop";
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(r.puts[k].first, k);
        EXPECT_EQ(r.puts[k].second, first + k) << "picture " << k << " out of its second";
    }
    EXPECT_EQ(r.flushes, 2) << "without a pointer test each picture goes out alone";
    EXPECT_EQ(r.asked, 0);
    EXPECT_EQ(w.count, 0);
}

TEST(QuietTicker, ThePointersAnswerOrASecondOutOfTurnWakesTheMainThreadAndEndsTheTicks) {
    struct Case {
        const char* name;
        qint64 firstFromNow;
        std::vector<std::optional<QPoint>> answers;
        int puts;
        bool forThePointer;
    };
    const Case cases[] = {
        {"the pointer rests where it is wanted", 1, {QPoint(500, 500), QPoint(0, 500)}, 2, true},
        {"the display does not answer", 1, {std::nullopt}, 1, false},
        {"the first second has passed (the clock was set on)", -5, {}, 0, false},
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
        EXPECT_EQ(putCount(r), size_t(c.puts));
        EXPECT_EQ(ticker.Stop(), c.puts);
        std::lock_guard lock(r.m);
        EXPECT_EQ(r.asked, c.puts) << "one question after each picture";
    }
}
