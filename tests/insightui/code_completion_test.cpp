// Code completion in real document windows on the offscreen platform, driven
// by key events: the completion list and its filtering, replacing the word,
// undo, the parameter hint, tags closed on ">", caret placement and files that
// cannot be read.
#include "common/TestPaths.h"
#include "common/DocumentFixture.h"

#include "insight/CodeInsight.h"
#include "insight/FormattedText.h"
#include "insightui/CompletionProposalForm.h"
#include "shell/EditorForm.h"
#include "insightui/VeCompletionProposal.h"
#include "common/Patience.h"

#include <QApplication>
#include <QGuiApplication>
#include <QColorDialog>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolTip>

#include <algorithm>
#include <cstdlib>

namespace code_completion_test {

namespace {

const QString kData = SourcePath(QStringLiteral("data/"));

class CodeCompletionTest : public DocumentFixture
{
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        module->CreateCodeInsight(kData);
        module->CompletionProposal->SetTimerInterval(20);
        module->ParameterProposal->SetTimerInterval(20);
        host->area.show();
    }

    // Opens text in a document of that name; "|" is the caret.
    TCustomVeEdit *Edit(const QString &name, QString text)
    {
        const qsizetype bar = text.indexOf(u'|');
        const QString before = text.left(bar);
        text.remove(bar, 1);
        WriteFile(name, text.toUtf8());
        TEditorForm *form = Open(name);
        form->FormActivate();
        TCustomVeEdit *edit = form->Editor;
        QApplication::setActiveWindow(edit->window());
        edit->setFocus();
        // Lists and hints open only while the application is active, which
        // the platform says through events of its own: they have come. The
        // window with the platform's focus is the one that says so; the
        // active window above is set at once, and the application could still
        // look active from the last test's window while the platform's word
        // that it has gone (making it inactive for a while) is yet to come.
        edit->window()->activateWindow();
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return QGuiApplication::applicationState() == Qt::ApplicationActive &&
                       QApplication::activeWindow() == edit->window() &&
                       QGuiApplication::focusWindow() == edit->window()->windowHandle();
            },
            kPatienceMs))
            << FocusState(edit);
        edit->setFocus();
        const int line = int(before.count(u'\n')) + 1;
        edit->SetCaretXY(BufferCoord(int(before.size() - before.lastIndexOf(u'\n')), line));
        return edit;
    }

    static QString Line(TCustomVeEdit *edit, int line) { return edit->Lines()->Get(line - 1); }

    // What decides whether a popup may open, for a wait that ran out.
    static std::string FocusState(TCustomVeEdit *edit)
    {
        const QWindow *focus = QGuiApplication::focusWindow();
        const QWidget *active = QApplication::activeWindow();
        return QStringLiteral("application %1, focus window %2, active window %3, editor focused %4, line \"%5\"")
            .arg(QGuiApplication::applicationState() == Qt::ApplicationActive ? QStringLiteral("active")
                                                                                : QStringLiteral("not active"))
            .arg(focus ? focus->objectName() + u'/' + QString::fromLatin1(focus->metaObject()->className())
                       : QStringLiteral("none"))
            .arg(active ? QString::fromLatin1(active->metaObject()->className()) : QStringLiteral("none"))
            .arg(edit->hasFocus() ? QStringLiteral("yes") : QStringLiteral("no"))
            .arg(edit->LineText())
            .toStdString();
    }

    TVeBaseCompletionProposalForm *List() const { return module->CompletionProposal->Form(); }
    TVeBaseCompletionProposalForm *Hint() const { return module->ParameterProposal->Form(); }
};

} // namespace

TEST_F(CodeCompletionTest, ShortcutOpensAFilteredListAndEnterReplacesTheWord)
{
    TCustomVeEdit *edit = Edit(QStringLiteral("a.php"), QStringLiteral("<?php\n$n = str|xyz;\n"));
    QTest::keyClick(edit, Qt::Key_Space, Qt::ControlModifier);
    ASSERT_TRUE(List()->isVisible());
    EXPECT_EQ(Line(edit, 2), QStringLiteral("$n = strxyz;")) << "the shortcut's space is not typed";
    EXPECT_EQ(List()->CurrentString(), QStringLiteral("str"));
    for (int i = 0; i < List()->AssignedCount(); ++i)
        ASSERT_TRUE(StripFormatCommands(List()->AssignedText(i)).contains(QStringLiteral(" str"))) << i;
    // The next letters are typed and narrow the list: nothing is swallowed.
    QTest::keyClicks(edit, QStringLiteral("le"));
    EXPECT_EQ(Line(edit, 2), QStringLiteral("$n = strlexyz;"));
    EXPECT_EQ(List()->CurrentString(), QStringLiteral("strle"));
    ASSERT_GE(List()->AssignedCount(), 1);
    EXPECT_FALSE(edit->hasFocus() == false && QApplication::focusWidget() == List()) << "the list never takes the focus";
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_FALSE(List()->isVisible());
    // The whole word under the caret is replaced, in one undo step.
    EXPECT_EQ(Line(edit, 2), QStringLiteral("$n = strlen;"));
    EXPECT_EQ(Line(edit, 3), QString());
    edit->Undo();
    EXPECT_EQ(Line(edit, 2), QStringLiteral("$n = strlexyz;"));
}

