#include "edge/PlatformPluginGate.h"

#include <atomic>
#include <cstring>
#include <utility>

namespace {

// The gate the filter reports to (a category filter is a plain function).
std::atomic<PlatformPluginGate*> theGate{nullptr};
// The filter that was installed before the gate's, which every category still goes through.
std::atomic<QLoggingCategory::CategoryFilter> previousFilter{nullptr};

bool IsPlatformCategory(const char* name) {
    static constexpr char kPrefix[] = "qt.qpa.";
    return std::strncmp(name, kPrefix, sizeof kPrefix - 1) == 0 && std::strcmp(name, "qt.qpa.plugin") != 0;
}

} // namespace

PlatformPluginGate::PlatformPluginGate(std::function<void()> onOpen) : FOnOpen(std::move(onOpen)) {
    theGate = this;
    previousFilter = QLoggingCategory::installFilter(&PlatformPluginGate::filter);
}

PlatformPluginGate::~PlatformPluginGate() {
    QLoggingCategory::installFilter(previousFilter.exchange(nullptr));
    theGate = nullptr;
}

void PlatformPluginGate::filter(QLoggingCategory* category) {
    // Installing the filter calls it at once for every category registered already, before the
    // previous filter is known: those are all from before the gate, and keep what they had.
    const QLoggingCategory::CategoryFilter previous = previousFilter.load();
    if (!previous) {
        return;
    }
    previous(category);
    PlatformPluginGate* gate = theGate.load();
    if (gate && IsPlatformCategory(category->categoryName())) {
        gate->openBy(true);
    }
}

void PlatformPluginGate::open() {
    openBy(false);
}

void PlatformPluginGate::openBy(bool platform) {
    // The step runs under the lock: a second opener returns once it has run.
    std::lock_guard lock(FMutex);
    if (FOpen) {
        return;
    }
    FOpen = true;
    FByPlatform = platform;
    if (FOnOpen) {
        std::exchange(FOnOpen, {})();
    }
}

bool PlatformPluginGate::isOpen() const {
    std::lock_guard lock(FMutex);
    return FOpen;
}

bool PlatformPluginGate::openedByPlatform() const {
    std::lock_guard lock(FMutex);
    return FByPlatform;
}
