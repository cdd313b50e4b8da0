// The search-and-replace walk against an editor stand-in over the real line
// buffer, with both engines.

#include "text/VeEditRegexSearch.h"
#include "text/VeEditSearch.h"
#include "text/VeEditStringList.h"
#include "text/VeError.h"
#include "editcore/VeSearchReplace.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace search_replace_test {

namespace {

// Runs VeSearchReplace's find-and-replace walk against FakeEditor, a TVeSearchReplaceTarget that
// keeps its text in a real TVeEditStringList and records what the walk does: every match it
// selects, every prompt it raises, and one text snapshot per undo step. Each test passes either
// the plain TVeEditSearch or the regex TVeEditRegexSearch engine, then checks the returned count,
// the text, the recorded matches and the prompts. ExpectClosed checks that every paint lock, undo
// block and transient operation opened was closed again, including when the walk throws.
// Subclasses change SetSelTextExternal or ContinueWalk so that replacements move text or the walk
// is told to stop. Coordinates are 1-based, Char before Line.
class FakeEditor : public TVeSearchReplaceTarget
{
public:
    explicit FakeEditor(const QString &text) { lines.SetTextStr(text); }

    int LineCount() const override { return lines.Count(); }
    QString LineText(int line) const override
    {
        // Lines are 1-based here but 0-based in the list; a line outside 1..Count gives an empty
        // string rather than touching the list.
        return line >= 1 && line <= lines.Count() ? lines.Get(line - 1) : QString();
    }
    bool SelAvail() const override { return anchor != blockEnd; }
    // The selection may run either way; e.g. anchor (5,2) and blockEnd (1,2) give begin (1,2) and
    // end (5,2).
    TBufferCoord BlockBegin() const override { return Less(blockEnd, anchor) ? blockEnd : anchor; }
    TBufferCoord BlockEnd() const override { return Less(blockEnd, anchor) ? anchor : blockEnd; }
    TVeSelectionMode ActiveSelectionMode() const override { return mode; }
    TBufferCoord CaretXY() const override { return caret; }
    void SetCaretXY(TBufferCoord value) override { caret = value; }
    void SetBlockEnd(TBufferCoord value) override { blockEnd = value; }
    // The walk selects each match through this, so found lists every match's start in the order
    // visited, including matches that are then skipped.
    void SelectFound(TBufferCoord begin, TBufferCoord end, bool caretAtBegin) override
    {
        anchor = begin;
        blockEnd = end;
        caret = caretAtBegin ? begin : end;
        found.push_back(begin);
    }
    // Replaces a one-line selection, splitting the new text at every kind of break. E.g. line "ab
    // ab", selection (1,1)-(3,1), text "x\ny": head "", tail " ab", the line becomes "x", "y ab"
    // is inserted after it, and caret and selection collapse to (2,2).
    void SetSelTextExternal(const QString &text) override
    {
        EXPECT_EQ(anchor.Line, blockEnd.Line);
        // A replacement made outside any undo block is its own undo step; inside a block the
        // block's snapshot already covers it.
        if (undoDepth == 0)
            undo.push_back(lines.Text());
        const TBufferCoord b = BlockBegin(), e = BlockEnd();
        const QString line = lines.Get(b.Line - 1);
        const QString head = line.left(b.Char - 1), tail = line.mid(e.Char - 1);
        const QStringList parts = text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
        lines.Put(b.Line - 1, head + parts.first());
        for (int i = 1; i < parts.size(); ++i)
            lines.Insert(b.Line - 1 + i, parts[i]);
        const int last = b.Line - 1 + int(parts.size()) - 1;
        // The caret is taken before the tail is appended, so it lands just after the inserted
        // text, not at the line's end.
        caret = BufferCoord(int(lines.Get(last).size()) + 1, last + 1);
        lines.Put(last, lines.Get(last) + tail);
        anchor = blockEnd = caret;
    }
    bool HasReplaceTextHandler() const override { return bool(onReplace); }
    TVeReplaceAction DoOnReplaceText(const QString &, const QString &, int line, int column) override
    {
        // Stores column first so asked compares with TBufferCoord literals like found does.
        asked.push_back(BufferCoord(column, line));
        return onReplace(line, column);
    }
    void BeginUpdate() override { ++paintLock; }
    void EndUpdate() override { --paintLock; }
    // Only the outermost block takes a snapshot, so nested blocks still make one undo step.
    void BeginUndoBlock() override
    {
        if (undoDepth++ == 0)
            undo.push_back(lines.Text());
    }
    void EndUndoBlock() override { --undoDepth; }
    void TransientOperation(bool begins) override { transient += begins ? 1 : -1; }