TEST_F(CodeCompletionTest, EndCharacterReplacesOnlyThePartBeforeTheCaret)
{
    // The typed "(" alone, without the closing one the editor may add.
    EditorConfiguration->SetStates(TEditorState::eoCloseParentheses, false);
    TCustomVeEdit *edit = Edit(QStringLiteral("b.php"), QStringLiteral("<?php strl|abc\n"));
    QTest::keyClick(edit, Qt::Key_Space, Qt::ControlModifier);
    ASSERT_TRUE(List()->isVisible());
    QTest::keyClick(edit, Qt::Key_ParenLeft);
    EXPECT_FALSE(List()->isVisible());
    EXPECT_EQ(Line(edit, 1), QStringLiteral("<?php strlen(abc"));
}

TEST_F(CodeCompletionTest, NoLetterIsSwallowedWhenNothingIsOffered)
{
    // Plain text: no provider answers, so the shortcut opens nothing.
    TCustomVeEdit *edit = Edit(QStringLiteral("c.txt"), QStringLiteral("ab|\n"));
    QTest::keyClick(edit, Qt::Key_Space, Qt::ControlModifier);
    EXPECT_FALSE(List()->isVisible());
    QTest::keyClicks(edit, QStringLiteral("cd"));
    EXPECT_EQ(Line(edit, 1), QStringLiteral("abcd"));
}

TEST_F(CodeCompletionTest, TypedLessThanOpensTheTagListAndAttributesPlaceTheCaret)
{
    TCustomVeEdit *edit = Edit(QStringLiteral("d.html"), QStringLiteral("<p>|\n"));
    QTest::keyClick(edit, Qt::Key_Less);
    ASSERT_TRUE(QTest::qWaitFor([&] { return List()->isVisible(); }, kPatienceMs)) << FocusState(edit);
    QTest::keyClicks(edit, QStringLiteral("im"));
    ASSERT_GE(List()->AssignedCount(), 1);
    EXPECT_EQ(StripFormatCommands(List()->AssignedText(0)).trimmed(), QStringLiteral("img"));
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(Line(edit, 1), QStringLiteral("<p><img"));
    // A blank after the tag name offers its attributes; the chosen one leaves the caret between its quotes.
    QTest::keyClick(edit, Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return List()->isVisible(); }, kPatienceMs)) << FocusState(edit);
    QTest::keyClicks(edit, QStringLiteral("alig"));
    QTest::keyClick(edit, Qt::Key_Tab);
    EXPECT_EQ(Line(edit, 1), QStringLiteral("<p><img align=\"\""));
    EXPECT_EQ(edit->CaretXY().Char, 16);
    // ... and the value list follows.
    ASSERT_TRUE(QTest::qWaitFor([&] { return List()->isVisible(); }, kPatienceMs)) << FocusState(edit);
    EXPECT_EQ(StripFormatCommands(List()->AssignedText(0)).trimmed(), QStringLiteral("top"));
}

TEST_F(CodeCompletionTest, ParameterHintBoldsTheArgumentAtTheCaret)
{
    TCustomVeEdit *edit = Edit(QStringLiteral("e.php"), QStringLiteral("<?php\n$x = |\n"));
    QTest::keyClicks(edit, QStringLiteral("str_pad("));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Hint()->isVisible(); }, kPatienceMs)) << FocusState(edit);
    EXPECT_EQ(Hint()->DisplayKind(), ctParams);
    ASSERT_EQ(Hint()->AssignedCount(), 1);
    EXPECT_EQ(Hint()->CurrentIndex, 2);
    QTest::keyClicks(edit, QStringLiteral("$s, 10, "));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Hint()->CurrentIndex == 4; }, kPatienceMs));
    const QString shown = FormatParamList(Hint()->AssignedText(0), Hint()->CurrentIndex);
    EXPECT_TRUE(shown.contains(QStringLiteral("\\style{~B}") + QChar(0xA0) + QStringLiteral("string"))) << qPrintable(shown);
    EXPECT_GT(Hint()->width(), 100);
    // ";" ends the statement: the hint goes.
    QTest::keyClicks(edit, QStringLiteral("' ');"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Hint()->isVisible(); }, kPatienceMs));
}

TEST_F(CodeCompletionTest, GreaterThanClosesTags)
{
    struct Case {
        const char *file;
        const char *text;
        const char *result;
        int caret;
    } cases[] = {
        {"f.html", "<div|", "<div></div>", 6},
        {"g.html", "<br|", "<br />", 7},
        {"h.html", "<br/|", "<br/>", 6},
        {"i.html", "<wbr|", "<wbr></wbr>", 6},   // unknown tag: closed
        {"j.xml", "<br|", "<br></br>", 5},       // XML: never the HTML empty-element way
        {"k.html", "<!-- x|", "<!-- x>", 8},
        {"l.php", "<?php $a =|", "<?php $a =>", 12},
    };
    for (const Case &c : cases) {
        TCustomVeEdit *edit = Edit(QString::fromUtf8(c.file), QString::fromUtf8(c.text));
        QTest::keyClick(edit, Qt::Key_Greater);
        EXPECT_EQ(Line(edit, 1), QString::fromUtf8(c.result)) << c.file;
        EXPECT_EQ(edit->CaretXY().Char, c.caret) << c.file;
    }
}

