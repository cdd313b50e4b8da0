// The editing commands group by group, as tables of cases: Home and End,
// Tab, smart tab and Shift+Tab, block indent and unindent, case, brackets,
// column and line copy and paste, Backspace and Delete, line breaks, word
// positions and character indexes.

#include "editcore/VeEditCore.h"
#include "editcore/VeNullEditView.h"
#include "editcore/VeEditorCommand.h"
#include "text/VeSavePulse.h"
#include "common/WholeLineHighlighter.h"

#include <gtest/gtest.h>

#include <functional>
#include <climits>
#include <vector>

#include <QStringList>

namespace edit_commands_table_test {

namespace {

struct Editor {
    Editor(const QString &text, TVeEditorOptions options = VE_DEFAULT_OPTIONS, int tabWidth = 4)
    {
        edit.SetClipboard(&clipboard);
        edit.SetOptions(options);
        edit.SetTabWidth(tabWidth);
        edit.SetText(text);
    }
    void Run(TVeEditorCommand command, QChar c = QChar()) { edit.CommandProcessor(command, c); }
    TVeEditCore edit;
    TVeMemoryClipboard clipboard;
};

TEST(EditCommandsTable, HomeAndEndToggle)
{
    struct Case {
        const char *line;
        TVeEditorOptions extra;
        TVeEditorCommand command;
        int from;
        std::vector<int> stops;
    };
    const Case cases[] = {
        {"    abc", eoEnhanceHomeKey, ecLineStart, 7, {5, 1, 5}},
        {"    ", eoEnhanceHomeKey, ecLineStart, 1, {5}},
        {"    abc", 0, ecLineStart, 7, {1, 1}},
        {"abc   ", eoEnhanceEndKey, ecLineEnd, 2, {4, 7, 4}},
        {"abc   ", 0, ecLineEnd, 2, {7, 7}},
    };
    for (const Case &c : cases) {
        Editor e(QString::fromLatin1(c.line), (VE_DEFAULT_OPTIONS & ~(eoEnhanceHomeKey | eoEnhanceEndKey)) | c.extra);
        e.edit.SetCaretXY({c.from, 1});
        for (int stop : c.stops) {
            e.Run(c.command);
            EXPECT_EQ(e.edit.CaretX(), stop) << c.line;
        }
    }
}

TEST(EditCommandsTable, TabSmartTabAndShiftTab)
{
    struct Case {
        const char *text;
        TVeEditorOptions options;
        TBufferCoord caret;
        std::vector<TVeEditorCommand> commands;
        const char *result;
        int caretX;
    };
    const TVeEditorOptions spaces = (VE_DEFAULT_OPTIONS | eoTabsToSpaces) & ~eoSmartTabs;
    const TVeEditorOptions smart = VE_DEFAULT_OPTIONS | eoTabsToSpaces | eoSmartTabs;
    const TVeEditorOptions smartTabs = (VE_DEFAULT_OPTIONS | eoSmartTabs) & ~eoTabsToSpaces;
    const TVeEditorOptions plain = VE_DEFAULT_OPTIONS & ~(eoSmartTabs);
    const Case cases[] = {
        {"ab", spaces, {3, 1}, {ecTab}, "ab  ", 5},
        {"abcd", spaces, {5, 1}, {ecTab}, "abcd    ", 9},
        {"ab !!!   c\r\n", smart, {1, 2}, {ecTab}, "ab !!!   c\r\n   ", 4},
        {"ab !!!   c\r\n", smart, {1, 2}, {ecTab, ecTab}, "ab !!!   c\r\n         ", 10},
        {"ab !!!   c\r\n", smartTabs, {1, 2}, {ecTab, ecTab}, "ab !!!   c\r\n   \t\t ", 7},
        {"        x", plain, {9, 1}, {ecShiftTab}, "    x", 5},
        {"abcde", plain, {6, 1}, {ecShiftTab}, "abcde", 6},
        {"ab", plain, {12, 1}, {ecShiftTab}, "ab", 9},
        {"    hello\r\nabcdefghij", smart, {9, 2}, {ecShiftTab}, "    hello\r\nabcdij", 5},
    };
    for (const Case &c : cases) {
        Editor e(QString::fromLatin1(c.text), c.options);
        e.edit.SetCaretXY(c.caret);
        for (TVeEditorCommand command : c.commands)
            e.Run(command);
        EXPECT_EQ(e.edit.Text(), QString::fromLatin1(c.result)) << c.text;
        EXPECT_EQ(e.edit.CaretX(), c.caretX) << c.text;
        while (e.edit.CanUndo())
            e.edit.Undo();
        EXPECT_EQ(e.edit.Text(), QString::fromLatin1(c.text)) << c.text;
    }
}

TEST(EditCommandsTable, BlockIndentAndUnindent)
{
    Editor e(QStringLiteral("a\r\nbbb\r\nccc\r\nddd\r\neee"), VE_DEFAULT_OPTIONS & ~eoTabsToSpaces);
    e.edit.SetCaretAndSelection({1, 5}, {3, 2}, {1, 5});
    e.Run(ecBlockIndent);
    EXPECT_EQ(e.edit.Text(), QStringLiteral("a\r\n\tbbb\r\n\tccc\r\n\tddd\r\neee"));
    EXPECT_EQ(e.edit.CaretXY(), (TBufferCoord{1, 5}));
    e.Run(ecBlockIndent);
    e.edit.Undo(); // two indents are two steps, also with group undo
    EXPECT_EQ(e.edit.Text(), QStringLiteral("a\r\n\tbbb\r\n\tccc\r\n\tddd\r\neee"));
    e.edit.Undo();
    EXPECT_EQ(e.edit.Text(), QStringLiteral("a\r\nbbb\r\nccc\r\nddd\r\neee"));

    Editor u(QStringLiteral("\tx\r\n    y\r\n  z\r\nq"));
    u.edit.SetCaretAndSelection({1, 4}, {1, 1}, {1, 4});
    u.Run(ecBlockUnindent);
    EXPECT_EQ(u.edit.Text(), QStringLiteral("x\r\ny\r\nz\r\nq"));
    u.edit.Undo();
    EXPECT_EQ(u.edit.Text(), QStringLiteral("\tx\r\n    y\r\n  z\r\nq"));
    u.edit.Redo();
    EXPECT_EQ(u.edit.Text(), QStringLiteral("x\r\ny\r\nz\r\nq"));
}

std::string Shown(const QString &s)
{
    std::string out;
    for (QChar c : s)
        out += c == u'\t' ? std::string("\\t") : c == u'\r' ? std::string("\\r") : c == u'\n' ? std::string("\\n")
                                                                                               : std::string(1, char(c.unicode()));
    return out;
}

// What a user sees after a step: the bytes, the caret, the selection's raw
// ends and its mode.
std::string State(const TVeEditCore &edit)
{
    const auto at = [](TBufferCoord p) { return std::to_string(p.Char) + "," + std::to_string(p.Line); };
    return Shown(edit.Text()) + " | caret " + at(edit.CaretXY()) + " sel " + at(edit.RawBlockBegin()) + "-" +
           at(edit.RawBlockEnd()) + " mode " + std::to_string(int(edit.ActiveSelectionMode()));
}

// Block indent and unindent in every form: tabs and blanks, tab widths,
// trimmed line ends (blank and empty lines), a selection that ends at column
// 1, column mode over lines too short for the column. Each gives its bytes
// and selection; undo gives back the bytes and the selection before; redo the
// bytes and the selection after; a second undo the original again.
TEST(EditCommandsTable, BlockIndentAndUnindentGiveBackTheirBytes)
{
    const TVeEditorOptions tabs = VE_DEFAULT_OPTIONS & ~(eoTabsToSpaces | eoTrimTrailingSpaces);
    const TVeEditorOptions blanks = (VE_DEFAULT_OPTIONS | eoTabsToSpaces | eoSmartTabs) & ~eoTrimTrailingSpaces;
    const TVeEditorOptions trimTabs = tabs | eoTrimTrailingSpaces;
    const TVeEditorOptions trimBlanks = blanks | eoTrimTrailingSpaces;
    struct Case {
        const char *text;
        TVeEditorOptions options;
        int tabWidth;
        TVeSelectionMode mode;
        TBufferCoord caret, anchor, end;
        TVeEditorCommand command;
        const char *after; // State() after the command
    };
    const Case cases[] = {
        {"a\r\nbbb\r\nccc\r\nddd\r\neee", tabs, 4, smNormal, {1, 5}, {3, 2}, {1, 5}, ecBlockIndent,
         "a\\r\\n\\tbbb\\r\\n\\tccc\\r\\n\\tddd\\r\\neee | caret 1,5 sel 4,2-1,5 mode 0"},
        {"ab\r\ncd\r\nef", blanks, 3, smNormal, {2, 3}, {1, 1}, {2, 3}, ecBlockIndent,
         "   ab\\r\\n   cd\\r\\n   ef | caret 5,3 sel 4,1-5,3 mode 0"},
        {"a  \r\n\r\n  \r\n\tb", trimTabs, 4, smNormal, {3, 4}, {1, 1}, {3, 4}, ecBlockIndent,
         "\\ta\\r\\n\\r\\n\\r\\n\\t\\tb | caret 4,4 sel 2,1-4,4 mode 0"},
        {"x \r\n\r\ny", trimBlanks, 2, smNormal, {1, 3}, {1, 1}, {1, 3}, ecBlockIndent,
         "  x\\r\\n\\r\\ny | caret 1,3 sel 3,1-1,3 mode 0"},
        {"abcdef\r\nab\r\nabc \r\nabcdefgh", tabs, 4, smColumn, {6, 4}, {4, 1}, {6, 4}, ecBlockIndent,
         "abc\\tdef\\r\\nab \\t\\r\\nabc\\t \\r\\nabc\\tdefgh | caret 7,4 sel 5,1-7,4 mode 2"},
        {"abcdef\r\nab\r\nabc \r\nabcdefgh", trimBlanks, 2, smColumn, {6, 4}, {4, 1}, {6, 4}, ecBlockIndent,
         "abc  def\\r\\nab\\r\\nabc\\r\\nabc  defgh | caret 8,4 sel 6,1-8,4 mode 2"},
        {"\tx\r\n    y\r\n  z\r\n  \tw\r\n     v\r\nq", tabs, 4, smNormal, {1, 6}, {1, 1}, {1, 6}, ecBlockUnindent,
         "x\\r\\ny\\r\\nz\\r\\nw\\r\\n v\\r\\nq | caret 1,6 sel 1,1-1,6 mode 0"},
        {"    \r\n  a  \r\nb\r\n\t\tc", trimBlanks, 4, smNormal, {4, 4}, {1, 1}, {4, 4}, ecBlockUnindent,
         "\\r\\na\\r\\nb\\r\\n\\tc | caret 3,4 sel 1,1-3,4 mode 0"},
        {"ab  cd\r\nab\tcd\r\na\r\nab   \r\nabxcd", trimTabs, 4, smColumn, {4, 5}, {3, 1}, {4, 5}, ecBlockUnindent,
         "abcd\\r\\nabcd\\r\\na\\r\\nab\\r\\nabxcd | caret 4,5 sel 3,1-4,5 mode 2"},
        {"x  \t\r\ny", trimTabs, 4, smColumn, {5, 1}, {3, 1}, {5, 1}, ecBlockUnindent,
         "x\\r\\ny | caret 5,1 sel 3,1-5,1 mode 2"},
        {"x\r\ny", tabs, 4, smNormal, {1, 2}, {1, 1}, {1, 2}, ecBlockUnindent,
         "x\\r\\ny | caret 1,2 sel 1,1-1,2 mode 0"},
    };
    for (const Case &c : cases) {
        Editor e(QString::fromLatin1(c.text), c.options, c.tabWidth);
        e.edit.SetSelectionMode(c.mode);
        e.edit.SetCaretAndSelection(c.caret, c.anchor, c.end);
        const std::string before = State(e.edit);
        e.Run(c.command);
        const std::string after = State(e.edit);
        EXPECT_EQ(after, c.after) << c.text;
        if (!e.edit.CanUndo()) {
            EXPECT_EQ(e.edit.Text(), QString::fromLatin1(c.text)) << c.text;
            continue;
        }
        e.edit.Undo();
        EXPECT_EQ(State(e.edit), before) << c.text;
        e.edit.Redo();
        EXPECT_EQ(State(e.edit), after) << c.text;
        e.edit.Undo();
        EXPECT_EQ(e.edit.Text(), QString::fromLatin1(c.text)) << c.text;
        EXPECT_FALSE(e.edit.Modified()) << c.text;
    }
}

// A window that counts the repaints the core asks of it.
class CountingView : public TVeNullEditView
{
public:
    void ViewInvalidateRect(const QRect &) override { ++repaints; }
    void ViewScroll(int, int, const QRect &) override { ++repaints; }
    int repaints = 0;
};

// Ctrl+A and a block indent (or unindent) of a million lines, with trimmed
// line ends as shipped, is one change: one undo record, a few repaints asked
// for, and undo and redo of it the same; undo gives back every byte.
TEST(EditCommandsTable, BlockIndentOfAMillionLinesIsOneChange)
{
    constexpr int kLines = 1000000;
    constexpr int kFewRepaints = 10;
    QString text;
    text.reserve(qsizetype(kLines) * 16);
    for (int k = 0; k < kLines; ++k) {
        if (k > 0)
            text += QStringLiteral("\r\n");
        if (k % 7 == 3)
            continue; // empty
        text += k % 3 == 0 ? QStringLiteral("\t") : QStringLiteral("  ");
        text += QStringLiteral("f(%1);").arg(k);
        if (k % 5 == 0)
            text += QStringLiteral(" \t"); // blanks that trimming cuts
    }
    CountingView view;
    TVeEditCore edit;
    edit.SetView(&view);
    edit.SetCharExtent(8, 16);
    edit.SetClientSize(2 + 80 * 8, 40 * 16);
    edit.SizeOrFontChanged(false);
    edit.SetOptions(VE_DEFAULT_OPTIONS | eoTrimTrailingSpaces);
    edit.SetText(text);
    edit.SetModified(false);
    edit.ClearUndo();
    for (const TVeEditorCommand command : {ecBlockIndent, ecBlockUnindent}) {
        const char *name = command == ecBlockIndent ? "indent" : "unindent";
        edit.CommandProcessor(ecSelectAll, QChar());
        view.repaints = 0;
        edit.CommandProcessor(command, QChar());
        const QString after = edit.Text();
        EXPECT_NE(after, text) << name;
        EXPECT_EQ(edit.UndoList()->ItemCount(), 1) << name;
        EXPECT_LE(view.repaints, kFewRepaints) << name;

        view.repaints = 0;
        edit.Undo();
        EXPECT_TRUE(edit.Text() == text) << name << ": undo gives back other bytes";
        EXPECT_FALSE(edit.Modified()) << name;
        EXPECT_EQ(edit.RedoList()->ItemCount(), 1) << name;
        EXPECT_LE(view.repaints, kFewRepaints) << name;

        view.repaints = 0;
        edit.Redo();
        EXPECT_TRUE(edit.Text() == after) << name << ": redo gives other bytes";
        EXPECT_EQ(edit.UndoList()->ItemCount(), 1) << name;
        EXPECT_LE(view.repaints, kFewRepaints) << name;

        edit.Undo();
        EXPECT_TRUE(edit.Text() == text) << name;
        edit.ClearUndo();
    }
}

// A step of many lines runs whole through the program's door for long steps,
// whichever way it is asked for, and only once (a step inside it does not
// knock again); without a door it runs at once.
TEST(EditCommandsTable, StepsOfManyLinesGoThroughTheDoorForLongStepsWhicheverWayIn)
{
    struct Case {
        const char *name;
        std::function<void(TVeEditCore &)> ask;
        const char *result;
    };
    // One after the other, each from where the one before left the text.
    const Case cases[] = {
        {"block indent", [](TVeEditCore &e) { e.CommandProcessor(ecBlockIndent, QChar()); }, "\ta\n\tb\n\tc"},
        {"undo key", [](TVeEditCore &e) { e.CommandProcessor(ecUndo, QChar()); }, "a\nb\nc"},
        {"redo key", [](TVeEditCore &e) { e.CommandProcessor(ecRedo, QChar()); }, "\ta\n\tb\n\tc"},
        {"block unindent", [](TVeEditCore &e) { e.CommandProcessor(ecBlockUnindent, QChar()); }, "a\nb\nc"},
        {"Undo()", [](TVeEditCore &e) { e.Undo(); }, "\ta\n\tb\n\tc"},
        {"Redo()", [](TVeEditCore &e) { e.Redo(); }, "a\nb\nc"},
        {"Tab on the selection", [](TVeEditCore &e) { e.CommandProcessor(ecTab, QChar()); }, "\ta\n\tb\n\tc"},
        {"Shift+Tab on the selection", [](TVeEditCore &e) { e.CommandProcessor(ecShiftTab, QChar()); }, "a\nb\nc"},
    };
    Editor e(QStringLiteral("a\nb\nc"), (VE_DEFAULT_OPTIONS | eoTabIndent) & ~eoTabsToSpaces);
    int entered = 0, inside = 0;
    QString during; // the text when the step inside the door had run
    TVeEditCore::SetLongStepDoor([&](const std::function<void()> &step) {
        ++entered;
        ++inside;
        step();
        --inside;
        during = e.edit.Text();
    });
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (!QByteArray(c.name).contains("do"))
            e.Run(ecSelectAll);
        entered = 0;
        during.clear();
        c.ask(e.edit);
        EXPECT_EQ(entered, 1);
        EXPECT_EQ(inside, 0);
        const QString result = QString::fromUtf8(c.result).replace(u'\n', QStringLiteral("\r\n"));
        EXPECT_EQ(e.edit.Text(), result);
        EXPECT_EQ(during, result) << "the step ran outside the door";
    }
    TVeEditCore::SetLongStepDoor(nullptr);
    e.Run(ecUndo);
    EXPECT_EQ(entered, 1) << "no door: the step runs at once";
    EXPECT_EQ(e.edit.Text(), QStringLiteral("\ta\r\n\tb\r\n\tc"));
}

// A line's range: the braces opened so far; it counts the lines it colours.
class CountingBraces : public TWholeLineHighlighter
{
public:
    mutable int scanned = 0;

protected:
    TVeRange RangeAfter(TVeRange before, const QString &text) const override
    {
        ++scanned;
        return before + TVeRange(text.count(u'{')) - TVeRange(text.count(u'}'));
    }
};

// A block indent of a long text with the view at its end, and its undo and
// redo, colour at once only what is near the view: the lines far above it
// follow in idle time, and then every line has the colours of a full scan.
TEST(EditCommandsTable, BlockIndentOfALongTextLeavesTheFarColoursToIdleTime)
{
    constexpr int kLines = 200000;
    constexpr int kNearTheView = 10000; // far above the lines near the view, far below the text
    QStringList lines;
    for (int k = 0; k < kLines; ++k)
        lines << (k % 50 == 0 ? QStringLiteral("if (a%1) {") : k % 50 == 49 ? QStringLiteral("}")
                                                                            : QStringLiteral("f(%1);"))
                     .arg(k);
    CountingBraces highlighter;
    TVeNullEditView view;
    TVeEditCore edit;
    edit.SetView(&view);
    edit.SetCharExtent(8, 16);
    edit.SetClientSize(2 + 80 * 8, 40 * 16);
    edit.SizeOrFontChanged(false);
    edit.SetEditHighlighter(&highlighter);
    edit.SetText(lines.join(u'\n'));
    edit.EnsureRangesScanned(INT_MAX);
    ASSERT_TRUE(edit.LongText(kLines));
    edit.CommandProcessor(ecSelectAll, QChar());
    edit.EnsureCursorPosVisible();
    ASSERT_GT(edit.TopLine(), kLines - 100);
    const auto ranges = [&](const QString &text) {
        CountingBraces fresh;
        TVeEditCore full;
        full.SetEditHighlighter(&fresh);
        full.SetText(text);
        full.EnsureRangesScanned(INT_MAX);
        std::vector<TVeRange> all;
        for (int i = 0; i < full.Lines()->GetCount(); ++i)
            all.push_back(full.Lines()->GetRange(i));
        return all;
    };
    for (const TVeEditorCommand command : {ecBlockIndent, ecUndo, ecRedo}) {
        SCOPED_TRACE(command == ecBlockIndent ? "indent" : command == ecUndo ? "undo" : "redo");
        highlighter.scanned = 0;
        edit.CommandProcessor(command, QChar());
        EXPECT_LT(highlighter.scanned, kNearTheView);
        EXPECT_TRUE(edit.RangesPending());
        while (edit.ScanRangesSlice(50)) {
        }
        std::vector<TVeRange> now;
        for (int i = 0; i < edit.Lines()->GetCount(); ++i)
            now.push_back(edit.Lines()->GetRange(i));
        EXPECT_TRUE(now == ranges(edit.Text())) << "other colours than a full scan's";
    }
    EXPECT_NE(edit.Lines()->Get(1), lines[1]);
}

// Under a save's pulse (the window serving paints while long work runs), a
// block indent of many lines beats while it makes its lines: what a paint
// reads meanwhile is the text as it was, a change asked meanwhile is refused,
// and the step, its undo and its redo give the same bytes as without a pulse.
TEST(EditCommandsTable, BlockIndentBeatsUnderAPulseWithTheTextHeld)
{
    QString text;
    for (int k = 0; k < 100000; ++k)
        text += (k % 9 == 0 ? QStringLiteral("\u00e9t\u00e9 %1  \r\n") : QStringLiteral("  line %1\r\n")).arg(k);
    const int watched[] = {0, 1, 2, 50000, 99999};
    QStringList shown; // the watched lines before each step
    const auto run = [&](TVeEditCore &edit) {
        edit.SetOptions(VE_DEFAULT_OPTIONS | eoTrimTrailingSpaces);
        edit.SetText(text);
        edit.CommandProcessor(ecSelectAll, QChar());
        std::vector<QString> states;
        for (const TVeEditorCommand command : {ecBlockIndent, ecUndo, ecRedo, ecBlockUnindent, ecUndo}) {
            shown.clear();
            for (const int line : watched)
                shown << edit.Lines()->Get(line);
            edit.CommandProcessor(command, QChar());
            states.push_back(edit.Text());
        }
        return states;
    };
    TVeEditCore plain;
    const std::vector<QString> expected = run(plain);
    ASSERT_EQ(expected[1], text);

    TVeEditCore edit;
    int beats = 0, refused = 0, stale = 0;
    const TVeSavePulse pulse(
        [&] {
            ++beats;
            // A paint of the first rows and of rows far down sees them as
            // they stood before the step.
            TVeEditStringList &lines = *edit.Lines();
            for (qsizetype k = 0; k < shown.size(); ++k)
                stale += lines.GetView(watched[k]) == shown[k] ? 0 : 1;
            try {
                lines.Put(0, QStringLiteral("typed"));
            } catch (const EVeTextFrozen &) {
                ++refused;
            }
        },
        std::chrono::milliseconds(0));
    EXPECT_EQ(run(edit), expected);
    EXPECT_GE(beats, 5 * 10); // each step beats every few thousand lines
    EXPECT_EQ(refused, beats);
    EXPECT_EQ(stale, 0);
}

TEST(EditCommandsTable, CaseCommands)
{
    struct Case {
        const char *text;
        TBufferCoord caret;
        TVeEditorCommand command;
        const char *result;
        int caretX;
    };
    const Case cases[] = {
        {"hELLO", {3, 1}, ecTitleCase, "Hello", 3},
        {"aBc", {1, 1}, ecToggleCase, "AbC", 1},
        {"x abc", {1, 1}, ecUpperCase, "X abc", 1},
        {"abc", {2, 1}, ecUpperCaseBlock, "aBc", 3},
        {"abc", {2, 1}, ecLowerCase, "abc", 2},
    };
    for (const Case &c : cases) {
        Editor e(QString::fromLatin1(c.text));
        e.edit.SetCaretXY(c.caret);
        e.Run(c.command);
        EXPECT_EQ(e.edit.Text(), QString::fromLatin1(c.result)) << c.text;
        EXPECT_EQ(e.edit.CaretX(), c.caretX) << c.text;
    }
    // A block command on a selection keeps the selection; undo is one step.
    Editor e(QStringLiteral("one two"));
    e.edit.SetCaretAndSelection({8, 1}, {5, 1}, {8, 1});
    e.Run(ecUpperCaseBlock);
    EXPECT_EQ(e.edit.Text(), QStringLiteral("one TWO"));
    EXPECT_EQ(e.edit.GetSelText(), QStringLiteral("TWO"));
    e.edit.Undo();
    EXPECT_EQ(e.edit.Text(), QStringLiteral("one two"));
    EXPECT_EQ(e.edit.GetSelText(), QStringLiteral("two"));
}

// Tokens: a quoted string is one token of the string attribute, every other
// character one token of the plain attribute.
class QuoteHighlighter : public TVeEditHighlighter
{
public:
    void ResetRange() override {}
    void SetRange(TVeRange) override {}
    TVeRange GetRange() const override { return 0; }
    void SetLine(const QString &text, int) override
    {
        line = text;
        run = 0;
        Next();
    }
    bool GetEol() const override { return pos >= line.size(); }
    void Next() override
    {
        pos = run;
        if (pos >= line.size())
            return;
        if (line[pos] == u'"') {
            const qsizetype close = line.indexOf(u'"', pos + 1);
            run = close < 0 ? line.size() : close + 1;
        } else {
            run = pos + 1;
        }
    }
    void NextToEol() override { pos = run = line.size(); }
    int GetTokenPos() const override { return int(pos); }
    int GetTokenLen() const override { return int(run - pos); }
    QString GetToken() const override { return line.mid(pos, run - pos); }
    int GetTokenKind() const override { return line[pos] == u'"' ? 1 : 0; }
    TVeHighlighterAttributes *GetTokenAttribute() const override { return GetTokenKind() ? stringAttr : plainAttr; }
    TVeHighlighterAttributes *GetDefaultAttribute(int index) const override
    {
        return index == 3 ? stringAttr : nullptr;
    }
    bool IsIdentChar(QChar c) const override { return c.isLetterOrNumber() || c == u'_'; }
    bool IsWhiteChar(QChar c) const override { return c.isSpace(); }
    bool IsWordBreakChar(QChar c) const override { return !IsIdentChar(c); }

