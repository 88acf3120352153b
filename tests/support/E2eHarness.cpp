/*
 * Runs the program under test on a private Xvfb server and drives and observes it from outside
 * over a separate X connection. startDisplay has to succeed before anything that talks to the
 * server, and installProgram has to follow it before startProgram can run. Input is sent as XTest
 * events that end in a round trip, and results are found by polling windows, geometry, focus or
 * pixels until a condition holds or time runs out. Setup steps that fail leave a text in m_error.
 * stop takes things down in reverse: programs, then the X connection, then the server.
 */
#include "E2eHarness.h"

#include "PumpUntil.h"

#include "widgets/QenCommon.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <cstdlib>

namespace {

constexpr int kPollMs = 50;

// Drops the output and exit code, so the caller has to check the effect itself, as startDisplay
// does by counting the monitors after xrandr. A program that overruns the limit is killed and
// waited for before the QProcess is destroyed.
void runQuietly(const QString& program, const QStringList& args, int timeoutMs = 10000) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished(1000);
    }
}

} // namespace

E2eHarness::E2eHarness() = default;

// Does no harm after an explicit stop: the program list is then empty and the pointers are null.
E2eHarness::~E2eHarness() {
    stop();
}

// Replaces the temporary folder, which deletes a program installed in the old one, so
// installProgram belongs after this call. On false, whatever was already started stays until stop
// or the destructor.
bool E2eHarness::startDisplay(const DisplayOptions& options) {
    m_dir = std::make_unique<QTemporaryDir>();
    if (!m_dir->isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return false;
    }
    m_xvfb = std::make_unique<QProcess>();
    // -displayfd: Xvfb picks a free display itself and writes its number once it accepts
    // connections, so parallel tests never race for a number.
    const QString screen = QStringLiteral("%1x%2x24").arg(options.screen.width()).arg(options.screen.height());
    // Standard output must carry nothing but the display number, since it is parsed below;
    // standard error is kept apart for the failure text.
    m_xvfb->setProcessChannelMode(QProcess::SeparateChannels);
    // -noreset keeps the server from starting afresh when its last client disconnects, which would
    // lose properties set on the root window.
    m_xvfb->start(QStringLiteral("Xvfb"),
                  {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                   screen, QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-noreset")});
    if (!m_xvfb->waitForStarted(5000)) {
        m_error = QStringLiteral("Xvfb did not start: ") + m_xvfb->errorString();
        return false;
    }
    QByteArray out;
    QDeadlineTimer deadline(15000);
    // Reads up to the newline because the number may arrive in pieces: "1" followed by "2\n" is
    // display 12, not display 1. A server that dies ends the loop early.
    while (!out.contains('\n') && !deadline.hasExpired()) {
        if (m_xvfb->state() != QProcess::Running) {
            break;
        }
        m_xvfb->waitForReadyRead(200);
        out += m_xvfb->readAllStandardOutput();
    }
    bool ok = false;
    // The ok flag decides, not the value, because 0 is a valid display number. Empty output, after
    // an early exit or the deadline, fails here too.
    const int number = out.trimmed().toInt(&ok);
    if (!ok) {
        m_error = QStringLiteral("Xvfb gave no display: ") + QString::fromLocal8Bit(m_xvfb->readAllStandardError());
        return false;
    }
    m_display = ":" + QByteArray::number(number);
    // The harness sends all its own X requests over this one connection, so a round trip on it
    // also covers the requests queued before.
    m_windows = std::make_unique<X11WindowService>(m_display);
    if (!m_windows->isConnected()) {
        m_error = QStringLiteral("cannot connect to ") + QString::fromLatin1(m_display);
        return false;
    }
    // Has to happen before a program starts, because Qt's xcb platform reads this root property
    // for its font resolution. A value of 144 writes "Xft.dpi:", a tab, 144 and a newline; 0
    // leaves the property alone.
    if (options.xftDpi > 0) {
        xcb_connection_t* c = m_windows->connection();
        const xcb_screen_t* root = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        const QByteArray resources = "Xft.dpi:\t" + QByteArray::number(options.xftDpi) + "\n";
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, root->root, XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING, 8,
                            uint32_t(resources.size()), resources.constData());
        xcb_flush(c);
        free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); // the server has it
    }
    if (options.twoMonitors) {
        // A 1280x1024 screen becomes 640/338x1024/270+0+0 and 640/338x1024/270+640+0, where 338
        // and 270 are millimetres and stay the same for any pixel size. With an odd width the last
        // column belongs to neither monitor: 1281 gives two halves of 640.
        const int half = options.screen.width() / 2;
        const int h = options.screen.height();
        const QString d = QString::fromLatin1(m_display);
        runQuietly(QStringLiteral("xrandr"),
                   {QStringLiteral("-d"), d, QStringLiteral("--setmonitor"), QStringLiteral("LEFT"),
                    QStringLiteral("%1/338x%2/270+0+0").arg(half).arg(h), QStringLiteral("screen")});
        runQuietly(QStringLiteral("xrandr"),
                   {QStringLiteral("-d"), d, QStringLiteral("--setmonitor"), QStringLiteral("RIGHT"),
                    QStringLiteral("%1/338x%2/270+%1+0").arg(half).arg(h), QStringLiteral("none")});
        // runQuietly reports nothing, so a missing or failing xrandr is noticed only here.
        if (monitors().size() != 2) {
            m_error = QStringLiteral("xrandr did not split the screen");
            return false;
        }
    }
    return true;
}

