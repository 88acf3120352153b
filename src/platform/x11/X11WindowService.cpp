#include "platform/x11/X11WindowService.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QDateTime>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>
#include <qpa/qplatformwindow.h>

#include <sys/resource.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// How deep below a root child the client window may sit: reparenting window managers put their
// frame at the root and the client one or two levels below it.
constexpr int kClientSearchDepth = 3;

template <typename Reply> struct ReplyPtr {
    Reply* p = nullptr;
    explicit ReplyPtr(Reply* r) : p(r) {}
    ~ReplyPtr() { std::free(p); }
    ReplyPtr(const ReplyPtr&) = delete;
    ReplyPtr& operator=(const ReplyPtr&) = delete;
    Reply* operator->() const { return p; }
    explicit operator bool() const { return p != nullptr; }
};

QString decodeText(xcb_get_property_reply_t* r, xcb_atom_t utf8) {
    const int len = xcb_get_property_value_length(r);
    const char* data = static_cast<const char*>(xcb_get_property_value(r));
    if (len <= 0 || !data) {
        return {};
    }
    QByteArray bytes(data, len);
    // Some clients include the terminating NUL in the property.
    while (bytes.endsWith('\0')) {
        bytes.chop(1);
    }
    if (r->type == utf8) {
        return QString::fromUtf8(bytes);
    }
    return QString::fromLatin1(bytes);
}

QString classFromReply(xcb_get_property_reply_t* r) {
    const int len = xcb_get_property_value_length(r);
    const char* data = static_cast<const char*>(xcb_get_property_value(r));
    if (len <= 0 || !data) {
        return {};
    }
    // "instance\0class\0": the class is the second string.
    const QByteArray bytes(data, len);
    const int nul = bytes.indexOf('\0');
    if (nul < 0) {
        return {};
    }
    QByteArray cls = bytes.mid(nul + 1);
    const int end = cls.indexOf('\0');
    if (end >= 0) {
        cls.truncate(end);
    }
    return QString::fromLatin1(cls);
}

} // namespace

// Watches the pointer events the toolkit's connection brings: every move, press and crossing
// the server reports for the application's windows, core or XInput 2 (the toolkit selects the
// latter where the server has it). Inside one of those windows the pointer cannot move without
// one being reported, unless another client grabs it, which first reports a leave.
class X11WindowService::PointerWatch : public QAbstractNativeEventFilter {
public:
    explicit PointerWatch(xcb_connection_t* c) {
        static constexpr char name[] = "XInputExtension";
        ReplyPtr<xcb_query_extension_reply_t> xi(
            xcb_query_extension_reply(c, xcb_query_extension(c, sizeof name - 1, name), nullptr));
        FXInput = xi && xi->present ? xi->major_opcode : -1;
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~PointerWatch() override {
        if (QCoreApplication* app = QCoreApplication::instance()) {
            app->removeNativeEventFilter(this);
        }
    }
    PointerWatch(const PointerWatch&) = delete;
    PointerWatch& operator=(const PointerWatch&) = delete;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "xcb_generic_event_t") {
            return false;
        }
        const auto* e = static_cast<const xcb_generic_event_t*>(message);
        int type = e->response_type & 0x7f;
        if (type == XCB_GE_GENERIC) {
            const auto* ge = reinterpret_cast<const xcb_ge_generic_event_t*>(e);
            if (FXInput < 0 || ge->extension != FXInput) {
                return false;
            }
            // Every XInput event the toolkit selects concerns the pointer or the keyboard: each
            // counts as a move, and its enter and leave share the core numbers.
            Moved = true;
            type = ge->event_type;
        }
        switch (type) {
        case XCB_BUTTON_PRESS:
        case XCB_BUTTON_RELEASE:
        case XCB_MOTION_NOTIFY:
            Moved = true;
            break;
        case XCB_ENTER_NOTIFY:
            Moved = true;
            Inside = true;
            break;
        case XCB_LEAVE_NOTIFY:
            // Also a grab by another client, whose moves are not reported to us.
            Moved = true;
            Inside = false;
            break;
        default:
            break;
        }
        return false;
    }

    bool Moved = true;
    bool Inside = false;

