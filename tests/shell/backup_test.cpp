// The scheduled backup of open documents, the check for files changed by other
// programs when the program becomes active, and the document whose transfer
// runs, in the main window on the offscreen platform.

#include "common/MainFormFixture.h"
#include "common/TypedQuestions.h"

#include "editor/CustomVeEdit.h"
#include "settings/Configuration.h"
#include "common/Patience.h"
#include "controls/MessageDialogs.h"
#include "shell/StatusBar.h"
#include "text/VeEditStringList.h"
#include "text/VeSavePulse.h"

#include <QAbstractButton>
#include <QAction>
#include <QDateTime>
#include <QDialog>
#include <QGuiApplication>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QDeadlineTimer>
#include <QTimer>
#include <QUuid>

#include <cerrno>
#include <functional>
#include <string>
#include <cstring>

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace backup_test {

namespace {

// A folder where nothing more can be written: as the superuser a memory file
// system of 64 KiB mounted there (in a mount namespace of the test's own when
// it can have one) and filled up; for another user the folder made read-only.
class TFullFolder
{
public:
    explicit TFullFolder(const QString &folder) : m_folder(folder)
    {
        if (::geteuid() != 0) {
            ReadOnly = true;
            return;
        }
        if (::unshare(CLONE_NEWNS) == 0)
            ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr);
        if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, "size=65536") != 0) {
            Refused = QStringLiteral("cannot mount a small disk: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
            return;
        }
        m_mounted = true;
    }
    ~TFullFolder()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
        else if (ReadOnly)
            QFile::setPermissions(m_folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    TFullFolder(const TFullFolder &) = delete;
    TFullFolder &operator=(const TFullFolder &) = delete;

    // Fills what is left (or takes writing away).
    void Fill()
    {
        if (ReadOnly) {
            QFile::setPermissions(m_folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
            return;
        }
        QFile filler(m_folder + QStringLiteral("/filler"));
        if (!filler.open(QIODevice::WriteOnly))
            return;
        const QByteArray block(1024, 'f');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
    }

    bool ReadOnly = false;
    QString Refused;

private:
    QString m_folder;
    bool m_mounted = false;
};

class BackupTest : public MainFormFixture
{
protected:
    QTimer *BackupTimer() const { return Form->findChild<QTimer *>(QStringLiteral("BackupTimer")); }
};

TEST_F(BackupTest, TheTimerRunsOnlyWithAnInterval)
{
    const struct {
        const char *automatic;
        const char *minutes;
        int interval; // 0: no timer
    } cases[] = {{"1", "0", 0}, {"1", "2", 120000}, {"0", "2", 0}, {"1", "-5", 0}};
    for (const auto &c : cases) {
        Setting(QStringLiteral("Backup"), QStringLiteral("AutomaticSave"), QString::fromLatin1(c.automatic));
        Setting(QStringLiteral("Backup"), QStringLiteral("SaveInterval"), QString::fromLatin1(c.minutes));
        CreateForm();
        Form->show();
        QTimer *timer = BackupTimer();
        ASSERT_NE(timer, nullptr);
        EXPECT_EQ(timer->isActive(), c.interval > 0) << c.automatic << " " << c.minutes;
        if (c.interval > 0) {
            EXPECT_EQ(timer->interval(), c.interval);
        }
        DestroyForm();
    }
}

// The timed save's backup copy of a large document lets the window's timers
// run (and so repaint) as the save after it does.
TEST_F(BackupTest, TheBackupCopyOfALargeDocumentLetsTheTimersRun)
{
    QByteArray bytes;
    for (int i = 0; bytes.size() < (64 << 20); ++i)
        bytes += "    echo $row" + QByteArray::number(i) + "; // a line of PHP\n";
    const QString big = WriteFile(QStringLiteral("big.php"), bytes);
    CreateForm();
    Form->show();
    TEditorForm *a = Form->LoadFile(big);
    ASSERT_TRUE(a);
    ASSERT_TRUE(QTest::qWaitFor([a] { return a->TextComplete(); }, kPatienceMs));
    Type(a, QStringLiteral("x"));

    // The copy is made at another name and renamed to its own when whole:
    // until then the save's text is not being written.
    const QString backup = FilesPath() + QStringLiteral("/big.~php");
    bool saving = false;
    int duringCopy = 0, duringSave = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        if (saving)
            ++(QFileInfo::exists(backup) ? duringSave : duringCopy);
    });
    tick.start(0);
    saving = true;
    const QString note = a->SaveUnasked();
    saving = false;
    tick.stop();
    EXPECT_TRUE(note.isEmpty()) << qPrintable(note);
    EXPECT_TRUE(ReadFile(backup) == bytes) << "the copy holds the file as it was";
    EXPECT_TRUE(ReadFile(big) == "x" + bytes);
    // The copy of the file is no shorter than a pulse where the save of its
    // text is not.
    if (duringCopy == 0 && duringSave == 0)
        GTEST_SKIP() << "the save was too short for a timer to run";
    EXPECT_GT(duringCopy, 0) << "no timer ran while the copy was made; " << duringSave << " while the save ran";
}

