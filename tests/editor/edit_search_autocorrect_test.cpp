// The editor control with a search engine and an auto-correction component,
// driven by Qt key and mouse events on the offscreen platform.

#include "editor/CustomVeEdit.h"
#include "editcore/VeAutoCorrect.h"
#include "text/VeEditRegexSearch.h"

#include <gtest/gtest.h>

#include <climits>

#include <QApplication>
#include <QElapsedTimer>
#include <QProgressDialog>
#include <QTest>
#include <QTimer>

namespace edit_search_autocorrect_test {

namespace {

QPoint At(TVeEdit &e, int ch, int line)
{
    const QPoint p = e.RowColumnToPixels(e.BufferToDisplayPos({ch, line}));
    return p + QPoint(e.CellWidth() / 4, e.RowHeight() / 2);
}

} // namespace

TEST(EditControlSearch, AutoCorrectionByKeysAndClick)
{
    TVeEdit edit;
    edit.resize(400, 300);
    edit.show();
    QApplication::processEvents();
    edit.setFocus();
    TVeAutoCorrect ac;
    ac.Items()->Add(QStringLiteral("teh\tthe"));
    ac.SetOptions(TAsVeAutoCorrectOptions{ascoIgnoreCase, ascoMaintainCase, ascoCorrectOnMouseDown});
    ac.SetEditor(edit.AutoCorrectTarget());

    QTest::keyClicks(&edit, QStringLiteral("Teh cat"));
    EXPECT_EQ(edit.Lines()->Get(0), QStringLiteral("The cat"));
    QTest::keyClick(&edit, Qt::Key_Return);
    edit.SetModified(false);
    // Text that reached the line without typing a word break is corrected
    // when the user clicks elsewhere.
    edit.SetSelText(QStringLiteral("teh end"));
    edit.ClearUndo();
    QTest::keyClick(&edit, Qt::Key_Left);
    QTest::mouseClick(edit.viewport(), Qt::LeftButton, Qt::NoModifier, At(edit, 2, 1));
    EXPECT_EQ(edit.Lines()->Get(1), QStringLiteral("the end"));
    EXPECT_TRUE(edit.Modified());
    EXPECT_EQ(edit.CaretXY(), (TBufferCoord{2, 1}));
    QTest::keyClick(&edit, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(edit.Lines()->Get(1), QStringLiteral("teh end"));
}

TEST(EditControlSearch, RegexReplaceAllAndUndo)
{
    TVeEdit edit;
    TVeEditRegexSearch engine;
    edit.SetSearchEngine(&engine);
    edit.SetText(QStringLiteral("name=a\r\nsize=10"));
    EXPECT_EQ(edit.SearchReplace(QStringLiteral("(\\w+)=(\\w+)"), QStringLiteral("$2 is $1"),
                                 TVeSearchOptions{soReplaceAll, soEntireScope}),
              2);
    EXPECT_EQ(edit.Text(), QStringLiteral("a is name\r\n10 is size"));
    EXPECT_TRUE(edit.Modified());
    edit.Undo();
    EXPECT_EQ(edit.Text(), QStringLiteral("name=a\r\nsize=10"));
}

TEST(EditControlSearch, ALongSearchLetsTheWindowRepaintBeforeItsProgressShows)
{
    TVeEdit edit;
    edit.resize(400, 300);
    edit.show();
    edit.SetText(QStringList(300000, QStringLiteral("ab ab cd ef gh ij kl mn op qr st uv wx yz")).join(u'\n'));
    TVeEditRegexSearch regex;
    edit.SetSearchEngine(&regex);
    edit.SetSearchProgressTiming(INT_MAX, 100); // no progress dialog in this search
    int ticks = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&ticks] { ++ticks; });
    tick.start(0);
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(edit.SearchReplace(QStringLiteral("[a-z ]{3,}[0-9]"), QString(), TVeSearchOptions{soEntireScope}), 0);
    const qint64 took = clock.elapsed();
    tick.stop();
    EXPECT_EQ(edit.findChild<QProgressDialog *>(), nullptr);
    if (took < 250)
        GTEST_SKIP() << "the search took " << took << " ms: too short to tell";
    EXPECT_GE(ticks, 2) << "the event loop did not run in " << took << " ms of searching";
}

TEST(EditControlSearch, LongReplaceShowsProgressAndEscStopsIt)
{
    TVeEdit edit;
    edit.resize(400, 300);
    edit.show();
    QStringList lines;
    for (int i = 0; i < 400; ++i)
        lines << QStringLiteral("ab ab");
    edit.SetText(lines.join(u'\n'));
    TVeEditRegexSearch regex;
    edit.SetSearchEngine(&regex);
    edit.SetSearchProgressTiming(0, 0);
    int shown = 0;
    bool pressed = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *dialog = edit.findChild<QProgressDialog *>();
        if (!dialog || !dialog->isVisible() || pressed)
            return;
        ++shown;
        pressed = true;
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    poll.start(0);
    const int count =
        edit.SearchReplace(QStringLiteral("a(b)"), QStringLiteral("$1"), TVeSearchOptions{soReplaceAll, soEntireScope});
    poll.stop();
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(edit.SearchCancelled());
    EXPECT_GT(count, 0);
    EXPECT_LT(count, 800) << "stopped before the end";
    EXPECT_EQ(edit.Lines()->Get(0), QStringLiteral("b b"));
    EXPECT_EQ(edit.Lines()->Get(399), QStringLiteral("ab ab"));
    EXPECT_EQ(edit.findChild<QProgressDialog *>(), nullptr) << "the dialog is gone once the walk ends";
    edit.Undo();
    EXPECT_EQ(edit.Lines()->Get(0), QStringLiteral("ab ab")) << "the part done is one undo step";
}