private:
    int FXInput = -1;
};

X11WindowService::X11WindowService() {
    if (auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr) {
        FConn = x11->connection();
        FOwnsConnection = false;
        if (FConn) {
            FRoot = xcb_setup_roots_iterator(xcb_get_setup(FConn)).data->root;
            requestAtoms();
            return;
        }
    }
    connectTo(nullptr);
}

X11WindowService::X11WindowService(const QByteArray& displayName) {
    connectTo(displayName.constData());
}

void X11WindowService::connectTo(const char* displayName) {
    int screenNumber = 0;
    FConn = xcb_connect(displayName, &screenNumber);
    FOwnsConnection = true;
    if (xcb_connection_has_error(FConn)) {
        return;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(FConn));
    for (int i = 0; i < screenNumber && it.rem; ++i) {
        xcb_screen_next(&it);
    }
    if (it.rem) {
        FRoot = it.data->root;
    }
    requestAtoms();
}

X11WindowService::~X11WindowService() {
    if (FPointerConn) {
        if (FPutGC) {
            xcb_free_gc(FPointerConn, FPutGC);
        }
        xcb_disconnect(FPointerConn);
    }
    if (FOwnsConnection && FConn) {
        xcb_disconnect(FConn);
    }
}

bool X11WindowService::isConnected() const {
    return FConn && !xcb_connection_has_error(FConn) && FRoot != 0;
}

void X11WindowService::requestAtoms() {
    if (!isConnected()) {
        return;
    }
    const xcb_setup_t* setup = xcb_get_setup(FConn);
    FOwnIdBase = setup->resource_id_base;
    FOwnIdMask = setup->resource_id_mask;
    static constexpr const char* names[] = {
        "_NET_WM_NAME",
        "UTF8_STRING",
        "_NET_WM_WINDOW_TYPE",
        "_NET_WM_WINDOW_TYPE_DOCK",
        "_NET_WM_STATE",
        "_NET_WM_STATE_SKIP_TASKBAR",
        "_NET_WM_STATE_SKIP_PAGER",
    };
    for (const char* name : names) {
        FAtomsAsked.insert(QByteArray(name), xcb_intern_atom(FConn, 0, std::strlen(name), name).sequence);
    }
    xcb_flush(FConn);
}

bool X11WindowService::isOwnWindow(quint32 w) const {
    return FOwnIdMask != 0 && (w & ~FOwnIdMask) == FOwnIdBase;
}

quint32 X11WindowService::atom(const char* name) {
    const QByteArray key(name);
    auto found = FAtoms.constFind(key);
    if (found != FAtoms.constEnd()) {
        return *found;
    }
    const auto asked = FAtomsAsked.constFind(key);
    const xcb_intern_atom_cookie_t cookie = asked != FAtomsAsked.constEnd()
                                                ? xcb_intern_atom_cookie_t{*asked}
                                                : xcb_intern_atom(FConn, 0, std::strlen(name), name);
    if (asked != FAtomsAsked.constEnd()) {
        FAtomsAsked.erase(asked);
    }
    ReplyPtr<xcb_intern_atom_reply_t> r(xcb_intern_atom_reply(FConn, cookie, nullptr));
    const quint32 a = r ? r->atom : quint32(XCB_ATOM_NONE);
    if (a != XCB_ATOM_NONE) {
        FAtoms.insert(key, a);
    }
    return a;
}

QList<TopLevelWindowInfo> X11WindowService::topLevelWindows() {
    return enumerateTopLevel(true);
}

QList<TopLevelWindowInfo> X11WindowService::topLevelWindowsOfOthers() {
    return enumerateTopLevel(false);
}

