// The typing aids over a headless editor core: which closers are still the
// ones put in for the user as the caret moves and the text changes around
// them, and what a closing key does then.

#include "editcore/VeEditCore.h"
#include "editcore/VeEditorCommand.h"
#include "editcore/VeNullEditView.h"
#include "editcore/VeTypingAids.h"

#include <gtest/gtest.h>

namespace typing_aids_test {

namespace {

class TypingAids : public ::testing::Test
{
protected:
    void SetUp() override
    {
        edit.SetView(&view);
        edit.SetCharExtent(7, 13);
        edit.SetClientSize(80 * 7, 20 * 13);
        edit.SizeOrFontChanged(false);
        edit.SetTabWidth(4);
        closing.Parentheses = closing.SquareBracket = closing.DoubleQuote = closing.SingleQuote = true;
        closing.Brace = true;
        // As the document window does: keys first to the aids, caret moves after.
        edit.OnKeyPress = [this](TVeEditCore *, QChar &key) { aids.KeyPress(key, closing); };
        edit.OnStatusChange = [this](TVeEditCore *, TVeStatusChanges changes) {
            if (changes & scAll)
                aids.Clear();
            else if (changes & (scCaretX | scCaretY))
                aids.CaretMoved();
        };
    }

    // Characters are typed; a few control characters are editing keys.
    void Keys(const QString &keys)
    {
        for (QChar c : keys) {
            switch (c.unicode()) {
            case u'\b':
                edit.CommandProcessor(ecDeleteLastChar, QChar());
                break;
            case 0x7F:
                edit.CommandProcessor(ecDeleteChar, QChar());
                break;
            case u'\r':
                edit.CommandProcessor(ecLineBreak, QChar());
                break;
            case 0x01:
                edit.CommandProcessor(ecLeft, QChar());
                break;
            case 0x02:
                edit.CommandProcessor(ecRight, QChar());
                break;
            case 0x03:
                edit.CommandProcessor(ecUp, QChar());
                break;
            case 0x04:
                edit.CommandProcessor(ecDown, QChar());
                break;
            default:
                edit.DoKeyPressW(c);
            }
        }
    }

    TVeNullEditView view;
    TVeEditCore edit;
    TVeClosingOptions closing;
    TVeTypingAids aids{edit};
};

TEST_F(TypingAids, AClosingKeyStepsOverOnlyWhatWasPutInForIt)
{
    struct Case {
        const char *Name;
        const char *Keys;
        const char *Text;
    };
    const Case cases[] = {
        {"nested pairs close one after the other", "f(a[g(\"x\")], 'y');", "f(a[g(\"x\")], 'y');"},
        {"nested blocks on one line", "a = { b: { c: [1] } };", "a = { b: { c: [1] } };"},
        {"a closer stands before the block's and comes back after it", "f(function () { g(); });",
         "f(function () { g(); });"},
        {"a typed text in front of the closer moves it along", "f(abc\x01\x01x\x02\x02)", "f(axbc)"},
        {"an escaped quote is typed", "'It\\'s'", "'It\\'s'"},
        {"an escaped backslash is not an escape", "\"\\\\\"", "\"\\\\\""},
        {"the opener gone by Backspace: the closer is plain text", "(\b)", "))"},
        {"the closer gone by Delete: nothing is stepped over", "(x\x7f)", "(x)"},
        {"the inner pair gone, the outer one stays", "[(\b\x7f]", "[]"},
        {"left of the opener and back: forgotten", "(x\x01\x01\x02\x02)", "(x))"},
        {"past the closer and back: forgotten", "(x\x02\x01)", "(x))"},
        {"a line broken between the two: typed as it comes", "(\r)", "(\r\n))"},
        {"the block left for another line: \"}\" is typed", "{x\r}", "{\r\n    x\r\n    }\r\n}"},
        {"a block whose empty line was left and came back to: no longer its own", "{x\x04\x03}",
         "{\r\n    x}\r\n}"},
        {"blanks right after the brace follow it", "{  x}", "{  x}"},
        {"blanks typed after a Backspace on the block's line are the user's", "{\b      x",
         "{\r\n      x\r\n}"},
        {"so are blanks after the caret went away and came back", "{\x01\x02  x", "{\r\n      x\r\n}"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        edit.SetText(QString());
        Keys(QString::fromLatin1(c.Keys));
        EXPECT_EQ(edit.Text().toStdString(), c.Text);
    }
}

// Hundreds of nested pairs: the innermost are remembered, the oldest
// forgotten beyond the limit; nothing is stepped over that was not put in.
TEST_F(TypingAids, NestingDeeperThanTheLimitForgetsTheOutermost)
{
    const int depth = TVeTypingAids::kMaxDepth + 10;
    Keys(QString(depth, u'(') + QString(depth, u')'));
    EXPECT_EQ(edit.Text().toStdString(), std::string(depth, '(') + std::string(depth + 10, ')'));
}

} // namespace

} // namespace typing_aids_test
