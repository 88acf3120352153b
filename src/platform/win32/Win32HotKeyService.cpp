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

class Win32HotKeyService final : public HotKeyService, public QAbstractNativeEventFilter {
public:
    Win32HotKeyService() : m_context(std::make_unique<QObject>()) {
        m_hwnd = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr),
                                 nullptr);
        if (m_hwnd) {
            QCoreApplication::instance()->installNativeEventFilter(this);
        }
    }
    ~Win32HotKeyService() override {
        if (!m_hwnd) {
            return;
        }
        if (QCoreApplication* app = QCoreApplication::instance()) {
            app->removeNativeEventFilter(this);
        }
        for (int id : m_ids) {
            UnregisterHotKey(m_hwnd, id);
        }
        DestroyWindow(m_hwnd);
    }

    bool registerHotKey(int id, unsigned modifiers, unsigned virtualKey) override {
        if (!m_hwnd || virtualKey == 0) {
            return false;
        }
        // MOD_ALT 1, MOD_CONTROL 2, MOD_SHIFT 4 are the values of HotKeyModifier.
        const UINT mods = modifiers & (MOD_ALT | MOD_CONTROL | MOD_SHIFT);
        if (!RegisterHotKey(m_hwnd, id, mods, virtualKey)) {
            return false;
        }
        m_ids.insert(id);
        return true;
    }
    bool unregisterHotKey(int id) override {
        if (!m_hwnd || !UnregisterHotKey(m_hwnd, id)) {
            return false;
        }
        m_ids.erase(id);
        return true;
    }
    void setHandler(Handler handler) override { m_handler = std::move(handler); }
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
        if (msg->hwnd != m_hwnd || msg->message != WM_HOTKEY) {
            return false;
        }
        const int id = int(msg->wParam);
        QMetaObject::invokeMethod(
            m_context.get(),
            [this, id] {
                if (m_handler) {
                    m_handler(id);
                }
            },
            Qt::QueuedConnection);
        if (result) {
            *result = 0;
        }
        return true;
    }

private:
    HWND m_hwnd = nullptr;
    std::set<int> m_ids;
    Handler m_handler;
    std::unique_ptr<QObject> m_context;
};

} // namespace

std::unique_ptr<HotKeyService> createHotKeyService() {
    return std::make_unique<Win32HotKeyService>();
}
