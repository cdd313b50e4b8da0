// The code explorer and the code library in the main window on the offscreen
// platform: the outline follows typing and keeps expansion, double-clicks put
// the caret on an entry or insert library text, group headings insert nothing.
#include "editor/CustomVeEdit.h"
#include "platform/Paths.h"
#include "settings/MessageBoxes.h"
#include "insightui/CodeExplorerForm.h"
#include "shell/EditorForm.h"
#include "shell/EditorModule.h"
#include "insightui/LibraryForm.h"
#include "shell/MainForm.h"
#include "shell/MdiTabControl.h"
#include "shell/Startup.h"
#include "text/VeEditStringList.h"
#include "common/Patience.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace code_windows_test {

namespace {

class CodeWindowsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_config.isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
        m_previous = SetMessagePresenter([](TMessageKind, const QString &, const QString &) { return int(mrOk); });
        m_form = std::make_unique<TMainForm>(ProgramFolder());
        m_module = std::make_unique<TEditorModule>();
        EditorModule = m_module.get();
        m_module->DataModuleCreate();
        m_form->resize(1000, 700);
        m_form->show();
    }
    void TearDown() override
    {
        for (TEditorForm *form : m_form->DocumentWindows())
            delete form->parentWidget();
        EditorModule = nullptr;
        m_module.reset();
        m_form.reset();
        SetMessagePresenter(m_previous);
    }
    TEditorForm *Open(const QString &name, const QByteArray &text)
    {
        QFile file(m_files.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        file.close();
        return m_form->LoadFile(file.fileName(), false, 0);
    }
    QStringList TopLevel() const
    {
        QStringList captions;
        QTreeWidget *tree = m_form->CodeExplorerForm->Tree();
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            captions << tree->topLevelItem(i)->text(0);
        return captions;
    }
    bool WaitForOutline(const QStringList &expected)
    {
        return QTest::qWaitFor([&] { return !m_form->CodeExplorerForm->Busy() && TopLevel() == expected; }, kPatienceMs);
    }

    QTemporaryDir m_config, m_files;
    std::unique_ptr<TMainForm> m_form;
    std::unique_ptr<TEditorModule> m_module;
    TMessagePresenter m_previous;
};

} // namespace

TEST_F(CodeWindowsTest, ALargeTextGoesToTheScanInSlicesAndAnEditMeanwhileIsScanned)
{
    // Many lines, each costing the copy a little, the scan (at its low
    // priority, on a busy machine) next to nothing.
    QByteArray text = "<?php\nfunction first() {}\n";
    text += QByteArray(600000, '\n');
    text += "function last() {}\n";
    TEditorForm *doc = Open(QStringLiteral("large.php"), text);
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return doc->Editor->Lines()->GetCount() >= 600003; }, kPatienceMs));
    m_form->acCodeExplorer->trigger();
    ASSERT_TRUE(m_form->CodeExplorerForm->isVisible());
    // The event loop runs while the text is being copied, not once it is whole...
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_form->CodeExplorerForm->Copying(); }, kPatienceMs));
    // ... and an edit meanwhile is in the scan.
    TCustomVeEdit *edit = doc->Editor;
    edit->setFocus();
    edit->SetCaretXY(TBufferCoord{1, 2});
    QTest::keyClicks(edit, QStringLiteral("function added() {} "));
    EXPECT_TRUE(WaitForOutline({QStringLiteral("added()"), QStringLiteral("first()"), QStringLiteral("last()")}))
        << TopLevel().join(u',').toStdString();
}

