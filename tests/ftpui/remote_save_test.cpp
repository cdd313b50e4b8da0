// Saving a remote document from the main window against a real FTP server on
// loopback: the timed save opens no window, takes no focus and says why it
// did not save; the status bar's "Saved" goes with its document; an account
// deleted since the document was opened is named.

#include "LoopbackSiteFixture.h"

#include "editor/CustomVeEdit.h"
#include "platform/IniFile.h"
#include "settings/MessageBoxes.h"
#include "shell/EditorForm.h"
#include "shell/EditorModule.h"
#include "shell/KeptTexts.h"
#include "shell/MainForm.h"
#include "shell/MdiTabControl.h"
#include "shell/Startup.h"
#include "shell/StatusBar.h"
#include "ftp/FtpTransfer.h"
#include "text/VeKeptText.h"
#include "workspace/AccountManager.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <map>

namespace remote_save_test {

namespace {

const QUuid kAccount = QUuid::fromString(QStringLiteral("{1A2B3C4D-5E6F-7081-92A3-B4C5D6E7F809}"));
const char kPassword[] = "Remote-Pass-5";

// Counts the windows shown and the focus changes while it lives.
class TWatch : public QObject
{
public:
    TWatch()
    {
        qApp->installEventFilter(this);
        m_focus = QObject::connect(qApp, &QApplication::focusChanged, [this] { ++FocusChanges; });
    }
    ~TWatch() override
    {
        qApp->removeEventFilter(this);
        QObject::disconnect(m_focus);
    }
    QStringList WindowsShown;
    int FocusChanges = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType() && static_cast<QWidget *>(watched)->isWindow())
            WindowsShown.append(QString::fromLatin1(watched->metaObject()->className()));
        return false;
    }

private:
    QMetaObject::Connection m_focus;
};

class RemoteSaveTest : public LoopbackSiteFixture
{
protected:
    RemoteSaveTest() : LoopbackSiteFixture(kAccount, QStringLiteral("Loopback site"), kPassword) {}

    // The remote file opened as the explorers open it: downloaded to a local
    // copy, with the file's stamp.
    TEditorForm *Open(const QString &name)
    {
        TFtpClient client;
        EXPECT_TRUE(LoadSession(client, kAccount, *AccountsIni, nullptr));
        QByteArray data;
        TRemoteStamp stamp;
        DownloadRemoteFile(client, u'/' + name, data, &stamp);
        const QString copy = copies.filePath(name);
        QDir().mkpath(QFileInfo(copy).path());
        QFile file(copy);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
        file.close();
        return form->LoadFile(copy, u'/' + name, kAccount, stamp);
    }

    static void Type(TEditorForm *document, const QString &text)
    {
        document->Editor->SetCaretXY(BufferCoord(1, 1));
        document->Editor->SetSelTextExternal(text);
    }

    QTemporaryDir copies;
};

} // namespace

