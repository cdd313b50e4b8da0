// The compare window on the offscreen platform: two files as aligned rows,
// moving between differences, block copy by menu and keys with undo and redo,
// saving a pane, the questions before edits are lost, and cancelling a compare;
// the panes paint, hit and place the caret on one column grid and move
// selected text by dragging it.

#include "compareui/CodeEdit.h"
#include "compareui/CompareMainForm.h"
#include "settings/MessageBoxes.h"
#include "common/Patience.h"
#include "common/PlantedNames.h"
#include "text/VeFileSave.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>

#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImage>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace compare_window_test {

namespace {

class CompareWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_previousPresenter = SetMessagePresenter([this](TMessageKind kind, const QString &text, const QString &) {
            m_questions.append(text);
            m_questionKinds.append(kind);
            return m_answer;
        });
        m_form = new TCompareMainForm;
        m_form->OnSelectFiles = [this](QString &a, QString &b) {
            a = m_file1;
            b = m_file2;
            return true;
        };
        m_form->OnSaveFileName = [this](const QString &proposed) {
            return m_saveName.isEmpty() ? proposed : m_saveName;
        };
    }

    void TearDown() override
    {
        delete m_form.data();
        SetMessagePresenter(m_previousPresenter);
    }

    QString WriteFile(const QString &name, const QByteArray &content)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }

    static QByteArray ReadFile(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    void ShowAndCompare(const QByteArray &one, const QByteArray &two)
    {
        m_file1 = WriteFile(QStringLiteral("one.php"), one);
        m_file2 = WriteFile(QStringLiteral("two.php"), two);
        m_form->resize(1000, 600);
        m_form->show();
        QApplication::setActiveWindow(m_form);
        // The first showing asks for the files and compares them.
        QTRY_VERIFY_WITH_TIMEOUT(m_form->DiffsShown(), kPatienceMs);
    }

    QTemporaryDir m_dir;
    QPointer<TCompareMainForm> m_form;
    QString m_file1, m_file2, m_saveName;
    QStringList m_questions;
    QList<TMessageKind> m_questionKinds;
    int m_answer = mrYes;
    TMessagePresenter m_previousPresenter;
};

TEST_F(CompareWindowTest, ShowsAlignedRowsAndWalksTheDifferences)
{
    ShowAndCompare("<?php\n$a = 1;\n$b = 2;\necho $a;\n// end\n", "<?php\n$a = 10;\n$b = 2;\n// end\nextra();\n");
    TCodeEdit *left = m_form->CodeEdit1;
    TCodeEdit *right = m_form->CodeEdit2;
    ASSERT_EQ(left->Lines().Count(), right->Lines().Count());
    EXPECT_EQ(left->Lines().Count(), 6);
    EXPECT_EQ(m_form->StatusText(), QStringLiteral("  Changes: 3 "));
    EXPECT_TRUE(m_form->mnuNext->isEnabled());
    EXPECT_TRUE(m_form->mnuSaveReport->isEnabled());

    left->setFocus();
    left->SetCaretPt(QPoint(0, 0));
    m_form->mnuNext->trigger();
    EXPECT_EQ(left->CaretPt().y(), 1);
    m_form->mnuNext->trigger();
    EXPECT_EQ(left->CaretPt().y(), 3);
    m_form->mnuNext->trigger();
    EXPECT_EQ(left->CaretPt().y(), 5);
    m_form->mnuNext->trigger(); // no further block: the caret stays
    EXPECT_EQ(left->CaretPt().y(), 5);
    m_form->mnuPrev->trigger();
    EXPECT_EQ(left->CaretPt().y(), 3);

    // The report file.
    const QString report = m_dir.filePath(QStringLiteral("report.txt"));
    ASSERT_TRUE(m_form->SaveReport(report));
    const QByteArray text = ReadFile(report);
    EXPECT_TRUE(text.startsWith("Difference Report - "));
    EXPECT_TRUE(text.contains("Lines modified at 2\r\n"));
    EXPECT_TRUE(text.contains("- echo $a;\r\n"));
    EXPECT_TRUE(text.contains("Lines added at 6\r\n"));

    if (const QByteArray shots = qgetenv("VANTORA_SCREENSHOTS"); !shots.isEmpty())
        m_form->grab().save(QString::fromLocal8Bit(shots) + QStringLiteral("/compare-window.png"));
}

