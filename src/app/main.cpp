// Program entry: the edge window, or, for a root process started on behalf of a user (sudo,
// pkexec), the same program started again as that user.
#include "edge/OrvaneApplication.h"
#include "edge/Orvane_FRM.h"
#include "edge/PlatformPluginGate.h"
#include "edge/StartupDecisions.h"
#include "platform/CommandLine.h"
#include "platform/DateTime.h"
#include "platform/FormatDateTime.h"
#include "platform/os/ProcessServices.h"

#include <QApplication>
#ifndef _WIN32
#include <QDBusConnection>
#endif
#include <QFileInfo>
#include <QProcessEnvironment>

#include <cstdio>
#include <optional>

#ifndef _WIN32
#include <fontconfig/fontconfig.h>
#include <unistd.h>
#endif

namespace {

const char* const kUsage = "usage: orvane [--help] [--version] [Qt options such as -display DISPLAY]\n";

const char* const kHelp = "Orvane: a calendar that waits at one edge of the screen and slides out when the pointer\n"
                          "rests there.\n"
                          "\n"
                          "  -h, --help     print this help and exit\n"
                          "      --version  print the version and exit\n"
                          "\n"
                          "The options of Qt applications (-display, -platform, -style, ...) are taken too.\n"
                          "Settings and memos live in ~/.local/share/Orvane/USER/ for an installed program, or in\n"
                          "USER/ beside a program run from any other folder.\n";

// Handles --help, --version and bad arguments; returns the exit status, or -1 to run the window.
int handleCommandLine(int argc, char** argv) {
    const CommandLine cl = ParseCommandLine(argc, argv, QtOptionArity);
    switch (cl.action) {
    case CommandLineAction::Help:
        std::fputs(kUsage, stdout);
        std::fputs(kHelp, stdout);
        return 0;
    case CommandLineAction::Version:
        std::printf("%s\n", VersionLine(QStringLiteral("orvane")).toLocal8Bit().constData());
        return 0;
    case CommandLineAction::Unknown:
        std::fprintf(stderr, "orvane: %s\n%s", CommandLineComplaint(cl).toLocal8Bit().constData(), kUsage);
        return 2;
    case CommandLineAction::Run:
        break;
    }
    if (!cl.operands.isEmpty()) {
        std::fprintf(stderr, "orvane: unexpected argument %s\n%s", cl.operands.first().toLocal8Bit().constData(),
                     kUsage);
        return 2;
    }
    return -1;
}

#ifndef _WIN32
// A root process started for a user (sudo, pkexec) runs the program again as that user and ends;
// decided before the application exists, so root never opens the display nor creates or copies
// files in the user's data folder that the user could not write afterwards. Returns the exit
// status when this process is done, or -1 to go on.
int relaunchAsInvokingUser(int argc, char** argv) {
    const RelaunchDecision decision = DecideRelaunch(geteuid(), QProcessEnvironment::systemEnvironment());
    if (!decision.relaunch) {
        return -1;
    }
    RelaunchRequest r;
    r.uid = decision.uid;
    r.program = runningProgramPath(argv[0]);
    for (int i = 1; i < argc; ++i) {
        r.arguments << QString::fromLocal8Bit(argv[i]);
    }
    r.markerName = kRelaunchMarker;
    QString why;
    if (relaunchAsUser(r, &why) < 0) {
        std::fprintf(stderr, "orvane: cannot start again as the user who asked for it (uid %u): %s\n", decision.uid,
                     why.toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
#endif

// What the first text measured would otherwise load on the way to the window being mapped, run
// on a thread of its own while the main thread connects to the display and sets up the toolkit:
// fontconfig's configuration (it parses dozens of XML files) and the Japanese eras. Both
// libraries guard their own state, so either thread may come first; the thread is joined before
// the toolkit looks for its first font, so that fontconfig is never set up twice at once. The
// thread starts on another processor than the main thread's (SideThread): put beside it, the two
// took turns for most of the toolkit's start. It starts once the platform plugin is loaded
// (PlatformPluginGate), and runs while the toolkit connects to the display.
void preloadForFirstText() {
#ifndef _WIN32
    FcInit();
#endif
    QString era;
    int year = 0;
    japaneseEra(Now(), era, year);
}

} // namespace

int main(int argc, char** argv) {
    if (const int status = handleCommandLine(argc, argv); status >= 0) {
        return status;
    }
#ifndef _WIN32
    if (const int status = relaunchAsInvokingUser(argc, argv); status >= 0) {
        return status;
    }
#endif

    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    if (qgetenv("XDG_SESSION_TYPE") == "wayland" && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        // Positioning, global pointer and key grabs need X11; run through XWayland.
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    // Window contents go to the X server as image requests instead of through shared memory, with
    // which every repaint of a window first waits for the server to have read the last one (a
    // round trip for each clock tick). Read when the connection opens; not passed on to the
    // programs this one starts.
    const bool ownShmSetting = qEnvironmentVariableIsEmpty("QT_XCB_NO_MITSHM");
    if (ownShmSetting) {
        qputenv("QT_XCB_NO_MITSHM", "1");
    }
    // The environment is settled before the preload's thread starts: changing it while another
    // thread reads it (fontconfig does) is not safe.
    std::optional<SideThread> preload;
    std::optional<PlatformPluginGate> pluginLoaded(std::in_place, [&preload] { preload.emplace(preloadForFirstText); });
    OrvaneApplication app(argc, argv);
    pluginLoaded->open(); // for a platform that registers no category of its own
    pluginLoaded.reset();
    InstallFontSubstitutions();
    QApplication::setApplicationName(QStringLiteral("Orvane"));
    preload->join();
    if (ownShmSetting) {
        qunsetenv("QT_XCB_NO_MITSHM");
    }
#ifndef _WIN32
    // With no session bus to reach and nothing installed to start one, the bus library would fork
    // this process and look for "dbus-launch" in every folder of PATH before giving up, and while
    // that child lives every page the start writes is copied. An address that is refused at once
    // gives the same answer without the child; it is set before the connection's thread starts
    // and removed once the window is shown, so programs started later see the environment as it
    // was.
    const bool noSessionBus = SessionBusUnreachable(QProcessEnvironment::systemEnvironment(),
                                                    [](const QString& path) { return QFileInfo::exists(path); });
    if (noSessionBus) {
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/dev/null/bus");
    }
    // The accessibility bridge connects to the session bus when the first widget announces its
    // text, which the window's construction does long before the window is shown; connected
    // here on a thread of its own, the bridge finds the connection made (or refused) and the
    // construction does not wait for it.
    SideThread sessionBus([] { QDBusConnection::sessionBus(); });
#endif

    TFRM_ORVANE window(QCoreApplication::applicationFilePath());
    // Logout, shutdown and kill close the window exactly like "終了(&X)": placement written,
    // hot key released.
    QObject::connect(TerminationSignals::install(), &TerminationSignals::terminationRequested, &window,
                     [&window](int) { window.MNU_EXITClick(); });
    window.show();
#ifndef _WIN32
    if (noSessionBus) {
        // Refused at once, so the thread has long ended; the bridge keeps the refused connection.
        sessionBus.join();
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
#endif
    return app.exec();
}
