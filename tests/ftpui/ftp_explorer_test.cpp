// The FTP explorer in the main window against a real FTP server on loopback:
// list, open into documents, edit and save back byte-exact in three
// encodings, Save As with the overwrite question, new folder, delete, rename,
// permissions from exactly the chosen entry, the progress window during a
// transfer, cancel, and a server that dies mid-transfer, sends a short file,
// refuses a filter, allows no new files or drops the connection.

#include "LoopbackSiteFixture.h"

#include "editor/CustomVeEdit.h"
#include "platform/Guid.h"
#include "platform/IniFile.h"
#include "platform/NewFile.h"
#include "settings/Configuration.h"
#include "settings/MessageBoxes.h"
#include "shell/EditorForm.h"
#include "shell/EditorModule.h"
#include "ftpui/FtpBrowserFrame.h"
#include "ftpui/FtpExplorerForm.h"
#include "shell/MainForm.h"
#include "shell/MdiTabControl.h"
#include "shell/Startup.h"
#include "shell/StatusBar.h"
#include "text/VeTextFile.h"
#include "ftpui/TransferProgressForm.h"
#include "ftp/FtpKeepAlive.h"
#include "ftp/FtpTransfer.h"
#include "ftp/FtpWorker.h"
#include "workspace/AccountManager.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QIcon>
#include <QTreeView>

#include <algorithm>
#include <functional>
#include <utility>

#include <sys/stat.h>

namespace ftp_explorer_test {

namespace {

// Fixed id under which the fixture stores the loopback account; Connect finds it in the account
// box by this id, and every document opened through that connection must report it as its Session.
const QUuid kAccount = QUuid::fromString(QStringLiteral("{0F7E1D2C-3B4A-5968-7788-99AABBCCDDEE}"));
// The password shared by the server and the stored account; the first test checks that it shows in
// no log line, where only "PASS *" may appear.
const char kPassword[] = "Explorer-Pass-7";

// Copies the string's 16-bit code units as raw bytes, two per unit, with no byte order mark;
// callers add the mark themselves. For example, "x" gives two bytes, 'x' and then 0.
QByteArray Utf16LE(const QString &text)
{
    return QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
}

// The program's temporary download folders that exist now.
QStringList DownloadFolders()
{
    // QDir::tempPath follows TMPDIR, which SetUp points at this test's own folder. So this lists
    // only the folders this test's downloads made, and comparing with downloadFoldersBefore shows
    // whether each download copy was removed again.
    return QDir(QDir::tempPath()).entryList({QStringLiteral("vantora-ftp-*")}, QDir::Dirs);
}

// Adds to the loopback site the explorer and its browser frame, scripted answers for the
// folder-name and file-mode prompts, and helpers that read the list as the view shows it.
class FtpExplorerTest : public LoopbackSiteFixture
{
protected:
    // The account name "Loopback" matters later: once the account is renamed and deleted, messages
    // must name it by its new name and never by this one.
    FtpExplorerTest() : LoopbackSiteFixture(kAccount, QStringLiteral("Loopback"), kPassword) {}

    void SetUp() override
    {
        // Downloads go through a temporary folder of this test's own: other
        // tests running beside it make and remove theirs in the shared one.
        previousTemporary = qgetenv("TMPDIR");
        // The old value is kept so TearDown can put it back; it stays null when TMPDIR was unset,
        // which is how TearDown knows to unset it rather than set it empty.
        qputenv("TMPDIR", QFile::encodeName(temporary.path()));
        // The base SetUp builds the main form and starts the server, so form->FtpExplorer can only
        // be read after it returns.
        LoopbackSiteFixture::SetUp();
        explorer = form->FtpExplorer;
        frame = explorer->Frame;
        // The prompt for a new folder's name answers with whatever the test last put in
        // directoryName, so acMKD runs without a dialog.
        frame->OnAskDirectoryName = [this] { return directoryName; };
        // Records each mode offered and answers with the group-write bit added and every other bit
        // kept; a negative mode is passed back as -1. For example, 04755 | 020 gives 04775, which
        // the permissions test then reads back with stat.
        frame->OnAskMode = [this](int mode) {
            askedModes.push_back(mode);
            return mode < 0 ? -1 : mode | 020;
        };
        // Taken after the base SetUp and before any download, so every later comparison counts
        // only the folders this test's transfers left behind.
        downloadFoldersBefore = DownloadFolders();
    }

