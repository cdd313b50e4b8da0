// Find in Files from the main window: the dialog's parameters, the results
// panel filled from a real folder, Esc stopping a run, a match opening its file
// at its line and column, and open documents searched as edited; and the
// compare window opened from the Tools menu.

#include "shell/MainForm.h"

#include "compareui/CompareMainForm.h"
#include "editor/CustomVeEdit.h"
#include "settings/MessageBoxes.h"
#include "shell/EditorForm.h"
#include "shell/EditorModule.h"
#include "findui/ExFindForm.h"
#include "findui/SearchResultForm.h"
#include "settings/Configuration.h"
#include "shell/Startup.h"
#include "common/Patience.h"
#include "text/VeEditStringList.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QRadioButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUuid>

namespace find_in_files_panel_test {

namespace {

class FindInFilesPanelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
        m_previousPresenter = SetMessagePresenter([this](TMessageKind, const QString &text, const QString &) {
            m_messages.append(text);
            return int(mrNo);
        });
        m_form = std::make_unique<TMainForm>(ProgramFolder());
        m_module = std::make_unique<TEditorModule>();
        EditorModule = m_module.get();
        m_module->DataModuleCreate();
        m_form->resize(1000, 700);
        m_form->show();
        m_panel = m_form->SearchResultForm();
        m_panel->OnRunFinished = [this] { m_finished = true; };
    }

    void TearDown() override
    {
        for (TEditorForm *form : m_form->DocumentWindows())
            delete form->parentWidget();
        m_form.reset();
        EditorModule = nullptr;
        m_module.reset();
        SetMessagePresenter(m_previousPresenter);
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

    // Runs Find in Files through the main window's action with the dialog
    // filled as given, and waits for the run to end.
    void Search(const QString &pattern, const QString &masks, bool recurse, TSearchScope scope = scpDirectories,
                bool wait = true)
    {
        m_panel->OnShowDialog = [=, this](TExFindForm &dialog) {
            dialog.cmPattern->setCurrentText(pattern);
            dialog.cmExtensions->setCurrentText(masks);
            dialog.cmPath->setText(m_files.path());
            dialog.ckbxSubDirs->setChecked(recurse);
            dialog.SetScope(scope);
            return true;
        };
        m_finished = false;
        m_form->acExFind->trigger();
        if (wait)
            WaitForRun();
    }

    void WaitForRun()
    {
        QElapsedTimer clock;
        clock.start();
        while (!m_finished && clock.elapsed() < kPatienceMs)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        ASSERT_TRUE(m_finished);
    }

    QStringList FileRows() const
    {
        QStringList rows;
        const TSearchResultModel &model = m_panel->Model();
        for (int i = 0; i < int(model.Rows().size()); ++i)
            if (model.IsFileRow(i))
                rows.append(
                    QDir(m_files.path())
                        .relativeFilePath(model.Groups()[std::size_t(model.Rows()[std::size_t(i)].Group)].FileName));
        return rows;
    }

    QTemporaryDir m_config;
    QTemporaryDir m_files;
    std::unique_ptr<TMainForm> m_form;
    std::unique_ptr<TEditorModule> m_module;
    TSearchResultForm *m_panel = nullptr;
    bool m_finished = false;
    QStringList m_messages;
    TMessagePresenter m_previousPresenter;
};

TEST_F(FindInFilesPanelTest, ListsTheFilesAndOpensAMatchAtItsLineAndColumn)
{
    WriteFile(QStringLiteral("index.php"), "<?php\n\techo $Needle;\n");
    WriteFile(QStringLiteral("lib/Util.PHP"), "// needle\n");
    WriteFile(QStringLiteral("lib/readme.txt"), "needle\n");
    Search(QStringLiteral("needle"), QStringLiteral("*.php"), true);
    EXPECT_TRUE(m_panel->isVisible());
    EXPECT_EQ(FileRows(), (QStringList{"index.php", "lib/Util.PHP"}));
    EXPECT_EQ(m_panel->Model().MatchCount(), 2);

    // Open the first file's rows and double-click its match.
    m_panel->Model().ExpandContract(0);
    ASSERT_EQ(m_panel->Model().Rows().size(), 3u);
    m_panel->ActivateRow(1);
    TEditorForm *form = m_form->GetActiveFrame();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->LocalFile(), QFileInfo(m_files.filePath(QStringLiteral("index.php"))).canonicalFilePath());
    EXPECT_EQ(form->Editor->CaretXY().Line, 2);
    EXPECT_EQ(form->Editor->CaretXY().Char, 8); // after the tab and "echo $"

