#pragma once
// Top-level windows of the whole desktop, ours and other programs': enumeration with class and
// title, the active window, and the few window-manager hints the edge window needs. One abstract
// interface; the X11 and Win32 implementations are chosen by the build, and tests use a fake.
#include <QImage>
#include <QList>
#include <QPoint>
#include <QString>
#include <QtGlobal>

class QAbstractNativeEventFilter;
class QWindow;

#include <memory>
#include <optional>

// A native window id (X11 window, Win32 HWND value). 0 is no window.
using WindowId = quint64;

// Puts pictures on windows and asks where the pointer is, from a thread of the program's own
// while its main thread sleeps: it keeps nothing of the service's own, only the connection to
// the display, which may be used from two threads at once. One thread uses it at a time.
class WindowPainter {
public:
    virtual ~WindowPainter() = default;
    // Draws image into window w (as WindowService::putImage does, for a window the painter was
    // made for) with its top-left corner at `at`; it goes out with the next flush or question.
    virtual void put(WindowId w, QPoint at, const QImage& image) = 0;
    virtual void flush() = 0;
    // Where the pointer is, in the display's pixels; nullopt when the display does not answer.
    virtual std::optional<QPoint> pointer() = 0;
};

struct TopLevelWindowInfo {
    WindowId id = 0;
    QString className; // the window class (X11: second string of WM_CLASS)
    QString title;     // the caption
    bool visible = false;
};

struct ChildWindowInfo {
    WindowId id = 0;
    QString className;
};

// One element found through the accessibility service inside a window.
struct UiElementInfo {
    WindowId id = 0; // the element's own identity (not a window)
    QString name;
};

class WindowService {
public:
    virtual ~WindowService();

    // Every top-level window of the desktop, hidden ones included, from the top of the stacking
    // order down. Windows that vanish while they are read are left out.
    virtual QList<TopLevelWindowInfo> topLevelWindows() = 0;
    // The same list without the windows this process made (X11: those of the service's own
    // connection), which an implementation may then skip reading. The default lists them all:
    // a caller that must not find its own windows leaves them out itself as well.
    virtual QList<TopLevelWindowInfo> topLevelWindowsOfOthers() { return topLevelWindows(); }

    // Every descendant window of w (children, their children, ...), in a stable order.
    virtual QList<ChildWindowInfo> childWindows(WindowId w) = 0;

    // The text of a control window; nullopt when it does not answer within timeoutMs or the
    // request fails.
    virtual std::optional<QString> controlText(WindowId w, int timeoutMs) = 0;

    // Elements inside w whose localized control type equals controlType, in document order.
    // Where no accessibility service answers (the X11 implementation has none), this is empty,
    // so a search for UI elements finds nothing.
    virtual QList<UiElementInfo> uiElements(WindowId w, const QString& controlType);
    // Gives an element found by uiElements the keyboard focus; false when that is not possible.
    virtual bool focusUiElement(WindowId element);

    // The window that has the activation (the foreground window); 0 when none is known.
    virtual WindowId activeWindow() = 0;
    // Makes w the active window (of another program, too); false when the request failed.
    virtual bool activateWindow(WindowId w) = 0;
    // The first visible top-level window below w in the stacking order, leaving out the windows
    // in skip (our own other windows); 0 when there is none. When w is not found, the search
    // starts at the top. The default walks topLevelWindows().
    virtual WindowId visibleWindowBelow(WindowId w, const QList<WindowId>& skip);

    // Hints for our own windows; each must be called after the native window exists.
    // The class other instances find us by (X11 WM_CLASS "instance\0class").
    virtual void setWindowClass(WindowId w, const QString& instanceName, const QString& className) = 0;
    // A window that window managers let stand partly off-screen (X11: dock type).
    virtual void setDockType(WindowId w) = 0;
    // No task-bar or pager entry. Call before every show: window managers drop it on hide.
    virtual void setSkipTaskbar(WindowId w) = 0;
    // Puts w on top of the stacking order without activating it.
    virtual void raiseWindow(WindowId w) = 0;
    // Puts w directly below sibling in the stacking order.
    virtual void stackBelow(WindowId w, WindowId sibling) = 0;
    // Whether something keeps always-on-top windows on top for us; without a window manager we
    // must raise our windows again ourselves.
    virtual bool hasWindowManager() = 0;

    // The calling process yields the processor to every other program.
    virtual bool setIdlePriority() = 0;

    // While the returned filter lives (it is installed in the application), the display server's
    // notices that one of windows now stands exactly where the application last placed it, at
    // the same size, are dropped before the toolkit handles them. For our frameless windows such
    // an echo of our own move tells nothing new, and handling it costs round trips to the server
    // (X11: the position and the frame's margins are asked for again at every notice). Notices
    // of any other geometry, and those a window manager sends, pass. The default (nullptr)
    // drops nothing.
    virtual std::unique_ptr<QAbstractNativeEventFilter> dropOwnMoveEchoes(const QList<QWindow*>& windows);

    // Where the pointer is, in the toolkit's global coordinates. Asked for many times a second
    // while the calendar is out, so an implementation should make it cheap. The default asks
    // the toolkit (QCursor::pos).
    virtual QPoint pointerPosition();
    // Sends the question pointerPosition asks without waiting for the answer; a pointerPosition
    // soon after (within 50 ms) reads that answer, by then usually there. The default does nothing.
    virtual void requestPointerPosition();
    // The pointer is known to rest where pointerPosition last said, and its next move will reach
    // the toolkit as an event (it rests in one of the application's windows): a caller that
    // looks at it on a timer may wait for that event instead. The default: never known.
    virtual bool pointerResting() { return false; }

    // Draws image (32 bits a pixel, red, green and blue in the screen's order, as QImage's RGB32)
    // into window w with its top-left corner at `at` (the window's own pixels), and sends it at
    // once, beside the toolkit's own drawing: for a small part that changes on a timer, without
    // the toolkit's repaint. False when the window cannot take it so (another pixel format, a
    // scaled screen): nothing is drawn. The default draws nothing.
    virtual bool putImage(WindowId w, QPoint at, const QImage& image);
    // A painter for windows where putImage would take images in each of them now (the same
    // pixel format, an unscaled screen); nullptr when it would not, or the platform has none
    // (the default).
    virtual std::unique_ptr<WindowPainter> painter(const QList<WindowId>& windows);
};

// The platform's implementation for the application's own display connection; created on first
// use, lives until the process ends. Tests may replace it with setWindowServiceForTesting.
WindowService& windowService();
// Replaces the service returned by windowService() (nullptr restores the platform's).
void setWindowServiceForTesting(WindowService* service);
// A new instance of the platform's implementation on the application's own display.
std::unique_ptr<WindowService> createPlatformWindowService();