// Asks xrandr anew on each call and keeps its order. The list is empty when xrandr does not
// finish; the heading line with the monitor count does not match the pattern and is skipped.
QList<QRect> E2eHarness::monitors() const {
    QList<QRect> out;
    QProcess p;
    p.start(QStringLiteral("xrandr"),
            {QStringLiteral("-d"), QString::fromLatin1(m_display), QStringLiteral("--listmonitors")});
    if (!p.waitForFinished(10000)) {
        p.kill();
        p.waitForFinished(1000);
        return out;
    }
    // " 0: LEFT 640/338x1024/270+0+0  screen"
    static const QRegularExpression line(QStringLiteral("(\\d+)/\\d+x(\\d+)/\\d+\\+(-?\\d+)\\+(-?\\d+)"));
    const QStringList lines = QString::fromLocal8Bit(p.readAllStandardOutput()).split(QLatin1Char('\n'));
    for (const QString& l : lines) {
        const auto m = line.match(l);
        if (m.hasMatch()) {
            // The pattern captures width, height, x, y, while QRect takes x and y first:
            // "640/338x1024/270+640+0" becomes QRect(640, 0, 640, 1024).
            out.push_back(
                QRect(m.captured(3).toInt(), m.captured(4).toInt(), m.captured(1).toInt(), m.captured(2).toInt()));
        }
    }
    return out;
}

// The program runs from a copy in the temporary folder because its data folder is expected beside
// the binary, see dataFolder; the build folder stays untouched. On failure the result is empty and
// an earlier m_programPath stays in force.
QString E2eHarness::installProgram(const QString& binary) {
    if (!m_dir) {
        m_dir = std::make_unique<QTemporaryDir>();
    }
    const QString folder = m_dir->filePath(QStringLiteral("app"));
    QDir().mkpath(folder);
    const QString source = QStringLiteral(ORVANE_BIN_DIR) + QLatin1Char('/') + binary;
    const QString target = folder + QLatin1Char('/') + binary;
    // QFile::copy refuses to overwrite, so a second install of the same binary needs the old copy
    // gone.
    QFile::remove(target);
    if (!QFile::copy(source, target)) {
        m_error = QStringLiteral("cannot copy ") + source;
        return {};
    }
    QFile::setPermissions(target, QFile::permissions(source));
    m_programPath = target;
    return target;
}

QString E2eHarness::programFolder() const {
    return QFileInfo(m_programPath).absolutePath();
}

// The user name is looked up in the test process, not in the started program, so both have to
// arrive at the same name.
QString E2eHarness::dataFolder() const {
    return programFolder() + QLatin1Char('/') + QenCommon().GetUserName();
}

QString E2eHarness::settingsFile() const {
    return dataFolder() + QStringLiteral("/orvane.INI");
}

// Starts from the test's own environment and redirects what would lead to the real user's session
// or files. Needs the temporary folder, so startDisplay or installProgram must have run.
QProcessEnvironment E2eHarness::programEnvironment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString home = m_dir->filePath(QStringLiteral("home"));
    const QString runtime = m_dir->filePath(QStringLiteral("runtime"));
    QDir().mkpath(home);
    QDir().mkpath(runtime);
    // The XDG rules demand a runtime folder that only its owner can access.
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(m_display));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    // Inherited from the desktop the tests may run on, these describe that session and not the
    // Xvfb server.
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("XDG_SESSION_TYPE"));
    env.remove(QStringLiteral("XAUTHORITY"));
    env.remove(QStringLiteral("ORVANE_TEST_KIND"));
    return env;
}