    // Refresh repeats the stored search; the open document is searched as edited.
    form->Editor->SetText(QStringLiteral("no match here\n"));
    form->Editor->SetModified(true);
    m_finished = false;
    m_panel->acRefresh->trigger();
    WaitForRun();
    EXPECT_EQ(FileRows(), (QStringList{"lib/Util.PHP"}));
    // Exactly one file: its row is open and selected.
    EXPECT_EQ(m_panel->Model().Rows().size(), 2u);
    EXPECT_EQ(m_panel->ResultList->currentIndex().row(), 0);

    if (const QByteArray shots = qgetenv("VANTORA_SCREENSHOTS"); !shots.isEmpty()) {
        Search(QStringLiteral("needle"), QStringLiteral("*.*"), true);
        m_panel->acExpand->trigger();
        QApplication::processEvents();
        m_form->grab().save(QString::fromLocal8Bit(shots) + QStringLiteral("/search-results.png"));
    }
}

TEST_F(FindInFilesPanelTest, ALargeEditedDocumentIsCopiedWhileTheWindowAnswers)
{
    // Far more text than one slice of the copy takes.
    QByteArray text = "<?php\n";
    for (int i = 0; i < 1500000; ++i)
        text += "$a[] = " + QByteArray::number(i) + ";\n";
    const QString big = WriteFile(QStringLiteral("big.php"), text);
    WriteFile(QStringLiteral("small.php"), "<?php\n");
    TEditorForm *doc = m_form->LoadFile(big);
    TEditorForm *small = m_form->LoadFile(m_files.filePath(QStringLiteral("small.php")));
    ASSERT_NE(doc, nullptr);
    ASSERT_NE(small, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return doc->Editor->Lines()->GetCount() >= 1500001; }, kPatienceMs));
    for (const bool stop : {false, true}) {
        SCOPED_TRACE(stop ? "Esc during the copy" : "an edit during the copy");
        doc->Editor->SetCaretXY(TBufferCoord{1, 2});
        doc->Editor->SetSelText(QStringLiteral("// pin\n"));
        small->Editor->SetCaretXY(TBufferCoord{1, 2});
        small->Editor->SetSelText(QStringLiteral("// needle in a small edited file\n"));
        Search(QStringLiteral("needle"), QStringLiteral("*.php"), false, scpDirectories, false);
        ASSERT_TRUE(m_panel->Running());
        // An edit while the large text is copied (a turn of the event loop
        // later) is searched; the small text was copied first, as edited.
        QTimer::singleShot(0, m_panel, [&] {
            doc->Editor->SetCaretXY(TBufferCoord{1, 3});
            doc->Editor->SetSelText(QStringLiteral("$needle = 1;\n"));
            if (stop)
                QTest::keyClick(m_panel->ResultList, Qt::Key_Escape);
        });
        WaitForRun();
        if (stop) {
            EXPECT_TRUE(FileRows().isEmpty());
            EXPECT_TRUE(m_panel->NoMatchesLabel->text().endsWith(QStringLiteral("(stopped)")))
                << m_panel->NoMatchesLabel->text().toStdString();
            EXPECT_FALSE(m_panel->acAbort->isEnabled());
            continue;
        }
        ASSERT_EQ(FileRows(), (QStringList{"big.php", "small.php"}));
        ASSERT_EQ(m_panel->Model().Groups()[0].Items.size(), 1);
        EXPECT_EQ(m_panel->Model().Groups()[0].Items[0].LineNo, 3);
        EXPECT_EQ(m_panel->Model().Groups()[1].Items[0].LineNo, 2);
    }
    small->Editor->SetText(QStringLiteral("<?php\n"));
    // Closed while the copy goes on: the file is searched as saved.
    doc->Editor->SetCaretXY(TBufferCoord{1, 2});
    doc->Editor->SetSelText(QStringLiteral("$needle = 2;\n"));
    Search(QStringLiteral("needle"), QStringLiteral("*.php"), false, scpDirectories, false);
    ASSERT_TRUE(m_panel->Running());
    QTimer::singleShot(0, m_panel, [&] { delete doc->parentWidget(); });
    WaitForRun();
    EXPECT_TRUE(FileRows().isEmpty());
}