    // Places the caret at the second point, as a drag from a to b would.
    void Select(TBufferCoord a, TBufferCoord b, TVeSelectionMode m = smNormal)
    {
        anchor = a;
        blockEnd = b;
        caret = b;
        mode = m;
    }
    // Restores the newest snapshot; each call undoes one step.
    void Undo()
    {
        ASSERT_FALSE(undo.empty());
        lines.SetTextStr(undo.back());
        undo.pop_back();
    }
    static bool Less(TBufferCoord a, TBufferCoord b)
    {
        return a.Line < b.Line || (a.Line == b.Line && a.Char < b.Char);
    }

    TVeEditStringList lines;
    TBufferCoord caret = BufferCoord(1, 1), anchor = BufferCoord(1, 1), blockEnd = BufferCoord(1, 1);
    TVeSelectionMode mode = smNormal;
    std::vector<TBufferCoord> found, asked;
    std::vector<QString> undo;
    // Left empty, HasReplaceTextHandler reports no handler and DoOnReplaceText is not expected to
    // be called.
    std::function<TVeReplaceAction(int line, int column)> onReplace;
    int paintLock = 0, undoDepth = 0, transient = 0;
};

// Each counter goes up on Begin and down on End, so zero means the walk balanced every pair.
void ExpectClosed(const FakeEditor &e)
{
    EXPECT_EQ(e.paintLock, 0);
    EXPECT_EQ(e.undoDepth, 0);
    EXPECT_EQ(e.transient, 0);
}

} // namespace