TEST_F(CodeWindowsTest, OutlineFollowsTypingAndKeepsExpansion)
{
    TEditorForm *doc = Open(QStringLiteral("a.php"),
                            "<?php\nclass Shop {\n  var $items;\n  function add($item) {}\n}\nfunction zed() {}\n");
    m_form->acCodeExplorer->trigger();
    ASSERT_TRUE(m_form->CodeExplorerForm->isVisible());
    QTreeWidget *tree = m_form->CodeExplorerForm->Tree();
    // The tree's commands follow its filling, whether or not an entry became current.
    const auto enabled = [&](const QString &text) {
        for (QAction *action : tree->actions())
            if (action->text() == text)
                return action->isEnabled();
        ADD_FAILURE() << text.toStdString();
        return false;
    };
    if (tree->topLevelItemCount() == 0) {
        EXPECT_FALSE(enabled(QStringLiteral("Expand All"))) << "nothing to expand yet";
    }
    ASSERT_TRUE(WaitForOutline({QStringLiteral("Shop"), QStringLiteral("zed()")}));
    QTreeWidgetItem *shop = tree->topLevelItem(0);
    ASSERT_EQ(shop->childCount(), 2);
    EXPECT_TRUE(enabled(QStringLiteral("Expand All")));
    EXPECT_TRUE(enabled(QStringLiteral("Collapse All")));
    shop->setExpanded(true);

    // Typing a new function: the outline follows, the class stays open.
    TCustomVeEdit *edit = doc->Editor;
    edit->setFocus();
    edit->SetCaretXY(TBufferCoord{1, 7});
    QTest::keyClicks(edit, QStringLiteral("function Alpha($x) {}"));
    ASSERT_TRUE(WaitForOutline({QStringLiteral("Alpha($x)"), QStringLiteral("Shop"), QStringLiteral("zed()")}));
    EXPECT_EQ(tree->topLevelItem(1), shop) << "the unchanged entry is kept";
    EXPECT_TRUE(tree->topLevelItem(1)->isExpanded());

    // Double-clicking a class variable puts the caret just after its "$".
    QTreeWidgetItem *var = tree->topLevelItem(1)->child(0);
    ASSERT_EQ(var->text(0), QStringLiteral("$items"));
    m_form->CodeExplorerForm->GoToItem(var);
    EXPECT_EQ(edit->CaretXY().Line, 3);
    EXPECT_EQ(edit->CaretXY().Char, 8);

    const QString out = qEnvironmentVariable("VANTORA_SHOT_DIR");
    if (!out.isEmpty())
        m_form->grab().save(out + QStringLiteral("/code-explorer.png"));

    // Closing the document clears the outline.
    delete doc->parentWidget();
    ASSERT_TRUE(QTest::qWaitFor([&] { return tree->topLevelItemCount() == 0; }, kPatienceMs));
    EXPECT_FALSE(enabled(QStringLiteral("Expand All")));
}

TEST_F(CodeWindowsTest, RescanRemovesRenamesAndAddsInPlace)
{
    TEditorForm *doc = Open(QStringLiteral("m.php"), "<?php\nfunction a() {}\nfunction B() {}\nfunction c() {}\n"
                                                     "function d() {}\nfunction e() {}\n");
    m_form->acCodeExplorer->trigger();
    ASSERT_TRUE(WaitForOutline({QStringLiteral("a()"), QStringLiteral("B()"), QStringLiteral("c()"),
                                QStringLiteral("d()"), QStringLiteral("e()")}));
    QTreeWidget *tree = m_form->CodeExplorerForm->Tree();
    QTreeWidgetItem *a = tree->topLevelItem(0), *c = tree->topLevelItem(2), *e = tree->topLevelItem(4);
    doc->Editor->SetText(QStringLiteral("<?php\nfunction a() {}\nfunction c() {}\nfunction dd() {}\n"
                                        "function e() {}\nfunction F() {}\nfunction Aa() {}\n"));
    ASSERT_TRUE(WaitForOutline({QStringLiteral("a()"), QStringLiteral("Aa()"), QStringLiteral("c()"),
                                QStringLiteral("dd()"), QStringLiteral("e()"), QStringLiteral("F()")}));
    EXPECT_EQ(tree->topLevelItem(0), a);
    EXPECT_EQ(tree->topLevelItem(2), c);
    EXPECT_EQ(tree->topLevelItem(4), e);
    // Each entry points at the item of the new scan.
    m_form->CodeExplorerForm->GoToItem(tree->topLevelItem(4));
    EXPECT_EQ(doc->Editor->CaretXY().Line, 5);
}

TEST_F(CodeWindowsTest, LargeOutlinesArriveInBatchesWithoutBlocking)
{
    QByteArray text("<?php\n");
    const int functions = TCodeExplorerForm::kBatch * 3 + 17;
    for (int i = 0; i < functions; ++i)
        text += "function f" + QByteArray::number(i) + "($a) {}\n";
    Open(QStringLiteral("big.php"), text);
    m_form->acCodeExplorer->trigger();
    QTreeWidget *tree = m_form->CodeExplorerForm->Tree();
    bool sawPartial = false;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const int n = tree->topLevelItemCount();
            sawPartial = sawPartial || (n > 0 && n < functions);
            return n == functions && !m_form->CodeExplorerForm->Busy();
        },
        60000)); // generous: the scan runs on a worker thread, slow on a busy machine
    EXPECT_TRUE(sawPartial) << "the merge is applied in steps";
}

