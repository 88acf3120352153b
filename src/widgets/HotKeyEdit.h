#pragma once
// The hot-key entry box: one key with any of Shift, Ctrl and Alt, shown in the stored text form
// ("Shift+Ctrl+Q"). While only modifiers are held they are shown with a trailing "+"; Backspace
// or Delete alone clears the key. Tab and Shift+Tab keep moving the focus.
#include "platform/ShortCut.h"

#include <QLineEdit>

#include <functional>

class THotKey : public QLineEdit {
    Q_OBJECT
public:
    explicit THotKey(QWidget* parent = nullptr);

    TShortCut HotKey() const { return FHotKey; }
    void SetHotKey(TShortCut value);

    std::function<void(THotKey*)> OnChange;

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    void showModifiers(Qt::KeyboardModifiers m);

    TShortCut FHotKey = scNone;
};