// A tag name the list put in, in a pair of tags, is closed by ">" as if
// typed: ">" completing the list, or typed after Enter completed it.
TEST_F(CodeCompletionTest, CompletedTagNamesAreClosedLikeTypedOnes)
{
    for (const bool enter : {false, true}) {
        TCustomVeEdit *edit = Edit(QStringLiteral("n.html"), QStringLiteral("<p>|</p>\n"));
        QTest::keyClick(edit, Qt::Key_Less);
        ASSERT_TRUE(QTest::qWaitFor([&] { return List()->isVisible(); }, kPatienceMs)) << FocusState(edit);
        QTest::keyClicks(edit, QStringLiteral("tabl"));
        if (enter) {
            QTest::keyClick(edit, Qt::Key_Return);
            EXPECT_EQ(Line(edit, 1), QStringLiteral("<p><table</p>"));
        }
        QTest::keyClick(edit, Qt::Key_Greater);
        EXPECT_EQ(Line(edit, 1), QStringLiteral("<p><table></table></p>")) << enter;
        EXPECT_EQ(edit->CaretXY().Char, 11) << enter;
    }
}

TEST_F(CodeCompletionTest, CssPropertiesThenValues)
{
    TCustomVeEdit *edit = Edit(QStringLiteral("m.css"), QStringLiteral("p {\n  |\n}\n"));
    QTest::keyClick(edit, Qt::Key_Space, Qt::ControlModifier);
    ASSERT_TRUE(List()->isVisible());
    QTest::keyClicks(edit, QStringLiteral("text-al"));
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(Line(edit, 2).trimmed(), QStringLiteral("text-align:"));  // the editor keeps no trailing blank
    ASSERT_TRUE(QTest::qWaitFor([&] { return List()->isVisible(); }, kPatienceMs)) << FocusState(edit);
    QTest::keyClicks(edit, QStringLiteral("cen"));
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(Line(edit, 2), QStringLiteral("  text-align: center;"));
}

TEST_F(CodeCompletionTest, CssInsideTheStyleElementOfAPage)
{
    const struct {
        const char *file;
        const char *text;
    } cases[] = {
        {"s.php", "<?php $a = 1; ?>\n<html><head>\n<style>\nbody {\n  |\n}\n</style>\n"},
        {"s.html", "<html><head>\n<style type=\"text/css\">\nbody {\n  |\n}\n</style>\n"},
        {"s.htm", "<html><head><STYLE>p { | }</STYLE></head></html>\n"},
    };
    for (const auto &c : cases) {
        TCustomVeEdit *edit = Edit(QString::fromUtf8(c.file), QString::fromUtf8(c.text));
        EXPECT_EQ(module->GetSyntaxSchemeAtCaretXY(), lkCss) << c.file;
        QTest::keyClick(edit, Qt::Key_Space, Qt::ControlModifier);
        ASSERT_TRUE(List()->isVisible()) << c.file;
        QTest::keyClicks(edit, QStringLiteral("text-al"));
        QTest::keyClick(edit, Qt::Key_Return);
        EXPECT_TRUE(Line(edit, edit->CaretXY().Line).contains(QStringLiteral("text-align:"))) << c.file;
        // The value list follows by itself.
        ASSERT_TRUE(QTest::qWaitFor([&] { return List()->isVisible(); }, kPatienceMs)) << c.file;
        QTest::keyClicks(edit, QStringLiteral("cen"));
        QTest::keyClick(edit, Qt::Key_Return);
        EXPECT_TRUE(Line(edit, edit->CaretXY().Line).contains(QStringLiteral("text-align: center;"))) << c.file;
    }
    // Before the style element's tag is complete and after it ends, the page is HTML.
    for (const char *text : {"<html><style>p {}</style>\n<p>|</p>\n", "<html><style type=\"|\">\n"}) {
        Edit(QStringLiteral("t.html"), QString::fromUtf8(text));
        EXPECT_EQ(module->GetSyntaxSchemeAtCaretXY(), lkHtml) << text;
    }
}

TEST_F(CodeCompletionTest, MalformedLibraryLeavesTheProviderEmptyWithAWarning)
{
    WriteFile(QStringLiteral("php.xml"), "<php><group c='x'><functions>");
    QStringList warnings;
    module->OnWarning = [&](const QString &m) { warnings << m; };
    module->CreateCodeInsight(dir.path() + u'/');
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].contains(QStringLiteral("php.xml")));
    EXPECT_TRUE(module->PhpInsight->InsertTexts().isEmpty());
    TCustomVeEdit *edit = Edit(QStringLiteral("n.php"), QStringLiteral("<?php str|\n"));
    QTest::keyClick(edit, Qt::Key_Space, Qt::ControlModifier);
    EXPECT_FALSE(List()->isVisible());
    QTest::keyClick(edit, Qt::Key_A);
    EXPECT_EQ(Line(edit, 1), QStringLiteral("<?php stra"));
}

