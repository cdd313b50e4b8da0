// One step of far more records than the undo limit (a Replace All, a block
// indent, a paste whose blanks are trimmed, a long run of typing) is undone
// whole once something follows it (a save, the timed save, a key, a caret
// move, another such step): the file saved after the undo holds the bytes it
// had, and Undo and Redo are offered only while they change something.

#include "common/DocumentFixture.h"

#include "editcore/VeEditorCommand.h"
#include "editcore/VeNullEditView.h"
#include "text/VeEditSearch.h"
#include "text/VeEditSearchCustom.h"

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

} // namespace undo_limit_test