TEST_F(CompareWindowTest, CopiesBlocksByKeyUndoesThemAndSavesThePaneByteForByte)
{
    const QByteArray one = "keep\r\nold line\r\nkeep too\r\ncaf\xE9\r\n";
    const QByteArray two = "keep\r\nnew line\r\nkeep too\r\ncaf\xE9\r\nadded\r\n";
    ShowAndCompare(one, two);
    TCodeEdit *left = m_form->CodeEdit1;
    TCodeEdit *right = m_form->CodeEdit2;
    right->setFocus();
    right->SetCaretPt(QPoint(0, 4));
    // Ctrl+Alt+Left copies the added block to the left pane.
    QTest::keyClick(right, Qt::Key_Left, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(left->Lines().Get(4), QStringLiteral("added"));
    EXPECT_TRUE(left->Lines().Modified());
    EXPECT_TRUE(m_form->mnuSaveFile1->isEnabled());
    // The user's clipboard is left alone.
    QApplication::clipboard()->setText(QStringLiteral("mine"));
    right->SetCaretPt(QPoint(0, 1));
    m_form->CopyBlockLeft1Click();
    EXPECT_EQ(left->Lines().Get(1), QStringLiteral("new line"));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("mine"));
    // Copied lines carry LF, and paste back as the lines they were.
    right->SetCaretPt(QPoint(0, 1));
    QTest::keyClick(right, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(right, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(right, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("new line\nkeep too\n"));

    // Undo and redo on the left pane, block by block.
    left->setFocus();
    m_form->mnuUndo->trigger();
    EXPECT_EQ(left->Lines().Get(1), QStringLiteral("old line"));
    m_form->mnuRedo->trigger();
    EXPECT_EQ(left->Lines().Get(1), QStringLiteral("new line"));

    // Saving writes the file whole in its own encoding and breaks, then
    // shows it loaded again.
    ASSERT_TRUE(m_form->SaveFile(1));
    EXPECT_EQ(ReadFile(m_file1), two);
    EXPECT_FALSE(m_form->DiffsShown());
    EXPECT_FALSE(m_form->mnuSaveFile1->isEnabled());
}

TEST_F(CompareWindowTest, DifferencesOnlyViewEditsAndSavesEveryLineAndEditsAreNotLostUnasked)
{
    ShowAndCompare("a\nb\nc\nd\n", "a\nB\nc\nD\n");
    TCodeEdit *left = m_form->CodeEdit1;
    TCodeEdit *right = m_form->CodeEdit2;
    left->setFocus();
    left->SetCaretPt(QPoint(0, 1));
    QTest::keyClicks(left, QStringLiteral("xy"));
    EXPECT_EQ(left->Lines().Get(1), QStringLiteral("xyb"));

    // Switching the view would drop the edit: asked, and No keeps it.
    m_answer = mrNo;
    m_form->mnuDiffsOnly->trigger();
    EXPECT_EQ(m_questions.size(), 1);
    EXPECT_FALSE(m_form->mnuDiffsOnly->isChecked());
    EXPECT_EQ(left->Lines().Get(1), QStringLiteral("xyb"));
    // Opening a file over the edited pane asks too.
    EXPECT_FALSE(m_form->DoOpenFile(m_file2, true));
    EXPECT_EQ(m_questions.size(), 2);
    EXPECT_EQ(left->Lines().Get(1), QStringLiteral("xyb"));

    // Only the changed rows are shown; they are edited and block-copied
    // there as in the full view, and a save writes the hidden lines too.
    m_answer = mrYes;
    m_form->mnuDiffsOnly->trigger();
    // The two changes stand as one block of two rows.
    ASSERT_EQ(left->Lines().Count(), 2);
    right->setFocus();
    right->SetCaretPt(QPoint(0, 1));
    QTest::keyClick(right, Qt::Key_Left, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(left->Lines().Get(0), QStringLiteral("B"));
    EXPECT_EQ(left->Lines().Get(1), QStringLiteral("D"));
    left->setFocus();
    left->SetCaretPt(QPoint(0, 0));
    QTest::keyClicks(left, QStringLiteral("zz"));
    EXPECT_EQ(left->Lines().Get(0), QStringLiteral("zzB"));
    EXPECT_TRUE(m_form->mnuSaveFile1->isEnabled());
    ASSERT_TRUE(m_form->SaveFile(1, m_file1));
    EXPECT_EQ(ReadFile(m_file1), QByteArray("a\nzzB\nc\nD\n"));
}

// A pane saves through the program's save path: the file keeps its owner,
// mode and links, and the save asks first, as a document window does, about
// another program's change and characters the file's code page cannot hold.
TEST_F(CompareWindowTest, SavingKeepsTheFileAndAsksAsTheEditorDoes)
{
    SetSaveCopyFolder(m_dir.filePath(QStringLiteral("copies")));
    ShowAndCompare("caf\xE9\nb\n", "caf\xE9\nB\n");
    const QByteArray path = QFile::encodeName(m_file1);
    const QByteArray second = QFile::encodeName(m_dir.filePath(QStringLiteral("one-link.php")));
    ASSERT_EQ(::chmod(path.constData(), 0600), 0);
    ASSERT_EQ(::link(path.constData(), second.constData()), 0);
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(path.constData(), 12345, 54321), 0);
    }
    struct stat before {
    };
    ASSERT_EQ(::stat(path.constData(), &before), 0);
    TCodeEdit *left = m_form->CodeEdit1;
    const auto edit = [&](const QString &keys) {
        left->setFocus();
        left->SetCaretPt(QPoint(0, 1));
        QTest::keyClicks(left, keys);
    };

    edit(QStringLiteral("q"));
    ASSERT_TRUE(m_form->SaveFile(1));
    EXPECT_TRUE(m_questions.isEmpty()) << m_questions.join(u'\n').toStdString();
    struct stat after {
    };
    ASSERT_EQ(::stat(path.constData(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_nlink, 2u);
    EXPECT_EQ(after.st_mode & 07777, 0600u);
    if (root) {
        EXPECT_EQ(after.st_uid, 12345u);
        EXPECT_EQ(after.st_gid, 54321u);
    }
    EXPECT_EQ(ReadFile(QFile::decodeName(second)), QByteArray("caf\xE9\nqb\n"));

    // Another program writes the file after the compare loaded it.
    edit(QStringLiteral("r"));
    WriteFile(QStringLiteral("one.php"), "theirs\n");
    const utimbuf later{after.st_atime + 10, after.st_mtime + 10};
    ASSERT_EQ(::utime(path.constData(), &later), 0);
    m_answer = mrNo;
    EXPECT_FALSE(m_form->SaveFile(1));
    ASSERT_EQ(m_questions.size(), 1);
    EXPECT_TRUE(m_questions[0].contains(QStringLiteral("has been changed by another program")));
    EXPECT_EQ(m_questionKinds[0], TMessageKind::mkQuestionDefaultNo);
    EXPECT_EQ(ReadFile(m_file1), QByteArray("theirs\n"));
    m_answer = mrYes;
    ASSERT_TRUE(m_form->SaveFile(1));
    EXPECT_EQ(ReadFile(m_file1), QByteArray("caf\xE9\nrqb\n"));

    // A character windows-1252 cannot hold: Cancel keeps the file, No writes
    // "?", Yes writes UTF-8 without a mark.
    const struct {
        int answer;
        bool saved;
        QByteArray bytes;
    } cases[] = {
        {mrCancel, false, "caf\xE9\nrqb\n"},
        {mrNo, true, "caf\xE9\n??rqb\n"},
        {mrYes, true, "caf\xC3\xA9\n\xC5\x82??rqb\n"},
    };
    for (const auto &c : cases) {
        m_questions.clear();
        m_questionKinds.clear();
        left->setFocus();
        left->SetCaretPt(QPoint(0, 1));
        left->KeyPressWhileEditing(QChar(0x0142)); // a key the test's keyboard has not
        m_answer = c.answer;
        EXPECT_EQ(m_form->SaveFile(1), c.saved) << c.answer;
        ASSERT_EQ(m_questions.size(), 1) << c.answer;
        EXPECT_TRUE(m_questions[0].contains(QStringLiteral("cannot be saved in ANSI (windows-1252)")))
            << m_questions[0].toStdString();
        EXPECT_EQ(m_questionKinds[0], TMessageKind::mkQuestionCancel);
        EXPECT_EQ(ReadFile(m_file1), c.bytes) << c.answer;
    }
    SetSaveCopyFolder(QString());
}

TEST_F(CompareWindowTest, ClosingWithAnEditedPaneOffersCancel)
{
    ShowAndCompare("a\nb\n", "a\nB\n");
    TCodeEdit *left = m_form->CodeEdit1;
    left->setFocus();
    left->SetCaretPt(QPoint(0, 1));
    QTest::keyClicks(left, QStringLiteral("q"));
    // Cancel keeps the window and its edit; No closes without saving.
    m_answer = mrCancel;
    EXPECT_FALSE(m_form->close());
    ASSERT_EQ(m_questionKinds.size(), 1);
    EXPECT_EQ(m_questionKinds[0], TMessageKind::mkQuestionCancel);
    EXPECT_TRUE(m_form->isVisible());
    EXPECT_EQ(left->Lines().Get(1), QStringLiteral("qb"));
    m_answer = mrNo;
    EXPECT_TRUE(m_form->close());
    EXPECT_EQ(m_questionKinds.size(), 2);
    EXPECT_EQ(ReadFile(m_file1), QByteArray("a\nb\n"));
}

// A name that gives no file to compare is said, in the words of the door
// for names, whichever way it comes: the "..." boxes of a new compare, Open,
// a drop. Nothing waits on a pipe, and the side keeps what it showed.
TEST_F(CompareWindowTest, WhatIsNoRegularFileIsSaidAndTheSideKeepsItsText)
{
    ShowAndCompare("a\nb\n", "a\nc\n");
    TCodeEdit *left = m_form->CodeEdit1;
    const struct {
        const char *what;
        std::optional<TPlant> plant; // none: nothing at the name
        QString reason;
    } kinds[] = {
        {"a named pipe", TPlant::Pipe, QStringLiteral("It is a named pipe, not a regular file")},
        {"a link to a named pipe", TPlant::LinkToPipe, QStringLiteral("It is a named pipe, not a regular file")},
        {"a socket", TPlant::Socket, QStringLiteral("It is a socket, not a regular file")},
        {"a device", TPlant::Device, QStringLiteral("It is a device, not a regular file")},
        {"a folder", TPlant::Folder, QStringLiteral("It is a folder, not a regular file")},
        {"nothing", std::nullopt, QString::fromLocal8Bit(std::strerror(ENOENT))},
    };
    enum TWay { NewCompare, Open, Drop };
    int made = 0;
    for (const TWay way : {NewCompare, Open, Drop})
        for (const auto &kind : kinds) {
            SCOPED_TRACE(std::to_string(int(way)) + ", " + kind.what);
            const QString name = m_dir.filePath(QStringLiteral("k%1").arg(++made));
            if (kind.plant) {
                const QString planted = Plant(*kind.plant, name, name + QStringLiteral(".pipe"));
                if (planted.startsWith(QStringLiteral("skip")))
                    continue;
                ASSERT_TRUE(planted.isEmpty()) << planted.toStdString();
            }
            m_questions.clear();
            m_questionKinds.clear();
            if (way == NewCompare) {
                m_form->OnSelectFiles = [&](QString &a, QString &b) {
                    a = name;
                    b = m_file2;
                    return true;
                };
                m_form->mnuNewCompare->trigger();
            } else if (way == Open) {
                m_form->OnOpenFileName = [&](const QString &) { return name; };
                m_form->acOpenFile1->trigger();
            } else {
                bool accepted = true;
                left->OnDropFiles(left, name, accepted);
                EXPECT_FALSE(accepted);
            }
            ASSERT_EQ(m_questions.size(), 1) << m_questions.join(u'\n').toStdString();
            EXPECT_EQ(m_questionKinds[0], TMessageKind::mkError);
            EXPECT_EQ(m_questions[0], QStringLiteral("Unable to read file \"%1\": %2").arg(name, kind.reason));
            EXPECT_EQ(left->Lines().Get(0), QStringLiteral("a"));
            EXPECT_EQ(left->Lines().Get(1), QStringLiteral("b"));
        }
}

TEST_F(CompareWindowTest, SelectedTextMovesByDraggingIt)
{
    ShowAndCompare("abc def ghi\nxyz\n", "abc def ghi\nxyz\nmore\n");
    TCodeEdit *left = m_form->CodeEdit1;
    left->setFocus();
    left->SetSelStart(4);
    left->SetSelLength(3);
    const auto cell = [left](int column, int row) {
        return QPoint(left->GutterWidth() + TCodeEdit::TextMargin + column * left->CharWidth() + left->CharWidth() / 2,
                      TCodeEdit::TopMargin + row * left->LineHeight() + left->LineHeight() / 2);
    };
    const auto drag = [left](QPoint from, QPoint to) {
        QWidget *view = left->viewport();
        QMouseEvent press(QEvent::MouseButtonPress, from, view->mapToGlobal(from), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(view, &press);
        QMouseEvent move(QEvent::MouseMove, to, view->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view, &move);
        QMouseEvent release(QEvent::MouseButtonRelease, to, view->mapToGlobal(to), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(view, &release);
    };
    // Pressed inside the selection and let go on the next line: the text
    // moves there and stays selected.
    drag(cell(5, 0), cell(1, 1));
    EXPECT_EQ(left->Lines().Get(0), QStringLiteral("abc  ghi"));
    EXPECT_EQ(left->Lines().Get(1), QStringLiteral("xdefyz"));
    EXPECT_EQ(left->GetSelection(), QStringLiteral("def"));
    EXPECT_TRUE(left->Lines().Modified());
    // Let go inside itself: nothing moves.
    drag(cell(2, 1), cell(3, 1));
    EXPECT_EQ(left->Lines().Get(1), QStringLiteral("xdefyz"));
    // One undo puts it back.
    m_form->mnuUndo->trigger();
    EXPECT_EQ(left->Lines().Get(0), QStringLiteral("abc def ghi"));
    EXPECT_EQ(left->Lines().Get(1), QStringLiteral("xyz"));
    // A press outside the selection only places the caret.
    drag(cell(1, 0), cell(1, 0));
    EXPECT_EQ(left->SelLength(), 0);
    EXPECT_EQ(left->CaretPt(), QPoint(1, 0));
}

TEST(CodeEditPaintTest, ColumnsArePaintedWhereTheMousePutsThem)
{
    // A size whose natural advance is furthest from whole pixels: there a
    // line drawn with the font's own advances drifts off the column grid.
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    double worst = 0;
    int pixels = 0;
    for (int px = 9; px <= 30; ++px) {
        font.setPixelSize(px);
        const double advance = QFontMetricsF(font).horizontalAdvance(u'M');
        const double drift = std::abs(advance - std::round(advance)) / advance;
        if (drift > worst) {
            worst = drift;
            pixels = px;
        }
    }
    font.setPixelSize(pixels);
    constexpr int kColumn = 119;
    if (worst * kColumn < 1.0)
        GTEST_SKIP() << "the fixed font has whole-pixel advances at every size";
    TCodeEdit pane;
    pane.SetFont(font);
    pane.resize((kColumn + 10) * (pane.CharWidth() + 2) + 100, 120);
    pane.show();
    pane.Lines().Add(QString(kColumn, u' ') + u'W');
    pane.Lines().Add(QString(kColumn, u'\t').left(kColumn / 4) + u'W');
    for (int row = 0; row < 2; ++row) {
        SCOPED_TRACE(row);
        const QImage image = pane.viewport()->grab().toImage();
        const int top = TCodeEdit::TopMargin + row * pane.LineHeight();
        int first = -1, last = -1;
        for (int x = pane.GutterWidth() + TCodeEdit::TextMargin; x < image.width(); ++x)
            for (int y = top; y < top + pane.LineHeight(); ++y)
                if (qGray(image.pixel(x, y)) < 100) {
                    first = first < 0 ? x : first;
                    last = x;
                }
        ASSERT_GE(first, 0) << "nothing painted";
        const int expected = row == 0 ? kColumn : kColumn / 4;
        EXPECT_EQ(pane.CharPtFromClientPt(QPoint((first + last) / 2, top + pane.LineHeight() / 2)),
                  QPoint(expected, row));
        // The caret for that column stands at the left of the painted glyph.
        pane.SetCaretPt(QPoint(expected, row));
        const int caretX = pane.GutterWidth() + TCodeEdit::TextMargin +
                           (row == 0 ? kColumn : kColumn / 4 * pane.TabSize) * pane.CharWidth();
        EXPECT_LE(caretX, first);
        EXPECT_GT(caretX + pane.CharWidth(), last);
    }
}

TEST(CodeEditPaintTest, AClickInATabsFirstCellGoesBeforeItAndInAnyOtherAfterIt)
{
    TCodeEdit pane;
    pane.resize(600, 120);
    pane.show();
    const int cell = pane.CharWidth();
    const int left = pane.GutterWidth() + TCodeEdit::TextMargin;
    const int middle = TCodeEdit::TopMargin + pane.LineHeight() / 2;
    // A tab of four cells, then a one-cell character that takes the click
    // before it wherever it falls.
    pane.Lines().Add(QStringLiteral("\tx"));
    struct Case {
        int x;
        int column;
    };
    const Case cases[] = {
        {left + 1, 0},
        {left + cell - 1, 0},
        {left + cell + 1, 1},
        {left + cell * 2 + 1, 1},
        {left + cell * 4 - 1, 1},
        {left + cell * 4 + cell - 1, 1},
        {left + cell * 5 + 1, 2},
    };
    for (const Case &c : cases)
        EXPECT_EQ(pane.CharPtFromClientPt(QPoint(c.x, middle)), QPoint(c.column, 0)) << c.x;
}

// Lines whose characters take more than one cell each: the scroll range
// covers their cells, and the caret at their end is brought into view with
// the text before it.
TEST(CodeEditPaintTest, TheHorizontalRangeCoversTheCellsOfTheWidestLine)
{
    TCodeEdit pane;
    pane.resize(400, 120);
    pane.show();
    const int cell = pane.CharWidth();
    const int left = pane.GutterWidth() + TCodeEdit::TextMargin;
    // 31 characters in 121 cells: more cells than the pane shows, fewer
    // characters.
    const QString line = QString(30, u'\t') + u'x';
    const int page = (pane.viewport()->width() - pane.GutterWidth()) / cell;
    ASSERT_LT(line.size(), page);
    ASSERT_GT(30 * pane.TabSize, page);
    pane.Lines().Add(QStringLiteral("short"));
    pane.Lines().Add(line);
    QScrollBar *bar = pane.horizontalScrollBar();
    EXPECT_GE(bar->maximum() + bar->pageStep(), 30 * pane.TabSize + 1);
    QApplication::processEvents();
    EXPECT_TRUE(bar->isVisible());

    // End on that line: the view follows the caret, and the "x" before it
    // is painted inside the pane.
    pane.setFocus();
    pane.SetCaretPt(QPoint(0, 1));
    QTest::keyClick(&pane, Qt::Key_End);
    ASSERT_EQ(pane.CaretPt(), QPoint(31, 1));
    const int caretX = left + (30 * pane.TabSize + 1 - pane.LeftCol()) * cell;
    EXPECT_GT(pane.LeftCol(), 0);
    EXPECT_LT(caretX + 2, pane.viewport()->width());
    const QImage image = pane.viewport()->grab().toImage();
    int ink = 0;
    for (int x = caretX - cell; x < caretX; ++x)
        for (int y = TCodeEdit::TopMargin + pane.LineHeight(); y < TCodeEdit::TopMargin + 2 * pane.LineHeight(); ++y)
            ink += qGray(image.pixel(x, y)) < 100;
    EXPECT_GT(ink, 0) << "the last character is in view";
    // Typing at the end keeps the caret in view as the line grows.
    const QString typed(40, u'y');
    QTest::keyClicks(&pane, typed);
    EXPECT_EQ(pane.Lines().Get(1), line + typed);
    const int cells = 30 * pane.TabSize + 1 + int(typed.size());
    EXPECT_GE(bar->maximum() + bar->pageStep(), cells);
    EXPECT_GT(left + (cells - pane.LeftCol()) * cell, left + cell * 4);
    EXPECT_LT(left + (cells - pane.LeftCol()) * cell + 2, pane.viewport()->width());
}

TEST(CodeEditPaintTest, AWideGlyphTakesItsCellsAndTheNextCharacterStandsAfterThem)
{
    TCodeEdit pane;
    pane.resize(600, 120);
    pane.show();
    const int cell = pane.CharWidth();
    const int left = pane.GutterWidth() + TCodeEdit::TextMargin;
    const int middle = TCodeEdit::TopMargin + pane.LineHeight() / 2;
    // The first of these whose glyph is wider than a cell here (a CJK
    // character where a font has it): it takes as many cells as the editor
    // gives it, its width in cells rounded up.
    QChar wide;
    int cells = 0;
    const QFontMetrics fm(pane.font());
    for (const QChar c : QStringView(u"\u4E2D\u3042\u0915\u01C4"))
        if (fm.horizontalAdvance(c) > cell + cell / 4) {
            wide = c;
            cells = (fm.horizontalAdvance(c) + cell - 1) / cell;
            break;
        }
    if (wide.isNull())
        GTEST_SKIP() << "no font here has a glyph wider than a cell";
    pane.Lines().Add(QString(wide) + u'W');
    const QImage image = pane.viewport()->grab().toImage();
    const auto inkIn = [&](int from, int to) {
        int ink = 0;
        for (int x = from; x < to; ++x)
            for (int y = TCodeEdit::TopMargin; y < TCodeEdit::TopMargin + pane.LineHeight(); ++y)
                ink += qGray(image.pixel(x, y)) < 100;
        return ink;
    };
    // The wide glyph in its cells, the W in the one after them.
    EXPECT_GT(inkIn(left, left + cells * cell), 0);
    EXPECT_GT(inkIn(left + cells * cell, left + (cells + 1) * cell), 0);
    EXPECT_EQ(inkIn(left + (cells + 1) * cell, left + (cells + 3) * cell), 0);
    // Clicks: the nearer side of the wide glyph; on the W, before it.
    EXPECT_EQ(pane.CharPtFromClientPt(QPoint(left + 1, middle)), QPoint(0, 0));
    EXPECT_EQ(pane.CharPtFromClientPt(QPoint(left + cells * cell - 1, middle)), QPoint(1, 0));
    EXPECT_EQ(pane.CharPtFromClientPt(QPoint(left + cells * cell + cell / 2, middle)), QPoint(1, 0));
    EXPECT_EQ(pane.CharPtFromClientPt(QPoint(left + (cells + 1) * cell + 1, middle)), QPoint(2, 0));
}

TEST_F(CompareWindowTest, ACompareCanBeCancelledAndHoldsOpenAndCloseMeanwhile)
{
    QByteArray one, two;
    for (int i = 0; i < 20000; ++i) {
        one += QByteArray::number(i * 7919 % 20011) + '\n';
        two += QByteArray::number(i * 104729 % 20011) + '\n';
    }
    m_file1 = WriteFile(QStringLiteral("one.txt"), one);
    m_file2 = WriteFile(QStringLiteral("two.txt"), two);
    ASSERT_TRUE(m_form->DoOpenFile(m_file1, true));
    ASSERT_TRUE(m_form->DoOpenFile(m_file2, false));
    bool closed = true, opened = true, checked = false;
    QTimer::singleShot(0, m_form, [&] {
        checked = m_form->Comparing();
        EXPECT_FALSE(m_form->mnuNewCompare->isEnabled());
        EXPECT_FALSE(m_form->acOpenFile1->isEnabled());
        opened = m_form->DoOpenFile(m_file2, true);
        closed = m_form->close();
        m_form->mnuCancel->trigger();
    });
    EXPECT_FALSE(m_form->mnuCompareClick());
    EXPECT_TRUE(checked);
    EXPECT_FALSE(opened);
    EXPECT_FALSE(closed);
    EXPECT_FALSE(m_form->DiffsShown());
    EXPECT_EQ(m_form->StatusText(), QStringLiteral("Compare cancelled."));
    EXPECT_TRUE(m_form->mnuCompare->isEnabled());
}

} // namespace

} // namespace compare_window_test
