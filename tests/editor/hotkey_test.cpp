// The hot-key control on the offscreen platform.

#include "editor/VeHotKey.h"
#include "render/VeQtColor.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace hotkey_test {

namespace {

// sendEvent delivers the event synchronously, so the control's state can be checked as soon as
// Press returns. The event carries only a Qt key and modifiers.
void Press(QWidget &w, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent event(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(&w, &event);
}

void Release(QWidget &w, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent event(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(&w, &event);
}

} // namespace

// By default, a key with no modifier or with Shift alone is invalid, and the Alt modifier takes
// its place.
TEST(HotKey, DefaultsAfterCreation)
{
    TVeHotKey hk;
    EXPECT_EQ(hk.HotKey(), TShortCut(scAlt | VK_A));
    EXPECT_EQ(hk.Text(), QStringLiteral("Alt+A"));
    EXPECT_EQ(hk.BorderStyle(), bsSingle);
    EXPECT_EQ(hk.InvalidKeys(), (THKInvalidKeys{hcNone, hcShift}));
    EXPECT_EQ(hk.Modifiers(), THKModifiers(hkAlt));
    EXPECT_EQ(hk.Color(), clWindow);
    EXPECT_EQ(hk.focusPolicy(), Qt::StrongFocus);
}

TEST(HotKey, SettingTheHotKeyAppliesTheInvalidKeyRule)
{
    struct Case {
        TShortCut value;
        TShortCut expected;
        const char *text;
    };
    // An invalid combination gets Modifiers instead: Shift+F5 and bare F5 both become Alt+F5. A
    // modifier with no key, such as scCtrl alone, clears the hot key to 0, shown as "(None)".
    const Case cases[] = {
        {TShortCut(scCtrl | VK_S), TShortCut(scCtrl | VK_S), "Ctrl+S"},
        {TShortCut(scCtrl | scShift | VK_Z), TShortCut(scCtrl | scShift | VK_Z), "Ctrl+Shift+Z"},
        {TShortCut(scShift | VK_F5), TShortCut(scAlt | VK_F5), "Alt+F5"},
        {VK_F5, TShortCut(scAlt | VK_F5), "Alt+F5"},
        {TShortCut(scCtrl | scAlt | VK_NEXT), TShortCut(scCtrl | scAlt | VK_NEXT), "Ctrl+Alt+PgDn"},
        {0, 0, "(None)"},
        {scCtrl, 0, "(None)"},
    };
    TVeHotKey hk;
    for (const Case &c : cases) {
        hk.SetHotKey(c.value);
        EXPECT_EQ(hk.HotKey(), c.expected) << c.text;
        EXPECT_EQ(hk.Text(), QString::fromLatin1(c.text));
    }
    // New rules re-apply to the current key.
    hk.SetHotKey(VK_B);
    // Bare B was stored as Alt+B. Making Alt invalid substitutes Modifiers, which is Alt again, so
    // the key stays Alt+B.
    hk.SetInvalidKeys(THKInvalidKeys{hcNone, hcShift, hcAlt});
    EXPECT_EQ(hk.HotKey(), TShortCut(scAlt | VK_B)); // Alt+B is invalid now: Modifiers are Alt again
    hk.SetModifiers(THKModifiers{hkCtrl, hkShift});
    EXPECT_EQ(hk.HotKey(), TShortCut(scCtrl | scShift | VK_B));
    EXPECT_EQ(hk.Text(), QStringLiteral("Ctrl+Shift+B"));
    // With no invalid keys left, a bare key is kept as it is.
    hk.SetInvalidKeys({});
    hk.SetHotKey(VK_B);
    EXPECT_EQ(hk.Text(), QStringLiteral("B"));
}

TEST(HotKey, Conversions)
{
    // ssLeft does not affect the invalid-key class. KeySameAsShiftState is true only when the key
    // is a modifier that is also held.
    EXPECT_EQ(ModifiersToShiftState(THKModifiers{hkShift, hkAlt}), TShiftState(ssShift | ssAlt));
    EXPECT_EQ(ShiftStateToTHKInvalidKey(0), hcNone);
    EXPECT_EQ(ShiftStateToTHKInvalidKey(ssCtrl | ssLeft), hcCtrl);
    EXPECT_EQ(ShiftStateToTHKInvalidKey(ssShift | ssAlt), hcShiftAlt);
    EXPECT_EQ(ShiftStateToTHKInvalidKey(ssShift | ssCtrl | ssAlt), hcShiftCtrlAlt);
    EXPECT_TRUE(KeySameAsShiftState(VK_CONTROL, ssCtrl | ssShift));
    EXPECT_FALSE(KeySameAsShiftState(VK_CONTROL, ssShift));
    EXPECT_FALSE(KeySameAsShiftState(VK_A, ssShift));
    // The text always lists Ctrl, Shift, Alt in that order. A modifier key on its own leaves a
    // trailing "+".
    EXPECT_EQ(ShortCutToTextEx(VK_DELETE, ssShift | ssCtrl | ssAlt), QStringLiteral("Ctrl+Shift+Alt+Del"));
    EXPECT_EQ(ShortCutToTextEx(VK_SHIFT, ssShift), QStringLiteral("Shift+"));
    EXPECT_EQ(ShortCutToTextEx(0, 0), QStringLiteral("(None)"));
}

TEST(HotKey, CapturesKeysOnTheOffscreenPlatform)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *before = new QLineEdit(&window);
    auto *hk = new TVeHotKey(&window);
    auto *after = new QLineEdit(&window);
    layout->addWidget(before);
    layout->addWidget(hk);
    layout->addWidget(after);
    window.show();
    // The window is made active so that setFocus takes effect on the offscreen platform.
    QApplication::setActiveWindow(&window);
    hk->setFocus();
    ASSERT_TRUE(hk->hasFocus());

    Press(*hk, Qt::Key_A);
    EXPECT_EQ(hk->HotKey(), TShortCut(scAlt | VK_A));
    EXPECT_EQ(hk->Text(), QStringLiteral("Alt+A"));
    Release(*hk, Qt::Key_A);
    EXPECT_EQ(hk->Text(), QStringLiteral("Alt+A"));

    // Only Ctrl held: "Ctrl+" and no hot key; letting go shows "(None)".
    Press(*hk, Qt::Key_Control, Qt::ControlModifier);
    EXPECT_EQ(hk->HotKey(), 0);
    EXPECT_EQ(hk->Text(), QStringLiteral("Ctrl+"));
    Release(*hk, Qt::Key_Control);
    EXPECT_EQ(hk->Text(), QStringLiteral("(None)"));

    // The press of a modifier may arrive before its own modifier bit.
    Press(*hk, Qt::Key_Control);
    EXPECT_EQ(hk->Text(), QStringLiteral("Ctrl+"));
    Press(*hk, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(hk->HotKey(), TShortCut(scCtrl | VK_S));
    EXPECT_EQ(hk->Text(), QStringLiteral("Ctrl+S"));
    Release(*hk, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(hk->Text(), QStringLiteral("Ctrl+S"));

    Press(*hk, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(hk->Text(), QStringLiteral("Ctrl+Shift+Z"));
    Press(*hk, Qt::Key_F5, Qt::ShiftModifier); // Shift+key is invalid by default
    EXPECT_EQ(hk->HotKey(), TShortCut(scAlt | VK_F5));

    // Tab and the arrows are captured, not focus moves.
    Press(*hk, Qt::Key_Tab);
    EXPECT_TRUE(hk->hasFocus());
    EXPECT_EQ(hk->HotKey(), TShortCut(scAlt | VK_TAB));
    Press(*hk, Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(hk->HotKey(), TShortCut(scCtrl | VK_LEFT));
    EXPECT_TRUE(hk->hasFocus());
    EXPECT_TRUE(before->text().isEmpty());
    EXPECT_TRUE(after->text().isEmpty());

    // Leaving the control while only modifiers are held.
    Press(*hk, Qt::Key_Alt, Qt::AltModifier);
    EXPECT_EQ(hk->Text(), QStringLiteral("Alt+"));
    // Losing focus while only a modifier is shown resets the text to "(None)".
    after->setFocus();
    EXPECT_EQ(hk->Text(), QStringLiteral("(None)"));
}

TEST(HotKey, PaintsBackgroundTextAndCaret)
{
    TVeHotKey hk;
    hk.resize(hk.sizeHint());
    hk.SetHotKey(TShortCut(scCtrl | VK_M));
    hk.show();
    QApplication::setActiveWindow(&hk);
    const QColor background = VeQColor(clWindow);

    // This scans a 5-pixel band around the vertical middle, skipping 4-pixel margins, and collects
    // the x of every column holding a non-background pixel. The columns come out in ascending
    // order, so back() is the rightmost ink.
    auto inkColumns = [&](const QImage &image) {
        // Columns of the text band that hold anything but the background.
        std::vector<int> columns;
        const int y0 = image.height() / 2 - 2, y1 = image.height() / 2 + 2;
        for (int x = 4; x < image.width() - 4; ++x)
            for (int y = y0; y <= y1; ++y)
                if (image.pixelColor(x, y) != background) {
                    columns.push_back(x);
                    break;
                }
        return columns;
    };
    hk.clearFocus();
    const QImage unfocused = hk.grab().toImage();
    // The column 5 pixels from the right edge is background when unfocused. The later yellow check
    // reads the same spot.
    EXPECT_EQ(unfocused.pixelColor(unfocused.width() - 5, unfocused.height() / 2), background);
    const std::vector<int> text = inkColumns(unfocused);
    ASSERT_FALSE(text.empty()) << "the text is drawn";

    hk.setFocus();
    ASSERT_TRUE(hk.hasFocus());
    const std::vector<int> withCaret = inkColumns(hk.grab().toImage());
    ASSERT_FALSE(withCaret.empty());
    // Focus adds ink to the right of the text's last column: the caret.
    EXPECT_GT(withCaret.back(), text.back()) << "a caret after the text";

    hk.SetColor(clYellow);
    const QImage yellow = hk.grab().toImage();
    EXPECT_EQ(yellow.pixelColor(yellow.width() - 5, yellow.height() / 2), VeQColor(clYellow));
}

} // namespace hotkey_test