    void TearDown() override
    {
        // The base TearDown deletes the document windows and the form while TMPDIR still points at
        // this test's folder; only after that is the variable restored.
        LoopbackSiteFixture::TearDown();
        if (previousTemporary.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", previousTemporary);
    }

    // Matches on the start of a line, because exception lines carry a reply code or text after
    // their "EXCEPTION:> " prefix.
    bool Logged(const QString &start) const
    {
        for (const QString &line : frame->LogLines())
            if (line.startsWith(start))
                return true;
        return false;
    }

    // The text of a row's cell as the list shows it.
    QString Cell(int row, int column) const
    {
        // Reads the display text through the view's model, so row 0 is the first row in the order
        // currently shown, not the order in which the server listed it.
        return frame->RemoteView->model()->index(row, column).data().toString();
    }

    // Column 0 of every row, top to bottom, which is the shown order that the sorting tests
    // compare against.
    QStringList ListedNames() const
    {
        QStringList names;
        for (int i = 0; i < frame->RemoteView->model()->rowCount(); ++i)
            names.append(Cell(i, 0));
        return names;
    }

    // The account list is filled again so it holds the record Serve just wrote. The assertion
    // requires the account at a position after the first. On a failed connection the frame's whole
    // log is printed.
    void Connect()
    {
        explorer->PopulateAccountList();
        const int index = explorer->AccountBox->findData(kAccount);
        ASSERT_GT(index, 0);
        explorer->AccountBox->setCurrentIndex(index);
        explorer->SetActiveSession(kAccount);
        explorer->ExecConnectFTP();
        ASSERT_TRUE(frame->Connected()) << frame->LogLines().join('\n').toStdString();
    }

    // Returns the new window only when exactly one more document window exists afterwards;
    // otherwise it returns nullptr, which the failure tests read as "nothing opened".
    TEditorForm *Open(const QString &name)
    {
        const int before = form->DocumentWindows().size();
        frame->SelectByName({name});
        explorer->ExecOpenRemote();
        const QList<TEditorForm *> documents = form->DocumentWindows();
        // The newest window is taken to be the last one in DocumentWindows.
        return documents.size() == before + 1 ? documents.back() : nullptr;
    }

    QTemporaryDir temporary;
    QByteArray previousTemporary;
    TFtpExplorerForm *explorer = nullptr;
    TFtpBrowserFrame *frame = nullptr;
    // The kind of the last message with that text.
    TMessageKind KindOf(const QString &text) const
    {
        // messages and kinds are appended together by the presenter, so the same index pairs a
        // text with its kind. A text that was never shown gives mkInformation, so an expected
        // question kind fails then too.
        const qsizetype at = messages.lastIndexOf(text);
        return at < 0 ? TMessageKind::mkInformation : kinds.at(at);
    }
    // Read anew at each folder-name prompt, so a test can change the answer between two triggers
    // of acMKD.
    QString directoryName;
    // Every mode the permissions prompt was offered, in order; the test expects exactly one entry
    // per CHMOD.
    std::vector<int> askedModes;
    QStringList downloadFoldersBefore;
};

TEST_F(FtpExplorerTest, ListsOpensEditsAndSavesBackByteExact)
{
    // Three files whose bytes must come back unchanged: UTF-8 with bytes beyond ASCII, UTF-16 with
    // the FF FE mark and CRLF line ends, and a single-byte text with high bytes and CRLF line
    // ends.
    const QByteArray utf8 = "<?php echo \"\xC3\xA4\xE2\x82\xAC\";\n?>\n";
    const QByteArray utf16 = QByteArray("\xFF\xFE", 2) + Utf16LE(QStringLiteral("<?php\r\n// \u00e4\u20ac\u4e2d\r\n"));
    const QByteArray ansi = "caf\xE9 \x80 \xFF\r\nline two\r\n";
    Put("utf8.php", utf8);
    Put("utf16.php", utf16);
    Put("ansi.php", ansi);
    // Put makes the "sub" folder as well, so the root holds four items: the folder and the three
    // files.
    Put("sub/inner.txt", "inner");
    Connect();

    EXPECT_EQ(frame->ItemCount(), 4);
    EXPECT_EQ(explorer->StatusPanels[0]->text(), QStringLiteral("4 Items"));
    EXPECT_EQ(explorer->windowTitle(), QStringLiteral("ftp://127.0.0.1/"));
    // Folders first.
    EXPECT_EQ(Cell(0, 0), QStringLiteral("sub"));
    // The account cannot be switched while connected; the box is enabled again once the test
    // disconnects.
    EXPECT_FALSE(explorer->AccountBox->isEnabled());

    struct Case {
        const char *Name;
        QByteArray Original;
        QByteArray Expected; // after typing "x" at the start
    };
    // In UTF-16 the typed "x" must land after the two-byte mark and as two bytes. So the expected
    // file is the mark, then 'x' and 0, then the original from its third byte on.
    const Case cases[] = {
        {"utf8.php", utf8, "x" + utf8},
        {"utf16.php", utf16, utf16.left(2) + Utf16LE(QStringLiteral("x")) + utf16.mid(2)},
        {"ansi.php", ansi, "x" + ansi},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        TEditorForm *document = Open(QString::fromLatin1(c.Name));
        ASSERT_NE(document, nullptr) << frame->LogLines().join('\n').toStdString();
        EXPECT_EQ(document->RemoteFile(), QStringLiteral("/") + c.Name);
        EXPECT_EQ(document->Session(), kAccount);
        EXPECT_EQ(document->Caption(), QStringLiteral("{127.0.0.1}/") + c.Name);
        // The caret goes to the first character, so the "x" is inserted at the very start, as
        // every Expected value assumes.
        document->Editor->SetCaretXY(BufferCoord(1, 1));
        document->Editor->SetSelTextExternal(QStringLiteral("x"));
        ASSERT_TRUE(document->DoSaveFile()) << messages.join('\n').toStdString();
        // The file is compared on the server's disk byte for byte, so any change of encoding, mark
        // or line ends would show here.
        EXPECT_EQ(ReadFile(root.filePath(c.Name)), c.Expected);
        EXPECT_FALSE(document->Editor->Modified());
    }
    EXPECT_EQ(DownloadFolders(), downloadFoldersBefore); // every download copy is gone

    // Into a folder and back up.
    frame->ChangeDir(QStringLiteral("sub"));
    EXPECT_EQ(frame->CurrentFolder(), QStringLiteral("/sub"));
    EXPECT_EQ(frame->ItemCount(), 1);
    explorer->acChangeParentDir->trigger();
    EXPECT_EQ(frame->CurrentFolder(), QStringLiteral("/"));

    // The password is in no log line.
    for (const QString &line : frame->LogLines())
        EXPECT_FALSE(line.contains(QString::fromLatin1(kPassword))) << line.toStdString();
    // The PASS command is still logged, with its argument replaced by "*".
    EXPECT_TRUE(frame->LogLines().contains(QStringLiteral("COMMAND:> PASS *")));

    // The same command toggles: while connected it disconnects, clears the list and enables the
    // account box again.
    explorer->ExecConnectFTP(); // disconnects
    EXPECT_FALSE(frame->Connected());
    EXPECT_TRUE(explorer->AccountBox->isEnabled());
    EXPECT_EQ(frame->RemoteView->model()->rowCount(), 0);
}

TEST_F(FtpExplorerTest, ASaveAsksAboutAChangeOnTheServerAndTheListShowsTheNewSize)
{
    Put("page.php", "old\n");
    Connect();
    TEditorForm *document = Open(QStringLiteral("page.php"));
    ASSERT_NE(document, nullptr) << frame->LogLines().join('\n').toStdString();
    // The server copy changes after the download, which is what makes the next save ask before
    // overwriting.
    Put("page.php", "their change, made since the download\n");
    document->Editor->SetCaretXY(BufferCoord(1, 1));
    document->Editor->SetSelTextExternal(QStringLiteral("mine "));

    // No keeps their change; the question keeps the work on Enter.
    messages.clear();
    questionAnswer = mrNo;
    EXPECT_FALSE(document->DoSaveFile());
    const QString question = OverwriteChangedQuestion(QStringLiteral("/page.php"));
    EXPECT_EQ(messages, QStringList{question});
    // The question defaults to No, so pressing Enter keeps the change on the server, and the
    // editor stays modified.
    EXPECT_EQ(KindOf(question), TMessageKind::mkQuestionDefaultNo);
    EXPECT_EQ(ReadFile(root.filePath("page.php")), "their change, made since the download\n");
    EXPECT_TRUE(document->Editor->Modified());

    questionAnswer = mrYes;
    ASSERT_TRUE(document->DoSaveFile()) << messages.join('\n').toStdString();
    // The typed "mine " goes before the downloaded "old\n": 5 + 4 = 9 bytes, the size the row must
    // show next.
    EXPECT_EQ(ReadFile(root.filePath("page.php")), "mine old\n");
    // The explorer's row shows the file as saved.
    const QModelIndex row = frame->FindItem(QStringLiteral("page.php"));
    ASSERT_TRUE(row.isValid());
    EXPECT_EQ(Cell(row.row(), 1), QStringLiteral("9"));
    EXPECT_EQ(form->StatusBar->PanelText(6), QStringLiteral("Saved page.php"));

    // A save that breaks off between the copy and the rename names the copy;
    // the next one removes it and says so.
    Serve({"--drop-on=RNFR:1"});
    messages.clear();
    document->Editor->SetSelTextExternal(QStringLiteral("more "));
    EXPECT_FALSE(document->DoSaveFile());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("The new text is whole in .page.php.upload."))) << messages[0].toStdString();
    EXPECT_EQ(ReadFile(root.filePath("page.php")), "mine old\n");
    // With the options cleared, the next save succeeds, shows no message, removes the leftover
    // copy and reports the removal only in status panel 6.
    Serve({});
    messages.clear();
    ASSERT_TRUE(document->DoSaveFile()) << messages.join('\n').toStdString();
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    EXPECT_EQ(ReadFile(root.filePath("page.php")), "mine more old\n");
    EXPECT_FALSE(QFile::exists(root.filePath(".page.php.upload")));
    EXPECT_EQ(form->StatusBar->PanelText(6),
              QStringLiteral("Saved page.php; removed .page.php.upload, left on the server by an earlier upload that "
                             "broke off"));
}

// What the screen shows of a part of a widget (the window's painted pixels),
// and the same part painted afresh from what the widget holds now.
QImage OnScreen(const QWidget &widget, const QRect &rect)
{
    // Maps the rectangle to window coordinates and grabs those pixels from the screen, converted
    // to RGB32 so they compare equal to a fresh paint.
    const QWidget &window = *widget.window();
    const QPoint at = widget.mapTo(&window, rect.topLeft());
    return QGuiApplication::primaryScreen()
        ->grabWindow(window.winId(), at.x(), at.y(), rect.width(), rect.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

QImage PaintedAfresh(QWidget &widget, const QRect &rect)
{
    // QWidget::grab paints the widget now from its current state, which gives the reference that
    // the screen is waited on to match.
    return widget.grab(rect).toImage().convertToFormat(QImage::Format_RGB32);
}

TEST_F(FtpExplorerTest, AfterTheFirstSaveTheRowShowsTheNewSizeAndDate)
{
    Put("page.php", "<?php\n");
    Put("other.php", "<?php\n");
    {
        // The modification time is set into the past so that saving visibly changes the date cell;
        // the listing then shows that old date at 00:00.
        QFile file(root.filePath("page.php"));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime(QDate(2020, 1, 2), QTime(3, 4), Qt::UTC),
                                     QFileDevice::FileModificationTime));
    }
    // Both windows are shown so the list is really painted on the offscreen screen.
    form->show();
    explorer->show();
    Connect();
    TEditorForm *document = Open(QStringLiteral("page.php"));
    ASSERT_NE(document, nullptr) << frame->LogLines().join('\n').toStdString();
    // The selection moves to the other row, so the saved row's pixels differ only by their size
    // and date, not by a highlight.
    frame->SelectByName({QStringLiteral("other.php")}); // the row saved is painted as any other
    QTreeView &view = *frame->RemoteView;
    const QModelIndex row = frame->FindItem(QStringLiteral("page.php"));
    ASSERT_TRUE(row.isValid());
    EXPECT_EQ(Cell(row.row(), 1), QStringLiteral("6"));
    EXPECT_EQ(Cell(row.row(), 2), QStringLiteral("2020-01-02 00:00")); // the server gives the day of an old file
    // The size and date cells as the screen shows them.
    const QRect cells = view.visualRect(row.siblingAtColumn(1)).united(view.visualRect(row.siblingAtColumn(2)));
    ASSERT_FALSE(cells.isEmpty());
    // Waits up to thirty seconds until the screen shows what a fresh paint would, that is, until
    // pending repaints have landed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return OnScreen(*view.viewport(), cells) == PaintedAfresh(*view.viewport(), cells); },
                                30000))
        << "the list is not on the screen";
    const QImage before = OnScreen(*view.viewport(), cells);

    document->Editor->SetCaretXY(BufferCoord(1, 1));
    document->Editor->SetSelTextExternal(QStringLiteral("// saved\n"));
    ASSERT_TRUE(document->DoSaveFile()) << messages.join('\n').toStdString();
    ASSERT_EQ(ReadFile(root.filePath("page.php")), "// saved\n<?php\n");
    // The expected date is read from the file's own time in UTC and in the list's format, because
    // the server lists times in UTC.
    const QString today = QFileInfo(root.filePath("page.php")).lastModified().toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    // "// saved\n" is 9 bytes and "<?php\n" is 6, so the row must show 15.
    EXPECT_EQ(Cell(row.row(), 1), QStringLiteral("15"));
    EXPECT_EQ(Cell(row.row(), 2), today);
    // The model alone is not enough: the screen must catch up with it and differ from before,
    // which shows the row was repainted after its cells changed.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return OnScreen(*view.viewport(), cells) == PaintedAfresh(*view.viewport(), cells); }, 30000))
        << "the screen still shows the old size and date";
    EXPECT_NE(OnScreen(*view.viewport(), cells), before);
    // Still two items, because the saved file's row is updated rather than added again.
    EXPECT_EQ(explorer->StatusPanels[0]->text(), QStringLiteral("2 Items"));
}

