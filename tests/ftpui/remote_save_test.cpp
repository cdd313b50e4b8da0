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
#include "shell/MainForm.h"
#include "shell/MdiTabControl.h"
#include "shell/Startup.h"
#include "shell/StatusBar.h"
#include "ftp/FtpTransfer.h"
#include "workspace/AccountManager.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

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
        LoadSession(client, kAccount, *AccountsIni, nullptr);
        QByteArray data;
        TRemoteStamp stamp;
        DownloadRemoteFile(client, u'/' + name, data, &stamp);
        const QString copy = copies.filePath(name);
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

} // namespace remote_save_test
