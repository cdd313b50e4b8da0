// While a full-window view (the print preview, the browser's full-window
// mode) shows, the documents' texts do not change, whatever asks: the
// Character Map, inserted text, typing, paste, undo, replace, a drag from
// another document, tools that rewrite lines, the line buffer itself. The
// timed save meanwhile writes the text as it was. Each way in changes the text
// again once the view has ended. Files handed over by a second start open
// behind the view, and nothing is asked over it.
#include "common/MainFormFixture.h"
#include "common/Patience.h"

#include "editcore/VeEditorCommand.h"
#include "editor/CustomVeEdit.h"
#include "platform/ShiftState.h"
#include "print/PrintPreviewForm.h"
#include "shell/MdiTabControl.h"
#include "text/VeEditSearch.h"
#include "text/VeEditStringList.h"
#include "tools/CharmapForm.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <functional>
#include <vector>

namespace frozen_text_test {

namespace {

class FrozenText : public MainFormFixture
{
protected:
    QTimer *BackupTimer() const { return Form->findChild<QTimer *>(QStringLiteral("BackupTimer")); }

    static void Type(TEditorForm *form, const QString &text)
    {
        form->Editor->SetCaretXY(BufferCoord(1, 1));
        form->Editor->SetSelTextExternal(text);
    }
};

struct TWayIn {
    const char *Name;
    // Asks for a change of the active document's text; whether the buffer
    // itself refused it.
    std::function<bool(TCustomMainForm &, TEditorForm *document, TEditorForm *other)> Change;
    // The way asks the line buffer directly, which refuses with EVeTextFrozen.
    bool ToTheBuffer = false;
};

// Runs a change that the line buffer is asked for directly: while the text
// is frozen it is refused with EVeTextFrozen.
bool Refused(const std::function<void()> &change)
{
    try {
        change();
    } catch (const EVeTextFrozen &) {
        return true;
    }
    return false;
}

std::vector<TWayIn> WaysIn()
{
    return {
        {"a double-click in the Character Map",
         [](TCustomMainForm &main, TEditorForm *, TEditorForm *) {
             TCharmapForm *map = nullptr;
             for (QWidget *child : main.findChildren<QWidget *>())
                 map = map ? map : dynamic_cast<TCharmapForm *>(child);
             EXPECT_NE(map, nullptr);
             if (!map)
                 return false;
             // What the grid says of a double-click on its second cell.
             emit map->EntityGrid->cellDoubleClicked(0, 1);
             return false;
         }},
        {"inserted text (templates, colours, code insight)",
         [](TCustomMainForm &, TEditorForm *document, TEditorForm *) {
             document->Editor->SetSelTextExternal(QStringLiteral("<b>"));
             return false;
         }},
        {"a typed character",
         [](TCustomMainForm &, TEditorForm *document, TEditorForm *) {
             document->Editor->CommandProcessor(ecChar, u'x');
             return false;
         }},
        {"paste",
         [](TCustomMainForm &, TEditorForm *document, TEditorForm *) {
             QApplication::clipboard()->setText(QStringLiteral("pasted"));
             document->Editor->CommandProcessor(ecPaste, QChar());
             return false;
         }},
        {"undo",
         [](TCustomMainForm &, TEditorForm *document, TEditorForm *) {
             document->Editor->CommandProcessor(ecUndo, QChar());
             return false;
         }},
        {"replace all",
         [](TCustomMainForm &, TEditorForm *document, TEditorForm *) {
             static TVeEditSearch engine;
             document->Editor->SetSearchEngine(&engine);
             document->Editor->SearchReplace(QStringLiteral("php"), QStringLiteral("PHP"),
                                             TVeSearchOptions{soReplaceAll, soEntireScope});
             return false;
         }},
        {"a drag from another document",
         [](TCustomMainForm &, TEditorForm *document, TEditorForm *other) {
             other->Editor->SelectAll();
             document->Editor->DragDrop(other->Editor, 2, 2, TShiftState{ssCtrl});
             return false;
         }},
        {"a tool that rewrites the lines",
         [](TCustomMainForm &, TEditorForm *document, TEditorForm *) {
             QStringList lines;
             for (int i = 0; i < document->Editor->Lines()->GetCount(); ++i)
                 lines.append(document->Editor->Lines()->Get(i).toUpper());
             document->Editor->ReplaceLinesInPlace(lines);
             return false;
         }},
        {"the line buffer: a new line",
         [](TCustomMainForm &, TEditorForm *document, TEditorForm *) {
             return Refused([document] { document->Editor->Lines()->Insert(0, QStringLiteral("// new")); });
         },
         true},
        {"the line buffer: a line's text",
         [](TCustomMainForm &, TEditorForm *document, TEditorForm *) {
             return Refused([document] { document->Editor->Lines()->Put(0, QStringLiteral("// put")); });
         },
         true},
        {"the line buffer: a line deleted",
         [](TCustomMainForm &, TEditorForm *document, TEditorForm *) {
             return Refused([document] { document->Editor->Lines()->Delete(0); });
         },
         true},
        {"the whole text",
         [](TCustomMainForm &, TEditorForm *document, TEditorForm *) {
             return Refused([document] { document->Editor->SetText(QStringLiteral("replaced")); });
         },
         true},
    };
}

// The two views that cover the documents, each with how it begins.
struct TFullWindowView {
    const char *Name;
    std::function<void(TCustomMainForm &)> Begin;
};

std::vector<TFullWindowView> FullWindowViews()
{
    return {
        {"Print Preview", [](TCustomMainForm &main) { main.acPrintPreview->trigger(); }},
        {"the browser's full-window mode", [](TCustomMainForm &main) { main.SetKioskMode(true); }},
    };
}

} // namespace

TEST_F(FrozenText, NoWayInChangesATextWhileAFullWindowViewShows)
{
    const std::vector<TFullWindowView> views = FullWindowViews();
    for (const auto &view : views) {
        for (const TWayIn &way : WaysIn()) {
            SCOPED_TRACE(std::string(view.Name) + " / " + way.Name);
            const QString file = WriteFile(QStringLiteral("page.php"), "<?php echo 1;\n");
            const QString otherFile = WriteFile(QStringLiteral("other.php"), "dragged ");
            CreateForm();
            Form->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
            TEditorForm *other = Form->LoadFile(otherFile);
            TEditorForm *document = Form->LoadFile(file);
            ASSERT_TRUE(other && document);
            Type(document, QStringLiteral("edit "));
            const QString before = document->Editor->Text();
            // The Character Map is open beside the document.
            Form->acInsertEntity->trigger();

            view.Begin(*Form);
            ASSERT_TRUE(Form->KioskMode());
            EXPECT_EQ(way.Change(*Form, document, other), way.ToTheBuffer) << "refused by the line buffer";
            EXPECT_EQ(document->Editor->Text(), before);
            // The timed save writes the text as it was.
            BackupTimer()->start(10);
            ASSERT_TRUE(QTest::qWaitFor([&] { return !document->Editor->Modified(); }, kPatienceMs));
            BackupTimer()->stop();
            EXPECT_EQ(ReadFile(file), QByteArray("edit <?php echo 1;\n"));
            EXPECT_EQ(document->Editor->Text(), before);

            // Once the view has ended the same way changes the text.
            Form->EndFullWindowView();
            ASSERT_FALSE(Form->KioskMode());
            document->Editor->SetCaretXY(BufferCoord(1, 1));
            EXPECT_FALSE(way.Change(*Form, document, other));
            EXPECT_NE(document->Editor->Text(), before);
            DestroyForm();
        }
    }
}

// A second start hands over files while a full-window view shows: a file not
// open yet opens behind the view, frozen with the others; an edited file that
// is open already is not reloaded and nothing is asked; neither is a file
// changed by another program when the window becomes active. Once the view
// has ended the file opened behind it is the active document, as its tab
// says: it takes the keys, and a click on another tab goes to that one. Both
// texts take changes again.
TEST_F(FrozenText, FilesHandedOverDuringAViewOpenBehindItAndAskNothing)
{
    const std::vector<TFullWindowView> views = FullWindowViews();
    for (const auto &view : views) {
        SCOPED_TRACE(view.Name);
        const QString edited = WriteFile(QStringLiteral("edited.php"), "<?php\n");
        const QString handed = WriteFile(QStringLiteral("handed.php"), "<?php // handed\n");
        CreateForm();
        Form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
        TEditorForm *document = Form->LoadFile(edited);
        ASSERT_NE(document, nullptr);
        Type(document, QStringLiteral("edit "));
        const QString before = document->Editor->Text();
        view.Begin(*Form);
        ASSERT_TRUE(Form->KioskMode());

        Answers = {mrYes, mrYes, mrYes}; // what a question would get
        Form->HandOverFiles({edited, handed});
        ASSERT_TRUE(QTest::qWaitFor([&] { return !Form->HandOverPending(); }, kPatienceMs));
        {
            QFile file(edited);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("<?php // theirs\n");
            file.close();
            file.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime);
        }
        Form->ApplicationActivate();

        EXPECT_TRUE(Messages.empty()) << Messages.front().Text.toStdString();
        EXPECT_TRUE(Form->KioskMode());
        EXPECT_EQ(document->Editor->Text(), before);
        ASSERT_EQ(Form->DocumentWindows().size(), 2);
        TEditorForm *opened = Form->DocumentWindows().value(0) == document ? Form->DocumentWindows().value(1)
                                                                           : Form->DocumentWindows().value(0);
        EXPECT_EQ(opened->LocalFile(), handed);
        const QString openedText = opened->Editor->Text();
        opened->Editor->SetSelTextExternal(QStringLiteral("x"));
        EXPECT_EQ(opened->Editor->Text(), openedText) << "frozen behind the view";

        Form->EndFullWindowView();
        TMdiTabControl *tabs = Form->FileTabs();
        EXPECT_EQ(tabs->FormAt(tabs->currentIndex()), opened);
        EXPECT_EQ(Form->GetActiveFrame(), opened) << "the document whose tab is chosen takes the keys";
        tabs->setCurrentIndex(tabs->IndexOfForm(document));
        EXPECT_EQ(Form->GetActiveFrame(), document) << "a click on the other tab goes to it";
        for (TEditorForm *form : {document, opened}) {
            const QString text = form->Editor->Text();
            form->Editor->SetSelTextExternal(QStringLiteral("x"));
            EXPECT_NE(form->Editor->Text(), text);
        }
        DestroyForm();
    }
}

} // namespace frozen_text_test
