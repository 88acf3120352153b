#pragma once
// A hot-key service that keeps its registrations in memory and lets a test press keys, so the
// logic of THookHotKey can be checked without a display.
#include "platform/os/HotKeyService.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

struct FakeHotKeyState {
    struct Key {
        unsigned modifiers;
        unsigned virtualKey;
        bool operator==(const Key&) const = default;
        auto operator<=>(const Key&) const = default;
    };
    std::map<int, Key> registered;
    // Combinations another program holds.
    std::set<Key> heldElsewhere;
    // What happened, in order: "register 0", "unregister 0", "foreground", ...
    std::vector<std::string> log;
    HotKeyService::Handler handler;
    QWindow* lastForeground = nullptr;
};

class FakeHotKeyService : public HotKeyService {
public:
    explicit FakeHotKeyService(std::shared_ptr<FakeHotKeyState> state) : m_state(std::move(state)) {}

    bool registerHotKey(int id, unsigned modifiers, unsigned virtualKey) override;
    bool unregisterHotKey(int id) override;
    void setHandler(Handler handler) override { m_state->handler = std::move(handler); }
    void setForegroundWindow(QWindow* window) override;

private:
    std::shared_ptr<FakeHotKeyState> m_state;
};

// Simulates a press: calls the handler when a key with these flags and code is registered.
bool fakePress(FakeHotKeyState& state, unsigned modifiers, unsigned virtualKey);
