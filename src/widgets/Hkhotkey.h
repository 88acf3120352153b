#pragma once
// THookHotKey: registers system-wide hot keys for its owner window and turns every press into
// OnHotKey(Sender, Index), Index being the caller's identifier of the key.
#include "platform/ShortCut.h"

#include <QObject>

#include <functional>
#include <memory>

class HotKeyService;

class THookHotKey : public QObject {
    Q_OBJECT
public:
    using THotKeyEvent = std::function<void(THookHotKey* Sender, int Index)>;

    // Uses the hot-key service of the platform.
    explicit THookHotKey(QObject* AOwner = nullptr);
    // Uses the given service (tests hand in a fake one).
    THookHotKey(QObject* AOwner, std::unique_ptr<HotKeyService> service);
    ~THookHotKey() override;

    // True when the platform accepted HotKey under Index. Fails for an empty shortcut, a key
    // without a system code, an Index already in use, or a combination another program holds.
    bool Add(int Index, TShortCut HotKey);
    // Add in two halves: the request goes out now, the returned call gives Add's answer (and must
    // be made before any other call on this object), so that the wait can overlap other work.
    std::function<bool()> AddLater(int Index, TShortCut HotKey);
    // True when Index was registered and is now released.
    bool Delete(int Index);
    // Delete then Add (Add runs even when Delete failed); true only when both succeeded.
    bool Change(int Index, TShortCut HotKey);
    // DoHook: Change; otherwise only Delete.
    bool Apply(int Index, TShortCut HotKey, bool DoHook);

    // Bring the owner window to the foreground before OnHotKey runs (default true).
    bool Activate() const { return FActivate; }
    void setActivate(bool value) { FActivate = value; }

    const THotKeyEvent& OnHotKey() const { return FOnHotKey; }
    void setOnHotKey(THotKeyEvent handler) { FOnHotKey = std::move(handler); }

    // The modifier flags the platform gets for a shortcut: Alt 1, Ctrl 2, Shift 4.
    static unsigned ModifierFlags(TShortCut HotKey);

protected:
    // Raises OnHotKey for a press of Index; nothing at all happens without a handler.
    virtual void HotKey(int Index);

private:
    void dispatch(int Index);

    bool FActivate = true;
    THotKeyEvent FOnHotKey;
    std::unique_ptr<HotKeyService> FService;
};