TEST_F(BackupTest, ATickSavesChangedDocumentsAndKeepsTheirBackup)
{
    const QString changed = WriteFile(QStringLiteral("a.php"), "old\n");
    const QString untouched = WriteFile(QStringLiteral("b.php"), "same\n");
    CreateForm();
    TEditorForm *a = Form->LoadFile(changed);
    TEditorForm *b = Form->LoadFile(untouched);
    ASSERT_TRUE(a && b);
    const QDateTime bTime = QFileInfo(untouched).lastModified();
    Type(a, QStringLiteral("new "));

    // The timer's tick runs the backup.
    BackupTimer()->start(10);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !a->Editor->Modified(); }, kPatienceMs));
    BackupTimer()->stop();
    EXPECT_EQ(ReadFile(changed), QByteArray("new old\n"));
    EXPECT_EQ(ReadFile(FilesPath() + QStringLiteral("/a.~php")), QByteArray("old\n"));
    EXPECT_EQ(QFileInfo(untouched).lastModified(), bTime);
    EXPECT_FALSE(QFileInfo::exists(FilesPath() + QStringLiteral("/b.~php")));
}

TEST_F(BackupTest, AFileChangedOnDiskIsNeverOverwritten)
{
    const QString rewritten = WriteFile(QStringLiteral("a.php"), "mine\n");
    const QString removed = WriteFile(QStringLiteral("b.php"), "mine\n");
    CreateForm();
    TEditorForm *a = Form->LoadFile(rewritten);
    TEditorForm *b = Form->LoadFile(removed);
    ASSERT_TRUE(a && b);
    Type(a, QStringLiteral("edit "));
    Type(b, QStringLiteral("edit "));
    WriteElsewhere(rewritten, "theirs\n");
    ASSERT_TRUE(QFile::remove(removed));

    Form->DoScheduledBackup();
    EXPECT_EQ(ReadFile(rewritten), QByteArray("theirs\n"));
    EXPECT_FALSE(QFileInfo::exists(removed));
    EXPECT_TRUE(a->Editor->Modified());
    EXPECT_TRUE(b->Editor->Modified());
    EXPECT_TRUE(SaveQuestions.isEmpty());
    EXPECT_TRUE(Messages.empty());
}

TEST_F(BackupTest, NewDocumentsAreLeftToTheUserWhateverTheSetting)
{
    CreateForm();
    int dialogs = 0;
    Form->OnSaveFileDialog = [&](const QString &, const QString &) {
        ++dialogs;
        return QString();
    };
    Form->NewDocument();
    TEditorForm *form = Form->GetActiveFrame();
    ASSERT_NE(form, nullptr);
    Type(form, QStringLiteral("<?php\n"));
    // A name is a question, which a timed save never asks: where the setting
    // says to save new documents, the status bar says that one was not.
    for (const bool skip : {true, false}) {
        SettingsIni->WriteBool(QStringLiteral("Backup"), QStringLiteral("DisableAutoSaveUntitled"), skip);
        Form->ApplicationHint(QString());
        Form->DoScheduledBackup();
        EXPECT_EQ(dialogs, 0);
        EXPECT_TRUE(form->Editor->Modified());
        EXPECT_EQ(Form->StatusBar->PanelText(6).contains(QStringLiteral("has no file yet")), !skip);
    }
}