QList<TopLevelWindowInfo> X11WindowService::enumerateTopLevel(bool withOwn) {
    QList<TopLevelWindowInfo> result;
    if (!isConnected()) {
        return result;
    }
    ReplyPtr<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(FConn, xcb_query_tree(FConn, xcb_window_t(FRoot)), nullptr));
    if (!tree) {
        return result;
    }
    // The tree lists the root's children bottom to top; enumerate from the top down.
    const xcb_window_t* kids = xcb_query_tree_children(tree.p);
    const int n = xcb_query_tree_children_length(tree.p);

    struct Candidate {
        int order; // position of the root child it belongs to (top first)
        xcb_window_t window;
    };
    std::vector<Candidate> level;
    for (int i = n - 1; i >= 0; --i) {
        if (withOwn || !isOwnWindow(kids[i])) {
            level.push_back({n - 1 - i, kids[i]});
        }
    }

    struct Client {
        int order;
        xcb_window_t window;
        QString className;
    };
    std::vector<Client> clients;
    std::vector<bool> done(n, false);

    // Walk level by level, sending all requests of a level before reading any reply, so the
    // whole desktop costs a handful of round trips.
    for (int depth = 0; depth < kClientSearchDepth && !level.empty(); ++depth) {
        std::vector<xcb_get_property_cookie_t> classCookies;
        classCookies.reserve(level.size());
        for (const auto& c : level) {
            classCookies.push_back(xcb_get_property(FConn, 0, c.window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256));
        }
        std::vector<Candidate> withoutClass;
        for (size_t i = 0; i < level.size(); ++i) {
            ReplyPtr<xcb_get_property_reply_t> r(xcb_get_property_reply(FConn, classCookies[i], nullptr));
            if (done[level[i].order]) {
                continue;
            }
            if (r && r->type != XCB_ATOM_NONE) {
                clients.push_back({level[i].order, level[i].window, classFromReply(r.p)});
                done[level[i].order] = true;
            } else {
                withoutClass.push_back(level[i]);
            }
        }
        std::vector<xcb_query_tree_cookie_t> treeCookies;
        treeCookies.reserve(withoutClass.size());
        for (const auto& c : withoutClass) {
            treeCookies.push_back(xcb_query_tree(FConn, c.window));
        }
        std::vector<Candidate> next;
        for (size_t i = 0; i < withoutClass.size(); ++i) {
            ReplyPtr<xcb_query_tree_reply_t> sub(xcb_query_tree_reply(FConn, treeCookies[i], nullptr));
            if (!sub) {
                continue;
            }
            const xcb_window_t* sk = xcb_query_tree_children(sub.p);
            const int sn = xcb_query_tree_children_length(sub.p);
            for (int k = sn - 1; k >= 0; --k) {
                if (withOwn || !isOwnWindow(sk[k])) {
                    next.push_back({withoutClass[i].order, sk[k]});
                }
            }
        }
        level = std::move(next);
    }

    if (clients.empty()) {
        return result;
    }
    std::sort(clients.begin(), clients.end(), [](const Client& a, const Client& b) { return a.order < b.order; });

    const xcb_atom_t netName = atom("_NET_WM_NAME");
    const xcb_atom_t utf8 = atom("UTF8_STRING");
    std::vector<xcb_get_property_cookie_t> netCookies, nameCookies;
    std::vector<xcb_get_window_attributes_cookie_t> attrCookies;
    for (const auto& c : clients) {
        netCookies.push_back(xcb_get_property(FConn, 0, c.window, netName, utf8, 0, 32767));
        nameCookies.push_back(
            xcb_get_property(FConn, 0, c.window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 32767));
        attrCookies.push_back(xcb_get_window_attributes(FConn, c.window));
    }
    for (size_t i = 0; i < clients.size(); ++i) {
        ReplyPtr<xcb_get_property_reply_t> net(xcb_get_property_reply(FConn, netCookies[i], nullptr));
        ReplyPtr<xcb_get_property_reply_t> name(xcb_get_property_reply(FConn, nameCookies[i], nullptr));
        ReplyPtr<xcb_get_window_attributes_reply_t> attr(
            xcb_get_window_attributes_reply(FConn, attrCookies[i], nullptr));
        if (!attr) {
            continue; // vanished while we looked
        }
        TopLevelWindowInfo info;
        info.id = clients[i].window;
        info.className = clients[i].className;
        if (net && net->type == utf8) {
            info.title = decodeText(net.p, utf8);
        } else if (name && name->type != XCB_ATOM_NONE) {
            info.title = decodeText(name.p, utf8);
        }
        info.visible = attr->map_state == XCB_MAP_STATE_VIEWABLE;
        result.push_back(info);
    }
    return result;
}

