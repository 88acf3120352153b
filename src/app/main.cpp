// Program entry: the edge window, or, for a root process started on behalf of a user (sudo,
// pkexec), the same program started again as that user.
#include "edge/OrvaneApplication.h"
#include "edge/Orvane_FRM.h"
#include "edge/StartupDecisions.h"
#include "platform/os/ProcessServices.h"

#include <QApplication>
#include <QProcessEnvironment>

#include <unistd.h>

int main(int argc, char** argv) {
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    if (qgetenv("XDG_SESSION_TYPE") == "wayland" && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        // Positioning, global pointer and key grabs need X11; run through XWayland.
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    OrvaneApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvane"));
    const QString program = QCoreApplication::applicationFilePath();

#ifndef _WIN32
    // Decided before the window exists, so that a root process never creates or copies files
    // in the user's data folder that the user could not write afterwards.
    const RelaunchDecision relaunch = DecideRelaunch(geteuid(), QProcessEnvironment::systemEnvironment());
    if (relaunch.relaunch) {
        RelaunchRequest r;
        r.uid = relaunch.uid;
        r.program = program;
        r.markerName = kRelaunchMarker;
        relaunchAsUser(r); // its result is not examined: this process ends either way
        return 0;
    }
#endif

    TFRM_ORVANE window(program);
    // Logout, shutdown and kill close the window exactly like "終了(&X)": placement written,
    // hot key released.
    QObject::connect(TerminationSignals::install(), &TerminationSignals::terminationRequested, &window,
                     [&window](int) { window.MNU_EXITClick(); });
    window.show();
    return app.exec();
}
