// The questions of a document window whose answer can lose work, met by a
// user who types on: no typed key answers them against the work (the text
// and the bytes on disk stay), while a click and the button's Alt chord still
// answer them.
#include "common/DocumentFixture.h"
#include "common/MainFormFixture.h"
#include "common/TypedQuestions.h"

#include "controls/MessageDialogs.h"
#include "shell/KeptTexts.h"
#include "text/VeKeptText.h"

#include <QDateTime>
#include <QFileInfo>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTemporaryDir>

#include <functional>

namespace typed_answers_test {

namespace {

const QByteArray kOnDisk("on disk\n");
const QString kTyped = QStringLiteral("typed");

class TypedAnswers : public DocumentFixture
{
public:
    using DocumentFixture::Path;
    using DocumentFixture::ReadFile;

protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        // The real boxes and the window's own save question; the fixture
        // puts its own back.
        InstallMessageDialogs();
        TEditorForm::SetSaveQuestion(oldQuestion);
    }

public:
    // A document over a file, edited and not saved.
    TEditorForm *Edited(const QString &name, const QByteArray &bytes = kOnDisk)
    {
        WriteFile(name, bytes);
        TEditorForm *form = Open(name);
        form->Editor->SelectAll();
        form->Editor->SetSelTextExternal(kTyped);
        return form;
    }

    // The file changed by another program since the document read it.
    void WriteElsewhere(const QString &name, const QByteArray &bytes)
    {
        WriteFile(name, bytes);
        QFile file(Path(name));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime);
    }
};

// One question of a document window: how it comes, what keeping the work
// looks like, and the losing answer's chord with what it does.
struct TQuestionCase {
    const char *Name;
    // Makes the document and asks; the document's window, or null once it
    // has closed.
    std::function<QPointer<TEditorForm>(TypedAnswers &, const QString &file)> Ask;
    std::function<void(TypedAnswers &, TEditorForm *, const QString &file)> ExpectKept;
    Qt::Key LosingChord;
    std::function<void(TypedAnswers &, TEditorForm *, const QString &file)> ExpectLost;
};

std::vector<TQuestionCase> QuestionCases()
{
    const auto textKept = [](TypedAnswers &, TEditorForm *form, const QString &) {
        ASSERT_TRUE(form);
        EXPECT_EQ(form->Editor->Text(), kTyped);
        EXPECT_TRUE(form->Editor->Modified());
    };
    const auto reloaded = [](TypedAnswers &, TEditorForm *form, const QString &) {
        ASSERT_TRUE(form);
        EXPECT_EQ(form->Editor->Text().trimmed(), QStringLiteral("on disk"));
    };
    const auto diskKept = [](const QByteArray &bytes) {
        return [bytes](TypedAnswers &t, TEditorForm *form, const QString &file) {
            EXPECT_EQ(t.ReadFile(file), bytes);
            ASSERT_TRUE(form);
            EXPECT_TRUE(form->Editor->Modified());
        };
    };
    const auto diskHolds = [](const QByteArray &bytes) {
        return [bytes](TypedAnswers &t, TEditorForm *, const QString &file) { EXPECT_EQ(t.ReadFile(file), bytes); };
    };
    return {
        {"Reload File and Lose Changes ?",
         [](TypedAnswers &t, const QString &file) {
             QPointer<TEditorForm> form = t.Edited(file);
             form->DoReloadFile();
             return form;
         },
         textKept, Qt::Key_Y, reloaded},
        {"opening the edited file again",
         [](TypedAnswers &t, const QString &file) {
             QPointer<TEditorForm> form = t.Edited(file);
             EXPECT_TRUE(form->AlreadyOpened(t.Path(file), QString(), QUuid()));
             return form;
         },
         textKept, Qt::Key_Y, reloaded},
        {"Save changes to ... ? on closing",
         [](TypedAnswers &t, const QString &file) {
             QPointer<TEditorForm> form = t.Edited(file);
             form->parentWidget()->close();
             QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
             return form;
         },
         diskKept(kOnDisk), Qt::Key_N,
         [](TypedAnswers &t, TEditorForm *form, const QString &file) {
             EXPECT_FALSE(form) << "closed unsaved";
             EXPECT_EQ(t.ReadFile(file), kOnDisk);
         }},
        {"characters the encoding cannot carry",
         [](TypedAnswers &t, const QString &file) {
             QPointer<TEditorForm> form = t.Edited(file, "caf\xE9\n");
             EXPECT_EQ(form->Encoding(), seAnsi);
             form->Editor->SetSelTextExternal(QStringLiteral("\u4e2d\u6587"));
             form->DoSaveFile();
             return form;
         },
         diskKept("caf\xE9\n"), Qt::Key_N, diskHolds("typed??")},
        {"changed by another program",
         [](TypedAnswers &t, const QString &file) {
             QPointer<TEditorForm> form = t.Edited(file);
             t.WriteElsewhere(file, "theirs\n");
             form->DoSaveFile();
             return form;
         },
         diskKept("theirs\n"), Qt::Key_Y, diskHolds("typed")},
        {"a read-only file",
         [](TypedAnswers &t, const QString &file) {
             QPointer<TEditorForm> form = t.Edited(file);
             EXPECT_TRUE(QFile::setPermissions(t.Path(file), QFileDevice::ReadOwner | QFileDevice::ReadUser));
             form->DoSaveFile();
             return form;
         },
         diskKept(kOnDisk), Qt::Key_Y, diskHolds("typed")},
    };
}

} // namespace

