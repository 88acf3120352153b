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
    std::function<bool()> registerHotKeyLater(int id, unsigned modifiers, unsigned virtualKey) override;
    bool unregisterHotKey(int id) override;
    void setHandler(Handler handler) override { FHandler = std::move(handler); }
    void setForegroundWindow(QWindow* window) override;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

    // True when this service talks to an X server (false on other Qt platforms).
    bool isConnected() const { return FConn != nullptr; }

private:
    struct Registration {
        unsigned modifiers = 0; // HotKeyModifier flags
        uint32_t keysym = 0;
        uint16_t xmods = 0; // X modifier mask for the flags, without lock bits
        std::vector<xcb_keycode_t> keycodes;
        bool grabbed = false;
    };

    // The keyboard map and the modifier map are asked for without waiting (requestKeyboard) and
    // their answers read when first needed (ensureKeyboard), by then usually there.
    void requestKeyboard();
    void ensureKeyboard();
    void freeKeyboard();
    // The first event number of the keyboard extension (0 without it), its answer read on first use.
    uint8_t xkbFirstEvent();
    std::vector<uint16_t> lockVariants() const;
    uint16_t xModifiersFor(unsigned modifiers) const;
    std::vector<xcb_keycode_t> keycodesFor(uint32_t keysym) const;
    // A grab's requests, sent, and a request with a reply after them: once that reply is in, every
    // grab's error (if any) is in too, so reading the answers takes no further round trip.
    struct PendingGrab {
        struct Key {
            xcb_keycode_t kc;
            uint16_t mods;
            xcb_void_cookie_t cookie;
        };
        std::vector<Key> keys;
        xcb_get_input_focus_cookie_t sync{};
    };
    // Registrations whose grabs went out and whose answer is not read yet: answered, in the order
    // they were made, before anything else the service does, and before a key event is handled
    // (the grabs hold at the server from the moment they were sent).
    struct Unanswered {
        int id;
        Registration reg;
        PendingGrab pending;
    };
    void answerPending();
    bool grab(Registration& reg);
    PendingGrab sendGrab(Registration& reg);
    bool finishGrab(Registration& reg, const PendingGrab& pending);
    void ungrab(Registration& reg);
    void keyboardChanged();
    int matchPress(xcb_keycode_t keycode, uint16_t state) const;
    bool isOurKeycode(xcb_keycode_t keycode) const;

    xcb_connection_t* FConn = nullptr;
    xcb_window_t FRoot = 0;
    _XCBKeySymbols* FSymbols = nullptr;
    // The key codes of each key symbol looked up with the current keyboard map (finding them
    // scans the whole map); forgotten with the map.
    mutable std::map<uint32_t, std::vector<xcb_keycode_t>> FKeycodes;
    uint16_t FAltMask = 0;
    uint16_t FNumLockMask = 0;
    uint16_t FScrollLockMask = 0;
    uint8_t FXkbFirstEvent = 0;
    bool FXkbAsked = false;
    unsigned int FXkbQuestion = 0;
    bool FModifiersAsked = false;
    unsigned int FModifiersQuestion = 0;
    std::vector<Unanswered> FUnanswered;
    std::map<int, bool> FAnswers; // answered registrations whose caller has not asked yet
    bool FRegrabPending = false;
    std::map<int, Registration> FRegs;
    std::map<xcb_keycode_t, xcb_timestamp_t> FLastRelease;
    Handler FHandler;
    // Receiver of the queued deliveries; destroyed with the service, which cancels them.
    std::unique_ptr<QObject> FContext;
};