TEST_F(FtpExplorerTest, TheAccountListFollowsTheStore)
{
    form->show();
    explorer->show();
    ASSERT_GE(explorer->AccountBox->findData(kAccount), 1);

    // Added elsewhere: the list shows it when it opens.
    const QUuid added = QUuid::fromString(QStringLiteral("{11111111-2222-3333-4444-555555555555}"));
    TAccountRecord record;
    record.Name = QStringLiteral("Added since");
    record.Host = QStringLiteral("127.0.0.1");
    // Written straight to the store, without telling the explorer; opening the popup is what makes
    // the list read the store again.
    WriteAccount(*AccountsIni, added, record);
    explorer->AccountBox->showPopup();
    explorer->AccountBox->hidePopup();
    EXPECT_GE(explorer->AccountBox->findText(QStringLiteral("Added since")), 1);

    // Deleted while the list still showed it: choosing it says so, tries no
    // connection and takes it off the list.
    const int index = explorer->AccountBox->findData(added);
    // Removed from the store while the box still shows it; emitting activated then acts as the
    // user choosing that stale entry.
    DeleteStoreRecord(*AccountsIni, added);
    messages.clear();
    emit explorer->AccountBox->activated(index);
    EXPECT_EQ(messages, QStringList{TFtpBrowserFrame::MissingAccountMessage(added)});
    // Named as the list showed it, not by its inner number.
    EXPECT_TRUE(messages.value(0).contains(QStringLiteral("\"Added since\" (127.0.0.1)"))) << messages.value(0).toStdString();
    EXPECT_EQ(explorer->AccountBox->findData(added), -1);
    EXPECT_TRUE(explorer->ActiveSession().isNull());
    EXPECT_FALSE(explorer->acConnectFTP->isEnabled());
    // No connection was tried, since an attempt without a host would have logged that error.
    EXPECT_FALSE(frame->LogLines().join('\n').contains(QStringLiteral("No host name given")));

    // The accounts dialog changes the list however it was closed.
    explorer->OnEditAccounts = [&] {
        record.Name = QStringLiteral("Made in the dialog");
        WriteAccount(*AccountsIni, added, record);
        return false;
    };
    explorer->ExecSessionManager();
    EXPECT_GE(explorer->AccountBox->findText(QStringLiteral("Made in the dialog")), 1);
}

