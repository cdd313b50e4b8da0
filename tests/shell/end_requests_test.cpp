// Every request to end the program is carried out, once, and never against
// the user's answer. In the main window on the offscreen platform, inside the
// program's own main loop, with the real question boxes, the signals raised
// for real and the program's own ways of ending (SIGTERM closes the window
// with its questions; a hang-up keeps the unsaved texts unasked and ends):
// - a timed save put off by a close's question looks again when it runs: the
//   text the user declined to save is never written;
// - a hang-up after a SIGTERM (during a save, while Exit's questions wait)
//   closes every question unanswered, keeps the texts and ends;
// - an upload to a real FTP server (pyftpdlib on loopback) is long work like
//   a save: a SIGTERM during it waits for its end, then acts once.

#include "common/MainFormFixture.h"
#include "common/Patience.h"
#include "common/PyFtpServer.h"

#include "controls/MessageDialogs.h"
#include "controls/UnansweredDialogs.h"
#include "editor/CustomVeEdit.h"
#include "ftp/FtpTransfer.h"
#include "ftpui/TransferProgressForm.h"
#include "shell/KeptTexts.h"
#include "shell/VantoraApplication.h"
#include "text/VeKeptText.h"
#include "workspace/AccountManager.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <functional>
#include <string>
#include <vector>

namespace end_requests_test {

namespace {

// A question box as it came up: its text, whether it reached the screen
// (one closed unanswered as it comes never does), whether a transfer of a
// document ran then, and how it ended.
struct TBox {
    QString Text;
    bool OnScreen = false;
    bool DuringTransfer = false;
    bool Unanswered = false;
};

class EndRequestsTest : public MainFormFixture
{
protected:
    static TVantoraApplication &App() { return *static_cast<TVantoraApplication *>(qApp); }

    void SetUp() override
    {
        MainFormFixture::SetUp();
        ASSERT_TRUE(m_kept.isValid());
        SetKeptTextFolders({m_kept.filePath(QStringLiteral("cache"))});
        // The real boxes and the program's own save question; the fixture
        // puts its own back.
        InstallMessageDialogs();
        TEditorForm::SetSaveQuestion(nullptr);
        // The program's own ends (Startup): SIGTERM closes the main window,
        // a hang-up keeps the unsaved texts and ends the loop.
        App().OnTerminateRequest = [this] {
            Form->EndFullWindowView();
            Form->close();
        };
        App().OnHangUp = [this] {
            KeepUnsavedTexts(Form->DocumentWindows());
            QCoreApplication::exit(0);
        };
        qApp->installEventFilter(&m_watch);
        m_watch.Shown = [this](QMessageBox &box) { Seen(box); };
    }

    void TearDown() override
    {
        qApp->removeEventFilter(&m_watch);
        App().OnTerminateRequest = nullptr;
        App().OnHangUp = nullptr;
        SetKeptTextFolders({});
        MainFormFixture::TearDown();
    }

    // Runs start in the program's main loop; true when the loop ended by
    // itself (the program ended), false when it still ran after kPatienceMs.
    bool LoopEnds(const std::function<void()> &start)
    {
        bool expired = false;
        QTimer patience;
        patience.setSingleShot(true);
        QObject::connect(&patience, &QTimer::timeout, [&] {
            expired = true;
            QCoreApplication::exit(1);
        });
        patience.start(kPatienceMs);
        QTimer::singleShot(0, Form.get(), start);
        App().RunMainLoop();
        return !expired;
    }

    // Runs work in the program's main loop, then what it left for the event
    // loop, and ends the loop.
    void InMainLoop(const std::function<void()> &work)
    {
        QTimer::singleShot(0, Form.get(), [&work] {
            work();
            for (int i = 0; i < 3; ++i)
                QCoreApplication::processEvents();
            QCoreApplication::exit(0);
        });
        App().RunMainLoop();
    }

    // The text kept for a file, or "(none)".
    static QString KeptTextOf(const QString &file)
    {
        for (const TVeKeptText &kept : FindKeptTexts())
            if (kept.FileName == file)
                return kept.Text;
        return QStringLiteral("(none)");
    }