TEST(SearchReplace, Table)
{
    struct Case {
        const char *name;
        const char16_t *text;
        TBufferCoord caret;
        TBufferCoord selBegin, selEnd; // equal: no selection
        TVeSelectionMode mode;
        bool regex;
        const char16_t *search;
        const char16_t *replace;
        TVeSearchOptions options;
        int result;
        const char16_t *after;
        std::vector<TBufferCoord> found;
    };
    // Replace-all over the whole text, not only from the caret on.
    const TVeSearchOptions all{soReplaceAll, soEntireScope};
    const Case cases[] = {
        {"find stops at the first", u"xabab", {1, 1}, {}, {}, smNormal, false, u"ab", u"", {}, 1, u"xabab", {{2, 1}}},
        {"replace all", u"xabab", {1, 1}, {}, {}, smNormal, false, u"ab", u"c", all, 2, u"xcc", {{2, 1}, {3, 1}}},
        {"replace one", u"ab ab", {1, 1}, {}, {}, smNormal, false, u"ab", u"xyz", TVeSearchOptions{soReplace}, 1,
         u"xyz ab", {{1, 1}}},
        {"from the caret", u"ab ab\nab", {2, 1}, {}, {}, smNormal, false, u"ab", u"", {}, 1, u"ab ab\nab", {{4, 1}}},
        {"from the caret, all", u"ab ab\nab", {2, 1}, {}, {}, smNormal, false, u"AB", u"-",
         TVeSearchOptions{soReplaceAll}, 2, u"ab -\n-", {{4, 1}, {1, 2}}},
        {"backwards from mid line", u"ab ab ab", {5, 1}, {}, {}, smNormal, false, u"ab", u"",
         TVeSearchOptions{soBackwards}, 1, u"ab ab ab", {{1, 1}}},
        {"backwards all", u"ab ab\nab ab", {1, 1}, {}, {}, smNormal, false, u"ab", u"abc",
         TVeSearchOptions{soBackwards, soReplaceAll, soEntireScope}, 4, u"abc abc\nabc abc",
         {{4, 2}, {1, 2}, {4, 1}, {1, 1}}},
        {"whole word", u"abc ab (ab) _ab", {1, 1}, {}, {}, smNormal, false, u"ab", u"X",
         TVeSearchOptions{soReplaceAll, soWholeWord}, 2, u"abc X (X) _ab", {{5, 1}, {8, 1}}},
        {"match case", u"Ab aB ab", {1, 1}, {}, {}, smNormal, false, u"ab", u"X",
         TVeSearchOptions{soReplaceAll, soMatchCase}, 1, u"Ab aB X", {{7, 1}}},
        {"selected only without a selection", u"ab ab", {1, 1}, {}, {}, smNormal, false, u"ab", u"X",
         TVeSearchOptions{soReplaceAll, soSelectedOnly}, 2, u"X X", {{1, 1}, {3, 1}}},
        {"selected only", u"ab ab ab\nab ab", {1, 1}, {3, 1}, {3, 2}, smNormal, false, u"ab", u"xyz",
         TVeSearchOptions{soReplaceAll, soSelectedOnly}, 3, u"ab xyz xyz\nxyz ab", {{4, 1}, {8, 1}, {1, 2}}},
        {"selected lines", u"ab ab\nab ab\nab", {1, 1}, {3, 1}, {2, 2}, smLine, false, u"ab", u"X",
         TVeSearchOptions{soReplaceAll, soSelectedOnly}, 4, u"X X\nX X\nab", {{1, 1}, {3, 1}, {1, 2}, {3, 2}}},
        {"selected column", u"ab ab\nab ab\nab ab", {1, 1}, {4, 3}, {1, 1}, smColumn, false, u"ab", u"X",
         TVeSearchOptions{soReplaceAll, soSelectedOnly}, 3, u"X ab\nX ab\nX ab", {{1, 1}, {1, 2}, {1, 3}}},
        {"regex captures", u"a=1, b=2", {1, 1}, {}, {}, smNormal, true, u"(\\w)=(\\d)", u"$2:$1", all, 2,
         u"1:a, 2:b", {{1, 1}, {6, 1}}},
        {"regex look-behind in the line", u"xa xa", {1, 1}, {}, {}, smNormal, true, u"(?<=x)a", u"b", all, 2,
         u"xb xb", {{2, 1}, {5, 1}}},
        {"line breaks in the replacement", u"a,b,c\nd,e", {1, 1}, {}, {}, smNormal, true, u",", u"\\n", all, 3,
         u"a\nb\nc\nd\ne", {{2, 1}, {2, 2}, {2, 4}}},
        {"a replacement with its own match", u"ab ab", {1, 1}, {}, {}, smNormal, true, u"ab", u"ab\\nab", all, 2,
         u"ab\nab ab\nab", {{1, 1}, {4, 2}}},
        {"an anchor after a line break", u"   x", {1, 1}, {}, {}, smNormal, true, u"^ ", u"\\n", all, 1, u"\n  x",
         {{1, 1}}},
        {"a look-behind after a line break", u"a   b", {1, 1}, {}, {}, smNormal, true, u"(?<= ) ", u"\\n", all, 2,
         u"a \n\nb", {{3, 1}, {1, 2}}},
        {"no empty match after the final line break", u"ab\n", {1, 1}, {}, {}, smNormal, true, u"x*", u"-", all, 3,
         u"-a-b-\n", {{1, 1}, {3, 1}, {5, 1}}},
        {"backwards from the empty line after the final line break", u"ab\n", {1, 2}, {}, {}, smNormal, true, u"$",
         u"", TVeSearchOptions{soBackwards}, 1, u"ab\n", {{3, 1}}},
        {"empty matches step on", u"ab", {1, 1}, {}, {}, smNormal, true, u"x*", u"", {}, 1, u"ab", {{2, 1}}},
        {"empty matches replaced", u"ab", {1, 1}, {}, {}, smNormal, true, u"x*", u"-", all, 3, u"-a-b-",
         {{1, 1}, {3, 1}, {5, 1}}},
        {"regex backwards", u"a1 a2 a3", {6, 1}, {}, {}, smNormal, true, u"a\\d", u"", TVeSearchOptions{soBackwards},
         1, u"a1 a2 a3", {{4, 1}}},
    };
    for (const Case &c : cases) {
        FakeEditor editor(QString::fromUtf16(c.text));
        // Without a selection the anchor and block end sit at the caret, so SelAvail is false.
        if (c.selBegin != c.selEnd)
            editor.Select(c.selBegin, c.selEnd, c.mode);
        else
            editor.caret = editor.anchor = editor.blockEnd = c.caret;
        TVeEditSearch plain;
        TVeEditRegexSearch regex;
        TVeEditSearchCustom *engine = c.regex ? static_cast<TVeEditSearchCustom *>(&regex) : &plain;
        EXPECT_EQ(VeSearchReplace(editor, engine, QString::fromUtf16(c.search), QString::fromUtf16(c.replace),
                                  c.options),
                  c.result)
            << c.name;
        // Text() joins lines with CRLF, so the expected text, written with \n, is converted before
        // comparing.
        EXPECT_EQ(editor.lines.Text(), QString::fromUtf16(c.after).replace(u'\n', QStringLiteral("\r\n"))) << c.name;
        EXPECT_EQ(editor.found, c.found) << c.name;
        ExpectClosed(editor);
    }
}

