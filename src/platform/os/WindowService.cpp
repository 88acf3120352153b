/*
 * Holds what a platform gets when it overrides nothing: empty, false or null answers, the
 * toolkit's cursor position, and a stacking-order search that rests on topLevelWindows(). The
 * accessor at the end checks for a substitute first and creates the platform's service only when
 * none is set.
 */
#include "platform/os/WindowService.h"

#include <QAbstractNativeEventFilter>
#include <QCursor>

WindowService::~WindowService() = default;

QList<UiElementInfo> WindowService::uiElements(WindowId, const QString&) {
    return {};
}

bool WindowService::focusUiElement(WindowId) {
    return false;
}

std::unique_ptr<QAbstractNativeEventFilter> WindowService::dropOwnMoveEchoes(const QList<QWindow*>&) {
    return nullptr;
}

QPoint WindowService::pointerPosition() {
    return QCursor::pos();
}

void WindowService::requestPointerPosition() {}

bool WindowService::putImage(WindowId, QPoint, const QImage&) {
    return false;
}

std::unique_ptr<WindowPainter> WindowService::painter(const QList<WindowId>&) {
    return nullptr;
}

WindowId WindowService::visibleWindowBelow(WindowId w, const QList<WindowId>& skip) {
    const QList<TopLevelWindowInfo> all = topLevelWindows(); // top of the stacking order first
    // Stays 0 when w is not listed; with w at index 2 the search begins at index 3.
    qsizetype start = 0;
    for (qsizetype i = 0; i < all.size(); ++i) {
        if (all[i].id == w) {
            start = i + 1;
            break;
        }
    }
    for (qsizetype i = start; i < all.size(); ++i) {
        const TopLevelWindowInfo& info = all[i];
        // With w followed by a hidden window, one in skip and then a visible one, the last is
        // returned. The id test matters only if w is listed twice.
        if (info.visible && info.id != w && !skip.contains(info.id)) {
            return info.id;
        }
    }
    return 0;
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