QList<ChildWindowInfo> X11WindowService::childWindows(WindowId w) {
    QList<ChildWindowInfo> result;
    if (!isConnected()) {
        return result;
    }
    // Depth first, in stacking order from the top, as a window's controls would be visited.
    std::vector<xcb_window_t> stack{xcb_window_t(w)};
    bool first = true;
    while (!stack.empty()) {
        const xcb_window_t current = stack.back();
        stack.pop_back();
        if (!first) {
            result.push_back({current, windowClass(current)});
        }
        first = false;
        ReplyPtr<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(FConn, xcb_query_tree(FConn, current), nullptr));
        if (!tree) {
            continue;
        }
        const xcb_window_t* kids = xcb_query_tree_children(tree.p);
        const int n = xcb_query_tree_children_length(tree.p);
        for (int i = 0; i < n; ++i) {
            stack.push_back(kids[i]); // the last pushed (topmost) is visited first
        }
    }
    return result;
}

std::optional<QString> X11WindowService::controlText(WindowId w, int) {
    // The X server answers for the client, so a hung program cannot block us here.
    if (!isConnected()) {
        return std::nullopt;
    }
    return windowTitle(w);
}

QString X11WindowService::windowClass(WindowId w) {
    if (!isConnected()) {
        return {};
    }
    ReplyPtr<xcb_get_property_reply_t> r(xcb_get_property_reply(
        FConn, xcb_get_property(FConn, 0, xcb_window_t(w), XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256), nullptr));
    return r ? classFromReply(r.p) : QString();
}

QString X11WindowService::windowTitle(WindowId w) {
    if (!isConnected()) {
        return {};
    }
    const xcb_atom_t utf8 = atom("UTF8_STRING");
    ReplyPtr<xcb_get_property_reply_t> net(xcb_get_property_reply(
        FConn, xcb_get_property(FConn, 0, xcb_window_t(w), atom("_NET_WM_NAME"), utf8, 0, 32767), nullptr));
    if (net && net->type == utf8) {
        return decodeText(net.p, utf8);
    }
    ReplyPtr<xcb_get_property_reply_t> name(xcb_get_property_reply(
        FConn, xcb_get_property(FConn, 0, xcb_window_t(w), XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 32767),
        nullptr));
    return name ? decodeText(name.p, utf8) : QString();
}

bool X11WindowService::hasWindowManager() {
    if (!isConnected()) {
        return false;
    }
    const xcb_atom_t check = atom("_NET_SUPPORTING_WM_CHECK");
    ReplyPtr<xcb_get_property_reply_t> r(xcb_get_property_reply(
        FConn, xcb_get_property(FConn, 0, xcb_window_t(FRoot), check, XCB_ATOM_WINDOW, 0, 1), nullptr));
    if (!r || r->type != XCB_ATOM_WINDOW || xcb_get_property_value_length(r.p) < 4) {
        return false;
    }
    const xcb_window_t wm = *static_cast<xcb_window_t*>(xcb_get_property_value(r.p));
    // A stale property left by a window manager that has ended names a window that is gone.
    ReplyPtr<xcb_get_property_reply_t> again(
        xcb_get_property_reply(FConn, xcb_get_property(FConn, 0, wm, check, XCB_ATOM_WINDOW, 0, 1), nullptr));
    return again && again->type == XCB_ATOM_WINDOW;
}