// The timed save comes while the user types: the upload shows no window and
// takes no focus, so keys typed meanwhile reach the text (and stay unsaved);
// what stops it is said with its reason, in no box.
TEST_F(RemoteSaveTest, TheTimedSaveOpensNoWindowAndSaysWhyItDidNotSave)
{
    Put(QStringLiteral("page.php"), "<?php\n");
    TEditorForm *document = Open(QStringLiteral("page.php"));
    ASSERT_NE(document, nullptr) << messages.join(u'\n').toStdString();
    form->show();
    QApplication::setActiveWindow(form.get());
    document->Editor->setFocus();
    Type(document, QStringLiteral("saved "));
    QWidget *focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);

    {
        const TWatch watch;
        // Typed as soon as the upload waits for the server.
        QTimer::singleShot(0, focus, [focus] { QTest::keyClicks(focus, QStringLiteral("typed ")); });
        EXPECT_EQ(document->SaveUnasked(), QString());
        EXPECT_EQ(ReadFile(root.filePath(QStringLiteral("page.php"))), "saved <?php\n");
        EXPECT_TRUE(watch.WindowsShown.isEmpty()) << watch.WindowsShown.join(u' ').toStdString();
        EXPECT_EQ(watch.FocusChanges, 0);
        EXPECT_EQ(QApplication::focusWidget(), focus);
        EXPECT_TRUE(document->Editor->Text().contains(QStringLiteral("saved typed <?php"))) << "the keys reached the text";
        EXPECT_TRUE(document->Editor->Modified()) << "what was typed during the upload is not on the server";
    }

    // Failures: a change on the server since, and a server that is gone.
    Put(QStringLiteral("page.php"), "their change\n");
    const QString said = QStringLiteral("/page.php was not saved: ");
    for (const bool serverGone : {false, true}) {
        SCOPED_TRACE(serverGone ? "server gone" : "changed on the server");
        if (serverGone)
            server->Kill();
        const TWatch watch;
        messages.clear();
        const QString note = document->SaveUnasked();
        EXPECT_TRUE(note.startsWith(said)) << note.toStdString();
        if (serverGone)
            EXPECT_GT(note.size(), said.size() + 5) << note.toStdString();
        else
            EXPECT_TRUE(note.contains(QStringLiteral("it has changed on the server since it was opened or saved")))
                << note.toStdString();
        EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
        EXPECT_TRUE(watch.WindowsShown.isEmpty()) << watch.WindowsShown.join(u' ').toStdString();
        EXPECT_EQ(watch.FocusChanges, 0);
        EXPECT_EQ(ReadFile(root.filePath(QStringLiteral("page.php"))), "their change\n");
        EXPECT_TRUE(document->Editor->Modified());
    }
}

// "Saved name" is the remote document's news: it goes when another document
// becomes active, as a local document's does.
TEST_F(RemoteSaveTest, TheSavedMessageGoesWithItsDocument)
{
    Put(QStringLiteral("page.php"), "<?php\n");
    TEditorForm *other = form->NewDocument();
    TEditorForm *document = Open(QStringLiteral("page.php"));
    ASSERT_NE(document, nullptr) << messages.join(u'\n').toStdString();
    TMdiTabControl::ActivateForm(document);
    Type(document, QStringLiteral("x"));
    ASSERT_TRUE(document->DoSaveFile()) << messages.join(u'\n').toStdString();
    EXPECT_EQ(form->StatusBar->PanelText(6), QStringLiteral("Saved page.php"));
    TMdiTabControl::ActivateForm(other);
    EXPECT_EQ(form->StatusBar->PanelText(6), QString());
}

// The account of a remote document deleted since it was opened: the save
// names the account and what to do, asked or unasked.
TEST_F(RemoteSaveTest, ASaveToADeletedAccountNamesIt)
{
    Put(QStringLiteral("page.php"), "<?php\n");
    TEditorForm *document = Open(QStringLiteral("page.php"));
    ASSERT_NE(document, nullptr) << messages.join(u'\n').toStdString();
    Type(document, QStringLiteral("x"));
    ASSERT_TRUE(AccountsIni->EraseSection(kAccount.toString(QUuid::WithBraces).toUpper()));

    messages.clear();
    EXPECT_FALSE(document->DoSaveFile());
    ASSERT_EQ(messages.size(), 1);
    const QString expected = QStringLiteral("the FTP account \"Loopback site\" (127.0.0.1) no longer exists");
    EXPECT_TRUE(messages[0].contains(expected)) << messages[0].toStdString();
    EXPECT_FALSE(messages[0].contains(QStringLiteral("No host name"))) << messages[0].toStdString();
    const QString note = document->SaveUnasked();
    EXPECT_TRUE(note.contains(expected)) << note.toStdString();
    EXPECT_EQ(document->Caption(), QStringLiteral("{127.0.0.1}/page.php*"));
    EXPECT_EQ(ReadFile(root.filePath(QStringLiteral("page.php"))), "<?php\n");
}

