// The window service's pointer on the toolkit's own connection: this program's QApplication runs
// on its own Xvfb, another client moves the pointer through XTest (as a user's mouse does),
// warps it and grabs it. While the pointer rests in one of our windows the last answer is kept;
// every way the pointer can move must still be followed.
#include "XvfbSession.h"
#include "platform/x11/X11WindowService.h"

#include <QApplication>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include "PumpUntil.h"

#include <cstdlib>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

static XvfbSession xvfb;

namespace {

class Mover {
public:
    explicit Mover(const QString& display) {
        c = xcb_connect(display.toLocal8Bit().constData(), nullptr);
        root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    }
    ~Mover() { xcb_disconnect(c); }
    void sync() { std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); }
    // Through the input device, like a mouse.
    void move(QPoint p) {
        xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, qint16(p.x()), qint16(p.y()), 0);
        sync();
    }
    void warp(QPoint p) {
        xcb_warp_pointer(c, XCB_NONE, root, 0, 0, 0, 0, qint16(p.x()), qint16(p.y()));
        sync();
    }
    bool grab() {
        ReplyPtr r(
            xcb_grab_pointer_reply(c,
                                   xcb_grab_pointer(c, 0, root, XCB_EVENT_MASK_POINTER_MOTION, XCB_GRAB_MODE_ASYNC,
                                                    XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE, XCB_CURRENT_TIME),
                                   nullptr));
        return r.p && r.p->status == XCB_GRAB_STATUS_SUCCESS;
    }
    void ungrab() {
        xcb_ungrab_pointer(c, XCB_CURRENT_TIME);
        sync();
    }

    xcb_connection_t* c;
    xcb_window_t root;

private:
    template <typename T> struct ReplyPtr {
        T* p;
        explicit ReplyPtr(T* r) : p(r) {}
        ~ReplyPtr() { std::free(p); }
    };
};

class PointerWatchOnXvfb : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(xvfb.running()) << xvfb.error().toStdString();
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        window.setWindowFlags(Qt::FramelessWindowHint);
        window.setGeometry(0, 0, 300, 300);
        window.show();
        ASSERT_TRUE(pumpUntil([&] { return window.isVisible() && window.windowHandle()->isExposed(); }, 5000));
        // The events are watched from the first question on (the program asks from its start).
        mover.move({700, 700});
        EXPECT_EQ(settledPosition(), QPoint(700, 700));
    }

    // Lets the toolkit handle what the server sent, then asks.
    QPoint settledPosition() {
        pumpUntil([] { return false; }, 150);
        return service.pointerPosition();
    }

    QWidget window;
    X11WindowService service;
    Mover mover{xvfb.display()};
};

TEST_F(PointerWatchOnXvfb, ARestingPointerIsKeptAndEveryMoveFollowed) {
    mover.move({600, 600}); // outside our window: always asked
    EXPECT_EQ(settledPosition(), QPoint(600, 600));
    EXPECT_FALSE(service.pointerResting());

    mover.move({100, 100});
    EXPECT_EQ(settledPosition(), QPoint(100, 100));
    EXPECT_TRUE(service.pointerResting()) << "resting in our window, nothing reported since the answer";
    EXPECT_EQ(service.pointerPosition(), QPoint(100, 100));

    // Moves and warps inside the window, and out of it.
    mover.move({150, 120});
    EXPECT_EQ(settledPosition(), QPoint(150, 120));
    mover.warp({40, 250});
    EXPECT_EQ(settledPosition(), QPoint(40, 250));
    mover.warp({700, 20});
    EXPECT_EQ(settledPosition(), QPoint(700, 20));
    EXPECT_FALSE(service.pointerResting());
}

TEST_F(PointerWatchOnXvfb, AnotherClientsGrabIsFollowed) {
    mover.move({120, 130});
    EXPECT_EQ(settledPosition(), QPoint(120, 130));
    ASSERT_TRUE(service.pointerResting());
    // During the grab the moves are reported to the grabbing client only, inside our window too.
    ASSERT_TRUE(mover.grab());
    EXPECT_EQ(settledPosition(), QPoint(120, 130));
    mover.move({200, 210});
    EXPECT_EQ(settledPosition(), QPoint(200, 210));
    EXPECT_FALSE(service.pointerResting());
    mover.move({500, 210});
    EXPECT_EQ(settledPosition(), QPoint(500, 210));
    mover.move({60, 70});
    mover.ungrab();
    EXPECT_EQ(settledPosition(), QPoint(60, 70));
}

TEST_F(PointerWatchOnXvfb, AnAnswerAskedAheadIsNotTakenForARestingPointer) {
    mover.move({100, 100});
    EXPECT_EQ(settledPosition(), QPoint(100, 100));
    ASSERT_TRUE(service.pointerResting());
    // Moved before the events are handled: the question asked once they are is answered anew.
    mover.move({110, 90});
    pumpUntil([] { return false; }, 150);
    service.requestPointerPosition();
    EXPECT_EQ(service.pointerPosition(), QPoint(110, 90));
}

} // namespace