// Returns the index for program and stopProgram, or -1. Entries are not removed when a program
// ends, so an index stays valid until stop.
int E2eHarness::startProgram(const QProcessEnvironment& extra, const QStringList& args) {
    if (m_programPath.isEmpty() || m_display.isEmpty()) {
        m_error = QStringLiteral("no display or no program installed");
        return -1;
    }
    QProcessEnvironment env = programEnvironment();
    // Merged last, so a test can override any default and also bring back a variable that
    // programEnvironment removed.
    for (const QString& key : extra.keys()) {
        env.insert(key, extra.value(key));
    }
    auto* p = new QProcess;
    p->setProcessEnvironment(env);
    p->setWorkingDirectory(programFolder());
    // The program's error output appears in the test log, while its standard output stays readable
    // through the QProcess.
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->start(m_programPath, args);
    if (!p->waitForStarted(5000)) {
        m_error = QStringLiteral("program did not start: ") + p->errorString();
        delete p;
        return -1;
    }
    m_programs.push_back(p);
    return int(m_programs.size()) - 1;
}

// Gives null for an index out of range, including the -1 of a failed startProgram.
QProcess* E2eHarness::program(int index) const {
    return index >= 0 && index < m_programs.size() ? m_programs.at(index) : nullptr;
}

// False means the program ignored the request to end and had to be killed. One that is not
// running, for whatever reason, or an unknown index counts as stopped.
bool E2eHarness::stopProgram(int index, int timeoutMs) {
    QProcess* p = program(index);
    if (!p || p->state() == QProcess::NotRunning) {
        return true;
    }
    p->terminate();
    if (p->waitForFinished(timeoutMs)) {
        return true;
    }
    p->kill();
    p->waitForFinished(2000);
    return false;
}

// Tests the whole window list on each poll and takes the first match. The result describes the
// window at that moment and does not follow later changes; it is empty after a timeout.
std::optional<TopLevelWindowInfo> E2eHarness::waitForWindow(const std::function<bool(const TopLevelWindowInfo&)>& match,
                                                            int timeoutMs) {
    std::optional<TopLevelWindowInfo> found;
    waitUntil(
        [&] {
            for (const TopLevelWindowInfo& w : m_windows->topLevelWindows()) {
                if (match(w)) {
                    found = w;
                    return true;
                }
            }
            return false;
        },
        timeoutMs);
    return found;
}

std::optional<TopLevelWindowInfo> E2eHarness::waitForTitle(const QString& title, int timeoutMs) {
    return waitForWindow([&](const TopLevelWindowInfo& w) { return w.title == title; }, timeoutMs);
}

std::optional<TopLevelWindowInfo> E2eHarness::waitForClass(const QString& className, int timeoutMs) {
    return waitForWindow([&](const TopLevelWindowInfo& w) { return w.className == className; }, timeoutMs);
}

// Also asks for visibility, which waitForTitle and waitForClass do not, so a window that exists
// but is not yet shown keeps this waiting.
std::optional<TopLevelWindowInfo> E2eHarness::waitForMainWindow(const QString& title, int timeoutMs) {
    return waitForWindow(
        [&](const TopLevelWindowInfo& i) { return i.className == "TFRM_ORVANE" && i.visible && i.title == title; },
        timeoutMs);
}

// The window belongs to the harness's connection and disappears when stop closes it. The flush at
// the end makes sure the server has handled the requests before the id is returned.
WindowId E2eHarness::createClientWindow(const QRect& rect, const QString& title) {
    xcb_connection_t* c = m_windows->connection();
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t w = xcb_generate_id(c);
    const quint32 values[] = {screen->white_pixel};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, qint16(rect.x()), qint16(rect.y()),
                      quint16(rect.width()), quint16(rect.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, XCB_CW_BACK_PIXEL, values);
    const QByteArray name = title.toUtf8();
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, quint32(name.size()),
                        name.constData());
    static const char cls[] = "e2e\0E2eClient";
    // WM_CLASS holds two strings, each ended by a zero byte. sizeof counts both: 4 bytes for "e2e"
    // and 10 for "E2eClient", 14 in all, where strlen would stop at 3.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, sizeof cls, cls);
    xcb_map_window(c, w);
    flush();
    return WindowId(w);
}