// The unsaved texts of remote documents kept when the program lost its
// terminal come back at the next start tied to their remote files, each named
// as its document was (two files of one name in different folders too), and
// Ctrl+S uploads each to its own file. A text kept by an earlier version,
// which knew no remote file, still comes back.
TEST_F(RemoteSaveTest, KeptTextsOfRemoteDocumentsComeBackTiedToTheirFiles)
{
    QTemporaryDir kept;
    ASSERT_TRUE(kept.isValid());
    SetKeptTextFolders({kept.filePath(QStringLiteral("cache"))});
    Put(QStringLiteral("a/index.php"), "<?php // a\n");
    Put(QStringLiteral("b/index.php"), "<?php // b\n");
    std::map<QString, QByteArray> before; // remote path -> the bytes a save writes
    for (const QString &name : {QStringLiteral("a/index.php"), QStringLiteral("b/index.php")}) {
        TEditorForm *document = Open(name);
        ASSERT_NE(document, nullptr) << messages.join(u'\n').toStdString();
        Type(document, QStringLiteral("kept %1 ").arg(name));
        ASSERT_TRUE(document->SaveToBytes(before[u'/' + name]));
    }
    ASSERT_EQ(KeepUnsavedTexts(form->DocumentWindows()), 2);
    // What an earlier version kept of a remote document: no remote file.
    {
        QFile old(kept.filePath(QStringLiteral("cache/index.php.old.unsaved")));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("vantora unsaved text 1\nfile \ncaption %7B127.0.0.1%7D%2Fc%2Findex.php\nend\nolder text\r\n");
        ASSERT_TRUE(old.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
    }

    // The next start.
    for (TEditorForm *document : form->DocumentWindows())
        delete document->parentWidget();
    form.reset();
    EditorModule = nullptr;
    module.reset();
    form = std::make_unique<TMainForm>(ProgramFolder());
    module = std::make_unique<TEditorModule>();
    EditorModule = module.get();
    module->DataModuleCreate();
    messages.clear();
    questionAnswer = mrYes;
    OfferKeptTexts(*form);
    SetKeptTextFolders({});
    // The server's files are as the documents read them: no save asks.
    questionAnswer = mrNo;
    for (const QString &name : {QStringLiteral("{127.0.0.1}/a/index.php"), QStringLiteral("{127.0.0.1}/b/index.php")})
        EXPECT_EQ(messages.filter(QStringLiteral("before \"%1\" was saved").arg(name)).size(), 1)
            << messages.join(u'\n').toStdString();

    const QList<TEditorForm *> documents = form->DocumentWindows();
    ASSERT_EQ(documents.size(), 3);
    QStringList captions;
    for (TEditorForm *document : documents)
        captions.append(document->Caption());
    captions.sort();
    EXPECT_EQ(captions, (QStringList{QStringLiteral("Untitled0.php*"), QStringLiteral("{127.0.0.1}/a/index.php*"),
                                     QStringLiteral("{127.0.0.1}/b/index.php*")}));
    for (TEditorForm *document : documents) {
        SCOPED_TRACE(document->Caption().toStdString());
        if (document->IsLocalFile()) {
            EXPECT_EQ(document->Editor->Text(), QStringLiteral("older text\r\n"));
            continue;
        }
        EXPECT_EQ(document->Session(), kAccount);
        EXPECT_TRUE(document->Editor->Modified());
        QByteArray bytes;
        ASSERT_TRUE(document->SaveToBytes(bytes));
        EXPECT_EQ(bytes, before[document->RemoteFile()]);
        TMdiTabControl::ActivateForm(document);
        ASSERT_EQ(form->acSave->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
        form->acSave->trigger();
        EXPECT_EQ(ReadFile(root.filePath(document->RemoteFile().mid(1))), bytes) << messages.join(u'\n').toStdString();
        EXPECT_FALSE(document->Editor->Modified());
    }
}

} // namespace remote_save_test
