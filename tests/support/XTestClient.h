/*
 * Drives the X server over a connection of its own, separate from the one Qt uses. Callers name
 * keys by keysym, and keycode() turns these into the keycodes that XTest and grabs need. Methods
 * that inject input, release a grab or change the keyboard map end in sync(), so the server has
 * handled the request by the time they return. A key placed with mapOnSpareKeycode is pressed
 * through rawKey and removed again with restoreSpareKeycode.
 */
#pragma once
#include <QString>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <thread>
#include <vector>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

inline constexpr uint32_t kKeysymControlL = 0xffe3;
inline constexpr uint32_t kKeysymNumLock = 0xff7f;

// Another X client of a test display: presses keys and buttons through XTest, holds key grabs of
// its own and changes the keyboard map, as another program on the desktop would.
class XTestClient {
public:
    explicit XTestClient(const QString& display) {
        m_conn = xcb_connect(display.toLocal8Bit().constData(), nullptr);
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_conn)).data->root;
        // This table holds the keyboard map as it was when the client was created; nothing here
        // refreshes it after a mapping change.
        m_syms = xcb_key_symbols_alloc(m_conn);
    }
    ~XTestClient() {
        xcb_key_symbols_free(m_syms);
        xcb_disconnect(m_conn);
    }
    bool ok() const { return xcb_connection_has_error(m_conn) == 0; }

    // Takes the first of the keycodes that carry keysym, or 0 when there is none. The list is
    // allocated by the library and belongs to the caller.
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
        key(kKeysymControlL, true);
        key(keysym, true);
        if (holdMs > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
        }
        // Released in reverse order, so Ctrl is still down when the key goes up.
        key(keysym, false);
        key(kKeysymControlL, false);
    }
    // True when this client could grab the combination (it then holds it until ungrab).
    bool grab(uint32_t keysym, uint16_t mods) {
        // The checked request waits for the server's verdict, so no sync() is needed. The server
        // refuses with an error when another client already grabs the same key and modifiers.
        // Modifiers must match exactly: a grab for Ctrl alone does not fire while NumLock is on,
        // unless that mask is grabbed as well.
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
        // The mask also carries the pressed mouse buttons, in the bits above the eight modifiers.
        const uint16_t mask = r ? r->mask : 0;
        free(r);
        return mask;
    }
    uint16_t numLockMask() {
        const xcb_keycode_t nl = keycode(kKeysymNumLock);
        xcb_get_modifier_mapping_reply_t* map =
            xcb_get_modifier_mapping_reply(m_conn, xcb_get_modifier_mapping(m_conn), nullptr);
        uint16_t mask = 0;
        if (map) {
            const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(map);
            // The reply is eight rows, one per modifier, each keycodes_per_modifier long, so the
            // row number is the modifier's bit. With 4 keycodes per row, a match at index 16 lies
            // in row 4 and gives 1 << 4 = 0x10, which is Mod2.
            for (int i = 0; i < 8 * map->keycodes_per_modifier; ++i) {
                if (codes[i] == nl) {
                    mask = uint16_t(1u << (i / map->keycodes_per_modifier));
                }
            }
            free(map);
        }
        return mask;
    }

    // Moves the pointer to a root position and clicks button 1 there.
    void clickAt(int x, int y) {
        // Detail 0 makes the coordinates absolute on the root window.
        xcb_test_fake_input(m_conn, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, m_root, int16_t(x), int16_t(y), 0);
        sync();
        xcb_test_fake_input(m_conn, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        sync();
        xcb_test_fake_input(m_conn, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        sync();
    }
    void moveTo(int x, int y) {
        xcb_test_fake_input(m_conn, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, m_root, int16_t(x), int16_t(y), 0);
        sync();
    }
    xcb_window_t childUnderPointer() {
        xcb_query_pointer_reply_t* r = xcb_query_pointer_reply(m_conn, xcb_query_pointer(m_conn, m_root), nullptr);
        // A direct child of the root, not the innermost window; 0 when the pointer is over the
        // bare root.
        const xcb_window_t w = r ? r->child : 0;
        free(r);
        return w;
    }
    xcb_window_t inputFocus() {
        xcb_get_input_focus_reply_t* r = xcb_get_input_focus_reply(m_conn, xcb_get_input_focus(m_conn), nullptr);
        const xcb_window_t w = r ? r->focus : 0;
        free(r);
        return w;
    }

    // Puts keysym on a keycode that has no symbols yet; returns that keycode (0 if none is free).
    xcb_keycode_t mapOnSpareKeycode(uint32_t keysym) {
        const xcb_setup_t* setup = xcb_get_setup(m_conn);
        const int first = setup->min_keycode, count = setup->max_keycode - setup->min_keycode + 1;
        xcb_get_keyboard_mapping_reply_t* map =
            xcb_get_keyboard_mapping_reply(m_conn, xcb_get_keyboard_mapping(m_conn, first, count), nullptr);
        if (!map) {
            return 0;
        }
        const int per = map->keysyms_per_keycode;
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map);
        xcb_keycode_t spare = 0;
        // Searches from the highest keycode down. Row i belongs to keycode first + i and counts as
        // free only when all its per entries are 0. With keycodes 8 to 255, count is 248 and the
        // search starts at i = 247, keycode 255.
        for (int i = count - 1; i >= 0 && spare == 0; --i) {
            bool empty = true;
            for (int j = 0; j < per; ++j) {
                empty = empty && syms[i * per + j] == 0;
            }
            if (empty) {
                spare = xcb_keycode_t(first + i);
            }
        }
        if (spare) {
            std::vector<xcb_keysym_t> row(per, 0);
            row[0] = keysym;
            xcb_change_keyboard_mapping(m_conn, 1, spare, uint8_t(per), row.data());
            // Only the latest keycode is remembered, so restore it before mapping another. The
            // destructor does not restore it.
            m_changedKeycode = spare;
            m_changedPer = per;
            sync();
        }
        free(map);
        // Press this keycode with rawKey: key() looks keysyms up in the table loaded earlier,
        // which does not know the new one.
        return spare;
    }
    // Writes back an all-zero row of the same width. Does nothing when no keycode is mapped, so a
    // second call is harmless.
    void restoreSpareKeycode() {
        if (m_changedKeycode) {
            std::vector<xcb_keysym_t> row(m_changedPer, 0);
            xcb_change_keyboard_mapping(m_conn, 1, m_changedKeycode, uint8_t(m_changedPer), row.data());
            m_changedKeycode = 0;
            sync();
        }
    }
    void rawKey(xcb_keycode_t kc, bool down) {
        xcb_test_fake_input(m_conn, down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, kc, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        sync();
    }

private:
    xcb_keycode_t m_changedKeycode = 0;
    int m_changedPer = 0;
    // Waiting for a reply flushes the output buffer, and the server handles one client's requests
    // in order, so everything sent before has been processed. The reply itself is not used. Other
    // clients may still have to read the resulting events.
    void sync() { free(xcb_get_input_focus_reply(m_conn, xcb_get_input_focus(m_conn), nullptr)); }

    xcb_connection_t* m_conn = nullptr;
    xcb_window_t m_root = 0;
    xcb_key_symbols_t* m_syms = nullptr;
};
