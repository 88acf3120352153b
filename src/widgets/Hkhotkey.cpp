#include "widgets/Hkhotkey.h"

#include "platform/os/HotKeyService.h"
#include "widgets/UserMessage.h"

#include <QWidget>

#include <exception>

THookHotKey::THookHotKey(QObject* AOwner) : THookHotKey(AOwner, createHotKeyService()) {}

THookHotKey::THookHotKey(QObject* AOwner, std::unique_ptr<HotKeyService> service)
    : QObject(AOwner), FService(std::move(service)) {
    if (FService) {
        FService->setHandler([this](int id) { dispatch(id); });
    }
}

// The service releases whatever is still registered when it goes away, so a key never outlives
// the window it belongs to.
THookHotKey::~THookHotKey() = default;

unsigned THookHotKey::ModifierFlags(TShortCut HotKey) {
    unsigned flags = 0;
    if (HotKey & scAlt) {
        flags |= HotKeyAlt;
    }
    if (HotKey & scCtrl) {
        flags |= HotKeyControl;
    }
    if (HotKey & scShift) {
        flags |= HotKeyShift;
    }
    return flags;
}

bool THookHotKey::Add(int Index, TShortCut HotKey) {
    const unsigned key = HotKey & 0xFF;
    if (!FService || key == 0) {
        return false;
    }
    return FService->registerHotKey(Index, ModifierFlags(HotKey), key);
}

std::function<bool()> THookHotKey::AddLater(int Index, TShortCut HotKey) {
    const unsigned key = HotKey & 0xFF;
    if (!FService || key == 0) {
        return [] { return false; };
    }
    return FService->registerHotKeyLater(Index, ModifierFlags(HotKey), key);
}

bool THookHotKey::Delete(int Index) {
    return FService && FService->unregisterHotKey(Index);
}

bool THookHotKey::Change(int Index, TShortCut HotKey) {
    const bool deleted = Delete(Index);
    const bool added = Add(Index, HotKey);
    return deleted && added;
}

bool THookHotKey::Apply(int Index, TShortCut HotKey, bool DoHook) {
    return DoHook ? Change(Index, HotKey) : Delete(Index);
}

void THookHotKey::HotKey(int Index) {
    if (!FOnHotKey) {
        return;
    }
    if (FActivate) {
        if (auto* owner = qobject_cast<QWidget*>(parent()); owner && FService) {
            QWidget* top = owner->window();
            top->winId(); // the native window must exist to be brought forward
            FService->setForegroundWindow(top->windowHandle());
        }
    }
    FOnHotKey(this, Index);
}

// A failing handler must not take the event loop down: its error is shown like any other
// unhandled error of the application and the hot key keeps working.
void THookHotKey::dispatch(int Index) {
    try {
        HotKey(Index);
    } catch (const std::exception& e) {
        showMessage(QString::fromUtf8(e.what()));
    } catch (...) {
        showMessage(QStringLiteral("Unknown error"));
    }
}
