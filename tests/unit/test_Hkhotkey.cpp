// THookHotKey on a fake hot-key service: what reaches the platform for Add, Delete, Change and
// Apply, and what a press does with and without a handler.
#include "FakeHotKeyService.h"
#include "widgets/Hkhotkey.h"

#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

constexpr TShortCut kCtrlQ = scCtrl | 'Q';
constexpr TShortCut kAltShiftF1 = scAlt | scShift | 0x70;

struct HookFixture : ::testing::Test {
    std::shared_ptr<FakeHotKeyState> state = std::make_shared<FakeHotKeyState>();
    THookHotKey hook{nullptr, std::make_unique<FakeHotKeyService>(state)};
};

TEST(HookHotKeyFlags, ModifierFlagsAreAltOneCtrlTwoShiftFour) {
    struct Case {
        TShortCut sc;
        unsigned flags;
    } cases[] = {{'Q', 0},           {kCtrlQ, 2},      {scAlt | 'Q', 1},
                 {scShift | 'Q', 4}, {kAltShiftF1, 5}, {scShift | scCtrl | scAlt | 'Z', 7}};
    for (const Case& c : cases) {
        EXPECT_EQ(THookHotKey::ModifierFlags(c.sc), c.flags) << std::hex << c.sc;
    }
}

TEST_F(HookFixture, AddPassesKeyAndFlagsAndRefusesDuplicatesAndEmpty) {
    EXPECT_TRUE(hook.Add(0, kCtrlQ));
    ASSERT_EQ(state->registered.count(0), 1u);
    EXPECT_EQ(state->registered[0].modifiers, 2u);
    EXPECT_EQ(state->registered[0].virtualKey, unsigned('Q'));

    // Same index again: refused, and the first registration stays.
    EXPECT_FALSE(hook.Add(0, kAltShiftF1));
    EXPECT_EQ(state->registered[0].virtualKey, unsigned('Q'));

    EXPECT_TRUE(hook.Add(1, kAltShiftF1));
    EXPECT_EQ(state->registered[1].modifiers, 5u);
    EXPECT_EQ(state->registered[1].virtualKey, 0x70u);

    EXPECT_FALSE(hook.Add(2, scNone));
    EXPECT_FALSE(hook.Add(2, scCtrl)); // modifiers without a key
    EXPECT_EQ(state->registered.count(2), 0u);
}

TEST_F(HookFixture, AddFailsForACombinationHeldElsewhere) {
    state->heldElsewhere.insert({2, 'Q'});
    EXPECT_FALSE(hook.Add(0, kCtrlQ));
    EXPECT_TRUE(state->registered.empty());
}

TEST_F(HookFixture, DeleteChangeApply) {
    EXPECT_FALSE(hook.Delete(0)); // never registered

    // Change on an index that was never registered: false, but the new key is registered.
    EXPECT_FALSE(hook.Change(0, kCtrlQ));
    EXPECT_EQ(state->registered.count(0), 1u);

    EXPECT_TRUE(hook.Change(0, kAltShiftF1));
    EXPECT_EQ(state->registered[0].virtualKey, 0x70u);

    // Change to a key another program holds: the old key is gone, the result is false.
    state->heldElsewhere.insert({2, 'W'});
    EXPECT_FALSE(hook.Change(0, scCtrl | 'W'));
    EXPECT_EQ(state->registered.count(0), 0u);

    EXPECT_FALSE(hook.Apply(0, kCtrlQ, false)); // nothing to delete
    state->log.clear();
    EXPECT_FALSE(hook.Apply(0, kCtrlQ, true)); // Change: delete fails, add succeeds
    EXPECT_EQ(state->registered.count(0), 1u);
    EXPECT_EQ(state->log, (std::vector<std::string>{"unregister 0", "register 0"}));

    state->log.clear();
    EXPECT_TRUE(hook.Apply(0, kCtrlQ, false)); // only unregisters
    EXPECT_TRUE(state->registered.empty());
    EXPECT_EQ(state->log, (std::vector<std::string>{"unregister 0"}));
}

TEST(HookHotKeyPress, ActivateBringsTheOwnerForwardBeforeTheHandler) {
    auto state = std::make_shared<FakeHotKeyState>();
    QWidget owner;
    auto* hook = new THookHotKey(&owner, std::make_unique<FakeHotKeyService>(state));
    ASSERT_TRUE(hook->Add(3, kCtrlQ));

    std::vector<int> indexes;
    hook->setOnHotKey([&](THookHotKey* sender, int index) {
        EXPECT_EQ(sender, hook);
        state->log.push_back("handler");
        indexes.push_back(index);
    });
    EXPECT_TRUE(hook->Activate());
    state->log.clear();
    ASSERT_TRUE(fakePress(*state, 2, 'Q'));
    EXPECT_EQ(indexes, std::vector<int>{3});
    EXPECT_EQ(state->log, (std::vector<std::string>{"foreground", "handler"}));
    EXPECT_EQ(state->lastForeground, owner.windowHandle());

    hook->setActivate(false);
    state->log.clear();
    fakePress(*state, 2, 'Q');
    EXPECT_EQ(state->log, std::vector<std::string>{"handler"});

    // No handler: not even the foreground change.
    hook->setActivate(true);
    hook->setOnHotKey(nullptr);
    state->log.clear();
    fakePress(*state, 2, 'Q');
    EXPECT_TRUE(state->log.empty());
}

// The unit tests run on Qt's offscreen platform, which has no global keys: the platform service
// must refuse cleanly rather than crash or pretend.
TEST(HookHotKeyPlatform, WithoutAnXServerEveryAddFails) {
    THookHotKey hook;
    EXPECT_FALSE(hook.Add(0, kCtrlQ));
    EXPECT_FALSE(hook.Delete(0));
}

} // namespace