TEST_F(TypedAnswers, NoTypedKeyAnswersAQuestionAgainstTheWork)
{
    int round = 0;
    for (const TQuestionCase &question : QuestionCases()) {
        for (const TTyping &typing : TypingsThatMayMeetAQuestion()) {
            SCOPED_TRACE(std::string(question.Name) + " / " + typing.Name);
            const QString file = QStringLiteral("f%1.php").arg(++round);
            TTypedQuestions typed(typing.Keys);
            const QPointer<TEditorForm> form = question.Ask(*this, file);
            ASSERT_EQ(typed.Seen.size(), 1u);
            EXPECT_FALSE(typed.Seen[0].AnsweredByTyping);
            question.ExpectKept(*this, form, Path(file));
        }
    }
}

TEST_F(TypedAnswers, AClickOrTheAltChordStillAnswers)
{
    int round = 0;
    for (const TQuestionCase &question : QuestionCases()) {
        SCOPED_TRACE(question.Name);
        const QString chorded = QStringLiteral("chord%1.php").arg(++round);
        {
            auto answer = TAnsweredQuestions::Chord(question.LosingChord);
            const QPointer<TEditorForm> form = question.Ask(*this, chorded);
            ASSERT_EQ(answer.Texts.size(), 1);
            question.ExpectLost(*this, form, Path(chorded));
        }
        const QString clicked = QStringLiteral("click%1.php").arg(round);
        {
            auto answer = TAnsweredQuestions::Click(question.LosingChord == Qt::Key_Y ? QMessageBox::Yes
                                                                                     : QMessageBox::No);
            const QPointer<TEditorForm> form = question.Ask(*this, clicked);
            ASSERT_EQ(answer.Texts.size(), 1);
            question.ExpectLost(*this, form, Path(clicked));
        }
    }
}

using KeptTextOffer = MainFormFixture;

// The offer of a text kept when the program lost its display comes at
// start-up: no typed key takes the text out of its keeping.
TEST_F(KeptTextOffer, NoTypedKeyAnswersIt)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    SetKeptTextFolders({folder.path()});
    const QString file = WriteFile(QStringLiteral("page.php"), kOnDisk);
    TVeKeptText text;
    text.FileName = file;
    text.Caption = QStringLiteral("page.php");
    text.Text = QStringLiteral("kept text");
    ASSERT_FALSE(KeepText(text).isEmpty());
    CreateForm();
    Form->show();
    InstallMessageDialogs(); // the fixture puts its own back
    for (const TTyping &typing : TypingsThatMayMeetAQuestion()) {
        SCOPED_TRACE(typing.Name);
        TTypedQuestions typed(typing.Keys);
        OfferKeptTexts(*Form);
        ASSERT_EQ(typed.Seen.size(), 1u);
        EXPECT_FALSE(typed.Seen[0].AnsweredByTyping);
        EXPECT_EQ(FindKeptTexts().size(), 1u);
        EXPECT_TRUE(Form->DocumentWindows().isEmpty());
    }
    SetKeptTextFolders({});
}

} // namespace typed_answers_test
