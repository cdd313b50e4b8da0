// The main window on the offscreen platform: actions and their enabling,
// the key map, opening files, closing with unsaved documents, the status bar,
// the full-window mode and the dock layout.

#include "compareui/CodeEdit.h"
#include "compareui/CompareMainForm.h"
#include "print/PrintPreviewForm.h"
#include "print/VeEditPrint.h"
#include "print/VePrintOutput.h"
#include "shell/MainForm.h"

#include "editcore/VeEditorCommand.h"
#include "editor/CustomVeEdit.h"
#include "text/VeEditSearch.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "settings/Configuration.h"
#include "settings/EditorConfiguration.h"
#include "settings/MessageBoxes.h"
#include "shell/DockableForm.h"
#include "shell/EditorForm.h"
#include "shell/EditorModule.h"
#include "shell/MdiTabControl.h"
#include "shell/Startup.h"
#include "shell/StatusBar.h"
#include "tools/FileExplorerForm.h"
#include "tools/OutputForm.h"
#include "insightui/CodeExplorerForm.h"
#include "insightui/LibraryForm.h"
#include "projects/ProjectExplorerForm.h"

#include "common/PlantedNames.h"
#include "common/QtPrint.h"
#include "common/Patience.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <iostream>

#include <QAction>
#include <QDropEvent>
#include <QMimeData>
#include <QClipboard>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <map>
#include <memory>
#include <optional>

namespace main_form_test {

namespace {

struct TMessage {
    TMessageKind Kind;
    QString Text;
};

class MainFormTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_config.isValid());
        ASSERT_TRUE(m_files.isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
        m_previousPresenter = SetMessagePresenter([this](TMessageKind kind, const QString &text, const QString &) {
            m_messages.push_back({kind, text});
            return IsQuestion(kind) ? m_questionAnswer : int(mrOk);
        });
        m_previousSaveQuestion = TEditorForm::SetSaveQuestion([this](const QString &text, const QString &) {
            m_saveQuestions.append(text);
            return m_saveAnswer;
        });
    }

    void TearDown() override
    {
        DestroyForm();
        SetMessagePresenter(m_previousPresenter);
        TEditorForm::SetSaveQuestion(m_previousSaveQuestion);
    }

    void CreateForm(const QString &programFolder = ProgramFolder())
    {
        m_form = std::make_unique<TMainForm>(programFolder);
        m_module = std::make_unique<TEditorModule>();
        EditorModule = m_module.get();
        m_module->DataModuleCreate();
        m_form->resize(900, 600);
    }

    // A main window made anew after a page setup that printed line numbers and
    // the document's name in the header.
    void CreateFormWithStoredPrintSettings()
    {
        CreateForm();
        SettingsIni->WriteBool(QStringLiteral("Print"), QStringLiteral("PLineNumbers"), true);
        SettingsIni->WriteString(QStringLiteral("Print"), QStringLiteral("HString"),
                                 QStringLiteral("$TITLE$\\.1\\.0\\.-13\\.DejaVu Sans\\.0\\.96\\.10\\.0\\.1\\.2"));
        DestroyForm();
        CreateForm();
    }

    void DestroyForm()
    {
        if (m_form)
            for (TEditorForm *form : m_form->DocumentWindows())
                delete form->parentWidget();
        EditorModule = nullptr;
        m_module.reset();
        m_form.reset();
    }

    QString WriteFile(const QString &name, const QByteArray &content)
    {
        const QString path = m_files.filePath(name);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return QFileInfo(path).canonicalFilePath();
    }

    QString UserFile(const QString &name) const
    {
        return m_config.filePath(QStringLiteral("Tallowmere/Vantora/") + name);
    }

    QTemporaryDir m_config;
    QTemporaryDir m_files;
    std::unique_ptr<TMainForm> m_form;
    std::unique_ptr<TEditorModule> m_module;
    std::vector<TMessage> m_messages;
    QStringList m_saveQuestions;
    int m_questionAnswer = mrNo;
    int m_saveAnswer = mrNo;
    TMessagePresenter m_previousPresenter;
    TEditorForm::TSaveQuestion m_previousSaveQuestion;
};

TEST_F(MainFormTest, ActionsCarryTheirCaptionCategoryShortcutAndHint)
{
    CreateForm();
    struct Row {
        const char *Name;
        const char *Caption;
        const char *Category;
        int ShortCut;
        QKeySequence Keys;
        const char *Hint; // the status tip; null for none
    };
    const Row rows[] = {
        {"acNewFile", "&New", "01-File", 16462, QKeySequence(Qt::CTRL | Qt::Key_N), "New"},
        {"acSaveAll", "Save All", "01-File", 24659, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), "Save All"},
        {"acReload", "Reload", "01-File", 0, QKeySequence(), nullptr},
        {"acCut", "&Cut", "02-Edit", 8238, QKeySequence(Qt::SHIFT | Qt::Key_Delete), "Cut"},
        {"acCopy", "C&opy", "02-Edit", 16429, QKeySequence(Qt::CTRL | Qt::Key_Insert), "Copy"},
        {"acCutAppend", "Cut && &Append", "02-Edit", 0, QKeySequence(), nullptr},
        {"acFindPrevious", "Find &Previous", "03-Search", 16498, QKeySequence(Qt::CTRL | Qt::Key_F3), nullptr},
        {"acPreviousBookmark", "Previous Bookmark", "03-Search", 32881, QKeySequence(Qt::ALT | Qt::Key_F2), nullptr},
        {"acExFind", "Find in Files...", "03-Search", 0, QKeySequence(), "Find in Files"},
        {"acProjectExplorer", "Project Explorer", "04-View", 49232, QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_P),
         "Project Explorer"},
        {"acProjectOptions", "Project Options...", "06-Project", 24698,
         QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F11), "Project Options"},
        {"acExternalPreview", "Run in &External Browser", "07-Run", 8312, QKeySequence(Qt::SHIFT | Qt::Key_F9),
         "Run in External Browser"},
        {"acScriptParameters", "Script Parameters...", "07-Run", 0, QKeySequence(), nullptr},
        {"acWndTileVert", "Tile &Vertically", "09-Window", 0, QKeySequence(), "Tile Vertically"},
        {"acCredits", "&About Vantora 2010...", "10-Help", 0, QKeySequence(), nullptr},
        {"acPhpHelp", "&PHP Manual", "10-Help", 112, QKeySequence(Qt::Key_F1), "PHP Help Topics"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.Name);
        QAction *action = m_form->FindAction(QString::fromLatin1(row.Name));
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->text(), QString::fromUtf8(row.Caption));
        EXPECT_EQ(TCustomMainForm::ActionCategory(action), QString::fromLatin1(row.Category));
        EXPECT_EQ(TCustomMainForm::ActionShortCut(action), row.ShortCut);
        EXPECT_EQ(action->shortcut(), row.Keys);
        EXPECT_EQ(action->statusTip(), row.Hint ? QString::fromUtf8(row.Hint) : QString());
    }
    EXPECT_EQ(m_form->ActionList().size(), 88u);
    EXPECT_EQ(m_form->ActionList().back(), m_form->acPhpHelp);

    // The tag is the line-break style or encoding the action selects.
    EXPECT_EQ(m_form->acFormatWin->data().toInt(), int(ffCRLF));
    EXPECT_EQ(m_form->acFormatMac->data().toInt(), int(ffCR));
    EXPECT_EQ(m_form->acEncodeUtf8->data().toInt(), int(seUTF8));
    EXPECT_EQ(m_form->acEncodeUtf16be->data().toInt(), int(seUTF16BE));
    EXPECT_EQ(m_form->acEncodeAnsi->data().toInt(), int(seAnsi));

    // The final class's items sit where the menus want them.
    const QList<QAction *> help = m_form->MainHelpMenu->actions();
    ASSERT_GE(help.size(), 4);
    EXPECT_EQ(help[0], m_form->acHelpTopics);
    EXPECT_TRUE(help[1]->isSeparator());
    EXPECT_EQ(help[2], m_form->acPhpHelp);
    EXPECT_TRUE(help[3]->isSeparator());
    EXPECT_EQ(m_form->TextEditorPopup()->actions().value(0)->text(), QStringLiteral("&Topic Search"));
}

// The default project's page tells a newcomer where to find commands
// ("File > New Project"): each such path is an item of that menu of the menu
// bar, in the page's comment and in its text alike.
TEST_F(MainFormTest, TheDefaultProjectsPageNamesMenuItemsWhereTheyAre)
{
    CreateForm();
    QFile page(ProgramFolder() + QStringLiteral("project/index.php"));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly)) << page.fileName().toStdString();
    QString text = QString::fromUtf8(page.readAll());
    text.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    std::map<QString, QStringList> menus; // title without "&" -> item texts without "&" and "..."
    for (QAction *top : m_form->menuBar()->actions()) {
        if (!top->menu())
            continue;
        QStringList items;
        for (QAction *item : top->menu()->actions())
            items.append(item->text().remove(u'&').remove(QStringLiteral("...")));
        menus[top->text().remove(u'&')] = items;
    }
    const QRegularExpression path(QStringLiteral("\\(([A-Z][A-Za-z]*) > ([A-Z][A-Za-z ]*)\\)"));
    int named = 0;
    for (auto it = path.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        ++named;
        const QString menu = match.captured(1), item = match.captured(2);
        ASSERT_TRUE(menus.count(menu)) << "no menu " << menu.toStdString();
        EXPECT_TRUE(menus[menu].contains(item)) << menu.toStdString() << " has no " << item.toStdString();
    }
    EXPECT_EQ(named, 2) << "the comment and the text each name where New Project is";
}

