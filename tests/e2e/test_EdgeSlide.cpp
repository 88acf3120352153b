// The slide as the display server sees it: every frame is one move of the window, reported to
// another client as a ConfigureNotify; the positions and their number are the slide's plan.
#include "E2eHarness.h"
#include "E2eProgramTest.h"
#include "XTestClient.h"

#include "edge/EdgeGeometry.h"

#include <QElapsedTimer>
#include <QList>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include <xcb/xcb.h>

namespace {

// Watches one window's moves from a connection of its own.
class MoveWatcher {
public:
    MoveWatcher(const QByteArray& display, xcb_window_t window) : m_window(window) {
        m_conn = xcb_connect(display.constData(), nullptr);
        const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_conn, window, XCB_CW_EVENT_MASK, &mask);
        xcb_aux_sync();
    }
    ~MoveWatcher() { xcb_disconnect(m_conn); }
    bool ok() const { return xcb_connection_has_error(m_conn) == 0; }

    // The x of every ConfigureNotify of the window until done(xs) holds or the time is up.
    QList<int> collect(const std::function<bool(const QList<int>&)>& done, int timeoutMs,
                       const std::function<void(const QList<int>&)>& onMove = {}) {
        QList<int> xs;
        QElapsedTimer t;
        t.start();
        while (!done(xs) && t.elapsed() < timeoutMs) {
            xcb_generic_event_t* e = xcb_poll_for_event(m_conn);
            if (!e) {
                QThread::usleep(500);
                continue;
            }
            if ((e->response_type & 0x7f) == XCB_CONFIGURE_NOTIFY) {
                auto* c = reinterpret_cast<xcb_configure_notify_event_t*>(e);
                if (c->window == m_window) {
                    xs << c->x;
                    if (onMove) {
                        onMove(xs);
                    }
                }
            }
            free(e);
        }
        return xs;
    }

private:
    void xcb_aux_sync() { free(xcb_get_input_focus_reply(m_conn, xcb_get_input_focus(m_conn), nullptr)); }

    xcb_connection_t* m_conn = nullptr;
    xcb_window_t m_window;
};

// The positions the window moved to from where it stood: a notification that does not move it
// (restacking, a frame at the same place) is dropped.
QList<int> movesFrom(int from, const QList<int>& xs) {
    QList<int> out{from};
    for (int x : xs) {
        if (out.last() != x) {
            out << x;
        }
    }
    out.removeFirst();
    return out;
}

class EdgeSlideTest : public E2eProgramTest {
protected:
    WindowId win = 0;

    void SetUp() override {
        E2eProgramTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        win = startMainWindow();
        ASSERT_NE(win, 0u);
    }
    QRect waitHidden() {
        return h.waitForGeometry(
            win, [](const QRect& g) { return g.x() + g.width() == 2 && g.width() > 100; }, 15000);
    }
    // The plan's positions as they reach the display: the frames that move the window from
    // where it stands, then the final position.
    static QList<int> expectedMoves(const SlidePlan& plan, int from) {
        QList<int> xs = plan.frames;
        xs << plan.finalPosition;
        return movesFrom(from, xs);
    }
};

TEST_F(EdgeSlideTest, OutAndBackTakeThePlannedFramesAndEndAtThePlannedPositions) {
    const QRect hidden = waitHidden();
    ASSERT_EQ(hidden.width(), 170);
    // The defaults: 120 ms, so seven frames 17 ms apart; docked at 0 on the left edge.
    const SlidePlan open = PlanSlide(abeLeft, true, 0, hidden.width(), 120, false);
    const SlidePlan close = PlanSlide(abeLeft, false, 0, hidden.width(), 120, false);
    ASSERT_EQ(open.frames.size(), 7);

    MoveWatcher watch(h.displayName(), static_cast<xcb_window_t>(win));
    ASSERT_TRUE(watch.ok());
    h.movePointer({1, 500});
    QList<int> xs = movesFrom(
        hidden.x(), watch.collect([](const QList<int>& xs) { return !xs.isEmpty() && xs.last() == 0; }, 15000));
    EXPECT_EQ(xs, expectedMoves(open, hidden.x()));

    // Beyond the 15 px margin around it, it goes back.
    h.movePointer({hidden.width() + 40, 500});
    xs = movesFrom(
        0,
        watch.collect([&](const QList<int>& xs) { return !xs.isEmpty() && xs.last() == close.finalPosition; }, 15000));
    EXPECT_EQ(xs, expectedMoves(close, 0));
    EXPECT_EQ(h.geometry(win).x(), hidden.x());
}

TEST_F(EdgeSlideTest, PointerLeavingDuringTheSlideOutSendsItBackAfterItArrived) {
    const QRect hidden = waitHidden();
    const SlidePlan close = PlanSlide(abeLeft, false, 0, hidden.width(), 120, false);
    MoveWatcher watch(h.displayName(), static_cast<xcb_window_t>(win));
    ASSERT_TRUE(watch.ok());
    h.movePointer({1, 500});
    bool left = false;
    // At the slide's first frame the pointer goes far away.
    const QList<int> xs = watch.collect(
        [&](const QList<int>& xs) {
            const QList<int> moves = movesFrom(hidden.x(), xs);
            return moves.contains(0) && moves.last() == hidden.x();
        },
        15000,
        [&](const QList<int>& xs) {
            if (!left && xs.last() != hidden.x()) {
                left = true;
                h.movePointer({700, 500});
            }
        });
    ASSERT_TRUE(left) << "the calendar did not start to slide out";
    // It came all the way out first, and only then went back behind the edge.
    const QList<int> moves = movesFrom(hidden.x(), xs);
    const int outAt = moves.indexOf(0);
    ASSERT_GE(outAt, 0) << "the slide out was cut short";
    EXPECT_GT(moves.lastIndexOf(close.frames[1]), outAt) << "the slide back did not follow";
    EXPECT_EQ(moves.last(), hidden.x());
    EXPECT_EQ(h.geometry(win).x(), hidden.x());
}

// The hot key brings the calendar out with the same slide as the pointer, once: holding it open
// (which asks for the slide again) neither cuts that slide short nor starts another.
TEST_F(EdgeSlideTest, HotKeySlidesOutThroughThePlannedFramesOnce) {
    const QRect hidden = waitHidden();
    const SlidePlan open = PlanSlide(abeLeft, true, 0, hidden.width(), 120, false);
    h.movePointer({900, 500});
    MoveWatcher watch(h.displayName(), static_cast<xcb_window_t>(win));
    ASSERT_TRUE(watch.ok());
    ASSERT_TRUE(h.pressKey('q', {E2eKey::ControlL}));
    // Out through the planned frames, then nothing more for a second.
    QList<int> xs = watch.collect([](const QList<int>& xs) { return xs.contains(0); }, 15000);
    QElapsedTimer t;
    t.start();
    xs << watch.collect([&](const QList<int>&) { return t.elapsed() > 1000; }, 1500);
    EXPECT_EQ(movesFrom(hidden.x(), xs), expectedMoves(open, hidden.x()));
    EXPECT_EQ(h.geometry(win).x(), 0);
}

} // namespace