    QString line;
    qsizetype pos = 0;
    qsizetype run = 0;
    TVeHighlighterAttributes *stringAttr = reinterpret_cast<TVeHighlighterAttributes *>(0x10);
    TVeHighlighterAttributes *plainAttr = reinterpret_cast<TVeHighlighterAttributes *>(0x20);
};

TEST(EditCommandsTable, MatchingBrackets)
{
    Editor e(QStringLiteral("f(a(b))\r\nx[<y>]\r\n{ \"}\" }"));
    struct Case {
        TBufferCoord from;
        TBufferCoord to;
    };
    const Case cases[] = {
        {{2, 1}, {7, 1}}, {{7, 1}, {2, 1}}, {{4, 1}, {6, 1}}, {{3, 2}, {5, 2}}, {{6, 2}, {2, 2}},
        {{1, 1}, {0, 0}}, {{20, 1}, {0, 0}}, {{1, 3}, {4, 3}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(e.edit.GetMatchingBracketEx(c.from), c.to) << c.from.Char << "," << c.from.Line;
    // With a highlighter the brace inside the string does not count.
    QuoteHighlighter highlighter;
    e.edit.SetEditHighlighter(&highlighter);
    EXPECT_EQ(e.edit.GetMatchingBracketEx({1, 3}), (TBufferCoord{7, 3}));
    e.edit.SetCaretXY({1, 1});
    e.Run(ecMatchBracket);
    EXPECT_EQ(e.edit.CaretXY(), (TBufferCoord{1, 1})); // not on a bracket: stays
    e.edit.SetCaretXY({2, 2});
    e.Run(ecMatchBracket);
    EXPECT_EQ(e.edit.CaretXY(), (TBufferCoord{6, 2}));
    e.edit.SetEditHighlighter(nullptr);
}

TEST(EditCommandsTable, ColumnAndLineCopyAndPaste)
{
    // A column of columns 2 to 4 over lines of 3, 1 and 6 letters.
    Editor e(QStringLiteral("abc\r\nd\r\nefghij"));
    e.edit.SetSelectionMode(smColumn);
    e.edit.SetCaretAndSelection({4, 3}, {2, 1}, {4, 3});
    e.Run(ecCopy);
    EXPECT_EQ(e.clipboard.text, QStringLiteral("bc\r\n  \r\nfg"));
    EXPECT_EQ(TVeEditCore::BlockDataMode(e.clipboard.block, smNormal), smColumn);
    e.edit.SetOptions(e.edit.Options() | eoTrimTrailingSpaces);
    e.Run(ecCopy);
    EXPECT_EQ(e.clipboard.text, QStringLiteral("bc\r\n  \r\nfg")); // a copy keeps the filling
    e.Run(ecCut);
    EXPECT_EQ(e.clipboard.text, QStringLiteral("bc\r\n\r\nfg")); // a cut does not
    EXPECT_EQ(e.edit.Text(), QStringLiteral("a\r\nd\r\nehij"));

    // A three-row column block at column 5 of a one-line buffer.
    Editor p(QStringLiteral("abcdefg"));
    p.clipboard.SetText(QStringLiteral("X\r\nY\r\nZ"), TVeEditCore::MakeBlockData(smColumn, QStringLiteral("X")));
    p.edit.SetCaretXY({5, 1});
    p.Run(ecPaste);
    EXPECT_EQ(p.edit.Text(), QStringLiteral("abcdXefg\r\n    Y\r\n    Z"));
    p.edit.Undo();
    EXPECT_EQ(p.edit.Text(), QStringLiteral("abcdefg"));

    // Line mode: the middle line copies with its break, the last without.
    Editor l(QStringLiteral("one\r\ntwo\r\nthree"));
    l.edit.SetSelectionMode(smLine);
    l.edit.SetCaretAndSelection({2, 2}, {2, 2}, {3, 2});
    l.Run(ecCopy);
    EXPECT_EQ(l.clipboard.text, QStringLiteral("two\r\n"));
    l.edit.SetCaretAndSelection({2, 3}, {1, 3}, {3, 3});
    l.Run(ecCopy);
    EXPECT_EQ(l.clipboard.text, QStringLiteral("three"));
    // Pasting whole lines at column 3 of line 2 puts them before it; a block
    // without its final break still ends in one.
    l.edit.SetSelectionMode(smNormal);
    l.edit.SetCaretXY({3, 2});
    l.Run(ecPaste);
    EXPECT_EQ(l.edit.Text(), QStringLiteral("one\r\nthree\r\ntwo\r\nthree"));
    EXPECT_EQ(l.edit.CaretXY(), (TBufferCoord{1, 3}));
    l.edit.Undo();
    EXPECT_EQ(l.edit.Text(), QStringLiteral("one\r\ntwo\r\nthree"));
    // Text without the block format pastes in the selection mode.
    l.clipboard.SetText(QStringLiteral("X\r\nY"), QByteArray());
    l.edit.SetCaretXY({2, 1});
    l.Run(ecPaste);
    EXPECT_EQ(l.edit.Text(), QStringLiteral("oX\r\nYne\r\ntwo\r\nthree"));
}

TEST(EditCommandsTable, BackspaceDeleteAndJoins)
{
    struct Case {
        const char *text;
        TVeEditorOptions options;
        TBufferCoord caret;
        TVeEditorCommand command;
        const char *result;
        TBufferCoord after;
    };
    const TVeEditorOptions smart = VE_DEFAULT_OPTIONS | eoSmartTabDelete | eoAutoIndent;
    const TVeEditorOptions stops = (VE_DEFAULT_OPTIONS | eoAutoIndent) & ~eoSmartTabDelete;
    // Backspace counts every leading blank, whether or not Return indents.
    const TVeEditorOptions smartUnindented = (VE_DEFAULT_OPTIONS | eoSmartTabDelete) & ~eoAutoIndent;
    const TVeEditorOptions stopsUnindented = VE_DEFAULT_OPTIONS & ~(eoAutoIndent | eoSmartTabDelete);
    const Case cases[] = {
        {"x\r\n  y\r\n    z", smart, {5, 3}, ecDeleteLastChar, "x\r\n  y\r\n  z", {3, 3}},
        {"        z", stops, {9, 1}, ecDeleteLastChar, "    z", {5, 1}},
        {"x\r\n  y\r\n    z", smartUnindented, {5, 3}, ecDeleteLastChar, "x\r\n  y\r\n  z", {3, 3}},
        {"    if (b) {\r\n        x();", smartUnindented, {9, 2}, ecDeleteLastChar, "    if (b) {\r\n    x();",
         {5, 2}},
        {"\tif (b) {\r\n\t\tx();", smartUnindented, {3, 2}, ecDeleteLastChar, "\tif (b) {\r\n\tx();", {2, 2}},
        {"        z", stopsUnindented, {9, 1}, ecDeleteLastChar, "    z", {5, 1}},
        // Inside the leading blanks only one goes.
        {"    if (b) {\r\n        x();", smartUnindented, {7, 2}, ecDeleteLastChar,
         "    if (b) {\r\n       x();", {6, 2}},
        {"ab\r\ncd", smart, {1, 2}, ecDeleteLastChar, "abcd", {3, 1}},
        {"abcde\r\nfg", smart, {10, 1}, ecDeleteChar, "abcde    fg", {10, 1}},
        {"ab", smart, {3, 1}, ecDeleteChar, "ab", {3, 1}},
        {"a\U0001F600b", smart, {4, 1}, ecDeleteLastChar, "ab", {2, 1}},
        {"a\U0001F600b", smart, {2, 1}, ecDeleteChar, "ab", {2, 1}},
        {"ab cd\r\nef", smart, {1, 1}, ecDeleteWord, "cd\r\nef", {1, 1}},
        {"ab\r\nef", smart, {9, 2}, ecDeleteWord, "ab\r\nef", {9, 2}},
        {"ab cd", smart, {6, 1}, ecDeleteLastWord, "ab ", {4, 1}},
        {"ab cd", smart, {3, 1}, ecDeleteEOL, "ab", {3, 1}},
        {"ab cd", smart, {3, 1}, ecDeleteBOL, " cd", {1, 1}},
    };
    for (const Case &c : cases) {
        Editor e(QString::fromUtf8(c.text), c.options);
        e.edit.SetCaretXY(c.caret);
        e.Run(c.command);
        EXPECT_EQ(e.edit.Text(), QString::fromUtf8(c.result)) << c.text << " " << c.command;
        EXPECT_EQ(e.edit.CaretXY(), c.after) << c.text << " " << c.command;
        if (e.edit.CanUndo()) {
            e.edit.Undo();
            EXPECT_EQ(e.edit.Text(), QString::fromUtf8(c.text)) << c.text << " " << c.command;
        }
    }
    // The joins record a line break as the deleted text.
    Editor j(QStringLiteral("ab\r\ncd"));
    j.edit.SetCaretXY({1, 2});
    j.Run(ecDeleteLastChar);
    EXPECT_EQ(j.edit.UndoList()->PeekItem()->Text, QStringLiteral("\r\n"));
    // A Backspace that only moves the caret changes nothing.
    Editor m(QStringLiteral("ab"), smart);
    m.edit.SetCaretXY({9, 1});
    m.Run(ecDeleteLastChar);
    EXPECT_EQ(m.edit.CaretX(), 3);
    EXPECT_FALSE(m.edit.Modified());
    EXPECT_FALSE(m.edit.CanUndo());
}

TEST(EditCommandsTable, LineBreaksAndTypedIndentation)
{
    const TVeEditorOptions options = VE_DEFAULT_OPTIONS | eoAutoIndent | eoTabsToSpaces;
    // Enter at the end of an indented line types the indentation; one undo
    // takes both back, redo is the same split without typing again.
    Editor e(QStringLiteral("    foo"), options);
    e.edit.SetCaretXY({8, 1});
    e.Run(ecLineBreak);
    EXPECT_EQ(e.edit.Text(), QStringLiteral("    foo\r\n    "));
    EXPECT_EQ(e.edit.CaretXY(), (TBufferCoord{5, 2}));
    e.edit.Undo();
    EXPECT_EQ(e.edit.Text(), QStringLiteral("    foo"));
    e.edit.Redo();
    EXPECT_EQ(e.edit.Text(), QStringLiteral("    foo\r\n    "));

    // Splitting before the second word keeps the indentation on both lines.
    Editor s(QStringLiteral("    bar baz"), options);
    s.edit.SetCaretXY({9, 1});
    s.Run(ecLineBreak);
    EXPECT_EQ(s.edit.Text(), QStringLiteral("    bar \r\n    baz"));
    EXPECT_EQ(s.edit.CaretXY(), (TBufferCoord{5, 2}));
    s.edit.Undo();
    EXPECT_EQ(s.edit.Text(), QStringLiteral("    bar baz"));
    s.edit.Redo();
    s.edit.Undo();
    EXPECT_EQ(s.edit.Text(), QStringLiteral("    bar baz"));

    // "barbaz" split and put back stays "barbaz".
    Editor b(QStringLiteral("barbaz"), options);
    b.edit.SetCaretXY({4, 1});
    b.Run(ecLineBreak);
    b.edit.Undo();
    b.edit.Redo();
    b.edit.Undo();
    EXPECT_EQ(b.edit.Text(), QStringLiteral("barbaz"));

    // The indentation is taken as it stands, whatever Tab would type there:
    // smart tabs align Tab to the words of the line above.
    struct Indent {
        const char16_t *line;
        TVeEditorOptions on, off;
        const char16_t *after;
        int caretX;
    };
    const Indent indents[] = {
        {u"\t\tfoo", eoSmartTabs | eoAutoIndent, eoTabsToSpaces | eoTrimTrailingSpaces, u"\t\tfoo\r\n\t\t", 3},
        {u"  \tfoo", eoSmartTabs | eoAutoIndent, eoTabsToSpaces | eoTrimTrailingSpaces, u"  \tfoo\r\n\t  ", 4},
        {u"\t\tfoo", eoAutoIndent | eoTabsToSpaces, eoTrimTrailingSpaces, u"\t\tfoo\r\n        ", 9},
        {u"   foo", eoAutoIndent | eoTrimTrailingSpaces, 0, u"   foo\r\n", 4},
        {u"   foo", 0, eoAutoIndent | eoTrimTrailingSpaces, u"   foo\r\n", 1},
    };
    for (const Indent &c : indents) {
        Editor i(QString::fromUtf16(c.line), (options | c.on) & ~c.off);
        i.edit.SetCaretXY({int(QStringView(c.line).size()) + 1, 1});
        i.Run(ecLineBreak);
        EXPECT_EQ(i.edit.Text(), QString::fromUtf16(c.after)) << QString::fromUtf16(c.after).toStdString();
        EXPECT_EQ(i.edit.CaretXY(), (TBufferCoord{c.caretX, 2}));
        i.edit.Undo();
        EXPECT_EQ(i.edit.Text(), QString::fromUtf16(c.line));
        i.edit.Redo();
        EXPECT_EQ(i.edit.Text(), QString::fromUtf16(c.after));
    }

    // Enter on an empty line: from a caret past its end (where a trimmed
    // blank line leaves it) the new line is indented to the caret; from its
    // start, as the nearest line above that has text; without auto-indent
    // not at all.
    struct Empty {
        const char *name;
        TBufferCoord caret;
        TVeEditorOptions on, off;
        int caretX;
    };
    const Empty empties[] = {
        {"caret past the end", {9, 2}, eoAutoIndent | eoTrimTrailingSpaces, 0, 9},
        {"caret past the end, untrimmed", {9, 2}, eoAutoIndent, eoTrimTrailingSpaces, 9},
        {"caret at the start", {1, 2}, eoAutoIndent | eoTrimTrailingSpaces, 0, 5},
        {"caret past the end without auto-indent", {9, 2}, eoTrimTrailingSpaces, eoAutoIndent, 1},
    };
    for (const Empty &c : empties) {
        SCOPED_TRACE(c.name);
        const QString text = QStringLiteral("    if (a) {\r\n\r\n    }");
        Editor i(text, (options | c.on) & ~c.off);
        i.edit.SetCaretXY(c.caret);
        ASSERT_EQ(i.edit.CaretXY(), c.caret);
        i.Run(ecLineBreak);
        EXPECT_EQ(i.edit.Text(), QStringLiteral("    if (a) {\r\n\r\n\r\n    }"));
        EXPECT_EQ(i.edit.CaretXY(), (TBufferCoord{c.caretX, 3}));
        i.edit.Undo();
        EXPECT_EQ(i.edit.Text(), text);
    }

    // Typing at column 8 of an empty line with tabs: a tab, three spaces.
    Editor t(QStringLiteral(""), VE_DEFAULT_OPTIONS & ~eoTabsToSpaces);
    t.edit.SetCaretXY({8, 1});
    t.Run(ecChar, u'x');
    EXPECT_EQ(t.edit.Text(), QStringLiteral("\t   x"));
    EXPECT_EQ(t.edit.CaretX(), 6);
    t.edit.Undo();
    EXPECT_EQ(t.edit.Text(), QString());
    EXPECT_EQ(t.edit.CaretX(), 8);
}

TEST(EditCommandsTable, BookmarksSelectionsAndWords)
{
    // Deleting line 1 keeps its bookmark on line 1.
    Editor d(QStringLiteral("a\r\nb\r\nc"));
    d.edit.SetBookMark(1, 1, 1);
    d.edit.SetBookMark(2, 1, 3);
    d.Run(ecDeleteLine);
    EXPECT_EQ(d.edit.BookMark(1)->Line(), 1);
    EXPECT_EQ(d.edit.BookMark(2)->Line(), 2);

    // The word at the cursor leaves the selection alone.
    Editor w(QStringLiteral("foo_bar(x) y"));
    w.edit.SetCaretAndSelection({3, 1}, {12, 1}, {3, 1});
    EXPECT_EQ(w.edit.WordAtCursor(), QStringLiteral("foo_bar"));
    EXPECT_EQ(w.edit.RawBlockBegin(), (TBufferCoord{12, 1}));
    EXPECT_EQ(w.edit.RawBlockEnd(), (TBufferCoord{3, 1}));
    EXPECT_EQ(w.edit.WordEndEx({1, 1}), (TBufferCoord{8, 1}));
    EXPECT_EQ(w.edit.NextWordPosEx({8, 1}), (TBufferCoord{9, 1}));
    EXPECT_EQ(w.edit.PrevWordPosEx({9, 1}), (TBufferCoord{1, 1}));

    Editor i(QStringLiteral("ab\r\nc"));
    EXPECT_EQ(i.edit.RowColToCharIndex({2, 2}), 5);
    EXPECT_EQ(i.edit.CharIndexToRowCol(5), (TBufferCoord{2, 2}));
    EXPECT_EQ(i.edit.RowColToCharIndex({1, 3}), 4);
    i.edit.SetSelStart(1);
    i.edit.SetSelLength(3);
    EXPECT_EQ(i.edit.GetSelText(), QStringLiteral("b\r\n"));

    // An input-method text carries its length: a U+0000 in it is text.
    Editor n{QString()};
    n.edit.CommandProcessor(ecImeStr, QChar(), QString::fromUtf16(u"a\0b", 3));
    EXPECT_EQ(n.edit.Text().size(), 3);
    n.edit.CommandProcessor(ecImeStr, QChar(), TBufferCoord{1, 1}); // the wrong payload is ignored
    EXPECT_EQ(n.edit.Text().size(), 3);
    // Caret moves step over a surrogate pair.
    Editor s(QString::fromUtf8("a\U0001F600b"));
    s.edit.SetCaretXY({2, 1});
    s.Run(ecRight);
    EXPECT_EQ(s.edit.CaretX(), 4);
    s.Run(ecLeft);
    EXPECT_EQ(s.edit.CaretX(), 2);
}

} // namespace

TEST(EditCommandsTable, TrimmedBlanksComeBackOnUndoAndGoAgainOnRedo)
{
    struct Case {
        const char *name;
        QString start;
        TBufferCoord caret;
        TVeEditorOptions off;
        std::function<void(Editor &)> edit;
        QString after;
        TBufferCoord caretAfter;
        TBufferCoord caretRedo{};
    };
    auto run = [](TVeEditorCommand command, QChar c = QChar()) {
        return [command, c](Editor &e) { e.Run(command, c); };
    };
    const Case cases[] = {
        {"Enter between blanks and text", QStringLiteral("abc   xyz"), {7, 1}, 0, run(ecLineBreak),
         QStringLiteral("abc\r\nxyz"), {1, 2}},
        {"Enter after blanks at the end", QStringLiteral("abc   "), {7, 1}, 0, run(ecLineBreak),
         QStringLiteral("abc   \r\n"), {1, 2}},
        {"Enter splitting tabs", QStringLiteral("\tab\t\tcd\t"), {5, 1}, eoTabsToSpaces, run(ecLineBreak),
         QStringLiteral("\tab\r\n\t\tcd"), {2, 2}},
        {"auto-indent left blank", QStringLiteral("    abc"), {8, 1}, 0, run(ecLineBreak),
         QStringLiteral("    abc\r\n"), {5, 2}},
        // The indentation is trimmed away: the caret stands where it would end,
        // and redo (the same break again) puts it there too.
        {"tab auto-indent left blank", QStringLiteral("\t\tabc"), {6, 1}, eoTabsToSpaces | eoSmartTabs,
         run(ecLineBreak), QStringLiteral("\t\tabc\r\n"), {9, 2}},
        {"Backspace leaves a tab-indented blank line", QStringLiteral("\t\tx\r\nz"), {4, 1}, 0,
         run(ecDeleteLastChar), QStringLiteral("\r\nz"), {9, 1}},
        {"space typed on a tab-indented blank line", QStringLiteral("\t\t"), {3, 1}, eoTabsToSpaces,
         run(ecChar, u' '), QStringLiteral(""), {10, 1}},
        {"typing cuts blanks already there", QStringLiteral("a b\t"), {2, 1}, 0, run(ecChar, u'-'),
         QStringLiteral("a- b"), {3, 1}},
        {"Delete joins a blank line", QStringLiteral("ab \r\n\t\r\ncd"), {4, 1}, 0, run(ecDeleteChar),
         QStringLiteral("ab\r\ncd"), {4, 1}},
        {"paste of a text ending in blanks", QStringLiteral("ab"), {3, 1}, 0,
         [](Editor &e) {
             e.clipboard.SetText(QStringLiteral("x \t"), QByteArray());
             e.Run(ecPaste);
         },
         QStringLiteral("abx"), {9, 1}},
        {"selection replaced by a blank", QStringLiteral("one \r\ntwo"), {4, 2}, 0,
         [](Editor &e) {
             e.edit.SetCaretAndSelection({4, 2}, {3, 1}, {4, 2});
             e.Run(ecChar, u' ');
         },
         QStringLiteral("on"), {4, 1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Editor e(c.start, (VE_DEFAULT_OPTIONS & ~c.off) | eoTrimTrailingSpaces);
        e.edit.SetCaretXY(c.caret);
        c.edit(e);
        EXPECT_EQ(e.edit.Text(), c.after);
        EXPECT_EQ(e.edit.CaretXY(), c.caretAfter);
        // One step back gives every blank and tab back, the caret where it was.
        e.edit.Undo();
        EXPECT_EQ(e.edit.Text(), c.start);
        EXPECT_EQ(e.edit.CaretXY(), c.caret);
        EXPECT_FALSE(e.edit.CanUndo());
        e.edit.Redo();
        EXPECT_EQ(e.edit.Text(), c.after);
        EXPECT_EQ(e.edit.CaretXY(), c.caretRedo.Line > 0 ? c.caretRedo : c.caretAfter);
        e.edit.Undo();
        EXPECT_EQ(e.edit.Text(), c.start);
    }
}

} // namespace edit_commands_table_test