TEST_F(CodeCompletionTest, ShortcutCanBeMappedToAnotherKey)
{
    module->CompletionProposal->ShortCutKey = VK_F2;
    module->CompletionProposal->ShortCutShift = 0;
    TCustomVeEdit *edit = Edit(QStringLiteral("o.php"), QStringLiteral("<?php str|\n"));
    QTest::keyClick(edit, Qt::Key_Space, Qt::ControlModifier);
    EXPECT_FALSE(List()->isVisible());
    QTest::keyClick(edit, Qt::Key_F2);
    EXPECT_TRUE(List()->isVisible());
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_FALSE(List()->isVisible());
}

TEST_F(CodeCompletionTest, ResizingKeepsWholeLinesAndTheNextListOpensAtThatSize)
{
    TCustomVeEdit *edit = Edit(QStringLiteral("r.php"), QStringLiteral("<?php\n$n = s|\n"));
    QTest::keyClick(edit, Qt::Key_Space, Qt::ControlModifier);
    TVeBaseCompletionProposalForm *list = List();
    ASSERT_TRUE(list->isVisible());
    const int lineHeight = list->EffectiveItemHeight();
    ASSERT_GT(lineHeight, 0);
    EXPECT_EQ(list->VisibleLines(), 8);
    EXPECT_EQ(list->height(), list->HeightForLines(8));
    const int frame = TVeBaseCompletionProposalForm::kSizingFrame;
    auto drag = [&](QPoint from, QPoint by) {
        QTest::mousePress(list, Qt::LeftButton, {}, from);
        QTest::mouseMove(list, from + by);
        QTest::mouseRelease(list, Qt::LeftButton, {}, from + by);
    };

    // The bottom edge dragged down by two and a half lines: two more lines, no half line.
    const int top = list->y();
    drag(QPoint(list->width() / 2, list->height() - 1), QPoint(0, lineHeight * 5 / 2));
    EXPECT_EQ(list->VisibleLines(), 10);
    EXPECT_EQ(list->height(), list->HeightForLines(10));
    EXPECT_EQ(list->y(), top);
    // The top edge dragged down past the bottom: one line is left, the bottom stays.
    const int bottom = list->geometry().bottom();
    drag(QPoint(list->width() / 2, 0), QPoint(0, list->height() * 2));
    EXPECT_EQ(list->VisibleLines(), 1);
    EXPECT_EQ(list->geometry().bottom(), bottom);
    drag(QPoint(list->width() / 2, 0), QPoint(0, -lineHeight * 5));
    EXPECT_EQ(list->VisibleLines(), 6);
    // The right edge: never narrower than the scroll bar and the frame.
    drag(QPoint(list->width() - 1, list->height() / 2), QPoint(-5000, 0));
    const int narrowest = list->width();
    EXPECT_LT(narrowest, 60);
    EXPECT_GE(narrowest, 2 * frame + 1);
    drag(QPoint(list->width() - 1, list->height() / 2), QPoint(150, 0));
    EXPECT_EQ(list->width(), narrowest + 150);
    // The bottom right corner moves both.
    drag(QPoint(list->width() - 1, list->height() - 1), QPoint(40, lineHeight));
    EXPECT_EQ(list->width(), narrowest + 190);
    EXPECT_EQ(list->VisibleLines(), 7);

    // Closed and opened again: the same size; the list still completes.
    const QSize size = list->size();
    QTest::keyClick(edit, Qt::Key_Escape);
    ASSERT_FALSE(list->isVisible());
    QTest::keyClick(edit, Qt::Key_Space, Qt::ControlModifier);
    ASSERT_TRUE(list->isVisible());
    EXPECT_EQ(list->size(), size);
    EXPECT_EQ(module->CompletionProposal->NbLinesInWindow, 7);
    QTest::keyClicks(edit, QStringLiteral("trle"));
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(Line(edit, 2), QStringLiteral("$n = strlen"));

    // Without the sizing frame the edges do nothing.
    module->CompletionProposal->SetResizeable(false);
    QTest::keyClick(edit, Qt::Key_Space, Qt::ControlModifier);
    ASSERT_TRUE(list->isVisible());
    const QSize fixed = list->size();
    EXPECT_EQ(fixed.height(), 7 * lineHeight + 2);
    drag(QPoint(list->width() / 2, list->height() - 1), QPoint(0, 3 * lineHeight));
    EXPECT_EQ(list->size(), fixed);
    QTest::keyClick(edit, Qt::Key_Escape);
}

TEST_F(CodeCompletionTest, TheTypeColumnFitsUnionTypes)
{
    // "array_search" returns "string|int|false", wider than the type column's
    // set word: its dark type text must end before the blue function name.
    TCustomVeEdit *edit = Edit(QStringLiteral("u.php"), QStringLiteral("<?php\n$i = array_s|\n"));
    QTest::keyClick(edit, Qt::Key_Space, Qt::ControlModifier);
    ASSERT_TRUE(List()->isVisible());
    ASSERT_TRUE(StripFormatCommands(List()->AssignedText(0)).contains(QStringLiteral("string|int|false")));
    QTest::keyClick(edit, Qt::Key_End); // the selected entry drops its colours: select another one
    const QImage image = List()->grab().toImage();
    const auto blue = [](QRgb c) { return qBlue(c) > 150 && qRed(c) < 100 && qGreen(c) < 100; };
    const auto dark = [](QRgb c) {
        return std::max({qRed(c), qGreen(c), qBlue(c)}) < 110 && std::abs(qBlue(c) - qRed(c)) < 30;
    };
    int lines = 0, overlaps = 0;
    for (int y = 0; y < image.height(); ++y) {
        int first = -1, last = -1;
        for (int x = 20; x < image.width(); ++x) // right of the pictures
            if (blue(image.pixel(x, y))) {
                first = first < 0 ? x : first;
                last = x;
            }
        if (first < 0)
            continue;
        ++lines;
        for (int x = first; x <= last; ++x)
            overlaps += dark(image.pixel(x, y));
    }
    EXPECT_GT(lines, 0);
    EXPECT_EQ(overlaps, 0) << "type text drawn over the names";
    QTest::keyClick(edit, Qt::Key_Escape);
}