TEST_F(FindInFilesPanelTest, SkippedFilesShareOneRowAndTheOnlyFileWithMatchesOpens)
{
    WriteFile(QStringLiteral("page.php"), "<?php\n$needle = 1;\n");
    for (const char *name : {"a.gif", "b.png", "c.zip"})
        WriteFile(QString::fromLatin1(name), QByteArray("GIF89a\0\0needle", 15));
    // A match before the NUL byte lists the file with its match.
    WriteFile(QStringLiteral("d.dat"), QByteArray("needle\0\1\2", 9));
    Search(QStringLiteral("needle"), QStringLiteral("*.php"), false);
    ASSERT_EQ(FileRows(), QStringList{"page.php"});
    EXPECT_EQ(m_panel->Model().SkippedCount(), 0);

    Search(QStringLiteral("needle"), QStringLiteral("*.php;*.gif;*.png;*.zip"), false);
    const TSearchResultModel &model = m_panel->Model();
    // The one file with matches is open and selected; the three skipped files are one closed row below it.
    EXPECT_EQ(FileRows(), QStringList{"page.php"});
    ASSERT_EQ(model.Rows().size(), 3u);
    EXPECT_EQ(model.Rows()[1].Item, 0);
    EXPECT_EQ(model.Rows()[2].Group, TSearchResultModel::kSkippedGroup);
    EXPECT_EQ(model.data(model.index(2), Qt::DisplayRole).toString(),
              QStringLiteral("3 files skipped (binary or not readable)"));
    EXPECT_EQ(m_panel->ResultList->currentIndex().row(), 0);

    // The skipped row opens into one row per file, with the reason as its tooltip, and closes again.
    QTest::keyClick(m_panel->ResultList, Qt::Key_End);
    QTest::keyClick(m_panel->ResultList, Qt::Key_Plus);
    ASSERT_EQ(model.Rows().size(), 6u);
    EXPECT_EQ(model.data(model.index(5), Qt::DisplayRole).toString(), m_files.filePath(QStringLiteral("c.zip")));
    EXPECT_EQ(model.data(model.index(5), Qt::ToolTipRole).toString(), QString::fromLatin1(kBinaryFile));
    m_panel->acContract->trigger();
    EXPECT_EQ(model.Rows().size(), 2u);

    // Two files with matches: neither opens by itself.
    Search(QStringLiteral("needle"), QStringLiteral("*.*"), false);
    EXPECT_EQ(FileRows(), (QStringList{"d.dat", "page.php"}));
    EXPECT_EQ(model.SkippedCount(), 3);
    EXPECT_EQ(model.Rows().size(), 3u);
}

TEST_F(FindInFilesPanelTest, EscStopsARunAndDocumentsWithoutALocalFileAreReported)
{
    for (int i = 0; i < 3000; ++i)
        WriteFile(QStringLiteral("many/f%1.php").arg(i), QByteArray(4000, 'x') + "\nneedle\n");
    Search(QStringLiteral("needle"), QStringLiteral("*.php"), true, scpDirectories, false);
    ASSERT_TRUE(m_panel->Running());
    QTest::keyClick(m_panel->ResultList, Qt::Key_Escape);
    WaitForRun();
    EXPECT_LT(m_panel->Model().Groups().size(), 3000u);
    // Esc while idle hides the panel.
    QTest::keyClick(m_panel->ResultList, Qt::Key_Escape);
    EXPECT_FALSE(m_panel->isVisible());

    // A new document has no file to search: it is reported, the run goes on.
    m_form->NewDocument();
    m_form->LoadFile(WriteFile(QStringLiteral("one.php"), "needle\n"));
    Search(QStringLiteral("needle"), QString(), false, scpOpenFiles);
    ASSERT_EQ(m_messages.size(), 1);
    EXPECT_TRUE(m_messages[0].startsWith(QStringLiteral("Document "))) << m_messages[0].toStdString();
    EXPECT_TRUE(m_messages[0].endsWith(QStringLiteral(" not found")));
    EXPECT_EQ(FileRows(), (QStringList{"one.php"}));
}

