// Global hot keys on Windows: RegisterHotKey for a message-only window of our own; WM_HOTKEY
// arrives through Qt's native event filter.
#include "platform/os/HotKeyService.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QWindow>

#include <set>

#include <windows.h>

namespace {

// A press travels in two steps: the system posts WM_HOTKEY to the window made here, the filter
// recognizes it and queues a call on FContext, and the event loop later runs the handler. FHwnd
// doubles as the sign that the service works; while it is null, registrations are refused.
class Win32HotKeyService final : public HotKeyService, public QAbstractNativeEventFilter {
public:
    Win32HotKeyService() : FContext(std::make_unique<QObject>()) {
        // A child of HWND_MESSAGE is never shown and gets no broadcasts; it exists to receive
        // messages. The application object must exist by now, since the filter is installed in it.
        FHwnd = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr),
                                nullptr);
        if (FHwnd) {
            QCoreApplication::instance()->installNativeEventFilter(this);
        }
    }
    ~Win32HotKeyService() override {
        if (!FHwnd) {
            return;
        }
        // The application may already be gone when the service is destroyed late.
        if (QCoreApplication* app = QCoreApplication::instance()) {
            app->removeNativeEventFilter(this);
        }
        // The ids are bound to the window, so they are given back while it still exists.
        for (int id : FIds) {
            UnregisterHotKey(FHwnd, id);
        }
        DestroyWindow(FHwnd);
    }

    bool registerHotKey(int id, unsigned modifiers, unsigned virtualKey) override {
        if (!FHwnd || virtualKey == 0) {
            return false;
        }
        // MOD_ALT 1, MOD_CONTROL 2, MOD_SHIFT 4 are the values of HotKeyModifier.
        const UINT mods = modifiers & (MOD_ALT | MOD_CONTROL | MOD_SHIFT);
        // Other modifier bits were masked off: 9 becomes 1, plain Alt. The system's refusal leaves
        // FIds untouched, so it lists just the ids really held.
        if (!RegisterHotKey(FHwnd, id, mods, virtualKey)) {
            return false;
        }
        FIds.insert(id);
        return true;
    }
    bool unregisterHotKey(int id) override {
        if (!FHwnd || !UnregisterHotKey(FHwnd, id)) {
            return false;
        }
        FIds.erase(id);
        return true;
    }
    void setHandler(Handler handler) override { FHandler = std::move(handler); }
    void setForegroundWindow(QWindow* window) override {
        if (window) {
            SetForegroundWindow(reinterpret_cast<HWND>(window->winId()));
        }
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override {
        if (eventType != "windows_generic_MSG") {
            return false;
        }
        const MSG* msg = static_cast<const MSG*>(message);
        if (msg->hwnd != FHwnd || msg->message != WM_HOTKEY) {
            return false;
        }
        const int id = int(msg->wParam);
        // Queued, so the handler runs after this dispatch has returned and may itself register or
        // unregister keys. FHandler is read on delivery: a handler replaced in between gets the
        // press, and an empty one drops it.
        QMetaObject::invokeMethod(
            FContext.get(),
            [this, id] {
                if (FHandler) {
                    FHandler(id);
                }
            },
            Qt::QueuedConnection);
        if (result) {
            *result = 0;
        }
        return true;
    }

private:
    HWND FHwnd = nullptr;
    std::set<int> FIds;
    Handler FHandler;
    // Context of the queued calls. Destroying it discards those still pending, which keeps their
    // captured this from being used after the service is gone; being declared last, it goes before
    // FHandler.
    std::unique_ptr<QObject> FContext;
};

} // namespace

std::unique_ptr<HotKeyService> createHotKeyService() {
    return std::make_unique<Win32HotKeyService>();
}