// The list opens wide enough for the whole text of every entry it offers, as
// far as the screen allows: no parameter list ends at its edge, in the first
// view or the last.
TEST_F(CodeCompletionTest, TheListIsWideEnoughForItsEntries)
{
    TCustomVeEdit *edit = Edit(QStringLiteral("x.php"), QStringLiteral("<?php\n$s = str|\n"));
    QTest::keyClick(edit, Qt::Key_Space, Qt::ControlModifier);
    ASSERT_TRUE(List()->isVisible());
    ASSERT_GT(List()->AssignedCount(), List()->VisibleLines()) << "the last view differs from the first";
    const int frame = List()->FrameWidth();
    for (const bool last : {false, true}) {
        SCOPED_TRACE(last ? "last view" : "first view");
        if (last)
            QTest::keyClick(edit, Qt::Key_End);
        const QImage image = List()->grab().toImage();
        const auto *bar = List()->findChild<QScrollBar *>();
        ASSERT_TRUE(bar && bar->isVisible());
        const int right = List()->width() - frame - bar->width(); // the first column past the entries
        int rows = 0, reaching = 0;
        for (int y = frame; y < image.height() - frame; ++y) {
            const QRgb background = image.pixel(frame, y); // the margin left of the text
            int end = -1;
            for (int x = frame; x < right; ++x)
                if (image.pixel(x, y) != background)
                    end = x;
            rows += end >= 0;
            reaching += end >= right - 3;
        }
        EXPECT_GT(rows, 0);
        EXPECT_EQ(reaching, 0) << "text reaches the list's right edge (" << List()->width() << " pixels wide)";
    }
    EXPECT_LE(List()->width(), edit->screen()->availableGeometry().width());
    QTest::keyClick(edit, Qt::Key_Escape);
}

// Backspace in the typed word brings more entries into the list, and wider
// ones: the list fits them again, every row whole from the first page to the
// last, as wide as the widest text needs at least.
TEST_F(CodeCompletionTest, TheListFitsItsEntriesAgainWhenTheyChange)
{
    TCustomVeEdit *edit = Edit(QStringLiteral("x.php"), QStringLiteral("<?php\n$s = str_rep|\n"));
    // A small font: the widest entry fits the test's screen.
    List()->Font.setPixelSize(5);
    QTest::keyClick(edit, Qt::Key_Space, Qt::ControlModifier);
    ASSERT_TRUE(List()->isVisible());
    const int opened = List()->AssignedCount();
    const int openedWidth = List()->width();
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(edit, Qt::Key_Backspace);
    ASSERT_TRUE(List()->isVisible());
    ASSERT_EQ(List()->CurrentString(), QStringLiteral("str"));
    ASSERT_GT(List()->AssignedCount(), opened);
    const auto *bar = List()->findChild<QScrollBar *>();
    ASSERT_TRUE(bar);
    const int frame = List()->FrameWidth();
    const int right = List()->width() - frame - (bar->isVisible() ? bar->width() : 0);
    // The rows' text in the list's font, their columns aside: none is wider
    // than the room right of the margin.
    const QFontMetrics metrics(List()->Font);
    int widest = 0;
    QString widestEntry;
    for (int i = 0; i < List()->AssignedCount(); ++i) {
        const QString text = StripFormatCommands(List()->AssignedText(i));
        if (metrics.horizontalAdvance(text) > widest) {
            widest = metrics.horizontalAdvance(text);
            widestEntry = text;
        }
    }
    EXPECT_LE(widest, right - frame - List()->Margin) << widestEntry.toStdString();
    // And as painted, page after page.
    int rows = 0, reaching = 0, pages = 0;
    for (int last = -1; last != bar->value() && pages < 1000; ++pages) {
        last = bar->value();
        const QImage image = List()->grab().toImage();
        for (int y = frame; y < image.height() - frame; ++y) {
            const QRgb background = image.pixel(frame, y);
            int end = -1;
            for (int x = frame; x < right; ++x)
                if (image.pixel(x, y) != background)
                    end = x;
            rows += end >= 0;
            reaching += end >= right - 3;
        }
        QTest::keyClick(edit, Qt::Key_PageDown);
    }
    EXPECT_GT(List()->width(), openedWidth);
    EXPECT_GT(pages, 1);
    EXPECT_GT(rows, 0);
    EXPECT_EQ(reaching, 0) << "text reaches the list's right edge (" << List()->width() << " pixels wide)";
    EXPECT_LE(List()->width(), edit->screen()->availableGeometry().width());
    QTest::keyClick(edit, Qt::Key_Escape);
}