TEST(SearchReplace, FindNextMovesEvenOverEmptyMatches)
{
    FakeEditor editor(QStringLiteral("ab\nc"));
    TVeEditRegexSearch engine;
    std::vector<TBufferCoord> carets;
    // The cap of five stops an endless loop if the walk stops moving; the fifth search is expected
    // to return 0.
    for (int i = 0; i < 5; ++i) {
        if (VeSearchReplace(editor, &engine, QStringLiteral("x*"), {}, {}) == 0)
            break;
        carets.push_back(editor.caret);
    }
    // The empty match at the starting caret (1,1) is not taken; the walk then steps one place at a
    // time, through each line's end, to the end of "c".
    EXPECT_EQ(carets, (std::vector<TBufferCoord>{{2, 1}, {3, 1}, {1, 2}, {2, 2}}));
    // Backwards it walks back the same way.
    carets.clear();
    for (int i = 0; i < 5; ++i) {
        if (VeSearchReplace(editor, &engine, QStringLiteral("x*"), {}, TVeSearchOptions{soBackwards}) == 0)
            break;
        carets.push_back(editor.caret);
    }
    EXPECT_EQ(carets, (std::vector<TBufferCoord>{{1, 2}, {3, 1}, {2, 1}, {1, 1}}));
}

TEST(SearchReplace, PromptAnswersAndUndoSteps)
{
    FakeEditor editor(QStringLiteral("ab ab\nab ab"));
    TVeEditSearch engine;
    int calls = 0;
    // The first prompt is skipped and the second answers replace-all, after which no more prompts
    // come.
    editor.onReplace = [&](int, int) { return ++calls == 1 ? raSkip : raReplaceAll; };
    EXPECT_EQ(VeSearchReplace(editor, &engine, QStringLiteral("ab"), QStringLiteral("c"),
                              TVeSearchOptions{soReplaceAll, soPrompt, soEntireScope}),
              4);
    // Three matches changed while 4 is returned, so the skipped match is counted too.
    EXPECT_EQ(editor.lines.Text(), QStringLiteral("ab c\r\nc c"));
    EXPECT_EQ(editor.asked, (std::vector<TBufferCoord>{{1, 1}, {4, 1}})) << "no questions after replace-all";
    // The skip made no snapshot; the replacements after it share the one undo step, which Undo
    // below reverts fully.
    EXPECT_EQ(editor.undo.size(), 1u) << "one undo step from the answer on";
    editor.Undo();
    EXPECT_EQ(editor.lines.Text(), QStringLiteral("ab ab\r\nab ab"));
    ExpectClosed(editor);

    // raReplace replaces and goes on asking; raCancel ends the walk.
    calls = 0;
    editor.asked.clear();
    editor.caret = BufferCoord(1, 1);
    // The third prompt cancels, so its match at (1,2) is counted but left as it is.
    editor.onReplace = [&](int, int) { return ++calls < 3 ? raReplace : raCancel; };
    EXPECT_EQ(VeSearchReplace(editor, &engine, QStringLiteral("ab"), QStringLiteral("xyz"),
                              TVeSearchOptions{soReplaceAll, soPrompt, soEntireScope}),
              3);
    EXPECT_EQ(editor.lines.Text(), QStringLiteral("xyz xyz\r\nab ab"));
    // After the first "ab" became "xyz" the second match starts at column 5, not 4.
    EXPECT_EQ(editor.asked, (std::vector<TBufferCoord>{{1, 1}, {5, 1}, {1, 2}}));
    ExpectClosed(editor);

    // A silent replace-all is one undo step.
    editor.undo.clear();
    EXPECT_EQ(VeSearchReplace(editor, &engine, QStringLiteral("ab"), QStringLiteral("q"),
                              TVeSearchOptions{soReplaceAll, soEntireScope}),
              2);
    EXPECT_EQ(editor.undo.size(), 1u);
}