WindowId X11WindowService::activeWindow() {
    if (!isConnected()) {
        return 0;
    }
    if (hasWindowManager()) {
        ReplyPtr<xcb_get_property_reply_t> r(xcb_get_property_reply(
            FConn, xcb_get_property(FConn, 0, xcb_window_t(FRoot), atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 0, 1),
            nullptr));
        if (r && r->type == XCB_ATOM_WINDOW && xcb_get_property_value_length(r.p) >= 4) {
            return *static_cast<xcb_window_t*>(xcb_get_property_value(r.p));
        }
        return 0;
    }
    ReplyPtr<xcb_get_input_focus_reply_t> f(xcb_get_input_focus_reply(FConn, xcb_get_input_focus(FConn), nullptr));
    if (!f || f->focus == XCB_NONE || f->focus == XCB_INPUT_FOCUS_POINTER_ROOT || f->focus == FRoot) {
        return 0;
    }
    return f->focus;
}

bool X11WindowService::activateWindow(WindowId w) {
    if (!isConnected() || w == 0) {
        return false;
    }
    if (hasWindowManager()) {
        xcb_client_message_event_t ev;
        std::memset(&ev, 0, sizeof ev);
        ev.response_type = XCB_CLIENT_MESSAGE;
        ev.format = 32;
        ev.window = xcb_window_t(w);
        ev.type = atom("_NET_ACTIVE_WINDOW");
        ev.data.data32[0] = 2; // source: a pager, which window managers obey without focus-stealing checks
        ev.data.data32[1] = XCB_CURRENT_TIME;
        ev.data.data32[2] = 0;
        xcb_send_event(FConn, 0, xcb_window_t(FRoot),
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&ev));
        xcb_flush(FConn);
        return true;
    }
    // Nobody manages focus: raise it and give it the input focus ourselves.
    const quint32 above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(FConn, xcb_window_t(w), XCB_CONFIG_WINDOW_STACK_MODE, &above);
    xcb_generic_error_t* err = xcb_request_check(
        FConn, xcb_set_input_focus_checked(FConn, XCB_INPUT_FOCUS_POINTER_ROOT, xcb_window_t(w), XCB_CURRENT_TIME));
    if (err) {
        std::free(err); // BadMatch when the window is not viewable
        return false;
    }
    return true;
}

void X11WindowService::setWindowClass(WindowId w, const QString& instanceName, const QString& className) {
    if (!isConnected()) {
        return;
    }
    QByteArray v = instanceName.toLatin1();
    v.append('\0');
    v.append(className.toLatin1());
    v.append('\0');
    xcb_change_property(FConn, XCB_PROP_MODE_REPLACE, xcb_window_t(w), XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, v.size(),
                        v.constData());
    xcb_flush(FConn);
}

void X11WindowService::setDockType(WindowId w) {
    if (!isConnected()) {
        return;
    }
    const xcb_atom_t dock = atom("_NET_WM_WINDOW_TYPE_DOCK");
    xcb_change_property(FConn, XCB_PROP_MODE_REPLACE, xcb_window_t(w), atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32,
                        1, &dock);
    xcb_flush(FConn);
}

void X11WindowService::setSkipTaskbar(WindowId w) {
    if (!isConnected()) {
        return;
    }
    // Written on the unmapped window before it is shown: the toolkit adds its own states (for
    // example ABOVE) to what it finds there when it maps the window, and a window manager drops
    // the property on hide, so there is nothing to read and keep (reading would cost a round trip
    // at every show).
    const xcb_atom_t atoms[] = {atom("_NET_WM_STATE_SKIP_TASKBAR"), atom("_NET_WM_STATE_SKIP_PAGER")};
    xcb_change_property(FConn, XCB_PROP_MODE_REPLACE, xcb_window_t(w), atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 32, 2,
                        atoms);
    xcb_flush(FConn);
}

