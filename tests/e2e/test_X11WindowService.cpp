// The X11 window service against real windows on a private display: another client creates
// windows the way programs and window managers do, and the service must see them.
#include "E2eHarness.h"

#include "widgets/FindControl.h"

#include <QAbstractNativeEventFilter>
#include <QThread>
#include <QWindow>
#include <qpa/qplatformwindow.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

namespace {

// A second client on the display that owns the test windows.
class Client {
public:
    // The display must already be running, because the root window is read straight from the
    // connection's setup data. It is the root of the first screen.
    explicit Client(const QByteArray& display) {
        c = xcb_connect(display.constData(), nullptr);
        root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    }
    ~Client() { xcb_disconnect(c); }

    // The position is relative to the parent, and depth and visual are taken from it. The window
    // starts unmapped, and without an event mask no input is reported to this client. Requests
    // like this one are only queued; sync() makes sure the server has carried them out.
    xcb_window_t create(xcb_window_t parent, QRect g, quint32 eventMask = 0) {
        const xcb_window_t w = xcb_generate_id(c);
        const quint32 values[] = {eventMask};
        xcb_create_window(c, XCB_COPY_FROM_PARENT, w, parent, g.x(), g.y(), g.width(), g.height(), 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, values);
        return w;
    }
    // WM_CLASS holds two strings, instance then class, each ended by a zero byte. The length
    // therefore comes from v.size(), and callers must build the array with an explicit length, or
    // it would end at the first zero.
    void setClass(xcb_window_t w, QByteArray v) {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, v.size(), v.data());
    }
    void setNetName(xcb_window_t w, const QString& name) {
        const QByteArray v = name.toUtf8();
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 8, v.size(),
                            v.data());
    }
    void setName(xcb_window_t w, const QByteArray& v) {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, v.size(), v.data());
    }
    void map(xcb_window_t w) { xcb_map_window(c, w); }
    // Asks for something harmless and waits for the reply. The server handles one connection's
    // requests in order, so once the reply is here every earlier request has taken effect. Needed
    // before the service looks, because it asks over another connection, whose requests are not
    // ordered against these.
    void sync() { std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); }
    // Creates the atom if the display does not know it yet, so a property can be named before
    // anyone else has used it. Gives 0 if no reply comes.
    xcb_atom_t atom(const char* name) {
        auto* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
        const xcb_atom_t a = r ? r->atom : 0;
        std::free(r);
        return a;
    }
    // Reads at most 64 atoms. A property that is not set gives an empty list, as does a failed
    // request.
    QList<xcb_atom_t> atoms(xcb_window_t w, const char* property) {
        QList<xcb_atom_t> out;
        auto* r = xcb_get_property_reply(c, xcb_get_property(c, 0, w, atom(property), XCB_ATOM_ATOM, 0, 64), nullptr);
        if (r) {
            const auto* a = static_cast<const xcb_atom_t*>(xcb_get_property_value(r));
            // The length is in bytes and an atom takes four, so 8 bytes are two atoms.
            for (int i = 0; i < xcb_get_property_value_length(r) / 4; ++i) {
                out.push_back(a[i]);
            }
        }
        std::free(r);
        return out;
    }

    // Public because the tests warp the pointer and poll for events on this connection themselves.
    xcb_connection_t* c;
    xcb_window_t root;
};

// Gives each test its own display with windows owned by a foreign client, so whatever the service
// reports about them must have come from the X server.
class X11WindowServiceTest : public ::testing::Test {
protected:
    E2eHarness h;
    // Declared after the harness, so it is destroyed first and its connection closes before the
    // harness goes.
    std::unique_ptr<Client> client;
    // The frame stands in for a window manager's decoration: framed is its child, while shown,
    // hidden and frame are children of the root.
    xcb_window_t shown = 0, hidden = 0, frame = 0, framed = 0;