TEST_F(MainFormTest, DocumentActionsFollowTheNumberOfOpenDocuments)
{
    CreateForm();
    const QString a = WriteFile(QStringLiteral("a.php"), "<?php echo 1; ?>\n");
    const QString b = WriteFile(QStringLiteral("b.php"), "<?php echo 2; ?>\n");
    const std::vector<QAction *> documentActions = {
        m_form->acChangeSyntax, m_form->acClose, m_form->acCloseAll,       m_form->acSaveAs,     m_form->acSaveAll,
        m_form->acFind,         m_form->acGoto,  m_form->acPaste,          m_form->acSelectAll,  m_form->acWordWrap,
        m_form->acWndNext,      m_form->acPrint, m_form->acToggleBookmark, m_form->acFormatUnix, m_form->acEncodeUtf8};
    // With no document these are off too; with one, its state decides.
    const std::vector<QAction *> stateActions = {m_form->acCopy, m_form->acCut,    m_form->acSave,  m_form->acUndo,
                                                 m_form->acRedo, m_form->acIndent, m_form->acReload};
    const std::vector<QAction *> alwaysEnabled = {m_form->acCloseOther, m_form->acNewFile,    m_form->acOpenFile,
                                                  m_form->acExit,       m_form->acFullScreen, m_form->acCompareFile};

    auto expectState = [&](int count) {
        SCOPED_TRACE(count);
        EXPECT_EQ(m_form->DocumentCount(), count);
        for (QAction *action : documentActions)
            EXPECT_EQ(action->isEnabled(), count > 0) << action->objectName().toStdString();
        for (QAction *action : alwaysEnabled)
            EXPECT_TRUE(action->isEnabled()) << action->objectName().toStdString();
        // Freshly loaded files: nothing to undo, save or copy.
        for (QAction *action : stateActions)
            EXPECT_FALSE(action->isEnabled()) << action->objectName().toStdString();
        EXPECT_EQ(m_form->FileFormatMenu->isEnabled(), count > 0);
        EXPECT_EQ(m_form->StatusBar->SimplePanel(), count == 0);
    };

    expectState(0);
    TEditorForm *first = m_form->LoadFile(a);
    ASSERT_NE(first, nullptr);
    expectState(1);
    TEditorForm *second = m_form->LoadFile(b);
    ASSERT_NE(second, nullptr);
    expectState(2);
    m_form->ExecCloseFile(); // the active one: b
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    expectState(1);
    ASSERT_EQ(m_form->DocumentWindows().size(), 1);
    EXPECT_EQ(m_form->DocumentWindows().constFirst()->LocalFile(), a);
    m_form->ExecCloseAll();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    expectState(0);
    EXPECT_TRUE(m_form->DocumentWindows().isEmpty());
    EXPECT_EQ(m_form->GetActiveFrame(), nullptr);
}

TEST_F(MainFormTest, TextActionsFollowTheActiveDocumentsState)
{
    CreateForm();
    const QString a = WriteFile(QStringLiteral("a.php"), "<?php echo 1; ?>\n");
    const QString b = WriteFile(QStringLiteral("b.php"), "<?php echo 2; ?>\n");
    TEditorForm *first = m_form->LoadFile(a);
    ASSERT_NE(first, nullptr);
    struct TExpected {
        bool Selection, Undo, Redo, Modified;
    };
    auto expect = [&](const char *step, TExpected e) {
        SCOPED_TRACE(step);
        for (QAction *action : {m_form->acCut, m_form->acCopy, m_form->acCutAppend, m_form->acCopyAppend,
                                m_form->acIndent, m_form->acOutdent})
            EXPECT_EQ(action->isEnabled(), e.Selection) << action->objectName().toStdString();
        EXPECT_EQ(m_form->acUndo->isEnabled(), e.Undo);
        EXPECT_EQ(m_form->acRedo->isEnabled(), e.Redo);
        EXPECT_EQ(m_form->acSave->isEnabled(), e.Modified);
        EXPECT_EQ(m_form->acReload->isEnabled(), e.Modified);
        // These stay on while a document is open.
        EXPECT_TRUE(m_form->acPaste->isEnabled());
        EXPECT_TRUE(m_form->acSaveAs->isEnabled());
    };
    expect("loaded", {false, false, false, false});
    first->Editor->SelectAll();
    expect("all selected", {true, false, false, false});
    first->Editor->CommandProcessor(ecChar, u'x');
    expect("typed over the selection", {false, true, false, true});
    first->Editor->Undo();
    EXPECT_TRUE(m_form->acRedo->isEnabled());
    first->Editor->Redo();
    expect("redone", {false, true, false, true});

    // Another document decides while it is the active one, and only then.
    TEditorForm *second = m_form->LoadFile(b);
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(m_form->GetActiveFrame(), second);
    expect("second loaded", {false, false, false, false});
    first->Editor->SelectAll();
    expect("first changed in the background", {false, false, false, false});
    m_form->MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(first->parentWidget()));
    ASSERT_EQ(m_form->GetActiveFrame(), first);
    expect("first active again", {true, true, false, true});

    // Saving ends the modified state.
    first->Editor->SelectAll();
    m_form->ExecSaveFile();
    EXPECT_FALSE(m_form->acSave->isEnabled());
    EXPECT_FALSE(m_form->acReload->isEnabled());
}

TEST_F(MainFormTest, AStoredKeyMapEntryReplacesTheBuiltInShortcut)
{
    // The key map is read when the window is set up.
    QDir().mkpath(QFileInfo(UserFile(QStringLiteral("keymapping.dat"))).path());
    {
        TIniFile keymap(UserFile(QStringLiteral("keymapping.dat")));
        keymap.WriteInteger(QStringLiteral("Keymap"), QStringLiteral("acSave"), 24659);
        keymap.WriteInteger(QStringLiteral("Keymap"), QStringLiteral("acSaveAll"), 0);
    }
    CreateForm();
    EXPECT_EQ(m_form->acSave->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    EXPECT_EQ(TCustomMainForm::ActionShortCut(m_form->acSave), 24659);
    EXPECT_EQ(m_form->acSaveAll->shortcut(), QKeySequence());
    EXPECT_EQ(m_form->acOpenFile->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O)); // no entry

    // Ctrl+Shift+S now saves the active document.
    const QString name = WriteFile(QStringLiteral("page.php"), "<?php\n");
    TEditorForm *form = m_form->LoadFile(name);
    ASSERT_NE(form, nullptr);
    m_form->show();
    m_form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_form.get()));
    form->Editor->SetText(QStringLiteral("<?php echo 'saved';\n"));
    form->Editor->SetModified(true);
    ASSERT_TRUE(form->Editor->Modified());
    QTest::keyClick(form->Editor, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(form->Editor->Modified());
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("saved"));
}

TEST_F(MainFormTest, NewDocumentsFromATemplateAreNumberedUntitled)
{
    CreateForm();
    const QString page = WriteFile(QStringLiteral("templates/page.html"), "<html></html>\n");
    TEditorForm *first = m_form->LoadFile(page, true, 0);
    TEditorForm *second = m_form->LoadFile(page, true, 0);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(first->LocalFile(), QStringLiteral("Untitled0.html"));
    EXPECT_EQ(second->LocalFile(), QStringLiteral("Untitled1.html"));
    EXPECT_EQ(second->Editor->Lines()->Strings(0), QStringLiteral("<html></html>"));
    EXPECT_FALSE(second->LastWriteDateTime().isValid());

    // A template without extension gives none; the count goes on.
    const QString plain = WriteFile(QStringLiteral("templates/README"), "text\n");
    EXPECT_EQ(m_form->LoadFile(plain, true, 0)->LocalFile(), QStringLiteral("Untitled2"));
    EXPECT_EQ(m_form->DocumentWindows().size(), 3);
}

// The save dialog proposes the document's own name and type; Enter takes them.
TEST_F(MainFormTest, SaveDialogsKeepTheFilesNameAndType)
{
    CreateForm();
    m_form->SetFileFilters(m_module->Filters()); // as start-up hands them over
    const struct {
        const char *file;
        bool copy;
    } cases[] = {{"site/s.css", false}, {"site/app.js", true}, {"site/page.html", false}, {"site/README", false}};
    for (const auto &c : cases) {
        const QString path = WriteFile(QString::fromUtf8(c.file), "body {}\n");
        TEditorForm *form = m_form->LoadFile(path);
        ASSERT_NE(form, nullptr);
        QString proposed, filter;
        QFileDialog *seen = nullptr;
        QTimer timer;
        timer.setInterval(10);
        // Saving over the file itself: the program asks to replace it, and
        // Yes lets the save go on.
        m_questionAnswer = mrYes;
        const size_t messagesBefore = m_messages.size();
        QObject::connect(&timer, &QTimer::timeout, [&] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (dialog && dialog == seen && dialog->isVisible()) {
                // Shown again: the name was refused; the test ends rather than wait.
                dialog->reject();
                return;
            }
            if (!dialog || dialog == seen)
                return;
            seen = dialog;
            auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            proposed = name ? name->text() : QString();
            filter = dialog->selectedNameFilter();
            if (!name) {
                dialog->reject();
                return;
            }
            // Enter in the name field, once this tick is over (the question
            // whether to replace the file waits in it).
            QTimer::singleShot(0, name, [name] { QTest::keyClick(name, Qt::Key_Return); });
        });
        timer.start();
        const QString name = QFileInfo(path).fileName();
        const QString suffix = QFileInfo(path).suffix();
        if (c.copy) {
            EXPECT_TRUE(form->SaveACopy()) << c.file;
            EXPECT_TRUE(proposed.endsWith(u'.' + suffix)) << c.file << " proposed " << proposed.toStdString();
            const QStringList copies =
                QDir(QFileInfo(path).path()).entryList({QStringLiteral("app-*.js")}, QDir::Files);
            EXPECT_EQ(copies.size(), 1) << c.file;
        } else {
            form->Editor->SetModified(true);
            EXPECT_TRUE(form->DoSaveFileAs()) << c.file;
            EXPECT_EQ(proposed, name) << c.file;
            EXPECT_EQ(form->LocalFile(), path) << c.file << " saved as " << form->LocalFile().toStdString();
            EXPECT_EQ(QDir(QFileInfo(path).path()).entryList({name + QStringLiteral(".*")}, QDir::Files), QStringList())
                << c.file;
            ASSERT_GT(m_messages.size(), messagesBefore) << c.file << ": replacing the file was not asked about";
            EXPECT_TRUE(m_messages.back().Text.startsWith(QStringLiteral("A file named "))) << c.file;
        }
        if (!suffix.isEmpty()) {
            EXPECT_TRUE(filter.contains(QStringLiteral("*.") + suffix)) << c.file << " filter " << filter.toStdString();
        }
    }
}

