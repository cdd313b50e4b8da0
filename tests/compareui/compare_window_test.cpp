// The compare window on the offscreen platform: two files as aligned rows,
// moving between differences, block copy by menu and keys with undo and redo,
// saving a pane, the questions before edits are lost, and cancelling a compare.

#include "compareui/CodeEdit.h"
#include "compareui/CompareMainForm.h"
#include "settings/MessageBoxes.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

class CompareWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_previousPresenter = SetMessagePresenter([this](TMessageKind, const QString &text, const QString &) {
            m_questions.append(text);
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
        QTRY_VERIFY_WITH_TIMEOUT(m_form->DiffsShown(), 5000);
    }

    QTemporaryDir m_dir;
    QPointer<TCompareMainForm> m_form;
    QString m_file1, m_file2, m_saveName;
    QStringList m_questions;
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

TEST_F(CompareWindowTest, DifferencesOnlyViewIsReadOnlyAndEditsAreNotLostUnasked)
{
    ShowAndCompare("a\nb\nc\n", "a\nB\nc\n");
    TCodeEdit *left = m_form->CodeEdit1;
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

    m_answer = mrYes;
    m_form->mnuDiffsOnly->trigger();
    ASSERT_EQ(left->Lines().Count(), 1);
    QTest::keyClicks(left, QStringLiteral("zz"));
    EXPECT_EQ(left->Lines().Get(0), QStringLiteral("b"));
    EXPECT_FALSE(left->Lines().Modified());
    EXPECT_FALSE(m_form->SaveFile(1, m_file1));
    EXPECT_EQ(ReadFile(m_file1), QByteArray("a\nb\nc\n"));

    // Closing with an unsaved pane asks; No closes without saving.
    m_form->mnuDiffsOnly->trigger();
    left->SetCaretPt(QPoint(0, 0));
    QTest::keyClicks(left, QStringLiteral("q"));
    m_answer = mrNo;
    const int asked = int(m_questions.size());
    EXPECT_TRUE(m_form->close());
    EXPECT_EQ(m_questions.size(), asked + 1);
    EXPECT_EQ(ReadFile(m_file1), QByteArray("a\nb\nc\n"));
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
