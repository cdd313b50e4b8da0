// Every binding of the default key map, pressed as a key: the text, caret and
// selection before, and what the user sees after. A binding without a case
// here fails, so a new key cannot go in untried.
//
// Notation: "|" is the caret, "«" and "»" the ends of the selection, "\n" a
// line break; at one position the marks read «, |, ».

#include "editcore/VeEditCore.h"
#include "editcore/VeEditKeyStrokes.h"
#include "editcore/VeEditorCommand.h"
#include "editcore/VeNullEditView.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace default_keymap_test {

namespace {

// Parsed notation: text with "\r\n" breaks, the caret and the selection ends as 1-based (Char,
// Line); begin and end stay (0,0) when there is no selection.
struct Marked {
    QString text; // with "\r\n" breaks
    TBufferCoord caret{1, 1};
    TBufferCoord begin{0, 0}, end{0, 0};
    bool selected = false;
};

// Marks do not advance the column, so "a«b|»c" gives begin (2,1), caret (3,1) and end (3,1); each
// "\n" becomes "\r\n" and starts the next line at column 1.
Marked Parse(const QString &notation)
{
    Marked m;
    int line = 1, ch = 1;
    for (QChar c : notation) {
        if (c == u'|') {
            m.caret = {ch, line};
        } else if (c == u'\u00AB') {
            m.begin = {ch, line};
            m.selected = true;
        } else if (c == u'\u00BB') {
            m.end = {ch, line};
        } else if (c == u'\n') {
            m.text += QStringLiteral("\r\n");
            ++line;
            ch = 1;
        } else {
            m.text += c;
            ++ch;
        }
    }
    return m;
}

// The inverse of Parse, drawn from the editor's text, caret and selection so that a result
// compares with the expected notation as one string.
QString Show(const TVeEditCore &edit)
{
    const QStringList lines = edit.Text().split(QStringLiteral("\r\n"));
    const bool selected = edit.SelAvail();
    const TBufferCoord caret = edit.CaretXY(), begin = edit.BlockBegin(), end = edit.BlockEnd();
    QString out;
    for (int l = 1; l <= lines.size(); ++l) {
        const QString &text = lines[l - 1];
        // Marks past the line end (the caret may stand there) are shown with
        // blanks up to them.
        int last = int(text.size()) + 1;
        // Any mark on this line can push the drawn width past the text; for caret (5,1) on "ab"
        // the output is "ab  |".
        for (TBufferCoord p : {caret, begin, end})
            if (p.Line == l)
                last = std::max(last, p.Char);
        for (int c = 1; c <= last; ++c) {
            const TBufferCoord here{c, l};
            // Selection marks appear only while SelAvail, and at one position they come in the
            // order «, |, ».
            if (selected && begin == here)
                out += u'\u00AB';
            if (caret == here)
                out += u'|';
            if (selected && end == here)
                out += u'\u00BB';
            if (c <= text.size())
                out += text[c - 1];
            else if (c < last)
                out += u' ';
        }
        if (l < lines.size())
            out += u'\n';
    }
    return out;
}

// n short lines "1" .. "n", the caret at the start of line `caretLine`.
QString Numbered(int n, int caretLine)
{
    // For example Numbered(3, 2) is "1\n|2\n3".
    QString s;
    for (int i = 1; i <= n; ++i) {
        if (i > 1)
            s += u'\n';
        if (i == caretLine)
            s += u'|';
        s += QString::number(i);
    }
    return s;
}

struct Fixture {
    Fixture()
    {
        edit.SetClipboard(&clipboard);
        edit.SetView(&view);
        edit.SetCharExtent(8, 16);
        edit.SetClientSize(2 + 40 * 8, 10 * 16); // 40 columns, 10 rows
        edit.SizeOrFontChanged(false);
        // Tab width 4 is what makes the tab case reach column 5 and block indent add four spaces.
        edit.SetTabWidth(4);
    }
    void Load(const QString &notation)
    {
        const Marked m = Parse(notation);
        edit.SetText(m.text);
        // Undo is cleared so loading the text is not itself undoable, which the undo case relies
        // on.
        edit.ClearUndo();
        if (m.selected) {
            // The anchor is whichever end the caret is not at, so "«ab|»c" anchors at the begin
            // mark.
            const TBufferCoord anchor = m.caret == m.begin ? m.end : m.begin;
            edit.SetCaretAndSelection(m.caret, anchor, m.caret);
        } else {
            edit.SetCaretXY(m.caret);
        }
    }
    TVeNullEditView view;
    TVeMemoryClipboard clipboard;
    TVeEditCore edit;
    QString helpWord = QStringLiteral("(none)");
};

struct KeyCase {
    const char *name;
    // An empty after skips the text comparison and leaves the check to do the testing.
    QString before;
    QString after;
    std::function<void(Fixture &)> setup = {};
    std::function<void(Fixture &)> check = {};
};

// A key as the window delivers it (KeyDown clears the key it took).
void Press(Fixture &f, TVirtualKey key, TShiftState shift) { f.edit.KeyDown(key, shift); }

// Sends ecChar straight to CommandProcessor, bypassing the key map.
void Type(Fixture &f, const QString &text)
{
    for (QChar c : text)
        f.edit.CommandProcessor(ecChar, c);
}

std::map<TVeEditorCommand, KeyCase> Cases()
{
    // Keyed by command, so every stroke bound to the same command shares one case.
    std::map<TVeEditorCommand, KeyCase> c;
    const QString page = Numbered(30, 3);
    // Caret moves.
    c[ecLeft] = {"left", "ab|c", "a|bc"};
    c[ecRight] = {"right", "a|bc\nd", "ab|c\nd"};
    c[ecUp] = {"up", "abc\nab|c", "ab|c\nabc"};
    c[ecDown] = {"down", "ab|c\nabc", "abc\nab|c"};
    c[ecWordLeft] = {"word left", "$foo = bar(1)|;", "$foo = bar(|1);"};
    c[ecWordRight] = {"word right", "|foo_bar(x) + y", "foo_bar(|x) + y"};
    c[ecSelWordLeft] = {"select word left", "one two|", "one «|two»"};
    c[ecSelWordRight] = {"select word right", "|one two", "«one |»two"};
    c[ecLineStart] = {"home", "  ab|c", "|  abc"};
    c[ecLineEnd] = {"end", "a|bc  \nx", "abc|  \nx"};
    c[ecSelLeft] = {"select left", "ab|c", "a«|b»c"};
    c[ecSelRight] = {"select right", "a|bc", "a«b|»c"};
    c[ecSelUp] = {"select up", "abc\nab|c", "ab«|c\nab»c"};
    c[ecSelDown] = {"select down", "a|bc\nabc", "a«bc\na|»bc"};
    c[ecSelLineStart] = {"select to line start", "ab|c", "«|ab»c"};
    c[ecSelLineEnd] = {"select to line end", "a|bc", "a«bc|»"};
    c[ecEditorTop] = {"editor top", "ab\nc|d", "|ab\ncd"};
    c[ecEditorBottom] = {"editor bottom", "a|b\ncd", "ab\ncd|"};
    c[ecSelEditorTop] = {"select to the top", "ab\nc|d", "«|ab\nc»d"};
    c[ecSelEditorBottom] = {"select to the bottom", "a|b\ncd", "a«b\ncd|»"};
    // 40 columns and 10 rows: a page is 10 lines.
    c[ecPageDown] = {"page down", page, Numbered(30, 13)};
    c[ecPageUp] = {"page up", Numbered(30, 23), Numbered(30, 13),
                   [](Fixture &f) { f.edit.SetTopLine(20); }};
    c[ecSelPageDown] = {"select page down", page, QString(page).replace(u'|', QStringLiteral("«")).replace(
                                                      QStringLiteral("13"), QStringLiteral("|»13"))};
    c[ecSelPageUp] = {"select page up", Numbered(30, 23),
                      QString(Numbered(30, 13)).replace(u'|', QStringLiteral("«|")).replace(
                          QStringLiteral("\n23"), QStringLiteral("\n»23")),
                      [](Fixture &f) { f.edit.SetTopLine(20); }};
    c[ecPageTop] = {"page top", Numbered(30, 15), Numbered(30, 10), [](Fixture &f) { f.edit.SetTopLine(10); }};
    c[ecPageBottom] = {"page bottom", Numbered(30, 12), Numbered(30, 19), [](Fixture &f) { f.edit.SetTopLine(10); }};
    c[ecSelPageTop] = {"select to page top", Numbered(30, 15),
                       QString(Numbered(30, 10)).replace(u'|', QStringLiteral("«|")).replace(
                           QStringLiteral("\n15"), QStringLiteral("\n»15")),
                       [](Fixture &f) { f.edit.SetTopLine(10); }};
    c[ecSelPageBottom] = {"select to page bottom", Numbered(30, 12),
                          QString(Numbered(30, 12)).replace(u'|', QStringLiteral("«")).replace(
                              QStringLiteral("\n19"), QStringLiteral("\n|»19")),
                          [](Fixture &f) { f.edit.SetTopLine(10); }};
    // Scrolling moves the view; the caret stays while it is in sight.
    c[ecScrollDown] = {"scroll down", page, page, {}, [](Fixture &f) { EXPECT_EQ(f.edit.TopLine(), 2); }};
    c[ecScrollUp] = {"scroll up", Numbered(30, 12), Numbered(30, 12), [](Fixture &f) { f.edit.SetTopLine(5); },
                     [](Fixture &f) { EXPECT_EQ(f.edit.TopLine(), 4); }};
    c[ecSelectAll] = {"select all", "a|b\ncd", "«ab\ncd|»"};
    // Modes: what the next key does shows them.
    c[ecToggleMode] = {"overwrite mode", "a|bc", "aX|c", {}, [](Fixture &f) {
                           EXPECT_FALSE(f.edit.InsertMode());
                       }};
    // Column mode is set first so that switching back to normal selection has an effect to show.
    c[ecNormalSelect] = {"normal selection", "|ab\ncd", "«ab\ncd|»",
                         [](Fixture &f) { f.edit.SetSelectionMode(smColumn); }};
    c[ecColumnSelect] = {"column selection", "|abc\ndef", "«abc\nde|»f", {},
                         [](Fixture &f) { EXPECT_EQ(f.edit.SelText(), QStringLiteral("ab\r\nde")); }};
    // After is empty, so only SelText is checked: both whole lines with their breaks.
    c[ecLineSelect] = {"line selection", "a|b\ncd\nef", "", {}, [](Fixture &f) {
                           EXPECT_EQ(f.edit.SelText(), QStringLiteral("ab\r\ncd\r\n"));
                       }};
    // Clipboard.
    c[ecCopy] = {"copy", "«ab|»c", "«ab|»c", {}, [](Fixture &f) {
                     EXPECT_EQ(f.clipboard.text, QStringLiteral("ab"));
                 }};
    c[ecCut] = {"cut", "x«ab|»c", "x|c", {}, [](Fixture &f) { EXPECT_EQ(f.clipboard.text, QStringLiteral("ab")); }};
    c[ecPaste] = {"paste", "x|c", "xp\nq|c", [](Fixture &f) { f.clipboard.SetText(QStringLiteral("p\r\nq"), {}); }};
    // Deleting.
    c[ecDeleteChar] = {"delete", "a|bc", "a|c"};
    c[ecDeleteLastChar] = {"backspace", "ab|c\nd", "a|c\nd"};
    c[ecDeleteLastWord] = {"delete last word", "foo bar|", "foo |"};
    c[ecDeleteWord] = {"delete word", "|foo bar", "|bar"};
    c[ecDeleteLine] = {"delete line", "ab\nc|d\nef", "ab\n|ef"};
    c[ecDeleteEOL] = {"delete to line end", "ab|cd\nef", "ab|\nef"};
    // Undo and redo: the typed word goes and comes back.
    c[ecUndo] = {"undo", "a|b", "a|b", [](Fixture &f) { Type(f, QStringLiteral("xy")); }};
    c[ecRedo] = {"redo", "a|b", "axy|b", [](Fixture &f) {
                     Type(f, QStringLiteral("xy"));
                     f.edit.Undo();
                 }};
    // Line breaks keep the indent.
    c[ecLineBreak] = {"line break", "  ab|cd", "  ab\n  |cd"};
    c[ecInsertLine] = {"insert line", "  ab|cd", "  ab|\n  cd"};
    c[ecTab] = {"tab", "ab|c", "ab  |c"};
    c[ecShiftTab] = {"shift tab", "        |x", "    |x"};
    c[ecBlockIndent] = {"block indent", "«ab\ncd|»", "    «ab\n    cd|»"}; // the selection moves with the text
    c[ecBlockUnindent] = {"block unindent", "«  ab\n  cd|»", "«ab\ncd|»"};
    c[ecMatchBracket] = {"match bracket", "|(a[b])", "(a[b]|)"};
    c[ecContextHelp] = {"context help", "foo ba|r baz", "foo ba|r baz",
                        [](Fixture &f) {
                            f.edit.OnContextHelp = [&f](TVeEditCore *, const QString &word) { f.helpWord = word; };
                        },
                        [](Fixture &f) { EXPECT_EQ(f.helpWord, QStringLiteral("bar")); }};
    // Bookmarks: Ctrl+Shift+digit sets one where the caret is, Ctrl+digit goes there.
    for (int n = 0; n < 10; ++n) {
        c[ecSetMarker0 + n] = {"set bookmark", "ab\nc|d", "ab\nc|d", {}, [n](Fixture &f) {
                                   int x = 0, y = 0;
                                   EXPECT_TRUE(f.edit.GetBookMark(n, x, y)) << n;
                                   EXPECT_EQ(y, 2) << n;
                               }};
        c[ecGotoMarker0 + n] = {"go to bookmark", "a|b\ncd\nef", "ab\ncd\ne|f",
                                [n](Fixture &f) { f.edit.SetBookMark(n, 2, 3); }};
    }
    return c;
}

TEST(DefaultKeyMap, EveryBindingDoesWhatItsKeySays)
{
    const std::map<TVeEditorCommand, KeyCase> cases = Cases();
    Fixture probe;
    const TVeEditKeyStrokes &keys = *probe.edit.Keystrokes();
    ASSERT_GT(keys.Count(), 0);
    // Each stroke is pressed in a fresh fixture, so cases cannot affect each other.
    for (int i = 0; i < keys.Count(); ++i) {
        const TVeEditKeyStroke &stroke = *keys.Items(i);
        const QString what = EditorCommandToCodeString(stroke.Command()) + QStringLiteral(" on ") +
                             ShortCutToText(stroke.GetShortCut());
        const auto found = cases.find(stroke.Command());
        if (found == cases.end()) {
            ADD_FAILURE() << "no case for " << what.toStdString();
            continue;
        }
        const KeyCase &k = found->second;
        Fixture f;
        f.Load(k.before);
        if (k.setup)
            k.setup(f);
        Press(f, stroke.Key(), stroke.Shift());
        // The mode commands show nothing by themselves, so follow-up keys make their effect
        // visible: an X after the mode toggle, and Shift moves after a selection mode.
        if (stroke.Command() == ecToggleMode)
            Type(f, QStringLiteral("X"));
        if (stroke.Command() == ecNormalSelect || stroke.Command() == ecColumnSelect) {
            Press(f, VK_RIGHT, ssShift);
            Press(f, VK_RIGHT, ssShift);
            Press(f, VK_DOWN, ssShift);
        }
        if (stroke.Command() == ecLineSelect)
            Press(f, VK_DOWN, ssShift);
        // An empty after skips the comparison and leaves the check to verify the result.
        if (!k.after.isEmpty()) {
            EXPECT_EQ(Show(f.edit).toStdString(), k.after.toStdString()) << k.name << " (" << what.toStdString() << ")";
        }
        if (k.check)
            k.check(f);
    }
}

} // namespace

} // namespace default_keymap_test