TEST_F(MainFormTest, TheCaptionNamesTheActiveDocumentFromTheStartAndTheTabPopUpActsOnItsTab)
{
    // As at a start with files: the documents are there before the window shows.
    CreateForm();
    const QString a = WriteFile(QStringLiteral("site/a.php"), "<?php\n");
    const QString b = WriteFile(QStringLiteral("site/b.php"), "<?php\n");
    const QString c = WriteFile(QStringLiteral("site/c.php"), "<?php\n");
    TEditorForm *first = m_form->LoadFile(a);
    TEditorForm *second = m_form->LoadFile(b);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    m_form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_form.get()));
    const auto caption = [](const QString &document) { return QStringLiteral("Vantora 2010 - [%1]").arg(document); };
    EXPECT_EQ(m_form->windowTitle(), caption(b));
    // Opened later, edited, activated: one name, the active document's.
    TEditorForm *third = m_form->LoadFile(c);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(m_form->windowTitle(), caption(c));
    third->Editor->CommandProcessor(ecChar, u'x');
    QCoreApplication::processEvents();
    EXPECT_EQ(m_form->windowTitle(), caption(c + u'*'));
    m_form->FileTabs()->setCurrentIndex(m_form->FileTabs()->IndexOfForm(first));
    EXPECT_EQ(m_form->windowTitle(), caption(a));

    // A right click on the second tab: the pop-up's Close closes that document.
    TMdiTabControl *tabs = m_form->FileTabs();
    emit tabs->customContextMenuRequested(tabs->tabRect(tabs->IndexOfForm(second)).center());
    EXPECT_EQ(m_form->GetActiveFrame(), second);
    EXPECT_EQ(m_form->windowTitle(), caption(b));
    EXPECT_TRUE(m_form->TabPopup->isVisible());
    m_form->TabPopup->hide();
    m_form->acClose->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(m_form->DocumentWindows(), (QList<TEditorForm *>{first, third}));
    EXPECT_TRUE(m_form->windowTitle() == caption(a) || m_form->windowTitle() == caption(c + u'*'))
        << m_form->windowTitle().toStdString();
    EXPECT_EQ(m_form->windowTitle(), caption(m_form->GetActiveFrame()->Caption()));
}

TEST_F(MainFormTest, OpeningAShownFileActivatesItsWindow)
{
    CreateForm();
    const QString a = WriteFile(QStringLiteral("site/a.php"), "<?php\n");
    const QString b = WriteFile(QStringLiteral("site/b.php"), "<?php\n");
    const QString upper = WriteFile(QStringLiteral("site/A.php"), "<?php\n");
    TEditorForm *first = m_form->LoadFile(a);
    TEditorForm *second = m_form->LoadFile(b);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(m_form->GetActiveFrame(), second);

    // The same file by another spelling of its path, and through a link.
    const QString roundabout = m_files.filePath(QStringLiteral("site/../site/./a.php"));
    ASSERT_TRUE(QFile::link(a, m_files.filePath(QStringLiteral("link.php"))));
    EXPECT_EQ(m_form->LoadFile(roundabout), first);
    EXPECT_EQ(m_form->GetActiveFrame(), first);
    EXPECT_EQ(m_form->FileTabs()->currentIndex(), m_form->FileTabs()->IndexOfForm(first));
    EXPECT_EQ(m_form->LoadFile(m_files.filePath(QStringLiteral("link.php"))), first);
    EXPECT_EQ(m_form->DocumentWindows().size(), 2);

    // Names differing in case are different files.
    TEditorForm *third = m_form->LoadFile(upper);
    EXPECT_NE(third, first);
    EXPECT_EQ(m_form->DocumentWindows().size(), 3);

    // Next and Previous Window go round the windows in their order.
    EXPECT_EQ(m_form->GetActiveFrame(), third);
    m_form->ExecNextWindow();
    EXPECT_EQ(m_form->GetActiveFrame(), first);
    m_form->ExecPreviousWindow();
    EXPECT_EQ(m_form->GetActiveFrame(), third);
    m_form->ExecPreviousWindow();
    EXPECT_EQ(m_form->GetActiveFrame(), second);
}

TEST_F(MainFormTest, CtrlWClosesTheActiveDocument)
{
    CreateForm();
    m_form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_form.get()));
    const QString a = WriteFile(QStringLiteral("a.php"), "<?php\n");
    const QString b = WriteFile(QStringLiteral("b.php"), "<?php\n");
    ASSERT_TRUE(m_form->LoadFile(a));
    TEditorForm *second = m_form->LoadFile(b);
    ASSERT_TRUE(second);
    m_form->activateWindow();
    second->Editor->setFocus();
    QCoreApplication::processEvents();

    // The key reaches the action whichever widget of the window has the focus.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : second->Editor, Qt::Key_W,
                    Qt::ControlModifier);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(m_form->DocumentWindows().size(), 1);
    EXPECT_EQ(m_form->DocumentWindows().front()->LocalFile(), a);
    // Only the File menu's action owns the key.
    int owners = 0;
    for (QAction *action : m_form->findChildren<QAction *>())
        if (action->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_W)))
            ++owners;
    EXPECT_EQ(owners, 1);
}

TEST_F(MainFormTest, TheReopenMenuShowsAmpersandsOfFileNamesAndTheEndClosesEachDocument)
{
    CreateForm();
    const QString plain = WriteFile(QStringLiteral("plain.php"), "<?php\n");
    const QString amp = WriteFile(QStringLiteral("R&D/a&&b.php"), "<?php\n");
    ASSERT_TRUE(m_form->LoadFile(plain));
    ASSERT_TRUE(m_form->LoadFile(amp));

    // The end of the program runs each window's close step: both files reach
    // the recent files, the last one closed on top.
    m_form->CloseDocumentWindows();
    EXPECT_TRUE(m_form->DocumentWindows().isEmpty());
    EXPECT_EQ(Configuration->RecentFiles().Items, QStringList({amp, plain}));

    m_form->CreateRecentMenu(m_form->ReopenMenu);
    const QList<QAction *> entries = m_form->ReopenMenu->actions();
    ASSERT_EQ(entries.size(), 2);
    QString shown = amp;
    shown.replace(QStringLiteral("&"), QStringLiteral("&&"));
    EXPECT_EQ(entries[0]->text(), QStringLiteral("&0 ") + shown);
    EXPECT_EQ(entries[1]->text(), QStringLiteral("&1 ") + plain);
    entries[0]->trigger();
    ASSERT_EQ(m_form->DocumentWindows().size(), 1);
    EXPECT_EQ(m_form->DocumentWindows().front()->LocalFile(), amp);
}

