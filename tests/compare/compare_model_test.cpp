// The compare without its window: aligned rows, moving between differences,
// block copy with undo and redo, saving panes byte for byte, and the report.

#include "compare/CompareModel.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

namespace compare_model_test {

namespace {

// One aligned row as the two panes show it: the left text, the row kind, and the left line number,
// then the right text and the right line number. A line number of 0 marks a filler row that stands
// opposite a line found on one side only. The defaulted equality lets whole row lists be checked
// with a single EXPECT_EQ.
struct TRowView {
    QString Left;
    TRowKind Kind;
    int LeftNo;
    QString Right;
    int RightNo;
    friend bool operator==(const TRowView &, const TRowView &) = default;
};

// Lets gtest print a failing row as "text/kind/number | text/number" rather than as raw bytes.
std::ostream &operator<<(std::ostream &out, const TRowView &r)
{
    return out << r.Left.toStdString() << '/' << int(r.Kind) << '/' << r.LeftNo << " | " << r.Right.toStdString() << '/'
               << r.RightNo;
}

// Reads the rows of both panes side by side. The panes must hold the same number of rows, and each
// row must have the same kind on both sides, since that is what keeps them aligned. The loop takes
// its bound from the left pane only.
std::vector<TRowView> Rows(const TCodeEditCore &p1, const TCodeEditCore &p2)
{
    std::vector<TRowView> rows;
    EXPECT_EQ(p1.Lines().Count(), p2.Lines().Count());
    for (int r = 0; r < p1.Lines().Count(); ++r) {
        EXPECT_EQ(p1.Lines().GetLineObj(r).Kind, p2.Lines().GetLineObj(r).Kind);
        rows.push_back({p1.Lines().Get(r), p1.Lines().GetLineObj(r).Kind, p1.Lines().GetLineObj(r).LineNo,
                        p2.Lines().Get(r), p2.Lines().GetLineObj(r).LineNo});
    }
    return rows;
}

class CompareModelTest : public ::testing::Test
{
protected:
    // The file names are fixed because the report test expects them. An ASSERT inside this void
    // helper returns from the helper only, so the calling test goes on even after a failed
    // compare.
    void Load(const QByteArray &a, const QByteArray &b)
    {
        m_model.File[0].SetBytes(a);
        m_model.File[0].FileName = QStringLiteral("/tmp/one.php");
        m_model.File[1].SetBytes(b);
        m_model.File[1].FileName = QStringLiteral("/tmp/two.php");
        ASSERT_TRUE(m_model.Compare(false, false));
    }