void X11WindowService::raiseWindow(WindowId w) {
    if (!isConnected()) {
        return;
    }
    const quint32 above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(FConn, xcb_window_t(w), XCB_CONFIG_WINDOW_STACK_MODE, &above);
    xcb_flush(FConn);
}

void X11WindowService::stackBelow(WindowId w, WindowId sibling) {
    if (!isConnected()) {
        return;
    }
    // Siblings must share a parent; with a reparenting window manager the request can fail,
    // which leaves the stacking as the manager keeps it.
    const quint32 values[] = {quint32(sibling), XCB_STACK_MODE_BELOW};
    xcb_configure_window(FConn, xcb_window_t(w), XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, values);
    xcb_flush(FConn);
}

bool X11WindowService::setIdlePriority() {
    return setpriority(PRIO_PROCESS, 0, 19) == 0;
}

namespace {

// Drops the server's ConfigureNotify that only repeats the geometry the application gave one of
// its windows. Qt would answer each with a TranslateCoordinates round trip for the position and,
// at the window's next move event, three more for the frame's margins (QueryTree,
// TranslateCoordinates, GetGeometry), although it already stands where the notice says. Notices
// sent by a window manager (synthetic) and notices of another geometry are left to Qt.
class OwnMoveEchoFilter : public QAbstractNativeEventFilter {
public:
    explicit OwnMoveEchoFilter(const QList<QWindow*>& windows) {
        for (QWindow* w : windows) {
            if (w && w->handle()) {
                FWindows.push_back({QPointer<QWindow>(w), w->handle()->geometry().size()});
            }
        }
        QCoreApplication::instance()->installNativeEventFilter(this);
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "xcb_generic_event_t") {
            return false;
        }
        const auto* e = static_cast<const xcb_generic_event_t*>(message);
        if (e->response_type != XCB_CONFIGURE_NOTIFY) { // a synthetic one has the high bit set
            return false;
        }
        const auto* c = reinterpret_cast<const xcb_configure_notify_event_t*>(e);
        if (c->event != c->window) {
            return false; // the copy sent to the parent
        }
        for (const Watched& w : FWindows) {
            if (!w.window || !w.window->handle() || w.window->handle()->winId() != c->window) {
                continue;
            }
            // Moves only: a window that changed its size meanwhile gets every notice. The
            // platform window holds the geometry last requested, in the server's pixels.
            const QRect notice(c->x, c->y, c->width, c->height);
            return notice.size() == w.size && w.window->handle()->geometry() == notice;
        }
        return false;
    }

private:
    struct Watched {
        QPointer<QWindow> window;
        QSize size; // when the filter was made
    };
    std::vector<Watched> FWindows;
};

} // namespace

std::unique_ptr<QAbstractNativeEventFilter> X11WindowService::dropOwnMoveEchoes(const QList<QWindow*>& windows) {
    if (!qApp) {
        return nullptr;
    }
    // On another platform plugin it never sees an X event and drops nothing.
    return std::make_unique<OwnMoveEchoFilter>(windows);
}

std::unique_ptr<WindowService> createPlatformWindowService() {
    return std::make_unique<X11WindowService>();
}

// ---------------------------------------------------------------------------------------------
// Pointer