    void SetUp() override {
        ASSERT_TRUE(h.startDisplay()) << h.lastError().toStdString();
        client = std::make_unique<Client>(h.displayName());
        // Stacking from the bottom: hidden, framed client in a class-less frame, shown.
        hidden = client->create(client->root, {0, 0, 50, 50});
        // 19 bytes: 6 + 1 for the instance and 11 + 1 for the class, zero bytes included.
        client->setClass(hidden, QByteArray("orvane\0TFRM_ORVANE\0", 19));
        client->setName(hidden, "Orvane#B");

        frame = client->create(client->root, {100, 100, 80, 80});
        framed = client->create(frame, {5, 20, 70, 55});
        client->setClass(framed, QByteArray("xterm\0XTerm\0", 12));
        client->setNetName(framed, "端末 ターミナル");
        // A mapped child becomes viewable only once its parent is mapped too, so both calls are
        // needed.
        client->map(framed);
        client->map(frame);

        // The key press mask lets this client receive the keys that the activation test sends.
        shown = client->create(client->root, {200, 200, 60, 40}, XCB_EVENT_MASK_KEY_PRESS);
        client->setClass(shown, QByteArray("orvane\0TFRM_ORVANE\0", 19));
        client->setNetName(shown, "Orvane#A");
        client->setName(shown, "ignored when _NET_WM_NAME is there");
        client->map(shown);
        // Must come last: the tests query through the service's connection as soon as this
        // returns.
        client->sync();
    }
};

TEST_F(X11WindowServiceTest, EnumeratesClientsTopDownHiddenAndFramedIncluded) {
    QList<TopLevelWindowInfo> mine;
    for (const auto& w : h.windows().topLevelWindows()) {
        // Keeps the service's order but ignores other windows, so the checks do not depend on what
        // else is on the display.
        if (w.id == shown || w.id == hidden || w.id == framed) {
            mine.push_back(w);
        }
    }
    ASSERT_EQ(mine.size(), 3);
    EXPECT_EQ(mine[0].id, shown);
    EXPECT_EQ(mine[0].title, "Orvane#A");
    EXPECT_EQ(mine[0].className, "TFRM_ORVANE");
    EXPECT_TRUE(mine[0].visible);
    // The framed client is expected under its own id, at the stacking place of its frame: above
    // hidden, below shown.
    EXPECT_EQ(mine[1].id, framed);
    EXPECT_EQ(mine[1].title, "端末 ターミナル");
    EXPECT_EQ(mine[1].className, "XTerm");
    EXPECT_TRUE(mine[1].visible);
    EXPECT_EQ(mine[2].id, hidden);
    EXPECT_EQ(mine[2].title, "Orvane#B");
    EXPECT_FALSE(mine[2].visible);
}