// The checked request waits for the server's verdict. The server refuses a window that is not
// viewable, so map it and let it appear first. If the window later goes away, the focus falls back
// to the pointer root, which inputFocus reports as 0.
bool E2eHarness::focusWindow(WindowId w) {
    xcb_connection_t* c = m_windows->connection();
    xcb_generic_error_t* err = xcb_request_check(
        c, xcb_set_input_focus_checked(c, XCB_INPUT_FOCUS_POINTER_ROOT, xcb_window_t(w), XCB_CURRENT_TIME));
    std::free(err);
    return err == nullptr;
}

// Returns 0 when no particular window has the focus: none, pointer root, the root window itself or
// a failed request.
WindowId E2eHarness::inputFocus() {
    xcb_connection_t* c = m_windows->connection();
    auto* r = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    WindowId w = 0;
    if (r && r->focus != XCB_NONE && r->focus != XCB_INPUT_FOCUS_POINTER_ROOT &&
        r->focus != xcb_window_t(m_windows->rootWindow())) {
        w = r->focus;
    }
    std::free(r);
    return w;
}

// Reads from the root window, so the picture shows what is on the screen, including windows that
// overlap. The rectangle must lie inside the screen, or the server refuses and the image is null.
QImage E2eHarness::grab(const QRect& rect) {
    xcb_connection_t* c = m_windows->connection();
    auto* r = xcb_get_image_reply(c,
                                  xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, xcb_window_t(m_windows->rootWindow()),
                                                qint16(rect.x()), qint16(rect.y()), quint16(rect.width()),
                                                quint16(rect.height()), ~0u),
                                  nullptr);
    if (!r) {
        return {};
    }
    // A 24-bit screen delivers 32 bits per pixel, rows without padding at these widths.
    const int bytes = xcb_get_image_data_length(r);
    QImage out;
    // A 100x50 rectangle must deliver 20000 bytes; any other size means a different pixel layout
    // and gives a null image.
    if (bytes == rect.width() * rect.height() * 4) {
        // The QImage only wraps the reply's buffer, so copy() has to detach it before the reply is
        // freed.
        out = QImage(xcb_get_image_data(r), rect.width(), rect.height(), rect.width() * 4, QImage::Format_RGB32).copy();
    }
    std::free(r);
    return out;
}

QRect E2eHarness::geometry(WindowId w) {
    xcb_connection_t* c = m_windows->connection();
    auto* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, xcb_window_t(w)), nullptr);
    if (!g) {
        return {};
    }
    // The geometry reply places the window relative to its parent, so its own corner (0, 0) is
    // translated to the root instead. A window at (4, 20) in a frame at (100, 80) gives (104,
    // 100). If it vanishes between the two requests, the rectangle stays empty.
    auto* t = xcb_translate_coordinates_reply(
        c, xcb_translate_coordinates(c, xcb_window_t(w), xcb_window_t(m_windows->rootWindow()), 0, 0), nullptr);
    QRect r;
    if (t) {
        r = QRect(t->dst_x, t->dst_y, g->width, g->height);
    }
    std::free(t);
    std::free(g);
    return r;
}

// Returns the last rectangle seen even after a timeout, so the caller has to test it again and can
// show it in a failure message. check must cope with an empty rectangle, which stands for a window
// that is gone.
QRect E2eHarness::waitForGeometry(WindowId w, const std::function<bool(const QRect&)>& check, int timeoutMs) {
    QRect last;
    waitUntil(
        [&] {
            last = geometry(w);
            return check(last);
        },
        timeoutMs);
    return last;
}

bool E2eHarness::waitUntil(const std::function<bool()>& check, int timeoutMs) {
    return pumpUntil(check, timeoutMs, kPollMs);
}

void E2eHarness::flush() {
    xcb_flush(m_windows->connection());
    // A round trip makes sure the server has applied the input before we look again.
    std::free(
        xcb_get_input_focus_reply(m_windows->connection(), xcb_get_input_focus(m_windows->connection()), nullptr));
}

void E2eHarness::movePointer(QPoint p) {
    // The detail value 0 makes the coordinates absolute; 1 would move the pointer relative to
    // where it is.
    xcb_test_fake_input(m_windows->connection(), XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME,
                        xcb_window_t(m_windows->rootWindow()), qint16(p.x()), qint16(p.y()), 0);
    flush();
}

QPoint E2eHarness::pointer() {
    xcb_connection_t* c = m_windows->connection();
    auto* r = xcb_query_pointer_reply(c, xcb_query_pointer(c, xcb_window_t(m_windows->rootWindow())), nullptr);
    QPoint p;
    if (r) {
        p = QPoint(r->root_x, r->root_y);
    }
    std::free(r);
    return p;
}

