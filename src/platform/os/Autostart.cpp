/*
 * Hands out a substitute, held as a plain pointer its setter keeps owning, or else a platform
 * object built once and kept.
 */
#include "platform/os/Autostart.h"

Autostart::~Autostart() = default;

namespace {
Autostart* g_testAutostart = nullptr;
} // namespace

Autostart& autostart() {
    if (g_testAutostart) {
        return *g_testAutostart;
    }
    static std::unique_ptr<Autostart> platform = createPlatformAutostart();
    return *platform;
}

void setAutostartForTesting(Autostart* service) {
    g_testAutostart = service;
}
