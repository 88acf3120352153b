/*
 * Registers system-wide hot keys by grabbing key combinations on the X root window and turns
 * grabbed presses into handler calls. A registration goes out as a batch of checked grabs and
 * waits in FUnanswered until answerPending reads the server's verdict and moves an accepted one to
 * FRegs. Registering, unregistering and key events settle that queue first. The native event
 * filter matches presses against FRegs and queues the handler; when the key map changes, it queues
 * a rebuild that releases and repeats the grabs. With FConn null, registration and event handling
 * are off.
 */
#include "platform/x11/X11HotKeyService.h"

#include "platform/x11/VirtualKeyMap.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMetaObject>
#include <QScreen>
#include <QWindow>
#include <qpa/qplatformnativeinterface.h>

#include <algorithm>
#include <set>
#include <utility>

#include <xcb/xcb_keysyms.h>

namespace {

constexpr uint32_t kNumLockSym = 0xff7f;
constexpr uint32_t kScrollLockSym = 0xff14;
constexpr uint32_t kAltLSym = 0xffe9;
constexpr uint32_t kAltRSym = 0xffea;
// XKB event subtypes that mean the key map changed.
constexpr uint8_t kXkbNewKeyboardNotify = 0;
constexpr uint8_t kXkbMapNotify = 1;

// Combinations held by any service of this process: the X server lets one client grab the same
// combination twice, the classic hot-key call does not.
std::set<std::pair<uint32_t, unsigned>>& heldInProcess() {
    // One set serves the whole process and has no lock. Entries pair the keysym with the HotKey
    // modifier flags, not the X modifier bits, so they stay valid when the key map changes.
    static std::set<std::pair<uint32_t, unsigned>> held;
    return held;
}

} // namespace

std::unique_ptr<HotKeyService> createHotKeyService() {
    return std::make_unique<X11HotKeyService>();
}

X11HotKeyService::X11HotKeyService() : FContext(std::make_unique<QObject>()) {
    auto* app = qGuiApp;
    auto* x11 = app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection()) {
        return; // not on X11: every registration fails
    }
    FConn = x11->connection();
    if (QPlatformNativeInterface* ni = QGuiApplication::platformNativeInterface()) {
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            FRoot = xcb_window_t(quintptr(ni->nativeResourceForScreen("rootwindow", screen)));
        }
    }
    if (FRoot == 0) {
        // Without a root window from Qt's platform interface, the first screen of the connection
        // setup is used.
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(FConn));
        if (it.rem) {
            FRoot = it.data->root;
        }
    }
    if (FRoot == 0) {
        FConn = nullptr;
        return;
    }
    // Nothing here waits for the display server: the window is being built meanwhile.
    FXkbQuestion = xcb_query_extension(FConn, 9, "XKEYBOARD").sequence;
    // Only the sequence number is kept; xkbFirstEvent rebuilds the cookie from it and reads the
    // reply when first needed. 9 is the length of the extension's name.
    FXkbAsked = true;
    requestKeyboard();
    xcb_flush(FConn);
    QCoreApplication::instance()->installNativeEventFilter(this);
}

// Only the first call may wait for the server. If the extension is absent or the query fails,
// FXkbFirstEvent keeps its value; nativeEventFilter takes 0 as "no XKB events".
uint8_t X11HotKeyService::xkbFirstEvent() {
    if (FXkbAsked) {
        FXkbAsked = false;
        if (xcb_query_extension_reply_t* r =
                xcb_query_extension_reply(FConn, xcb_query_extension_cookie_t{FXkbQuestion}, nullptr)) {
            if (r->present) {
                FXkbFirstEvent = r->first_event;
            }
            free(r);
        }
    }
    return FXkbFirstEvent;
}

X11HotKeyService::~X11HotKeyService() {
    if (!FConn) {
        return;
    }
    if (QCoreApplication* app = QCoreApplication::instance()) {
        app->removeNativeEventFilter(this);
        // Grabs still in flight must reach FRegs first, or the loop below would not release them.
        answerPending();
        for (auto& [id, reg] : FRegs) {
            ungrab(reg);
            heldInProcess().erase({reg.keysym, reg.modifiers});
        }
        xcb_flush(FConn);
    }
    freeKeyboard();
}