// File > Open and File > Reopen say why a name gives no document: nothing
// there is not found; what is there but no regular file (also behind a
// link) is named in the words a reload uses, and nothing waits on a pipe.
TEST_F(MainFormTest, WhatIsNoRegularFileIsSaidForWhatItIs)
{
    CreateForm();
    m_form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_form.get()));
    const QString notFound = QStringLiteral("Document %1 not found");
    const QString refused = QStringLiteral("Cannot open file \"%1\". It is %2, not a regular file");
    const struct {
        const char *what;
        std::optional<TPlant> plant; // none: nothing at the name
        bool dangling;               // a link to nothing
        QString kind;                // empty: not found
    } kinds[] = {
        {"nothing", std::nullopt, false, QString()},
        {"a link to nothing", std::nullopt, true, QString()},
        {"a named pipe", TPlant::Pipe, false, QStringLiteral("a named pipe")},
        {"a socket", TPlant::Socket, false, QStringLiteral("a socket")},
        {"a device", TPlant::Device, false, QStringLiteral("a device")},
        {"a link to a named pipe", TPlant::LinkToPipe, false, QStringLiteral("a named pipe")},
        {"a folder", TPlant::Folder, false, QStringLiteral("a folder")},
    };
    enum TWay { Open, Reopen };
    int made = 0;
    for (const TWay way : {Open, Reopen})
        for (const auto &kind : kinds) {
            SCOPED_TRACE(std::string(way == Open ? "File > Open, " : "File > Reopen, ") + kind.what);
            // Short names: a socket's name has little room.
            const QString name = m_files.filePath(QStringLiteral("k%1").arg(++made));
            if (kind.plant) {
                const QString planted = Plant(*kind.plant, name, name + QStringLiteral(".pipe"));
                if (planted.startsWith(QStringLiteral("skip")))
                    continue;
                ASSERT_TRUE(planted.isEmpty()) << planted.toStdString();
            } else if (kind.dangling) {
                ASSERT_TRUE(QFile::link(name + QStringLiteral(".gone"), name));
            }
            m_messages.clear();
            if (way == Open) {
                m_form->OnOpenFileDialog = [&](const QString &) { return QStringList{name}; };
                m_form->acOpenFile->trigger();
            } else {
                Configuration->UpdateRecentFilesList(name, false);
                m_form->CreateRecentMenu(m_form->ReopenMenu);
                const QList<QAction *> entries = m_form->ReopenMenu->actions();
                ASSERT_FALSE(entries.isEmpty());
                entries.front()->trigger();
            }
            ASSERT_EQ(m_messages.size(), 1u);
            if (kind.kind.isEmpty()) {
                EXPECT_EQ(m_messages[0].Kind, TMessageKind::mkWarning);
                EXPECT_EQ(m_messages[0].Text, notFound.arg(name));
            } else {
                EXPECT_EQ(m_messages[0].Kind, TMessageKind::mkError);
                EXPECT_EQ(m_messages[0].Text, refused.arg(name, kind.kind));
            }
            EXPECT_EQ(m_form->DocumentCount(), 0);
            if (kind.plant) {
                EXPECT_EQ(PlantStays(*kind.plant, name), QString());
            }
        }
    m_form->OnOpenFileDialog = nullptr;

    // A hand-over asks nothing about names that are not files: it lists them
    // in the Output window, with what the later start said it could not
    // open, and opens the others.
    const QString missing = m_files.filePath(QStringLiteral("gone.php"));
    const QString folder = m_files.filePath(QStringLiteral("folder"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString a = WriteFile(QStringLiteral("a.php"), "<?php\n");
    const QString note = QStringLiteral("Not opened: caf\\xe9.php: its name is not valid UTF-8");
    m_messages.clear();
    m_form->OutputForm->DisplayMessages({QStringLiteral("an earlier message")});
    m_form->OutputForm->hide();
    m_form->HandOverFiles({missing, a, QString(), folder, note});
    EXPECT_TRUE(m_messages.empty());
    ASSERT_EQ(m_form->DocumentWindows().size(), 1);
    EXPECT_EQ(m_form->DocumentWindows().constFirst()->LocalFile(), a);
    QStringList rows;
    for (int i = 0; i < m_form->OutputForm->MessageListBox->count(); ++i)
        rows.append(m_form->OutputForm->MessageListBox->item(i)->text());
    EXPECT_EQ(rows, (QStringList{QStringLiteral("an earlier message"),
                                 QStringLiteral("Not opened: %1: no such file").arg(missing),
                                 QStringLiteral("Not opened: %1: a folder").arg(folder), note}));
    EXPECT_TRUE(m_form->OutputForm->isVisible());
}

TEST_F(MainFormTest, AFileThatCannotBeReadIsNamedOverTheMainWindowOnceItIsThere)
{
    // Opens, and fails at the first read (EIO); small enough to be read at once.
    const QString failing = QStringLiteral("/proc/self/mem");
    // Named as the window would have been: as given, its link kept.
    const QString expected = QStringLiteral("Cannot read file \"%1\". ").arg(failing);
    CreateForm();
    // Files named on the command line are loaded before the window shows.
    EXPECT_EQ(m_form->LoadFile(failing), nullptr);
    EXPECT_TRUE(m_messages.empty()) << "no message box without its window";
    m_form->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_messages.empty(); }, kPatienceMs));
    EXPECT_EQ(m_messages[0].Kind, TMessageKind::mkError);
    EXPECT_TRUE(m_messages[0].Text.startsWith(expected)) << m_messages[0].Text.toStdString();
    EXPECT_EQ(m_form->DocumentCount(), 0);

    // Over a window that is there, at once.
    m_messages.clear();
    EXPECT_EQ(m_form->LoadFile(failing), nullptr);
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_TRUE(m_messages[0].Text.startsWith(expected)) << m_messages[0].Text.toStdString();
}

// A read in the background that fails takes only its own window: the other
// documents stay as they were, the active one filling the area, and the
// caption names the one that is active again: the one active before, or the
// one the user went to while the read went on.
TEST_F(MainFormTest, AFailedBackgroundReadLeavesTheOtherWindowsAsTheyWere)
{
    CreateForm();
    m_form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_form.get()));
    const auto caption = [](const QString &document) { return QStringLiteral("Vantora 2010 - [%1]").arg(document); };
    const QString a = WriteFile(QStringLiteral("a.php"), "<?php\n");
    const QString b = WriteFile(QStringLiteral("b.php"), "<?php\n");
    const struct {
        int others;       // document windows besides the failing one
        bool wentToFirst; // the user went to the first one while the read went on
    } cases[] = {{1, false}, {2, false}, {2, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.others * 10 + int(c.wentToFirst));
        TEditorForm *first = m_form->LoadFile(a);
        TEditorForm *last = c.others == 2 ? m_form->LoadFile(b) : first;
        ASSERT_NE(first, nullptr);
        ASSERT_NE(last, nullptr);
        ASSERT_TRUE(last->parentWidget()->isMaximized());
        ASSERT_EQ(m_form->windowTitle(), caption(last->Caption()));
        const auto statesNow = [&] {
            std::map<TEditorForm *, Qt::WindowStates> states;
            for (TEditorForm *form : m_form->DocumentWindows())
                states[form] = form->parentWidget()->windowState();
            return states;
        };
        std::map<TEditorForm *, Qt::WindowStates> states = statesNow();

        // Opens, then fails at the first read (EIO), in the background.
        const qint64 size = TEditorForm::SetBackgroundLoadSize(0);
        TEditorForm *failing = m_form->LoadFile(QStringLiteral("/proc/self/mem"));
        TEditorForm::SetBackgroundLoadSize(size);
        ASSERT_NE(failing, nullptr);
        TEditorForm *active = last;
        if (c.wentToFirst) {
            m_form->FileTabs()->setCurrentIndex(m_form->FileTabs()->IndexOfForm(first));
            ASSERT_EQ(m_form->GetActiveFrame(), first);
            active = first;
            states = statesNow();
            states.erase(failing);
        }
        const QPointer<QWidget> failingWindow = failing->parentWidget();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !failingWindow || !failingWindow->isVisible(); }, kPatienceMs));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !m_messages.empty(); }, kPatienceMs));
        EXPECT_TRUE(m_messages.back().Text.startsWith(QStringLiteral("Cannot read file \"/proc/self/mem\".")))
            << m_messages.back().Text.toStdString();
        QCoreApplication::processEvents();

        ASSERT_EQ(m_form->DocumentWindows().size(), c.others);
        EXPECT_EQ(m_form->GetActiveFrame(), active);
        for (TEditorForm *form : m_form->DocumentWindows())
            EXPECT_EQ(form->parentWidget()->windowState(), states[form]) << form->LocalFile().toStdString();
        // The active document fills the area, not a small window in its corner.
        EXPECT_TRUE(active->parentWidget()->isMaximized());
        EXPECT_EQ(active->parentWidget()->size(), m_form->MdiArea()->viewport()->size());
        EXPECT_EQ(m_form->windowTitle(), caption(active->Caption()));
        m_messages.clear();
        m_form->CloseDocumentWindows();
    }
}

TEST_F(MainFormTest, ASaveThatDidNotHappenKeepsTheDocumentAndTheProgram)
{
    CreateForm();
    m_form->show();
    m_form->NewDocument();
    TEditorForm *form = m_form->GetActiveFrame();
    ASSERT_NE(form, nullptr);
    form->Editor->SetText(QStringLiteral("<?php echo 'keep me';\n"));
    form->Editor->SetModified(true);
    ASSERT_TRUE(form->Editor->Modified());

    // Yes to saving, then Save As cancelled.
    m_saveAnswer = mrYes;
    int dialogs = 0;
    m_form->OnSaveFileDialog = [&](const QString &, const QString &) {
        ++dialogs;
        return QString();
    };
    EXPECT_FALSE(m_form->close());
    EXPECT_EQ(dialogs, 1);
    ASSERT_EQ(m_saveQuestions.size(), 1);
    EXPECT_EQ(m_saveQuestions[0], QStringLiteral("Save changes to %1 ?").arg(form->LocalFile()));
    EXPECT_TRUE(m_form->isVisible());
    ASSERT_EQ(m_form->DocumentWindows().size(), 1);
    EXPECT_TRUE(form->Editor->Modified());

    // The same for closing the document alone.
    m_form->ExecCloseFile();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(dialogs, 2);
    ASSERT_EQ(m_form->DocumentWindows().size(), 1);

    // Cancel keeps everything too; No lets the program close.
    m_saveAnswer = mrCancel;
    EXPECT_FALSE(m_form->close());
    m_saveAnswer = mrNo;
    EXPECT_TRUE(m_form->close());
    EXPECT_TRUE(QFileInfo::exists(UserFile(QStringLiteral("docking.dat"))));
}

