// Search and replace through the headless editor core: the walk over the real
// buffer, selection, caret, undo list and replace prompt.

#include "common/LoadedText.h"
#include "editcore/VeEditCore.h"
#include "text/VeEditRegexSearch.h"
#include "text/VeEditSearch.h"
#include "text/VeError.h"
#include "text/VeSavePulse.h"
#include "editcore/VeNullEditView.h"

#include <gtest/gtest.h>

#include <QThread>

#include <memory>
#include <random>
#include <vector>

namespace edit_search_test {

namespace {

// Reads every line through Lines() and joins them with '\n', so a whole buffer can be compared
// with one expected string; with Count() zero the result is an empty string.
QString Joined(const TVeEditCore &edit)
{
    QStringList lines;
    for (int i = 0; i < edit.Lines()->Count(); ++i)
        lines << edit.Lines()->Get(i);
    return lines.join(u'\n');
}

// Makes a selection from anchor to end in the given mode, with the caret left on end. The anchor
// may lie after the end: the column case in the table selects from {4,3} back to {1,1}.
void Select(TVeEditCore &edit, TBufferCoord anchor, TBufferCoord end, TVeSelectionMode mode)
{
    edit.SetSelectionMode(mode);
    edit.SetCaretXY(end);
    edit.SetBlockBegin(anchor);
    edit.SetBlockEnd(end);
}

using NullView = TVeNullEditView;

// Wires one headless core to a null view and to both search engines. Members are built in
// declaration order and destroyed in reverse, so edit, declared last, is destroyed first, while
// the view and engines it points to still exist.
struct Editor {
    explicit Editor(const QString &text)
    {
        edit.SetView(&view);
        edit.SetText(text);
        // Eight by sixteen pixel cells in a 400 by 160 client give 400/8 = 50 columns and 160/16 =
        // 10 rows, which FoundLineIsCentredInTheView relies on.
        edit.SetCharExtent(8, 16);
        edit.SetClientSize(400, 160); // ten rows
        edit.SizeOrFontChanged(false);
        // Loading the text must be neither an undo step nor a modification. Then a later CanUndo()
        // of false or Modified() of false speaks only about the search.
        edit.ClearUndo();
        edit.SetModified(false);
        // The plain engine is the default; regex cases switch to e.regex after construction.
        edit.SetSearchEngine(&plain);
    }
    NullView view;
    TVeEditSearch plain;
    TVeEditRegexSearch regex;
    TVeEditCore edit;
};

} // namespace

// Runs one table of searches and replacements. Each case checks the result count, text, selection,
// caret and paint lock, and for replace-all also the change notification and a single undo step.
TEST(EditSearch, TableThroughTheEditor)
{
    // Coordinates are one-based {Char, Line}, so in "xabab" the first "ab" starts at {2,1}. anchor
    // and end give the selection before the call; selBegin, selEnd and caretAfter are expected
    // after it.
    struct Case {
        const char *name;
        const char16_t *text;
        TBufferCoord caret;
        TBufferCoord anchor, end; // equal: no selection
        TVeSelectionMode mode;
        bool regex;
        const char16_t *search;
        const char16_t *replace;
        TVeSearchOptions options;
        int result;
        const char16_t *after;
        TBufferCoord selBegin, selEnd, caretAfter;
    };
    // soEntireScope starts the walk at the text's start whatever the caret. Compare "from the
    // caret, all": without it, the walk in "ab ab\nab" starts at {2,1}, skips the first "ab", and
    // gives "ab -\n-" with count 2 (the search ignores case there, as soMatchCase is absent).
    const TVeSearchOptions all{soReplaceAll, soEntireScope};
    // Worked cases. A find of "ab" in "xabab" selects chars 2 to 3, so the block is {2,1}-{4,1}
    // with the caret at its end. Replace-all gives "xcc" with the caret after the last "c" at
    // {4,1}. Backwards from {5,1} in "ab ab ab", the caret sits inside the second match, so the
    // nearest match before it is the first, and the caret goes to its start {1,1}.
    const Case cases[] = {
        {"find selects the first match", u"xabab", {1, 1}, {}, {}, smNormal, false, u"ab", u"", {}, 1, u"xabab",
         {2, 1}, {4, 1}, {4, 1}},
        {"replace all", u"xabab", {1, 1}, {}, {}, smNormal, false, u"ab", u"c", all, 2, u"xcc", {4, 1}, {4, 1}, {4, 1}},
        {"replace one", u"ab ab", {1, 1}, {}, {}, smNormal, false, u"ab", u"xyz", TVeSearchOptions{soReplace}, 1,
         u"xyz ab", {4, 1}, {4, 1}, {4, 1}},
        {"from the caret", u"ab ab\nab", {2, 1}, {}, {}, smNormal, false, u"ab", u"", {}, 1, u"ab ab\nab", {4, 1},
         {6, 1}, {6, 1}},
        {"from the caret, all, ignoring case", u"ab ab\nab", {2, 1}, {}, {}, smNormal, false, u"AB", u"-",
         TVeSearchOptions{soReplaceAll}, 2, u"ab -\n-", {2, 2}, {2, 2}, {2, 2}},
        {"backwards finds the nearest before the caret", u"ab ab ab", {5, 1}, {}, {}, smNormal, false, u"ab", u"",
         TVeSearchOptions{soBackwards}, 1, u"ab ab ab", {1, 1}, {3, 1}, {1, 1}},
        {"backwards replace all", u"ab ab\nab ab", {1, 1}, {}, {}, smNormal, false, u"ab", u"abc",
         TVeSearchOptions{soBackwards, soReplaceAll, soEntireScope}, 4, u"abc abc\nabc abc", {4, 1}, {4, 1},
         {4, 1}},
        {"whole word", u"abc ab (ab) _ab", {1, 1}, {}, {}, smNormal, false, u"ab", u"X",
         TVeSearchOptions{soReplaceAll, soWholeWord}, 2, u"abc X (X) _ab", {9, 1}, {9, 1}, {9, 1}},
        {"match case", u"Ab aB ab", {1, 1}, {}, {}, smNormal, false, u"ab", u"X",
         TVeSearchOptions{soReplaceAll, soMatchCase}, 1, u"Ab aB X", {8, 1}, {8, 1}, {8, 1}},
        {"selected only without a selection", u"ab ab", {3, 1}, {}, {}, smNormal, false, u"ab", u"X",
         TVeSearchOptions{soReplaceAll, soSelectedOnly, soEntireScope}, 2, u"X X", {4, 1}, {4, 1}, {4, 1}},
        {"selected only", u"ab ab ab\nab ab", {1, 1}, {3, 1}, {3, 2}, smNormal, false, u"ab", u"xyz",
         TVeSearchOptions{soReplaceAll, soSelectedOnly}, 3, u"ab xyz xyz\nxyz ab", {4, 2}, {4, 2}, {4, 2}},
        {"selected lines", u"ab ab\nab ab\nab", {1, 1}, {3, 1}, {2, 2}, smLine, false, u"ab", u"X",
         TVeSearchOptions{soReplaceAll, soSelectedOnly}, 4, u"X X\nX X\nab", {4, 2}, {4, 2}, {4, 2}},
        {"selected column", u"ab ab\nab ab\nab ab", {1, 1}, {4, 3}, {1, 1}, smColumn, false, u"ab", u"X",
         TVeSearchOptions{soReplaceAll, soSelectedOnly}, 3, u"X ab\nX ab\nX ab", {2, 3}, {2, 3}, {2, 3}},
        {"backwards in the selection", u"ab ab ab ab", {1, 1}, {2, 1}, {9, 1}, smNormal, false, u"ab", u"",
         TVeSearchOptions{soBackwards, soSelectedOnly}, 1, u"ab ab ab ab", {7, 1}, {9, 1}, {7, 1}},
        {"regex captures", u"a=1, b=2", {1, 1}, {}, {}, smNormal, true, u"(\\w)=(\\d)", u"$2:$1", all, 2,
         u"1:a, 2:b", {9, 1}, {9, 1}, {9, 1}},
        {"regex look-behind sees the line", u"xa xa", {1, 1}, {}, {}, smNormal, true, u"(?<=x)a", u"b", all, 2,
         u"xb xb", {6, 1}, {6, 1}, {6, 1}},
        {"line breaks in the replacement", u"a,b,c\nd,e", {1, 1}, {}, {}, smNormal, true, u",", u"\\n", all, 3,
         u"a\nb\nc\nd\ne", {1, 5}, {1, 5}, {1, 5}},
        {"a replacement holding its own match", u"ab ab", {1, 1}, {}, {}, smNormal, true, u"ab", u"ab\\nab", all,
         2, u"ab\nab ab\nab", {3, 3}, {3, 3}, {3, 3}},
        {"empty match where a replacement broke the line", u"ab\ncd", {1, 1}, {}, {}, smNormal, true, u"^",
         u"\\n", all, 2, u"\nab\n\ncd", {1, 4}, {1, 4}, {1, 4}},
        {"empty matches step on", u"ab", {1, 1}, {}, {}, smNormal, true, u"x*", u"", {}, 1, u"ab", {2, 1}, {2, 1},
         {2, 1}},
        {"empty matches replaced", u"ab", {1, 1}, {}, {}, smNormal, true, u"x*", u"-", all, 3, u"-a-b-", {6, 1},
         {6, 1}, {6, 1}},
        {"no match", u"ab", {1, 1}, {}, {}, smNormal, false, u"zz", u"-", all, 0, u"ab", {1, 1}, {1, 1}, {1, 1}},
    };
    // Each case gets a fresh editor, so no state, undo or handler carries over from the case
    // before.
    for (const Case &c : cases) {
        Editor e(QString::fromUtf16(c.text));
        // Equal anchor and end mean the case has no selection and places only the caret.
        if (c.anchor != c.end)
            Select(e.edit, c.anchor, c.end, c.mode);
        else
            e.edit.SetCaretXY(c.caret);
        if (c.regex)
            e.edit.SetSearchEngine(&e.regex);
        int changes = 0;
        // The counter is attached after setup, so only changes made by SearchReplace are counted.
        e.edit.OnChange = [&](TVeEditCore *) { ++changes; };
        const QString before = Joined(e.edit);
        EXPECT_EQ(e.edit.SearchReplace(QString::fromUtf16(c.search), QString::fromUtf16(c.replace), c.options),
                  c.result)
            << c.name;
        const QString after = QString::fromUtf16(c.after);
        EXPECT_EQ(Joined(e.edit), after) << c.name;
        EXPECT_EQ(e.edit.BlockBegin(), c.selBegin) << c.name;
        EXPECT_EQ(e.edit.BlockEnd(), c.selEnd) << c.name;
        EXPECT_EQ(e.edit.CaretXY(), c.caretAfter) << c.name;
        // The search must release every paint lock it took, or later painting would stay held.
        EXPECT_EQ(e.edit.PaintLock(), 0) << c.name;
        // A search that leaves the text as it was must neither mark the buffer modified nor report
        // a change.
        if (after == before) {
            EXPECT_FALSE(e.edit.Modified()) << c.name;
            EXPECT_EQ(changes, 0) << c.name;
            continue;
        }
        EXPECT_TRUE(e.edit.Modified()) << c.name;
        // Finds and single replacements stop here; only replace-all is checked for one
        // notification and one undo step.
        if (!c.options.Contains(soReplaceAll))
            continue;
        // A replace-all is reported once and undone in one step.
        EXPECT_EQ(changes, 1) << c.name;
        e.edit.Undo();
        EXPECT_EQ(Joined(e.edit), before) << c.name;
        // The constructor cleared the undo list, so nothing left to undo proves the whole
        // replace-all was a single step.
        EXPECT_FALSE(e.edit.CanUndo()) << c.name;
        e.edit.Redo();
        EXPECT_EQ(Joined(e.edit), after) << c.name;
    }
}

// Drives the replace prompt through OnReplaceText. The handler sees each match selected, with the
// answer preset to cancel. Its answers decide what is replaced and how the undo steps fall.
TEST(EditSearch, PromptAnswers)
{
    Editor e(QStringLiteral("ab ab\nab ab"));
    std::vector<TBufferCoord> asked;
    // The answers are handed out in the order the questions come: skip the first match, then
    // replace all from the second on.
    std::vector<TVeReplaceAction> answers{raSkip, raReplaceAll};
    e.edit.OnReplaceText = [&](TVeEditCore *sender, const QString &search, const QString &replace, int line,
                               int column, TVeReplaceAction &action) {
        EXPECT_EQ(sender, &e.edit);
        EXPECT_EQ(search, QStringLiteral("ab"));
        EXPECT_EQ(replace, QStringLiteral("c"));
        EXPECT_EQ(action, raCancel) << "the answer starts as cancel";
        // The match is shown selected while the question is asked.
        EXPECT_EQ(e.edit.SelText(), QStringLiteral("ab"));
        // The handler gets line before column; it is stored as BufferCoord(column, line) to
        // compare with {Char, Line} coordinates.
        asked.push_back(BufferCoord(column, line));
        action = answers[asked.size() - 1];
    };
    const TVeSearchOptions prompted{soReplaceAll, soPrompt, soEntireScope};
    // The count covers every match the walk stopped at, not only the ones replaced. Here one match
    // is skipped and three are replaced, yet the result is 4; likewise the cancelled walk below
    // returns 3 for two replacements.
    EXPECT_EQ(e.edit.SearchReplace(QStringLiteral("ab"), QStringLiteral("c"), prompted), 4);
    EXPECT_EQ(Joined(e.edit), QStringLiteral("ab c\nc c"));
    EXPECT_EQ(asked, (std::vector<TBufferCoord>{{1, 1}, {4, 1}})) << "no questions after replace-all";
    e.edit.Undo();
    EXPECT_EQ(Joined(e.edit), QStringLiteral("ab ab\nab ab")) << "one undo step from the answer on";
    // With nothing left to undo, the three replacements made after the replace-all answer were one
    // step, and the skipped match made none.
    EXPECT_FALSE(e.edit.CanUndo());

    // Replace goes on asking, each replacement its own step; cancel ends the walk.
    asked.clear();
    answers = {raReplace, raReplace, raCancel};
    e.edit.SetCaretXY(BufferCoord(1, 1));
    // After the first "ab" becomes "c" the line reads "c ab", so the second question comes at
    // {3,1}. Positions are reported in the text as already changed.
    EXPECT_EQ(e.edit.SearchReplace(QStringLiteral("ab"), QStringLiteral("c"), prompted), 3);
    EXPECT_EQ(Joined(e.edit), QStringLiteral("c c\nab ab"));
    EXPECT_EQ(asked, (std::vector<TBufferCoord>{{1, 1}, {3, 1}, {1, 2}}));
    EXPECT_EQ(e.edit.SelText(), QStringLiteral("ab")) << "the cancelled match stays selected";
    e.edit.Undo();
    // Two replace answers give two steps: the first undo takes back only the second replacement.
    EXPECT_EQ(Joined(e.edit), QStringLiteral("c ab\nab ab"));
    e.edit.Undo();
    EXPECT_EQ(Joined(e.edit), QStringLiteral("ab ab\nab ab"));

    // With trimming on, a line is trimmed once, after its last replacement:
    // its later blanks are replaced where they stand, each replacement stays
    // its own step (the trim in the last one), and a match the walk stopped
    // at stays selected.
    struct Trimmed {
        // answers are given in order, one per question; selected is the text expected to stay
        // selected after the walk.
        const char *name;
        const char16_t *text, *search, *replace;
        std::vector<TVeReplaceAction> answers;
        const char16_t *after, *selected;
    };
    // In "every blank" the two trailing blanks are replaced by "_" rather than trimmed away. In
    // "cancelled" the first "a" is replaced, the walk stops at the second, and the line's trailing
    // blanks are gone in "c b a".
    const Trimmed trimmed[] = {
        {"every blank", u".cv02 {  \nx", u" ", u"_", {raReplace, raReplace, raReplace}, u".cv02_{__\nx", u""},
        {"cancelled", u"a b a  \na", u"a", u"c", {raReplace, raCancel}, u"c b a\na", u"a"},
    };
    for (const Trimmed &t : trimmed) {
        Editor te(QString::fromUtf16(t.text));
        // Trimming is an editor option, added on top of the defaults the constructor left.
        te.edit.SetOptions(te.edit.Options() | eoTrimTrailingSpaces);
        std::size_t n = 0;
        te.edit.OnReplaceText = [&](TVeEditCore *, const QString &, const QString &, int, int,
                                    TVeReplaceAction &action) { action = t.answers[n++]; };
        te.edit.SearchReplace(QString::fromUtf16(t.search), QString::fromUtf16(t.replace), prompted);
        EXPECT_EQ(Joined(te.edit), QString::fromUtf16(t.after)) << t.name;
        EXPECT_EQ(te.edit.SelText(), QString::fromUtf16(t.selected)) << t.name;
        // n counts the questions asked; one undo per replace answer must bring back the text, so
        // each replacement, its trim included, was exactly one step.
        for (std::size_t k = 0; k < n; ++k)
            if (t.answers[k] == raReplace)
                te.edit.Undo();
        EXPECT_EQ(Joined(te.edit), QString::fromUtf16(t.text)) << t.name;
        // Nothing left to undo shows the cancel answer and the trimming added no steps of their
        // own.
        EXPECT_FALSE(te.edit.CanUndo()) << t.name;
    }

    // Prompting without a handler replaces; the dispatcher alone answers cancel.
    e.edit.OnReplaceText = nullptr;
    // With no handler, the dispatcher returns its preset cancel, yet SearchReplace below still
    // replaces every match. At this point e holds "ab ab\nab ab" again after the two undos above.
    EXPECT_EQ(e.edit.DoOnReplaceText(QStringLiteral("ab"), QStringLiteral("c"), 1, 1), raCancel);
    EXPECT_EQ(e.edit.SearchReplace(QStringLiteral("ab"), QStringLiteral("c"), prompted), 4);
    EXPECT_EQ(Joined(e.edit), QStringLiteral("c c\nc c"));
}

// Repeated finds with no options start from the caret left at the end of the previous match and
// stop with 0 at the text's end, without wrapping round. Forwards they visit {5,1}, {1,3}, {4,3}.
TEST(EditSearch, FindNextWalksThroughTheText)
{
    Editor e(QStringLiteral("one ab\ntwo\nab ab three"));
    std::vector<TBufferCoord> found;
    while (e.edit.SearchReplace(QStringLiteral("ab"), {}, {}) > 0)
        found.push_back(e.edit.BlockBegin());
    EXPECT_EQ(found, (std::vector<TBufferCoord>{{5, 1}, {1, 3}, {4, 3}}));
    found.clear();
    // The same loop walks backwards from the caret left at the end of the last match, {6,3}.
    while (e.edit.SearchReplace(QStringLiteral("ab"), {}, TVeSearchOptions{soBackwards}) > 0)
        found.push_back(e.edit.BlockBegin());
    // Turning back finds the match just found first: the caret is at its end.
    EXPECT_EQ(found, (std::vector<TBufferCoord>{{4, 3}, {1, 3}, {5, 1}}));
}

TEST(EditSearch, FoundLineIsCentredInTheView)
{
    QStringList lines;
    for (int i = 1; i <= 200; ++i)
        lines << (i == 150 ? QStringLiteral("needle") : QStringLiteral("hay %1").arg(i));
    Editor e(lines.join(u'\n'));
    ASSERT_EQ(e.edit.VisibleRows(), 10);
    ASSERT_EQ(e.edit.SearchReplace(QStringLiteral("needle"), {}, {}), 1);
    EXPECT_EQ(e.edit.TopLine(), 146);
    EXPECT_EQ(e.edit.CaretXY(), BufferCoord(7, 150));
}

// Replace-all of "ab" by "cd" from the caret at {1,1} must give three replacements in every
// selection mode with eoNoSelection set. The leading tab must not shift where "cd" goes, and the
// mode stays as it was set.
TEST(EditSearch, ReplacesWhateverTheSelectionOptionsSay)
{
    // The editor's selection settings do not change what a replacement takes.
    for (TVeSelectionMode mode : {smNormal, smLine, smColumn}) {
        Editor e(QStringLiteral("\tab x ab\nab"));
        e.edit.SetSelectionMode(mode);
        e.edit.SetOptions(e.edit.Options() | eoNoSelection);
        EXPECT_EQ(e.edit.SearchReplace(QStringLiteral("ab"), QStringLiteral("cd"), TVeSearchOptions{soReplaceAll}),
                  3)
            << int(mode);
        EXPECT_EQ(Joined(e.edit), QStringLiteral("\tcd x cd\ncd")) << int(mode);
        EXPECT_EQ(e.edit.SelectionMode(), mode);
    }
}

TEST(EditSearch, UnpairedSurrogateHidesNoMatch)
{
    QString line = QStringLiteral("x ab y ab");
    // 0xD800 alone is a high surrogate with no low half after it, so the line starts with one
    // invalid UTF-16 unit.
    line[0] = QChar(0xD800);
    Editor e(line);
    e.edit.SetSearchEngine(&e.regex);
    // The regex engine still finds both "ab" matches past the bad unit, and the capture $1 ("b")
    // is put into each replacement.
    EXPECT_EQ(e.edit.SearchReplace(QStringLiteral("a(b)"), QStringLiteral("<$1>"), TVeSearchOptions{soReplaceAll}),
              2);
    EXPECT_EQ(e.edit.Lines()->Get(0).mid(1), QStringLiteral(" <b> y <b>"));
    EXPECT_EQ(e.edit.Lines()->Get(0)[0], QChar(0xD800)) << "the bad unit itself is kept";
}

// A missing engine, an empty search, a malformed pattern and an overlong match. Each must leave
// locks closed and undo in order, and what was replaced before the error must stay as one step.
TEST(EditSearch, ErrorsLeaveTheEditorUsable)
{
    Editor e(QStringLiteral("aaa\n") + QString(40, u'x'));
    {
        auto engine = std::make_unique<TVeEditSearch>();
        e.edit.SetSearchEngine(engine.get());
    }
    EXPECT_EQ(e.edit.SearchEngine(), nullptr) << "a destroyed engine is forgotten";
    // Both an empty and a non-empty search raise the no-engine error, so the engine check comes
    // before any test of the search text.
    for (const QString &search : {QString(), QStringLiteral("a")}) {
        try {
            e.edit.SearchReplace(search, {}, {});
            FAIL() << "no error";
        } catch (const EVeEditError &error) {
            EXPECT_EQ(error.Message(), QStringLiteral("No search engine has been assigned"));
        }
    }
    e.edit.SetSearchEngine(&e.plain);
    // An empty search with an engine is no error: it replaces nothing and returns 0.
    EXPECT_EQ(e.edit.SearchReplace(QString(), QStringLiteral("b"), TVeSearchOptions{soReplaceAll}), 0);

    // A malformed expression and a match over the engine's limits reach the
    // caller; what was replaced stays replaced as one step, and the editor's
    // locks and undo block are closed again.
    e.edit.SetSearchEngine(&e.regex);
    EXPECT_THROW(e.edit.SearchReplace(QStringLiteral("(a"), QStringLiteral("b"), TVeSearchOptions{soReplaceAll}),
                 EVeSearchError);
    EXPECT_THROW(e.edit.SearchReplace(QStringLiteral("a|(x+x+)+[yz]"), QStringLiteral("b"),
                                      TVeSearchOptions{soReplaceAll, soEntireScope}),
                 EVeSearchError);
    EXPECT_EQ(Joined(e.edit), QStringLiteral("bbb\n") + QString(40, u'x'));
    EXPECT_EQ(e.edit.PaintLock(), 0);
    e.edit.SetOptions(e.edit.Options() & ~eoGroupUndo); // so that the insertions do not join
    e.edit.SetCaretXY(BufferCoord(1, 1));
    // With the caret at {1,1} and no selection, SetSelText inserts "new " there as a separate
    // edit.
    e.edit.SetSelText(QStringLiteral("new "));
    e.edit.Undo();
    EXPECT_EQ(Joined(e.edit), QStringLiteral("bbb\n") + QString(40, u'x')) << "a later edit is a step of its own";
    e.edit.Undo();
    // The second undo takes back the three "a"-to-"b" replacements together, and nothing is left:
    // the malformed "(a" attempt made no step.
    EXPECT_EQ(Joined(e.edit), QStringLiteral("aaa\n") + QString(40, u'x'));
    EXPECT_FALSE(e.edit.CanUndo());
}

// Replaces empty and zero-width matches with a line break in all three selection modes. Line and
// column mode must give the same text and count as normal mode, keep their mode, and undo in one
// step.
TEST(EditSearch, EmptyMatchesEndInEverySelectionMode)
{
    // A replacement of an empty match goes in at the match, whatever the
    // selection mode: in line mode it once went in front of the line, so the
    // same match came back for ever.
    const char16_t *patterns[] = {u"x?", u"a*", u"|x", u"(?=b)"};
    const TBufferCoord carets[] = {{1, 1}, {2, 1}, {4, 1}, {1, 2}, {4, 2}};
    for (const TVeSearchOptions options :
         {TVeSearchOptions{soEntireScope, soReplaceAll}, TVeSearchOptions{soEntireScope, soReplaceAll, soReplace}}) {
        for (const char16_t *pattern : patterns) {
            for (const TBufferCoord caret : carets) {
                QString expected;
                // Normal mode runs first in the mode list and fills expected and expectedCount;
                // the other two modes are compared with it.
                int expectedCount = -1;
                for (TVeSelectionMode mode : {smNormal, smLine, smColumn}) {
                    const QString name = QStringLiteral("%1 at %2,%3 mode %4")
                                             .arg(QString::fromUtf16(pattern))
                                             .arg(caret.Char)
                                             .arg(caret.Line)
                                             .arg(int(mode));
                    Editor e(QStringLiteral("abc\ndef"));
                    e.edit.SetSearchEngine(&e.regex);
                    e.edit.SetSelectionMode(mode);
                    e.edit.SetCaretXY(caret);
                    // The replacement "\\n" inserts a line break, so each replaced empty match
                    // moves the text after it onto a new line.
                    const int count = e.edit.SearchReplace(QString::fromUtf16(pattern), QStringLiteral("\\n"), options);
                    if (mode == smNormal) {
                        expected = Joined(e.edit);
                        expectedCount = count;
                        continue;
                    }
                    EXPECT_EQ(Joined(e.edit), expected) << qPrintable(name);
                    EXPECT_EQ(count, expectedCount) << qPrintable(name);
                    EXPECT_EQ(e.edit.SelectionMode(), mode) << qPrintable(name);
                    e.edit.Undo();
                    EXPECT_EQ(Joined(e.edit), QStringLiteral("abc\ndef")) << qPrintable(name);
                }
                if (QStringView(pattern) == u"x?") {
                    // x? matches empty at each of the four positions of "abc" (before a, b and c,
                    // and at the end) and likewise in "def". That gives eight breaks:
                    // "\na\nb\nc\n" + "\n" + "\nd\ne\nf\n".
                    EXPECT_EQ(expected, QStringLiteral("\na\nb\nc\n\n\nd\ne\nf\n"));
                }
                if (QStringView(pattern) == u"(?=b)") {
                    // (?=b) matches only the empty spot before "b", so one break is inserted.
                    EXPECT_EQ(expected, QStringLiteral("a\nbc\ndef"));
                }
            }
        }
    }
}

// A replace-all over 50 lines of "ab ab" reports progress through OnSearchProgress. The handler
// can stop the walk midway; what was done stays as one undo step, and the end is still reported.
TEST(EditSearch, LongWalkReportsProgressAndCanBeCancelled)
{
    QStringList lines;
    for (int i = 0; i < 50; ++i)
        lines << QStringLiteral("ab ab");
    Editor e(lines.join(u'\n'));
    // The zero timings make this 50-line walk report progress; the larger values set later keep a
    // walk of the same size silent.
    e.edit.SetSearchProgressTiming(0, 0);
    std::vector<int> done;
    e.edit.OnSearchProgress = [&](TVeEditCore *sender, int walked, int total, bool &cancel) {
        EXPECT_EQ(sender, &e.edit);
        EXPECT_EQ(total, 50);
        done.push_back(walked);
        cancel = walked == 10;
    };
    const int count =
        e.edit.SearchReplace(QStringLiteral("ab"), QStringLiteral("x"), TVeSearchOptions{soReplaceAll, soEntireScope});
    EXPECT_TRUE(e.edit.SearchCancelled());
    EXPECT_EQ(count, 20) << "ten lines of two matches each";
    EXPECT_EQ(done.front(), 0);
    ASSERT_GE(done.size(), 2u);
    EXPECT_EQ(done[done.size() - 2], 10);
    EXPECT_EQ(done.back(), 50) << "the end is reported as all done";
    EXPECT_EQ(e.edit.Lines()->Get(9), QStringLiteral("x x"));
    EXPECT_EQ(e.edit.Lines()->Get(10), QStringLiteral("ab ab"));
    EXPECT_EQ(e.edit.CaretXY(), BufferCoord(4, 10)) << "the caret after the last replacement made";
    EXPECT_EQ(e.edit.PaintLock(), 0);
    e.edit.Undo();
    EXPECT_EQ(Joined(e.edit), lines.join(u'\n')) << "the part done is one undo step";

    // Cancelled after Yes to All on the first match (the first line is
    // replaced match by match, the rest a line at a time), walking forwards
    // or backwards: the caret goes after the last replacement made, as when
    // the walk ends.
    struct Cancelled {
        const char *name;
        TVeSearchOptions options;
        TBufferCoord caret;
        int cancelAt; // lines walked
        int replaced;
        TBufferCoord after;
    };
    const Cancelled cancelled[] = {
        {"forwards", TVeSearchOptions{soReplaceAll, soPrompt, soEntireScope}, BufferCoord(1, 1), 10, 20,
         BufferCoord(4, 10)},
        {"backwards", TVeSearchOptions{soReplaceAll, soPrompt, soBackwards}, BufferCoord(6, 50), 10, 20,
         BufferCoord(2, 41)},
    };
    for (const Cancelled &c : cancelled) {
        SCOPED_TRACE(c.name);
        Editor p(lines.join(u'\n'));
        p.edit.SetSearchProgressTiming(0, 0);
        p.edit.OnSearchProgress = [&](TVeEditCore *, int walked, int, bool &cancel) { cancel = walked == c.cancelAt; };
        // Every question is answered replace-all, so only the first match is asked about and the
        // progress handler does the stopping.
        p.edit.OnReplaceText = [](TVeEditCore *, const QString &, const QString &, int, int,
                                  TVeReplaceAction &action) { action = raReplaceAll; };
        p.edit.SetCaretXY(c.caret);
        EXPECT_EQ(p.edit.SearchReplace(QStringLiteral("ab"), QStringLiteral("x"), c.options), c.replaced);
        EXPECT_TRUE(p.edit.SearchCancelled());
        EXPECT_EQ(p.edit.CaretXY(), c.after);
        EXPECT_FALSE(p.edit.SelAvail());
    }

    // Without a cancel the walk runs to the end, and a short one is not reported.
    e.edit.OnSearchProgress = [&](TVeEditCore *, int, int, bool &) { done.push_back(-1); };
    EXPECT_EQ(
        e.edit.SearchReplace(QStringLiteral("ab"), QStringLiteral("x"), TVeSearchOptions{soReplaceAll, soEntireScope}),
        100);
    EXPECT_FALSE(e.edit.SearchCancelled());
    // The reports from the walk just run are dropped; the walk after the undo below must add none.
    done.clear();
    e.edit.SetSearchProgressTiming(60000, 100);
    e.edit.Undo();
    EXPECT_EQ(
        e.edit.SearchReplace(QStringLiteral("ab"), QStringLiteral("x"), TVeSearchOptions{soReplaceAll, soEntireScope}),
        100);
    EXPECT_TRUE(done.empty());
}

// Runs 4000 random cases. Each compares an unprompted replace-all, and prompts that switch to
// replace-all at the first or second question, with answering replace to every match; the result
// must be the same in text, count, block, caret, top line and modified flag.
TEST(EditSearch, ReplaceAllComesOutAsReplacingEachMatch)
{
    // Replace-all changes each line once; on random texts, patterns and
    // options it leaves the text, caret, selection, view and count as
    // answering "replace" to every match does, and its one step undoes to
    // the text before and redoes to the text after. A line whose replacement
    // breaks it, or whose end trimming would touch, is replaced match by
    // match even then.
    std::mt19937 random(20261217);
    // pick returns a uniformly chosen element of a fixed array; below(n) returns a uniform int
    // from 0 to n - 1.
    auto pick = [&](auto &items) { return items[std::uniform_int_distribution<std::size_t>(0, std::size(items) - 1)(random)]; };
    auto below = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
    // 'a' and ' ' appear twice, so they come up twice as often as the other characters.
    const char16_t alphabet[] = {u'a', u'a', u'b', u'A', u'B', u' ', u' ', u'\t', u'x', u'é'};
    const char16_t *plainSearches[] = {u"a", u"ab", u"b a", u"A", u" ", u"aa", u"x", u"ba"};
    const char16_t *regexSearches[] = {u"a", u"a*", u"x?", u"b|", u"^a", u"a$", u"(a)(b)?", u"\\s+", u"(?<=a)b",
                                       u"\\bab\\b", u"$", u"(?=b)", u"[ab]+"};
    const char16_t *replacements[] = {u"", u"z", u"ab", u"a", u"aab", u"  ", u"q\\nq", u"$1-"};
    const TVeSelectionMode modes[] = {smNormal, smLine, smColumn};
    for (int run = 0; run < 4000; ++run) {
        QStringList lines;
        // One to six lines, each of 0 to 12 characters drawn from the alphabet.
        const int lineCount = 1 + below(6);
        for (int l = 0; l < lineCount; ++l) {
            QString line;
            for (int n = below(13); n > 0; --n)
                line += QChar(pick(alphabet));
            lines << line;
        }
        const QString before = lines.join(u'\n');
        const bool regex = below(2) == 1;
        const QString search = QString::fromUtf16(regex ? pick(regexSearches) : pick(plainSearches));
        const QString replace = QString::fromUtf16(pick(replacements));
        TVeSearchOptions options{soReplaceAll};
        // Each of these options is included with even odds, on top of soReplaceAll.
        for (TVeSearchOption option : {soMatchCase, soWholeWord, soBackwards, soEntireScope, soSelectedOnly})
            if (below(2) == 1)
                options.Include(option);
        const bool trim = below(2) == 1;
        const bool select = below(2) == 1;
        const TVeSelectionMode mode = pick(modes);
        // Each coordinate lands on a random line at a char from 1 up to one past that line's end,
        // so a selection or caret can sit at a line's end.
        auto place = [&] {
            const int l1 = 1 + below(lineCount), l2 = 1 + below(lineCount);
            return std::pair{BufferCoord(1 + below(int(lines[l1 - 1].size()) + 1), l1),
                             BufferCoord(1 + below(int(lines[l2 - 1].size()) + 1), l2)};
        };
        // Named copies, not a structured binding: lambdas below use them.
        const auto placed = place();
        const TBufferCoord anchor = placed.first, end = placed.second;
        // The full case description goes into every failure message so a failing run can be read
        // back.
        const QString name = QStringLiteral("run %1: \"%2\" -> \"%3\" in \"%4\", options %5, %6 %7, selection %8,%9 - "
                                            "%10,%11 mode %12")
                                 .arg(run)
                                 .arg(search, replace, before)
                                 .arg(options.ToBits())
                                 .arg(regex ? "regex" : "plain", trim ? "trimmed" : "")
                                 .arg(anchor.Line)
                                 .arg(anchor.Char)
                                 .arg(end.Line)
                                 .arg(end.Char)
                                 .arg(select ? int(mode) : -1);
        struct Outcome {
            int count = 0;
            QString text;
            TBufferCoord blockBegin, blockEnd, caret;
            int topLine = 0;
        };
        // answerAll: the question is answered "replace all" from that match
        // on (0: no question at all); -1: "replace" to every match.
        auto replaceIn = [&](Editor &e, int answerAll) {
            if (trim)
                e.edit.SetOptions(e.edit.Options() | eoTrimTrailingSpaces);
            if (regex)
                e.edit.SetSearchEngine(&e.regex);
            if (select)
                Select(e.edit, anchor, end, mode);
            else
                e.edit.SetCaretXY(anchor);
            TVeSearchOptions used = options;
            int asked = 0;
            if (answerAll != 0) {
                used.Include(soPrompt);
                e.edit.OnReplaceText = [&](TVeEditCore *, const QString &, const QString &, int, int,
                                           TVeReplaceAction &action) {
                    action = ++asked == answerAll ? raReplaceAll : raReplace;
                };
            }
            Outcome o;
            o.count = e.edit.SearchReplace(search, replace, used);
            o.text = Joined(e.edit);
            o.blockBegin = e.edit.BlockBegin();
            o.blockEnd = e.edit.BlockEnd();
            o.caret = e.edit.CaretXY();
            o.topLine = e.edit.TopLine();
            return o;
        };
        Editor one(before);
        // The reference: a prompted walk answering replace to every match.
        const Outcome expected = replaceIn(one, -1);
        for (int answerAll : {0, 1, 2}) {
            Editor e(before);
            const Outcome got = replaceIn(e, answerAll);
            const QString where = name + QStringLiteral(", replace all from answer %1").arg(answerAll);
            ASSERT_EQ(got.text, expected.text) << qPrintable(where);
            EXPECT_EQ(got.count, expected.count) << qPrintable(where);
            EXPECT_EQ(got.blockBegin, expected.blockBegin) << qPrintable(where);
            EXPECT_EQ(got.blockEnd, expected.blockEnd) << qPrintable(where);
            EXPECT_EQ(got.caret, expected.caret) << qPrintable(where);
            EXPECT_EQ(got.topLine, expected.topLine) << qPrintable(where);
            EXPECT_EQ(e.edit.Modified(), one.edit.Modified()) << qPrintable(where);
            // A prompted walk makes one step per replace answer before its replace-all step, so
            // only the unprompted replace-all is checked to undo and redo as a single step.
            if (answerAll != 0 || got.text == before)
                continue;
            e.edit.Undo();
            ASSERT_EQ(Joined(e.edit), before) << qPrintable(where);
            EXPECT_FALSE(e.edit.CanUndo()) << qPrintable(where);
            e.edit.Redo();
            ASSERT_EQ(Joined(e.edit), expected.text) << qPrintable(where);
        }
    }
}

// Prompted replace-all whose handler waits before answering replace-all; no progress report may
// follow.
TEST(EditSearch, WaitForTheAnswerShowsNoProgress)
{
    // The progress shows when the walk itself is long, not when the user
    // took long to answer the question about the first match.
    Editor e(QStringLiteral("ab ab\nab"));
    e.edit.SetSearchProgressTiming(500, 40);
    int reports = 0;
    e.edit.OnSearchProgress = [&](TVeEditCore *, int, int, bool &) { ++reports; };
    e.edit.OnReplaceText = [&](TVeEditCore *, const QString &, const QString &, int, int, TVeReplaceAction &action) {
        // The wait for the answer is longer than the 500 given as the first timing argument, so
        // counting it as walk time would bring a report.
        QThread::msleep(700);
        action = raReplaceAll;
    };
    EXPECT_EQ(e.edit.SearchReplace(QStringLiteral("ab"), QStringLiteral("c"),
                                   TVeSearchOptions{soReplaceAll, soPrompt, soEntireScope}),
              3);
    EXPECT_EQ(Joined(e.edit), QStringLiteral("c c\nc"));
    EXPECT_EQ(reports, 0);
}

// Undoes and redoes a 300-line replace-all while a pulse runs during the replay. Each pulse must
// find a repaint request since the last one, a text neither original nor replaced, and a frozen
// buffer.
TEST(EditSearch, ALongReplayRepaintsUnderThePulseOfLongWork)
{
    // Undo and redo of a Replace All over 300 lines, all in view, under the
    // pulse that long work runs (due at every look here): the pulse runs
    // while the step is replayed, each time after the view was asked to
    // repaint what changed since the last, and finds the text part-replayed
    // and held (a change is refused); the step ends exactly as without it.
    struct CountingView : NullView {
        // Counts the view's repaint requests so each pulse can tell whether one came since the
        // pulse before.
        void ViewInvalidateRect(const QRect &) override { ++requests; }
        int requests = 0;
    };
    CountingView view;
    TVeEditCore edit;
    edit.SetView(&view);
    edit.SetText(QStringList(300, QStringLiteral("    return $a;")).join(u'\n'));
    edit.SetCharExtent(8, 16);
    // A client 400 × 16 pixels tall holds 400 rows of 16 pixels, so all 300 lines are in view.
    edit.SetClientSize(400, 400 * 16);
    edit.SizeOrFontChanged(false);
    TVeEditSearch plain;
    edit.SetSearchEngine(&plain);
    const QString original = Joined(edit);
    ASSERT_EQ(edit.SearchReplace(QStringLiteral("return"), QStringLiteral("give"),
                                 TVeSearchOptions{soReplaceAll, soEntireScope}),
              300);
    const QString replaced = Joined(edit);
    for (const bool redo : {false, true}) {
        SCOPED_TRACE(redo ? "redo" : "undo");
        // seen starts at the requests already made, so only requests made during this replay count
        // as handed over.
        int pulses = 0, handedOver = 0, partial = 0, refused = 0, seen = view.requests;
        {
            // The pulse exists only in this block, so it is active during the Undo or Redo below
            // and gone before the checks.
            const TVeSavePulse pulse(
                [&] {
                    ++pulses;
                    // handedOver grows only when a repaint was requested since the previous pulse.
                    handedOver += view.requests > seen;
                    seen = view.requests;
                    const QString now = Joined(edit);
                    partial += now != original && now != replaced;
                    // What the pulse serves may not change the half-replayed text.
                    try {
                        edit.Lines()->Put(0, QStringLiteral("changed meanwhile"));
                    } catch (const EVeTextFrozen &) {
                        ++refused;
                    }
                },
                std::chrono::milliseconds(0));
            if (redo)
                edit.Redo();
            else
                edit.Undo();
        }
        EXPECT_EQ(Joined(edit), redo ? replaced : original);
        EXPECT_GE(pulses, 3);
        // Every pulse found a new repaint request, a half-replayed text and a refused change, and
        // there were at least three.
        EXPECT_EQ(handedOver, pulses);
        EXPECT_EQ(partial, pulses);
        EXPECT_EQ(refused, pulses);
    }
}

// Loads 120 lines of UTF-8 with mixed line ends, replaces "return" by "give", then undoes and
// redoes. Each replay must write exactly the changed lines, plus one more for the walk's last
// line, and restore the bytes exactly.
TEST(EditSearch, UndoAndRedoOfReplaceAllWriteEachChangedLineOnce)
{
    // A Replace All over a loaded UTF-8 text (plain ASCII lines, lines with
    // an accented letter, two matches in a line, a match at a line's end):
    // its undo and its redo each write every changed line once, and bring
    // back the loaded bytes and the replaced ones exactly; the caret ends
    // where the last replayed replacement puts it, the lines' lengths are
    // right for the caret's clamping.
    QString file;
    int changed = 0;
    // Lines with i % 4 of 0, 1 and 3 hold a match, so 90 lines change. They carry one, two and one
    // "return" each: 30 + 60 + 30 = 120 matches.
    for (int i = 0; i < 120; ++i) {
        switch (i % 4) {
        case 0: file += QStringLiteral("    return $a%1;\r\n").arg(i); ++changed; break;
        case 1: file += QStringLiteral("    $é%1 = return(return);\n").arg(i); ++changed; break;
        case 2: file += QStringLiteral("    $b%1 = 1;\n").arg(i); break;
        default: file += QStringLiteral("// ends in return\n"); ++changed; break;
        }
    }
    NullView view;
    TVeEditCore edit;
    edit.SetView(&view);
    edit.SetOptions(edit.Options() | eoTrimTrailingSpaces | eoGroupUndo);
    edit.SetCharExtent(8, 16);
    edit.SetClientSize(400, 160);
    edit.SizeOrFontChanged(false);
    // The text comes in as UTF-8 bytes through LoadBytes. The undo list is cleared afterwards so
    // the load is no step.
    LoadBytes(*edit.Lines(), file.toUtf8());
    edit.ClearUndo();
    TVeEditSearch plain;
    edit.SetSearchEngine(&plain);
    ASSERT_EQ(edit.SearchReplace(QStringLiteral("return"), QStringLiteral("give"),
                                 TVeSearchOptions{soReplaceAll, soEntireScope}),
              120 / 4 * 4);
    const QString replaced = FileText(*edit.Lines());
    // Replacing over the whole file string, line ends included, checks that "\r\n" and "\n" both
    // come through unchanged.
    ASSERT_EQ(replaced, QString(file).replace(QStringLiteral("return"), QStringLiteral("give")));
    for (const bool redo : {false, true}) {
        SCOPED_TRACE(redo ? "redo" : "undo");
        // TextStamp is read before the replay; its growth counts the line writes the replay made.
        const std::uint64_t before = edit.Lines()->TextStamp();
        if (redo)
            edit.Redo();
        else
            edit.Undo();
        // The walk's last line is replaced as a lone replacement is (its
        // match cut, then the new word typed in): two writes.
        EXPECT_EQ(edit.Lines()->TextStamp() - before, std::uint64_t(changed + 1));
        EXPECT_EQ(FileText(*edit.Lines()), redo ? replaced : file);
        // Undo leaves the caret at the first replacement, redo after the last.
        EXPECT_EQ(edit.CaretXY(), redo ? (TBufferCoord{16, 120}) : (TBufferCoord{5, 1}));
        // Each line's stored unit count must equal its string length, or the caret would be
        // clamped against a wrong line length.
        for (int line = 0; line < edit.Lines()->Count(); ++line)
            ASSERT_EQ(edit.Lines()->LineUnits(line), edit.Lines()->Get(line).size()) << line;
    }
}

} // namespace edit_search_test