TEST_F(CodeCompletionTest, AVeryLongTypeIsCutAndShownWholeInATooltip)
{
    // A 200-character union type must not push the names out of view: the
    // type column takes at most half the list, its text ends in "…", and the
    // whole entry shows as a tooltip over it.
    TCustomVeEdit *edit = Edit(QStringLiteral("w.php"), QStringLiteral("<?php\n$v = arr|\n"));
    QTest::keyClick(edit, Qt::Key_Space, Qt::ControlModifier);
    ASSERT_TRUE(List()->isVisible());
    // The provider's own list is in (nothing posted, no refill is pending): these entries take its place.
    QCoreApplication::sendPostedEvents();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !module->CompletionProposal->TimerActive(); }, kPatienceMs));
    QString longType;
    while (longType.size() < 200)
        longType += QStringLiteral("SomeLongClassName%1|").arg(longType.size());
    longType.chop(1);
    const auto entry = [](const QString &type, const QString &name) {
        return QStringLiteral("\\image{0} %1\\column{}\\color{clBlue}\\style{+B} %2\\style{-B}\\color{0}(...)")
            .arg(type, name);
    };
    List()->InsertList = {QStringLiteral("arr_long"), QStringLiteral("arr_short"), QStringLiteral("arr_last")};
    List()->SetItemList({entry(longType, QStringLiteral("arr_long")), entry(QStringLiteral("int"), QStringLiteral("arr_short")),
                         entry(QStringLiteral("int"), QStringLiteral("arr_last"))});
    ASSERT_EQ(List()->AssignedCount(), 3);
    QTest::keyClick(edit, Qt::Key_End); // the selected entry drops its colours: select the last one
    const QImage image = List()->grab().toImage();
    const auto blue = [](QRgb c) { return qBlue(c) > 150 && qRed(c) < 100 && qGreen(c) < 100; };
    const auto dark = [](QRgb c) {
        return std::max({qRed(c), qGreen(c), qBlue(c)}) < 110 && std::abs(qBlue(c) - qRed(c)) < 30;
    };
    // The rows that show a blue name (lines of blue a few pixels apart, as
    // under a descender, belong to one), by their middle line; no type text over a name.
    std::vector<std::pair<int, int>> bands;
    int overlaps = 0;
    for (int y = 0; y < image.height(); ++y) {
        int first = -1, last = -1;
        for (int x = 20; x < image.width(); ++x)
            if (blue(image.pixel(x, y))) {
                first = first < 0 ? x : first;
                last = x;
            }
        if (first < 0)
            continue;
        if (!bands.empty() && y - bands.back().second <= 3)
            bands.back().second = y;
        else
            bands.emplace_back(y, y);
        for (int x = first; x <= last; ++x)
            overlaps += dark(image.pixel(x, y));
    }
    std::vector<int> rows;
    for (const auto &[top, bottom] : bands)
        rows.push_back((top + bottom) / 2);
    ASSERT_EQ(rows.size(), 2u) << "the long entry's name is out of view";
    EXPECT_EQ(overlaps, 0) << "type text drawn over the names";

    const QPoint overLong(List()->width() / 4, rows[0]);
    const QString whole = longType + QStringLiteral(" arr_long(...)");
    EXPECT_EQ(List()->ToolTipAt(overLong), whole);
    EXPECT_EQ(List()->ToolTipAt(QPoint(List()->width() / 4, rows[1])), QString()) << "a short type is not cut";
    QHelpEvent help(QEvent::ToolTip, overLong, List()->mapToGlobal(overLong));
    QApplication::sendEvent(List(), &help);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), whole);
    QToolTip::hideText();
    QTest::keyClick(edit, Qt::Key_Escape);
}

TEST_F(CodeCompletionTest, Screenshots)
{
    const QString out = qEnvironmentVariable("VANTORA_SHOT_DIR");
    TCustomVeEdit *edit = Edit(QStringLiteral("p.php"), QStringLiteral("<?php\n$n = arr|\n"));
    QTest::keyClick(edit, Qt::Key_Space, Qt::ControlModifier);
    ASSERT_TRUE(List()->isVisible());
    const QImage list = List()->grab().toImage();
    EXPECT_GT(list.width(), 200);
    QTest::keyClick(edit, Qt::Key_Escape);
    QTest::keyClicks(edit, QStringLiteral("ay_slice("));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Hint()->isVisible(); }, kPatienceMs)) << FocusState(edit);
    QTest::keyClicks(edit, QStringLiteral("$a, "));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Hint()->CurrentIndex == 3; }, kPatienceMs)) << FocusState(edit);
    const QImage hint = Hint()->grab().toImage();
    if (!out.isEmpty()) {
        list.save(out + QStringLiteral("/completion-list.png"));
        hint.save(out + QStringLiteral("/parameter-hint.png"));
    }
}

