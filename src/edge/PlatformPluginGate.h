#pragma once
// A gate that opens once the toolkit's platform plugin runs code of its own while the
// application is constructed: its libraries are loaded by then, and it goes on to connect to the
// display. Work that waits on it runs beside the rest of that construction instead of beside the
// loading, which changes the process's memory mappings dozens of times; each change stops every
// other processor running a thread of the process until that processor has dropped the old
// mappings, which made the construction about 0.7 ms (a tenth) slower with a thread beside it.
// The moment is told by the first logging category named "qt.qpa." (other than the plugin
// loader's own "qt.qpa.plugin") that registers; where none does, open() opens the gate.
#include <condition_variable>
#include <mutex>

#include <QLoggingCategory>

class PlatformPluginGate {
public:
    // Watches the categories registered from now on (one gate at a time).
    PlatformPluginGate();
    // Stops watching (the filter installed before comes back) and opens the gate.
    ~PlatformPluginGate();
    PlatformPluginGate(const PlatformPluginGate&) = delete;
    PlatformPluginGate& operator=(const PlatformPluginGate&) = delete;

    // Blocks until the gate is open.
    void wait();
    void open();
    bool isOpen() const;
    // Whether a platform category opened it (rather than open()).
    bool openedByPlatform() const;

private:
    static void filter(QLoggingCategory* category);
    void openBy(bool platform);

    mutable std::mutex FMutex;
    std::condition_variable FOpened;
    bool FOpen = false;
    bool FByPlatform = false;
    QLoggingCategory::CategoryFilter FPrevious = nullptr;
};
