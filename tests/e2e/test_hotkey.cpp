// The global hot key on a real X server: this program's QApplication runs on its own Xvfb, keys
// are pressed with XTest from a second X connection, and a third client competes for the grab.
#include "XvfbSession.h"
#include "widgets/Hkhotkey.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <vector>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

static XvfbSession xvfb;

namespace {

constexpr uint32_t XK_q = 0x71;
constexpr uint32_t XK_w = 0x77;
constexpr uint32_t XK_Control_L = 0xffe3;
constexpr uint32_t XK_Num_Lock = 0xff7f;
constexpr TShortCut kCtrlQ = scCtrl | 'Q';
constexpr TShortCut kCtrlW = scCtrl | 'W';

// Runs the event loop until pred holds or the time is up.
bool pumpUntil(const std::function<bool()>& pred, int ms = 3000) {
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        if (t.elapsed() > ms) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

void pumpFor(int ms) {
    pumpUntil([] { return false; }, ms);
}

// Another X client: presses keys through XTest and can hold grabs of its own.
class XClient {
public:
    XClient() {
        m_conn = xcb_connect(xvfb.display().toLocal8Bit().constData(), nullptr);
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_conn)).data->root;
        m_syms = xcb_key_symbols_alloc(m_conn);
    }
    ~XClient() {
        xcb_key_symbols_free(m_syms);
        xcb_disconnect(m_conn);
    }
    bool ok() const { return xcb_connection_has_error(m_conn) == 0; }

    xcb_keycode_t keycode(uint32_t keysym) {
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(m_syms, keysym);
        const xcb_keycode_t kc = codes ? codes[0] : 0;
        free(codes);
        return kc;
    }
    void key(uint32_t keysym, bool down) {
        xcb_test_fake_input(m_conn, down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, keycode(keysym), XCB_CURRENT_TIME, XCB_NONE,
                            0, 0, 0);
        sync();
    }
    // Ctrl+key, pressed and released; holdMs keeps the key down (long enough for auto-repeat).
    void ctrlChord(uint32_t keysym, int holdMs = 0) {
        key(XK_Control_L, true);
        key(keysym, true);
        if (holdMs > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
        }
        key(keysym, false);
        key(XK_Control_L, false);
    }
    // True when this client could grab the combination (it then holds it until ungrab).
    bool grab(uint32_t keysym, uint16_t mods) {
        xcb_generic_error_t* err =
            xcb_request_check(m_conn, xcb_grab_key_checked(m_conn, 0, m_root, mods, keycode(keysym),
                                                           XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        free(err);
        return err == nullptr;
    }
    void ungrab(uint32_t keysym, uint16_t mods) {
        xcb_ungrab_key(m_conn, keycode(keysym), m_root, mods);
        sync();
    }
    uint16_t modifierState() {
        xcb_query_pointer_reply_t* r = xcb_query_pointer_reply(m_conn, xcb_query_pointer(m_conn, m_root), nullptr);
        const uint16_t mask = r ? r->mask : 0;
        free(r);
        return mask;
    }
    uint16_t numLockMask() {
        const xcb_keycode_t nl = keycode(XK_Num_Lock);
        xcb_get_modifier_mapping_reply_t* map =
            xcb_get_modifier_mapping_reply(m_conn, xcb_get_modifier_mapping(m_conn), nullptr);
        uint16_t mask = 0;
        if (map) {
            const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(map);
            for (int i = 0; i < 8 * map->keycodes_per_modifier; ++i) {
                if (codes[i] == nl) {
                    mask = uint16_t(1u << (i / map->keycodes_per_modifier));
                }
            }
            free(map);
        }
        return mask;
    }

private:
    void sync() { free(xcb_get_input_focus_reply(m_conn, xcb_get_input_focus(m_conn), nullptr)); }

    xcb_connection_t* m_conn = nullptr;
    xcb_window_t m_root = 0;
    xcb_key_symbols_t* m_syms = nullptr;
};

class HotKeyOnXvfb : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(xvfb.running()) << xvfb.error().toStdString();
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        ASSERT_TRUE(keys.ok());
        hook.setActivate(false);
        hook.setOnHotKey([this](THookHotKey*, int index) { events.push_back(index); });
    }

    // Presses Ctrl+key and returns the indexes raised for that one press.
    std::vector<int> pressCtrl(uint32_t keysym, int holdMs = 0) {
        events.clear();
        keys.ctrlChord(keysym, holdMs);
        pumpUntil([this] { return !events.empty(); }, 2000);
        pumpFor(300); // anything more would arrive now
        return events;
    }

    THookHotKey hook;
    XClient keys;
    std::vector<int> events;
};

