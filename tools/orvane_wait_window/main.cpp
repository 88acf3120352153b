// Waits until a top-level window with the given title is mapped on $DISPLAY, then exits 0;
// exits 1 after the timeout. Used by the start-up timing in bench/.
//   orvane_wait_window TITLE [TIMEOUT_MS]
#include "platform/x11/X11WindowService.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <thread>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s TITLE [TIMEOUT_MS]\n", argv[0]);
        return 2;
    }
    const QString title = QString::fromLocal8Bit(argv[1]);
    const int timeoutMs = argc > 2 ? std::atoi(argv[2]) : 20000;
    X11WindowService windows{qgetenv("DISPLAY")};
    if (!windows.isConnected()) {
        std::fprintf(stderr, "cannot connect to the display\n");
        return 2;
    }
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        for (const TopLevelWindowInfo& w : windows.topLevelWindows()) {
            if (w.visible && w.title == title) {
                return 0;
            }
        }
        // Polling every 2 ms keeps the measurement's resolution well below the start-up time.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return 1;
}
