// The name a document window goes by: the one it was given, made absolute
// and clean, its symbolic links kept as names, whichever way the file was
// opened. Where a link leads is decided at each read and save (a save refuses
// another user's link in a shared folder), never once for the window's life,
// so a link renamed over the name before the window opens does not tie the
// window to the file it leads to. The file's other names (its link's target,
// a hard link, another spelling) find the same window.

#include "common/MainFormFixture.h"
#include "common/Patience.h"
#include "common/PlantedNames.h"

#include "http/SyntaxCheck.h"
#include "projects/ProjectExplorerForm.h"
#include "shell/KeptTexts.h"
#include "text/VeKeptText.h"
#include "tools/FileExplorerForm.h"

#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <cstdio>
#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace window_names_test {

namespace {

// Whether the system follows another user's link in a shared folder itself
// (fs.protected_symlinks off).
bool SystemFollowsSharedLinks()
{
    QFile setting(QStringLiteral("/proc/sys/fs/protected_symlinks"));
    return setting.open(QIODevice::ReadOnly) && setting.readAll().trimmed() == "0";
}

class WindowNamesTest : public MainFormFixture
{
protected:
    void SetUp() override
    {
        MainFormFixture::SetUp();
        ASSERT_TRUE(m_kept.isValid());
        SetKeptTextFolders({m_kept.filePath(QStringLiteral("cache"))});
    }

    void TearDown() override
    {
        SetKeptTextFolders({});
        MainFormFixture::TearDown();
    }

    QString Path(const QString &name) const { return FilesPath() + u'/' + name; }

    // The names of the document windows with a file, in window order.
    QStringList Shown() const
    {
        QStringList names;
        for (TEditorForm *form : Form->DocumentWindows())
            if (!form->IsNewDocument())
                names.append(form->LocalFile());
        return names;
    }

    TEditorForm *Window(const QString &name) const
    {
        for (TEditorForm *form : Form->DocumentWindows())
            if (form->LocalFile() == name)
                return form;
        return nullptr;
    }

private:
    QTemporaryDir m_kept;
};

} // namespace

// Every way a local file is opened names the window by the link it was given
// (its title too), reads the file the link leads to, and finds that window
// again by the file's other names: the link's target, a hard link, another
// spelling of the link.
TEST_F(WindowNamesTest, EveryWayInKeepsTheLinksNameAndFindsTheFilesWindow)
{
    CreateForm();
    Form->show();
    const QString target = WriteFile(QStringLiteral("real/target.php"), "<?php echo 'target';\n");
    const QString link = Path(QStringLiteral("link.php"));
    ASSERT_TRUE(QFile::link(target, link));
    const QString hard = Path(QStringLiteral("hard.php"));
    ASSERT_EQ(::link(QFile::encodeName(target).constData(), QFile::encodeName(hard).constData()), 0);
    // The document a name at the cursor is read from, in the link's folder.
    const QString index = WriteFile(QStringLiteral("index.php"), "");
    TEditorForm *indexForm = Form->LoadFile(index);
    ASSERT_NE(indexForm, nullptr);
    const QStringList others{target, hard, Path(QStringLiteral("real/../link.php")),
                             Path(QStringLiteral("./real//target.php"))};

    const struct {
        const char *way;
        std::function<void(const QString &name)> open;
    } ways[] = {
        {"File > Open",
         [&](const QString &name) {
             Form->OnOpenFileDialog = [name](const QString &) { return QStringList{name}; };
             Form->acOpenFile->trigger();
             Form->OnOpenFileDialog = nullptr;
         }},
        {"File > Reopen",
         [&](const QString &name) {
             Configuration->UpdateRecentFilesList(name, false);
             Form->CreateRecentMenu(Form->ReopenMenu);
             Form->ReopenMenu->actions().front()->trigger();
         }},
        {"the Project Explorer", [&](const QString &name) { Form->ProjectExplorer->OnOpenLocalFile(name); }},
        {"the File Explorer", [&](const QString &name) { Form->FileExplorerForm->OnOpenFile(name); }},
        {"a drop",
         [&](const QString &name) {
             QMimeData data;
             data.setUrls({QUrl::fromLocalFile(name)});
             QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
             Form->Drop(drop);
         }},
        {"a second start", [&](const QString &name) { Form->HandOverFiles({name}); }},
        {"the name at the cursor",
         [&](const QString &name) {
             indexForm->ActivateThis();
             indexForm->Editor->SetText(QDir(FilesPath()).relativeFilePath(name));
             indexForm->Editor->SetCaretXY(BufferCoord(1, 1));
             Form->ExecOpenFileAtCursor();
         }},
        {"a place in the Output window",
         [&](const QString &name) {
             Form->GotoMessagePlace(TMessageLocation{name, 1});
         }},
        {"the command line", [&](const QString &name) { Form->LoadFile(name, false, 0); }},
    };
    for (const auto &way : ways) {
        SCOPED_TRACE(way.way);
        way.open(link);
        QCoreApplication::processEvents();
        ASSERT_EQ(Shown(), (QStringList{index, link}));
        TEditorForm *form = Window(link);
        EXPECT_EQ(form->windowTitle(), link);
        EXPECT_EQ(Form->GetActiveFrame(), form);
        EXPECT_EQ(form->Editor->Lines()->Get(0), QStringLiteral("<?php echo 'target';"));
        for (const QString &other : others) {
            indexForm->ActivateThis();
            way.open(other);
            QCoreApplication::processEvents();
            EXPECT_EQ(Shown(), (QStringList{index, link})) << other.toStdString();
            EXPECT_EQ(Form->GetActiveFrame(), form) << other.toStdString();
        }
        EXPECT_TRUE(Messages.empty()) << Messages.front().Text.toStdString();
        const QPointer<QWidget> window = form->parentWidget();
        window->close();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !window; }, kPatienceMs));
    }
}

