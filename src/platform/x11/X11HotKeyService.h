#pragma once
// Global hot keys on X11: passive key grabs on the root window of Qt's own connection, one grab
// per keycode of the key and per combination of the lock modifiers (Caps Lock, Num Lock,
// Scroll Lock), so the key works whatever lock state the keyboard is in. Presses arrive through a
// native event filter.
#include "platform/os/HotKeyService.h"

#include <QAbstractNativeEventFilter>
#include <QObject>

#include <map>
#include <memory>
#include <vector>

#include <xcb/xcb.h>

struct _XCBKeySymbols;

class X11HotKeyService final : public HotKeyService, public QAbstractNativeEventFilter {
public:
    X11HotKeyService();
    ~X11HotKeyService() override;

    bool registerHotKey(int id, unsigned modifiers, unsigned virtualKey) override;
    bool unregisterHotKey(int id) override;
    void setHandler(Handler handler) override { m_handler = std::move(handler); }
    void setForegroundWindow(QWindow* window) override;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

    // True when this service talks to an X server (false on other Qt platforms).
    bool isConnected() const { return m_conn != nullptr; }

private:
    struct Registration {
        unsigned modifiers = 0; // HotKeyModifier flags
        uint32_t keysym = 0;
        uint16_t xmods = 0; // X modifier mask for the flags, without lock bits
        std::vector<xcb_keycode_t> keycodes;
        bool grabbed = false;
    };

    void readKeyboard();
    void freeKeyboard();
    std::vector<uint16_t> lockVariants() const;
    uint16_t xModifiersFor(unsigned modifiers) const;
    std::vector<xcb_keycode_t> keycodesFor(uint32_t keysym) const;
    bool grab(Registration& reg);
    void ungrab(Registration& reg);
    void keyboardChanged();
    int matchPress(xcb_keycode_t keycode, uint16_t state) const;
    bool isOurKeycode(xcb_keycode_t keycode) const;

    xcb_connection_t* m_conn = nullptr;
    xcb_window_t m_root = 0;
    _XCBKeySymbols* m_symbols = nullptr;
    uint16_t m_altMask = 0;
    uint16_t m_numLockMask = 0;
    uint16_t m_scrollLockMask = 0;
    uint8_t m_xkbFirstEvent = 0;
    bool m_regrabPending = false;
    std::map<int, Registration> m_regs;
    std::map<xcb_keycode_t, xcb_timestamp_t> m_lastRelease;
    Handler m_handler;
    // Receiver of the queued deliveries; destroyed with the service, which cancels them.
    std::unique_ptr<QObject> m_context;
};