    int OnScreen() const
    {
        int count = 0;
        for (const TBox &box : Boxes)
            count += box.OnScreen;
        return count;
    }

    // What is done with each box that comes up (nothing: it waits).
    std::function<void(QMessageBox &box, TBox &seen)> OnBox;
    std::vector<TBox> Boxes;
    // A document whose transfer is watched for the boxes.
    QPointer<TEditorForm> Transferring;

private:
    class TWatch : public QObject
    {
    public:
        std::function<void(QMessageBox &)> Shown;

    protected:
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (event->type() == QEvent::Show)
                if (auto *box = qobject_cast<QMessageBox *>(watched); box && Shown)
                    Shown(*box);
            return false;
        }
    };

    void Seen(QMessageBox &box)
    {
        TBox seen;
        seen.Text = box.text();
        seen.OnScreen = !box.testAttribute(Qt::WA_DontShowOnScreen);
        seen.DuringTransfer = Transferring && Transferring->TransferRunning();
        Boxes.push_back(seen);
        const size_t index = Boxes.size() - 1;
        // Once its own loop runs.
        QPointer<QMessageBox> alive(&box);
        QMetaObject::invokeMethod(
            &box,
            [this, alive, index] {
                if (alive && alive->isVisible() && OnBox)
                    OnBox(*alive, Boxes[index]);
            },
            Qt::QueuedConnection);
        QObject::connect(&box, &QDialog::finished, &box,
                         [this, alive, index] { Boxes[index].Unanswered = alive && ClosedUnanswered(*alive); });
    }