TEST_F(BackupTest, ATickWaitsWhileADialogIsOpen)
{
    const QString file = WriteFile(QStringLiteral("a.php"), "old\n");
    CreateForm();
    Form->show();
    TEditorForm *form = Form->LoadFile(file);
    ASSERT_NE(form, nullptr);
    Type(form, QStringLiteral("new "));

    QDialog dialog(Form.get());
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    ASSERT_EQ(QApplication::activeModalWidget(), &dialog);
    Form->DoScheduledBackup();
    Form->DoScheduledBackup();
    EXPECT_EQ(Form->BackupsPutOff(), 2);
    // The backup's own look again comes while the dialog is still open, and
    // waits as well (or saves, which the file would show).
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return Form->BackupsPutOff() > 2 || ReadFile(file) != QByteArray("old\n"); }, kPatienceMs));
    EXPECT_EQ(ReadFile(file), QByteArray("old\n"));
    EXPECT_TRUE(form->Editor->Modified());
    dialog.close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->Editor->Modified(); }, kPatienceMs));
    EXPECT_EQ(ReadFile(file), QByteArray("new old\n"));
}

TEST_F(BackupTest, RemoteDocumentsUploadOnlyWhenChanged)
{
    const QString copy = WriteFile(QStringLiteral("download/index.php"), "<?php\n");
    CreateForm();
    TEditorForm *form = Form->LoadFile(copy, QStringLiteral("/public_html/index.php"), QUuid::createUuid());
    ASSERT_NE(form, nullptr);
    ASSERT_FALSE(form->IsLocalFile());

    // By default remote documents are left alone.
    Type(form, QStringLiteral("// x\n"));
    Form->DoScheduledBackup();
    EXPECT_TRUE(Form->Uploads.isEmpty());

    SettingsIni->WriteBool(QStringLiteral("Backup"), QStringLiteral("DisableAutoSaveFTP"), false);
    Form->DoScheduledBackup();
    EXPECT_EQ(Form->Uploads, QStringList{QStringLiteral("/public_html/index.php")});
    EXPECT_TRUE(Form->UploadedData.startsWith("// x"));
    EXPECT_FALSE(form->Editor->Modified());
    // Unchanged, nothing goes up: the server's copy may be newer.
    Form->DoScheduledBackup();
    EXPECT_EQ(Form->Uploads.size(), 1);
}

TEST_F(BackupTest, ADocumentCannotCloseWhileItsTransferRuns)
{
    const QString copy = WriteFile(QStringLiteral("download/a.php"), "<?php\n");
    CreateForm();
    TEditorForm *form = Form->LoadFile(copy, QStringLiteral("/a.php"), QUuid::createUuid());
    ASSERT_NE(form, nullptr);
    Type(form, QStringLiteral("x"));
    QPointer<QMdiSubWindow> window = qobject_cast<QMdiSubWindow *>(form->parentWidget());
    ASSERT_NE(window, nullptr);
    bool closedDuringTransfer = true;
    Form->DuringTransfer = [&] {
        EXPECT_TRUE(form->TransferRunning());
        closedDuringTransfer = window->close();
        // Nor does a backup tick start a second transfer of it.
        SettingsIni->WriteBool(QStringLiteral("Backup"), QStringLiteral("DisableAutoSaveFTP"), false);
        Form->DoScheduledBackup();
    };
    Form->acSave->trigger();
    EXPECT_FALSE(closedDuringTransfer);
    EXPECT_EQ(Form->Uploads.size(), 1);
    ASSERT_FALSE(window.isNull());
    EXPECT_FALSE(form->TransferRunning());
    Form->DuringTransfer = nullptr;
    EXPECT_TRUE(window->close());
}

