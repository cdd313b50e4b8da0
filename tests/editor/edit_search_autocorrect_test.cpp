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

} // namespace edit_search_autocorrect_test