// The cached keycodes were looked up in FSymbols, so they are dropped together with it.
void X11HotKeyService::freeKeyboard() {
    FKeycodes.clear();
    if (FSymbols) {
        xcb_key_symbols_free(FSymbols);
        FSymbols = nullptr;
    }
}

// Key symbols and the modifier bits that Alt, Num Lock and Scroll Lock sit on; they differ
// between keyboard maps.
void X11HotKeyService::requestKeyboard() {
    freeKeyboard();
    FSymbols = xcb_key_symbols_alloc(FConn); // asks for the keyboard map, read on first lookup
    // The reply is left unread until ensureKeyboard; up to then the masks still hold the values of
    // the previous map.
    FModifiersQuestion = xcb_get_modifier_mapping(FConn).sequence;
    FModifiersAsked = true;
}

// Reads the modifier mapping asked for by requestKeyboard. The flag lets each reply be claimed
// once, so further calls cost nothing.
void X11HotKeyService::ensureKeyboard() {
    if (!FModifiersAsked) {
        return;
    }
    FModifiersAsked = false;
    FAltMask = 0;
    FNumLockMask = 0;
    FScrollLockMask = 0;
    xcb_get_modifier_mapping_reply_t* map =
        xcb_get_modifier_mapping_reply(FConn, xcb_get_modifier_mapping_cookie_t{FModifiersQuestion}, nullptr);
    if (map && FSymbols) {
        const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(map);
        const int perModifier = map->keycodes_per_modifier;
        // The keycodes form a flat table of eight rows: Shift, Lock, Control, Mod1 to Mod5. With 4
        // keycodes per modifier, Mod1 (row 3) takes codes[12] to codes[15]; a 0 marks an unused
        // slot.
        for (int mod = 0; mod < 8; ++mod) {
            for (int i = 0; i < perModifier; ++i) {
                const xcb_keycode_t kc = codes[mod * perModifier + i];
                if (kc == 0) {
                    continue;
                }
                // A key may carry the wanted symbol only on a shifted level or in the second
                // group, so the first four columns are searched.
                for (int col = 0; col < 4; ++col) {
                    const xcb_keysym_t sym = xcb_key_symbols_get_keysym(FSymbols, kc, col);
                    if (sym == kNumLockSym) {
                        FNumLockMask |= uint16_t(1u << mod);
                    } else if (sym == kScrollLockSym) {
                        FScrollLockMask |= uint16_t(1u << mod);
                    } else if ((sym == kAltLSym || sym == kAltRSym) && mod >= 3 && FAltMask == 0) {
                        // Rows 0 to 2 are never taken for Alt, and the first match wins: Alt_L in
                        // row 3 gives 1 << 3 = 8, which is Mod1.
                        FAltMask = uint16_t(1u << mod);
                    }
                }
            }
        }
    }
    free(map);
    // Mod1 is the usual place of Alt; it also serves when the reply failed.
    if (FAltMask == 0) {
        FAltMask = XCB_MOD_MASK_1;
    }
}

// A grab matches the modifier state exactly, so a hot key would go dead with Caps Lock or Num Lock
// on unless each mix of lock bits is grabbed too. With Num Lock on Mod2 (0x10) and no Scroll Lock
// bit, the variants are 0, 0x02, 0x10 and 0x12.
std::vector<uint16_t> X11HotKeyService::lockVariants() const {
    std::vector<uint16_t> locks{XCB_MOD_MASK_LOCK};
    if (FNumLockMask) {
        locks.push_back(FNumLockMask);
    }
    // Two locks on one bit would only produce the same variants twice.
    if (FScrollLockMask && FScrollLockMask != FNumLockMask) {
        locks.push_back(FScrollLockMask);
    }
    std::vector<uint16_t> variants;
    for (unsigned subset = 0; subset < (1u << locks.size()); ++subset) {
        uint16_t m = 0;
        for (size_t i = 0; i < locks.size(); ++i) {
            if (subset & (1u << i)) {
                m |= locks[i];
            }
        }
        variants.push_back(m);
    }
    return variants;
}

