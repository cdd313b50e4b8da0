// The unsaved texts kept when the program loses its terminal or display, in
// the program's own windows: they come back as they were (line breaks,
// encoding, mark, highlighter), never over a change another program made to
// the file since nor over a text that is in a window, and a full disk is
// said instead of losing the text silently.

#include "common/MainFormFixture.h"

#include "editor/CustomVeEdit.h"
#include "shell/KeptTexts.h"
#include "text/VeKeptText.h"
#include "text/VeTextFile.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <csignal>
#include <cstdio>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kept_text_test {

namespace {

// How another program changes a file behind the program's back.
enum TOtherChange { Rewritten, SameStampOtherBytes, SameBytesAgain, Removed };

// Rewritten and SameBytesAgain write the bytes in place with a later time
// stamp, SameStampOtherBytes writes them in place and puts the old time
// stamp back, Removed takes the file away.
void ChangeAsAnotherProgram(const QString &path, TOtherChange change, const QByteArray &bytes)
{
    struct stat was {
    };
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &was), 0);
    if (change == Removed) {
        ASSERT_TRUE(QFile::remove(path));
        return;
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)); // in place: the same inode
    ASSERT_EQ(file.write(bytes), bytes.size());
    ASSERT_TRUE(file.flush());
    if (change == SameStampOtherBytes) {
        const timespec times[2] = {was.st_atim, was.st_mtim};
        ASSERT_EQ(::futimens(file.handle(), times), 0);
    } else {
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
    }
}

class KeptTextTest : public MainFormFixture
{
protected:
    void SetUp() override
    {
        MainFormFixture::SetUp();
        ASSERT_TRUE(m_kept.isValid());
        SetKeptTextFolders({Folder(QStringLiteral("cache")), Folder(QStringLiteral("config")),
                            Folder(QStringLiteral("run"))});
    }

    void TearDown() override
    {
        SetKeptTextFolders({});
        MainFormFixture::TearDown();
    }

    QString Folder(const QString &name) const { return m_kept.filePath(name); }

    static void Type(TEditorForm *form, const QString &text)
    {
        form->Editor->SetCaretXY(BufferCoord(1, 1));
        form->Editor->SetSelTextExternal(text);
    }

    static QByteArray SavedBytes(TEditorForm *form)
    {
        QByteArray bytes;
        EXPECT_TRUE(form->SaveToBytes(bytes));
        return bytes;
    }

    // The program ends unasked with its documents unsaved and starts again.
    int HangUp()
    {
        const int kept = KeepUnsavedTexts(Form->DocumentWindows());
        DestroyForm();
        CreateForm();
        return kept;
    }

    TEditorForm *Window(const QString &name) const
    {
        for (TEditorForm *form : Form->DocumentWindows())
            if (form->LocalFile() == name)
                return form;
        return nullptr;
    }

    QStringList QuestionsAsked() const
    {
        QStringList texts;
        for (const TShownMessage &message : Messages)
            if (IsQuestion(message.Kind))
                texts.append(message.Text);
        return texts;
    }

private:
    QTemporaryDir m_kept;
};

QString HighlighterOf(const TEditorForm *form)
{
    return form->Editor->Highlighter() ? TEditorModule::ComponentName(form->Editor->Highlighter()) : QString();
}

} // namespace

