/*
 * Tests the mapping between Qt key events and virtual key codes with shift states in both
 * directions, and the packing of a key and shift state into one shortcut number and its text.
 * VirtualKeyFromQt also takes a scan code; the cases show where that position wins over the key Qt
 * reports, and what happens when it is 0.
 */
#include "platform/VirtualKeys.h"

#include <gtest/gtest.h>

namespace virtual_keys_test {

TEST(VirtualKeys, QtKeysMapToVirtualKeys)
{
    const Qt::KeyboardModifiers none;
    const Qt::KeyboardModifiers ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    // Each case gives a Qt key, its modifiers and scan code, and the virtual key and shift state
    // expected back; an expected key of 0 means nothing maps.
    const struct {
        int qtKey;
        Qt::KeyboardModifiers modifiers;
        quint32 scan;
        TVirtualKey vk;
        TShiftState shift;
    } cases[] = {
        // The digit row goes by position, whatever the layout puts there.
        {Qt::Key_1, ctrlShift, 10, VK_1, ssCtrl | ssShift},
        {Qt::Key_Exclam, ctrlShift, 10, VK_1, ssCtrl | ssShift},  // US layout
        {Qt::Key_Ampersand, Qt::ControlModifier, 10, VK_1, ssCtrl}, // AZERTY
        {Qt::Key_ParenRight, ctrlShift, 19, VK_0, ssCtrl | ssShift},
        {Qt::Key_0, Qt::ControlModifier, 0, VK_0, ssCtrl},        // no scan code
        // Letters go by the layout's letter, or by position when it is not Latin.
        {Qt::Key_A, Qt::ControlModifier, 38, VK_A, ssCtrl},
        {Qt::Key_Q, none, 38, VK_Q, 0},                           // AZERTY
        {0x0424, Qt::ControlModifier, 38, VK_A, ssCtrl},          // Cyrillic EF
        {Qt::Key_M, none, 47, VK_M, 0},                           // AZERTY's M on the US semicolon
        // Punctuation by position, or by the US character without a scan code.
        {Qt::Key_Semicolon, none, 47, VK_OEM_1, 0},
        {Qt::Key_Colon, Qt::ShiftModifier, 47, VK_OEM_1, ssShift},
        {Qt::Key_Odiaeresis, none, 47, VK_OEM_1, 0},
        {Qt::Key_Colon, Qt::ShiftModifier, 0, VK_OEM_1, ssShift},
        {Qt::Key_Less, none, 94, VK_OEM_102, 0},
        {Qt::Key_BracketLeft, Qt::AltModifier, 34, VK_OEM_4, ssAlt},
        {Qt::Key_Minus, Qt::ControlModifier, 0, VK_OEM_MINUS, ssCtrl},
        // Special keys.
        {Qt::Key_Return, none, 36, VK_RETURN, 0},
        {Qt::Key_Enter, Qt::KeypadModifier, 104, VK_RETURN, 0},
        {Qt::Key_Backtab, Qt::ShiftModifier, 23, VK_TAB, ssShift},
        {Qt::Key_Backspace, Qt::AltModifier | Qt::ShiftModifier, 22, VK_BACK, ssAlt | ssShift},
        {Qt::Key_PageDown, Qt::ControlModifier, 117, VK_NEXT, ssCtrl},
        {Qt::Key_Insert, none, 118, VK_INSERT, 0},
        {Qt::Key_F1, none, 67, VK_F1, 0},
        {Qt::Key_F24, none, 0, VK_F24, 0},
        {Qt::Key_Space, Qt::ControlModifier, 65, VK_SPACE, ssCtrl},
        {Qt::Key_Escape, Qt::MetaModifier, 9, VK_ESCAPE, 0}, // Meta is no part of the shift set
        // The keypad.
        {Qt::Key_5, Qt::KeypadModifier, 84, VK_NUMPAD5, 0},
        {Qt::Key_Asterisk, Qt::KeypadModifier, 63, VK_MULTIPLY, 0},
        {Qt::Key_Plus, Qt::KeypadModifier, 86, VK_ADD, 0},
        {Qt::Key_Home, Qt::KeypadModifier, 79, VK_HOME, 0},
        // Nothing to map.
        {Qt::Key_Launch0, none, 0, 0, 0},
        {0x20AC, none, 0, 0, 0}, // euro sign without a known position
    };
    for (const auto &c : cases) {
        const TVirtualKeyStroke got = VirtualKeyFromQt(c.qtKey, c.modifiers, c.scan);
        EXPECT_EQ(got.Key, c.vk) << "qt key 0x" << std::hex << c.qtKey << " scan " << std::dec << c.scan;
        EXPECT_EQ(got.Shift, c.shift) << "qt key 0x" << std::hex << c.qtKey;
    }
}

TEST(VirtualKeys, EveryMappedVirtualKeyRoundTrips)
{
    int mapped = 0;
    // Every code from 1 to 255 is tried with Ctrl and Alt; codes with no Qt key come back as
    // Key_unknown and are skipped.
    for (int vk = 1; vk <= 0xFF; ++vk) {
        const QKeyCombination qt = QtKeyFromVirtualKey(TVirtualKey(vk), ssCtrl | ssAlt);
        if (qt.key() == Qt::Key_unknown)
            continue;
        ++mapped;
        EXPECT_TRUE(qt.keyboardModifiers().testFlags(Qt::ControlModifier | Qt::AltModifier));
        // The way back gets scan code 0, so only the Qt key and modifiers can pick the virtual
        // key.
        const TVirtualKeyStroke back = VirtualKeyFromQt(qt.key(), qt.keyboardModifiers(), 0);
        // Without a scan code the way back cannot be expected to return VK_OEM_102, so only the
        // forward key is checked for it.
        if (vk == VK_OEM_102) {
            EXPECT_EQ(qt.key(), Qt::Key_Less); // only its position tells it from the comma key
            continue;
        }
        EXPECT_EQ(back.Key, vk) << "vk 0x" << std::hex << vk;
        EXPECT_EQ(back.Shift, ssCtrl | ssAlt);
    }
    // A floor on the count, so a table that lost most of its entries fails here instead of passing
    // with few checks.
    EXPECT_GT(mapped, 130);
    // With no shift state given, a keypad key's modifiers are exactly the keypad flag.
    EXPECT_EQ(QtKeyFromVirtualKey(VK_NUMPAD7).keyboardModifiers(), Qt::KeypadModifier);
    EXPECT_EQ(QtKeyFromVirtualKey(VK_OEM_2).key(), Qt::Key_Slash);
    EXPECT_EQ(QtKeyFromVirtualKey(0xE8).key(), Qt::Key_unknown);
}

TEST(VirtualKeys, ShortcutNumbersAndText)
{
    // 16467 is 0x4053, Ctrl's bit 0x4000 over VK_S at 0x53; the next line adds Shift's 0x2000 to
    // give 24659, which is 0x6053.
    EXPECT_EQ(ShortCut(VK_S, ssCtrl), 16467);
    EXPECT_EQ(ShortCut(VK_S, ssCtrl | ssShift), 24659);
    EXPECT_EQ(ShortCut(VK_SPACE, ssCtrl), 16416);
    EXPECT_EQ(ShortCut(VK_F4, ssAlt | ssLeft), 0x8000 + 0x73); // mouse bits are no part of it
    // A key above 0xFF does not fit, and the whole shortcut is 0, Ctrl included.
    EXPECT_EQ(ShortCut(0x100, ssCtrl), 0);

    // Both start at 1 so the checks prove ShortCutToKey writes them, and the call with 0 clears
    // each to 0.
    TVirtualKey key = 1;
    TShiftState shift = 1;
    ShortCutToKey(24659, key, shift);
    EXPECT_EQ(key, VK_S);
    EXPECT_EQ(shift, ssCtrl | ssShift);
    ShortCutToKey(0, key, shift);
    EXPECT_EQ(key, 0);
    EXPECT_EQ(shift, 0);

    const struct {
        TShortCut shortCut;
        const char *text;
    } cases[] = {
        {16467, "Ctrl+S"},
        {24659, "Shift+Ctrl+S"},
        {TShortCut(scAlt | VK_BACK), "Alt+BkSp"},
        {TShortCut(scShift | scAlt | VK_BACK), "Shift+Alt+BkSp"},
        {VK_F5, "F5"},
        {VK_NEXT, "PgDn"},
        {VK_RETURN, "Enter"},
        {TShortCut(scCtrl | VK_OEM_PERIOD), "Ctrl+."},
        {VK_NUMPAD3, "Num 3"},
        {0, ""},
        {TShortCut(scCtrl | 0xE8), ""},
    };
    // The text puts Shift before Ctrl or Alt, and is empty both for 0 and for a key with no name,
    // whatever modifiers it carries.
    for (const auto &c : cases)
        EXPECT_EQ(ShortCutToText(c.shortCut), QString::fromLatin1(c.text)) << c.shortCut;
}

} // namespace virtual_keys_test