uint16_t X11HotKeyService::xModifiersFor(unsigned modifiers) const {
    uint16_t m = 0;
    if (modifiers & HotKeyAlt) {
        m |= FAltMask;
    }
    if (modifiers & HotKeyControl) {
        m |= XCB_MOD_MASK_CONTROL;
    }
    if (modifiers & HotKeyShift) {
        m |= XCB_MOD_MASK_SHIFT;
    }
    return m;
}

// Looks a keysym up once per keyboard map and caches the result in FKeycodes, an empty one
// included. freeKeyboard clears the cache.
std::vector<xcb_keycode_t> X11HotKeyService::keycodesFor(uint32_t keysym) const {
    if (!FSymbols) {
        return {};
    }
    const auto known = FKeycodes.find(keysym);
    if (known != FKeycodes.end()) {
        return known->second;
    }
    std::vector<xcb_keycode_t>& out = FKeycodes[keysym];
    if (xcb_keycode_t* codes = xcb_key_symbols_get_keycode(FSymbols, keysym)) {
        for (xcb_keycode_t* p = codes; *p != XCB_NO_SYMBOL; ++p) {
            // A keycode can be reported once for each column that holds the keysym; a duplicate
            // would be grabbed twice.
            if (std::find(out.begin(), out.end(), *p) == out.end()) {
                out.push_back(*p);
            }
        }
        free(codes);
    }
    return out;
}

// All or nothing: when any variant is refused (another client holds it: BadAccess), the variants
// that did succeed are released again so no half-registered key is left behind.
bool X11HotKeyService::grab(Registration& reg) {
    // Waits for the server at once, which suits the rebuild in keyboardChanged;
    // registerHotKeyLater uses the two halves separately so its caller can work in between.
    return finishGrab(reg, sendGrab(reg));
}

// Nothing is sent for a key without keycodes; finishGrab then refuses it.
X11HotKeyService::PendingGrab X11HotKeyService::sendGrab(Registration& reg) {
    // Must come first: the keycodes and the Alt bit below, and the lock bits in lockVariants,
    // depend on the current map.
    ensureKeyboard();
    reg.keycodes = keycodesFor(reg.keysym);
    reg.xmods = xModifiersFor(reg.modifiers);
    PendingGrab pending;
    if (reg.keycodes.empty()) {
        return pending;
    }
    for (xcb_keycode_t kc : reg.keycodes) {
        for (uint16_t lock : lockVariants()) {
            const uint16_t mods = reg.xmods | lock;
            pending.keys.push_back(
                {kc, mods, xcb_grab_key_checked(FConn, 0, FRoot, mods, kc, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC)});
        }
    }
    // The server handles requests in order, so the reply to this cheap query proves that all grabs
    // before it were processed. finishGrab waits for it once instead of making a round trip per
    // grab.
    pending.sync = xcb_get_input_focus(FConn);
    xcb_flush(FConn);
    return pending;
}

bool X11HotKeyService::finishGrab(Registration& reg, const PendingGrab& pending) {
    if (pending.keys.empty()) {
        reg.grabbed = false;
        return false;
    }
    // Only the arrival of the reply matters; its content is dropped.
    free(xcb_get_input_focus_reply(FConn, pending.sync, nullptr));
    bool ok = true;
    std::vector<const PendingGrab::Key*> succeeded;
    for (const PendingGrab::Key& p : pending.keys) {
        if (xcb_generic_error_t* err = xcb_request_check(FConn, p.cookie)) {
            // BadAccess: another client holds this combination; any other error refuses it too.
            ok = false;
            free(err);
        } else {
            succeeded.push_back(&p);
        }
    }
    if (!ok) {
        for (const PendingGrab::Key* p : succeeded) {
            xcb_ungrab_key(FConn, p->kc, FRoot, p->mods);
        }
        xcb_flush(FConn);
    }
    // ungrab and matchPress rely on this flag: it is true only while all variants are held.
    reg.grabbed = ok;
    return ok;
}