// Each document comes back with the bytes its save would have written before
// the program ended (its own line breaks, encoding and mark), and its
// highlighter; a save then writes those bytes.
TEST_F(KeptTextTest, AKeptTextComesBackAsItWas)
{
    const struct {
        const char *name;
        QByteArray bytes;
        bool untitled; // opened as a new document from it, as a template is
    } cases[] = {
        {"lf.php", "<?php\necho 1;\n", false},
        {"crlf.php", "<?php\r\necho 1;\r\n", false},
        {"mixed.php", "a\r\nb\nc\rd\n", false},
        {"one-line.php", "<?php echo 1; ?>", false},
        {"be.txt", QByteArray("\xFE\xFF\0a\0\r\0b\0\r", 10), false},
        {"bom.php", "\xEF\xBB\xBFx\ny\n", false},
        {"ansi.php", "caf\xE9\nna\xEFve\n", false},
        {"page.html", "<html>\n</html>\n", true},
    };
    Setting(QStringLiteral("Backup"), QStringLiteral("BackupLocalFiles"), QStringLiteral("0"));
    CreateForm();
    std::map<QString, QByteArray> before;
    std::map<QString, QString> highlighters;
    for (const auto &c : cases) {
        const QString path = WriteFile(QString::fromLatin1(c.name), c.bytes);
        TEditorForm *form = Form->LoadFile(path, c.untitled, 0);
        ASSERT_NE(form, nullptr) << c.name;
        Type(form, QStringLiteral("x"));
        before[form->LocalFile()] = SavedBytes(form);
        highlighters[form->LocalFile()] = HighlighterOf(form);
    }
    // A new document with no template: no highlighter.
    TEditorForm *fresh = Form->NewDocument();
    Type(fresh, QStringLiteral("new\nlines"));
    before[fresh->LocalFile()] = SavedBytes(fresh);
    highlighters[fresh->LocalFile()] = HighlighterOf(fresh);
    ASSERT_EQ(highlighters[QStringLiteral("Untitled0.html")], QStringLiteral("HTML"));

    ASSERT_EQ(HangUp(), int(before.size()));
    for (size_t i = 0; i < before.size(); ++i)
        Answers.push_back(mrYes);
    OfferKeptTexts(*Form);
    EXPECT_TRUE(FindKeptTexts().empty());
    ASSERT_EQ(Form->DocumentWindows().size(), qsizetype(before.size()));
    for (const auto &[name, bytes] : before) {
        SCOPED_TRACE(name.toStdString());
        TEditorForm *form = Window(name);
        ASSERT_NE(form, nullptr);
        EXPECT_TRUE(form->Editor->Modified());
        EXPECT_EQ(SavedBytes(form), bytes);
        EXPECT_EQ(HighlighterOf(form), highlighters[name]);
        if (form->IsNewDocument())
            continue;
        ASSERT_TRUE(form->DoSaveFile());
        EXPECT_EQ(ReadFile(name), bytes);
    }
    EXPECT_TRUE(QuestionsAsked().filter(QStringLiteral("changed by another program")).isEmpty());
}

// The file changed after its text was kept: the offer says so, and neither a
// save nor the timed save writes over that change unasked. The same bytes
// written again are no change; a file gone leaves the text in a new document.
TEST_F(KeptTextTest, AChangeSinceTheTextWasKeptIsSaidAndAskedAboutBeforeItIsWrittenOver)
{
    const struct {
        TOtherChange change;
        bool said;  // the offer speaks of a change
        bool asked; // the save asks before it writes
    } cases[] = {
        {Rewritten, true, true},
        {SameStampOtherBytes, true, true},
        {SameBytesAgain, false, false},
        {Removed, false, false},
    };
    const QByteArray original = "<?php echo 'original';\n";
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.change));
        Messages.clear();
        Answers.clear();
        CreateForm();
        const QString path = WriteFile(QStringLiteral("page.php"), original);
        TEditorForm *form = Form->LoadFile(path);
        ASSERT_NE(form, nullptr);
        Type(form, QStringLiteral("mine "));
        ASSERT_EQ(HangUp(), 1);

        // Another program, before the next start.
        const QByteArray theirs = "<?php echo 'theirs!!';\n"; // the same size as the original
        ASSERT_EQ(theirs.size(), original.size());
        ASSERT_NO_FATAL_FAILURE(ChangeAsAnotherProgram(path, c.change, c.change == SameBytesAgain ? original : theirs));
        const QByteArray onDisk = ReadFile(path);

        Answers.push_back(mrYes);
        OfferKeptTexts(*Form);
        const QStringList offers = QuestionsAsked().filter(QStringLiteral("Its unsaved text was kept"));
        ASSERT_EQ(offers.size(), 1);
        EXPECT_EQ(offers[0].contains(QStringLiteral("has been changed by another program since then")), c.said)
            << offers[0].toStdString();
        EXPECT_EQ(offers[0].contains(QStringLiteral("is no longer on disk")), c.change == Removed);
        ASSERT_EQ(Form->DocumentWindows().size(), 1);
        form = Form->DocumentWindows()[0];
        EXPECT_TRUE(form->Editor->Text().startsWith(QStringLiteral("mine <?php echo 'original';")));
        EXPECT_TRUE(FindKeptTexts().empty());
        if (c.change == Removed) {
            EXPECT_TRUE(form->IsNewDocument());
            DestroyForm();
            continue;
        }
        // The return to the program does not offer to reload over the text.
        const size_t shown = Messages.size();
        Form->ApplicationActivate();
        EXPECT_EQ(Messages.size(), shown);

        EXPECT_EQ(form->SaveUnasked().isEmpty(), !c.asked);
        if (c.asked) {
            EXPECT_EQ(ReadFile(path), onDisk);
            Answers.push_back(mrNo);
            EXPECT_FALSE(form->DoSaveFile());
            EXPECT_EQ(ReadFile(path), onDisk) << "No keeps the other program's change";
            EXPECT_TRUE(QuestionsAsked().contains(OverwriteChangedQuestion(path)));
            Answers.push_back(mrYes);
            EXPECT_TRUE(form->DoSaveFile());
        }
        EXPECT_EQ(ReadFile(path), "mine " + original);
        DestroyForm();
    }
}

