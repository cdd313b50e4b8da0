// One step of far more records than the undo limit (a Replace All, a block
// indent, a paste whose blanks are trimmed, a long run of typing) is undone
// whole once something follows it (a save, the timed save, a key, a caret
// move, another such step): the file saved after the undo holds the bytes it
// had, and Undo and Redo are offered only while they change something.

#include "common/DocumentFixture.h"

#include "editcore/VeEditorCommand.h"
#include "editcore/VeNullEditView.h"
#include "shell/ConfirmationForm.h"
#include "text/VeEditRegexSearch.h"
#include "text/VeEditSearch.h"
#include "text/VeEditSearchCustom.h"

#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

namespace undo_limit_test {

namespace {

QByteArray ThreeThousandLines()
{
    QByteArray bytes = "<?php\n";
    for (int i = 0; i < 3000; ++i)
        bytes += "function row" + QByteArray::number(i) + "() { return $row" + QByteArray::number(i) + "; }\n";
    return bytes;
}

struct StepCase {
    const char *Name;
    std::function<void(TCustomVeEdit &, TVeMemoryClipboard &)> Make;
};

struct FollowCase {
    const char *Name;
    std::function<void(TEditorForm *)> Follow;
    int Undos;
};

void Key(TCustomVeEdit &edit, QChar c)
{
    edit.CommandProcessor(ecChar, c);
}

// A key typed elsewhere: the caret moves there first, as with the arrows.
void KeyOnLineThree(TEditorForm *form)
{
    TCustomVeEdit &edit = *form->Editor;
    edit.CommandProcessor(ecEditorTop, QChar());
    edit.CommandProcessor(ecDown, QChar());
    edit.CommandProcessor(ecDown, QChar());
    Key(edit, u'#');
}

} // namespace

using UndoLimit = DocumentFixture;

TEST_F(UndoLimit, AStepLongerThanTheLimitIsUndoneWholeWhateverFollows)
{
    const StepCase steps[] = {
        {"Replace All",
         [](TCustomVeEdit &edit, TVeMemoryClipboard &) {
             edit.SetCaretXY(BufferCoord(1, 1));
             ASSERT_EQ(edit.SearchReplace(QStringLiteral("return"), QStringLiteral("yield"),
                                          TVeSearchOptions{soReplaceAll, soEntireScope}),
                       3000);
         }},
        {"block indent of every line",
         [](TCustomVeEdit &edit, TVeMemoryClipboard &) {
             edit.SelectAll();
             edit.CommandProcessor(ecBlockIndent, QChar());
         }},
        {"a paste whose trailing blanks are trimmed",
         [](TCustomVeEdit &edit, TVeMemoryClipboard &clipboard) {
             QString text;
             for (int i = 0; i < 2000; ++i)
                 text += QStringLiteral("$pasted%1 = %1;   \n").arg(i);
             clipboard.SetText(text, QByteArray());
             edit.SetCaretXY(BufferCoord(1, 2));
             edit.PasteFromClipboard();
         }},
        {"typing 1,100 keys in a row",
         [](TCustomVeEdit &edit, TVeMemoryClipboard &) {
             edit.SetCaretXY(BufferCoord(6, 1));
             for (int i = 0; i < 1100; ++i)
                 Key(edit, QChar(u'a' + i % 26));
         }},
    };
    const FollowCase follows[] = {
        {"Ctrl+S", [](TEditorForm *form) { ASSERT_TRUE(form->DoSaveFile()); }, 1},
        {"the timed save", [](TEditorForm *form) { ASSERT_TRUE(form->SaveUnasked().isEmpty()); }, 1},
        {"a caret move", [](TEditorForm *form) { form->Editor->CommandProcessor(ecDown, QChar()); }, 1},
        {"one key", KeyOnLineThree, 2},
        {"Ctrl+S, then a key",
         [](TEditorForm *form) {
             ASSERT_TRUE(form->DoSaveFile());
             KeyOnLineThree(form);
         },
         2},
        {"a second Replace All",
         [](TEditorForm *form) {
             form->Editor->CommandProcessor(ecEditorTop, QChar());
             ASSERT_EQ(form->Editor->SearchReplace(QStringLiteral("function"), QStringLiteral("fn"),
                                                   TVeSearchOptions{soReplaceAll, soEntireScope}),
                       3000);
         },
         2},
    };
    const QByteArray original = ThreeThousandLines();
    int file = 0;
    for (const StepCase &step : steps) {
        for (const FollowCase &follow : follows) {
            SCOPED_TRACE(std::string(step.Name) + ", then " + follow.Name);
            const QString name = QStringLiteral("page%1.php").arg(++file);
            WriteFile(name, original);
            TEditorForm *form = Open(name);
            TCustomVeEdit &edit = *form->Editor;
            ASSERT_EQ(edit.MaxUndo(), 1024) << "the shipped limit";
            TVeMemoryClipboard clipboard;
            edit.SetClipboard(&clipboard);
            TVeEditSearch search;
            edit.SetSearchEngine(&search);
            EXPECT_FALSE(edit.CanUndo());
            step.Make(edit, clipboard);
            ASSERT_TRUE(edit.Modified());
            follow.Follow(form);
            // Undo as long as it is offered: each one changes the text.
            int undos = 0;
            while (edit.CanUndo() && undos <= follow.Undos) {
                const QString before = edit.Lines()->Text();
                edit.Undo();
                ++undos;
                EXPECT_NE(edit.Lines()->Text(), before) << "Undo was offered and changed nothing";
            }
            EXPECT_EQ(undos, follow.Undos);
            ASSERT_TRUE(form->DoSaveFile());
            EXPECT_TRUE(ReadFile(name) == original) << "the file after the undo differs from the original";
            // And Redo as long as it is offered: the steps come back, each changing the text.
            int redos = 0;
            while (edit.CanRedo() && redos <= follow.Undos) {
                const QString before = edit.Lines()->Text();
                edit.Redo();
                ++redos;
                EXPECT_NE(edit.Lines()->Text(), before) << "Redo was offered and changed nothing";
            }
            EXPECT_EQ(redos, follow.Undos);
            edit.SetClipboard(nullptr);
            edit.SetSearchEngine(nullptr);
        }
    }
}

// A key typed where a Replace All left the caret is a step of its own: the
// first undo takes the key alone, the second the whole replace.
TEST_F(UndoLimit, AKeyRightAfterAReplaceAllIsAStepOfItsOwn)
{
    const QByteArray original = ThreeThousandLines();
    WriteFile(QStringLiteral("keyed.php"), original);
    TEditorForm *form = Open(QStringLiteral("keyed.php"));
    TCustomVeEdit &edit = *form->Editor;
    ASSERT_TRUE(edit.HasOption(eoGroupUndo)) << "group undo is on as shipped";
    TVeEditSearch search;
    edit.SetSearchEngine(&search);
    edit.SetCaretXY(BufferCoord(1, 1));
    ASSERT_EQ(edit.SearchReplace(QStringLiteral("return"), QStringLiteral("yield"),
                                 TVeSearchOptions{soReplaceAll, soEntireScope}),
              3000);
    const QString replaced = edit.Lines()->Text();
    Key(edit, u'#');
    ASSERT_NE(edit.Lines()->Text(), replaced);
    edit.Undo();
    EXPECT_EQ(edit.Lines()->Text(), replaced) << "the first undo takes the key alone";
    ASSERT_TRUE(edit.CanUndo());
    edit.Undo();
    EXPECT_FALSE(edit.CanUndo());
    ASSERT_TRUE(form->DoSaveFile());
    EXPECT_TRUE(ReadFile(QStringLiteral("keyed.php")) == original);
    edit.SetSearchEngine(nullptr);
}

// With group undo, a replacement confirmed with Yes is a step of its own and
// the replacements of Yes to All are one: neither joins what was typed just
// before, nor the replacement before it, also where each only inserts (an
// empty match replaced) or only deletes (a match replaced by nothing), as a
// typed key does. The questions are answered in the window that asks them,
// and each Ctrl+Z takes back one step.
TEST_F(UndoLimit, EachConfirmedReplacementIsAStepOfItsOwn)
{
    enum Answer { Yes, YesToAll };
    struct Case {
        const char *Name;
        const char *Keys; // typed at the text's end first; "\b" Backspace
        const char *Search, *Replace;
        bool Regex;
        std::vector<Answer> Answers; // none: Replace All without questions
    };
    const Case cases[] = {
        {"only insertions", "xy", "^", "#", true, {Yes, Yes, YesToAll}},
        {"only deletions", "\b\b", "b", "", false, {Yes, Yes, YesToAll}},
        {"only insertions, without questions", "xy", "^", "#", true, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        const QByteArray original = "ab\nab\nab\nab\nab\n";
        const QString name = QStringLiteral("steps.php");
        WriteFile(name, original);
        TEditorForm *form = Open(name);
        form->FormActivate();
        TCustomVeEdit &edit = *form->Editor;
        ASSERT_TRUE(edit.HasOption(eoGroupUndo)) << "group undo is on as shipped";
        TVeEditSearch plain;
        TVeEditRegexSearch regex;
        edit.SetSearchEngine(c.Regex ? static_cast<TVeEditSearchCustom *>(&regex) : &plain);
        // The texts the undo steps go back to, newest last.
        QStringList states{edit.Lines()->Text()};
        edit.SetCaretXY(BufferCoord(3, 5));
        QTest::keyClicks(&edit, QString::fromLatin1(c.Keys));
        // Typing is one step.
        states.append(edit.Lines()->Text());
        // Each question answered as it shows, the text noted before the answer.
        std::size_t asked = 0;
        QTimer answering;
        answering.setInterval(5);
        QObject::connect(&answering, &QTimer::timeout, [&] {
            TConfirmationForm *question = TConfirmationForm::Existing();
            if (!question || !question->isVisible() || asked >= c.Answers.size())
                return;
            if (asked > 0)
                states.append(edit.Lines()->Text());
            (c.Answers[asked++] == Yes ? question->btnYes : question->btnYesToAll)->click();
        });
        answering.start();
        TVeSearchOptions options{soReplaceAll, soEntireScope};
        if (!c.Answers.empty())
            options.Include(soReplace).Include(soPrompt);
        EXPECT_GT(edit.SearchReplace(QString::fromLatin1(c.Search), QString::fromLatin1(c.Replace), options), 3);
        answering.stop();
        EXPECT_EQ(asked, c.Answers.size());
        ASSERT_NE(edit.Lines()->Text(), states.back());
        while (!states.isEmpty()) {
            QTest::keyClick(&edit, Qt::Key_Z, Qt::ControlModifier);
            EXPECT_EQ(edit.Lines()->Text(), states.back()) << "step " << states.size();
            states.removeLast();
        }
        EXPECT_FALSE(edit.CanUndo());
        ASSERT_TRUE(form->DoSaveFile());
        EXPECT_TRUE(ReadFile(name) == original);
        edit.SetSearchEngine(nullptr);
        delete form->parentWidget();
    }
}

} // namespace undo_limit_test