// The platform may activate a popup despite its flags, and say so late, as
// on a busy machine: its word that the list was activated comes after Escape
// closed the list, either before the hint's timer runs (the hint opens while
// the closed list has the focus, and the editor takes it back) or after it
// (the editor's focus goes to the closed list while the hint shows). Neither
// closes the hint.
TEST_F(CodeCompletionTest, TheHintStaysWhenTheClosedListIsActivatedLate)
{
    for (const bool wordBeforeTimer : {true, false}) {
        SCOPED_TRACE(wordBeforeTimer ? "the word before the timer" : "the word after the timer");
        TCustomVeEdit *edit = Edit(QStringLiteral("h.php"), QStringLiteral("<?php\n$n = arr|\n"));
        QTest::keyClick(edit, Qt::Key_Space, Qt::ControlModifier);
        ASSERT_TRUE(List()->isVisible());
        QTest::keyClick(edit, Qt::Key_Escape);
        ASSERT_FALSE(List()->isVisible());
        if (wordBeforeTimer)
            QCoreApplication::processEvents();
        QTest::keyClicks(edit, QStringLiteral("ay_slice("));
        ASSERT_TRUE(module->ParameterProposal->TimerActive());
        if (!wordBeforeTimer) {
            // Busy: no event is handled until the hint's timer is due, so
            // that it runs before the platform's word in the same pass.
            QElapsedTimer busy;
            busy.start();
            while (!busy.hasExpired(module->ParameterProposal->TimerInterval() + 10))
                QThread::yieldCurrentThread();
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return Hint()->isVisible(); }, kPatienceMs)) << FocusState(edit);
        QTest::keyClicks(edit, QStringLiteral("$a, "));
        ASSERT_TRUE(QTest::qWaitFor([&] { return Hint()->CurrentIndex == 3; }, kPatienceMs)) << FocusState(edit);
        // Every word of the platform has come: the hint is still there.
        QCoreApplication::processEvents();
        EXPECT_TRUE(Hint()->isVisible()) << FocusState(edit);
        QTest::keyClick(edit, Qt::Key_Escape);
    }
}

TEST_F(CodeCompletionTest, ColourPlaceholderAsksForAColour)
{
    int asked = 0;
    bool listShownWhileAsking = false;
    module->OnPickColor = [&](TColor &color) {
        ++asked;
        // The colour dialog opens over the editor, not under the list.
        listShownWhileAsking = listShownWhileAsking || List()->isVisible();
        color = 0x0000FF; // red in the stored BGR form
        return asked == 1;  // the second time the dialog is cancelled
    };
    TCustomVeEdit *edit = Edit(QStringLiteral("q.css"), QStringLiteral("p { color: |\n"));
    QTest::keyClick(edit, Qt::Key_Space, Qt::ControlModifier);
    ASSERT_TRUE(List()->isVisible());
    EXPECT_EQ(StripFormatCommands(List()->AssignedText(0)).trimmed(), QStringLiteral("[color]"));
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(Line(edit, 1).toUpper(), QStringLiteral("P { COLOR: #FF0000;"));
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClicks(edit, QStringLiteral("background-color: "));
    QTest::keyClick(edit, Qt::Key_Space, Qt::ControlModifier);
    ASSERT_TRUE(List()->isVisible());
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(Line(edit, 2).trimmed(), QStringLiteral("background-color: [color];")) << "cancelled: the placeholder stays";
    EXPECT_FALSE(listShownWhileAsking);
}

TEST_F(CodeCompletionTest, ColourPlaceholderOpensTheColourDialog)
{
    // The program's own dialog: chosen, the colour is inserted; cancelled, the placeholder stays.
    // Answered once the dialog is up, however long it takes to come.
    const auto answer = [](bool accept) {
        auto *poll = new QTimer;
        const QDeadlineTimer deadline(kPatienceMs);
        QObject::connect(poll, &QTimer::timeout, [poll, accept, deadline] {
            auto *dialog = qobject_cast<QColorDialog *>(QApplication::activeModalWidget());
            if (!dialog && !deadline.hasExpired())
                return;
            poll->deleteLater();
            poll->stop();
            if (!dialog)
                return;
            dialog->setCurrentColor(QColor(0x12, 0x34, 0x56));
            if (accept)
                dialog->accept();
            else
                dialog->reject();
        });
        poll->start(20);
    };
    TCustomVeEdit *edit = Edit(QStringLiteral("r.css"), QStringLiteral("p { color: |\n"));
    QTest::keyClick(edit, Qt::Key_Space, Qt::ControlModifier);
    ASSERT_TRUE(List()->isVisible());
    answer(true);
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_FALSE(List()->isVisible());
    EXPECT_EQ(Line(edit, 1).toLower(), QStringLiteral("p { color: #123456;"));
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClicks(edit, QStringLiteral("border-color: "));
    QTest::keyClick(edit, Qt::Key_Space, Qt::ControlModifier);
    ASSERT_TRUE(List()->isVisible());
    answer(false);
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(Line(edit, 2).trimmed(), QStringLiteral("border-color: [color];"));
}

namespace {

// Code insight as the program starts it: the libraries are read for the
// first editor, not before.
class StartedCodeInsightTest : public CodeCompletionTest
{
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        module->OnWarning = [this](const QString &m) { warnings << m; };
    }

