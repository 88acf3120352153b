#include "ShortCut.h"

#include <Qt>

#include <array>

namespace {

const char16_t kShift[] = u"Shift+";
const char16_t kCtrl[] = u"Ctrl+";
const char16_t kAlt[] = u"Alt+";

// Names of keys outside the letter, digit and function-key ranges. The first group is the
// classic fixed table; the rest are the names a US keyboard layout reports for those keys, so
// that the same text comes out on every system.
struct KeyName {
    quint8 vk;
    const char* name;
};
constexpr KeyName kKeyNames[] = {
    {0x08, "BkSp"},
    {0x09, "Tab"},
    {0x0D, "Enter"},
    {0x1B, "Esc"},
    {0x20, "Space"},
    {0x21, "PgUp"},
    {0x22, "PgDn"},
    {0x23, "End"},
    {0x24, "Home"},
    {0x25, "Left"},
    {0x26, "Up"},
    {0x27, "Right"},
    {0x28, "Down"},
    {0x2D, "Ins"},
    {0x2E, "Del"},
    // Special names.
    {0x03, "Break"},
    {0x0C, "Clear"},
    {0x13, "Pause"},
    {0x14, "Caps Lock"},
    {0x2C, "Prnt Scrn"},
    {0x5B, "Left Windows"},
    {0x5C, "Right Windows"},
    {0x5D, "Application"},
    {0x6A, "Num *"},
    {0x6B, "Num +"},
    {0x6D, "Num -"},
    {0x6E, "Num Del"},
    {0x6F, "Num /"},
    {0x90, "Num Lock"},
    {0x91, "Scroll Lock"},
    {0xBA, ";"},
    {0xBB, "="},
    {0xBC, ","},
    {0xBD, "-"},
    {0xBE, "."},
    {0xBF, "/"},
    {0xC0, "`"},
    {0xDB, "["},
    {0xDC, "\\"},
    {0xDD, "]"},
    {0xDE, "'"},
};

QString makeKeyName(quint8 vk) {
    if (vk >= 0x30 && vk <= 0x39) {
        return QString(QChar(u'0' + (vk - 0x30)));
    }
    if (vk >= 0x41 && vk <= 0x5A) {
        return QString(QChar(u'A' + (vk - 0x41)));
    }
    // The numeric keypad digits share the digits' names (texts therefore read back as the main
    // digit keys, as they always have).
    if (vk >= 0x60 && vk <= 0x69) {
        return QString(QChar(u'0' + (vk - 0x60)));
    }
    if (vk >= 0x70 && vk <= 0x87) {
        return QStringLiteral("F") + QString::number(vk - 0x6F);
    }
    for (const auto& k : kKeyNames) {
        if (k.vk == vk) {
            return QString::fromLatin1(k.name);
        }
    }
    return QString();
}

// Every key code's name, made once: texts are turned into keys by trying each code in turn.
const QString& keyName(quint8 vk) {
    static const std::array<QString, 256> names = [] {
        std::array<QString, 256> n;
        for (int code = 0; code < 256; ++code) {
            n[size_t(code)] = makeKeyName(quint8(code));
        }
        return n;
    }();
    return names[vk];
}

bool takeFront(QStringView& text, QStringView front) {
    if (text.size() >= front.size() && text.left(front.size()).compare(front, Qt::CaseInsensitive) == 0) {
        text = text.mid(front.size());
        return true;
    }
    return false;
}

// Virtual-key code <-> Qt key for everything that is not a letter, digit or function key.
struct QtKeyPair {
    quint8 vk;
    int qt;
};
constexpr QtKeyPair kQtKeys[] = {
    {0x08, Qt::Key_Backspace},
    {0x09, Qt::Key_Tab},
    {0x0D, Qt::Key_Return},
    {0x1B, Qt::Key_Escape},
    {0x20, Qt::Key_Space},
    {0x21, Qt::Key_PageUp},
    {0x22, Qt::Key_PageDown},
    {0x23, Qt::Key_End},
    {0x24, Qt::Key_Home},
    {0x25, Qt::Key_Left},
    {0x26, Qt::Key_Up},
    {0x27, Qt::Key_Right},
    {0x28, Qt::Key_Down},
    {0x2D, Qt::Key_Insert},
    {0x2E, Qt::Key_Delete},
    {0x03, Qt::Key_Cancel},
    {0x0C, Qt::Key_Clear},
    {0x13, Qt::Key_Pause},
    {0x14, Qt::Key_CapsLock},
    {0x2C, Qt::Key_Print},
    {0x5B, Qt::Key_Super_L},
    {0x5C, Qt::Key_Super_R},
    {0x5D, Qt::Key_Menu},
    {0x6A, Qt::Key_Asterisk},
    {0x6B, Qt::Key_Plus},
    {0x6D, Qt::Key_Minus},
    {0x6E, Qt::Key_Period},
    {0x6F, Qt::Key_Slash},
    {0x90, Qt::Key_NumLock},
    {0x91, Qt::Key_ScrollLock},
    {0xBA, Qt::Key_Semicolon},
    {0xBB, Qt::Key_Equal},
    {0xBC, Qt::Key_Comma},
    {0xBD, Qt::Key_Minus},
    {0xBE, Qt::Key_Period},
    {0xBF, Qt::Key_Slash},
    {0xC0, Qt::Key_QuoteLeft},
    {0xDB, Qt::Key_BracketLeft},
    {0xDC, Qt::Key_Backslash},
    {0xDD, Qt::Key_BracketRight},
    {0xDE, Qt::Key_Apostrophe},
    // Keys Qt reports under a second name.
    {0x0D, Qt::Key_Enter},
    {0x09, Qt::Key_Backtab},
};

// Shifted symbols of a US layout: Qt reports the produced character (Shift+1 arrives as "!").
struct ShiftedPair {
    int qt;
    quint8 vk;
};
constexpr ShiftedPair kShifted[] = {
    {Qt::Key_Exclam, 0x31},     {Qt::Key_At, 0x32},          {Qt::Key_NumberSign, 0x33}, {Qt::Key_Dollar, 0x34},
    {Qt::Key_Percent, 0x35},    {Qt::Key_AsciiCircum, 0x36}, {Qt::Key_Ampersand, 0x37},  {Qt::Key_ParenLeft, 0x39},
    {Qt::Key_ParenRight, 0x30}, {Qt::Key_Colon, 0xBA},       {Qt::Key_Less, 0xBC},       {Qt::Key_Underscore, 0xBD},
    {Qt::Key_Greater, 0xBE},    {Qt::Key_Question, 0xBF},    {Qt::Key_AsciiTilde, 0xC0}, {Qt::Key_BraceLeft, 0xDB},
    {Qt::Key_Bar, 0xDC},        {Qt::Key_BraceRight, 0xDD},  {Qt::Key_QuoteDbl, 0xDE},
};

} // namespace