// A remote document has no file here (its downloaded copy is gone): its open
// text is searched, unsaved edits included, under the name it goes by, and
// its match opens in its window.
TEST_F(FindInFilesPanelTest, ARemoteDocumentIsSearchedInItsOpenText)
{
    const QString copy = WriteFile(QStringLiteral("download/a.php"), "<?php\n// as downloaded\n");
    TEditorForm *remote = m_form->LoadFile(copy, QStringLiteral("/www/a.php"), QUuid::createUuid());
    ASSERT_NE(remote, nullptr);
    ASSERT_FALSE(remote->IsLocalFile());
    QFile::remove(copy);
    const QString remoteName = remote->DocumentName();
    ASSERT_TRUE(remoteName.endsWith(QStringLiteral("}/www/a.php"))) << remoteName.toStdString();
    remote->Editor->SetText(QStringLiteral("<?php\n// edited\n\t$x = 'Needle';\n"));
    remote->Editor->SetModified(true);
    m_form->LoadFile(WriteFile(QStringLiteral("one.php"), "needle\n"));

    const auto rowOf = [this](const QString &name) {
        const TSearchResultModel &model = m_panel->Model();
        for (int i = 0; i < int(model.Rows().size()); ++i)
            if (model.IsFileRow(i) && model.Groups()[std::size_t(model.Rows()[std::size_t(i)].Group)].FileName == name)
                return i;
        return -1;
    };
    Search(QStringLiteral("needle"), QString(), false, scpOpenFiles);
    EXPECT_TRUE(m_messages.isEmpty()) << m_messages.join(u'\n').toStdString();
    EXPECT_EQ(FileRows(), (QStringList{"one.php", remoteName}));
    EXPECT_EQ(m_panel->Model().MatchCount(), 2);

    // Its match opens in its own window at the match, the other file's window in front before.
    const int row = rowOf(remoteName);
    ASSERT_GE(row, 0);
    m_panel->Model().ExpandContract(row);
    m_panel->ActivateRow(row + 1);
    EXPECT_EQ(m_messages.size(), 0) << m_messages.join(u'\n').toStdString();
    EXPECT_EQ(m_form->GetActiveFrame(), remote);
    EXPECT_EQ(remote->Editor->CaretXY().Line, 3);
    EXPECT_EQ(remote->Editor->CaretXY().Char, 8); // after the tab and "$x = '"
    EXPECT_EQ(m_form->DocumentWindows().size(), 2);

    // The current file alone: the remote one in front.
    Search(QStringLiteral("edited"), QString(), false, scpCurrentFile);
    EXPECT_TRUE(m_messages.isEmpty()) << m_messages.join(u'\n').toStdString();
    EXPECT_EQ(FileRows(), QStringList{remoteName});
}

TEST_F(FindInFilesPanelTest, EscGivesTheKeyboardBackToTheDocumentThatWasActive)
{
    const QString a = WriteFile(QStringLiteral("a.php"), "<?php // a\n");
    WriteFile(QStringLiteral("b.php"), "needle\n");
    m_form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_form.get()));
    Search(QStringLiteral("needle"), QStringLiteral("*.php"), false);
    ASSERT_EQ(FileRows(), (QStringList{"b.php"}));
    // A file opened from the panel...
    m_panel->ActivateRow(1);
    TEditorForm *opened = m_form->GetActiveFrame();
    ASSERT_NE(opened, nullptr);
    const QString openedText = opened->Editor->Text();
    // ...then another document is opened, and the panel takes the keyboard.
    TEditorForm *first = m_form->LoadFile(a);
    ASSERT_TRUE(first && first != opened);
    ASSERT_EQ(m_form->GetActiveFrame(), first);
    m_panel->ResultList->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == m_panel->ResultList; }, kPatienceMs));

    QTest::keyClick(m_panel->ResultList, Qt::Key_Escape);
    EXPECT_FALSE(m_panel->isVisible());
    EXPECT_EQ(m_form->GetActiveFrame(), first);
    EXPECT_EQ(QApplication::focusWidget(), first->Editor);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("z"));
    EXPECT_TRUE(first->Editor->Text().startsWith(u'z')) << first->Editor->Text().toStdString();
    EXPECT_EQ(opened->Editor->Text(), openedText);
}