    void Start(const QString &dataPath)
    {
        module->StartCodeInsight(dataPath);
        module->CompletionProposal->SetTimerInterval(20);
        module->ParameterProposal->SetTimerInterval(20);
        host->area.show();
    }

    QStringList warnings;
};

} // namespace

TEST_F(StartedCodeInsightTest, LibrariesWaitForTheFirstEditorAndThenServeIt)
{
    Start(kData);
    // Past the moment the libraries are checked: without an editor none is held.
    ASSERT_TRUE(QTest::qWaitFor([&] { return module->StartSettled(); }, kPatienceMs));
    EXPECT_FALSE(module->PhpInsight);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(u'\n').toStdString();
    TCustomVeEdit *edit = Edit(QStringLiteral("a.php"), QStringLiteral("<?php\n$n = str|;\n"));
    QTest::keyClick(edit, Qt::Key_Space, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return List()->isVisible(); }, kPatienceMs)) << FocusState(edit);
    EXPECT_GT(List()->AssignedCount(), 10);
    QTest::keyClick(edit, Qt::Key_Escape);
    // HTML and CSS are there as well.
    edit = Edit(QStringLiteral("b.css"), QStringLiteral("p { text-al| }\n"));
    QTest::keyClick(edit, Qt::Key_Space, Qt::ControlModifier);
    ASSERT_TRUE(List()->isVisible());
    EXPECT_TRUE(StripFormatCommands(List()->AssignedText(0)).contains(QStringLiteral("text-align")));
}

TEST_F(StartedCodeInsightTest, ABrokenLibraryIsReportedWithoutADocumentAndOnce)
{
    WriteFile(QStringLiteral("php.xml"), "<php><group c='x'><functions>");
    WriteFile(QStringLiteral("css.xml"), "<css></css>");
    Start(dir.path() + u'/');
    ASSERT_TRUE(QTest::qWaitFor([&] { return !warnings.isEmpty(); }, kPatienceMs));
    ASSERT_EQ(warnings.size(), 1) << warnings.join(u'\n').toStdString();
    EXPECT_TRUE(warnings[0].contains(QStringLiteral("php.xml (line"))) << warnings[0].toStdString();
    // The document's completion finds the library empty, and says nothing more.
    TCustomVeEdit *edit = Edit(QStringLiteral("n.php"), QStringLiteral("<?php str|\n"));
    QTest::keyClick(edit, Qt::Key_Space, Qt::ControlModifier);
    EXPECT_FALSE(List()->isVisible());
    EXPECT_EQ(warnings.size(), 1);
}

TEST_F(StartedCodeInsightTest, AnEditorOfTheStartGetsItsLibrariesOnRequestOrAfterTheStart)
{
    Start(kData);
    TCustomVeEdit *edit = Edit(QStringLiteral("a.php"), QStringLiteral("<?php\n$n = str|;\n"));
    // Nothing is read while the program starts...
    EXPECT_FALSE(module->PhpInsight);
    // ...but a request does not wait for the start to end: it is answered
    // once the libraries are read (the key itself never waits for the read).
    QTest::keyClick(edit, Qt::Key_Space, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return List()->isVisible(); }, kPatienceMs)) << FocusState(edit);
    EXPECT_GT(List()->AssignedCount(), 10);
}

TEST_F(StartedCodeInsightTest, TagsTypedWhileTheProgramStartsAreClosed)
{
    Start(kData);
    // The libraries are not read yet: the tags are looked up all the same.
    // (No popup is asked for: the window need not wait to be active.)
    WriteFile(QStringLiteral("a.html"), "\n");
    TEditorForm *form = Open(QStringLiteral("a.html"));
    form->FormActivate();
    TCustomVeEdit *edit = form->Editor;
    ASSERT_FALSE(module->HtmlInsight);
    QTest::keyClicks(edit, QStringLiteral("<div>"));
    EXPECT_EQ(Line(edit, 1), QStringLiteral("<div></div>"));
    QTest::keyClicks(edit, QStringLiteral("<br>"));
    EXPECT_EQ(Line(edit, 1), QStringLiteral("<div><br /></div>"));
    // Once the libraries are in, they answer.
    ASSERT_TRUE(QTest::qWaitFor([&] { return module->HtmlInsight != nullptr; }, kPatienceMs));
    QTest::keyClicks(edit, QStringLiteral("<hr>"));
    EXPECT_EQ(Line(edit, 1), QStringLiteral("<div><br /><hr /></div>"));
}

TEST_F(StartedCodeInsightTest, ABrokenLibraryOfAnEditorOfTheStartIsReportedWithoutARequest)
{
    WriteFile(QStringLiteral("php.xml"), "<php><group c='x'><functions>");
    WriteFile(QStringLiteral("css.xml"), "<css></css>");
    Start(dir.path() + u'/');
    Edit(QStringLiteral("n.php"), QStringLiteral("<?php str|\n"));
    // Both the start's check and the taking of the libraries read for the
    // editor have had their turn: each could have said it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return module->StartSettled() && module->PhpInsight; }, kPatienceMs));
    ASSERT_EQ(warnings.size(), 1) << warnings.join(u'\n').toStdString();
    EXPECT_TRUE(warnings[0].contains(QStringLiteral("php.xml (line"))) << warnings[0].toStdString();
}

} // namespace code_completion_test