TEST_F(MainFormTest, AnEditedCompareWindowCanCancelClosingTheProgram)
{
    CreateForm();
    m_form->show();
    const QString a = WriteFile(QStringLiteral("a.txt"), "a\nb\n");
    const QString b = WriteFile(QStringLiteral("b.txt"), "a\nB\n");
    m_form->ExecCompareFile();
    QPointer<TCompareMainForm> compare = m_form->findChild<TCompareMainForm *>();
    ASSERT_TRUE(compare);
    compare->OnSelectFiles = [&](QString &one, QString &two) {
        one = a;
        two = b;
        return true;
    };
    QTRY_VERIFY_WITH_TIMEOUT(compare->DiffsShown(), kPatienceMs);
    compare->CodeEdit1->SetCaretPt(QPoint(0, 1));
    compare->CodeEdit1->KeyPressWhileEditing(u'q');

    // Cancel keeps the program, the compare window and its edit.
    m_questionAnswer = mrCancel;
    EXPECT_FALSE(m_form->close());
    ASSERT_FALSE(m_messages.empty());
    EXPECT_EQ(m_messages.back().Kind, TMessageKind::mkQuestionCancel);
    EXPECT_TRUE(m_form->isVisible());
    ASSERT_TRUE(compare);
    EXPECT_TRUE(compare->isVisible());
    EXPECT_EQ(compare->CodeEdit1->Lines().Get(1), QStringLiteral("qb"));

    // No closes both without saving, and asks once.
    m_questionAnswer = mrNo;
    const std::size_t asked = m_messages.size();
    EXPECT_TRUE(m_form->close());
    EXPECT_EQ(m_messages.size(), asked + 1);
    EXPECT_TRUE(!compare || !compare->isVisible());
    QFile file(a);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("a\nb\n"));
}

TEST_F(MainFormTest, ClosingDuringAPreviewOnlyEndsThePreview)
{
    CreateForm();
    m_form->show();
    const QString a = WriteFile(QStringLiteral("a.php"), "<?php\n");
    TEditorForm *form = m_form->LoadFile(a);
    ASSERT_NE(form, nullptr);
    form->Editor->SetText(QStringLiteral("<?php echo 1;\n"));
    form->Editor->SetModified(true);

    m_form->SetKioskMode(true);
    EXPECT_FALSE(m_form->ToolBar->isVisible());
    EXPECT_FALSE(m_form->TopPanel->isVisible());
    EXPECT_FALSE(m_form->StatusBar->isVisible());
    EXPECT_FALSE(m_form->menuBar()->isVisible());

    // The question comes; the document stays open, only the mode ends.
    m_saveAnswer = mrNo;
    EXPECT_FALSE(m_form->close());
    EXPECT_EQ(m_saveQuestions.size(), 1);
    EXPECT_FALSE(m_form->KioskMode());
    EXPECT_TRUE(m_form->ToolBar->isVisible());
    EXPECT_TRUE(m_form->menuBar()->isVisible());
    EXPECT_EQ(m_form->DocumentWindows().size(), 1);
    EXPECT_TRUE(m_form->close());
}

// While a full-window view covers the documents, nothing reaches them:
// not the keys of the actions, nor the actions from a menu, nor a drop; the
// actions are as they were afterwards.
TEST_F(MainFormTest, AFullWindowViewKeepsEveryActionOffTheDocuments)
{
    CreateForm();
    m_form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_form.get()));
    const QString a = WriteFile(QStringLiteral("a.php"), "<?php\n");
    const QString b = WriteFile(QStringLiteral("b.php"), "<?php\n");
    TEditorForm *form = m_form->LoadFile(a);
    ASSERT_NE(form, nullptr);
    form->Editor->CommandProcessor(ecChar, u'x');
    const QString typed = form->Editor->Text();
    ASSERT_TRUE(m_form->acUndo->isEnabled());
    QApplication::clipboard()->setText(QStringLiteral("from the clipboard"));
    std::map<QAction *, bool> before;
    for (QAction *action : m_form->ActionList())
        before[action] = action->isEnabled();

    m_form->SetKioskMode(true);
    // What has the focus in a preview: a blank part of the page, a field of it.
    auto *blank = new QWidget(m_form.get());
    blank->setFocusPolicy(Qt::StrongFocus);
    blank->show();
    auto *field = new QLineEdit(m_form.get());
    field->show();
    m_form->activateWindow();
    blank->setFocus();
    QApplication::processEvents();
    for (const QKeySequence &keys : {QKeySequence(Qt::CTRL | Qt::Key_A), QKeySequence(Qt::SHIFT | Qt::Key_Insert),
                                    QKeySequence(Qt::CTRL | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_S),
                                    QKeySequence(Qt::CTRL | Qt::Key_W)})
        QTest::keySequence(blank, keys);
    field->setFocus();
    QTest::keySequence(field, QKeySequence(Qt::SHIFT | Qt::Key_Insert));
    // Menus and pop-ups hold the same actions.
    m_form->acPaste->trigger();
    m_form->acClose->trigger();
    for (QAction *item : m_form->TextEditorPopup()->actions())
        item->trigger();
    QMimeData dropped;
    dropped.setUrls({QUrl::fromLocalFile(b)});
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_form.get(), &drop);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    EXPECT_EQ(form->Editor->Text(), typed);
    ASSERT_EQ(m_form->DocumentWindows().size(), 1);
    EXPECT_TRUE(m_saveQuestions.isEmpty());
    // The keys of a field are the field's.
    EXPECT_EQ(field->text(), QStringLiteral("from the clipboard"));
    for (QAction *action : m_form->ActionList()) {
        if (action->isEnabled()) {
            EXPECT_TRUE(m_form->FullWindowAction(action)) << action->objectName().toStdString();
        }
    }
    EXPECT_TRUE(m_form->acFullScreen->isEnabled());

    // A document's state that changes meanwhile decides once the view ends.
    form->Editor->SetModified(false);
    delete blank;
    delete field;
    m_form->SetKioskMode(false);
    for (QAction *action : m_form->ActionList()) {
        if (action != m_form->acSave && action != m_form->acReload) {
            EXPECT_EQ(action->isEnabled(), before[action]) << action->objectName().toStdString();
        }
    }
    EXPECT_FALSE(m_form->acSave->isEnabled());
    form->Editor->SetFocus();
    QTest::keySequence(form->Editor, QKeySequence(Qt::CTRL | Qt::Key_Z));
    EXPECT_NE(form->Editor->Text(), typed) << "undo works again";
}

// Undo and Redo of a Replace All over 200,000 lines: the step is long work
// under the pulse a save runs under, so the document window paints while it
// is replayed (when it lasts long enough to tell), and the bytes come out
// exactly.
TEST_F(MainFormTest, AStepOfManyLinesUndoneOrRedonePaintsAsItGoes)
{
    CreateForm();
    m_form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_form.get()));
    m_form->NewDocument();
    TEditorForm *form = m_form->GetActiveFrame();
    ASSERT_NE(form, nullptr);
    TCustomVeEdit &edit = *form->Editor;
    QStringList lines;
    for (int i = 0; i < 200000; ++i)
        lines += QStringLiteral("    return $value%1;").arg(i);
    edit.SetText(lines.join(u'\n'));
    const QString original = edit.Text();
    TVeEditSearch engine;
    edit.SetSearchEngine(&engine);
    edit.SetSearchProgressTiming(INT_MAX, 100);
    ASSERT_EQ(edit.SearchReplace(QStringLiteral("return"), QStringLiteral("give"),
                                 TVeSearchOptions{soReplaceAll, soEntireScope}),
              200000);
    const QString replaced = edit.Text();
    QApplication::processEvents();

    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            paints += event->type() == QEvent::Paint;
            return false;
        }
    } counter;
    edit.viewport()->installEventFilter(&counter);
    int ticks = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&ticks] { ++ticks; });
    for (QAction *action : {m_form->acUndo, m_form->acRedo}) {
        SCOPED_TRACE(action->objectName().toStdString());
        ASSERT_TRUE(action->isEnabled());
        tick.start(0);
        QApplication::processEvents();
        counter.paints = ticks = 0;
        QElapsedTimer clock;
        clock.start();
        action->trigger();
        const qint64 took = clock.elapsed();
        tick.stop();
        EXPECT_EQ(edit.Text(), action == m_form->acUndo ? original : replaced);
        if (took >= 150) {
            EXPECT_GE(ticks, 2) << "timers did not run in " << took << " ms of replay";
            EXPECT_GE(counter.paints, 1) << "the window did not paint in " << took << " ms of replay";
        } else {
            std::cout << "the step took " << took << " ms: too short to tell\n";
        }
        QApplication::processEvents();
    }
    edit.viewport()->removeEventFilter(&counter);
}