xcb_connection_t* X11WindowService::pointerConnection() {
    if (FOwnsConnection) {
        // Nobody else reads this connection.
        FPointerRoot = FRoot;
        return isConnected() ? FConn : nullptr;
    }
    if (FPointerConnTried) {
        return FPointerConn;
    }
    FPointerConnTried = true;
    if (!isConnected()) {
        return nullptr;
    }
    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return nullptr;
    }
    // The toolkit may have been given another display than $DISPLAY: atoms belong to one server,
    // so a name made here is found through the toolkit's connection, under the same number, only
    // on the same server.
    // One fixed name: the server keeps every atom until it ends, so a name per run would pile up.
    const QByteArray probe = "_ORVANE_POINTER_PROBE";
    ReplyPtr<xcb_intern_atom_reply_t> made(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, probe.size(), probe.constData()), nullptr));
    ReplyPtr<xcb_intern_atom_reply_t> found(
        xcb_intern_atom_reply(FConn, xcb_intern_atom(FConn, 1, probe.size(), probe.constData()), nullptr));
    if (!made || !found || made->atom == XCB_ATOM_NONE || made->atom != found->atom) {
        xcb_disconnect(c);
        return nullptr;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber && it.rem; ++i) {
        xcb_screen_next(&it);
    }
    if (!it.rem) {
        xcb_disconnect(c);
        return nullptr;
    }
    FPointerRoot = it.data->root;
    FPointerConn = c;
    return FPointerConn;
}

namespace {

bool imageFitsPut(const QImage& image) {
    return !image.isNull() && image.depth() == 32 && image.devicePixelRatio() == 1;
}

void putPixels(xcb_connection_t* c, xcb_drawable_t w, xcb_gcontext_t gc, QPoint at, const QImage& image) {
    // Row by row when the image's lines carry padding; a small part goes in one request.
    const int rowBytes = image.width() * 4;
    if (image.bytesPerLine() == rowBytes) {
        xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, w, gc, uint16_t(image.width()), uint16_t(image.height()),
                      int16_t(at.x()), int16_t(at.y()), 0, 24, uint32_t(rowBytes * image.height()), image.constBits());
    } else {
        for (int y = 0; y < image.height(); ++y) {
            xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, w, gc, uint16_t(image.width()), 1, int16_t(at.x()),
                          int16_t(at.y() + y), 0, 24, uint32_t(rowBytes), image.constScanLine(y));
        }
    }
}

class X11WindowPainter final : public WindowPainter {
public:
    X11WindowPainter(xcb_connection_t* c, xcb_gcontext_t gc, xcb_window_t root) : FConn(c), FGC(gc), FRoot(root) {}
    void put(WindowId w, QPoint at, const QImage& image) override {
        if (imageFitsPut(image)) {
            putPixels(FConn, xcb_drawable_t(w), FGC, at, image);
        }
    }
    void flush() override { xcb_flush(FConn); }
    std::optional<QPoint> pointer() override {
        ReplyPtr<xcb_query_pointer_reply_t> r(xcb_query_pointer_reply(FConn, xcb_query_pointer(FConn, FRoot), nullptr));
        if (!r) {
            return std::nullopt;
        }
        return QPoint(r->root_x, r->root_y);
    }

private:
    xcb_connection_t* FConn;
    xcb_gcontext_t FGC;
    xcb_window_t FRoot;
};

} // namespace

xcb_connection_t* X11WindowService::putConnection(WindowId w) {
    xcb_connection_t* c = pointerConnectionNow();
    if (!c || !w) {
        return nullptr;
    }
    if (FPutFormatOk < 0) {
        // Pixels of depth 24 stored in 32 bits, least significant byte first: QImage's RGB32 on
        // a little-endian machine, byte for byte.
        const xcb_setup_t* setup = xcb_get_setup(c);
        bool ok = setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST && QSysInfo::ByteOrder == QSysInfo::LittleEndian;
        bool found = false;
        for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem; xcb_format_next(&it)) {
            if (it.data->depth == 24) {
                found = it.data->bits_per_pixel == 32;
            }
        }
        FPutFormatOk = ok && found;
    }
    if (!FPutFormatOk) {
        return nullptr;
    }
    auto known = FPutWindowOk.constFind(w);
    if (known == FPutWindowOk.constEnd()) {
        // Once per window: its depth (a window with an alpha channel is 32 deep and is left to
        // the toolkit).
        xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, xcb_drawable_t(w)), nullptr);
        known = FPutWindowOk.insert(w, g && g->depth == 24);
        free(g);
    }
    if (!*known) {
        return nullptr;
    }
    if (!FPutGC) {
        FPutGC = xcb_generate_id(c);
        const uint32_t noExposures = 0;
        xcb_create_gc(c, FPutGC, xcb_drawable_t(FPointerRoot), XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
    }
    return c;
}