TEST(SearchReplace, ErrorsAndEmptySearch)
{
    FakeEditor editor(QStringLiteral("ab"));
    try {
        // Without an engine the call throws before any search.
        VeSearchReplace(editor, nullptr, QString(), QString(), {});
        FAIL() << "no error";
    } catch (const EVeEditError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("No search engine has been assigned"));
    }
    TVeEditSearch plain;
    // An empty search string finds nothing and leaves the text alone.
    EXPECT_EQ(VeSearchReplace(editor, &plain, QString(), QStringLiteral("x"), TVeSearchOptions{soReplaceAll}), 0);
    EXPECT_EQ(editor.lines.Text(), QStringLiteral("ab"));

    // An engine error reaches the caller, the locks closed and the text kept.
    TVeEditRegexSearch regex;
    // "(a" is an invalid pattern; the error must still leave every counter at zero.
    EXPECT_THROW(VeSearchReplace(editor, &regex, QStringLiteral("(a"), QStringLiteral("x"),
                                 TVeSearchOptions{soReplaceAll, soEntireScope}),
                 EVeSearchError);
    ExpectClosed(editor);
    FakeEditor slow(QStringLiteral("aaa\n") + QString(40, u'x'));
    EXPECT_THROW(VeSearchReplace(slow, &regex, QStringLiteral("a|(x+x+)+[yz]"), QStringLiteral("b"),
                                 TVeSearchOptions{soReplaceAll, soEntireScope}),
                 EVeSearchError);
    ExpectClosed(slow);
    EXPECT_EQ(slow.lines.Get(0), QStringLiteral("bbb")) << "what was replaced stays replaced, one undo step";
    EXPECT_EQ(slow.undo.size(), 1u);
}