// A block indent of a million lines of PHP after Ctrl+A (the view at the
// text's end) and its undo are each one long work under the pulse, whichever
// way they are asked for: the menu's action, the window's key, or a key only
// the editor knows (Tab on the selection, Alt+Backspace). Timers run and the
// window paints as the step goes, no stretch of it is without a timer for
// long (the colours of the lines far above the view follow in idle time, as
// after a load), and the bytes come out exactly.
TEST_F(MainFormTest, ABlockIndentOfAMillionLinesAndItsUndoPaintAsTheyGoWhicheverWayIn)
{
    constexpr int kLines = 1000000;
    // Far above the longest stretch without a timer of a passing run (some
    // tens of milliseconds), far below the rescan of every line at once.
    constexpr qint64 kLongestQuietMs = 400;
    CreateForm();
    m_form->show();
    m_form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_form.get()));
    QByteArray content = "<?php\n";
    content.reserve(qsizetype(kLines) * 90);
    for (int k = 1; k < kLines; ++k)
        content += k % 11 == 0 ? QByteArray("/* note */\n")
                               : "$value" + QByteArray::number(k) + " = f(" + QByteArray::number(k) +
                                     ", \"a $b c\", 'd' . $e[1] + 0x1F * 3.5, [1, 2, 3]) ?? null; // note\n";
    const QString path = WriteFile(QStringLiteral("many.php"), content);
    content = QByteArray();
    TEditorForm *form = m_form->LoadFile(path);
    ASSERT_NE(form, nullptr);
    TCustomVeEdit &edit = *form->Editor;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->Loading(); }, kPatienceMs));
    ASSERT_EQ(edit.Lines()->GetCount(), kLines + 1);
    ASSERT_NE(edit.Highlighter(), nullptr);
    edit.SetOptions(edit.Options() | eoTabIndent);
    edit.setFocus();
    QApplication::processEvents();
    // The texts are compared by their digests: a million lines are big.
    const auto digest = [&edit] { return qHash(edit.Text(), 1); };
    const std::size_t original = digest();
    std::size_t indented = 0;

    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            paints += event->type() == QEvent::Paint;
            return false;
        }
    } counter;
    edit.viewport()->installEventFilter(&counter);
    QElapsedTimer clock;
    qint64 lastTick = 0, longestQuiet = 0;
    int ticks = 0;
    QTimer tick;
    // Each tick also asks for a repaint, as a window uncovered meanwhile does.
    QObject::connect(&tick, &QTimer::timeout, [&] {
        ++ticks;
        edit.viewport()->update();
        longestQuiet = std::max(longestQuiet, clock.elapsed() - lastTick);
        lastTick = clock.elapsed();
    });
    const auto key = [&](Qt::Key k, Qt::KeyboardModifiers modifiers) {
        return [&edit, k, modifiers] { QTest::keyClick(edit.viewport(), k, modifiers); };
    };
    struct Way {
        const char *name;
        std::function<void()> indent, undo;
    };
    const Way ways[] = {
        {"the menu's actions", [&] { m_form->acIndent->trigger(); }, [&] { m_form->acUndo->trigger(); }},
        {"the window's keys", key(Qt::Key_I, Qt::ControlModifier | Qt::ShiftModifier),
         key(Qt::Key_Z, Qt::ControlModifier)},
        {"the editor's own keys", key(Qt::Key_Tab, Qt::NoModifier), key(Qt::Key_Backspace, Qt::AltModifier)},
    };
    for (const Way &way : ways) {
        SCOPED_TRACE(way.name);
        for (const bool undo : {false, true}) {
            SCOPED_TRACE(undo ? "undo" : "indent");
            if (!undo) {
                m_form->acSelectAll->trigger();
                ASSERT_TRUE(edit.SelAvail());
            }
            tick.start(0);
            QApplication::processEvents();
            counter.paints = ticks = 0;
            clock.start();
            lastTick = 0;
            longestQuiet = 0;
            (undo ? way.undo : way.indent)();
            const qint64 took = clock.elapsed();
            longestQuiet = std::max(longestQuiet, took - lastTick);
            tick.stop();
            if (undo) {
                EXPECT_EQ(digest(), original) << "the undo gives back other bytes";
            } else {
                const QString second = edit.Lines()->Get(1);
                ASSERT_TRUE(second.contains(QStringLiteral("$value1 = f(1, ")) && second.front().isSpace()) << second.toStdString();
                if (indented == 0)
                    indented = digest();
                EXPECT_EQ(digest(), indented) << "another way in indents otherwise";
            }
            if (took >= 150) {
                EXPECT_GE(ticks, 2) << "timers did not run in " << took << " ms";
                EXPECT_GE(counter.paints, 1) << "the window did not paint in " << took << " ms";
            }
            EXPECT_LE(longestQuiet, kLongestQuietMs) << "without a timer, of " << took << " ms";
            QApplication::processEvents();
        }
    }
    edit.viewport()->removeEventFilter(&counter);
}

// A long message is cut to its panel: the window keeps its size and state,
// with documents open or none, and can still be made as small as before.
TEST_F(MainFormTest, ALongStatusMessageNeverWidensTheWindow)
{
    CreateForm();
    m_form->showMaximized();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_form.get()));
    QApplication::processEvents();
    const QRect maximized = m_form->geometry();
    const int smallest = m_form->minimumSizeHint().width();
    ASSERT_LT(smallest, maximized.width());
    const QString path = QStringLiteral("/home/someone/projects/") + QString(100, u'x') + QStringLiteral("/index.php");
    const QString message = QStringLiteral("Not saved: %1; %1; %1.").arg(path);
    const QString a = WriteFile(QStringLiteral("a.php"), "<?php\n");
    for (const bool withDocument : {false, true}) {
        SCOPED_TRACE(withDocument);
        if (withDocument) {
            ASSERT_NE(m_form->LoadFile(a), nullptr);
        }
        for (int tick = 0; tick < 3; ++tick) {
            m_form->ApplicationHint(message);
            QApplication::processEvents();
        }
        EXPECT_EQ(m_form->geometry(), maximized);
        EXPECT_TRUE(m_form->isMaximized());
        EXPECT_EQ(m_form->minimumSizeHint().width(), smallest);
        EXPECT_LE(m_form->minimumWidth(), smallest);
        EXPECT_LE(m_form->StatusBar->geometry().right(), m_form->rect().right());
        EXPECT_EQ(withDocument ? m_form->StatusBar->PanelText(6) : m_form->StatusBar->SimpleText(), message);
    }
}

// The message panel's news about a document goes with it: when another
// document becomes the active one, and when the document closes mid-load.
TEST_F(MainFormTest, ADocumentsStatusMessageGoesWhenItIsNoLongerActive)
{
    CreateForm();
    m_form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_form.get()));
    const QString header = WriteFile(QStringLiteral("header.php"), "<?php\n");
    const QString other = WriteFile(QStringLiteral("other.php"), "<?php\n");
    QByteArray bytes;
    for (int line = 0; line < 100000; ++line)
        bytes += "echo 'a line of a big file to be read in the background';\n";
    const QString big = WriteFile(QStringLiteral("big2.php"), bytes);
    TEditorForm *first = m_form->LoadFile(header);
    TEditorForm *second = m_form->LoadFile(other);
    ASSERT_TRUE(first && second);
    m_form->MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(first->parentWidget()));
    first->Editor->CommandProcessor(ecChar, u'x');
    m_form->ExecSaveFile();
    ASSERT_EQ(m_form->StatusBar->PanelText(6), QStringLiteral("Saved header.php"));
    m_form->MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(second->parentWidget()));
    ASSERT_EQ(m_form->GetActiveFrame(), second);
    EXPECT_EQ(m_form->StatusBar->PanelText(6), QString());
    // A message of the program's own stays.
    m_form->ApplicationHint(QStringLiteral("Not saved: a.php."));
    m_form->MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(first->parentWidget()));
    EXPECT_EQ(m_form->StatusBar->PanelText(6), QStringLiteral("Not saved: a.php."));

    const qint64 oldSize = TEditorForm::SetBackgroundLoadSize(1);
    TEditorForm *loading = m_form->LoadFile(big);
    TEditorForm::SetBackgroundLoadSize(oldSize);
    ASSERT_NE(loading, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_form->StatusBar->PanelText(6).startsWith(QStringLiteral("Loading big2.php")) || !loading->Loading(); }, kPatienceMs));
    ASSERT_TRUE(loading->Loading()) << "read before the test could close it";
    m_form->ExecCloseFile();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    EXPECT_EQ(m_form->DocumentWindows().size(), 2);
    EXPECT_EQ(m_form->StatusBar->PanelText(6), QString());
}

// The position and "Modified" panels speak of the active document, whatever
// happens to a document behind it: its timed save, an edit made there, its
// caret moved, the end of a full-window view that set all documents free.
TEST_F(MainFormTest, TheStatusBarSpeaksOfTheActiveDocumentWhateverChangesOneBehindIt)
{
    const struct {
        const char *Name;
        bool BehindEdited; // the document behind holds unsaved text first
        std::function<void(TCustomMainForm &, TEditorForm *behind)> Happen;
    } ways[] = {
        {"its timed save", true,
         [](TCustomMainForm &, TEditorForm *behind) { EXPECT_EQ(behind->SaveUnasked(), QString()); }},
        {"an edit made there", false,
         [](TCustomMainForm &, TEditorForm *behind) { behind->Editor->SetSelTextExternal(QStringLiteral("x")); }},
        {"its caret moved", false,
         [](TCustomMainForm &, TEditorForm *behind) { behind->Editor->SetCaretXY(BufferCoord(3, 1)); }},
        {"the end of a full-window view", false,
         [](TCustomMainForm &main, TEditorForm *) {
             main.SetKioskMode(true);
             main.SetKioskMode(false);
         }},
    };
    for (const auto &way : ways) {
        SCOPED_TRACE(way.Name);
        CreateForm();
        m_form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_form.get()));
        TEditorForm *active = m_form->LoadFile(WriteFile(QStringLiteral("active.php"), "<?php\n\necho 1;\n"));
        TEditorForm *behind = m_form->LoadFile(WriteFile(QStringLiteral("behind.php"), "<?php\n"));
        ASSERT_TRUE(active && behind);
        if (way.BehindEdited)
            behind->Editor->CommandProcessor(ecChar, u'b');
        m_form->MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(active->parentWidget()));
        ASSERT_EQ(m_form->GetActiveFrame(), active);
        active->Editor->SetCaretXY(BufferCoord(1, 3));
        active->Editor->CommandProcessor(ecChar, u'a');
        const QString position = m_form->StatusBar->PanelText(0);
        ASSERT_EQ(position, QStringLiteral("     3:  2"));
        ASSERT_EQ(m_form->StatusBar->PanelText(4), QStringLiteral("Modified"));

        way.Happen(*m_form, behind);
        EXPECT_EQ(m_form->GetActiveFrame(), active);
        EXPECT_EQ(m_form->StatusBar->PanelText(4), QStringLiteral("Modified"));
        EXPECT_EQ(m_form->StatusBar->PanelText(0), position);

        // The one behind says its own once it is the active one.
        m_form->MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(behind->parentWidget()));
        EXPECT_EQ(m_form->StatusBar->PanelText(4),
                  behind->Editor->Modified() ? QStringLiteral("Modified") : QString());
        DestroyForm();
    }
}

