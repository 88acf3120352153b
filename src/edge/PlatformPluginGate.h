#pragma once
// Runs a start-up step once the toolkit's platform plugin runs code of its own while the
// application is constructed: its libraries are loaded by then, and it goes on to connect to the
// display. A thread started then runs beside the rest of that construction instead of beside the
// loading, which changes the process's memory mappings dozens of times; each change stops every
// other processor running a thread of the process until that processor has dropped the old
// mappings, which made the construction about 0.7 ms (a tenth) slower with a thread beside it.
// The moment is told by the first logging category named "qt.qpa." (other than the plugin
// loader's own "qt.qpa.plugin") that registers; where none does, open() runs the step.
#include <QLoggingCategory>

#include <functional>
#include <mutex>

class PlatformPluginGate {
public:
    // Watches the categories registered from now on (one gate at a time). onOpen runs once, on
    // the thread that opens the gate, which waits for it.
    explicit PlatformPluginGate(std::function<void()> onOpen);
    // Stops watching (the filter installed before comes back); the step does not run from here.
    ~PlatformPluginGate();
    PlatformPluginGate(const PlatformPluginGate&) = delete;
    PlatformPluginGate& operator=(const PlatformPluginGate&) = delete;

    // Runs the step unless the gate is open already; once this returns, the step has run.
    void open();
    bool isOpen() const;
    // Whether a platform category opened it (rather than open()).
    bool openedByPlatform() const;

private:
    static void filter(QLoggingCategory* category);
    void openBy(bool platform);

    mutable std::mutex FMutex;
    std::function<void()> FOnOpen;
    bool FOpen = false;
    bool FByPlatform = false;
};