// Rebuilds the lock variants from the present masks, so it must run before the masks change, or it
// would release other combinations than those grabbed. The requests are not flushed here; callers
// do that.
void X11HotKeyService::ungrab(Registration& reg) {
    if (!reg.grabbed) {
        return;
    }
    for (xcb_keycode_t kc : reg.keycodes) {
        for (uint16_t lock : lockVariants()) {
            xcb_ungrab_key(FConn, kc, FRoot, reg.xmods | lock);
        }
    }
    reg.grabbed = false;
}

bool X11HotKeyService::registerHotKey(int id, unsigned modifiers, unsigned virtualKey) {
    // The second pair of parentheses calls the returned function, which waits for the answer.
    return registerHotKeyLater(id, modifiers, virtualKey)();
}

std::function<bool()> X11HotKeyService::registerHotKeyLater(int id, unsigned modifiers, unsigned virtualKey) {
    // Settles earlier registrations so that the checks for a used id or combination see them.
    answerPending();
    if (!FConn || FRegs.count(id)) {
        return [] { return false; };
    }
    const uint32_t keysym = keysymForVirtualKey(virtualKey);
    // Unknown flags are cut off before the comparison, so they cannot make a held combination look
    // free.
    modifiers &= HotKeyAlt | HotKeyControl | HotKeyShift;
    if (keysym == 0 || heldInProcess().count({keysym, modifiers})) {
        return [] { return false; };
    }
    Registration reg;
    reg.modifiers = modifiers;
    reg.keysym = keysym;
    PendingGrab pending = sendGrab(reg);
    // An answer left over from an earlier registration under this id must not be taken for the new
    // one.
    FAnswers.erase(id);
    FUnanswered.push_back({id, std::move(reg), std::move(pending)});
    // The function captures this, so it must not be called after the service is gone. It hands out
    // the answer once; a second call finds none and returns false, even if the key is registered.
    return [this, id] {
        answerPending();
        const auto answer = FAnswers.find(id);
        if (answer == FAnswers.end()) {
            return false;
        }
        const bool ok = answer->second;
        FAnswers.erase(answer);
        return ok;
    };
}

// Finishes all grabs in flight. Accepted keys enter FRegs and the process-wide set, refused ones
// leave only their answer, which stays in FAnswers until the returned function collects it. With
// nothing pending it does nothing.
void X11HotKeyService::answerPending() {
    std::vector<Unanswered> unanswered;
    unanswered.swap(FUnanswered);
    for (Unanswered& u : unanswered) {
        const bool ok = finishGrab(u.reg, u.pending);
        if (ok) {
            heldInProcess().insert({u.reg.keysym, u.reg.modifiers});
            FRegs.emplace(u.id, std::move(u.reg));
        }
        FAnswers[u.id] = ok;
    }
}

bool X11HotKeyService::unregisterHotKey(int id) {
    // Lets a key be unregistered right after it was requested, before anyone asked for its answer.
    answerPending();
    auto it = FRegs.find(id);
    if (!FConn || it == FRegs.end()) {
        return false;
    }
    ungrab(it->second);
    xcb_flush(FConn);
    // Reads the registration through the iterator, so it has to precede the erase from FRegs.
    heldInProcess().erase({it->second.keysym, it->second.modifiers});
    FRegs.erase(it);
    return true;
}

void X11HotKeyService::setForegroundWindow(QWindow* window) {
    if (!window) {
        return;
    }
    window->raise();
    // This is a request to the window manager, which may decline it.
    window->requestActivate();
}

// The keyboard map changed: keycodes and modifier bits may have moved, so every registration is
// released and grabbed again (a key that can no longer be grabbed stays registered but silent).
void X11HotKeyService::keyboardChanged() {
    // Cleared before the work, so a mapping event seen from here on can queue another rebuild.
    FRegrabPending = false;
    answerPending();
    for (auto& [id, reg] : FRegs) {
        // The old masks and keycodes are still in place here; after the next two calls the old
        // grabs could not be named any more.
        ungrab(reg);
    }
    requestKeyboard();
    ensureKeyboard();
    for (auto& [id, reg] : FRegs) {
        grab(reg);
    }
    xcb_flush(FConn);
}