TShortCut TextToShortCut(const QString& text) {
    QStringView rest(text);
    TShortCut shift = 0;
    for (;;) {
        if (takeFront(rest, kShift)) {
            shift |= scShift;
        } else if (takeFront(rest, u"^")) {
            shift |= scCtrl;
        } else if (takeFront(rest, kCtrl)) {
            shift |= scCtrl;
        } else if (takeFront(rest, kAlt)) {
            shift |= scAlt;
        } else {
            break;
        }
    }
    if (rest.isEmpty()) {
        return scNone;
    }
    // The lowest key code whose name matches wins, so "0" is the main 0 key, not the keypad's.
    for (int vk = 0x01; vk <= 0xFF; ++vk) {
        const QString& name = keyName(quint8(vk));
        if (!name.isEmpty() && rest.compare(name, Qt::CaseInsensitive) == 0) {
            return TShortCut(vk) | shift;
        }
    }
    return scNone;
}

QString ShortCutToText(TShortCut sc) {
    const QString& name = keyName(quint8(sc & 0xFF));
    if (name.isEmpty()) {
        return QString();
    }
    QString out;
    if (sc & scShift) {
        out += QStringView(kShift);
    }
    if (sc & scCtrl) {
        out += QStringView(kCtrl);
    }
    if (sc & scAlt) {
        out += QStringView(kAlt);
    }
    return out + name;
}

