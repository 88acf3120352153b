#pragma once
// End-to-end test support: a private Xvfb display, the built program copied into a temporary
// folder and started there, its windows found over X11, the real pointer and keyboard driven
// through XTest, screenshots saved under the build folder. Everything started is stopped by
// stop() or the destructor.
#include "platform/x11/X11WindowService.h"

#include <QImage>
#include <QList>
#include <QPoint>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QSize>
#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <optional>

// Key symbols for pressKey.
namespace E2eKey {
inline constexpr quint32 Left = 0xff51;
inline constexpr quint32 Up = 0xff52;
inline constexpr quint32 Right = 0xff53;
inline constexpr quint32 Down = 0xff54;
inline constexpr quint32 Escape = 0xff1b;
inline constexpr quint32 Return = 0xff0d;
inline constexpr quint32 ShiftL = 0xffe1;
inline constexpr quint32 ControlL = 0xffe3;
inline constexpr quint32 AltL = 0xffe9;
// Letters and printable ASCII are their own key symbols ('q' is 0x71).
} // namespace E2eKey

// The screen of a test display and the deadlines the edge window's end-to-end tests wait with:
// generous, for a loaded machine.
inline constexpr int kScreenW = 1280;
inline constexpr int kScreenH = 1024;
inline constexpr int kStartMs = 20000; // the program's window appears
inline constexpr int kSlideMs = 15000; // a slide in or out ends

class E2eHarness {
public:
    struct DisplayOptions {
        QSize screen{kScreenW, kScreenH};
        // Split the screen into two RandR monitors side by side, each half as wide.
        bool twoMonitors = false;
        // Above 0: the display's "Xft.dpi" resource, set as xrdb sets it (the RESOURCE_MANAGER
        // property of the root window), which is where programs read the screen's density.
        int xftDpi = 0;
    };

    E2eHarness();
    ~E2eHarness();
    E2eHarness(const E2eHarness&) = delete;
    E2eHarness& operator=(const E2eHarness&) = delete;

    // Starts Xvfb on a free display and connects to it. False (with lastError()) on failure.
    bool startDisplay(const DisplayOptions& options);
    bool startDisplay() { return startDisplay(DisplayOptions{}); }
    QByteArray displayName() const { return m_display; }
    // The monitors RandR reports, in its order.
    QList<QRect> monitors() const;

    // Copies the built program (ORVANE_BIN_DIR/<binary>) into a fresh folder; returns its path.
    QString installProgram(const QString& binary = QStringLiteral("orvane"));
    QString programFolder() const;
    // The program's data folder ("<program folder>/<user>") and its settings file there; both
    // may not exist yet. Writing the file before the first start seeds the settings.
    QString dataFolder() const;
    QString settingsFile() const;
    // The environment the program runs in: the display, the xcb platform, a private HOME and
    // XDG folders inside the temporary folder.
    QProcessEnvironment programEnvironment() const;

    // Starts the installed program; returns its index (for stopProgram), or -1.
    int startProgram(const QProcessEnvironment& extra = {}, const QStringList& args = {});
    QProcess* program(int index) const;
    // A graceful stop (SIGTERM), then a kill after timeoutMs. True when it ended by itself.
    bool stopProgram(int index, int timeoutMs = 5000);

    // The service that enumerates this display's windows.
    X11WindowService& windows() { return *m_windows; }
    // Polls the top-level windows until one satisfies match.
    std::optional<TopLevelWindowInfo> waitForWindow(const std::function<bool(const TopLevelWindowInfo&)>& match,
                                                    int timeoutMs = 10000);
    std::optional<TopLevelWindowInfo> waitForTitle(const QString& title, int timeoutMs = 10000);
    std::optional<TopLevelWindowInfo> waitForClass(const QString& className, int timeoutMs = 10000);
    // The program's main window (class TFRM_ORVANE) once it is visible with exactly this title.
    std::optional<TopLevelWindowInfo> waitForMainWindow(const QString& title = QStringLiteral("Orvane"),
                                                        int timeoutMs = 20000);

    // The window's rectangle in root coordinates; empty when it does not exist.
    QRect geometry(WindowId w);
    // Polls the geometry until check accepts it; returns the last geometry read.
    QRect waitForGeometry(WindowId w, const std::function<bool(const QRect&)>& check, int timeoutMs = 10000);
    // pumpUntil with the end-to-end tests' defaults: a longer deadline, and a rest between checks
    // that ask the display server.
    static bool waitUntil(const std::function<bool()>& check, int timeoutMs = 10000);

    // Real input through XTest.
    void movePointer(QPoint p);
    QPoint pointer();
    void click(QPoint p, int button = 1);
    void pressButton(int button);
    void releaseButton(int button);
    // Presses the modifiers, taps the key, releases the modifiers (reverse order).
    bool pressKey(quint32 keysym, const QList<quint32>& modifiers = {});

    // Another program's window: a plain top-level window of this test's own connection, mapped at
    // rect (nothing manages windows on the private display). 0 on failure.
    WindowId createClientWindow(const QRect& rect, const QString& title);
    // Gives w the input focus, as a window manager does when the user activates it.
    bool focusWindow(WindowId w);
    // The window holding the input focus (0 for none or the root).
    WindowId inputFocus();

    // The pixels of a screen rectangle, read from the display now.
    QImage grab(const QRect& rect);

    // Saves a screenshot of the whole screen as <build>/e2e-artifacts/<name>.png; returns the
    // path, empty on failure.
    QString screenshot(const QString& name);
    static QString artifactDir();

    QString lastError() const { return m_error; }
    // Stops the programs, disconnects and ends Xvfb.
    void stop();

private:
    quint8 keycodeFor(quint32 keysym);
    void flush();

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QProcess> m_xvfb;
    QByteArray m_display;
    std::unique_ptr<X11WindowService> m_windows;
    QString m_programPath;
    QList<QProcess*> m_programs;
    QString m_error;
};