TEST_F(BackupTest, ActivationOffersToReloadFilesChangedElsewhere)
{
    const struct {
        int policy;
        bool edited;
        std::deque<int> answers;
        int questions; // asked
        bool reloaded;
    } cases[] = {
        {0, false, {mrYes}, 1, true}, {0, false, {mrNo}, 1, false}, {0, true, {mrYes}, 1, true},
        {1, false, {}, 0, true},      {1, true, {mrNo}, 1, false}, // unsaved edits are never dropped unasked
        {1, true, {mrYes}, 1, true},  {2, true, {}, 0, false},      {2, false, {}, 0, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "policy " << c.policy << " edited " << c.edited);
        Setting(QStringLiteral("General"), QStringLiteral("Reload"), QString::number(c.policy));
        const QString file = WriteFile(QStringLiteral("a.php"), "mine\n");
        CreateForm();
        TEditorForm *form = Form->LoadFile(file);
        ASSERT_NE(form, nullptr);
        if (c.edited)
            Type(form, QStringLiteral("edit "));
        WriteElsewhere(file, "theirs\n");
        Messages.clear();
        Answers = c.answers;
        // The program becomes the active application.
        emit qApp->applicationStateChanged(Qt::ApplicationActive);
        const std::vector<TShownMessage> questions = Questions();
        ASSERT_EQ(int(questions.size()), c.questions);
        if (c.questions) {
            EXPECT_TRUE(questions[0].Text.startsWith(
                file +
                QStringLiteral(" has been modified by another application.\r\nDo you want to reload this file ?")));
            EXPECT_EQ(questions[0].Text.contains(QStringLiteral("will be lost")), c.edited);
            // Where the reload loses edits, Enter keeps them.
            EXPECT_EQ(questions[0].Kind, c.edited ? TMessageKind::mkQuestionDefaultNo : TMessageKind::mkQuestion);
        }
        // The editor's text joins its lines with CR LF.
        EXPECT_EQ(form->Editor->Text(), c.reloaded ? QStringLiteral("theirs\r\n")
                                        : c.edited ? QStringLiteral("edit mine\r\n")
                                                   : QStringLiteral("mine\r\n"));
        EXPECT_EQ(form->Editor->Modified(), c.edited && !c.reloaded);
        // One question for one change: declined, it does not come back at
        // the next activation (nor does the change reload unasked)...
        Messages.clear();
        Answers = {mrNo};
        Form->ApplicationActivate();
        Form->ApplicationActivate();
        EXPECT_TRUE(Questions().empty());
        // ...but the file's next change is, as the first one was.
        WriteElsewhere(file, "theirs again\n");
        Form->ApplicationActivate();
        const bool askedAgain = !Questions().empty();
        EXPECT_EQ(askedAgain, c.policy == 0 || (c.policy == 1 && form->Editor->Modified()));
        DestroyForm();
    }
}

TEST_F(BackupTest, EnterOrATypedLetterKeepsTheEditsAnOutsideChangeWouldThrowAway)
{
    const QString file = WriteFile(QStringLiteral("a.php"), "mine\n");
    CreateForm();
    Form->show();
    TEditorForm *form = Form->LoadFile(file);
    ASSERT_NE(form, nullptr);
    Type(form, QStringLiteral("edit "));
    WriteElsewhere(file, "theirs\n");
    // The real question box; the fixture puts its own back.
    InstallMessageDialogs();
    QStringList asked;
    bool openAfterLetters = false;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || asked.contains(box->text()))
            return;
        asked.append(box->text());
        // Typed on into the question: the letters answer nothing (a button's
        // click would end the box within a moment), Enter says No.
        const QPointer<QMessageBox> alive(box);
        QTest::keyClicks(box, QStringLiteral("yes"));
        // What the letters set going has happened (posted) or is under way
        // (a button's click shows it pressed for a moment first).
        QCoreApplication::sendPostedEvents();
        openAfterLetters = alive && box->isVisible();
        for (QAbstractButton *button : alive ? box->buttons() : QList<QAbstractButton *>())
            openAfterLetters = openAfterLetters && !button->isDown();
        if (openAfterLetters)
            QTest::keyClick(box, Qt::Key_Return);
    });
    timer.start();
    Form->ApplicationActivate();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(openAfterLetters);
    EXPECT_EQ(form->Editor->Text(), QStringLiteral("edit mine\r\n"));
    EXPECT_TRUE(form->Editor->Modified());
    // The same change is not asked about again.
    Form->ApplicationActivate();
    EXPECT_EQ(asked.size(), 1);
    timer.stop();
}