// Another program changes the file while the offer is on screen: the answer
// Yes takes the file as it is then, so the save asks before it writes over
// that change, and a file removed meanwhile leaves the text in a new document.
TEST_F(KeptTextTest, AChangeWhileTheOfferShowsIsAskedAboutBeforeItIsWrittenOver)
{
    const QByteArray original = "<?php echo 'original';\n";
    const QByteArray theirs = "<?php echo 'theirs!!';\n"; // the same size as the original
    ASSERT_EQ(theirs.size(), original.size());
    for (const TOtherChange change : {Rewritten, SameStampOtherBytes, Removed}) {
        SCOPED_TRACE(int(change));
        Messages.clear();
        Answers.clear();
        CreateForm();
        const QString path = WriteFile(QStringLiteral("page.php"), original);
        TEditorForm *form = Form->LoadFile(path);
        ASSERT_NE(form, nullptr);
        Type(form, QStringLiteral("mine "));
        ASSERT_EQ(HangUp(), 1);

        // The other program writes while the question waits for the user.
        TMessagePresenter scripted;
        scripted = SetMessagePresenter([&](TMessageKind kind, const QString &text, const QString &caption) {
            if (text.contains(QStringLiteral("Its unsaved text was kept"))) {
                ChangeAsAnotherProgram(path, change, theirs);
            }
            return scripted(kind, text, caption);
        });
        Answers.push_back(mrYes);
        OfferKeptTexts(*Form);
        SetMessagePresenter(scripted);
        const QStringList offers = QuestionsAsked().filter(QStringLiteral("Its unsaved text was kept"));
        ASSERT_EQ(offers.size(), 1);
        EXPECT_FALSE(offers[0].contains(QStringLiteral("changed by another program"))) << "no change yet when asked";
        EXPECT_TRUE(MessagesOf(TMessageKind::mkWarning).isEmpty()) << MessagesOf(TMessageKind::mkWarning).join(u'\n').toStdString();
        EXPECT_TRUE(FindKeptTexts().empty());
        ASSERT_EQ(Form->DocumentWindows().size(), 1);
        form = Form->DocumentWindows()[0];
        EXPECT_TRUE(form->Editor->Text().startsWith(QStringLiteral("mine <?php echo 'original';")));
        if (change == Removed) {
            EXPECT_TRUE(form->IsNewDocument());
            DestroyForm();
            continue;
        }
        // The return to the program does not offer to reload over the text.
        const size_t shown = Messages.size();
        Form->ApplicationActivate();
        EXPECT_EQ(Messages.size(), shown);

        Answers.push_back(mrNo);
        EXPECT_FALSE(form->DoSaveFile());
        EXPECT_TRUE(QuestionsAsked().contains(OverwriteChangedQuestion(path)));
        EXPECT_EQ(ReadFile(path), theirs) << "No keeps the other program's change";
        Answers.push_back(mrYes);
        EXPECT_TRUE(form->DoSaveFile());
        EXPECT_EQ(ReadFile(path), "mine " + original);
        DestroyForm();
    }
}