// The button stays down until releaseButton, so moving the pointer between the two makes a drag.
void E2eHarness::pressButton(int button) {
    xcb_test_fake_input(m_windows->connection(), XCB_BUTTON_PRESS, quint8(button), XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    flush();
}

void E2eHarness::releaseButton(int button) {
    xcb_test_fake_input(m_windows->connection(), XCB_BUTTON_RELEASE, quint8(button), XCB_CURRENT_TIME, XCB_NONE, 0, 0,
                        0);
    flush();
}

void E2eHarness::click(QPoint p, int button) {
    // Button events carry no position of their own and act where the pointer is, so the move has
    // to come first.
    movePointer(p);
    pressButton(button);
    releaseButton(button);
}

// Builds the symbol table anew on each call, so a changed keyboard map is followed. Shift levels
// are not reported: a symbol that needs Shift yields just its key, and the caller has to pass
// Shift as a modifier. Returns 0 when no key has the symbol.
quint8 E2eHarness::keycodeFor(quint32 keysym) {
    xcb_key_symbols_t* syms = xcb_key_symbols_alloc(m_windows->connection());
    if (!syms) {
        return 0;
    }
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(syms, keysym);
    const quint8 code = codes ? codes[0] : 0;
    std::free(codes);
    xcb_key_symbols_free(syms);
    return code == XCB_NO_SYMBOL ? 0 : code;
}

bool E2eHarness::pressKey(quint32 keysym, const QList<quint32>& modifiers) {
    // All keycodes are looked up before the first event is sent, so a false return never leaves a
    // modifier held down.
    QList<quint8> mods;
    for (quint32 m : modifiers) {
        const quint8 code = keycodeFor(m);
        if (code == 0) {
            return false;
        }
        mods.push_back(code);
    }
    const quint8 key = keycodeFor(keysym);
    if (key == 0) {
        return false;
    }
    xcb_connection_t* c = m_windows->connection();
    for (quint8 m : mods) {
        xcb_test_fake_input(c, XCB_KEY_PRESS, m, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    }
    xcb_test_fake_input(c, XCB_KEY_PRESS, key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(c, XCB_KEY_RELEASE, key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    // Released in reverse, as a hand would: Ctrl, Shift, key down and up, then Shift, Ctrl.
    for (auto it = mods.crbegin(); it != mods.crend(); ++it) {
        xcb_test_fake_input(c, XCB_KEY_RELEASE, *it, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    }
    flush();
    return true;
}

// Lies beside the binaries and not in the temporary folder, so pictures outlive the harness.
QString E2eHarness::artifactDir() {
    const QString dir = QDir::cleanPath(QStringLiteral(ORVANE_BIN_DIR) + QStringLiteral("/../e2e-artifacts"));
    QDir().mkpath(dir);
    return dir;
}

QString E2eHarness::screenshot(const QString& name) {
    const QString path = artifactDir() + QLatin1Char('/') + name + QStringLiteral(".png");
    // Without this, a picture from an earlier run could pass the size check below.
    QFile::remove(path);
    QProcess p;
    p.start(QStringLiteral("import"), {QStringLiteral("-display"), QString::fromLatin1(m_display),
                                       QStringLiteral("-window"), QStringLiteral("root"), path});
    if (!p.waitForFinished(20000) || p.exitCode() != 0 || !QFileInfo(path).size()) {
        p.kill();
        p.waitForFinished(1000);
        m_error = QStringLiteral("screenshot failed: ") + QString::fromLocal8Bit(p.readAllStandardError());
        return {};
    }
    return path;
}

// Programs go first, while their display still exists, each with 3 seconds before it is killed.
// Indexes from startProgram are void afterwards. The temporary folder stays, so the program's
// files can still be read until the harness is destroyed or startDisplay runs again.
void E2eHarness::stop() {
    for (int i = 0; i < m_programs.size(); ++i) {
        stopProgram(i, 3000);
    }
    qDeleteAll(m_programs);
    m_programs.clear();
    m_windows.reset();
    if (m_xvfb && m_xvfb->state() != QProcess::NotRunning) {
        m_xvfb->terminate();
        if (!m_xvfb->waitForFinished(5000)) {
            m_xvfb->kill();
            m_xvfb->waitForFinished(2000);
        }
    }
    m_xvfb.reset();
    // With no display name, startProgram refuses until startDisplay has succeeded in getting a new
    // one.
    m_display.clear();
}