TEST_F(FtpExplorerTest, SaveAsAsksBeforeOverwritingAndRefusesBadNames)
{
    Put("index.php", "old content\n");
    Connect();
    form->NewDocument();
    // A new document is local, and it must stay local after the refused Save As.
    TEditorForm *document = form->GetActiveFrame();
    ASSERT_NE(document, nullptr);
    document->Editor->SetSelTextExternal(QStringLiteral("<?php echo 'new'; ?>\n"));

    // Save style makes ExecSaveAsRemote upload the active document under the name in FileNameEdit.
    explorer->SetDialogStyle(fdsSave);
    explorer->FileNameEdit->setText(QStringLiteral("index.php"));
    questionAnswer = mrNo;
    EXPECT_FALSE(explorer->ExecSaveAsRemote());
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_EQ(messages.back(),
              QStringLiteral("A file named index.php already exists.\r\nDo you wish to overwrite it?"));
    EXPECT_EQ(kinds.back(), TMessageKind::mkQuestionDefaultNo);
    EXPECT_EQ(ReadFile(root.filePath("index.php")), QByteArray("old content\n"));
    EXPECT_TRUE(document->IsLocalFile());

    // A path separator, a CRLF that would add a second FTP command, "..", and an empty name; each
    // is refused with the same text, which for the empty name starts with a space.
    for (const QString &bad :
         {QStringLiteral("a/b.php"), QStringLiteral("x.php\r\nDELE index.php"), QStringLiteral(".."), QString()}) {
        explorer->FileNameEdit->setText(bad);
        EXPECT_FALSE(explorer->ExecSaveAsRemote());
        EXPECT_EQ(messages.back(), QStringLiteral("%1 is not a valid filename").arg(bad));
    }
    EXPECT_EQ(ReadFile(root.filePath("index.php")), QByteArray("old content\n"));

    explorer->FileNameEdit->setText(QStringLiteral("index.php"));
    questionAnswer = mrYes;
    QByteArray expected;
    // The bytes the document would save locally are exactly what the upload must leave on the
    // server.
    ASSERT_TRUE(document->SaveToBytes(expected));
    ASSERT_TRUE(expected.startsWith("<?php echo 'new'; ?>")) << expected.toHex().toStdString();
    ASSERT_TRUE(explorer->ExecSaveAsRemote()) << frame->LogLines().join('\n').toStdString();
    EXPECT_EQ(ReadFile(root.filePath("index.php")), expected);
    EXPECT_EQ(document->RemoteFile(), QStringLiteral("/index.php"));
    EXPECT_EQ(document->Session(), kAccount);
    EXPECT_FALSE(document->Editor->Modified());
    // No temporary upload name is left on the server.
    EXPECT_EQ(QDir(root.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("index.php")});

    // A new name needs no question.
    const int questions = messages.size();
    explorer->FileNameEdit->setText(QStringLiteral("fresh.php"));
    EXPECT_TRUE(explorer->ExecSaveAsRemote());
    EXPECT_EQ(messages.size(), questions);
    EXPECT_TRUE(QFileInfo::exists(root.filePath("fresh.php")));
}

// An account renamed and then deleted while a document of it is open: every
// command that would use it (the document's save, the timed save, a reload,
// Save As To FTP through the connection still open or made anew, Open From
// FTP) refuses, says so by the account's last name, and leaves the server
// and the document as they were.
TEST_F(FtpExplorerTest, AnAccountRenamedThenDeletedIsUsedByNoCommandAndNamedAsLastGiven)
{
    Put("page.php", "<?php\n");
    Put("other.php", "<?php // other\n");
    Connect();
    TEditorForm *document = Open(QStringLiteral("page.php"));
    ASSERT_NE(document, nullptr) << frame->LogLines().join('\n').toStdString();
    document->Editor->SetSelTextExternal(QStringLiteral("edited "));
    const QString text = document->Editor->Text();
    // Renamed, then deleted, as the accounts dialog does.
    TAccountRecord account = ReadAccount(*AccountsIni, kAccount);
    account.Name = QStringLiteral("Renamed site");
    WriteAccount(*AccountsIni, kAccount, account);
    DeleteAccountRecord(*AccountsIni, nullptr, kAccount);
    explorer->AccountsChanged();
    // The connection made with it is shown under that name too.
    EXPECT_EQ(explorer->AccountBox->currentText(), QStringLiteral("\"Renamed site\" (127.0.0.1), deleted"));

    // Each way of reaching the server, its command and whether its answer comes back as a returned
    // note rather than a message box.
    struct Row {
        const char *Way;
        std::function<bool()> Command; // true when it did what it was asked
        bool Unasked = false;           // what it says is its note, not a message
    };
    QString note;
    const auto saveAs = [this] {
        explorer->SetDialogStyle(fdsSave);
        explorer->FileNameEdit->setText(QStringLiteral("new.php"));
        return explorer->ExecSaveAsRemote();
    };
    const Row rows[] = {
        {"Save", [&] { return document->DoSaveFile(); }},
        {"timed save",
         [&] {
             // SaveUnasked returns a note instead of showing a box; an empty note means it saved.
             note = document->SaveUnasked();
             return note.isEmpty();
         },
         true},
        {"reload", [&] { return document->DoDownloadFile(); }},
        {"Save As To FTP", [&] {
             // Each Save As activates the document first, so the command acts on this document and
             // not on another window.
             TMdiTabControl::ActivateForm(document);
             return saveAs();
         }},
        {"Save As To FTP after the server dropped the connection", [&] {
             // The server drops the session, so Save As must make a new connection; questionAnswer
             // is Yes, so only the missing account can stop it.
             EXPECT_TRUE(server->DropConnections());
             TMdiTabControl::ActivateForm(document);
             return saveAs();
         }},
        {"Open From FTP", [&] {
             const int before = form->DocumentWindows().size();
             frame->SelectByName({QStringLiteral("other.php")});
             explorer->ExecOpenRemote();
             return form->DocumentWindows().size() != before;
         }},
    };
    // Every question is answered Yes, so each refusal below comes from the deleted account and not
    // from a No.
    questionAnswer = mrYes; // a reload or a reconnect is asked for
    for (const Row &row : rows) {
        SCOPED_TRACE(row.Way);
        messages.clear();
        note.clear();
        // Each command must fail, name the account by its last name only, and leave the server's
        // two files, the single document, its text, its modified state and its session as they
        // were.
        EXPECT_FALSE(row.Command());
        const QString said = row.Unasked ? note : messages.join(u'\n');
        EXPECT_TRUE(said.contains(QStringLiteral("\"Renamed site\" (127.0.0.1) no longer exists"))) << said.toStdString();
        EXPECT_FALSE(said.contains(QStringLiteral("\"Loopback\""))) << said.toStdString();
        EXPECT_EQ(QDir(root.path()).entryList(QDir::Files | QDir::Hidden),
                  (QStringList{QStringLiteral("other.php"), QStringLiteral("page.php")}));
        EXPECT_EQ(ReadFile(root.filePath("page.php")), QByteArray("<?php\n"));
        EXPECT_EQ(form->DocumentWindows().size(), 1);
        EXPECT_EQ(document->Editor->Text(), text);
        EXPECT_TRUE(document->Editor->Modified());
        EXPECT_EQ(document->Session(), kAccount);
        // The trailing "*" in the caption marks the document as still modified.
        EXPECT_EQ(document->Caption(), QStringLiteral("{127.0.0.1}/page.php*"));
    }
}