// Two kept texts of one file (two hang-ups, the first offer answered No):
// both come back, each in a window of its own, and a kept text goes only
// once its text is in a window. A window whose text has unsaved changes of
// its own keeps them.
TEST_F(KeptTextTest, NoKeptTextIsPutOverAnotherText)
{
    CreateForm();
    const QString path = WriteFile(QStringLiteral("page.php"), "<?php\n");
    for (const QString &edit : {QStringLiteral("first "), QStringLiteral("second ")}) {
        TEditorForm *form = Form->LoadFile(path);
        ASSERT_NE(form, nullptr);
        Type(form, edit);
        ASSERT_EQ(HangUp(), 1);
        Answers.push_back(mrNo); // leave it for the next start
        OfferKeptTexts(*Form);
    }
    ASSERT_EQ(FindKeptTexts().size(), 2u);
    EXPECT_TRUE(Form->DocumentWindows().isEmpty());

    // The file is open with a change of its own when the offer comes.
    TEditorForm *open = Form->LoadFile(path);
    ASSERT_NE(open, nullptr);
    Type(open, QStringLiteral("open "));
    Answers = {mrYes, mrYes};
    OfferKeptTexts(*Form);
    EXPECT_TRUE(FindKeptTexts().empty());
    QStringList texts;
    for (TEditorForm *form : Form->DocumentWindows())
        texts.append(form->Editor->Text());
    texts.sort();
    EXPECT_EQ(texts, QStringList({QStringLiteral("first <?php\r\n"), QStringLiteral("open <?php\r\n"),
                                  QStringLiteral("second <?php\r\n")}));
    EXPECT_TRUE(QuestionsAsked().filter(QStringLiteral("Reload")).isEmpty());
}

// A place that cannot take the text is passed for the next; where none can,
// the terminal hears of it and the next start says what was lost.
TEST_F(KeptTextTest, WhatCannotBeKeptIsSaid)
{
    CreateForm();
    const QString path = WriteFile(QStringLiteral("page.php"), "<?php\n");
    TEditorForm *form = Form->LoadFile(path);
    ASSERT_NE(form, nullptr);
    Type(form, QStringLiteral("kept "));
    // The cache folder cannot be made.
    WriteFile(QStringLiteral("blocked"), "a file");
    SetKeptTextFolders({FilesPath() + QStringLiteral("/blocked/unsaved"), Folder(QStringLiteral("config"))});
    ASSERT_EQ(KeepUnsavedTexts(Form->DocumentWindows()), 1);
    std::vector<TVeKeptText> kept = FindKeptTexts();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_TRUE(kept[0].Path.startsWith(Folder(QStringLiteral("config")) + u'/'));
    DropKeptText(kept[0]);

    // Every place is full for the text (a limit on the size of files stands
    // in for a full disk); a short note still fits.
    Type(form, QString(8000, u'z'));
    SetKeptTextFolders({Folder(QStringLiteral("cache")), Folder(QStringLiteral("run"))});
    const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit oldLimit{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &oldLimit), 0);
    QTemporaryFile errors;
    ASSERT_TRUE(errors.open());
    std::fflush(stderr);
    const int savedErr = ::dup(2);
    ::dup2(errors.handle(), 2);
    rlimit small = oldLimit;
    small.rlim_cur = 4096;
    ::setrlimit(RLIMIT_FSIZE, &small);
    const int keptCount = KeepUnsavedTexts(Form->DocumentWindows());
    ::setrlimit(RLIMIT_FSIZE, &oldLimit);
    std::fflush(stderr);
    ::dup2(savedErr, 2);
    ::close(savedErr);
    std::signal(SIGXFSZ, oldSignal);
    EXPECT_EQ(keptCount, 0);
    const QString said = QString::fromUtf8(ReadFile(errors.fileName()));
    EXPECT_TRUE(said.contains(QStringLiteral("The unsaved text of \"%1\" could not be kept").arg(path)))
        << said.toStdString();

    DestroyForm();
    CreateForm();
    OfferKeptTexts(*Form);
    const QStringList warnings = MessagesOf(TMessageKind::mkWarning);
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].contains(QStringLiteral("\"%1\" was saved").arg(path)));
    EXPECT_TRUE(warnings[0].contains(QStringLiteral("could not be kept")));
    EXPECT_TRUE(FindKeptTexts().empty()) << "the note is said once";
}

} // namespace kept_text_test
