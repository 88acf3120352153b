/*
 * Checks that a shortcut survives the way between its three forms: a TShortCut number with the key
 * code in the low byte and modifier flags added to it, its text, and a Qt key combination. The
 * text table and the Qt table are run in both directions, so a name or key changed on one side
 * alone fails. A loop over the key codes 1 to 255 then looks for names that do not read back.
 * Input that names no key must give scNone, an empty text or 0, according to the direction.
 */
#include "platform/ShortCut.h"

#include <Qt>

#include <gtest/gtest.h>

namespace {

// One text and the number it stands for. canonical is filled in just where reading is more
// tolerant than writing, as with "^Q", which comes back as "Ctrl+Q".
struct TextCase {
    const char* text;
    TShortCut sc;
    const char* canonical; // what ShortCutToText gives back; nullptr = the text itself
};

class ShortCutText : public ::testing::TestWithParam<TextCase> {};

TEST_P(ShortCutText, ReadsAndWritesClassicForm) {
    const auto& c = GetParam();
    EXPECT_EQ(TextToShortCut(QString::fromUtf8(c.text)), c.sc) << c.text;
    EXPECT_EQ(ShortCutToText(c.sc), QString::fromUtf8(c.canonical ? c.canonical : c.text)) << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ShortCutText,
    ::testing::Values(TextCase{"Ctrl+Q", TShortCut(scCtrl | 'Q'), nullptr},
                      TextCase{"Shift+Ctrl+Alt+F1", TShortCut(scShift | scCtrl | scAlt | 0x70), nullptr},
                      TextCase{"Alt+F24", TShortCut(scAlt | 0x87), nullptr}, TextCase{"F12", 0x7B, nullptr},
                      TextCase{"Ctrl+0", TShortCut(scCtrl | '0'), nullptr},
                      TextCase{"Shift+BkSp", TShortCut(scShift | 0x08), nullptr}, TextCase{"Tab", 0x09, nullptr},
                      TextCase{"Enter", 0x0D, nullptr}, TextCase{"Esc", 0x1B, nullptr},
                      TextCase{"Ctrl+Space", TShortCut(scCtrl | 0x20), nullptr}, TextCase{"PgUp", 0x21, nullptr},
                      TextCase{"PgDn", 0x22, nullptr}, TextCase{"End", 0x23, nullptr}, TextCase{"Home", 0x24, nullptr},
                      TextCase{"Left", 0x25, nullptr}, TextCase{"Up", 0x26, nullptr}, TextCase{"Right", 0x27, nullptr},
                      TextCase{"Down", 0x28, nullptr}, TextCase{"Ins", 0x2D, nullptr}, TextCase{"Del", 0x2E, nullptr},
                      TextCase{"Ctrl+Num +", TShortCut(scCtrl | 0x6B), nullptr}, TextCase{"Pause", 0x13, nullptr},
                      TextCase{"Ctrl+;", TShortCut(scCtrl | 0xBA), nullptr},
                      // Modifiers in any order and case, "^" for Ctrl; written back canonically.
                      TextCase{"alt+ctrl+shift+x", TShortCut(scShift | scCtrl | scAlt | 'X'), "Shift+Ctrl+Alt+X"},
                      TextCase{"^Q", TShortCut(scCtrl | 'Q'), "Ctrl+Q"},
                      TextCase{"ctrl+pgdn", TShortCut(scCtrl | 0x22), "Ctrl+PgDn"}),
    [](const auto& info) {
        std::string n;
        for (char ch : std::string(info.param.text)) {
            // gtest accepts only letters, digits and underscores in these names, so "Ctrl+Q"
            // becomes "Ctrl_Q". The cast is needed because std::isalnum is undefined for a
            // negative char.
            n += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        }
        // The index keeps names unique when different texts collapse to the same letters and
        // underscores.
        return n + "_" + std::to_string(info.index);
    });

TEST(ShortCut, UnknownTextGivesNone) {
    // Near misses must be refused as a whole: F25 lies just past the last function key, blanks at
    // either end are not trimmed, and the full-width Q is not the Latin letter.
    for (const char* text :
         {"", "Ctrl+", "Shift+Ctrl+", "Hyper+Q", "F25", "F0", " Ctrl+Q", "Ctrl+Q ", "Ctrl+QQ", "Ctrl-Q", "Ｑ"}) {
        EXPECT_EQ(TextToShortCut(QString::fromUtf8(text)), scNone) << text;
    }
    EXPECT_EQ(ShortCutToText(scNone), QString());
    EXPECT_EQ(ShortCutToText(scCtrl), QString());        // modifiers without key
    EXPECT_EQ(ShortCutToText(scCtrl | 0xFF), QString()); // unnamed key code
}

TEST(ShortCut, EveryNamedKeyRoundTrips) {
    int named = 0;
    for (int vk = 1; vk <= 0xFF; ++vk) {
        // Two modifiers are added to every code, so the loop also shows that the flags come
        // through unchanged beside the key.
        const TShortCut sc = TShortCut(scShift | scAlt | vk);
        const QString text = ShortCutToText(sc);
        if (text.isEmpty()) {
            continue;
        }
        ++named;
        // For example, 0x65 is written as "5" and is read back as 0x35, which is 0x65 - 0x30.
        const TShortCut back = TextToShortCut(text);
        // Keypad digits share the digits' names and come back as main-keyboard digits.
        const int expectedVk = (vk >= 0x60 && vk <= 0x69) ? vk - 0x30 : vk;
        EXPECT_EQ(back, TShortCut(scShift | scAlt | expectedVk)) << qPrintable(text);
    }
    // Codes without a name are skipped above, so without this lower bound of 75 the test would
    // pass even if no key had a name.
    EXPECT_GE(named, 26 + 10 + 24 + 15);
}

TEST(ShortCut, QtKeyConversion) {
    struct {
        TShortCut sc;
        QKeyCombination qt;
    } rows[] = {
        {TShortCut(scCtrl | 'Q'), Qt::ControlModifier | Qt::Key_Q},
        {TShortCut(scShift | scCtrl | scAlt | 0x70),
         Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::Key_F1},
        {0x87, Qt::Key_F24},
        {0x0D, Qt::Key_Return},
        {0x2E, Qt::Key_Delete},
        {TShortCut(scAlt | 0xBA), Qt::AltModifier | Qt::Key_Semicolon},
        {0x6B, Qt::KeypadModifier | Qt::Key_Plus},
        {0x65, Qt::KeypadModifier | Qt::Key_5},
    };
    for (const auto& r : rows) {
        // Unlike the text form, the Qt form keeps the keypad apart: 0x65 goes to Key_5 with the
        // keypad modifier and comes back as 0x65.
        EXPECT_EQ(shortCutToQtKey(r.sc), r.qt.toCombined()) << ShortCutToText(r.sc).toStdString();
        EXPECT_EQ(qtKeyToShortCut(r.qt), r.sc) << ShortCutToText(r.sc).toStdString();
    }
    // Keys Qt reports under other names, and the shifted symbols of a US layout.
    EXPECT_EQ(qtKeyToShortCut(Qt::Key_Enter), 0x0D);
    // With Shift held Qt reports the symbol, not the digit, so "!" has to be led back to the key
    // '1' while Shift stays in the result.
    EXPECT_EQ(qtKeyToShortCut(Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_Exclam),
              TShortCut(scShift | scCtrl | '1'));
    EXPECT_EQ(qtKeyToShortCut(Qt::Key_Minus), 0xBD);
    // A modifier pressed alone is not a shortcut, so it gives scNone like an unknown key.
    EXPECT_EQ(qtKeyToShortCut(Qt::Key_Shift), scNone);
    EXPECT_EQ(qtKeyToShortCut(Qt::Key_unknown), scNone);
    EXPECT_EQ(shortCutToQtKey(scNone), 0);
    EXPECT_EQ(shortCutToQtKey(0xFF), 0);
}

} // namespace
