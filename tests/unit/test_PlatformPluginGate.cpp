#include "edge/PlatformPluginGate.h"

#include <QLoggingCategory>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

namespace {

// Which categories registered while the gate watches open it: the platform plugin's, not the
// plugin loader's nor anything else. The step runs once, whoever opens the gate first.
TEST(PlatformPluginGate, RunsItsStepOnceAtThePlatformPluginsFirstCategory) {
    const struct {
        const char* category;
        bool opens;
    } cases[] = {
        {"qt.qpa.xcb", true},       {"qt.qpa.theme", true},    {"qt.qpa.plugin", false},
        {"qt.core.library", false}, {"qt.qpafake.xcb", false}, {"app.qt.qpa.xcb", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.category);
        int steps = 0;
        PlatformPluginGate gate([&steps] { ++steps; });
        const QLoggingCategory category(c.category);
        EXPECT_EQ(gate.isOpen(), c.opens);
        EXPECT_EQ(gate.openedByPlatform(), c.opens);
        EXPECT_EQ(steps, c.opens ? 1 : 0);
        gate.open();
        const QLoggingCategory another("qt.qpa.another");
        EXPECT_TRUE(gate.isOpen());
        EXPECT_EQ(gate.openedByPlatform(), c.opens);
        EXPECT_EQ(steps, 1);
    }
}

// A second opener returns only once the first one's step has run.
TEST(PlatformPluginGate, ASecondOpenerWaitsForTheStep) {
    std::atomic<bool> stepRunning{false};
    std::atomic<bool> stepDone{false};
    PlatformPluginGate gate([&] {
        stepRunning = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        stepDone = true;
    });
    std::thread first([&] { gate.open(); });
    while (!stepRunning) {
        std::this_thread::yield();
    }
    gate.open();
    EXPECT_TRUE(stepDone);
    first.join();
}

// The filter installed before the gate, and with it the rules of the default one, still decides
// for every category registered while the gate watches, and is the only filter once it is gone.
std::atomic<int> recorded{0};
QLoggingCategory::CategoryFilter beforeRecorder = nullptr;
void recorder(QLoggingCategory* c) {
    ++recorded;
    if (beforeRecorder) { // not yet while the filter is installed
        beforeRecorder(c);
    }
}

TEST(PlatformPluginGate, TheFilterInstalledBeforeStillDecides) {
    beforeRecorder = QLoggingCategory::installFilter(&recorder);
    recorded = 0;
    {
        PlatformPluginGate gate({});
        const int afterInstall = recorded;
        const QLoggingCategory platform("qt.qpa.gatetest");
        EXPECT_TRUE(gate.isOpen());
        EXPECT_EQ(recorded, afterInstall + 1);
        // Debug output of the toolkit's own categories is off by the default rules.
        EXPECT_FALSE(platform.isDebugEnabled());
        EXPECT_TRUE(platform.isWarningEnabled());
    }
    const int afterGate = recorded;
    const QLoggingCategory later("qt.qpa.gatetest.later");
    EXPECT_EQ(recorded, afterGate + 1);
    EXPECT_FALSE(later.isDebugEnabled());
    QLoggingCategory::installFilter(beforeRecorder);
}

} // namespace