bool X11WindowService::putImage(WindowId w, QPoint at, const QImage& image) {
    xcb_connection_t* c = imageFitsPut(image) ? putConnection(w) : nullptr;
    if (!c) {
        return false;
    }
    putPixels(c, xcb_drawable_t(w), FPutGC, at, image);
    xcb_flush(c);
    return true;
}

std::unique_ptr<WindowPainter> X11WindowService::painter(const QList<WindowId>& windows) {
    xcb_connection_t* c = nullptr;
    for (WindowId w : windows) {
        if (!(c = putConnection(w))) {
            return nullptr;
        }
    }
    if (!c) {
        return nullptr;
    }
    return std::make_unique<X11WindowPainter>(c, FPutGC, xcb_window_t(FPointerRoot));
}

xcb_connection_t* X11WindowService::pointerConnectionNow() {
    // With a scale factor the toolkit's coordinates are not the display's pixels.
    const QList<QScreen*> screens = QGuiApplication::screens();
    const bool unscaled =
        std::all_of(screens.begin(), screens.end(), [](const QScreen* s) { return s->devicePixelRatio() == 1.0; });
    return unscaled ? pointerConnection() : nullptr;
}

bool X11WindowService::pointerUnmoved() const {
    return FPointerWatch && FPointerLastValid && FPointerWatch->Inside && !FPointerWatch->Moved &&
           std::chrono::steady_clock::now() - FPointerLastAt < std::chrono::seconds(1);
}

void X11WindowService::pointerAsking() {
    FPointerLastValid = false;
    if (!FOwnsConnection && !FPointerWatch && qApp) {
        FPointerWatch = std::make_unique<PointerWatch>(FConn);
    }
    if (FPointerWatch) {
        FPointerWatch->Moved = false;
        FPointerLastAt = std::chrono::steady_clock::now();
    }
}

void X11WindowService::requestPointerPosition() {
    xcb_connection_t* c = pointerConnectionNow();
    if (!c || FPointerPending || pointerUnmoved()) {
        return;
    }
    pointerAsking();
    FPointerAsked = xcb_query_pointer(c, FPointerRoot).sequence;
    xcb_flush(c);
    FPointerPending = true;
    FPointerAskedAt = QDateTime::currentMSecsSinceEpoch();
}

QPoint X11WindowService::pointerPosition() {
    xcb_connection_t* c = pointerConnectionNow();
    if (!c) {
        return WindowService::pointerPosition();
    }
    if (!FPointerPending && pointerUnmoved()) {
        return FPointerLast;
    }
    // An answer asked for a moment ago is read; an older one is dropped and the pointer asked anew.
    const xcb_query_pointer_cookie_t asked{FPointerAsked};
    const bool fresh = FPointerPending && QDateTime::currentMSecsSinceEpoch() - FPointerAskedAt <= 50;
    if (FPointerPending && !fresh) {
        xcb_discard_reply(c, asked.sequence);
    }
    FPointerPending = false;
    if (!fresh) {
        pointerAsking();
    }
    ReplyPtr<xcb_query_pointer_reply_t> r(
        xcb_query_pointer_reply(c, fresh ? asked : xcb_query_pointer(c, FPointerRoot), nullptr));
    if (!r) {
        FPointerLastValid = false;
        return WindowService::pointerPosition();
    }
    FPointerLast = QPoint(r->root_x, r->root_y);
    FPointerLastValid = true;
    return FPointerLast;
}