TEST_F(FtpExplorerTest, NewFolderRenameDeleteAndPermissions)
{
    Put("data.php", "d");
    Put("a.php", "a");
    Put("old.txt", "o");
    // The modes are set on disk so the server's listing carries them; a.php gets a special bit
    // that the CHMOD must keep.
    ASSERT_EQ(chmod(QFile::encodeName(root.filePath("data.php")).constData(), 0644), 0);
    ASSERT_EQ(chmod(QFile::encodeName(root.filePath("a.php")).constData(), 04755), 0);
    Connect();

    // A name with a slash is refused before any command is sent, and the refusal appears only in
    // the log.
    directoryName = QStringLiteral("bad/name");
    explorer->acMKD->trigger();
    EXPECT_TRUE(frame->LogLines().contains(QStringLiteral("EXCEPTION:> bad/name is not a valid directory name")));
    directoryName = QStringLiteral("newdir");
    explorer->acMKD->trigger();
    EXPECT_TRUE(QFileInfo(root.filePath("newdir")).isDir());
    EXPECT_TRUE(frame->FindItem(QStringLiteral("newdir")).isValid());

    // Rename in place: the edited caption is the new name.
    QAbstractItemModel &list = *frame->RemoteView->model();
    // Editing the name cell renames the file; the row must show the new name before the server has
    // answered.
    EXPECT_TRUE(list.setData(frame->FindItem(QStringLiteral("old.txt")), QStringLiteral("new.txt")));
    EXPECT_TRUE(frame->FindItem(QStringLiteral("new.txt")).isValid()) << "the row shows the new name at once";
    // The disk is checked only after pending events have run.
    QCoreApplication::processEvents();
    EXPECT_TRUE(QFileInfo::exists(root.filePath("new.txt")));
    EXPECT_FALSE(QFileInfo::exists(root.filePath("old.txt")));
    const QModelIndex renamed = frame->FindItem(QStringLiteral("new.txt"));
    ASSERT_TRUE(renamed.isValid());
    // A name that would add a command is refused and the caption kept.
    EXPECT_FALSE(list.setData(renamed, QStringLiteral("x\r\nDELE a.php")));
    EXPECT_TRUE(QFileInfo::exists(root.filePath("new.txt")));
    EXPECT_EQ(frame->FindItem(QStringLiteral("new.txt")).data().toString(), QStringLiteral("new.txt"));
    EXPECT_TRUE(frame->LogLines().join('\n').contains(QStringLiteral("DELE a.php is not a valid filename")));

    // The mode of exactly "a.php" (not of "data.php", whose line also holds
    // the name), special bits kept.
    frame->SelectByName({QStringLiteral("a.php")});
    explorer->acCHMOD->trigger();
    ASSERT_EQ(askedModes.size(), 1u);
    // The mode offered is the one from the a.php row alone, special bit included, even though
    // data.php's line also contains "a.php".
    EXPECT_EQ(askedModes[0], 04755);
    struct stat info {
    };
    ASSERT_EQ(stat(QFile::encodeName(root.filePath("a.php")).constData(), &info), 0);
    // OnAskMode added 020, so 04755 becomes 04775 on disk; the 07777 mask keeps only the
    // permission and special bits.
    EXPECT_EQ(info.st_mode & 07777, 04775u);

    // Delete asks with the names; No keeps everything.
    frame->SelectByName({QStringLiteral("new.txt"), QStringLiteral("newdir")});
    questionAnswer = mrNo;
    explorer->acDelete->trigger();
    // The question names the count and lists each name on its own line, with No as the default.
    EXPECT_TRUE(
        messages.back().startsWith(QStringLiteral("Do you really want to delete the selected 2 files/directories ?")));
    EXPECT_TRUE(messages.back().contains(QStringLiteral("\nnew.txt")));
    EXPECT_EQ(kinds.back(), TMessageKind::mkQuestionDefaultNo);
    EXPECT_TRUE(QFileInfo::exists(root.filePath("new.txt")));
    questionAnswer = mrYes;
    explorer->acDelete->trigger();
    EXPECT_FALSE(QFileInfo::exists(root.filePath("new.txt")));
    EXPECT_FALSE(QFileInfo::exists(root.filePath("newdir")));
    // Only data.php and a.php remain, so two items.
    EXPECT_EQ(frame->ItemCount(), 2);
}

TEST_F(FtpExplorerTest, ProgressWindowDuringATransferAndCancel)
{
    // 48 MiB keeps the transfer running long enough for the one-millisecond timer to see the
    // progress move.
    Put("big.bin", QByteArray(48 << 20, 'b'));
    Connect();
    // While the download runs, the user-interface thread goes on: a timer
    // finds the progress window moving and presses Cancel.
    bool sawProgress = false;
    QString text;
    QTimer poll;
    // The timer fires during Open, which shows that the UI thread's event loop keeps running while
    // the transfer goes on. It clicks Cancel once the bar has moved past zero.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        TTransferProgressForm *progress = TTransferProgressForm::Current();
        if (progress && progress->isVisible() && progress->ProgressBar->value() > 0) {
            sawProgress = true;
            text = progress->Text();
            EXPECT_TRUE(progress->isModal());
            progress->CancelButton->click();
            poll.stop();
        }
    });
    poll.start(1);
    // A cancelled download opens no document, leaves no download folder and ends the session,
    // which is why the account box is enabled again.
    EXPECT_EQ(Open(QStringLiteral("big.bin")), nullptr);
    poll.stop();
    EXPECT_TRUE(sawProgress);
    EXPECT_EQ(text, QStringLiteral("Downloading /big.bin"));
    EXPECT_EQ(TTransferProgressForm::Current(), nullptr);
    EXPECT_TRUE(form->DocumentWindows().isEmpty());
    EXPECT_EQ(DownloadFolders(), downloadFoldersBefore);
    EXPECT_FALSE(frame->Connected()); // a cancelled transfer leaves the session unusable: closed
    EXPECT_TRUE(explorer->AccountBox->isEnabled());
}

