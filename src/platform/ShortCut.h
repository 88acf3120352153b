#pragma once
// Keyboard shortcuts in the classic 16-bit form: a virtual-key code in the low byte plus the
// modifier bits below. Texts look like "Ctrl+Q" or "Shift+Ctrl+Alt+F1" (modifiers always in the
// order Shift, Ctrl, Alt), so stored texts stay compatible with files written on Windows.
#include <QKeyCombination>
#include <QString>

using TShortCut = quint16;

inline constexpr TShortCut scShift = 0x2000;
inline constexpr TShortCut scCtrl = 0x4000;
inline constexpr TShortCut scAlt = 0x8000;
inline constexpr TShortCut scNone = 0;

// Key names: "A".."Z", "0".."9", "F1".."F24", "BkSp", "Tab", "Enter", "Esc", "Space", "PgUp",
// "PgDn", "End", "Home", "Left", "Up", "Right", "Down", "Ins", "Del", and for the rarer keys the
// names a US keyboard layout gives them ("Pause", "Num +", ";", "[" ...). The keypad digits are
// written like the main digits.
//
// Reading accepts the modifiers in any order and letter case, and "^" for "Ctrl+"; the key name
// is matched without regard to case. 0 (scNone) for text that names no key (including text with
// blanks around it, or modifiers alone).
TShortCut TextToShortCut(const QString& text);
// Empty text for scNone or an unknown key code.
QString ShortCutToText(TShortCut sc);

// Conversion to and from Qt key codes (Qt::Key | Qt::KeyboardModifier); 0 when not representable.
int shortCutToQtKey(TShortCut sc);
TShortCut qtKeyToShortCut(int qtKeyAndModifiers);
inline TShortCut qtKeyToShortCut(QKeyCombination key) {
    return qtKeyToShortCut(key.toCombined());
}
