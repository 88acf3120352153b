#include "widgets/HotKeyEdit.h"

#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>

namespace {

bool isModifierKey(int key) {
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta ||
           key == Qt::Key_AltGr;
}

} // namespace

THotKey::THotKey(QWidget* parent) : QLineEdit(parent) {
    setReadOnly(true); // no caret editing: every key press is taken as the key itself
    setAttribute(Qt::WA_InputMethodEnabled, false);
    setFocusPolicy(Qt::StrongFocus);
    setText(QString());
}

void THotKey::SetHotKey(TShortCut value) {
    FHotKey = value;
    setText(ShortCutToText(value));
}

bool THotKey::event(QEvent* e) {
    // The box takes Tab with modifiers as a key; plain Tab and Shift+Tab move on.
    if (e->type() == QEvent::ShortcutOverride) {
        e->accept();
        return true;
    }
    return QLineEdit::event(e);
}

void THotKey::keyPressEvent(QKeyEvent* e) {
    const int key = e->key();
    const Qt::KeyboardModifiers mods = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    if ((key == Qt::Key_Tab || key == Qt::Key_Backtab) && (mods & ~Qt::ShiftModifier) == 0) {
        QLineEdit::keyPressEvent(e);
        return;
    }
    e->accept();
    if (isModifierKey(key)) {
        showModifiers(mods);
        return;
    }
    if ((key == Qt::Key_Backspace || key == Qt::Key_Delete) && mods == 0) {
        SetHotKey(scNone);
    } else {
        const TShortCut sc = qtKeyToShortCut(QKeyCombination(mods, Qt::Key(key)));
        if (sc == scNone) {
            // A key the shortcut form cannot hold: what was there stays.
            setText(ShortCutToText(FHotKey));
            return;
        }
        SetHotKey(sc);
    }
    if (OnChange) {
        OnChange(this);
    }
}

void THotKey::keyReleaseEvent(QKeyEvent* e) {
    e->accept();
    if (isModifierKey(e->key())) {
        const Qt::KeyboardModifiers mods = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
        if (mods) {
            showModifiers(mods);
        } else {
            setText(ShortCutToText(FHotKey));
        }
    }
}

void THotKey::focusOutEvent(QFocusEvent* e) {
    // Modifiers let go elsewhere leave no half-written text behind.
    setText(ShortCutToText(FHotKey));
    QLineEdit::focusOutEvent(e);
}

void THotKey::contextMenuEvent(QContextMenuEvent* e) {
    e->accept(); // the edit menu has nothing to offer for a key
}

void THotKey::showModifiers(Qt::KeyboardModifiers m) {
    QString t;
    if (m & Qt::ShiftModifier) {
        t += QStringLiteral("Shift+");
    }
    if (m & Qt::ControlModifier) {
        t += QStringLiteral("Ctrl+");
    }
    if (m & Qt::AltModifier) {
        t += QStringLiteral("Alt+");
    }
    setText(t);
}
