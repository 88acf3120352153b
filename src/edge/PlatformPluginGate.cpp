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
    FPrevious = QLoggingCategory::installFilter(&PlatformPluginGate::filter);
    previousFilter = FPrevious;
}

PlatformPluginGate::~PlatformPluginGate() {
    QLoggingCategory::installFilter(FPrevious);
    theGate = nullptr;
}

void PlatformPluginGate::filter(QLoggingCategory* category) {
    // Installing the filter calls it at once for every category registered already, the
    // previous filter's variable being set only afterwards: those are all from before the gate.
    if (const QLoggingCategory::CategoryFilter previous = previousFilter.load()) {
        previous(category);
    }
    PlatformPluginGate* gate = theGate.load();
    if (gate && gate->FPrevious && IsPlatformCategory(category->categoryName())) {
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
