/*
 * The substitute is looked at on every call, ahead of the static, so one set early keeps the
 * platform service from being created.
 */
#include "platform/os/SystemService.h"

SystemService::~SystemService() = default;

namespace {
SystemService* g_testService = nullptr;
} // namespace

SystemService& systemService() {
    if (g_testService) {
        return *g_testService;
    }
    static std::unique_ptr<SystemService> platform = createPlatformSystemService();
    return *platform;
}

void setSystemServiceForTesting(SystemService* service) {
    g_testService = service;
}
