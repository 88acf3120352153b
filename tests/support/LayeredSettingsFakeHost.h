#pragma once
// A window as the layered settings see it: any instance number and any display, set by the test.
#include "storage/LayeredSettings.h"

struct FakeSettingsHost : ISettingsHost {
    int instance = 0;
    QRect monitor{0, 0, 1920, 1080};
    int dpi = 96;
    QSize desktop{3840, 1080};
    int monitors = 2;

    int instanceNumber() const override { return instance; }
    QRect selectedMonitorRect() const override { return monitor; }
    int displayDpi() const override { return dpi; }
    QSize desktopSize() const override { return desktop; }
    int monitorCount() const override { return monitors; }
};