// In a folder all users share (mode 1777) another user's link stands at the
// name the user opens, or is renamed over it while the kept-text offer waits
// for an answer. The window is named by that name, and its save meets the
// rule for such links (it is refused): the user's own file the link leads to
// is never written. (Where the system itself refuses to follow such a link,
// nothing opens through it at all.)
TEST_F(WindowNamesTest, AnotherUsersLinkAtTheNameDoesNotTieTheWindowToTheUsersFile)
{
    QTemporaryDir mine;
    ASSERT_TRUE(mine.isValid());
    const QString notes = mine.filePath(QStringLiteral("notes.txt"));
    const QByteArray notesBytes = "the user's own notes\n";
    {
        QFile file(notes);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(notesBytes);
    }
    ASSERT_EQ(::chmod(QFile::encodeName(notes).constData(), 0600), 0);
    const QString shared = Path(QStringLiteral("shared"));
    ASSERT_TRUE(QDir().mkpath(shared));
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
    const QString page = shared + QStringLiteral("/shared.php");

    // The other user's link, made beside the name and renamed over it.
    const auto renameLinkOver = [&] {
        const QString made = shared + QStringLiteral("/made.php");
        ASSERT_EQ(::symlink(QFile::encodeName(notes).constData(), QFile::encodeName(made).constData()), 0);
        if (::lchown(QFile::encodeName(made).constData(), kPlanter, kPlanter) != 0)
            GTEST_SKIP() << "no link can be given to another user here";
        ASSERT_EQ(std::rename(QFile::encodeName(made).constData(), QFile::encodeName(page).constData()), 0);
    };

    enum TWay { Open, HandOver, KeptText };
    for (const TWay way : {Open, HandOver, KeptText}) {
        SCOPED_TRACE(way == Open ? "File > Open" : way == HandOver ? "a second start" : "the kept-text offer");
        Messages.clear();
        Answers.clear();
        QFile::remove(page);
        CreateForm();
        if (way == KeptText) {
            // The user edits the shared page; the terminal goes away.
            {
                QFile file(page);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                file.write("<?php echo 'shared';\n");
            }
            TEditorForm *form = Form->LoadFile(page);
            ASSERT_NE(form, nullptr);
            Type(form, QStringLiteral("mine "));
            ASSERT_EQ(KeepUnsavedTexts(Form->DocumentWindows()), 1);
            DestroyForm();
            CreateForm();
            // The next start offers the text; the link comes while it waits.
            TMessagePresenter scripted;
            scripted = SetMessagePresenter([&](TMessageKind kind, const QString &text, const QString &caption) {
                if (text.contains(QStringLiteral("Its unsaved text was kept")))
                    renameLinkOver();
                return scripted(kind, text, caption);
            });
            Answers.push_back(mrYes);
            OfferKeptTexts(*Form);
            SetMessagePresenter(scripted);
        } else {
            renameLinkOver();
            if (HasFatalFailure() || IsSkipped())
                return;
            if (way == Open) {
                Form->OnOpenFileDialog = [&](const QString &) { return QStringList{page}; };
                Form->acOpenFile->trigger();
            } else {
                Form->HandOverFiles({page});
            }
            for (TEditorForm *form : Form->DocumentWindows())
                Type(form, QStringLiteral("mine "));
        }
        if (HasFatalFailure() || IsSkipped())
            return;
        int withFile = 0;
        for (TEditorForm *form : Form->DocumentWindows())
            if (!form->IsNewDocument()) {
                ++withFile;
                EXPECT_EQ(form->LocalFile(), page);
                EXPECT_TRUE(form->windowTitle().startsWith(page)) << form->windowTitle().toStdString();
                // Yes to every question a save asks.
                for (int i = 0; i < 4; ++i)
                    Answers.push_back(mrYes);
                EXPECT_FALSE(form->DoSaveFile());
            }
        if (SystemFollowsSharedLinks()) {
            EXPECT_EQ(withFile, 1);
        }
        EXPECT_EQ(ReadFile(notes), notesBytes);
        EXPECT_TRUE(QFileInfo(page).isSymLink());
        DestroyForm();
    }
}

} // namespace window_names_test