TEST_F(BackupTest, ATimedSaveAsksNothingAndSaysWhatItLeft)
{
    const QString readOnly = WriteFile(QStringLiteral("locked.php"), "old\n");
    const QString ansi = WriteFile(QStringLiteral("ansi.php"), "caf\xE9\n");
    const QString plain = WriteFile(QStringLiteral("plain.php"), "old\n");
    ASSERT_TRUE(QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    CreateForm();
    TEditorForm *locked = Form->LoadFile(readOnly);
    TEditorForm *narrow = Form->LoadFile(ansi);
    TEditorForm *saved = Form->LoadFile(plain);
    ASSERT_TRUE(locked && narrow && saved);
    ASSERT_EQ(narrow->Encoding(), seAnsi);
    Type(locked, QStringLiteral("new "));
    Type(narrow, QStringLiteral("\u4e2d"));
    Type(saved, QStringLiteral("new "));

    Answers = {mrYes, mrYes, mrYes, mrYes}; // a question asked would be answered Yes
    Form->DoScheduledBackup();
    EXPECT_TRUE(Questions().empty());
    EXPECT_TRUE(SaveQuestions.isEmpty());
    EXPECT_EQ(ReadFile(readOnly), QByteArray("old\n"));
    EXPECT_EQ(ReadFile(ansi), QByteArray("caf\xE9\n"));
    EXPECT_EQ(ReadFile(plain), QByteArray("new old\n"));
    EXPECT_TRUE(locked->Editor->Modified());
    EXPECT_TRUE(narrow->Editor->Modified());
    EXPECT_FALSE(saved->Editor->Modified());
    const QString said = Form->StatusBar->PanelText(6);
    EXPECT_TRUE(said.contains(readOnly + QStringLiteral(" is read-only"))) << said.toStdString();
    EXPECT_TRUE(said.contains(ansi + QStringLiteral(" holds characters"))) << said.toStdString();

    // The user's own save still asks, and No keeps the file.
    Answers = {mrNo};
    EXPECT_FALSE(locked->DoSaveFile());
    EXPECT_EQ(MessagesOf(TMessageKind::mkQuestionDefaultNo).size(), 1);
    EXPECT_EQ(ReadFile(readOnly), QByteArray("old\n"));
}

// Whether a text can be saved in its encoding is learnt under the save's
// pulse (the window repaints while a large text is walked), by the timed save
// and by the user's alike: a UTF-8 or UTF-16 text is walked once, by its write
// (which meets an unpaired surrogate as it goes), a code page's twice (its
// check, then its write), and no walk comes before the pulse. What cannot be
// saved unasked is still left and told in the status bar, and the user's save
// still asks.
TEST_F(BackupTest, ASaveWalksTheTextOnlyUnderItsPulse)
{
    enum TWay { Timed, CtrlS, Upload };
    const QString chinese = QStringLiteral("\u4e2d");
    const QString lone = QString(QChar(0xD800));
    const struct {
        const char *name;
        QByteArray file;
        TVeEncoding encoding; // as loaded
        QString typed;
        TWay way;
        int answer; // to the question about lost characters, if one comes
        int walks;
        QByteArray saved; // the file afterwards
        bool asked;
        bool told; // the status bar says the text holds characters its encoding cannot carry
        bool backup;
    } cases[] = {
        {"UTF-8, timed", "old\n", seUTF8, QStringLiteral("x"), Timed, mrNo, 1, "xold\n", false, false, true},
        {"UTF-8 with a mark, timed", "\xEF\xBB\xBFold\n", seUTF8, QStringLiteral("x"), Timed, mrNo, 1,
         "\xEF\xBB\xBFxold\n", false, false, true},
        {"UTF-8, Ctrl+S", "old\n", seUTF8, QStringLiteral("x"), CtrlS, mrNo, 1, "xold\n", false, false, false},
        // A document of a server: its bytes are made for the upload.
        {"UTF-8, Ctrl+S, uploaded", "old\n", seUTF8, QStringLiteral("x"), Upload, mrNo, 1, "xold\n", false, false,
         false},
        {"ANSI, a character it cannot carry, Ctrl+S, uploaded, No", "caf\xE9\n", seAnsi, chinese, Upload, mrNo, 2,
         "?caf\xE9\n", true, false, false},
        {"UTF-16 LE, Ctrl+S", QByteArray("\xFF\xFEo\0l\0d\0\n\0", 10), seUTF16LE, QStringLiteral("x"), CtrlS, mrNo, 1,
         QByteArray("\xFF\xFEx\0o\0l\0d\0\n\0", 12), false, false, false},
        {"UTF-16 BE, timed", QByteArray("\xFE\xFF\0o\0l\0d\0\n", 10), seUTF16BE, QStringLiteral("x"), Timed, mrNo, 1,
         QByteArray("\xFE\xFF\0x\0o\0l\0d\0\n", 12), false, false, true},
        {"ANSI, timed", "caf\xE9\n", seAnsi, QStringLiteral("x"), Timed, mrNo, 2, "xcaf\xE9\n", false, false, true},
        {"ANSI, a character it cannot carry, timed", "caf\xE9\n", seAnsi, chinese, Timed, mrYes, 1, "caf\xE9\n",
         false, true, false},
        {"ANSI, a character it cannot carry, Ctrl+S, Cancel", "caf\xE9\n", seAnsi, chinese, CtrlS, mrCancel, 1,
         "caf\xE9\n", true, false, false},
        {"ANSI, a character it cannot carry, Ctrl+S, No", "caf\xE9\n", seAnsi, chinese, CtrlS, mrNo, 2,
         "?caf\xE9\n", true, false, false},
        {"ANSI, a character it cannot carry, Ctrl+S, Yes", "caf\xE9\n", seAnsi, chinese, CtrlS, mrYes, 2,
         "\xE4\xB8\xAD" "caf\xC3\xA9\n", true, false, false},
        // The write stops at the surrogate: the backup copy is made by then.
        {"UTF-8, an unpaired surrogate, timed", "old\n", seUTF8, lone, Timed, mrYes, 1, "old\n", false, true, true},
        {"UTF-8, an unpaired surrogate, Ctrl+S, No", "old\n", seUTF8, lone, CtrlS, mrNo, 1, "old\n", true, false,
         false},
        {"UTF-8, an unpaired surrogate, Ctrl+S, Yes", "old\n", seUTF8, lone, CtrlS, mrYes, 2, "\xEF\xBF\xBDold\n",
         true, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = WriteFile(QStringLiteral("doc.php"), c.file);
        QFile::remove(FilesPath() + QStringLiteral("/doc.~php"));
        CreateForm();
        TEditorForm *form = c.way == Upload ? Form->LoadFile(name, QStringLiteral("/doc.php"), QUuid::createUuid())
                                            : Form->LoadFile(name);
        ASSERT_TRUE(form);
        ASSERT_EQ(form->Encoding(), c.encoding);
        Form->UploadedData = c.file;
        Type(form, c.typed);
        SaveQuestions.clear();
        SaveAnswer = [&c](const QString &) { return c.answer; };
        std::vector<bool> walks; // each walk of the document's whole text: whether the pulse was on
        const TVeEditStringList *lines = form->Editor->Lines();
        TVeEditStringList::SetFileTextWalkWatch([&walks, lines](const TVeEditStringList &walked) {
            if (&walked == lines)
                walks.push_back(TVeSavePulse::Active());
        });
        if (c.way == Timed)
            Form->DoScheduledBackup();
        else
            Form->acSave->trigger();
        TVeEditStringList::SetFileTextWalkWatch(nullptr);
        EXPECT_EQ(walks, std::vector<bool>(std::size_t(c.walks), true));
        const QByteArray saved = c.way == Upload ? Form->UploadedData : ReadFile(name);
        EXPECT_EQ(saved, c.saved);
        EXPECT_EQ(form->Editor->Modified(), saved == c.file);
        EXPECT_EQ(SaveQuestions.size(), c.asked ? 1 : 0);
        const QString said = Form->StatusBar->PanelText(6);
        EXPECT_EQ(said.contains(name + QStringLiteral(" holds characters that its encoding cannot carry")), c.told)
            << said.toStdString();
        EXPECT_EQ(QFileInfo::exists(FilesPath() + QStringLiteral("/doc.~php")), c.backup);
        SaveAnswer = nullptr;
        DestroyForm();
    }
}

// Closing with edited documents (the window's close, File > Exit and the
// TERM signal all come here) and saving text the encoding cannot carry ask
// questions that no typed key answers against the work: the documents stay,
// and the files keep their bytes.
TEST_F(BackupTest, NoTypedKeyAnswersAQuestionThatCanLoseWork)
{
    const QString a = WriteFile(QStringLiteral("a.php"), "a\n");
    const QString b = WriteFile(QStringLiteral("b.php"), "b\n");
    const QString ansi = WriteFile(QStringLiteral("ansi.php"), "caf\xE9\n");
    CreateForm();
    Form->show();
    TEditorForm *first = Form->LoadFile(a);
    TEditorForm *second = Form->LoadFile(b);
    TEditorForm *narrow = Form->LoadFile(ansi);
    ASSERT_TRUE(first && second && narrow);
    ASSERT_EQ(narrow->Encoding(), seAnsi);
    Type(first, QStringLiteral("edit "));
    Type(second, QStringLiteral("edit "));
    Type(narrow, QStringLiteral("\u4e2d"));
    // The real boxes, and the program's own save question; the fixture puts
    // its own back.
    InstallMessageDialogs();
    TEditorForm::SetSaveQuestion(nullptr);

    for (const TTyping &typing : TypingsThatMayMeetAQuestion()) {
        SCOPED_TRACE(typing.Name);
        TTypedQuestions typed(typing.Keys);
        EXPECT_FALSE(Form->close());
        ASSERT_TRUE(Form->isVisible());
        narrow->Editor->setFocus();
        EXPECT_FALSE(narrow->DoSaveFile());
        ASSERT_EQ(typed.Seen.size(), 2u);
        EXPECT_TRUE(typed.Seen[0].Text.startsWith(QStringLiteral("Save changes to ")));
        EXPECT_TRUE(typed.Seen[1].Text.contains(QStringLiteral("cannot be saved in")));
        for (const TTypedQuestions::TSeen &seen : typed.Seen) {
            SCOPED_TRACE(seen.Text.toStdString());
            EXPECT_FALSE(seen.AnsweredByTyping);
            EXPECT_EQ(seen.Default, QMessageBox::Cancel);
        }
        EXPECT_EQ(Form->DocumentWindows().size(), 3);
        EXPECT_EQ(ReadFile(a), QByteArray("a\n"));
        EXPECT_EQ(ReadFile(b), QByteArray("b\n"));
        EXPECT_EQ(ReadFile(ansi), QByteArray("caf\xE9\n"));
        for (TEditorForm *form : {first, second, narrow})
            EXPECT_TRUE(form->Editor->Modified());
    }
}

// A timed save that cannot make its backup or save (a full disk) opens no box
// while the user types: every key reaches the text, the file keeps its bytes,
// and the status bar says what happened.
TEST_F(BackupTest, ATimedSaveThatFailsOpensNothingWhileTheUserTypes)
{
    const QString folder = FilesPath() + QStringLiteral("/disk");
    ASSERT_TRUE(QDir().mkpath(folder));
    TFullFolder disk(folder);
    if (!disk.Refused.isEmpty())
        GTEST_SKIP() << disk.Refused.toStdString();
    const QString file = WriteFile(QStringLiteral("disk/notes.txt"), "old\n");
    Setting(QStringLiteral("Backup"), QStringLiteral("BackupLocalFiles"), QStringLiteral("1"));
    CreateForm();
    Form->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get(), kPatienceMs));
    TEditorForm *form = Form->LoadFile(file);
    ASSERT_NE(form, nullptr);
    form->Editor->setFocus();
    disk.Fill();
    InstallMessageDialogs();

    QStringList boxes;
    QTimer watcher;
    watcher.setInterval(5);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            boxes.append(box ? box->text() : modal->objectName());
            modal->close();
        }
    });
    watcher.start();
    // Lines typed through the keyboard while the timed save runs every few
    // milliseconds; the status bar is cleared after each save has spoken.
    QStringList lines;
    int saves = 0;
    BackupTimer()->start(15);
    const QDeadlineTimer patience(kPatienceMs);
    while (lines.size() < 40 || saves < 3) {
        if (lines.size() < 40) {
            lines.append(QStringLiteral("line %1 abcdefghij").arg(lines.size(), 3, 10, QLatin1Char('0')));
            QWidget *keys = QApplication::focusWidget() ? QApplication::focusWidget() : form->Editor;
            QTest::keyClicks(keys, lines.last());
            QTest::keyClick(keys, Qt::Key_Return);
        }
        QTest::qWait(5);
        if (Form->StatusBar->PanelText(6).startsWith(QStringLiteral("Timed save"))) {
            ++saves;
            if (saves == 1) {
                const QString said = Form->StatusBar->PanelText(6);
                EXPECT_TRUE(said.contains(file)) << said.toStdString();
                if (!disk.ReadOnly) {
                    EXPECT_TRUE(said.contains(QString::fromLocal8Bit(std::strerror(ENOSPC)))) << said.toStdString();
                }
            }
            Form->ApplicationHint(QString());
        }
        ASSERT_FALSE(patience.hasExpired()) << "the timed save spoke " << saves << " times in " << kPatienceMs << " ms";
    }
    BackupTimer()->stop();
    watcher.stop();
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'\n').toStdString();
    const QString text = form->Editor->Text();
    const QString typed = lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    EXPECT_TRUE(text.startsWith(typed)) << text.left(400).toStdString();
    if (!disk.ReadOnly) {
        EXPECT_EQ(ReadFile(file), QByteArray("old\n"));
        EXPECT_TRUE(form->Editor->Modified());
    }
}