TEST_F(FtpExplorerTest, ServerKilledMidTransferOpensNothingAndLosesNothing)
{
    Put("big.bin", QByteArray(48 << 20, 'k'));
    Put("page.php", "<?php\n");
    Connect();
    TEditorForm *document = Open(QStringLiteral("page.php"));
    ASSERT_NE(document, nullptr);

    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        TTransferProgressForm *progress = TTransferProgressForm::Current();
        // The server is killed once bytes are flowing, so the transfer fails part way rather than
        // at the start.
        if (progress && progress->ProgressBar->value() > 0) {
            server->Kill();
            poll.stop();
        }
    });
    poll.start(1);
    EXPECT_EQ(Open(QStringLiteral("big.bin")), nullptr);
    poll.stop();
    EXPECT_EQ(form->DocumentWindows().size(), 1);
    EXPECT_EQ(DownloadFolders(), downloadFoldersBefore);
    bool logged = false;
    // Any exception line will do, since where the read fails depends on timing.
    for (const QString &line : frame->LogLines())
        logged = logged || line.startsWith(QStringLiteral("EXCEPTION:> "));
    EXPECT_TRUE(logged);
    EXPECT_FALSE(frame->Connected());

    // Saving the open document now fails with a message and keeps it modified;
    // the file on the (dead) server's disk is untouched.
    document->Editor->SetSelTextExternal(QStringLiteral("// edit\n"));
    // The save has to fail with at least one message, keep the document modified and leave the
    // server's file as it was.
    const int before = messages.size();
    EXPECT_FALSE(document->DoSaveFile());
    EXPECT_GT(messages.size(), before);
    EXPECT_TRUE(document->Editor->Modified());
    EXPECT_EQ(ReadFile(root.filePath("page.php")), QByteArray("<?php\n"));

    // The explorer asks before reconnecting; No leaves it disconnected.
    questionAnswer = mrNo;
    explorer->acRefresh->setEnabled(true);
    frame->Refresh();
    // Refresh on a closed connection asks to reconnect; with No the frame stays disconnected.
    EXPECT_EQ(messages.back(), QStringLiteral("Connection closed.\r\nDo you want to reconnect ?"));
    EXPECT_FALSE(frame->Connected());
}

TEST_F(FtpExplorerTest, OpenFromFtpAsAModalDialog)
{
    Put("modal.php", "<?php // modal\n");
    Connect();
    bool sawDialog = false;
    // A zero-delay timer runs inside the modal loop that acOpenRemote starts. It checks the
    // dialog, the bottom panel and the read-only name field, then opens the file with the action
    // button.
    QTimer::singleShot(0, [&] {
        QDialog *dialog = explorer->ModalDialog();
        sawDialog =
            dialog && dialog->isVisible() && explorer->BottomPanel->isVisible() && explorer->FileNameEdit->isReadOnly();
        frame->SelectByName({QStringLiteral("modal.php")});
        EXPECT_EQ(explorer->FileNameEdit->text(), QStringLiteral("modal.php"));
        explorer->ActionButton->click();
    });
    // trigger returns only once the dialog has closed, so the checks below see its outcome.
    form->acOpenRemote->trigger();
    EXPECT_TRUE(sawDialog);
    EXPECT_EQ(explorer->ModalDialog(), nullptr);
    ASSERT_EQ(form->DocumentWindows().size(), 1);
    EXPECT_EQ(form->DocumentWindows().front()->RemoteFile(), QStringLiteral("/modal.php"));
    // After the dialog closes the connection is still open and the bottom panel is hidden again.
    EXPECT_TRUE(frame->Connected()); // the connection outlives the dialog
    EXPECT_FALSE(explorer->BottomPanel->isVisible());
}

TEST_F(FtpExplorerTest, OpenFromFtpShowsWholeNamesListedWhileTheExplorerWasHidden)
{
    // Listed in the tool window's font while hidden, shown in the dialog's.
    const QString longName = QStringLiteral("a-rather-long-file-name-that-sets-the-width-of-its-column.php");
    Put(longName, "<?php\n");
    Put("b.php", "<?php\n");
    Connect();
    // The list is filled while the explorer is hidden, in the tool window's font; the dialog then
    // shows it in another font.
    ASSERT_FALSE(frame->RemoteView->isVisible());
    const QFont listedIn = frame->RemoteView->font();
    bool shown = false;
    QTimer::singleShot(0, [&] {
        QTreeView &view = *frame->RemoteView;
        shown = view.isVisible();
        const int row = frame->FindItem(longName).row();
        ASSERT_GE(row, 0);
        // The name column must fit the icon plus the long name as measured in the font now in use,
        // and the view's own size hint for that cell.
        EXPECT_NE(view.font(), listedIn) << "the dialog shows the list in the same font as the tool window";
        const int iconWidth = view.style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, &view);
        const int textWidth = view.fontMetrics().horizontalAdvance(longName);
        EXPECT_GE(view.header()->sectionSize(0), iconWidth + textWidth);
        EXPECT_GE(view.header()->sectionSize(0), view.sizeHintForIndex(view.model()->index(row, 0)).width());
        explorer->CloseButton->click();
    });
    form->acOpenRemote->trigger();
    EXPECT_TRUE(shown);
    EXPECT_EQ(explorer->ModalDialog(), nullptr);
}

TEST_F(FtpExplorerTest, TheExplorerKeepsNoKeepAliveRunning)
{
    Put("page.php", "<?php\n");
    Connect();
    // The explorer keeps no keep-alive running, not even after a transfer; a TFtpBrowserFrame of
    // its own starts one as soon as it connects.
    EXPECT_FALSE(frame->KeepAlive().Active());
    ASSERT_NE(Open(QStringLiteral("page.php")), nullptr);
    EXPECT_FALSE(frame->KeepAlive().Active()); // not even after a transfer
    // A frame elsewhere (the project explorer's remote view) keeps it.
    TFtpBrowserFrame other;
    TFtpClient &client = other.Worker().Client();
    client.Host = "127.0.0.1";
    client.Port = server->Port();
    client.Username = "site";
    client.Password = kPassword;
    ASSERT_TRUE(other.Connect(QStringLiteral("/")));
    EXPECT_TRUE(other.KeepAlive().Active());
}