TEST_F(HotKeyOnXvfb, CtrlQRaisesIndexZeroOncePerPressAlsoWithNumLockAndWhenHeld) {
    ASSERT_TRUE(hook.Add(0, kCtrlQ));
    EXPECT_EQ(pressCtrl(XK_q), std::vector<int>{0});
    EXPECT_EQ(pressCtrl(XK_q), std::vector<int>{0});
    // A key without the hot key's modifiers is not taken.
    events.clear();
    keys.key(XK_q, true);
    keys.key(XK_q, false);
    pumpFor(300);
    EXPECT_TRUE(events.empty());

    // Held past the auto-repeat delay: still one press.
    EXPECT_EQ(pressCtrl(XK_q, 1200), std::vector<int>{0});

    const uint16_t numLock = keys.numLockMask();
    ASSERT_NE(numLock, 0) << "Num_Lock is not on a modifier of this server";
    keys.key(XK_Num_Lock, true);
    keys.key(XK_Num_Lock, false);
    ASSERT_TRUE(keys.modifierState() & numLock);
    EXPECT_EQ(pressCtrl(XK_q), std::vector<int>{0});
    keys.key(XK_Num_Lock, true);
    keys.key(XK_Num_Lock, false);
    ASSERT_FALSE(keys.modifierState() & numLock);

    EXPECT_TRUE(hook.Delete(0));
    EXPECT_TRUE(pressCtrl(XK_q).empty());
}

TEST_F(HotKeyOnXvfb, AddFailsWhileAnotherClientHoldsTheCombination) {
    XClient other;
    ASSERT_TRUE(other.grab(XK_q, XCB_MOD_MASK_CONTROL));
    EXPECT_FALSE(hook.Add(0, kCtrlQ));

    // The variants that could be grabbed were released again: a third client gets Ctrl+Lock+Q.
    XClient third;
    EXPECT_TRUE(third.grab(XK_q, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_LOCK));
    third.ungrab(XK_q, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_LOCK);

    other.ungrab(XK_q, XCB_MOD_MASK_CONTROL);
    EXPECT_TRUE(hook.Add(0, kCtrlQ));
    EXPECT_EQ(pressCtrl(XK_q), std::vector<int>{0});

    // Now we hold it: the other client is refused.
    EXPECT_FALSE(other.grab(XK_q, XCB_MOD_MASK_CONTROL));
    EXPECT_TRUE(hook.Delete(0));
    EXPECT_TRUE(other.grab(XK_q, XCB_MOD_MASK_CONTROL));
    other.ungrab(XK_q, XCB_MOD_MASK_CONTROL);
}

TEST_F(HotKeyOnXvfb, SecondRegistrationOfOneIndexOrCombinationFails) {
    ASSERT_TRUE(hook.Add(0, kCtrlQ));
    EXPECT_FALSE(hook.Add(0, kCtrlW)); // index in use
    EXPECT_FALSE(hook.Add(1, kCtrlQ)); // combination in use
    EXPECT_TRUE(pressCtrl(XK_w).empty());
    EXPECT_EQ(pressCtrl(XK_q), std::vector<int>{0});
    EXPECT_TRUE(hook.Delete(0));
}

TEST_F(HotKeyOnXvfb, ChangeAndApplyWithoutHook) {
    // Change on an index never registered: false, yet the new key works.
    EXPECT_FALSE(hook.Change(0, kCtrlQ));
    EXPECT_EQ(pressCtrl(XK_q), std::vector<int>{0});

    EXPECT_TRUE(hook.Change(0, kCtrlW));
    EXPECT_TRUE(pressCtrl(XK_q).empty());
    EXPECT_EQ(pressCtrl(XK_w), std::vector<int>{0});

    EXPECT_TRUE(hook.Apply(0, kCtrlW, false));
    EXPECT_TRUE(pressCtrl(XK_w).empty());
    XClient other; // released at the server, not only forgotten
    EXPECT_TRUE(other.grab(XK_w, XCB_MOD_MASK_CONTROL));
    other.ungrab(XK_w, XCB_MOD_MASK_CONTROL);

    EXPECT_FALSE(hook.Apply(0, kCtrlW, false)); // nothing left to delete
}

TEST_F(HotKeyOnXvfb, ActivateBringsTheOwnerWindowForward) {
    QWidget owner;
    owner.resize(200, 100);
    owner.show();
    QWidget other;
    other.resize(200, 100);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(pumpUntil([&] { return QApplication::activeWindow() == &other; }));

    THookHotKey ownHook(&owner);
    int calls = 0;
    ownHook.setOnHotKey([&](THookHotKey*, int) { ++calls; });
    ASSERT_TRUE(ownHook.Add(0, kCtrlQ));
    keys.ctrlChord(XK_q);
    ASSERT_TRUE(pumpUntil([&] { return calls == 1; }));
    EXPECT_TRUE(pumpUntil([&] { return QApplication::activeWindow() == &owner; }));
}

} // namespace