int X11HotKeyService::matchPress(xcb_keycode_t keycode, uint16_t state) const {
    // The low eight bits are the modifiers; pointer buttons and the keyboard group lie above them.
    // Control, Alt on Mod1, Num Lock on Mod2 and the left button give 0x11C, which becomes 0x1C
    // and then 0x0C, the xmods of Ctrl+Alt.
    const uint16_t clean = state & 0xff & ~(XCB_MOD_MASK_LOCK | FNumLockMask | FScrollLockMask);
    for (const auto& [id, reg] : FRegs) {
        // A registration that lost its grab in a rebuild is skipped even if its keycodes fit.
        if (reg.grabbed && reg.xmods == clean &&
            std::find(reg.keycodes.begin(), reg.keycodes.end(), keycode) != reg.keycodes.end()) {
            return id;
        }
    }
    return -1;
}

// Modifiers are ignored on purpose of the release case: the user may let go of Ctrl before the
// key, and that release must still be recorded.
bool X11HotKeyService::isOurKeycode(xcb_keycode_t keycode) const {
    for (const auto& [id, reg] : FRegs) {
        if (std::find(reg.keycodes.begin(), reg.keycodes.end(), keycode) != reg.keycodes.end()) {
            return true;
        }
    }
    return false;
}

bool X11HotKeyService::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (!FConn || eventType != "xcb_generic_event_t") {
        return false;
    }
    auto* ev = static_cast<xcb_generic_event_t*>(message);
    // The top bit only marks events sent by another client, so it is masked off to get the type.
    const uint8_t type = ev->response_type & 0x7f;
    if (type == XCB_KEY_PRESS || type == XCB_KEY_RELEASE) {
        answerPending();
        auto* key = reinterpret_cast<xcb_key_press_event_t*>(ev);
        // The grabs report to the root window, while ordinary typing in the program's own windows
        // carries their ids and goes on to Qt.
        if (key->event != FRoot || !isOurKeycode(key->detail)) {
            return false;
        }
        if (type == XCB_KEY_RELEASE) {
            FLastRelease[key->detail] = key->time;
            return true;
        }
        // Auto-repeat comes as release + press with one timestamp: a held key counts once.
        auto last = FLastRelease.find(key->detail);
        // A release and press both stamped 1500 are a repeat and are swallowed; a press at 1620
        // after that release is a new one and goes on.
        if (last != FLastRelease.end() && last->second == key->time) {
            return true;
        }
        const int id = matchPress(key->detail, key->state);
        if (id < 0) {
            return false;
        }
        // Deliver from the event loop, not from inside Qt's event dispatch: handlers may open
        // windows or dialogs.
        QMetaObject::invokeMethod(
            FContext.get(),
            [this, id] {
                // The key may have been unregistered between the press and this call. FContext
                // belongs to the service, so destroying the service also drops calls still queued.
                if (FRegs.count(id) && FHandler) {
                    FHandler(id);
                }
            },
            Qt::QueuedConnection);
        return true;
    }
    // A change of the pointer button mapping does not move any key. XKB reports all its events
    // under one type and puts the subtype in the second byte, which the next condition reads.
    const bool coreMapping =
        type == XCB_MAPPING_NOTIFY && reinterpret_cast<xcb_mapping_notify_event_t*>(ev)->request != XCB_MAPPING_POINTER;
    // Extension events come after the core ones and the generic event.
    const bool xkbMapping = type > XCB_GE_GENERIC && xkbFirstEvent() != 0 && type == FXkbFirstEvent &&
                            (reinterpret_cast<uint8_t*>(ev)[1] == kXkbNewKeyboardNotify ||
                             reinterpret_cast<uint8_t*>(ev)[1] == kXkbMapNotify);
    // One change of layout can bring several mapping events; the flag folds them into a single
    // rebuild.
    if ((coreMapping || xkbMapping) && (!FRegs.empty() || !FUnanswered.empty()) && !FRegrabPending) {
        FRegrabPending = true;
        QMetaObject::invokeMethod(
            FContext.get(), [this] { keyboardChanged(); }, Qt::QueuedConnection);
    }
    return false; // Qt needs the mapping events as well
}
