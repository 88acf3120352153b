// The global hot key on a real X server: this program's QApplication runs on its own Xvfb, keys
// are pressed with XTest from a second X connection, and a third client competes for the grab.
#include "XTestClient.h"
#include "XvfbSession.h"
#include "widgets/Hkhotkey.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include "PumpUntil.h"

#include <functional>
#include <vector>

#include <xcb/xcb.h>

static XvfbSession xvfb;

namespace {

constexpr uint32_t kKeysymQ = 0x71;
constexpr uint32_t kKeysymW = 0x77;

void pumpFor(int ms) {
    pumpUntil([] { return false; }, ms);
}

class HotKeyOnXvfb : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(xvfb.running()) << xvfb.error().toStdString();
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        ASSERT_TRUE(keys.ok());
        ASSERT_EQ(kCtrlQ, scCtrl | 'Q');
        hook.setActivate(false);
        hook.setOnHotKey([this](THookHotKey*, int index) { events.push_back(index); });
    }

    // Presses Ctrl+key and returns the indexes raised for that one press.
    std::vector<int> pressCtrl(uint32_t keysym, int holdMs = 0) {
        events.clear();
        keys.ctrlChord(keysym, holdMs);
        pumpUntil([this] { return !events.empty(); }, 2000);
        pumpFor(300); // anything more would arrive now
        return events;
    }

    // The hot keys as the settings file stores them.
    const TShortCut kCtrlQ = TextToShortCut(QStringLiteral("Ctrl+Q"));
    const TShortCut kCtrlW = TextToShortCut(QStringLiteral("Ctrl+W"));
    THookHotKey hook;
    XTestClient keys{xvfb.display()};
    std::vector<int> events;
};

TEST_F(HotKeyOnXvfb, CtrlQRaisesIndexZeroOncePerPressAlsoWithNumLockAndWhenHeld) {
    ASSERT_TRUE(hook.Add(0, kCtrlQ));
    EXPECT_EQ(pressCtrl(kKeysymQ), std::vector<int>{0});
    EXPECT_EQ(pressCtrl(kKeysymQ), std::vector<int>{0});
    // A key without the hot key's modifiers is not taken.
    events.clear();
    keys.key(kKeysymQ, true);
    keys.key(kKeysymQ, false);
    pumpFor(300);
    EXPECT_TRUE(events.empty());

    // Held past the auto-repeat delay: still one press.
    EXPECT_EQ(pressCtrl(kKeysymQ, 1200), std::vector<int>{0});

    const uint16_t numLock = keys.numLockMask();
    ASSERT_NE(numLock, 0) << "Num_Lock is not on a modifier of this server";
    keys.key(kKeysymNumLock, true);
    keys.key(kKeysymNumLock, false);
    ASSERT_TRUE(keys.modifierState() & numLock);
    EXPECT_EQ(pressCtrl(kKeysymQ), std::vector<int>{0});
    keys.key(kKeysymNumLock, true);
    keys.key(kKeysymNumLock, false);
    ASSERT_FALSE(keys.modifierState() & numLock);

    EXPECT_TRUE(hook.Delete(0));
    EXPECT_TRUE(pressCtrl(kKeysymQ).empty());
}

TEST_F(HotKeyOnXvfb, AddFailsWhileAnotherClientHoldsTheCombination) {
    XTestClient other{xvfb.display()};
    ASSERT_TRUE(other.grab(kKeysymQ, XCB_MOD_MASK_CONTROL));
    EXPECT_FALSE(hook.Add(0, kCtrlQ));

    // The variants that could be grabbed were released again: a third client gets Ctrl+Lock+Q.
    XTestClient third{xvfb.display()};
    EXPECT_TRUE(third.grab(kKeysymQ, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_LOCK));
    third.ungrab(kKeysymQ, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_LOCK);

    other.ungrab(kKeysymQ, XCB_MOD_MASK_CONTROL);
    EXPECT_TRUE(hook.Add(0, kCtrlQ));
    EXPECT_EQ(pressCtrl(kKeysymQ), std::vector<int>{0});

    // Now we hold it: the other client is refused.
    EXPECT_FALSE(other.grab(kKeysymQ, XCB_MOD_MASK_CONTROL));
    EXPECT_TRUE(hook.Delete(0));
    EXPECT_TRUE(other.grab(kKeysymQ, XCB_MOD_MASK_CONTROL));
    other.ungrab(kKeysymQ, XCB_MOD_MASK_CONTROL);
}

// Registration in two halves answers what Add would have said, and leaves the key held or free
// as Add would.
TEST_F(HotKeyOnXvfb, AddLaterGrabsAtOnceAndAnswersLikeAdd) {
    XTestClient other{xvfb.display()};
    ASSERT_TRUE(other.grab(kKeysymQ, XCB_MOD_MASK_CONTROL));
    std::function<bool()> refused = hook.AddLater(0, kCtrlQ);
    EXPECT_FALSE(refused());
    other.ungrab(kKeysymQ, XCB_MOD_MASK_CONTROL);
    XTestClient third{xvfb.display()}; // the variants that were grabbed are released again
    EXPECT_TRUE(third.grab(kKeysymQ, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_LOCK));
    third.ungrab(kKeysymQ, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_LOCK);

    std::function<bool()> added = hook.AddLater(0, kCtrlQ);
    EXPECT_TRUE(added());
    EXPECT_EQ(pressCtrl(kKeysymQ), std::vector<int>{0});
    EXPECT_FALSE(other.grab(kKeysymQ, XCB_MOD_MASK_CONTROL));
    EXPECT_FALSE(hook.Add(0, kCtrlW)); // the index is taken once answered
    EXPECT_TRUE(hook.Delete(0));
    EXPECT_FALSE(hook.AddLater(0, TShortCut(0))());
}