TEST_F(CodeWindowsTest, EachDocumentKeepsItsOutlineScrollPosition)
{
    // One class with many methods, opened and scrolled far down; and a flat
    // list of functions, scrolled as well, with an empty class of the same
    // name, whose entry the outline keeps when it changes documents.
    QByteArray classText("<?php\nclass Big {\n");
    QByteArray flatText("<?php\nclass Big {}\n");
    for (int i = 0; i < 300; ++i) {
        const QByteArray number = QByteArray::number(i).rightJustified(3, '0');
        classText += "  function m" + number + "() {}\n";
        flatText += "function f" + number + "() {}\n";
    }
    classText += "}\n";
    TEditorForm *classDoc = Open(QStringLiteral("class.php"), classText);
    m_form->acCodeExplorer->trigger();
    ASSERT_TRUE(WaitForOutline({QStringLiteral("Big")}));
    QTreeWidget *tree = m_form->CodeExplorerForm->Tree();
    tree->topLevelItem(0)->setExpanded(true);
    QTreeWidgetItem *method = tree->topLevelItem(0)->child(250);
    ASSERT_EQ(method->text(0), QStringLiteral("m250()"));
    tree->scrollToItem(method, QAbstractItemView::PositionAtTop);
    // What the outline shows at its top.
    const auto topEntry = [tree] {
        const QTreeWidgetItem *item = tree->itemAt(QPoint(4, 2));
        return item ? item->text(0) : QString();
    };
    ASSERT_EQ(topEntry(), QStringLiteral("m250()"));

    TEditorForm *flatDoc = Open(QStringLiteral("flat.php"), flatText);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !m_form->CodeExplorerForm->Busy() && tree->topLevelItemCount() == 301; }, kPatienceMs));
    tree->scrollToItem(tree->topLevelItem(121), QAbstractItemView::PositionAtTop);
    ASSERT_EQ(topEntry(), QStringLiteral("f120()"));

    // And a document whose outline is one entry.
    TEditorForm *shortDoc = Open(QStringLiteral("short.php"), "<?php\nfunction a() {}\n");
    ASSERT_TRUE(WaitForOutline({QStringLiteral("a()")}));

    // Back and forth by the tabs, as a click does, between the two and by
    // way of the short one: each outline as it was left.
    TMdiTabControl *tabs = m_form->FileTabs();
    const auto showClassDoc = [&] {
        tabs->setCurrentIndex(tabs->IndexOfForm(classDoc));
        ASSERT_TRUE(WaitForOutline({QStringLiteral("Big")}));
        EXPECT_TRUE(tree->topLevelItem(0)->isExpanded());
        EXPECT_EQ(topEntry(), QStringLiteral("m250()"));
    };
    const auto showFlatDoc = [&] {
        tabs->setCurrentIndex(tabs->IndexOfForm(flatDoc));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return !m_form->CodeExplorerForm->Busy() && tree->topLevelItemCount() == 301; }, kPatienceMs));
        EXPECT_EQ(topEntry(), QStringLiteral("f120()"));
    };
    const auto showShortDoc = [&] {
        tabs->setCurrentIndex(tabs->IndexOfForm(shortDoc));
        ASSERT_TRUE(WaitForOutline({QStringLiteral("a()")}));
    };
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        showClassDoc();
        showFlatDoc();
    }
    showShortDoc();
    showClassDoc();
    showShortDoc();
    showFlatDoc();
}