    TWatch m_watch;
    QTemporaryDir m_kept;
};

void Click(QMessageBox &box, QMessageBox::StandardButton button)
{
    if (QAbstractButton *shown = box.button(button))
        shown->click();
}

// A signal, taken by the program before this returns: signals are read
// from the event loop.
void Signal(int signal)
{
    ::raise(signal);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

void TerminateThenHangUp()
{
    Signal(SIGTERM);
    Signal(SIGHUP);
}

} // namespace

// The timed save (due while a close's question is on screen) is put off until
// the question is answered, and then looks again: a text the user declined to
// save is not written, whether the program ended, the window went or the
// close was given up for another document; what nobody declined is saved.
TEST_F(EndRequestsTest, ATimedSavePutOffByACloseNeverWritesTheTextTheUserDeclined)
{
    const struct {
        const char *name;
        std::function<void()> close;
        bool ends;                        // the program ends
        QMessageBox::StandardButton forB; // the answer for b.php
        const char *bOnDisk;
    } rows[] = {
        {"SIGTERM, No to both", [] { ::raise(SIGTERM); }, true, QMessageBox::No, "b\n"},
        {"the window closed (Alt+F4), No to both", [this] { Form->close(); }, true, QMessageBox::No, "b\n"},
        {"Exit, No to a.php and Cancel to b.php", [this] { Form->ExecExit(); }, false, QMessageBox::Cancel, "kept b\n"},
        {"Close All, No to both", [this] { Form->ExecCloseAll(); }, false, QMessageBox::No, "b\n"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const QString a = WriteFile(QStringLiteral("a.php"), "a\n");
        const QString b = WriteFile(QStringLiteral("b.php"), "b\n");
        CreateForm();
        Form->show();
        TEditorForm *first = Form->LoadFile(a);
        TEditorForm *second = Form->LoadFile(b);
        ASSERT_TRUE(first && second);
        Type(first, QStringLiteral("declined "));
        Type(second, QStringLiteral("kept "));
        Boxes.clear();
        const int putOff = Form->BackupsPutOff();
        // The timed save comes while the first question is on screen.
        OnBox = [&](QMessageBox &box, TBox &) {
            if (box.text().contains(QStringLiteral("a.php"))) {
                Form->DoScheduledBackup();
                Click(box, QMessageBox::No);
            } else {
                Click(box, row.forB);
            }
        };
        if (row.ends) {
            EXPECT_TRUE(LoopEnds(row.close)) << "the program still ran";
        } else {
            InMainLoop(row.close);
            // The put-off save has run: a later one finds nothing new.
            Form->DoScheduledBackup();
        }
        EXPECT_EQ(Form->BackupsPutOff(), putOff + 1) << "the timed save came during the question";
        EXPECT_EQ(ReadFile(a), "a\n") << "the declined text was written";
        EXPECT_EQ(ReadFile(b), row.bOnDisk);
        EXPECT_EQ(Boxes.size(), 2u);
        DestroyForm();
    }
}

// A hang-up that comes after a SIGTERM (during a save, while Exit's questions
// wait, while the SIGTERM's own question waits, after a hand-over that will
// ask) closes unanswered the questions on screen and those still to come: the
// program ends once the work that held it is done, with the unsaved text kept
// and its file as it was.
TEST_F(EndRequestsTest, AHangUpAfterASigtermEndsWithTheTextsKept)
{
    QByteArray bytes;
    for (int i = 0; bytes.size() < (40 << 20); ++i)
        bytes += "    echo $row" + QByteArray::number(i) + "; // a line of PHP\n";
    const struct {
        const char *name;
        bool save;             // a.php's save is the work, else Exit
        bool duringSave;       // the signals come during the save, else at the first question
        bool hangUpAtQuestion; // the SIGTERM during the save, the hang-up at its question
        bool handOver;         // other.txt handed over by a second start before the signals
    } rows[] = {
        {"both during a save", true, true, false, false},
        {"both while Exit's question waits", false, false, false, false},
        {"SIGTERM during a save, the hang-up at its question", true, true, true, false},
        // The hand-over's question comes before the end's, once the save is
        // done.
        {"a hand-over, then both, during a save", true, true, false, true},
    };
    int told = 0;
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const QString big = WriteFile(QStringLiteral("big.php"), bytes);
        const QString other = WriteFile(QStringLiteral("other.txt"), "other\n");
        CreateForm();
        Form->show();
        QPointer<TEditorForm> saved = Form->LoadFile(big);
        TEditorForm *unsaved = Form->LoadFile(other);
        ASSERT_TRUE(saved && unsaved);
        ASSERT_TRUE(QTest::qWaitFor([&] { return saved->TextComplete(); }, kPatienceMs));
        if (row.save)
            Type(saved, QStringLiteral("x"));
        Type(unsaved, QStringLiteral("unsaved "));
        Boxes.clear();
        bool raised = false;
        OnBox = [&](QMessageBox &, TBox &) {
            if (raised && !row.hangUpAtQuestion)
                return;
            if (row.hangUpAtQuestion) {
                Signal(SIGHUP);
            } else {
                raised = true;
                TerminateThenHangUp();
            }
        };
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] {
            if (!raised && row.duringSave && saved && saved->SaveRunning()) {
                raised = true;
                if (row.handOver)
                    Form->HandOverFiles({other});
                if (row.hangUpAtQuestion)
                    Signal(SIGTERM);
                else
                    TerminateThenHangUp();
            }
        });
        const bool ended = LoopEnds([&] {
            if (!row.save) {
                Form->ExecExit();
                return;
            }
            tick.start(0);
            saved->DoSaveFile();
            tick.stop();
        });
        if (row.duringSave && !raised) {
            DestroyForm();
            continue; // the save was too short for a timer to run
        }
        ++told;
        EXPECT_TRUE(ended) << "the program still ran";
        if (row.save) {
            const QByteArray onDisk = ReadFile(big);
            EXPECT_TRUE(onDisk == "x" + bytes) << "the save did not end right: " << onDisk.size() << " bytes";
        }
        EXPECT_EQ(ReadFile(other), "other\n");
        EXPECT_EQ(KeptTextOf(other), QStringLiteral("unsaved other\n"));
        for (const TBox &box : Boxes) {
            SCOPED_TRACE(box.Text.toStdString());
            EXPECT_TRUE(box.Unanswered);
        }
        // Exit's question and the SIGTERM's were on screen; none after the
        // hang-up came.
        EXPECT_EQ(OnScreen(), row.save && !row.hangUpAtQuestion ? 0 : 1);
        DestroyForm();
        for (const TVeKeptText &kept : FindKeptTexts())
            DropKeptText(kept);
    }
    RecordProperty("rows that came during the work", told);
    if (told == 0)
        GTEST_SKIP() << "every save was too short for a timer to run";
}