// The editor control that counts what its core asks of the window.
class TCountingEdit : public TVeEdit
{
public:
    void Reset()
    {
        invalidates = scrolls = changes = 0;
        invalidated = QRect();
    }
    int invalidates = 0;
    int scrolls = 0;
    int changes = 0;
    QRect invalidated;

protected:
    void ViewInvalidateRect(const QRect &rect) override
    {
        ++invalidates;
        invalidated = invalidated.united(rect);
        TVeEdit::ViewInvalidateRect(rect);
    }
    void ViewScroll(int dx, int dy, const QRect &area) override
    {
        ++scrolls;
        TVeEdit::ViewScroll(dx, dy, area);
    }
};

// Undo and redo of a Replace All that changed 50,000 lines scattered over
// 150,000, by Ctrl+Z and Ctrl+Shift+Z: each step is one change to the
// window (a handful of repaint requests, no scrolling of pixels per line,
// one OnChange), gives back exactly the bytes, leaves the caret where the
// step ends and shows it there, and repaints the changed lines in view.
// With trailing blanks on every other changed line and Trim Trailing Spaces
// on, the cut blanks are items of the step as well.
TEST(EditControlSearch, ReplayOfAManyLineStepIsOneChangeToTheWindow)
{
    struct TCase {
        const char *name;
        bool blanks;
    };
    const TCase cases[] = {{"no blanks", false}, {"trimmed lines", true}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        QStringList lines;
        for (int i = 0; i < 150000; ++i) {
            QString line = i % 3 == 0 ? QStringLiteral("        return $value%1 + 1;").arg(i)
                                      : QStringLiteral("        $x%1 = helper($y, %1);").arg(i);
            if (c.blanks && i % 6 == 0)
                line += QStringLiteral("  ");
            lines += line;
        }
        const QString original = lines.join(QStringLiteral("\r\n"));
        TCountingEdit edit;
        edit.resize(400, 300);
        edit.Gutter()->SetShowLineNumbers(true);
        edit.show();
        edit.setFocus();
        // Up and Down keep the column the caret was last put at.
        edit.SetOptions(edit.Options() | eoTrimTrailingSpaces | eoGroupUndo | eoKeepCaretX);
        TVeEditRegexSearch engine;
        edit.SetSearchEngine(&engine);
        edit.SetSearchProgressTiming(INT_MAX, 100);
        edit.SetText(original);
        edit.OnChange = [&edit](TVeEditCore *) { ++edit.changes; };
        // The caret in the middle of the text, the view around it.
        edit.SetCaretXY({3, 75001});
        edit.EnsureCursorPosVisible();
        QApplication::processEvents();
        ASSERT_EQ(edit.SearchReplace(QStringLiteral("return"), QStringLiteral("give"),
                                     TVeSearchOptions{soReplaceAll, soEntireScope}),
                  50000);
        const QString replaced = edit.Text();
        const TBufferCoord replacedCaret = edit.CaretXY();
        ASSERT_NE(replaced, original);
        QApplication::processEvents();

        // The rows of the lines in view that the step changed.
        const auto changedRowsInView = [&edit] {
            QRect rows;
            const int last = std::min(edit.Lines()->GetCount(), edit.TopLine() + edit.VisibleRows() - 1);
            for (int line = edit.TopLine(); line <= last; ++line)
                if ((line - 1) % 3 == 0)
                    rows = rows.united(QRect(edit.GutterWidth(), int(edit.RowToY(line)), 1, edit.RowHeight()));
            return rows;
        };
        struct TStep {
            const char *name;
            Qt::KeyboardModifiers keys;
            const QString &text;
            TBufferCoord caret;
        };
        const TStep steps[] = {
            {"undo", Qt::ControlModifier, original, TBufferCoord{9, 1}},
            {"redo", Qt::ControlModifier | Qt::ShiftModifier, replaced, replacedCaret},
            {"undo again", Qt::ControlModifier, original, TBufferCoord{9, 1}},
        };
        for (const TStep &step : steps) {
            SCOPED_TRACE(step.name);
            // The caret elsewhere first, in another column.
            edit.SetCaretXY({3, 75001});
            QApplication::processEvents();
            edit.Reset();
            QTest::keyClick(&edit, Qt::Key_Z, step.keys);
            EXPECT_EQ(edit.Text(), step.text);
            EXPECT_EQ(edit.CaretXY(), step.caret);
            EXPECT_TRUE(edit.CaretInView()) << "top line " << edit.TopLine();
            EXPECT_LE(edit.invalidates, 6) << "repaint requests for one step";
            EXPECT_LE(edit.scrolls, 1) << "pixel scrolls for one step";
            EXPECT_EQ(edit.changes, 1) << "change reports for one step";
            const QRect rows = changedRowsInView();
            EXPECT_FALSE(rows.isEmpty());
            EXPECT_TRUE(edit.scrolls > 0 || edit.invalidated.contains(rows))
                << "the changed lines in view are repainted";
            QApplication::processEvents();
            // Down keeps the column where the step left the caret.
            QTest::keyClick(&edit, Qt::Key_Down);
            EXPECT_EQ(edit.CaretXY(), (TBufferCoord{step.caret.Char, step.caret.Line + 1}));
            QTest::keyClick(&edit, Qt::Key_Up);
        }
    }
}

} // namespace edit_search_autocorrect_test