TEST_F(X11WindowServiceTest, WindowsOfOthersLeaveOutOnlyTheServicesOwn) {
    // A window of the service's own connection beside the other client's.
    X11WindowService& s = h.windows();
    xcb_connection_t* own = s.connection();
    const xcb_window_t ownTop = xcb_generate_id(own);
    xcb_create_window(own, XCB_COPY_FROM_PARENT, ownTop, client->root, 0, 0, 10, 10, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    s.setWindowClass(ownTop, "orvane", "TFRM_ORVANE");
    auto ids = [](const QList<TopLevelWindowInfo>& list) {
        QList<WindowId> out;
        for (const auto& w : list) {
            out.push_back(w.id);
        }
        return out;
    };
    QList<WindowId> all = ids(s.topLevelWindows());
    // Without this check, removing the id below would prove nothing if the window had not been
    // listed at all.
    ASSERT_TRUE(all.contains(ownTop));
    all.removeAll(WindowId(ownTop));
    const QList<TopLevelWindowInfo> others = s.topLevelWindowsOfOthers();
    // Compares the order as well as the ids, so leaving out the own window must not disturb the
    // stacking of the rest.
    EXPECT_EQ(ids(others), all);
    ASSERT_TRUE(ids(others).contains(shown) && ids(others).contains(framed));
    EXPECT_EQ(others[ids(others).indexOf(shown)].title, "Orvane#A");
    EXPECT_EQ(others[ids(others).indexOf(framed)].className, "XTerm");
}

TEST_F(X11WindowServiceTest, FindControlFindsRealWindows) {
    TFindControl fc(nullptr, &h.windows());
    fc.setSearchFormClassName("TFRM_ORVANE");
    // The search goes from the top down: shown is the first match, hidden the second although
    // unmapped, and then there is none left.
    ASSERT_TRUE(fc.Find());
    EXPECT_EQ(fc.FindFormHandle(), shown);
    ASSERT_TRUE(fc.FindNext());
    EXPECT_EQ(fc.FindFormHandle(), hidden);
    EXPECT_FALSE(fc.FindNext());
    fc.setSearchFormClassName("");
    // The pattern is in hiragana and the framed window's title in katakana, so a match needs the
    // two scripts to be treated alike.
    fc.setSearchFormName("たーみなる");
    fc.setSearchFormRegExp(true);
    ASSERT_TRUE(fc.Find());
    EXPECT_EQ(fc.FindFormHandle(), framed);
}

TEST_F(X11WindowServiceTest, ActivationWithoutAWindowManagerMovesTheInputFocus) {
    X11WindowService& s = h.windows();
    ASSERT_FALSE(s.hasWindowManager());
    ASSERT_TRUE(s.activateWindow(framed));
    EXPECT_EQ(s.activeWindow(), framed);
    ASSERT_TRUE(s.activateWindow(shown));
    EXPECT_EQ(s.activeWindow(), shown);
    // An unmapped window cannot take the focus; the focus stays.
    EXPECT_FALSE(s.activateWindow(hidden));
    EXPECT_EQ(s.activeWindow(), shown);

    // Keys pressed through XTest reach the focused window.
    ASSERT_TRUE(h.pressKey('q', {E2eKey::ControlL}));
    bool gotCtrlQ = false;
    E2eHarness::waitUntil(
        [&] {
            // Empties the queue on each pass, since other events may arrive before the key.
            while (xcb_generic_event_t* ev = xcb_poll_for_event(client->c)) {
                // The mask removes the bit that marks events sent by another client, leaving the
                // plain event type.
                if ((ev->response_type & 0x7f) == XCB_KEY_PRESS) {
                    auto* k = reinterpret_cast<xcb_key_press_event_t*>(ev);
                    // The state holds the modifiers as they were just before the event. The press
                    // of Control itself therefore does not count, but the q pressed while it is
                    // held does.
                    if (k->event == shown && (k->state & XCB_MOD_MASK_CONTROL)) {
                        gotCtrlQ = true;
                    }
                }
                std::free(ev);
            }
            return gotCtrlQ;
        },
        5000);
    EXPECT_TRUE(gotCtrlQ);
}

TEST_F(X11WindowServiceTest, HintsForOurOwnWindows) {
    X11WindowService& s = h.windows();
    const xcb_window_t w = client->create(client->root, {0, 0, 10, 10});
    // The window must exist on the server before the service, on its own connection, sets
    // properties on it.
    client->sync();
    s.setWindowClass(w, "orvane", "TFRM_ORVANE");
    s.setDockType(w);
    s.setSkipTaskbar(w);
    s.setSkipTaskbar(w); // again before the next show: no duplicates
    EXPECT_EQ(s.windowClass(w), "TFRM_ORVANE");
    EXPECT_EQ(client->atoms(w, "_NET_WM_WINDOW_TYPE"), QList<xcb_atom_t>{client->atom("_NET_WM_WINDOW_TYPE_DOCK")});
    EXPECT_EQ(client->atoms(w, "_NET_WM_STATE"), (QList<xcb_atom_t>{client->atom("_NET_WM_STATE_SKIP_TASKBAR"),
                                                                    client->atom("_NET_WM_STATE_SKIP_PAGER")}));
}

TEST_F(X11WindowServiceTest, StackingRequests) {
    X11WindowService& s = h.windows();
    s.raiseWindow(hidden); // unmapped windows are stacked too
    auto order = [&] {
        QList<WindowId> ids;
        for (const auto& w : s.topLevelWindows()) {
            if (w.id == shown || w.id == hidden || w.id == framed) {
                ids.push_back(w.id);
            }
        }
        return ids;
    };
    // The order was shown, framed, hidden; raising hidden moves it to the front and leaves the
    // other two as they were.
    EXPECT_EQ(order(), (QList<WindowId>{hidden, shown, framed}));
    // The frame is restacked, not the client inside it, because stacking is relative to siblings
    // and only the frame shares the root as parent with hidden.
    s.stackBelow(frame, hidden);
    EXPECT_EQ(order(), (QList<WindowId>{hidden, framed, shown}));
}

// The notices of our own moves that the slide drops: only the echo of the geometry the window
// already has, sent by the server to the window itself; any other notice reaches the toolkit.
TEST_F(X11WindowServiceTest, PointerPositionFollowsThePointerAcrossWindows) {
    X11WindowService& s = h.windows();
    // Over the bare screen, over another client's window and inside a framed one.
    for (const QPoint p : {QPoint(3, 1000), QPoint(220, 210), QPoint(130, 150), QPoint(0, 0)}) {
        // With the root as destination the coordinates are absolute, and without a source window
        // the warp is unconditional.
        xcb_warp_pointer(client->c, XCB_NONE, client->root, 0, 0, 0, 0, qint16(p.x()), qint16(p.y()));
        client->sync();
        EXPECT_EQ(s.pointerPosition(), p);
    }
    // Asked ahead: the answer read soon after is the one asked for; one left unread longer is
    // dropped and the pointer asked anew.
    auto warp = [&](QPoint p) {
        xcb_warp_pointer(client->c, XCB_NONE, client->root, 0, 0, 0, 0, qint16(p.x()), qint16(p.y()));
        client->sync();
    };
    warp({40, 50});
    s.requestPointerPosition();
    EXPECT_EQ(s.pointerPosition(), QPoint(40, 50));
    // This question is asked while the pointer is still at 40,50. After the pause and the warp, an
    // answer kept too long would show up as that old position instead of 60,70.
    s.requestPointerPosition();
    QThread::msleep(80);
    warp({60, 70});
    EXPECT_EQ(s.pointerPosition(), QPoint(60, 70));
    EXPECT_EQ(s.pointerPosition(), QPoint(60, 70)) << "nothing left over from the dropped answer";
}

TEST(OwnMoveEchoes, OnlyTheEchoOfTheWindowsOwnGeometryIsDropped) {
    QWindow window;
    window.setGeometry(-24, 0, 170, 1024);
    // Creates the platform window without showing it, so there is a window id and a handle to
    // compare with.
    window.create();
    ASSERT_TRUE(window.handle());
    const auto id = xcb_window_t(window.handle()->winId());
    X11WindowService s{QByteArray("!")}; // no display needed
    const std::unique_ptr<QAbstractNativeEventFilter> filter = s.dropOwnMoveEchoes({&window, nullptr});
    ASSERT_TRUE(filter);
    const QRect placed = window.handle()->geometry(); // where the window was last placed
    // Builds the notice the window would get for its own placement, with event and window both
    // naming it, lets the caller alter it and passes it to the filter. True means the filter
    // swallowed it, false that it goes on to the toolkit.
    auto dropped = [&](auto change, QByteArray type = "xcb_generic_event_t") {
        xcb_configure_notify_event_t e{};
        e.response_type = XCB_CONFIGURE_NOTIFY;
        e.event = e.window = id;
        e.x = qint16(placed.x());
        e.y = qint16(placed.y());
        e.width = quint16(placed.width());
        e.height = quint16(placed.height());
        change(e);
        qintptr result = 0;
        return filter->nativeEventFilter(type, &e, &result);
    };
    EXPECT_TRUE(dropped([](auto&) {})) << "the echo of the window's own move";
    EXPECT_FALSE(dropped([](auto& e) { e.x -= 24; })) << "moved elsewhere";
    EXPECT_FALSE(dropped([](auto& e) { e.height -= 1; })) << "another size";
    // Resized after the filter was made: even the echo of the window's own geometry passes.
    window.handle()->setGeometry(QRect(placed.topLeft(), placed.size() + QSize(0, 10)));
    ASSERT_EQ(window.handle()->geometry().size(), placed.size() + QSize(0, 10));
    // placed still holds the size from before the resize, so adding 10 makes the notice match the
    // window's present geometry. It must pass all the same, so that the toolkit learns of the new
    // size.
    EXPECT_FALSE(dropped([](auto& e) { e.height += 10; })) << "the echo of a resize";
    EXPECT_FALSE(dropped([](auto& e) { e.response_type |= 0x80; })) << "sent by a window manager";
    EXPECT_FALSE(dropped([&](auto& e) { e.event = id + 1; })) << "the copy for the parent";
    EXPECT_FALSE(dropped([&](auto& e) { e.event = e.window = id + 1; })) << "another window";
    EXPECT_FALSE(dropped([](auto& e) { e.response_type = XCB_EXPOSE; })) << "another event";
    EXPECT_FALSE(dropped([](auto&) {}, "windows_generic_MSG")) << "another platform's event";
}

} // namespace