TEST_F(MainFormTest, StatusBarClicksOpenTheMenusOfTheirPanels)
{
    CreateForm();
    m_form->show();
    // Without documents the single panel ignores clicks.
    m_form->StatusBarClick(200);
    EXPECT_FALSE(m_form->EncodingPopup->isVisible());

    const QString a = WriteFile(QStringLiteral("a.php"), "<?php // \xc3\xa9\r\n");
    ASSERT_NE(m_form->LoadFile(a), nullptr);
    m_form->StatusBarClick(240);
    EXPECT_TRUE(m_form->EncodingPopup->isVisible());
    EXPECT_TRUE(m_form->acEncodeUtf8->isChecked()); // brought up to date before it opens
    m_form->EncodingPopup->hide();
    m_form->StatusBarClick(241);
    EXPECT_FALSE(m_form->EncodingPopup->isVisible());
    m_form->StatusBarClick(80);
    EXPECT_TRUE(m_form->LineEndingPopup->isVisible());
    EXPECT_TRUE(m_form->acFormatWin->isChecked());
    m_form->LineEndingPopup->hide();

    // The line-ending action changes the document and marks it modified.
    m_form->acFormatUnix->trigger();
    TEditorForm *form = m_form->GetActiveFrame();
    EXPECT_EQ(form->GetLineEndings(), ffLF);
    EXPECT_TRUE(form->Editor->Modified());
    m_form->acEncodeAnsi->trigger();
    EXPECT_EQ(form->Encoding(), seAnsi);
    EXPECT_FALSE(m_form->acEncodeWithBOM->isEnabled());

    // Hints go to the last panel, without their short part.
    m_form->ApplicationHint(QStringLiteral("Open|Opens a file"));
    EXPECT_EQ(m_form->StatusBar->PanelText(6), QStringLiteral("Opens a file"));
}

TEST_F(MainFormTest, WordWrapReachesTheSettingsOnlyInMemory)
{
    CreateForm();
    const bool before = EditorConfiguration->GetStates(TEditorState::eoWordWrap);
    EXPECT_EQ(m_form->acWordWrap->isChecked(), before);
    const QString a = WriteFile(QStringLiteral("a.php"), "<?php\n");
    TEditorForm *first = m_form->LoadFile(a);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Editor->WordWrap(), before);
    m_form->acWordWrap->trigger();
    EXPECT_EQ(m_form->acWordWrap->isChecked(), !before);
    EXPECT_EQ(EditorConfiguration->GetStates(TEditorState::eoWordWrap), !before);
    // Open documents follow at once, documents opened later take the new state.
    EXPECT_EQ(first->Editor->WordWrap(), !before);
    TEditorForm *second = m_form->LoadFile(WriteFile(QStringLiteral("b.php"), "<?php\n"));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->Editor->WordWrap(), !before);
    TIniFile settings(UserFile(QStringLiteral("settings.dat")));
    EXPECT_FALSE(settings.ValueExists(QStringLiteral("Editor"), QStringLiteral("eoWordWrap")));
}

TEST_F(MainFormTest, TheDockLayoutIsStoredAndRestored)
{
    CreateForm();
    TDockableForm *tool = m_form->OutputForm;
    EXPECT_EQ(m_form->dockWidgetArea(tool), Qt::BottomDockWidgetArea);
    m_form->addDockWidget(Qt::RightDockWidgetArea, tool);
    m_form->StoreScreenLayout();
    ASSERT_TRUE(QFileInfo::exists(UserFile(QStringLiteral("docking.dat"))));
    DestroyForm();

    // The window's set-up reads the layout.
    CreateForm();
    tool = m_form->OutputForm;
    EXPECT_EQ(m_form->dockWidgetArea(tool), Qt::RightDockWidgetArea);
    m_form->addDockWidget(Qt::BottomDockWidgetArea, tool);
    m_form->LoadScreenLayout();
    EXPECT_EQ(m_form->dockWidgetArea(tool), Qt::RightDockWidgetArea);

    // A layout that cannot be read is ignored.
    QFile broken(UserFile(QStringLiteral("docking.dat")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a layout");
    broken.close();
    m_form->addDockWidget(Qt::LeftDockWidgetArea, tool);
    m_form->LoadScreenLayout();
    EXPECT_EQ(m_form->dockWidgetArea(tool), Qt::LeftDockWidgetArea);
}

// The code explorer and the code library are made when first asked for; a
// layout that holds them brings them back at the next start, docked where
// they were and as wide. Their commands bring them to the front, also when
// they are a tab behind another window.
TEST_F(MainFormTest, CodeWindowsComeBackAfterARestartAndTheirKeysBringThemToTheFront)
{
    CreateForm();
    m_form->resize(1200, 800);
    m_form->show();
    QApplication::processEvents();
    EXPECT_EQ(m_form->CodeExplorerForm, nullptr) << "made on demand";
    m_form->acCodeExplorer->trigger();
    m_form->acCodeLibrary->trigger();
    QApplication::processEvents();
    QApplication::processEvents();
    ASSERT_NE(m_form->CodeExplorerForm, nullptr);
    ASSERT_NE(m_form->LibraryForm, nullptr);
    // Shown last, the library is in front; the explorer is a tab behind it.
    EXPECT_TRUE(m_form->LibraryForm->isVisible());
    EXPECT_TRUE(m_form->tabifiedDockWidgets(m_form->LibraryForm).contains(m_form->CodeExplorerForm));
    EXPECT_TRUE(m_form->CodeExplorerForm->visibleRegion().isEmpty());

    // Ctrl+Alt+D and Ctrl+Alt+B bring their window up, and leave it up.
    for (int press = 0; press < 2; ++press) {
        m_form->acCodeExplorer->trigger();
        QApplication::processEvents();
        EXPECT_FALSE(m_form->CodeExplorerForm->isHidden()) << press;
        EXPECT_FALSE(m_form->CodeExplorerForm->visibleRegion().isEmpty()) << press;
        EXPECT_TRUE(m_form->LibraryForm->visibleRegion().isEmpty()) << press;
    }
    for (int press = 0; press < 2; ++press) {
        m_form->acCodeLibrary->trigger();
        QApplication::processEvents();
        EXPECT_FALSE(m_form->LibraryForm->visibleRegion().isEmpty()) << press;
    }
    // The same door for the project explorer.
    m_form->acProjectExplorer->trigger();
    QApplication::processEvents();
    EXPECT_FALSE(m_form->ProjectExplorer->visibleRegion().isEmpty());
    m_form->acCodeLibrary->trigger();
    QApplication::processEvents();

    const int width = m_form->LibraryForm->width();
    m_form->close();
    QApplication::processEvents();
    DestroyForm();

    CreateForm();
    m_form->resize(1200, 800);
    m_form->show();
    QApplication::processEvents();
    QApplication::processEvents();
    ASSERT_NE(m_form->CodeExplorerForm, nullptr) << "not restored";
    ASSERT_NE(m_form->LibraryForm, nullptr) << "not restored";
    EXPECT_EQ(m_form->dockWidgetArea(m_form->CodeExplorerForm), Qt::LeftDockWidgetArea);
    EXPECT_EQ(m_form->dockWidgetArea(m_form->LibraryForm), Qt::LeftDockWidgetArea);
    EXPECT_FALSE(m_form->CodeExplorerForm->isHidden());
    EXPECT_TRUE(m_form->LibraryForm->isVisible()) << "the tab in front stays in front";
    // Never narrower than it was (the tab bar may ask for a little more room).
    EXPECT_GE(m_form->LibraryForm->width(), width - 10);
}

TEST_F(MainFormTest, WithoutAStoredLayoutTheToolWindowsGetRoom)
{
    CreateForm();
    ASSERT_FALSE(QFileInfo::exists(UserFile(QStringLiteral("docking.dat"))));
    m_form->resize(1200, 800);
    m_form->show();
    QApplication::processEvents();
    const QSize room = TCustomMainForm::DefaultDockSize(m_form->size());
    EXPECT_GE(room.width(), 280);
    EXPECT_GE(room.height(), 200);

    // The bottom windows take the whole width and a quarter of the height.
    m_form->ExecViewOutput();
    QApplication::processEvents();
    QApplication::processEvents();
    TDockableForm *output = m_form->OutputForm;
    ASSERT_TRUE(output->isVisible());
    EXPECT_GE(output->width(), m_form->width() / 2);
    EXPECT_GE(output->height(), room.height() - 10);
    // The side windows are wide enough for their trees and share their edge.
    m_form->ExecFileExplorer();
    QApplication::processEvents();
    QApplication::processEvents();
    TDockableForm *files = m_form->FileExplorerForm;
    ASSERT_TRUE(files->isVisible());
    EXPECT_GE(files->width(), room.width() - 10);
    const QList<QDockWidget *> tabs = m_form->tabifiedDockWidgets(files);
    EXPECT_EQ(tabs.size(), 1);
    EXPECT_EQ(m_form->dockWidgetArea(files), Qt::LeftDockWidgetArea);
    EXPECT_EQ(m_form->tabifiedDockWidgets(output).size(), 1) << "Output and the server logs";
}

// A window manager shows the main window at a plain size first and maximizes
// it a moment later. The sizes the user left the docked windows in come back
// at each start all the same, and a window made later that the layout does
// not hold becomes a tab beside the windows of its edge.
TEST_F(MainFormTest, DockSizesComeBackAfterRestartsAndALaterWindowTakesATab)
{
    const QSize maximized(1200, 900);
    const auto start = [&] {
        CreateForm();
        m_form->setWindowState(Qt::WindowNoState);
        m_form->resize(700, 500);
        m_form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_form.get()));
        m_form->resize(maximized);
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_form->size() == maximized; }, kPatienceMs));
        QApplication::processEvents();
    };
    start();
    m_form->ExecViewOutput();
    m_form->ExecFileExplorer();
    m_form->acProjectExplorer->trigger();
    QApplication::processEvents();
    QApplication::processEvents();
    m_form->resizeDocks({m_form->OutputForm}, {m_form->height() / 2}, Qt::Vertical);
    m_form->resizeDocks({m_form->ProjectExplorer}, {m_form->width() / 3}, Qt::Horizontal);
    QApplication::processEvents();
    QSize output = m_form->OutputForm->size();
    const QSize files = m_form->ProjectExplorer->size();
    ASSERT_GT(output.height(), m_form->height() / 3);
    ASSERT_GT(files.width(), m_form->width() / 4);
    ASSERT_TRUE(m_form->close());
    DestroyForm();

    for (int restart = 1; restart <= 3; ++restart) {
        SCOPED_TRACE(restart);
        start();
        EXPECT_NEAR(m_form->OutputForm->height(), output.height(), 3);
        EXPECT_NEAR(m_form->ProjectExplorer->width(), files.width(), 3);
        EXPECT_TRUE(m_form->tabifiedDockWidgets(m_form->FileExplorerForm).contains(m_form->ProjectExplorer));
        if (restart == 1) {
            // Not in the layout: a tab beside Output, as high and as wide.
            m_form->ExecSearchResults();
            QApplication::processEvents();
            QApplication::processEvents();
            QDockWidget *results = m_form->findChild<QDockWidget *>(QStringLiteral("SearchResultForm"));
            ASSERT_NE(results, nullptr);
            EXPECT_TRUE(results->isVisible());
            EXPECT_TRUE(m_form->tabifiedDockWidgets(results).contains(m_form->OutputForm));
            // As high, but for the tab bar below.
            EXPECT_GE(results->height(), output.height() - 40);
            EXPECT_GE(results->width(), output.width() - 3);
            // Output in front again, in its tab from now on.
            m_form->ExecViewOutput();
            QApplication::processEvents();
            QApplication::processEvents();
            ASSERT_TRUE(m_form->tabifiedDockWidgets(results).contains(m_form->OutputForm));
            output = m_form->OutputForm->size();
        }
        ASSERT_TRUE(m_form->close());
        DestroyForm();
    }
}