// SIGTERM while a remote document is uploaded (the user's save, its progress
// window on screen): nothing is asked over the upload; once it is done the
// program ends as after a local save, asking first about another changed
// document, whose Yes saves it.
TEST_F(EndRequestsTest, ASigtermDuringAnUploadWaitsForItThenEndsTheProgram)
{
    const QUuid account = QUuid::fromString(QStringLiteral("{6B1F0C2A-93D4-4E7B-8A15-2C9E0D3F4A71}"));
    QTemporaryDir served, copies;
    ASSERT_TRUE(served.isValid() && copies.isValid());
    // About three seconds of data.
    TPyFtpServer server(served.path().toStdString(), "site", "Upload-Pass-3", {"--slow=40000"});
    ASSERT_GT(server.Port(), 0) << "the FTP server did not start (python3-pyftpdlib missing?)";
    QByteArray page = "<?php\n";
    while (page.size() < 120000)
        page += "echo 'a line of the page';\n";
    const QString onServer = served.filePath(QStringLiteral("page.php"));

    for (const bool another : {false, true}) {
        SCOPED_TRACE(another ? "another document changed, Yes" : "alone");
        {
            QFile file(onServer);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(page);
        }
        const QString other = WriteFile(QStringLiteral("other.txt"), "other\n");
        CreateForm();
        Form->RealUploads = true;
        TAccountRecord record;
        record.Name = QStringLiteral("Loopback");
        record.Host = QStringLiteral("127.0.0.1");
        record.User = QStringLiteral("site");
        record.Pass = QStringLiteral("Upload-Pass-3");
        record.Port = server.Port();
        ASSERT_NE(AccountsIni, nullptr);
        WriteAccount(*AccountsIni, account, record);
        Form->show();
        // Opened as the explorers open it: read into a local copy, with the
        // file's stamp.
        TFtpClient client;
        ASSERT_TRUE(LoadSession(client, account, *AccountsIni, nullptr));
        QByteArray data;
        TRemoteStamp stamp;
        DownloadRemoteFile(client, QStringLiteral("/page.php"), data, &stamp);
        const QString copy = copies.filePath(QStringLiteral("page.php"));
        {
            QFile file(copy);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(data);
        }
        QPointer<TEditorForm> remote = Form->LoadFile(copy, QStringLiteral("/page.php"), account, stamp);
        ASSERT_TRUE(remote);
        Type(remote, QStringLiteral("uploaded "));
        if (another)
            Type(Form->LoadFile(other), QStringLiteral("saved "));
        Boxes.clear();
        Transferring = remote;
        OnBox = [](QMessageBox &box, TBox &) { Click(box, QMessageBox::Yes); };
        bool raised = false;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] {
            if (!raised && remote && remote->TransferRunning() && TTransferProgressForm::Current()) {
                raised = true;
                Signal(SIGTERM);
            }
        });
        const bool ended = LoopEnds([&] {
            tick.start(0);
            remote->DoSaveFile();
            tick.stop();
        });
        EXPECT_TRUE(raised) << "no timer ran during the upload";
        EXPECT_TRUE(ended) << "the program still ran";
        EXPECT_EQ(ReadFile(onServer), "uploaded " + page);
        EXPECT_EQ(ReadFile(other), another ? "saved other\n" : "other\n");
        EXPECT_EQ(OnScreen(), another ? 1 : 0);
        for (const TBox &box : Boxes) {
            SCOPED_TRACE(box.Text.toStdString());
            EXPECT_FALSE(box.DuringTransfer) << "asked over the upload";
            EXPECT_TRUE(box.Text.contains(other));
        }
        Transferring = nullptr;
        DestroyForm();
    }
}

} // namespace end_requests_test
