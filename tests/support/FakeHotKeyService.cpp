/*
 * Registrations, log and handler live in the FakeHotKeyState shared with the test, which can
 * therefore script refusals through heldElsewhere, read the order of calls and press keys with
 * fakePress while the code under test owns the service.
 */
#include "FakeHotKeyService.h"

bool FakeHotKeyService::registerHotKey(int id, unsigned modifiers, unsigned virtualKey) {
    const FakeHotKeyState::Key key{modifiers, virtualKey};
    // Logged before the checks, so refused attempts appear in the log too.
    m_state->log.push_back("register " + std::to_string(id));
    if (virtualKey == 0 || m_state->registered.count(id) || m_state->heldElsewhere.count(key)) {
        return false;
    }
    for (const auto& [otherId, other] : m_state->registered) {
        if (other == key) {
            return false;
        }
    }
    m_state->registered.emplace(id, key);
    return true;
}

bool FakeHotKeyService::unregisterHotKey(int id) {
    m_state->log.push_back("unregister " + std::to_string(id));
    return m_state->registered.erase(id) > 0;
}

void FakeHotKeyService::setForegroundWindow(QWindow* window) {
    m_state->log.push_back("foreground");
    m_state->lastForeground = window;
}

bool fakePress(FakeHotKeyState& state, unsigned modifiers, unsigned virtualKey) {
    for (const auto& [id, key] : state.registered) {
        if (key == FakeHotKeyState::Key{modifiers, virtualKey}) {
            if (state.handler) {
                state.handler(id);
            }
            // Leaves the loop at once, because the handler may have changed the map being walked.
            return true;
        }
    }
    return false;
}
