// The compare pane's lines, editing and undo without a widget.

#include "compare/CodeEditCore.h"

#include <gtest/gtest.h>

#include <tuple>

namespace code_edit_core_test {

namespace {

// Fills the pane with the given lines and then clears the undo list, so the text set here is where
// every later undo loop in these tests stops.
void SetText(TCodeEditCore &edit, const QStringList &lines)
{
    edit.Lines().Clear();
    for (const QString &line : lines)
        edit.Lines().Add(line);
    edit.UndoList().Clear();
    edit.SetCaretPt(QPoint(0, 0));
}

// Control characters go through the same path as letters: "\r" is Enter, QChar(8) is Backspace and
// QChar(7) is Delete, as the cases below use them.
void Type(TCodeEditCore &edit, const QString &text)
{
    for (QChar c : text)
        edit.KeyPressWhileEditing(c);
}

TEST(CompareLinesTest, OffsetsFollowEveryChange)
{
    TLines lines;
    for (const char *s : {"ab", "", "xyz"})
        lines.Add(QString::fromLatin1(s));
    EXPECT_EQ(lines.Offset(1), 4);
    EXPECT_EQ(lines.Offset(2), 6);
    lines.Put(0, QStringLiteral("a"));
    EXPECT_EQ(lines.Offset(1), 3);
    EXPECT_EQ(lines.Offset(2), 5);
    lines.Insert(1, QStringLiteral("12345"));
    EXPECT_EQ(lines.Offset(3), 12);
    EXPECT_EQ(lines.LineOfOffset(11), 2);
    EXPECT_EQ(lines.LineOfOffset(12), 3);
    lines.Delete(0);
    EXPECT_EQ(lines.Offset(2), 9);
    EXPECT_THROW(lines.GetLineObj(3), ELinesError);
    try {
        lines.GetLineObj(-1);
    } catch (const ELinesError &e) {
        EXPECT_STREQ(e.what(), "TLines.GetLineObj() - index out of bounds.");
    }
}

// Caret points are (column, line). For example, {2, 0} in "abcd" is between "b" and "c".
struct TEditCase {
    const char *Name;
    QStringList Before;
    QPoint Caret;
    std::function<void(TCodeEditCore &)> Edit;
    QStringList After;
    QPoint CaretAfter;
};

TEST(CodeEditCoreTest, EditingCases)
{
    const TEditCase cases[] = {
        {"enter at column 0 inserts a line above",
         {"abc"},
         {0, 0},
         [](TCodeEditCore &e) { Type(e, "\r"); },
         {"", "abc"},
         {0, 1}},
        {"enter inside splits", {"abcd"}, {2, 0}, [](TCodeEditCore &e) { Type(e, "\r"); }, {"ab", "cd"}, {0, 1}},
        {"backspace at column 0 under an empty line removes it",
         {"x", "", "abc"},
         {0, 2},
         [](TCodeEditCore &e) { Type(e, QString(QChar(8))); },
         {"x", "abc"},
         {0, 1}},
        {"backspace joins with the line above",
         {"ab", "cd"},
         {0, 1},
         [](TCodeEditCore &e) { Type(e, QString(QChar(8))); },
         {"abcd"},
         {2, 0}},
        {"delete at the end of the last line does nothing",
         {"ab"},
         {2, 0},
         [](TCodeEditCore &e) { Type(e, QString(QChar(7))); },
         {"ab"},
         {2, 0}},
        {"paste a line at column 0",
         {"HELLO"},
         {0, 0},
         [](TCodeEditCore &e) { e.SetSelection(QStringLiteral("x\r\n")); },
         {"x", "HELLO"},
         {0, 1}},
        {"paste two lines inside a line",
         {"HELLO"},
         {2, 0},
         [](TCodeEditCore &e) { e.SetSelection(QStringLiteral("a\r\nb")); },
         {"HEa", "bLLO"},
         {1, 1}},
        {"select all and delete leaves no line",
         {"a", "b"},
         {0, 0},
         [](TCodeEditCore &e) {
             e.SelectAll();
             e.DeleteSelection();
         },
         {},
         {0, 0}},
        {"typing over the whole text",
         {"ab", "cd"},
         {0, 0},
         [](TCodeEditCore &e) {
             e.SelectAll();
             Type(e, "z");
         },
         {"z"},
         {1, 0}},
        {"typing in an empty pane makes the first line",
         {},
         {0, 0},
         [](TCodeEditCore &e) { Type(e, "q"); },
         {"q"},
         {1, 0}},
        {"a selection over lines is deleted",
         {"abc", "def", "ghi"},
         {1, 0},
         [](TCodeEditCore &e) {
             // The offsets run "abc\r\n" 0–4, "def\r\n" 5–9 and "ghi" 10–12. Ten characters from 1
             // remove "bc\r\ndef\r\ng", which leaves "ahi".
             e.SetSelStart(1);
             e.SetSelLength(10);
             e.DeleteSelection();
         },
         {"ahi"},
         {1, 0}},
    };
    for (const TEditCase &c : cases) {
        TCodeEditCore edit;
        SetText(edit, c.Before);
        edit.SetCaretPt(c.Caret);
        c.Edit(edit);
        EXPECT_EQ(edit.Lines().Strings(), c.After) << c.Name;
        EXPECT_EQ(edit.CaretPt(), c.CaretAfter) << c.Name;
        // Undoing everything brings the text back (the first line of an empty
        // pane stays).
        while (edit.Undo()) {
        }
        // An empty Before that typing filled undoes to one empty line, not none. "Select all and
        // delete" starts from real lines, so its Before comes back as it was.
        EXPECT_EQ(edit.Lines().Strings(), c.Before.isEmpty() && !c.After.isEmpty() ? QStringList{QString()} : c.Before)
            << c.Name << " (undone)";
    }
}

TEST(CodeEditCoreTest, UndoStepsPairExplicitly)
{
    TCodeEditCore edit;
    SetText(edit, {"hello world"});
    // Typing over a selection: the character and the deletion are two steps.
    edit.SetSelStart(0);
    edit.SetSelLength(5);
    Type(edit, "J");
    EXPECT_EQ(edit.Lines().Get(0), QStringLiteral("J world"));
    ASSERT_TRUE(edit.Undo());
    EXPECT_EQ(edit.Lines().Get(0), QStringLiteral(" world"));
    ASSERT_TRUE(edit.Undo());
    EXPECT_EQ(edit.Lines().Get(0), QStringLiteral("hello world"));

    // Pasting over a selection is one step, undone and redone as a pair.
    SetText(edit, {"hello world"});
    edit.SetSelStart(6);
    edit.SetSelLength(5);
    edit.SetSelection(QStringLiteral("there"));
    EXPECT_EQ(edit.Lines().Get(0), QStringLiteral("hello there"));
    ASSERT_TRUE(edit.Undo());
    EXPECT_EQ(edit.Lines().Get(0), QStringLiteral("hello world"));
    EXPECT_FALSE(edit.CanUndo());
    ASSERT_TRUE(edit.Redo());
    EXPECT_EQ(edit.Lines().Get(0), QStringLiteral("hello there"));
    EXPECT_FALSE(edit.CanRedo());

    // A deletion followed by an unrelated insertion stays two steps.
    SetText(edit, {"abc"});
    edit.SetSelStart(0);
    edit.SetSelLength(1);
    edit.DeleteSelection();
    edit.SetCaretPt(QPoint(2, 0));
    edit.SetSelection(QStringLiteral("X"));
    EXPECT_EQ(edit.Lines().Get(0), QStringLiteral("bcX"));
    ASSERT_TRUE(edit.Undo());
    EXPECT_EQ(edit.Lines().Get(0), QStringLiteral("bc"));
    ASSERT_TRUE(edit.Undo());
    EXPECT_EQ(edit.Lines().Get(0), QStringLiteral("abc"));
}

TEST(CodeEditCoreTest, MovesTheSelectionAsOneUndoStep)
{
    struct TMoveCase {
        const char *Name;
        qint64 SelStart, SelLength, Drop;
        QStringList After;
        QString Selected;
    };
    // The first line holds 11 characters and then a two-character break, so "xyz" starts at offset
    // 13. Drop offsets count in this text as it was before the move.
    const QStringList text{QStringLiteral("abc def ghi"), QStringLiteral("xyz")};
    const TMoveCase cases[] = {
        {"after itself: it ends where it was dropped", 4, 3, 11, {"abc  ghidef", "xyz"}, "def"},
        {"before itself", 4, 3, 0, {"defabc  ghi", "xyz"}, "def"},
        {"onto the next line", 4, 4, 15, {"abc ghi", "xydef z"}, "def "},
        {"a line break with it", 8, 6, 0, {"ghi", "xabc def yz"}, "ghi\r\nx"},
        {"inside itself: nothing", 4, 3, 5, {"abc def ghi", "xyz"}, "def"},
        {"onto its own end: nothing", 4, 3, 7, {"abc def ghi", "xyz"}, "def"},
    };
    for (const TMoveCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TCodeEditCore edit;
        SetText(edit, text);
        edit.SetSelStart(c.SelStart);
        edit.SetSelLength(c.SelLength);
        // A case moves exactly when its expected text differs. MoveSelection must return that same
        // answer, and a move that does nothing must leave no step to undo.
        const bool moves = c.After != text;
        EXPECT_EQ(edit.MoveSelection(c.Drop), moves);
        EXPECT_EQ(edit.Lines().Strings(), c.After);
        EXPECT_EQ(edit.GetSelection(), c.Selected);
        if (!moves)
            continue;
        ASSERT_TRUE(edit.Undo());
        EXPECT_EQ(edit.Lines().Strings(), text);
        EXPECT_FALSE(edit.CanUndo());
        ASSERT_TRUE(edit.Redo());
        EXPECT_EQ(edit.Lines().Strings(), c.After);
    }
    TCodeEditCore readOnly;
    SetText(readOnly, text);
    readOnly.SetSelStart(4);
    readOnly.SetSelLength(3);
    readOnly.ReadOnly = true;
    EXPECT_FALSE(readOnly.MoveSelection(0));
    EXPECT_EQ(readOnly.Lines().Strings(), text);
}

TEST(CodeEditCoreTest, KeepsTheLastHundredStepsAndDropsRedoOnANewStep)
{
    TCodeEditCore edit;
    SetText(edit, {""});
    // Each typed character is its own step. After 101 characters only 100 can be undone, which
    // leaves the first "x".
    for (int i = 0; i < 101; ++i)
        Type(edit, "x");
    int undone = 0;
    while (edit.Undo())
        ++undone;
    EXPECT_EQ(undone, 100);
    EXPECT_EQ(edit.Lines().Get(0), QStringLiteral("x"));
    edit.Redo();
    edit.Redo();
    // A new step after the two redos throws away the redo steps still waiting.
    Type(edit, "y");
    EXPECT_FALSE(edit.CanRedo());
}

// The limit counts steps and drops the oldest whole: never the deletion of a
// paste over a selection without its insertion, which would leave a text
// that never was.
TEST(CodeEditCoreTest, TheLimitDropsTheOldestStepWhole)
{
    TCodeEditCore edit;
    SetText(edit, {"one two three"});
    // In the first round the three steps are typing "X" and two pastes. They fit the limit
    // exactly, so all three undo back to the original text.
    edit.UndoList().MaxSteps = 3;
    Type(edit, "X");
    for (const auto &[start, length, text] :
         {std::tuple{1, 3, QStringLiteral("1")}, std::tuple{3, 3, QStringLiteral("2")}}) {
        edit.SetSelStart(start);
        edit.SetSelLength(length);
        edit.SetSelection(text);
    }
    EXPECT_EQ(edit.Lines().Get(0), QStringLiteral("X1 2 three"));
    while (edit.Undo()) {
    }
    EXPECT_EQ(edit.Lines().Get(0), QStringLiteral("one two three"));
    // The undos may leave the caret elsewhere, so it goes back to 0. That way "Y" goes where "X"
    // did and the same selection offsets hit "one" and "two".
    edit.SetCaretPt(QPoint(0, 0));
    Type(edit, "Y");
    for (const auto &[start, length, text] :
         {std::tuple{1, 3, QStringLiteral("1")}, std::tuple{3, 3, QStringLiteral("2")},
          std::tuple{5, 5, QStringLiteral("3")}}) {
        edit.SetSelStart(start);
        edit.SetSelLength(length);
        edit.SetSelection(text);
    }
    EXPECT_EQ(edit.Lines().Get(0), QStringLiteral("Y1 2 3"));
    int undone = 0;
    while (edit.Undo())
        ++undone;
    // The second round makes four steps: "Y" and three pastes. Only three are undone, and the
    // typing of "Y" is the one dropped, so its text stays.
    EXPECT_EQ(undone, 3);
    EXPECT_EQ(edit.Lines().Get(0), QStringLiteral("Yone two three")) << "the oldest step went whole";
}

TEST(CodeEditCoreTest, CaretMovesRememberTheColumnAndWalkWords)
{
    TCodeEditCore edit;
    SetText(edit, {"0123456789abc", "abc", "01234567890123456789", "foo  bar"});
    edit.SetCaretPt(QPoint(10, 0));
    // From column 10, moving down to the 3-character "abc" clamps to column 3. The next move down,
    // to a 20-character line, returns to the remembered column 10.
    edit.KeyDown(ckDown, false, false);
    EXPECT_EQ(edit.CaretPt(), QPoint(3, 1));
    edit.KeyDown(ckDown, false, false);
    EXPECT_EQ(edit.CaretPt(), QPoint(10, 2));
    edit.SetCaretPt(QPoint(0, 3));
    // The third argument moves by words. From 0 in "foo  bar" it skips "foo" and both blanks to
    // reach column 5, and the move back returns to 0. With the second argument, End selects to the
    // line's end.
    edit.KeyDown(ckRight, false, true);
    EXPECT_EQ(edit.CaretPt(), QPoint(5, 3));
    edit.KeyDown(ckLeft, false, true);
    EXPECT_EQ(edit.CaretPt(), QPoint(0, 3));
    edit.KeyDown(ckEnd, true, false);
    EXPECT_EQ(edit.GetSelection(), QStringLiteral("foo  bar"));
}

TEST(CodeEditCoreTest, ReadOnlyRefusesEdits)
{
    TCodeEditCore edit;
    SetText(edit, {"abc"});
    edit.ReadOnly = true;
    Type(edit, "x\r");
    edit.SelectAll();
    edit.DeleteSelection();
    edit.SetSelection(QStringLiteral("y"));
    EXPECT_EQ(edit.Lines().Strings(), QStringList{QStringLiteral("abc")});
    // The refused edits leave not even an empty step behind, so nothing can be undone.
    EXPECT_FALSE(edit.CanUndo());
}

} // namespace

} // namespace code_edit_core_test