namespace {

// Puts a replacement of an empty match in front of its line (as a line-mode
// insertion would), so the match comes back one line further down each time.
class LineFrontEditor : public FakeEditor
{
public:
    using FakeEditor::FakeEditor;
    // A selection is replaced as usual; an empty one gets the text up to its first break inserted
    // as a new line above the caret's line, and the caret moves down with that line.
    void SetSelTextExternal(const QString &text) override
    {
        if (anchor != blockEnd) {
            FakeEditor::SetSelTextExternal(text);
            return;
        }
        // With "\n" as the text this inserts an empty line; with no break, left(-1) gives the
        // whole text.
        lines.Insert(caret.Line - 1, text.left(text.indexOf(u'\n')));
        caret = anchor = blockEnd = BufferCoord(1, caret.Line + 1);
    }
};

} // namespace

TEST(SearchReplace, WalkEndsWhenReplacementsBringTheTextBack)
{
    // The line's match is not found again on the line its rest moved to.
    LineFrontEditor editor(QStringLiteral("abc\ndef"));
    TVeEditRegexSearch regex;
    // (?=b) matches at (2,1); after one empty line is inserted the same match would reappear at
    // (2,2), yet only one replacement is expected.
    EXPECT_EQ(VeSearchReplace(editor, &regex, QStringLiteral("(?=b)"), QStringLiteral("\\n"),
                              TVeSearchOptions{soReplaceAll, soEntireScope}),
              1);
    ExpectClosed(editor);
    EXPECT_EQ(editor.lines.Text(), QStringLiteral("\r\nabc\r\ndef"));

    // An empty match and a longer one start at each place: the walk that
    // does move on is not taken for one that does not.
    FakeEditor both(QStringLiteral("xx\nx"));
    // On "xx\nx" the empty alternative and "x" both match at each place; 8 matches are expected
    // and both lines end empty.
    EXPECT_EQ(VeSearchReplace(both, &regex, QStringLiteral("|x"), QString(),
                              TVeSearchOptions{soReplaceAll, soEntireScope}),
              8);
    EXPECT_EQ(both.lines.Count(), 2);
    EXPECT_EQ(both.lines.Get(0) + both.lines.Get(1), QString());
    ExpectClosed(both);
}

TEST(SearchReplace, ProgressAndCancel)
{
    struct Counting : FakeEditor {
        using FakeEditor::FakeEditor;
        // Records every progress report and answers false from the report numbered stopAt on.
        bool ContinueWalk(int done, int total) override
        {
            calls.emplace_back(done, total);
            return int(calls.size()) < stopAt;
        }
        std::vector<std::pair<int, int>> calls;
        int stopAt = 1000;
    };
    // Every line is reported before it is walked; stopping ends the walk
    // there, what was replaced stays replaced as one step.
    Counting editor(QStringLiteral("a\na\na\na"));
    TVeEditSearch plain;
    EXPECT_EQ(VeSearchReplace(editor, &plain, QStringLiteral("a"), QStringLiteral("bb"),
                              TVeSearchOptions{soReplaceAll, soEntireScope}),
              4);
    // Progress starts at (0,4) and reaches (3,4): done counts lines already walked out of four.
    EXPECT_EQ(editor.calls.front(), std::make_pair(0, 4));
    EXPECT_EQ(editor.calls.back(), std::make_pair(3, 4));
    editor.calls.clear();
    // The fourth report answers false; the expected text shows only the first two lines replaced
    // and a count of 2.
    editor.stopAt = 4;
    EXPECT_EQ(VeSearchReplace(editor, &plain, QStringLiteral("bb"), QStringLiteral("c"),
                              TVeSearchOptions{soReplaceAll, soEntireScope}),
              2);
    EXPECT_EQ(editor.lines.Text(), QStringLiteral("c\r\nc\r\nbb\r\nbb"));
    ExpectClosed(editor);
    // One Undo brings back all four "bb" lines, so the interrupted walk was one step.
    editor.Undo();
    EXPECT_EQ(editor.lines.Text(), QStringLiteral("bb\r\nbb\r\nbb\r\nbb"));
}

} // namespace search_replace_test
