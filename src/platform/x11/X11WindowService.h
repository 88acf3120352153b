#pragma once
// WindowService over xcb. Inside the program it shares Qt's own display connection; test tools
// may open their own connection to another display (for example a private Xvfb).
#include "platform/os/WindowService.h"

#include <QByteArray>
#include <QHash>

#include <chrono>
#include <memory>

struct xcb_connection_t;

class X11WindowService : public WindowService {
public:
    // Qt's connection when the application runs on xcb; otherwise its own connection to $DISPLAY.
    X11WindowService();
    // Its own connection to displayName (":7").
    explicit X11WindowService(const QByteArray& displayName);
    ~X11WindowService() override;
    X11WindowService(const X11WindowService&) = delete;
    X11WindowService& operator=(const X11WindowService&) = delete;

    // False when no display could be reached; every query then finds nothing.
    bool isConnected() const;
    xcb_connection_t* connection() const { return FConn; }
    WindowId rootWindow() const { return FRoot; }

    QList<TopLevelWindowInfo> topLevelWindows() override;
    // The windows made over the service's connection are not read at all: inside the program that
    // is the application's own connection, whose windows are usually all there is at the root of
    // a desktop without a window manager.
    QList<TopLevelWindowInfo> topLevelWindowsOfOthers() override;
    QList<ChildWindowInfo> childWindows(WindowId w) override;
    std::optional<QString> controlText(WindowId w, int timeoutMs) override;
    WindowId activeWindow() override;
    bool activateWindow(WindowId w) override;
    void setWindowClass(WindowId w, const QString& instanceName, const QString& className) override;
    void setDockType(WindowId w) override;
    void setSkipTaskbar(WindowId w) override;
    void raiseWindow(WindowId w) override;
    void stackBelow(WindowId w, WindowId sibling) override;
    bool hasWindowManager() override;
    bool setIdlePriority() override;
    std::unique_ptr<QAbstractNativeEventFilter> dropOwnMoveEchoes(const QList<QWindow*>& windows) override;
    // One xcb_query_pointer. On Qt's connection the reply would be read by Qt's reader thread and
    // handed over to the asking thread, waking both: the question goes over a connection of the
    // service's own instead, opened on first use, whose reply the asking thread reads itself.
    // The toolkit answers where its coordinates are not the display's pixels (a scale factor) or
    // where the own connection would not reach the toolkit's display.
    // While the pointer rests in one of the application's windows, the server reports each of its
    // moves there to the toolkit: with none reported since the last answer (and that answer less
    // than a second old) the pointer is where it was, and no question goes out.
    QPoint pointerPosition() override;
    void requestPointerPosition() override;
    bool pointerResting() override { return !FPointerPending && pointerUnmoved(); }

    // The class (second string of WM_CLASS) of w; empty when it has none.
    QString windowClass(WindowId w);
    // _NET_WM_NAME, else WM_NAME.
    QString windowTitle(WindowId w);

    bool putImage(WindowId w, QPoint at, const QImage& image) override;
    std::unique_ptr<WindowPainter> painter(const QList<WindowId>& windows) override;

private:
    void connectTo(const char* displayName);
    // Sends the questions for the atoms the service uses without waiting: their answers are read
    // when an atom is first needed, by then usually there.
    void requestAtoms();
    quint32 atom(const char* name);
    QList<TopLevelWindowInfo> enumerateTopLevel(bool withOwn);
    // Whether w was made over FConn (its id lies in the connection's range).
    bool isOwnWindow(quint32 w) const;
    // The connection pointer questions go over (see pointerPosition); nullptr: ask the toolkit.
    xcb_connection_t* pointerConnection();
    // The connection to ask on now (nullptr: ask the toolkit).
    xcb_connection_t* pointerConnectionNow();
    // The connection images for window w go over, with FPutGC made; nullptr when the window or
    // the display cannot take them so.
    xcb_connection_t* putConnection(WindowId w);

    xcb_connection_t* FConn = nullptr;
    bool FOwnsConnection = false;
    WindowId FRoot = 0;
    QHash<QByteArray, quint32> FAtoms;
    QHash<QByteArray, unsigned int> FAtomsAsked; // name -> sequence of its unanswered question
    quint32 FOwnIdBase = 0;
    quint32 FOwnIdMask = 0;
    xcb_connection_t* FPointerConn = nullptr; // owned, when not FConn
    WindowId FPointerRoot = 0;
    bool FPointerConnTried = false;
    // Drawing for putImage, on the pointer connection: its graphics context (0: none made yet)
    // and whether the screen takes 32-bit pixels of depth 24 (-1: not yet known); the windows
    // found to be of that depth.
    quint32 FPutGC = 0;
    int FPutFormatOk = -1;
    QHash<WindowId, bool> FPutWindowOk;
    // A question sent by requestPointerPosition whose answer is not read yet, and when it went.
    unsigned int FPointerAsked = 0;
    bool FPointerPending = false;
    qint64 FPointerAskedAt = 0;
    // The pointer events the toolkit receives (on its own connection only), and the last answer.
    class PointerWatch;
    std::unique_ptr<PointerWatch> FPointerWatch;
    QPoint FPointerLast;
    std::chrono::steady_clock::time_point FPointerLastAt;
    bool FPointerLastValid = false;
    // The last answer still holds (see pointerPosition).
    bool pointerUnmoved() const;
    // A question is about to go out: events from now on are news to its answer.
    void pointerAsking();
};