int shortCutToQtKey(TShortCut sc) {
    const int vk = sc & 0xFF;
    int key = 0;
    if ((vk >= 0x30 && vk <= 0x39) || (vk >= 0x41 && vk <= 0x5A)) {
        key = vk; // Qt::Key_0.. and Qt::Key_A.. use the same codes
    } else if (vk >= 0x60 && vk <= 0x69) {
        key = Qt::Key_0 + (vk - 0x60);
    } else if (vk >= 0x70 && vk <= 0x87) {
        key = Qt::Key_F1 + (vk - 0x70);
    } else {
        for (const auto& p : kQtKeys) {
            if (p.vk == vk) {
                key = p.qt;
                break;
            }
        }
    }
    if (key == 0) {
        return 0;
    }
    int mods = 0;
    if (sc & scShift) {
        mods |= Qt::ShiftModifier;
    }
    if (sc & scCtrl) {
        mods |= Qt::ControlModifier;
    }
    if (sc & scAlt) {
        mods |= Qt::AltModifier;
    }
    if (vk >= 0x60 && vk <= 0x6F) {
        mods |= Qt::KeypadModifier;
    }
    return key | mods;
}

TShortCut qtKeyToShortCut(int qtKeyAndModifiers) {
    const int key = qtKeyAndModifiers & ~int(Qt::KeyboardModifierMask);
    const int mods = qtKeyAndModifiers & int(Qt::KeyboardModifierMask);
    const bool keypad = mods & Qt::KeypadModifier;
    int vk = 0;
    if (key >= Qt::Key_0 && key <= Qt::Key_9) {
        vk = keypad ? 0x60 + (key - Qt::Key_0) : key;
    } else if (key >= Qt::Key_A && key <= Qt::Key_Z) {
        vk = key;
    } else if (key >= Qt::Key_F1 && key <= Qt::Key_F24) {
        vk = 0x70 + (key - Qt::Key_F1);
    } else {
        const int keypadCodes[][2] = {{Qt::Key_Asterisk, 0x6A},
                                      {Qt::Key_Plus, 0x6B},
                                      {Qt::Key_Minus, 0x6D},
                                      {Qt::Key_Period, 0x6E},
                                      {Qt::Key_Slash, 0x6F}};
        if (keypad) {
            for (const auto& k : keypadCodes) {
                if (k[0] == key) {
                    vk = k[1];
                }
            }
        }
        if (vk == 0) {
            // Plain keys: the main-keyboard meaning wins over the keypad entries of the table.
            for (const auto& p : kQtKeys) {
                if (p.qt == key && !(p.vk >= 0x60 && p.vk <= 0x6F)) {
                    vk = p.vk;
                    break;
                }
            }
        }
        if (vk == 0) {
            for (const auto& p : kShifted) {
                if (p.qt == key) {
                    vk = p.vk;
                    break;
                }
            }
        }
        if (vk == 0 && (key == Qt::Key_Asterisk || key == Qt::Key_Plus)) {
            // Shift+8 and Shift+= on a US layout.
            vk = key == Qt::Key_Asterisk ? 0x38 : 0xBB;
        }
    }
    if (vk == 0) {
        return scNone;
    }
    TShortCut sc = TShortCut(vk);
    if (mods & Qt::ShiftModifier) {
        sc |= scShift;
    }
    if (mods & Qt::ControlModifier) {
        sc |= scCtrl;
    }
    if (mods & Qt::AltModifier) {
        sc |= scAlt;
    }
    return sc;
}