// The user's own save goes on when its backup cannot be made, and says so in
// a box once; after that the status bar says it.
TEST_F(BackupTest, ASaveWhoseBackupFailsSavesAndSaysSoOnce)
{
    const QString file = WriteFile(QStringLiteral("a.php"), "old\n");
    const QString blocker = WriteFile(QStringLiteral("not-a-folder"), "");
    Setting(QStringLiteral("Backup"), QStringLiteral("BackupLocalFiles"), QStringLiteral("1"));
    Setting(QStringLiteral("Backup"), QStringLiteral("UseBackupPath"), QStringLiteral("1"));
    Setting(QStringLiteral("Backup"), QStringLiteral("LocalBackupPath"), blocker + QStringLiteral("/backups"));
    CreateForm();
    TEditorForm *form = Form->LoadFile(file);
    ASSERT_NE(form, nullptr);
    for (const QString &edit : {QStringLiteral("one "), QStringLiteral("two ")}) {
        Type(form, edit);
        EXPECT_TRUE(form->DoSaveFile());
        EXPECT_FALSE(form->Editor->Modified());
    }
    EXPECT_EQ(ReadFile(file), QByteArray("two one old\n"));
    const QStringList warnings = MessagesOf(TMessageKind::mkWarning);
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].contains(QStringLiteral("backup copy could not be made"))) << warnings[0].toStdString();
    EXPECT_EQ(Messages.size(), 1u);
    EXPECT_TRUE(Form->StatusBar->PanelText(6).contains(QStringLiteral("without a backup copy")));
    // Once a backup is made again, the next failure is told again.
    SettingsIni->WriteBool(QStringLiteral("Backup"), QStringLiteral("UseBackupPath"), false);
    Type(form, QStringLiteral("three "));
    EXPECT_TRUE(form->DoSaveFile());
    EXPECT_EQ(ReadFile(FilesPath() + QStringLiteral("/a.~php")), QByteArray("two one old\n"));
    SettingsIni->WriteBool(QStringLiteral("Backup"), QStringLiteral("UseBackupPath"), true);
    Type(form, QStringLiteral("four "));
    EXPECT_TRUE(form->DoSaveFile());
    EXPECT_EQ(MessagesOf(TMessageKind::mkWarning).size(), 2);
}

} // namespace

} // namespace backup_test
