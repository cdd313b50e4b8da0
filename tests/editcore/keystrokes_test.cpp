#include "editcore/VeEditKeyStrokes.h"

#include "platform/VeAssert.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

namespace keystrokes_test {

namespace {

struct Binding {
    int command;
    int key;
    int shift;
};

// The default key map: command number, virtual key, shift set.
const Binding kExpectedDefaults[] = {
        {3, 0x26, 0}, // Up
        {103, 0x26, 1}, // Shift+Up
        {211, 0x26, 4}, // Ctrl+Up
        {4, 0x28, 0}, // Down
        {104, 0x28, 1}, // Shift+Down
        {212, 0x28, 4}, // Ctrl+Down
        {1, 0x25, 0}, // Left
        {101, 0x25, 1}, // Shift+Left
        {5, 0x25, 4}, // Ctrl+Left
        {105, 0x25, 5}, // Ctrl+Shift+Left
        {2, 0x27, 0}, // Right
        {102, 0x27, 1}, // Shift+Right
        {6, 0x27, 4}, // Ctrl+Right
        {106, 0x27, 5}, // Ctrl+Shift+Right
        {10, 0x22, 0}, // Page Down
        {110, 0x22, 1}, // Shift+Page Down
        {14, 0x22, 4}, // Ctrl+Page Down
        {114, 0x22, 5}, // Ctrl+Shift+Page Down
        {9, 0x21, 0}, // Page Up
        {109, 0x21, 1}, // Shift+Page Up
        {13, 0x21, 4}, // Ctrl+Page Up
        {113, 0x21, 5}, // Ctrl+Shift+Page Up
        {7, 0x24, 0}, // Home
        {107, 0x24, 1}, // Shift+Home
        {15, 0x24, 4}, // Ctrl+Home
        {115, 0x24, 5}, // Ctrl+Shift+Home
        {8, 0x23, 0}, // End
        {108, 0x23, 1}, // Shift+End
        {16, 0x23, 4}, // Ctrl+End
        {116, 0x23, 5}, // Ctrl+Shift+End
        {223, 0x2D, 0}, // Insert
        {201, 0x2D, 4}, // Ctrl+Insert
        {603, 0x2E, 1}, // Shift+Delete
        {604, 0x2D, 1}, // Shift+Insert
        {502, 0x2E, 0}, // Delete
        {501, 0x08, 0}, // Backspace
        {501, 0x08, 1}, // Shift+Backspace
        {504, 0x08, 4}, // Ctrl+Backspace
        {601, 0x08, 2}, // Alt+Backspace
        {602, 0x08, 3}, // Shift+Alt+Backspace
        {509, 0x0D, 0}, // Enter
        {509, 0x0D, 1}, // Shift+Enter
        {612, 0x09, 0}, // Tab
        {613, 0x09, 1}, // Shift+Tab
        {490, 0x70, 0}, // F1
        {199, 0x41, 4}, // Ctrl+A
        {201, 0x43, 4}, // Ctrl+C
        {604, 0x56, 4}, // Ctrl+V
        {603, 0x58, 4}, // Ctrl+X
        {610, 0x49, 5}, // Ctrl+Shift+I
        {611, 0x55, 5}, // Ctrl+Shift+U
        {509, 0x4D, 4}, // Ctrl+M
        {510, 0x4E, 4}, // Ctrl+N
        {503, 0x54, 4}, // Ctrl+T
        {507, 0x59, 4}, // Ctrl+Y
        {506, 0x59, 5}, // Ctrl+Shift+Y
        {601, 0x5A, 4}, // Ctrl+Z
        {602, 0x5A, 5}, // Ctrl+Shift+Z
        {301, 0x30, 4}, // Ctrl+0
        {302, 0x31, 4}, // Ctrl+1
        {303, 0x32, 4}, // Ctrl+2
        {304, 0x33, 4}, // Ctrl+3
        {305, 0x34, 4}, // Ctrl+4
        {306, 0x35, 4}, // Ctrl+5
        {307, 0x36, 4}, // Ctrl+6
        {308, 0x37, 4}, // Ctrl+7
        {309, 0x38, 4}, // Ctrl+8
        {310, 0x39, 4}, // Ctrl+9
        {351, 0x30, 5}, // Ctrl+Shift+0
        {352, 0x31, 5}, // Ctrl+Shift+1
        {353, 0x32, 5}, // Ctrl+Shift+2
        {354, 0x33, 5}, // Ctrl+Shift+3
        {355, 0x34, 5}, // Ctrl+Shift+4
        {356, 0x35, 5}, // Ctrl+Shift+5
        {357, 0x36, 5}, // Ctrl+Shift+6
        {358, 0x37, 5}, // Ctrl+Shift+7
        {359, 0x38, 5}, // Ctrl+Shift+8
        {360, 0x39, 5}, // Ctrl+Shift+9
        {231, 0x4E, 5}, // Ctrl+Shift+N
        {232, 0x43, 5}, // Ctrl+Shift+C
        {233, 0x4C, 5}, // Ctrl+Shift+L
        {250, 0x42, 5}, // Ctrl+Shift+B
};

} // namespace

TEST(KeyStrokes, DefaultKeyMapInOrderWithoutDuplicates)
{
    TVeEditKeyStrokes strokes;
    strokes.AddKey(ecChar, VK_A, 0); // cleared by ResetDefaults
    strokes.ResetDefaults();
    ASSERT_EQ(strokes.Count(), int(std::size(kExpectedDefaults)));
    ASSERT_EQ(strokes.Count(), 82);
    std::set<std::pair<TShortCut, TShortCut>> pairs;
    for (int i = 0; i < strokes.Count(); ++i) {
        const TVeEditKeyStroke *item = strokes[i];
        EXPECT_EQ(item->Command(), kExpectedDefaults[i].command) << "row " << i + 1;
        EXPECT_EQ(item->Key(), kExpectedDefaults[i].key) << "row " << i + 1;
        EXPECT_EQ(item->Shift(), kExpectedDefaults[i].shift) << "row " << i + 1;
        EXPECT_EQ(item->Key2(), 0);
        EXPECT_EQ(item->Shift2(), 0);
        EXPECT_EQ(item->Index(), i);
        EXPECT_TRUE(pairs.insert({item->GetShortCut(), item->GetShortCut2()}).second)
            << "duplicate pair at row " << i + 1;
    }
}

TEST(KeyStrokes, FindingStrokes)
{
    TVeEditKeyStrokes strokes;
    strokes.ResetDefaults();
    const int enter = strokes.FindKeycode(VK_RETURN, 0);
    const int shiftEnter = strokes.FindKeycode(VK_RETURN, ssShift);
    ASSERT_GE(enter, 0);
    ASSERT_GE(shiftEnter, 0);
    EXPECT_NE(enter, shiftEnter);
    EXPECT_EQ(strokes[enter]->Command(), ecLineBreak);
    EXPECT_EQ(strokes[shiftEnter]->Command(), ecLineBreak);
    EXPECT_EQ(strokes[strokes.FindKeycode(VK_1, ssCtrl | ssShift)]->Command(), ecSetMarker1);
    EXPECT_EQ(strokes.FindKeycode(VK_F12, ssAlt), -1);

    // A two-stroke binding is not found by its first stroke alone.
    TVeEditKeyStroke *twoStroke = strokes.Add();
    twoStroke->SetCommand(ecCommentBlock);
    twoStroke->SetShortCut(ShortCut(VK_K, ssCtrl));
    twoStroke->SetShortCut2(ShortCut(VK_C, ssCtrl));
    EXPECT_EQ(strokes.FindKeycode(VK_K, ssCtrl), -1);
    EXPECT_EQ(strokes.FindKeycode2(VK_K, ssCtrl, VK_C, ssCtrl), twoStroke->Index());
    EXPECT_EQ(strokes.FindKeycode2(VK_K, ssCtrl, VK_C, 0), -1);
    EXPECT_EQ(strokes.FindShortcut2(ShortCut(VK_K, ssCtrl), ShortCut(VK_C, ssCtrl)), twoStroke->Index());
    EXPECT_EQ(strokes.FindShortcut2(ShortCut(VK_Z, ssCtrl), 0), strokes.FindKeycode(VK_Z, ssCtrl));
}

TEST(KeyStrokes, DuplicateShortcutIsRefusedAndChangesNothing)
{
    TVeEditKeyStrokes strokes;
    strokes.ResetDefaults();
    TVeEditKeyStroke *undo = strokes[strokes.FindKeycode(VK_Z, ssCtrl)];
    const TShortCut ctrlY = ShortCut(VK_Y, ssCtrl);
    try {
        undo->SetShortCut(ctrlY);
        FAIL() << "expected EVeKeyError";
    } catch (const EVeKeyError &e) {
        EXPECT_STREQ(e.what(), "Shortcut already exists");
    }
    EXPECT_EQ(undo->Key(), VK_Z);
    EXPECT_EQ(undo->Shift(), ssCtrl);

    // Its own pair again is no duplicate; a free one is taken.
    EXPECT_NO_THROW(undo->SetShortCut(ShortCut(VK_Z, ssCtrl)));
    undo->SetShortCut(ShortCut(VK_F9, ssAlt));
    EXPECT_EQ(undo->Key(), VK_F9);
    EXPECT_EQ(undo->Shift(), ssAlt);

    // The check looks at both strokes: a second stroke makes a pair free,
    // and the same two strokes on another item are refused.
    const TShortCut ctrlU = ShortCut(VK_U, ssCtrl);
    TVeEditKeyStroke *chord = strokes.Add();
    chord->SetCommand(ecUpperCase);
    EXPECT_THROW(chord->SetShortCut(ctrlY), EVeKeyError); // (Ctrl+Y, none) belongs to ecDeleteLine
    chord->SetShortCut2(ctrlU);
    chord->SetShortCut(ctrlY);
    EXPECT_EQ(chord->Key(), VK_Y);
    TVeEditKeyStroke *other = strokes.Add();
    other->SetShortCut2(ctrlU);
    EXPECT_THROW(other->SetShortCut(ctrlY), EVeKeyError);
    EXPECT_EQ(other->Key(), 0);
    other->SetShortCut(ShortCut(VK_L, ssCtrl));
    EXPECT_NO_THROW(other->SetShortCut2(ctrlU)); // its own pair
}

TEST(KeyStrokes, DisplayNamesAndCopies)
{
    TVeEditKeyStrokes strokes;
    TVeEditKeyStroke *up = strokes.AddKey(ecUp, VK_UP, 0);
    EXPECT_EQ(up->GetDisplayName(), QStringLiteral("ecUp - Up "));
    TVeEditKeyStroke *chord = strokes.AddKey(ecSelectAll, VK_K, ssCtrl);
    chord->SetShortCut2(ShortCut(VK_A, ssCtrl | ssShift));
    EXPECT_EQ(chord->GetDisplayName(), QStringLiteral("ecSelectAll - Ctrl+K Shift+Ctrl+A"));
    TVeEditKeyStroke *user = strokes.Add();
    user->SetCommand(1002);
    EXPECT_EQ(user->GetDisplayName(), QStringLiteral("1002 - "));

    TVeEditKeyStrokes copy;
    copy.AddKey(ecRedo, VK_R, ssCtrl);
    copy.Assign(strokes);
    ASSERT_EQ(copy.Count(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NE(copy[i], strokes[i]);
        EXPECT_EQ(copy[i]->Collection(), &copy);
        EXPECT_EQ(copy[i]->GetDisplayName(), strokes[i]->GetDisplayName());
        EXPECT_EQ(copy[i]->Key2(), strokes[i]->Key2());
        EXPECT_EQ(copy[i]->Shift2(), strokes[i]->Shift2());
    }
    copy.Delete(0);
    EXPECT_EQ(copy.Count(), 2);
    EXPECT_EQ(copy[0]->Command(), ecSelectAll);
    EXPECT_EQ(copy[0]->Index(), 0);
    EXPECT_THROW(copy.Items(2), EVeAssertion);
    EXPECT_THROW(copy.Delete(-1), EVeAssertion);
}

} // namespace keystrokes_test