TEST_F(FtpExplorerTest, AFilterTheServerCannotApplyIsAppliedHere)
{
    Put("a.php", "a");
    Put("b.txt", "b");
    Put("c.php", "c");
    Connect();
    EXPECT_EQ(frame->ItemCount(), 3);
    // The server answers "LIST *.php" with 550.
    explorer->FilterEdit->setText(QStringLiteral("*.php"));
    explorer->GetDirectoryContent();
    EXPECT_EQ(ListedNames(), (QStringList{QStringLiteral("a.php"), QStringLiteral("c.php")}));
    EXPECT_EQ(explorer->StatusPanels[0]->text(), QStringLiteral("2 Items"));
    EXPECT_TRUE(Logged(QStringLiteral("EXCEPTION:> 550"))) << frame->LogLines().join('\n').toStdString();
    // A mask that matches nothing shows an empty list, not the old one.
    explorer->FilterEdit->setText(QStringLiteral("*.none"));
    explorer->GetDirectoryContent();
    EXPECT_TRUE(ListedNames().isEmpty());
    EXPECT_TRUE(frame->Connected());
    explorer->FilterEdit->clear();
    explorer->GetDirectoryContent();
    EXPECT_EQ(frame->ItemCount(), 3);
}

TEST_F(FtpExplorerTest, RefreshAfterTheServerDroppedTheConnectionAsksAndReconnects)
{
    Put("page.php", "<?php\n");
    Connect();
    // Dropping the session and then adding a file checks that Yes on the reconnect question both
    // reconnects and lists the folder afresh.
    ASSERT_TRUE(server->DropConnections());
    Put("new.php", "<?php\n");
    questionAnswer = mrYes;
    explorer->acRefresh->trigger();
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_EQ(messages.back(), QStringLiteral("Connection closed.\r\nDo you want to reconnect ?"));
    EXPECT_TRUE(frame->Connected()) << frame->LogLines().join('\n').toStdString();
    EXPECT_TRUE(explorer->acRefresh->isEnabled());
    EXPECT_EQ(ListedNames(), (QStringList{QStringLiteral("new.php"), QStringLiteral("page.php")}));
}

TEST_F(FtpExplorerTest, ADownloadShorterThanTheFileOpensNothing)
{
    Put("page.php", QByteArray(200000, 'p'));
    // With --short the download comes back short, as the log line shows with 100000 of 200000
    // bytes. The size check rejects it, so nothing opens and no download folder is left.
    Serve({"--short"});
    Connect();
    EXPECT_EQ(Open(QStringLiteral("page.php")), nullptr);
    EXPECT_TRUE(form->DocumentWindows().isEmpty());
    EXPECT_EQ(DownloadFolders(), downloadFoldersBefore);
    EXPECT_TRUE(Logged(QStringLiteral("EXCEPTION:> page.php: the server sent 100000 of the file's 200000 bytes")))
        << frame->LogLines().join('\n').toStdString();
}

TEST_F(FtpExplorerTest, SavingWhereTheServerAllowsNoNewFileAsksBeforeWritingInPlace)
{
    Put("page.php", "<?php // old\n");
    // With this option the server refuses new files, so an upload under a new name fails and the
    // save must ask before writing over the file in place.
    Serve({"--no-new-files"});
    Connect();
    TEditorForm *document = Open(QStringLiteral("page.php"));
    ASSERT_NE(document, nullptr);
    document->Editor->SetCaretXY(BufferCoord(1, 1));
    document->Editor->SetSelTextExternal(QStringLiteral("// new\n"));
    const QString question = DirectWriteQuestion(QStringLiteral("page.php"));

    questionAnswer = mrNo;
    EXPECT_FALSE(document->DoSaveFile());
    EXPECT_TRUE(messages.contains(question));
    // The question's default is No, so pressing Enter never overwrites in place.
    EXPECT_EQ(KindOf(question), TMessageKind::mkQuestionDefaultNo) << "Enter must not write in place";
    EXPECT_TRUE(document->Editor->Modified());
    EXPECT_EQ(ReadFile(root.filePath("page.php")), QByteArray("<?php // old\n"));

    // The timed save asks nothing: it leaves such a file alone.
    SettingsIni->WriteBool(QStringLiteral("Backup"), QStringLiteral("DisableAutoSaveFTP"), false);
    questionAnswer = mrYes;
    messages.clear();
    kinds.clear();
    form->DoScheduledBackup();
    EXPECT_FALSE(messages.contains(question));
    EXPECT_TRUE(document->Editor->Modified());
    EXPECT_EQ(ReadFile(root.filePath("page.php")), QByteArray("<?php // old\n"));

    messages.clear();
    kinds.clear();
    // With Yes the file is written in place, and since no upload copy was made, page.php stays the
    // only file.
    ASSERT_TRUE(document->DoSaveFile()) << messages.join('\n').toStdString();
    EXPECT_TRUE(messages.contains(question));
    EXPECT_EQ(ReadFile(root.filePath("page.php")), QByteArray("// new\n<?php // old\n"));
    EXPECT_EQ(QDir(root.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("page.php")});
}

TEST_F(FtpExplorerTest, TheListShowsEachColumnOfAnEntry)
{
    Put("x.zzq", "abc");
    Put("plain", "");
    Put("sub/inner.txt", "i");
    Connect();
    // The folder comes first, then the files by name.
    ASSERT_EQ(ListedNames(), (QStringList{QStringLiteral("sub"), QStringLiteral("plain"), QStringLiteral("x.zzq")}));
    struct Row {
        int Index;
        const char *Size;
        const char *Type;
        QString Date;
    };
    // The server lists times in UTC.
    const auto dateOf = [this](const char *name) {
        return QFileInfo(root.filePath(name)).lastModified().toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    };
    // A folder shows no size and the type "Folder"; a file without an extension is "Unknown File";
    // otherwise the type is the extension in upper case followed by " File".
    const Row rows[] = {
        {0, "", "Folder", dateOf("sub")},
        {1, "0", "Unknown File", dateOf("plain")},
        {2, "3", "ZZQ File", dateOf("x.zzq")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(Cell(row.Index, 0).toStdString());
        EXPECT_EQ(Cell(row.Index, 1), QString::fromLatin1(row.Size));
        EXPECT_EQ(Cell(row.Index, 2), row.Date);
        // Only the length of column 3 is checked, nine characters, since its content depends on
        // the modes on disk.
        EXPECT_EQ(Cell(row.Index, 3).size(), 9);
        EXPECT_EQ(Cell(row.Index, 4), QString::fromLatin1(row.Type));
        const QModelIndex name = frame->RemoteView->model()->index(row.Index, 0);
        EXPECT_FALSE(qvariant_cast<QIcon>(name.data(Qt::DecorationRole)).isNull());
    }
    // Sorting by size (the first click sorts descending): files by size, the folder last.
    frame->RemoteView->header()->sectionClicked(1);
    EXPECT_EQ(ListedNames(), (QStringList{QStringLiteral("x.zzq"), QStringLiteral("plain"), QStringLiteral("sub")}));
}

} // namespace