TEST_F(FindInFilesPanelTest, TheDialogKeepsFolderAndMasksAndRefusesAnEmptyPattern)
{
    WriteFile(QStringLiteral("a.php"), "needle\n");
    Search(QStringLiteral("needle"), QStringLiteral("*.inc;*.php"), false);
    EXPECT_EQ(FileRows(), QStringList{"a.php"});
    {
        TExFindForm dialog{QString()};
        EXPECT_EQ(dialog.cmPath->text(), m_files.path());
        EXPECT_EQ(dialog.cmExtensions->currentText(), QStringLiteral("*.inc;*.php"));
        EXPECT_TRUE(dialog.rgWhere[scpDirectories]->isChecked());
        EXPECT_FALSE(dialog.ckbxSubDirs->isChecked());
    }
    Search(QString(), QStringLiteral("*.php"), false, scpDirectories, false);
    EXPECT_FALSE(m_panel->Running());
    // An empty pattern starts no run and keeps the last rows.
    EXPECT_EQ(FileRows(), QStringList{"a.php"});
}

TEST_F(FindInFilesPanelTest, ASearchThatFindsNothingSaysSo)
{
    WriteFile(QStringLiteral("a.php"), "needle\n");
    Search(QStringLiteral("haystack"), QStringLiteral("*.php"), false);
    EXPECT_TRUE(FileRows().isEmpty());
    ASSERT_TRUE(m_panel->NoMatchesLabel->isVisible());
    EXPECT_TRUE(m_panel->NoMatchesLabel->text().contains(QStringLiteral("\"haystack\"")))
        << m_panel->NoMatchesLabel->text().toStdString();
    EXPECT_TRUE(m_panel->NoMatchesLabel->text().contains(QDir::toNativeSeparators(m_files.path())));
    // A long pattern does not widen the panel.
    const int width = m_panel->width();
    Search(QString(480, u'q'), QStringLiteral("*.php"), false);
    EXPECT_TRUE(m_panel->NoMatchesLabel->isVisible());
    EXPECT_EQ(m_panel->width(), width);
    // The next search that finds something takes the line away.
    Search(QStringLiteral("needle"), QStringLiteral("*.php"), false);
    EXPECT_EQ(FileRows(), QStringList{"a.php"});
    EXPECT_FALSE(m_panel->NoMatchesLabel->isVisible());
}

TEST_F(FindInFilesPanelTest, ALongPatternInTheHistoryKeepsTheDialogOnTheScreen)
{
    Configuration->SetSearchText(QString(500, u'x'));
    TExFindForm dialog{QString()};
    dialog.show();
    const int screen = dialog.screen()->availableGeometry().width();
    EXPECT_LE(dialog.width(), std::min(screen, 900)) << dialog.width();
    EXPECT_LE(dialog.sizeHint().width(), 900);
    dialog.cmPattern->setCurrentIndex(0);
    EXPECT_EQ(dialog.cmPattern->currentText().size(), 500);
    EXPECT_LE(dialog.sizeHint().width(), 900);
}

TEST_F(FindInFilesPanelTest, TheDialogProposesTheActiveDocumentsFolder)
{
    // The program's own project folder is the project explorer's while no
    // project is set up; a document elsewhere brings its own folder.
    const QString file = WriteFile(QStringLiteral("site/inc/a.php"), "<?php\n");
    ASSERT_NE(m_form->LoadFile(file, false, 0), nullptr);
    QString proposed;
    m_panel->OnShowDialog = [&](TExFindForm &dialog) {
        proposed = dialog.cmPath->text();
        return false;
    };
    m_form->acExFind->trigger();
    EXPECT_EQ(proposed, QFileInfo(file).absolutePath());
    // A folder the user chose is kept.
    m_panel->OnShowDialog = [&](TExFindForm &dialog) {
        dialog.cmPath->setText(m_files.path());
        return false;
    };
    m_form->acExFind->trigger();
    m_panel->OnShowDialog = [&](TExFindForm &dialog) {
        proposed = dialog.cmPath->text();
        return false;
    };
    m_form->acExFind->trigger();
    EXPECT_EQ(proposed, m_files.path());
}

TEST_F(FindInFilesPanelTest, CompareFilesOpensTheCompareWindowWithItsFileDialog)
{
    bool asked = false;
    // The window asks for the files at its first showing; cancel that dialog
    // once it is there.
    QTimer watcher;
    watcher.setInterval(10);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (QWidget *dialog = QApplication::activeModalWidget()) {
            asked = dialog->windowTitle() == QStringLiteral("Select Files");
            dialog->close();
        }
    });
    watcher.start();
    m_form->acCompareFile->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(asked, kPatienceMs);
    watcher.stop();
    auto *window = m_form->findChild<TCompareMainForm *>();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Compare"));
    EXPECT_FALSE(window->DiffsShown());
    window->close();
}

} // namespace

} // namespace find_in_files_panel_test
