#include "edge/PlatformPluginGate.h"

#include <QLoggingCategory>

#include <atomic>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

namespace {

// Which categories registered while the gate watches open it: the platform plugin's, not the
// plugin loader's nor anything else; a thread waiting on the gate goes on once it is open.
TEST(PlatformPluginGate, OpensAtThePlatformPluginsFirstCategory) {
    const struct {
        const char* category;
        bool opens;
    } cases[] = {
        {"qt.qpa.xcb", true},       {"qt.qpa.theme", true},       {"qt.qpa.plugin", false},
        {"qt.core.library", false}, {"qt.qpafake.xcb", false},    {"app.qt.qpa.xcb", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.category);
        PlatformPluginGate gate;
        std::atomic<bool> through{false};
        std::thread waiter([&] {
            gate.wait();
            through = true;
        });
        const QLoggingCategory category(c.category);
        EXPECT_EQ(gate.isOpen(), c.opens);
        EXPECT_EQ(gate.openedByPlatform(), c.opens);
        if (c.opens) {
            waiter.join();
            EXPECT_TRUE(through);
        } else {
            EXPECT_FALSE(through);
            gate.open();
            waiter.join();
            EXPECT_TRUE(through);
            EXPECT_FALSE(gate.openedByPlatform());
        }
    }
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
        PlatformPluginGate gate;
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
