#include "platform/os/WindowService.h"

WindowService::~WindowService() = default;

QList<UiElementInfo> WindowService::uiElements(WindowId, const QString&) {
    return {};
}

bool WindowService::focusUiElement(WindowId) {
    return false;
}

namespace {
WindowService* g_testService = nullptr;
} // namespace

WindowService& windowService() {
    if (g_testService) {
        return *g_testService;
    }
    static std::unique_ptr<WindowService> platform = createPlatformWindowService();
    return *platform;
}

void setWindowServiceForTesting(WindowService* service) {
    g_testService = service;
}