TEST_F(FtpExplorerTest, AListedAgainKeepsTheOrderChosenByAColumn)
{
    // Sizes, dates and names each give another order; folders stay first
    // when ascending and last when descending.
    Put("a.txt", QByteArray(10, 'a'));
    Put("C.css", QByteArray(20, 'c'));
    Put("b.php", QByteArray(30, 'b'));
    Put("sub/inner.txt", "i");
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The ages are set against the size order, so sorting by date gives an order of its own: b.php
    // is oldest and a.txt newest.
    for (const auto &[name, daysAgo] : {std::pair{"b.php", 30}, {"C.css", 20}, {"a.txt", 10}}) {
        QFile file(root.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(now.addDays(-daysAgo), QFileDevice::FileModificationTime));
    }
    Connect();
    // Names sort without regard to case, so "C.css" comes after "b.php".
    const QStringList byName{"sub", "a.txt", "b.php", "C.css"};
    ASSERT_EQ(ListedNames(), byName);

    const auto reversed = [](QStringList names) {
        std::reverse(names.begin(), names.end());
        return names;
    };
    const QStringList bySize{"sub", "a.txt", "C.css", "b.php"};
    const QStringList byDate{"sub", "b.php", "C.css", "a.txt"};
    // Each click turns the order round; the first one sorts descending.
    const struct {
        int Column;
        QStringList Expected;
    } clicks[] = {
        {0, reversed(byName)}, {0, byName}, {1, reversed(bySize)}, {1, bySize}, {2, reversed(byDate)}, {2, byDate},
    };
    for (const auto &click : clicks) {
        SCOPED_TRACE(click.Column);
        // Each sort must survive a new listing, with both the rows and the header's indicator
        // kept.
        frame->RemoteView->header()->sectionClicked(click.Column);
        EXPECT_EQ(ListedNames(), click.Expected);
        frame->Refresh();
        EXPECT_EQ(ListedNames(), click.Expected) << "listed again";
        EXPECT_EQ(frame->RemoteView->header()->sortIndicatorSection(), click.Column);
    }
}

TEST_F(FtpExplorerTest, ALongListingIsSortedAndItsColumnsFitTheWidestTexts)
{
    // More rows than come over in one piece; the widest name, size and type
    // all sort after the first thousand rows.
    for (int i = 0; i < 2500; ++i)
        Put(QStringLiteral("a%1.php").arg(i, 4, 10, QLatin1Char('0')), "x");
    // Both names start with "z", so the widest name, size and type all sort after the first
    // thousand rows, yet the columns must still fit them.
    const QString wideName = QStringLiteral("z-a-name-far-wider-than-all-the-others-in-this-folder.php");
    Put(wideName, "x");
    const QString wideType = QStringLiteral("zz.zzqwertyuiop");
    Put(wideType, QByteArray(1234567, 'x'));
    // Compares in upper case, which is the order the list keeps names in.
    const auto upperLess = [](const QString &a, const QString &b) { return a.toUpper() < b.toUpper(); };
    // The rows show as they come, in order each time; the rows shown stay
    // in view (and keep their selection) as more come.
    std::vector<int> shown;
    bool inOrder = true;
    int resets = 0;
    QString selected;
    // Called on every model signal. It records the row count, checks the rows are sorted each
    // time, and on the first call selects the last row so the test can check the selection
    // survives later batches.
    const auto look = [&] {
        shown.push_back(frame->RemoteView->model()->rowCount());
        const QStringList names = ListedNames();
        inOrder = inOrder && std::is_sorted(names.begin(), names.end(), upperLess);
        if (shown.size() == 1) {
            selected = names.back();
            frame->SelectByName({selected});
        }
    };
    QAbstractItemModel &list = *frame->RemoteView->model();
    // The watchers hold references to locals, so they are disconnected right after Connect and no
    // later signal can call look.
    const QMetaObject::Connection watches[] = {
        QObject::connect(&list, &QAbstractItemModel::modelReset, frame, [&] {
            ++resets;
            look();
        }),
        QObject::connect(&list, &QAbstractItemModel::layoutChanged, frame, look),
        QObject::connect(&list, &QAbstractItemModel::rowsInserted, frame, look),
    };
    Connect();
    for (const QMetaObject::Connection &watch : watches)
        QObject::disconnect(watch);
    ASSERT_EQ(frame->ItemCount(), 2502);
    ASSERT_GE(shown.size(), 2u);
    EXPECT_LT(shown.front(), 2502) << "the first rows are shown before the whole listing is in";
    EXPECT_EQ(shown.back(), 2502);
    EXPECT_TRUE(inOrder);
    // Exactly one reset means later batches were added to the rows already shown, not put in
    // again.
    EXPECT_EQ(resets, 1) << "the rows shown are not put in again";
    ASSERT_EQ(frame->Selection().size(), 1u);
    EXPECT_EQ(frame->Selection().front().Name, selected);
    // A stable sort of the shown names must leave them unchanged, so the final list is in
    // case-blind order.
    QStringList sorted = ListedNames();
    std::stable_sort(sorted.begin(), sorted.end(), upperLess);
    EXPECT_EQ(ListedNames(), sorted);
    const QModelIndex wide = frame->FindItem(wideName);
    const QModelIndex big = frame->FindItem(wideType);
    ASSERT_TRUE(wide.isValid() && big.isValid());
    QTreeView &view = *frame->RemoteView;
    // A column fits when its header section is at least as wide as the view's size hint for that
    // cell.
    const auto fits = [&view](const QModelIndex &item, int column) {
        const int needed = view.sizeHintForIndex(item.siblingAtColumn(column)).width();
        return view.header()->sectionSize(column) >= needed;
    };
    EXPECT_TRUE(fits(wide, 0));
    EXPECT_TRUE(fits(big, 1));
    // The type cell of the big file is the widest text in column 4.
    EXPECT_TRUE(fits(big, 4)); // "ZZQWERTYUIOP File"
}

} // namespace ftp_explorer_test

namespace ftp_explorer_test {

// The copy a download makes is the user's alone from its making on, whatever
// the umask would leave.
TEST_F(FtpExplorerTest, ADownloadCopyIsNeverReadableByOthers)
{
    Put("secret.php", "<?php $password = 'x';\n");
    Connect();
    std::vector<std::pair<QByteArray, mode_t>> made;
    // The watch records each new file the program creates and the permission bits it was created
    // with.
    SetNewFileWatch([&made](const QByteArray &path, mode_t bits) { made.emplace_back(path, bits); });
    // With umask 0 nothing masks the creation bits, so 0600 must come from the program itself; the
    // old umask is restored right after the open.
    const mode_t oldUmask = ::umask(0);
    TEditorForm *document = Open(QStringLiteral("secret.php"));
    ::umask(oldUmask);
    SetNewFileWatch(nullptr);
    ASSERT_NE(document, nullptr) << frame->LogLines().join('\n').toStdString();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_TRUE(made[0].first.endsWith("/secret.php")) << made[0].first.constData();
    // Exactly one file, the download copy, was made, with owner read and write only.
    EXPECT_EQ(made[0].second, 0600u);
}

} // namespace ftp_explorer_test