// The grab holds from the moment it is sent: a press that comes before the answer is read is
// raised, and any other call reads the answer first.
TEST_F(HotKeyOnXvfb, AKeyPressedOrDeletedBeforeTheAnswerIsReadIsHandled) {
    std::function<bool()> added = hook.AddLater(0, kCtrlQ);
    EXPECT_EQ(pressCtrl(kKeysymQ), std::vector<int>{0});
    EXPECT_TRUE(added());

    EXPECT_TRUE(hook.Delete(0));
    std::function<bool()> again = hook.AddLater(0, kCtrlQ);
    EXPECT_TRUE(hook.Delete(0)); // released at the server, not only forgotten
    EXPECT_TRUE(again());
    XTestClient other{xvfb.display()};
    EXPECT_TRUE(other.grab(kKeysymQ, XCB_MOD_MASK_CONTROL));
    other.ungrab(kKeysymQ, XCB_MOD_MASK_CONTROL);
    EXPECT_TRUE(pressCtrl(kKeysymQ).empty());
}

TEST_F(HotKeyOnXvfb, SecondRegistrationOfOneIndexOrCombinationFails) {
    ASSERT_TRUE(hook.Add(0, kCtrlQ));
    EXPECT_FALSE(hook.Add(0, kCtrlW)); // index in use
    EXPECT_FALSE(hook.Add(1, kCtrlQ)); // combination in use
    EXPECT_TRUE(pressCtrl(kKeysymW).empty());
    EXPECT_EQ(pressCtrl(kKeysymQ), std::vector<int>{0});
    EXPECT_TRUE(hook.Delete(0));
}

TEST_F(HotKeyOnXvfb, ChangeAndApplyWithoutHook) {
    // Change on an index never registered: false, yet the new key works.
    EXPECT_FALSE(hook.Change(0, kCtrlQ));
    EXPECT_EQ(pressCtrl(kKeysymQ), std::vector<int>{0});

    EXPECT_TRUE(hook.Change(0, kCtrlW));
    EXPECT_TRUE(pressCtrl(kKeysymQ).empty());
    EXPECT_EQ(pressCtrl(kKeysymW), std::vector<int>{0});

    EXPECT_TRUE(hook.Apply(0, kCtrlW, false));
    EXPECT_TRUE(pressCtrl(kKeysymW).empty());
    XTestClient other{xvfb.display()}; // released at the server, not only forgotten
    EXPECT_TRUE(other.grab(kKeysymW, XCB_MOD_MASK_CONTROL));
    other.ungrab(kKeysymW, XCB_MOD_MASK_CONTROL);

    EXPECT_FALSE(hook.Apply(0, kCtrlW, false)); // nothing left to delete
}

TEST_F(HotKeyOnXvfb, KeyboardMapChangeIsFollowed) {
    ASSERT_TRUE(hook.Add(0, kCtrlQ));
    // "q" appears on a second keycode: the hot key must answer there as well.
    const xcb_keycode_t spare = keys.mapOnSpareKeycode(kKeysymQ);
    ASSERT_NE(spare, 0) << "no free keycode on this server";
    pumpFor(500);
    events.clear();
    keys.key(kKeysymControlL, true);
    keys.rawKey(spare, true);
    keys.rawKey(spare, false);
    keys.key(kKeysymControlL, false);
    EXPECT_TRUE(pumpUntil([this] { return !events.empty(); }, 2000));
    pumpFor(200);
    EXPECT_EQ(events, std::vector<int>{0});
    EXPECT_EQ(pressCtrl(kKeysymQ), std::vector<int>{0}); // the first keycode still works
    keys.restoreSpareKeycode();
    pumpFor(300);
    EXPECT_TRUE(hook.Delete(0));
}

TEST_F(HotKeyOnXvfb, ActivateBringsTheOwnerWindowForward) {
    QWidget owner;
    owner.resize(200, 100);
    owner.show();
    QWidget other;
    other.resize(200, 100);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(pumpUntil([&] { return QApplication::activeWindow() == &other; }));

    THookHotKey ownHook(&owner);
    int calls = 0;
    ownHook.setOnHotKey([&](THookHotKey*, int) { ++calls; });
    ASSERT_TRUE(ownHook.Add(0, kCtrlQ));
    keys.ctrlChord(kKeysymQ);
    ASSERT_TRUE(pumpUntil([&] { return calls == 1; }));
    EXPECT_TRUE(pumpUntil([&] { return QApplication::activeWindow() == &owner; }));
}

} // namespace