    TCompareModel m_model;
    // The two panes that DisplayDiffs fills. m_colors gives the backgrounds that the rows are
    // checked against.
    TCodeEditCore m_p1, m_p2;
    TCompareColors m_colors;
};

TEST_F(CompareModelTest, RowsLineUpWithFillersOppositeOneSidedLines)
{
    Load("a\nb\nc\nd\ne\n", "a\nx\nc\ne\nf\ng\n");
    m_model.DisplayDiffs(m_p1, m_p2, false, m_colors);
    const std::vector<TRowView> expected = {
        {"a", rkNormal, 1, "a", 1}, {"b", rkModified, 2, "x", 2}, {"c", rkNormal, 3, "c", 3},
        {"d", rkDeleted, 4, "", 0}, {"e", rkNormal, 5, "e", 4},   {"", rkAdded, 0, "f", 5},
        {"", rkAdded, 0, "g", 6},
    };
    EXPECT_EQ(Rows(m_p1, m_p2), expected);
    // Row 1 is b|x. Row 3 is d opposite a filler, and that right filler still takes the deleted
    // colour. Row 5 is a filler opposite f.
    EXPECT_EQ(m_p1.Lines().GetLineObj(1).BackClr, m_colors.Mod);
    EXPECT_EQ(m_p2.Lines().GetLineObj(3).BackClr, m_colors.Del);
    EXPECT_EQ(m_p2.Lines().GetLineObj(5).BackClr, m_colors.Add);
    // Filling the panes is not an edit, so the pane must not count as modified.
    EXPECT_FALSE(m_p1.Lines().Modified());

    // With changes only, the equal rows a, c and e are dropped, and the remaining rows keep their
    // file line numbers.
    m_model.DisplayDiffs(m_p1, m_p2, true, m_colors);
    const std::vector<TRowView> changesOnly = {
        {"b", rkModified, 2, "x", 2}, {"d", rkDeleted, 4, "", 0}, {"", rkAdded, 0, "f", 5}, {"", rkAdded, 0, "g", 6}};
    EXPECT_EQ(Rows(m_p1, m_p2), changesOnly);

    // Identical files give no changes, and the changes-only view leaves both panes empty.
    Load("same\n", "same\n");
    m_model.DisplayDiffs(m_p1, m_p2, true, m_colors);
    EXPECT_EQ(m_p1.Lines().Count(), 0);
    EXPECT_TRUE(m_model.Changes().empty());
}

TEST_F(CompareModelTest, NextAndPreviousWalkTheBlocks)
{
    Load("a\nb\nc\nd\ne\nf\n", "a\nB\nc\nd\nE\nF\nf\n");
    m_model.DisplayDiffs(m_p1, m_p2, false, m_colors);
    // Rows: a, B(mod), c, d, E(mod), F(add), f.
    const TLines &rows = m_p1.Lines();
    // NextDiff returns the first row of the next block after the given row, or -1 if there is
    // none. E at row 4 and F at row 5 are separate blocks because their kinds differ. PrevDiff
    // walks the same blocks backwards.
    EXPECT_EQ(TCompareModel::NextDiff(rows, 0), 1);
    EXPECT_EQ(TCompareModel::NextDiff(rows, 1), 4);
    EXPECT_EQ(TCompareModel::NextDiff(rows, 4), 5);
    EXPECT_EQ(TCompareModel::NextDiff(rows, 5), -1);
    EXPECT_EQ(TCompareModel::PrevDiff(rows, 6), 5);
    EXPECT_EQ(TCompareModel::PrevDiff(rows, 5), 4);
    EXPECT_EQ(TCompareModel::PrevDiff(rows, 4), 1);
    EXPECT_EQ(TCompareModel::PrevDiff(rows, 1), -1);
    // With the changes only, two separate changes of one kind form one block.
    m_model.DisplayDiffs(m_p1, m_p2, true, m_colors);
    // In the changes-only view the rows are B, E and F, so B and E sit next to each other as
    // modified rows. BlockAt joins them into rows 0 to 1.
    int first, last;
    TCompareModel::BlockAt(m_p1.Lines(), 0, first, last);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 1);
}

TEST_F(CompareModelTest, BlockCopyRevertsAddedLinesWithoutBlankLinesAndUndoesAsOneStep)
{
    // Rows: a, then filler|new1 and filler|new2 as added rows, then b, then c|C as the modified
    // row 4.
    const QByteArray one = "a\nb\nc\n", two = "a\nnew1\nnew2\nb\nC\n";
    Load(one, two);
    m_model.DisplayDiffs(m_p1, m_p2, false, m_colors);
    // Rows: a, (filler|new1), (filler|new2), b, c|C.
    ASSERT_EQ(m_p1.Lines().GetLineObj(1).Kind, rkAdded);

    // Left to right: the added lines go, no blank lines are left in their place.
    ASSERT_TRUE(TCompareModel::CopyBlock(m_p1, m_p2, 1));
    // Copying left to right turns the right side's added rows into fillers. The counts stay equal,
    // and saving drops new1 and new2.
    EXPECT_EQ(m_p2.Lines().Count(), m_p1.Lines().Count());
    EXPECT_TRUE(m_p2.Lines().Modified());
    // PaneBytes writes a pane back in the file's own encoding and line breaks, leaving out the
    // fillers.
    EXPECT_EQ(TCompareModel::PaneBytes(m_model.File[1], m_p2.Lines()), QByteArray("a\nb\nC\n"));
    // The rows that are fillers now show no line number, as saving drops them.
    EXPECT_EQ(m_p2.Lines().GetLineObj(1).LineNo, 0);
    EXPECT_EQ(m_p2.Lines().GetLineObj(2).LineNo, 0);
    // Row 3, b, keeps the number 4 it had before the copy.
    EXPECT_EQ(m_p2.Lines().GetLineObj(3).LineNo, 4);
    // The modified row copied over too.
    ASSERT_TRUE(TCompareModel::CopyBlock(m_p1, m_p2, 4));
    // After both copies the right pane saves exactly the bytes of the left file.
    EXPECT_EQ(TCompareModel::PaneBytes(m_model.File[1], m_p2.Lines()), one);

    // Undo and redo come in whole blocks.
    ASSERT_TRUE(m_p2.Undo());
    EXPECT_EQ(TCompareModel::PaneBytes(m_model.File[1], m_p2.Lines()), QByteArray("a\nb\nC\n"));
    ASSERT_TRUE(m_p2.Undo());
    EXPECT_EQ(TCompareModel::PaneBytes(m_model.File[1], m_p2.Lines()), two);
    EXPECT_EQ(m_p2.Lines().GetLineObj(1).Kind, rkAdded);
    EXPECT_EQ(m_p2.Lines().GetLineObj(1).BackClr, m_colors.Add);
    EXPECT_EQ(m_p2.Lines().GetLineObj(1).LineNo, 2);
    EXPECT_FALSE(m_p2.CanUndo());
    // Redo applies the first block copy again.
    ASSERT_TRUE(m_p2.Redo());
    EXPECT_EQ(TCompareModel::PaneBytes(m_model.File[1], m_p2.Lines()), QByteArray("a\nb\nC\n"));

    // Right to left fills the left fillers with the text.
    m_model.DisplayDiffs(m_p1, m_p2, false, m_colors);
    ASSERT_TRUE(TCompareModel::CopyBlock(m_p2, m_p1, 2));
    EXPECT_EQ(TCompareModel::PaneBytes(m_model.File[0], m_p1.Lines()), QByteArray("a\nnew1\nnew2\nb\nc\n"));
    // An unchanged row copies nothing.
    EXPECT_FALSE(TCompareModel::CopyBlock(m_p2, m_p1, 0));
    // Typing into a filler row makes it a line of the file.
    m_model.DisplayDiffs(m_p1, m_p2, false, m_colors);
    // Column 0 of row 1 is a left filler, and typing there makes it a real line of the file.
    m_p1.SetCaretPt(QPoint(0, 1));
    m_p1.KeyPressWhileEditing(u'z');
    EXPECT_EQ(TCompareModel::PaneBytes(m_model.File[0], m_p1.Lines()), QByteArray("a\nz\nb\nc\n"));
}

TEST_F(CompareModelTest, DifferencesOnlyViewSavesTheHiddenLinesInTheirPlaces)
{
    // Hidden: k1 k2 before the first change, k3 between the two, k4 k5 after.
    const QByteArray one = "k1\nk2\nold\nk3\ngone\nk4\nk5\n", two = "k1\nk2\nnew\nk3\nk4\nk5\n";
    Load(one, two);
    m_model.DisplayDiffs(m_p1, m_p2, true, m_colors);
    ASSERT_EQ(m_p1.Lines().Count(), 2); // old|new, gone|filler
    // Saving a changes-only pane puts every hidden line back in its place.
    EXPECT_EQ(TCompareModel::PaneBytes(m_model.File[0], m_p1.Lines()), one);
    EXPECT_EQ(TCompareModel::PaneBytes(m_model.File[1], m_p2.Lines()), two);

    // Block copy, its undo, typing, and deleting shown rows keep every hidden
    // line where it stood.
    ASSERT_TRUE(TCompareModel::CopyBlock(m_p2, m_p1, 0));
    EXPECT_EQ(TCompareModel::PaneBytes(m_model.File[0], m_p1.Lines()), QByteArray("k1\nk2\nnew\nk3\ngone\nk4\nk5\n"));
    // Copying the deleted row removes gone, so the left pane now saves exactly the right file.
    ASSERT_TRUE(TCompareModel::CopyBlock(m_p2, m_p1, 1));
    EXPECT_EQ(TCompareModel::PaneBytes(m_model.File[0], m_p1.Lines()), two);
    // Undo brings gone back while new stays. The caret then goes to the start of gone, at row 1.
    ASSERT_TRUE(m_p1.Undo());
    m_p1.SetCaretPt(QPoint(0, 1));
    m_p1.KeyPressWhileEditing(u'X');
    EXPECT_EQ(TCompareModel::PaneBytes(m_model.File[0], m_p1.Lines()), QByteArray("k1\nk2\nnew\nk3\nXgone\nk4\nk5\n"));
    // Once every shown row is deleted, only the hidden lines are saved, still in their order.
    m_p1.SelectAll();
    m_p1.DeleteSelection();
    EXPECT_EQ(m_p1.Lines().Count(), 0);
    EXPECT_EQ(TCompareModel::PaneBytes(m_model.File[0], m_p1.Lines()), QByteArray("k1\nk2\nk3\nk4\nk5\n"));

    // Deleting the last row hands its hidden lines on to the end.
    m_model.DisplayDiffs(m_p1, m_p2, true, m_colors);
    // Rows are deleted through Lines directly, last row first. k4 and k5, which followed the last
    // row, must still be saved at the end.
    m_p1.Lines().Delete(1);
    m_p1.Lines().Delete(0);
    EXPECT_EQ(TCompareModel::PaneBytes(m_model.File[0], m_p1.Lines()), QByteArray("k1\nk2\nk3\nk4\nk5\n"));
}

TEST_F(CompareModelTest, PanesSaveByteForByteInEveryEncodingAndLineBreak)
{
    // Builds a UTF-16LE file by hand: a byte order mark, then each byte of the text followed by a
    // zero byte.
    QByteArray utf16("\xFF\xFE", 2);
    for (char c : QByteArray("one\r\ntwo\r\nthree"))
        utf16 += QByteArray(1, c) + QByteArray(1, '\0');
    // Line break styles, a missing final break, single-byte text, marked UTF-8, a doubled mark,
    // UTF-16, an empty file and a file of breaks only.
    const QByteArray files[] = {
        "crlf\r\nlines\r\n",
        "mixed\nbreaks\r\nand\rno final break",
        "ansi caf\xE9\nline\n",
        "\xEF\xBB\xBFwith mark\n\xC3\xA9t\xC3\xA9\n",
        "\xEF\xBB\xBF\xEF\xBB\xBF\tmark twice\n",
        utf16,
        "",
        "\n\n\n",
    };
    for (const QByteArray &bytes : files) {
        Load(bytes, "other\n");
        // Each file must come back unchanged twice: once after FillPane alone, and again after
        // DisplayDiffs lays it beside the other file.
        m_model.FillPane(0, m_p1);
        EXPECT_EQ(TCompareModel::PaneBytes(m_model.File[0], m_p1.Lines()), bytes) << bytes.toStdString();
        m_model.DisplayDiffs(m_p1, m_p2, false, m_colors);
        EXPECT_EQ(TCompareModel::PaneBytes(m_model.File[0], m_p1.Lines()), bytes) << bytes.toStdString();
    }
    // An edit changes only its own line; the rest keeps its bytes.
    Load("caf\xE9\r\nkeep\nlast", "x\n");
    m_model.DisplayDiffs(m_p1, m_p2, false, m_colors);
    // The caret goes after keep. The edited line keeps its own break, and the first line keeps
    // both its single-byte character and its CRLF.
    m_p1.SetCaretPt(QPoint(4, 1));
    m_p1.KeyPressWhileEditing(u'!');
    EXPECT_EQ(TCompareModel::PaneBytes(m_model.File[0], m_p1.Lines()), QByteArray("caf\xE9\r\nkeep!\nlast"));

}

// What each encoding can hold, so that a save asks before it would lose a
// character.
TEST_F(CompareModelTest, PanesKnowWhatTheirEncodingCannotHold)
{
    // Each case gives an encoding, a text, and whether that text can be stored in that encoding
    // without loss.
    const struct {
        TCompareEncoding encoding;
        QString text;
        bool fits;
    } cases[] = {
        {ceAnsi, QStringLiteral("caf\u00e9 \u20ac \u2019"), true}, // windows-1252 has these
        {ceAnsi, QStringLiteral("\u0142\u00f3d\u017a"), false},
        {ceAnsi, QStringLiteral("\u0081"), true}, // an undefined byte read back as itself
        {ceUtf8, QStringLiteral("\u0142 \U0001F600"), true},
        {ceUtf8, QString(QChar(0xD800)), false},
        {ceUtf16LE, QString(QChar(0xD800)), true},
    };
    // A lone surrogate fails in UTF-8 yet passes in UTF-16LE.
    for (const auto &c : cases)
        EXPECT_EQ(CompareTextFits(c.encoding, c.text), c.fits) << c.text.toStdString() << " in " << int(c.encoding);

    // A pane loaded from a single-byte file fits until someone types a character that the encoding
    // lacks.
    Load("caf\xE9\n", "x\n");
    m_model.DisplayDiffs(m_p1, m_p2, false, m_colors);
    EXPECT_TRUE(TCompareModel::PaneFits(m_model.File[0], m_p1.Lines()));
    m_p1.SetCaretPt(QPoint(4, 0));
    m_p1.KeyPressWhileEditing(QChar(0x0142));
    EXPECT_FALSE(TCompareModel::PaneFits(m_model.File[0], m_p1.Lines()));
}

TEST_F(CompareModelTest, ReportFollowsTheRowKinds)
{
    // The block headers take the line number from the side that has the lines. Added blocks use
    // the right side, at 1 and 6. Modified and deleted blocks use the left side, at 2 and 4.
    Load("first\nold\nkeep\ngone\nend\n", "new top\nfirst\nnew\nkeep\nend\nadded\n");
    // Fixed file ages make the "Last modified" lines predictable.
    m_model.File[0].Age = QDateTime(QDate(2026, 1, 2), QTime(3, 4));
    m_model.File[1].Age = QDateTime(QDate(2026, 5, 6), QTime(7, 8));
    // Equal colours must not merge runs of different kinds.
    m_colors.Mod = m_colors.Del;
    // Both views must give the same report, so hidden equal lines must not change the block
    // positions.
    for (bool diffsOnly : {false, true}) {
        m_model.DisplayDiffs(m_p1, m_p2, diffsOnly, m_colors);
        // Dates use the system locale's short formats, so the expected text holds on any machine.
        const QDateTime now(QDate(2026, 12, 14), QTime(15, 0));
        const QLocale locale = QLocale::system();
        const QString format =
            locale.dateFormat(QLocale::ShortFormat) + QStringLiteral(", ") + locale.timeFormat(QLocale::ShortFormat);
        const QString rule(80, u'=');
        const QStringList expected = {
            QStringLiteral("Difference Report - ") + now.toString(format),
            rule,
            QString(),
            QStringLiteral("File 1: \"/tmp/one.php\""),
            QStringLiteral("        Last modified on ") + m_model.File[0].Age.toString(format),
            QStringLiteral("File 2: \"/tmp/two.php\""),
            QStringLiteral("        Last modified on ") + m_model.File[1].Age.toString(format),
            QString(),
            rule,
            QStringLiteral("Lines added at 1"),
            rule,
            QStringLiteral("+ new top"),
            rule,
            QStringLiteral("Lines modified at 2"),
            rule,
            QStringLiteral("- old"),
            QStringLiteral("+ new"),
            rule,
            QStringLiteral("Lines deleted at 4"),
            rule,
            QStringLiteral("- gone"),
            rule,
            QStringLiteral("Lines added at 6"),
            rule,
            QStringLiteral("+ added"),
        };
        // Report works from the two panes' rows and from the time it is given.
        EXPECT_EQ(m_model.Report(m_p1.Lines(), m_p2.Lines(), now), expected) << "differences only " << diffsOnly;
    }
}

TEST_F(CompareModelTest, AnEarlierCancelDoesNotStopTheNextCompare)
{
    // The files are set without Load, and Cancel is called before Compare has started. Compare
    // must still succeed, with the one change b|c.
    m_model.File[0].SetBytes("a\nb\n");
    m_model.File[1].SetBytes("a\nc\n");
    m_model.Diff.Cancel();
    EXPECT_TRUE(m_model.Compare(false, false));
    EXPECT_EQ(m_model.Changes().size(), 1u);
}

} // namespace

} // namespace compare_model_test
