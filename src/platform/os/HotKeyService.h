#pragma once
// System-wide hot keys: a key combination registered under an identifier raises a callback with
// that identifier whenever it is pressed, whichever application has the keyboard focus.
// One implementation per platform is compiled in (x11/, win32/); createHotKeyService() returns it.
#include <functional>
#include <memory>

class QWindow;

// Modifier flags of a registration; the values of the classic hot-key call.
enum HotKeyModifier : unsigned {
    HotKeyAlt = 1,
    HotKeyControl = 2,
    HotKeyShift = 4,
};

class HotKeyService {
public:
    using Handler = std::function<void(int id)>;

    virtual ~HotKeyService() = default;

    // Registers virtualKey (a classic virtual-key code, 'A'..'Z', '0'..'9', 0x70 for F1, ...) with
    // the HotKeyModifier flags under id. False when the system refuses: the combination is held by
    // another program or another registration, the id is already in use, the key is unknown or 0,
    // or there is no hot-key service on this display.
    virtual bool registerHotKey(int id, unsigned modifiers, unsigned virtualKey) = 0;
    // The same registration in two halves, so that waiting for the system's answer can overlap
    // other work: the request goes out now, and the returned call gives the answer registerHotKey
    // would have given. It must be made before any other call on the service. Services whose
    // answer takes no waiting register at once.
    virtual std::function<bool()> registerHotKeyLater(int id, unsigned modifiers, unsigned virtualKey) {
        const bool ok = registerHotKey(id, modifiers, virtualKey);
        return [ok] { return ok; };
    }
    // False when id was not registered.
    virtual bool unregisterHotKey(int id) = 0;
    // Called once per press of a registered combination, from the event loop of the thread that
    // created the service (never from inside the native event dispatch itself).
    virtual void setHandler(Handler handler) = 0;
    // Brings the given top-level window to the foreground and gives it the input focus.
    virtual void setForegroundWindow(QWindow* window) = 0;
};

// The service of the platform this program was built for. On a display without one (for example
// Qt's offscreen platform) every registration fails; nothing else breaks.
std::unique_ptr<HotKeyService> createHotKeyService();