TEST_F(MainFormTest, AMissingTemplateFolderIsACorruptedInstallation)
{
    QTemporaryDir program;
    ASSERT_TRUE(QDir(program.path()).mkpath(QStringLiteral("data")));
    CreateForm(program.path() + QLatin1Char('/'));
    EXPECT_TRUE(m_form->TerminateRequested());
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0].Kind, TMessageKind::mkError);
    EXPECT_EQ(m_messages[0].Text,
              QStringLiteral("Vantora installation seems to be corrupted!\r\nYou should re-install the software"));
    EXPECT_EQ(Paths.TemplatePath, program.path() + QStringLiteral("/template/"));
    EXPECT_EQ(Paths.UserPath, m_config.path() + QStringLiteral("/Tallowmere/Vantora/"));

    DestroyForm();
    m_messages.clear();
    CreateForm();
    EXPECT_FALSE(m_form->TerminateRequested());
    EXPECT_TRUE(m_messages.empty());
}

} // namespace

TEST_F(MainFormTest, PrintPreviewRunsInFullWindowModeAndPrintSettingsLoadAtStart)
{
    CreateFormWithStoredPrintSettings();
    EXPECT_TRUE(m_form->CodePrint().LineNumbers);
    ASSERT_EQ(m_form->CodePrint().Header.Count(), 1);
    EXPECT_EQ(m_form->CodePrint().Header.Get(0).Text, QStringLiteral("$TITLE$"));

    QByteArray text = "<?php\n";
    for (int i = 0; i < 150; ++i)
        text += "echo 'line " + QByteArray::number(i) + "';\n";
    ASSERT_NE(m_form->LoadFile(WriteFile(QStringLiteral("print me.php"), text)), nullptr);
    m_form->show();
    m_form->acPrintPreview->trigger();
    TPrintPreviewForm *preview = TPrintPreviewForm::Current();
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(m_form->KioskMode());
    EXPECT_TRUE(preview->isVisible());
    EXPECT_EQ(m_form->CodePrint().Title, QStringLiteral("print me.php"));
    EXPECT_EQ(m_form->CodePrint().Lines().size(), 151);
    EXPECT_TRUE(preview->StatusText().startsWith(QStringLiteral("Page: 1 / ")));
    // The preview covers the document: nothing of the editor shows through its tool and status bars.
    QApplication::processEvents();
    // What the window system shows (the backing store), not a fresh rendering of the widgets.
    const QImage shot = m_form->screen()->grabWindow(m_form->winId()).toImage();
    const QColor window = preview->palette().color(QPalette::Window);
    for (QWidget *bar : {static_cast<QWidget *>(preview->findChild<QToolBar *>()),
                         static_cast<QWidget *>(preview->findChild<QStatusBar *>())}) {
        ASSERT_NE(bar, nullptr);
        const QPoint corner = bar->mapTo(m_form.get(), QPoint(bar->width() - 3, 2));
        EXPECT_EQ(shot.pixelColor(corner * shot.devicePixelRatio()), window) << bar->metaObject()->className();
    }

    // Ctrl+P prints from the preview: the preview's command, not a second
    // one of the main window beside it.
    int printed = 0;
    preview->OnPrint = [&printed] { ++printed; };
    preview->activateWindow();
    preview->setFocus();
    QTest::keyClick(preview, Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(printed, 1);

    // Closing the main window in full-window mode ends only the preview.
    m_form->close();
    QApplication::processEvents();
    EXPECT_EQ(TPrintPreviewForm::Current(), nullptr);
    EXPECT_FALSE(m_form->KioskMode());
    EXPECT_EQ(m_form->DocumentWindows().size(), 1);
    EXPECT_TRUE(m_form->acPrint->isEnabled());
}

// A modified document prints under its name, without the mark of the
// caption, and its lines end with the last line of the file: the empty one
// after the final line break is neither printed nor numbered.
TEST_F(MainFormTest, PrintedPagesShowTheNameAndTheLinesOfTheFile)
{
    CreateFormWithStoredPrintSettings();
    TEditorForm *form = m_form->LoadFile(WriteFile(QStringLiteral("named.php"), "<?php\necho 1;\necho 2;\n"));
    ASSERT_NE(form, nullptr);
    m_form->show();
    QTest::keyClicks(form->Editor, QStringLiteral("// "));
    ASSERT_TRUE(form->Caption().endsWith(u'*'));
    m_form->acPrintPreview->trigger();
    ASSERT_NE(TPrintPreviewForm::Current(), nullptr);

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("named.pdf"));
    TVePdfOutput output(pdf);
    ASSERT_TRUE(m_form->CodePrint().Print(output)) << m_form->CodePrint().ErrorString().toStdString();
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(120000));
    const QString printed = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(printed.contains(QStringLiteral("named.php"))) << printed.toStdString();
    EXPECT_FALSE(printed.contains(QStringLiteral("named.php*"))) << printed.toStdString();
    EXPECT_TRUE(printed.contains(QStringLiteral("3: echo 2;"))) << printed.toStdString();
    EXPECT_FALSE(printed.contains(QStringLiteral("4:"))) << printed.toStdString();
    m_form->close();
}

TEST_F(MainFormTest, MarginsThatLeaveNoRoomAreSaidAndThePreviewLeavesTheWindowAsItWas)
{
    // Stored by a page setup that let them through: top and bottom together
    // taller than an A4 sheet.
    CreateForm();
    SettingsIni->WriteInteger(QStringLiteral("Print"), QStringLiteral("MUnit"), 0);
    SettingsIni->WriteFloat(QStringLiteral("Print"), QStringLiteral("MTop"), 200);
    SettingsIni->WriteFloat(QStringLiteral("Print"), QStringLiteral("MBottom"), 150);
    DestroyForm();
    CreateForm();
    ASSERT_NE(m_form->LoadFile(WriteFile(QStringLiteral("a.php"), "<?php\necho 1;\n")), nullptr);
    m_form->show();
    m_form->acPrintPreview->trigger();
    EXPECT_EQ(TPrintPreviewForm::Current(), nullptr);
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0].Kind, TMessageKind::mkError);
    EXPECT_EQ(m_messages[0].Text,
              QStringLiteral("The margins leave no room for the text: make them smaller in Page Setup."));
    EXPECT_FALSE(m_form->KioskMode());
    EXPECT_TRUE(m_form->menuBar()->isVisible());
    EXPECT_TRUE(m_form->ToolBar->isVisible());
}

} // namespace main_form_test