TEST_F(CodeWindowsTest, LibraryInsertsAndPlacesTheCaret)
{
    TEditorForm *doc = Open(QStringLiteral("b.php"), "<?php\n\n");
    TCustomVeEdit *edit = doc->Editor;
    edit->SetCaretXY(TBufferCoord{1, 2});
    m_form->acCodeLibrary->trigger();
    TLibraryForm *library = m_form->LibraryForm;
    ASSERT_TRUE(library->isVisible());
    QTreeWidget *tree = library->LibraryTree;
    ASSERT_GT(tree->topLevelItemCount(), 10);
    // A grid line runs along the bottom of each row, also under the indentation.
    {
        const QRect row = tree->visualItemRect(tree->topLevelItem(0));
        const QImage shot = tree->viewport()->grab().toImage();
        for (int x : {1, row.center().x(), tree->viewport()->width() - 2})
            EXPECT_EQ(shot.pixelColor(QPoint(x, row.bottom()) * shot.devicePixelRatio()), TLibraryForm::GridColour()) << x;
        EXPECT_NE(shot.pixelColor(QPoint(row.center().x(), row.center().y() - 3) * shot.devicePixelRatio()),
                  TLibraryForm::GridColour());
    }

    // The filter shows the entries starting with the pattern in any case, groups opened.
    library->EdtPattern->setText(QStringLiteral("STRLE"));
    QTreeWidgetItem *strlen = nullptr;
    int shown = 0;
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        if ((*it)->isHidden() || (*it)->childCount() > 0)
            continue;
        ++shown;
        EXPECT_TRUE((*it)->text(0).startsWith(QStringLiteral("strle"), Qt::CaseInsensitive)) << qPrintable((*it)->text(0));
        EXPECT_TRUE((*it)->parent()->isExpanded());
        if ((*it)->text(0) == u"strlen")
            strlen = *it;
    }
    EXPECT_GE(shown, 1);
    ASSERT_NE(strlen, nullptr);

    // A group heading inserts nothing and keeps the selection.
    edit->SetText(QStringLiteral("<?php\nkeep"));
    edit->SetBlockBegin(TBufferCoord{1, 2});
    edit->SetBlockEnd(TBufferCoord{5, 2});
    library->LibraryTreeDblClick(strlen->parent());
    EXPECT_EQ(edit->Lines()->Get(1), QStringLiteral("keep"));
    EXPECT_EQ(edit->SelText(), QStringLiteral("keep"));

    // A function replaces the selection with its name and "()", caret between them.
    library->LibraryTreeDblClick(strlen);
    EXPECT_EQ(edit->Lines()->Get(1), QStringLiteral("strlen()"));
    EXPECT_EQ(edit->CaretXY().Char, 8);
    edit->Undo();
    EXPECT_EQ(edit->Lines()->Get(1), QStringLiteral("keep"));

    // An HTML element with an end tag leaves the caret between its tags.
    library->EdtPattern->clear();
    library->CmbxLibrary->setCurrentIndex(2);
    ASSERT_EQ(tree->topLevelItemCount(), 91);
    edit->SetText(QStringLiteral("x"));
    edit->SetCaretXY(TBufferCoord{2, 1});
    library->LibraryTreeDblClick(tree->topLevelItem(0)); // a
    EXPECT_EQ(edit->Lines()->Get(0), QStringLiteral("x<a></a>"));
    EXPECT_EQ(edit->CaretXY().Char, 5);
}

TEST_F(CodeWindowsTest, MissingOrMalformedLibraryLeavesTheTreeAsItWas)
{
    QTemporaryDir data;
    QFile bad(data.filePath(QStringLiteral("css.xml")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("<css><group name='x'><property");
    bad.close();
    QFile good(data.filePath(QStringLiteral("php.xml")));
    ASSERT_TRUE(good.open(QIODevice::WriteOnly));
    good.write("<php><group c='Core'><functions><strlen r='int' p='(string $s)'/></functions></group></php>");
    good.close();
    TLibraryForm library(data.path() + u'/', [] { return nullptr; });
    ASSERT_EQ(library.LibraryTree->topLevelItemCount(), 1);
    library.CmbxLibrary->setCurrentIndex(3); // malformed
    EXPECT_FALSE(library.LoadError().isEmpty());
    library.CmbxLibrary->setCurrentIndex(4); // missing
    EXPECT_EQ(library.LibraryTree->topLevelItemCount(), 1);
    EXPECT_EQ(library.LibraryTree->topLevelItem(0)->text(0), QStringLiteral("Core"));
    // No document: a double-click does nothing.
    library.LibraryTreeDblClick(library.LibraryTree->topLevelItem(0)->child(0));
}

} // namespace code_windows_test
