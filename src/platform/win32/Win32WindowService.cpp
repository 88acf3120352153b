// WindowService on Win32 (compiled on Windows only).
#include "platform/os/WindowService.h"

#include <windows.h>

#include <vector>

namespace {

// GetClassNameW returns the length without the terminator and 0 on failure, so a window destroyed
// meanwhile yields an empty string, not an error.
QString readClass(HWND w) {
    std::vector<wchar_t> buf(32767);
    const int n = GetClassNameW(w, buf.data(), int(buf.size()));
    return n > 0 ? QString::fromWCharArray(buf.data(), n) : QString();
}

// For a window of another process GetWindowTextW takes the stored caption without sending a
// message, so a hung program cannot stall the enumeration. It cannot fetch the text of another
// program's control that way; controlText does that.
QString readTitle(HWND w) {
    std::vector<wchar_t> buf(32767);
    const int n = GetWindowTextW(w, buf.data(), int(buf.size()));
    return n > 0 ? QString::fromWCharArray(buf.data(), n) : QString();
}

// EnumWindows hands the address of the caller's list through as p, once per window. Returning
// FALSE would end the enumeration early.
BOOL CALLBACK collectTopLevel(HWND w, LPARAM p) {
    auto* list = reinterpret_cast<QList<TopLevelWindowInfo>*>(p);
    list->push_back({WindowId(quintptr(w)), readClass(w), readTitle(w), IsWindowVisible(w) != FALSE});
    return TRUE;
}

BOOL CALLBACK collectChild(HWND w, LPARAM p) {
    auto* list = reinterpret_cast<QList<ChildWindowInfo>*>(p);
    list->push_back({WindowId(quintptr(w)), readClass(w)});
    return TRUE;
}

HWND hwnd(WindowId w) {
    return reinterpret_cast<HWND>(quintptr(w));
}

class Win32WindowService : public WindowService {
public:
    QList<TopLevelWindowInfo> topLevelWindows() override {
        QList<TopLevelWindowInfo> list;
        EnumWindows(collectTopLevel, reinterpret_cast<LPARAM>(&list));
        return list;
    }
    // EnumChildWindows also descends into children of children, so the list is flat and holds all
    // levels. For id 0 it enumerates the top-level windows instead.
    QList<ChildWindowInfo> childWindows(WindowId w) override {
        QList<ChildWindowInfo> list;
        EnumChildWindows(hwnd(w), collectChild, reinterpret_cast<LPARAM>(&list));
        return list;
    }
    // nullopt means the window did not answer in time or the send failed; a control without text
    // gives an empty string.
    std::optional<QString> controlText(WindowId w, int timeoutMs) override {
        std::vector<wchar_t> buf(32766);
        DWORD_PTR copied = 0;
        // WM_GETTEXT takes the buffer size in characters, terminator included, and answers with
        // the number copied without it, hence the explicit length below. SMTO_BLOCK keeps this
        // thread from handling other requests while it waits.
        if (!SendMessageTimeoutW(hwnd(w), WM_GETTEXT, buf.size(), reinterpret_cast<LPARAM>(buf.data()), SMTO_BLOCK,
                                 UINT(timeoutMs), &copied)) {
            return std::nullopt;
        }
        return QString::fromWCharArray(buf.data(), int(copied));
    }
    WindowId activeWindow() override { return WindowId(quintptr(GetForegroundWindow())); }
    bool activateWindow(WindowId w) override {
        // The result is taken before SetActiveWindow, so it tells only whether the system granted
        // the foreground change, which it may refuse.
        const bool ok = SetForegroundWindow(hwnd(w)) != FALSE;
        SetActiveWindow(hwnd(w));
        return ok;
    }
    WindowId visibleWindowBelow(WindowId w, const QList<WindowId>& skip) override {
        // The z-order walk from w downwards; a visible child found on the way stands for its
        // top-level ancestor.
        for (HWND h = GetWindow(hwnd(w), GW_HWNDNEXT); h; h = GetWindow(h, GW_HWNDNEXT)) {
            if (!IsWindowVisible(h)) {
                continue;
            }
            // The id compared and returned is that of the root window, so skip must hold top-level
            // ids to have an effect.
            HWND top = GetAncestor(h, GA_ROOT);
            if (!top) {
                top = h;
            }
            const WindowId id = WindowId(quintptr(top));
            if (id != w && !skip.contains(id)) {
                return id;
            }
        }
        return 0;
    }
    // Qt registers its own window classes; other instances find ours by title on Windows.
    void setWindowClass(WindowId, const QString&, const QString&) override {}
    // Windows lets a tool window stand partly off-screen without a special type.
    void setDockType(WindowId) override {}
    void setSkipTaskbar(WindowId w) override {
        LONG_PTR ex = GetWindowLongPtrW(hwnd(w), GWL_EXSTYLE);
        // WS_EX_APPWINDOW forces a taskbar button, so it has to go as WS_EX_TOOLWINDOW comes in;
        // the other style bits are kept.
        ex = (ex & ~LONG_PTR(WS_EX_APPWINDOW)) | WS_EX_TOOLWINDOW;
        SetWindowLongPtrW(hwnd(w), GWL_EXSTYLE, ex);
    }
    void raiseWindow(WindowId w) override {
        // The topmost state lasts after the window loses activation. The zeros are ignored because
        // of the NOMOVE and NOSIZE flags, and the focus stays where it is.
        SetWindowPos(hwnd(w), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
    }
    void stackBelow(WindowId w, WindowId sibling) override {
        // The second argument names the window that precedes w in the z-order, so w lands directly
        // under sibling.
        SetWindowPos(hwnd(w), hwnd(sibling), 0, 0, 0, 0, SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
    }
    bool hasWindowManager() override { return true; }
    bool setIdlePriority() override { return SetPriorityClass(GetCurrentProcess(), IDLE_PRIORITY_CLASS) != FALSE; }
};

} // namespace

std::unique_ptr<WindowService> createPlatformWindowService() {
    return std::make_unique<Win32WindowService>();
}
