// The account and project dialogs on the offscreen platform: validation
// (red fields, nothing written), round trips through accounts.dat,
// projects.dat and the settings, credentials that the passphrase cannot
// read, the proxy page; the permission dialog; and the project explorer
// switching the built-in server's mode and document root.

#include "http/HttpTestClient.h"
#include "common/PyFtpServer.h"

#include "platform/Guid.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "settings/MessageBoxes.h"
#include "shell/ActiveProject.h"
#include "ftpui/FtpAccountForm.h"
#include "ftpui/FtpBrowserFrame.h"
#include "ftpui/FtpManagerForm.h"
#include "ftpui/FtpPermissionForm.h"
#include "controls/HeaderBand.h"
#include "projects/ProjectExplorerForm.h"
#include "projects/ProjectManagerForm.h"
#include "projects/ProjectOptionsForm.h"
#include "shell/Startup.h"
#include "controls/StoreListDelegate.h"
#include "ftp/FtpTransfer.h"
#include "http/HttpModule.h"
#include "http/PreviewUrl.h"
#include "workspace/AccountManager.h"
#include "workspace/Credentials.h"
#include "workspace/ProjectManager.h"
#include "common/Patience.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

namespace project_dialogs_test {

namespace {

// Each test gets a temporary folder holding accounts.dat, projects.dat, settings.dat and a project
// folder; its message boxes are captured instead of shown.
class ProjectDialogsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The credential passphrase is process-wide, so resetting it here and in TearDown keeps a
        // test that changes it from affecting the next one.
        SetCredentialPassphrase(DefaultCredentialPassphrase());
        accounts = std::make_unique<TIniFile>(folder.filePath("accounts.dat"));
        projects = std::make_unique<TIniFile>(folder.filePath("projects.dat"));
        settings = std::make_unique<TIniFile>(folder.filePath("settings.dat"));
        // The trailing slash matters: several expectations compare a path field with this string
        // exactly.
        projectPath = folder.filePath("project/");
        QDir().mkpath(projectPath);
        // Each message is recorded and answered with OK, so no dialog blocks and tests can check
        // what was said; TearDown restores the previous presenter.
        previousPresenter = SetMessagePresenter([this](TMessageKind, const QString &text, const QString &) {
            messages.append(text);
            return int(mrOk);
        });
    }
    void TearDown() override
    {
        SetMessagePresenter(previousPresenter);
        SetCredentialPassphrase(DefaultCredentialPassphrase());
    }

    // Creates the named subfolder of the temporary folder if it is missing, and returns its path.
    QString Folder(const QString &name)
    {
        const QString path = folder.filePath(name);
        QDir().mkpath(path);
        return path;
    }

    QTemporaryDir folder;
    std::unique_ptr<TIniFile> accounts, projects, settings;
    QString projectPath;
    QStringList messages;
    TMessagePresenter previousPresenter;
};

TEST_F(ProjectDialogsTest, AccountDialogValidatesAndRoundTrips)
{
    const QUuid id = CreateGUID();
    const QString section = GUIDToString(id);
    TFtpAccountForm dialog(*accounts);
    // A new identifier shows the defaults: remote directory "/", port 21, passive on, proxy off.
    dialog.SetAccount(id);
    EXPECT_EQ(dialog.AccRdir->text(), "/");
    EXPECT_EQ(dialog.AccPort->value(), 21);
    EXPECT_TRUE(dialog.AccPasv->isChecked());
    EXPECT_FALSE(dialog.AccPrxy->isChecked());

    dialog.AccName->setText("My site");
    // The host is typed key by key, and the field shows it lower-cased even after the failed Apply
    // below.
    QTest::keyClicks(dialog.AccHost, "FTP.Example.ORG");
    dialog.AccUser->setText("webuser");
    // Empty password: red, nothing written.
    EXPECT_FALSE(dialog.DoApply());
    EXPECT_TRUE(IsMarkedInvalid(dialog.AccPass));
    EXPECT_FALSE(IsMarkedInvalid(dialog.AccUser));
    EXPECT_FALSE(accounts->SectionExists(section));
    EXPECT_EQ(dialog.AccHost->text(), "ftp.example.org");

    dialog.AccPass->setText("p\u00e4ss");
    dialog.AccPort->setValue(2121);
    dialog.AccPrxy->setChecked(true);
    ASSERT_TRUE(dialog.DoApply());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The section holds exactly these eight keys, in this order.
    EXPECT_EQ(accounts->ReadSection(section),
              (QStringList{"Name", "Host", "Rdir", "User", "Pass", "Port", "Pasv", "Prxy"}));
    EXPECT_EQ(accounts->ReadString(section, "Host", ""), "ftp.example.org");
    // The password is not stored as it was typed.
    EXPECT_NE(accounts->ReadString(section, "Pass", ""), QString::fromUtf8("p\u00e4ss"));
    EXPECT_EQ(accounts->ReadInteger(section, "Port", 0), 2121);

    // A second dialog on the same file decrypts the stored values back to what was entered.
    TFtpAccountForm again(*accounts);
    again.SetAccount(id);
    EXPECT_EQ(again.AccUser->text(), "webuser");
    EXPECT_EQ(again.AccPass->text(), QString::fromUtf8("p\u00e4ss"));
    EXPECT_TRUE(again.AccPrxy->isChecked());
    EXPECT_EQ(again.AccPort->value(), 2121);

    // The connection set-up reads the same.
    TFtpClient client;
    // LoadSession reads the same record into an FTP client; the settings file is passed along for
    // the proxy options.
    EXPECT_TRUE(LoadSession(client, id, *accounts, settings.get()));
    EXPECT_EQ(client.Username, "webuser");
    EXPECT_EQ(client.Password, "p\u00e4ss");
    EXPECT_EQ(client.Host, "ftp.example.org");
}

TEST_F(ProjectDialogsTest, UnreadableCredentialsAreShownAsSuchAndNeverWrittenBack)
{
    const QUuid id = CreateGUID();
    const QString section = GUIDToString(id);
    TAccountRecord record;
    record.Name = "Old";
    record.Host = "host";
    record.User = "user";
    record.Pass = "real password";
    // Writing under a different passphrase leaves a password that the default passphrase cannot
    // decrypt.
    SetCredentialPassphrase("the passphrase of another installation");
    WriteAccount(*accounts, id, record);
    const QString storedPass = accounts->ReadString(section, "Pass", "");
    SetCredentialPassphrase(DefaultCredentialPassphrase());

    TFtpAccountForm dialog(*accounts);
    dialog.SetAccount(id);
    // The dialog flags the password as unreadable, leaves the field empty and says so in the
    // placeholder.
    EXPECT_TRUE(dialog.PassUnreadable());
    EXPECT_EQ(dialog.AccPass->text(), "");
    EXPECT_TRUE(dialog.AccPass->placeholderText().contains("unreadable"));
    // Apply with the password left alone keeps what is stored; a new login
    // replaces the old one.
    dialog.AccUser->setText("newuser");
    ASSERT_TRUE(dialog.DoApply());
    // Apply with the field left untouched keeps the stored ciphertext as it was, rather than
    // writing an empty password.
    EXPECT_EQ(accounts->ReadString(section, "Pass", ""), storedPass);
    QString plain;
    // The user name is stored encrypted too, and under the current passphrase it decrypts to the
    // new value.
    EXPECT_TRUE(TryDecryptCredential(accounts->ReadString(section, "User", ""), plain));
    EXPECT_EQ(plain, "newuser");
}

TEST_F(ProjectDialogsTest, AccountManagerListsDeletesAndKeepsTheProxyOptions)
{
    TFtpManagerForm manager(*accounts, *settings);
    QList<QUuid> edited;
    // This callback replaces the account editor: the first account added is named "Zeta", the
    // second "Alpha".
    manager.OnEditAccount = [&](const QUuid &id) {
        edited.append(id);
        accounts->WriteString(GUIDToString(id), "Name", edited.size() == 1 ? "Zeta" : "Alpha");
        return true;
    };
    manager.AddAccount();
    manager.AddAccount();
    ASSERT_EQ(manager.AccountList->count(), 2);
    // The list is sorted by name, and nothing is selected at first, so the selected account is the
    // null identifier.
    EXPECT_EQ(manager.AccountList->item(0)->text(), "Alpha"); // sorted
    EXPECT_EQ(manager.GetSelectedAccount(), QUuid());
    manager.AccountList->setCurrentRow(1);
    // Row 1 is "Zeta", the first account added.
    EXPECT_EQ(manager.GetSelectedAccount(), edited[0]);
    // Deleting erases the account's section and removes its row.
    manager.DeleteAccount();
    EXPECT_FALSE(accounts->SectionExists(GUIDToString(edited[0])));
    EXPECT_EQ(manager.AccountList->count(), 1);

    // The proxy page: applied values are protected in the settings and shown
    // in plain text again; Cancel there goes back to the list.
    manager.FtpOptions();
    EXPECT_TRUE(manager.ProxyPageShown());
    manager.ProxyTypeBox->setCurrentIndex(fpcmUserPass);
    manager.ProxyHostEdit->setText("proxy.local");
    manager.ProxyUserEdit->setText("puser");
    manager.ProxyPassEdit->setText("ppass");
    manager.ProxyPort->setValue(8021);
    // Apply stores the proxy options and returns to the account list.
    manager.OnApply();
    EXPECT_FALSE(manager.ProxyPageShown());
    EXPECT_EQ(settings->ReadInteger("FTP Client", "ProxyType", -1), int(fpcmUserPass));
    // The proxy password is stored encrypted and decrypts back to what was typed.
    EXPECT_EQ(DecryptSerpentMD5Base64(settings->ReadString("FTP Client", "ProxyPass", "")), "ppass");
    EXPECT_NE(settings->ReadString("FTP Client", "ProxyPass", ""), "ppass");
    // Opening the page again shows the stored password in plain text.
    manager.FtpOptions();
    EXPECT_EQ(manager.ProxyPassEdit->text(), "ppass");
    manager.ProxyHostEdit->setText("discarded");
    // Cancel on the proxy page discards the edit and returns to the list, leaving the dialog open;
    // a second Cancel, on the list, rejects it.
    manager.OnCancel();
    EXPECT_FALSE(manager.ProxyPageShown());
    EXPECT_EQ(settings->ReadString("FTP Client", "ProxyHost", ""), "proxy.local");
    EXPECT_EQ(manager.result(), 0); // still open
    manager.OnCancel();
    EXPECT_EQ(manager.result(), QDialog::Rejected);

    // An account with "Prxy" connects through these options.
    const QUuid id = CreateGUID();
    TAccountRecord record;
    record.Host = "target";
    record.User = "u";
    record.Pass = "p";
    // When its session is loaded, an account flagged with Prxy takes the proxy type, password and
    // port from the settings file.
    record.Prxy = true;
    WriteAccount(*accounts, id, record);
    TFtpClient client;
    EXPECT_TRUE(LoadSession(client, id, *accounts, settings.get()));
    EXPECT_EQ(client.ProxySettings.ProxyType, fpcmUserPass);
    EXPECT_EQ(client.ProxySettings.Password, "ppass");
    EXPECT_EQ(client.ProxySettings.Port, 8021);
}

TEST_F(ProjectDialogsTest, ChangingThePassphraseInTheProxyOptionsReencrypts)
{
    const QUuid id = CreateGUID();
    TAccountRecord record;
    record.User = "u1";
    record.Pass = "secret";
    WriteAccount(*accounts, id, record);
    TFtpManagerForm manager(*accounts, *settings);
    manager.FtpOptions();
    // A new passphrase applied on the proxy page is stored in the settings and becomes the current
    // one.
    manager.PassphraseEdit->setText("a phrase of our own");
    manager.OnApply();
    EXPECT_EQ(settings->ReadString("FTP Client", "CredentialPassphrase", ""), "a phrase of our own");
    EXPECT_EQ(CredentialPassphrase(), "a phrase of our own");
    // The existing accounts were encrypted again: the dialog reads the password under the new
    // passphrase, and the default passphrase no longer decrypts it.
    TFtpAccountForm dialog(*accounts);
    dialog.SetAccount(id);
    EXPECT_FALSE(dialog.PassUnreadable());
    EXPECT_EQ(dialog.AccPass->text(), "secret");
    QString plain;
    EXPECT_FALSE(
        TryDecryptCredential(accounts->ReadString(GUIDToString(id), "Pass", ""), plain, DefaultCredentialPassphrase()));
}

TEST_F(ProjectDialogsTest, ANewProjectProposesTheFolderAtHand)
{
    const QString siteRoot = Folder("site");
    TProjectOptionsForm dialog(*projects, *accounts, *settings, projectPath);
    // The proposed folder fills the local path only for an identifier that has no stored record.
    dialog.SetProposedFolder(siteRoot);
    dialog.SetSelProject(CreateGUID());
    EXPECT_EQ(dialog.edLocalPath->text(), siteRoot);
    // A stored project keeps its own folder (or the program's, when it has none).
    const QUuid stored = CreateGUID();
    // A stored project with no local path shows the program's project folder instead of the
    // proposed one.
    projects->WriteString(GUIDToString(stored), kProjectName, "Old");
    TProjectOptionsForm again(*projects, *accounts, *settings, projectPath);
    again.SetProposedFolder(siteRoot);
    again.SetSelProject(stored);
    EXPECT_EQ(again.edLocalPath->text(), projectPath);
}

TEST_F(ProjectDialogsTest, ProjectOptionsDefaultsValidationModesAndApply)
{
    const QUuid account = CreateGUID();
    accounts->WriteString(GUIDToString(account), "Name", "Live site");
    QUuid activated;
    TProjectOptionsForm dialog(*projects, *accounts, *settings, projectPath);
    dialog.OnActivate = [&](const QUuid &id) { activated = id; };
    // The null identifier shows the defaults of a new project.
    dialog.SetSelProject(QUuid());
    EXPECT_EQ(dialog.edProjectName->text(), "Untitled Project");
    EXPECT_EQ(dialog.cmbxHTTPServer->currentIndex(), int(hsmInternal));
    EXPECT_EQ(dialog.edLocalPath->text(), projectPath);
    EXPECT_EQ(dialog.edLocalURL->text(), "http://127.0.0.1");
    EXPECT_EQ(dialog.edRemoteURL->text(), "http://www.");
    EXPECT_EQ(dialog.edRemotePath->text(), "/public_html/");
    EXPECT_EQ(dialog.cmbxFTPAccount->currentText(), "-- None --");
    // The account list holds the "-- None --" entry and the one stored account.
    EXPECT_EQ(dialog.cmbxFTPAccount->count(), 2);

    // Switching to the external server and back restores the typed values.
    const QString siteRoot = Folder("site");
    dialog.edLocalPath->setText(siteRoot);
    dialog.edLocalURL->setText("http://127.0.0.1/MySite");
    // Switching to the external server shows that server's address and path, and keeps the values
    // typed for the internal server aside.
    dialog.cmbxHTTPServer->setCurrentIndex(hsmThirdParty);
    EXPECT_EQ(dialog.edLocalURL->text(), "http://127.0.0.1:80/");
    EXPECT_EQ(dialog.edLocalPath->text(), projectPath);
    // With no server, the local path is emptied and disabled.
    dialog.cmbxHTTPServer->setCurrentIndex(hsmNone);
    EXPECT_FALSE(dialog.edLocalPath->isEnabled());
    EXPECT_EQ(dialog.edLocalPath->text(), "");
    // Back on the internal server, the typed path and address return.
    dialog.cmbxHTTPServer->setCurrentIndex(hsmInternal);
    EXPECT_EQ(dialog.edLocalPath->text(), siteRoot);
    EXPECT_EQ(dialog.edLocalURL->text(), "http://127.0.0.1/MySite");

    // Invalid fields: red, nothing written.
    dialog.edProjectName->setText("");
    dialog.edLocalPath->setText(folder.filePath("missing"));
    dialog.edRemotePath->setText("");
    EXPECT_FALSE(dialog.DoApply());
    EXPECT_TRUE(IsMarkedInvalid(dialog.edProjectName));
    EXPECT_TRUE(IsMarkedInvalid(dialog.edLocalPath));
    EXPECT_TRUE(IsMarkedInvalid(dialog.edRemotePath));
    EXPECT_FALSE(IsMarkedInvalid(dialog.edRemoteURL));
    // A refused Apply writes no section and activates no project.
    EXPECT_TRUE(projects->ReadSections().isEmpty());
    EXPECT_TRUE(activated.isNull());

    dialog.edProjectName->setText("Shop");
    dialog.edLocalPath->setText(siteRoot);
    dialog.edRemotePath->setText("/www/");
    dialog.edRemoteURL->setText("https://Example.org/Shop/");
    dialog.cmbxFTPAccount->setCurrentIndex(dialog.cmbxFTPAccount->findText("Live site"));
    // The built-in server serves the root at the top of a plain address: a
    // path (or "https") would make every preview fail, so Apply says why.
    for (const QString &url : {QStringLiteral("http://127.0.0.1/MySite"), QStringLiteral("https://127.0.0.1")}) {
        messages.clear();
        dialog.edLocalURL->setText(url);
        EXPECT_FALSE(dialog.DoApply()) << url.toStdString();
        EXPECT_TRUE(IsMarkedInvalid(dialog.edLocalURL));
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].contains(url.startsWith("https") ? "\"http://\"" : "\"/MySite\""))
            << messages[0].toStdString();
        EXPECT_TRUE(projects->ReadSections().isEmpty());
    }
    // A host name other than the loopback address is accepted and stored with its case.
    dialog.edLocalURL->setText("http://MyShop.test/");
    ASSERT_TRUE(dialog.DoApply());
    // Applying a new project makes up an identifier and passes it to OnActivate.
    ASSERT_FALSE(activated.isNull()); // a new identifier, made active
    const QString section = GUIDToString(activated);
    EXPECT_EQ(projects->ReadString(section, "ProjectName", ""), "Shop");
    EXPECT_EQ(projects->ReadString(section, "LocalPath", ""), siteRoot);
    EXPECT_EQ(projects->ReadString(section, "LocalURL", ""), "http://MyShop.test/"); // case kept
    EXPECT_EQ(projects->ReadString(section, "RemoteURL", ""), "https://Example.org/Shop/");
    // The account is stored by its identifier, not by its name.
    EXPECT_EQ(projects->ReadString(section, "FTPAccount", ""), GUIDToString(account));
    EXPECT_EQ(projects->ReadInteger(section, "HttpServer", -1), int(hsmInternal));

    // Mode 1 writes the external server's shared settings instead.
    TProjectOptionsForm external(*projects, *accounts, *settings, projectPath);
    external.SetSelProject(activated);
    EXPECT_EQ(external.cmbxFTPAccount->currentText(), "Live site");
    external.cmbxHTTPServer->setCurrentIndex(hsmThirdParty);
    external.edLocalURL->setText("http://localhost:8080/");
    external.edLocalPath->setText(siteRoot);
    // With the external server, the address and document path go to the shared HttpServer section
    // of the settings, and the project records only the mode.
    ASSERT_TRUE(external.DoApply());
    EXPECT_EQ(settings->ReadString("HttpServer", "ServerUrl", ""), "http://localhost:8080/");
    EXPECT_EQ(settings->ReadString("HttpServer", "DocumentPath", ""), siteRoot);
    EXPECT_EQ(projects->ReadInteger(section, "HttpServer", -1), int(hsmThirdParty));

    // A deleted account shows as none; "..." cancelled keeps the selection.
    DeleteStoreRecord(*accounts, account);
    TProjectOptionsForm orphan(*projects, *accounts, *settings, projectPath);
    // The account editor returns false, as on Cancel, so the "..." button leaves the selection as
    // it was.
    orphan.OnEditAccount = [](const QUuid &) { return false; };
    orphan.SetSelProject(activated);
    EXPECT_EQ(orphan.cmbxFTPAccount->currentText(), "-- None --");
    orphan.AccountButton->click();
    EXPECT_EQ(orphan.cmbxFTPAccount->currentText(), "-- None --");
}

TEST_F(ProjectDialogsTest, AccountAndProjectRowsAreDrawnAsStoredRecords)
{
    Paths.DataPath = ProgramFolder() + "data/"; // the shipped pictures
    const QUuid a = CreateGUID(), b = CreateGUID();
    accounts->WriteString(GUIDToString(a), "Name", "Alpha");
    // A 200-character name checks that a row too wide for the list is cut to the list's width.
    accounts->WriteString(GUIDToString(b), "Name", QString(200, QLatin1Char('W')));
    projects->WriteString(GUIDToString(a), "ProjectName", "Site");
    projects->WriteString(GUIDToString(b), "ProjectName", "Shop");
    TFtpManagerForm accountsDialog(*accounts, *settings);
    TProjectManagerForm projectsDialog(*projects);
    for (QListWidget *list : {accountsDialog.AccountList, projectsDialog.ProjectList}) {
        SCOPED_TRACE(list->objectName().toStdString());
        list->window()->show();
        // The window is exposed before grabbing, so the grab shows painted rows.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(list->window()));
        // Both lists draw their rows through TStoreListDelegate.
        ASSERT_NE(dynamic_cast<TStoreListDelegate *>(list->itemDelegate()), nullptr);
        list->setCurrentRow(list->count() - 1); // the last row selected, the first not
        const QImage image = list->viewport()->grab().toImage();
        const int width = list->viewport()->width();
        const QRect first = list->visualItemRect(list->item(0));
        EXPECT_EQ(first.height(), TStoreListDelegate::kRowHeight);
        EXPECT_EQ(first.width(), width) << "the row spans the list";

        const auto pixel = [&](int x, int y) { return image.pixelColor(x, y).rgb(); };
        const QRgb white = QColor(Qt::white).rgb();
        const QRgb line = TStoreListDelegate::kLineColor;
        // The grey line along the bottom, across the whole width.
        for (const int x : {0, width / 2, width - 1})
            EXPECT_EQ(pixel(x, first.bottom()), line) << x;
        // White margin left of the picture, the picture at 10/1, white between
        // it and the name, the name from the picture's width and 15 further.
        const auto inkIn = [&](int left, int right, int top, int bottom) {
            int ink = 0;
            for (int y = top; y <= bottom; ++y)
                for (int x = left; x <= right; ++x)
                    ink += pixel(x, y) != white;
            return ink;
        };
        // TextLeft(16) is where the name starts next to a 16-pixel picture, which is drawn from x
        // = 10 to 25.
        const int textLeft = TStoreListDelegate::TextLeft(16);
        EXPECT_EQ(inkIn(0, 9, first.top(), first.bottom() - 1), 0);
        EXPECT_GT(inkIn(10, 25, first.top() + 1, first.top() + 16), 0) << "the picture";
        EXPECT_EQ(inkIn(26, textLeft - 1, first.top(), first.bottom() - 1), 0);
        EXPECT_GT(inkIn(textLeft, width - 1, first.top(), first.bottom() - 1), 0) << "the name";
        // The unselected first row keeps a white background up to its right edge.
        EXPECT_EQ(pixel(width - 1, first.top() + 2), white) << "unselected: white";

        // The selected row in the highlight colour.
        const QRect last = list->visualItemRect(list->item(list->count() - 1));
        // The selected last row is filled with the palette's active highlight colour, and its
        // bottom line is still grey.
        EXPECT_EQ(pixel(width - 1, last.top() + 2), list->palette().color(QPalette::Active, QPalette::Highlight).rgb());
        EXPECT_EQ(pixel(width / 2, last.bottom()), line);
        list->window()->hide();
    }
    // A name wider than the list is cut: its row keeps to the list's width.
    const QListWidget *list = accountsDialog.AccountList;
    // Sorting puts "Alpha" first, so row 1 holds the 200-character name.
    EXPECT_EQ(list->visualItemRect(list->item(1)).size(),
              QSize(list->viewport()->width(), TStoreListDelegate::kRowHeight));
}

TEST_F(ProjectDialogsTest, ProjectManagerOpensEditsAndRemoves)
{
    const QUuid a = CreateGUID(), b = CreateGUID();
    projects->WriteString(GUIDToString(a), "ProjectName", "First");
    // A project with no name is listed as "Untitled Project".
    projects->WriteString(GUIDToString(b), "HttpServer", "0");
    TProjectManagerForm manager(*projects);
    ASSERT_EQ(manager.ProjectList->count(), 2);
    EXPECT_EQ(manager.ProjectList->item(0)->text(), "First");
    EXPECT_EQ(manager.ProjectList->item(1)->text(), "Untitled Project");
    QUuid activated, editedId;
    manager.OnActivate = [&](const QUuid &id) { activated = id; };
    // This callback replaces the project editor: it records which project was edited and renames
    // it, and the list shows the new name at once.
    manager.OnEditProject = [&](const QUuid &id) {
        editedId = id;
        projects->WriteString(GUIDToString(id), "ProjectName", "Renamed");
        return true;
    };
    manager.ProjectList->setCurrentRow(1);
    manager.EditProject();
    EXPECT_EQ(editedId, b);
    EXPECT_EQ(manager.ProjectList->item(1)->text(), "Renamed");
    manager.ProjectList->setCurrentRow(0);
    // Removing erases the project's section without changing the active project.
    manager.RemoveProject();
    EXPECT_FALSE(projects->SectionExists(GUIDToString(a)));
    EXPECT_TRUE(activated.isNull()); // a removal changes no active project
    manager.ProjectList->setCurrentRow(0);
    // After the removal, the remaining project is row 0; opening it activates that project and
    // accepts the dialog.
    manager.OpenProject();
    EXPECT_EQ(activated, b);
    EXPECT_EQ(manager.result(), QDialog::Accepted);
}

TEST_F(ProjectDialogsTest, PermissionDialogKeepsTheSpecialBits)
{
    TFtpPermissionForm dialog;
    dialog.SetAccessMode(0755);
    // The mode shows as three octal digits. The boxes run read, write, execute for owner, group
    // and others, so 0755 checks boxes 0 and 2 and leaves box 4, group write, clear.
    EXPECT_EQ(dialog.ModePanel->text(), "755");
    EXPECT_TRUE(dialog.Boxes[0]->isChecked() && dialog.Boxes[2]->isChecked() && !dialog.Boxes[4]->isChecked());
    dialog.Boxes[5]->setChecked(false); // group execute
    EXPECT_EQ(dialog.GetAccessMode(), 0745);
    EXPECT_EQ(dialog.ModePanel->text(), "745");
    // Toggling a box changes only its own bit: the set-user-ID bit of 04755 survives, and group
    // write adds 020, which gives 04775.
    dialog.SetAccessMode(04755);
    dialog.Boxes[4]->setChecked(true);
    EXPECT_EQ(dialog.GetAccessMode(), 04775);
    // A negative mode clears every box and reads back as 0.
    dialog.SetAccessMode(-1);
    EXPECT_EQ(dialog.GetAccessMode(), 0);
    EXPECT_FALSE(dialog.Boxes[0]->isChecked());
}

TEST_F(ProjectDialogsTest, ProjectExplorerSwitchesTheServersModeAndDocumentRoot)
{
    const QString rootA = Folder("a"), rootB = Folder("b"), external = Folder("external");
    // Each root gets a page.txt with its own text, so the response body tells which root served
    // it.
    for (const auto &[root, text] :
         {std::pair{rootA, "served from a"}, std::pair{rootB, "served from b"}, std::pair{external, "external"}}) {
        QFile file(root + "/page.txt");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    THttpModule module(ProgramFolder() + "data/");
    // Script and connection time-outs far above what a passing run needs.
    module.CgiRunner().SetTimeOut(kPatienceMs);
    module.Limits.HeadTimeOut = module.Limits.ReadTimeOut = module.Limits.WriteTimeOut = kPatienceMs;
    // The port is 28000 plus the process id modulo 1000, so test programs running at the same time
    // are unlikely to share it.
    module.SetDefaultPort(28000 + int(QCoreApplication::applicationPid() % 1000));
    // The module gets its settings through this callback, which reads the global ActiveProject
    // each time, so a project switch changes what is served.
    module.SettingsSource = [this] {
        return TServerSettings{GetDocumentPath(ActiveProject, projectPath), "index.php", QString(), "*.php",
                               LocalUrlHost(ActiveProject.LocalURL)};
    };
    // The global module pointer is reset to nullptr at the end, before the local module goes away.
    HttpModule = &module;
    ActiveProject = TActiveProject();

    // There is one project per server mode, and only the internal one has a stored local path.
    const QUuid internal = CreateGUID(), thirdParty = CreateGUID(), none = CreateGUID();
    projects->WriteString(GUIDToString(internal), "LocalPath", rootA);
    projects->WriteInteger(GUIDToString(internal), "HttpServer", hsmInternal);
    projects->WriteInteger(GUIDToString(thirdParty), "HttpServer", hsmThirdParty);
    projects->WriteInteger(GUIDToString(none), "HttpServer", hsmNone);
    // The external server's document path lives in the shared settings, not in a project.
    settings->WriteString("HttpServer", "DocumentPath", external);

    {
        TProjectExplorerForm explorer(*projects, *settings, projectPath);
        // First start: the default project becomes a record of its own.
        explorer.SetActiveProject(QUuid());
        ASSERT_FALSE(explorer.ActiveProjectId().isNull());
        EXPECT_EQ(projects->ReadString(GUIDToString(explorer.ActiveProjectId()), "LocalPath", ""), projectPath);
        EXPECT_EQ(ReadActiveProject(*settings), explorer.ActiveProjectId());
        EXPECT_TRUE(module.Active());

        explorer.SetActiveProject(internal);
        EXPECT_TRUE(module.Active());
        EXPECT_EQ(explorer.LocalPathText(), rootA);
        // The document root is reported with a trailing slash.
        EXPECT_EQ(module.ServerSettings().DocumentRoot, rootA + "/");
        EXPECT_EQ(HttpGet(module.DefaultPort(), "/page.txt").Body, "served from a");

        // A new root for the internal server: stored and served at once.
        explorer.OnBrowseFolder = [&](const QString &) { return rootB; };
        explorer.LocalPathButton->click();
        EXPECT_EQ(projects->ReadString(GUIDToString(internal), "LocalPath", ""), rootB);
        EXPECT_EQ(HttpGet(module.DefaultPort(), "/page.txt").Body, "served from b");
        EXPECT_EQ(explorer.GetDocumentPath(), rootB + "/");

        // The external-server project stops the built-in server and shows the document path from
        // the shared settings.
        explorer.SetActiveProject(thirdParty);
        EXPECT_FALSE(module.Active());
        EXPECT_EQ(explorer.LocalPathText(), external);
        EXPECT_EQ(explorer.GetDocumentPath(), external + "/");
        explorer.OnBrowseFolder = [&](const QString &) { return rootA; };
        explorer.LocalPathButton->click();
        // In this mode the chosen folder goes to the shared settings, not to the project.
        EXPECT_EQ(settings->ReadString("HttpServer", "DocumentPath", ""), rootA); // shared by mode 1

        explorer.SetActiveProject(none);
        EXPECT_FALSE(module.Active());
        EXPECT_EQ(ReadActiveProject(*settings), none);

        // A project whose root has gone is served from the project folder.
        projects->WriteString(GUIDToString(internal), "LocalPath", folder.filePath("gone"));
        explorer.SetActiveProject(internal);
        EXPECT_TRUE(module.Active());
        EXPECT_EQ(explorer.GetDocumentPath(), projectPath);

        // What the project options change applies at once: the addresses
        // and paths that previews use, on Apply and on every switch.
        TProjectOptionsForm options(*projects, *accounts, *settings, projectPath);
        // With OnActivate routed to the explorer, Apply activates the project again, so the
        // addresses and paths take effect at once.
        options.OnActivate = [&](const QUuid &id) { explorer.SetActiveProject(id); };
        options.SetSelProject(internal);
        options.edProjectName->setText("Shop");
        options.edLocalPath->setText(rootA);
        options.edLocalURL->setText("http://127.0.0.2");
        options.edRemoteURL->setText("http://www.example.org/shop/");
        options.edRemotePath->setText("/www/shop/");
        ASSERT_TRUE(options.DoApply());
        EXPECT_EQ(ActiveProject.LocalURL, "http://127.0.0.2");
        EXPECT_EQ(ActiveProject.RemoteURL, "http://www.example.org/shop/");
        EXPECT_EQ(ActiveProject.RemotePath, "/www/shop/");
        // The served host is taken from the host part of the local URL.
        EXPECT_EQ(module.ServerSettings().LocalHost, "127.0.0.2");
        EXPECT_EQ(HttpGet(module.DefaultPort(), "/page.txt").Body, "served from a");
        // Switching to the other project loads its defaults, and switching back reloads the stored
        // values.
        explorer.SetActiveProject(none);
        EXPECT_EQ(ActiveProject.RemotePath, "/public_html/");
        explorer.SetActiveProject(internal);
        EXPECT_EQ(ActiveProject.RemotePath, "/www/shop/");

        // "Connect to FTP" without an account opens the project options.
        int optionsShown = 0;
        explorer.OnProjectOptions = [&] { ++optionsShown; };
        // With no account, connecting opens the project options instead and leaves the frame
        // unconnected.
        explorer.acFTPconnect->trigger();
        EXPECT_EQ(optionsShown, 1);
        EXPECT_FALSE(explorer.Frame->Connected());
    }
    // The server is stopped and the global pointer cleared before the module goes out of scope.
    module.ActivateServer(false);
    HttpModule = nullptr;
}

// A project switch ends the connection of the remote view: the explorer goes
// back to the local view, and the transfer log says why the list is empty.
TEST_F(ProjectDialogsTest, AProjectSwitchEndsTheRemoteViewWithAWord)
{
    const QString served = Folder("served");
    QFile page(served + "/index.php");
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.write("<?php echo 1;");
    page.close();
    // A local FTP server serves the folder under one login; it needs Python with pyftpdlib.
    TPyFtpServer server(served.toStdString(), "site", "secret");
    ASSERT_GT(server.Port(), 0) << "the FTP server did not start (python3-pyftpdlib missing?)";
    // The global accounts file is pointed at the test's own file and restored at the end.
    TIniFile *previousAccounts = AccountsIni;
    AccountsIni = accounts.get();
    const QUuid account = CreateGUID();
    TAccountRecord record;
    record.Name = "Loopback";
    record.Host = "127.0.0.1";
    record.User = "site";
    record.Pass = "secret";
    record.Port = server.Port();
    WriteAccount(*accounts, account, record);

    const QUuid remote = CreateGUID(), other = CreateGUID();
    // Neither project runs an HTTP server, so only the FTP side is exercised.
    for (const QUuid &project : {remote, other})
        projects->WriteInteger(GUIDToString(project), "HttpServer", hsmNone);
    // Only the first project is tied to the account.
    projects->WriteString(GUIDToString(remote), kProjectFTPAccount, GUIDToString(account));
    {
        TProjectExplorerForm explorer(*projects, *settings, projectPath);
        explorer.SetActiveProject(remote);
        explorer.acFTPconnect->trigger();
        // If the connection fails, the frame's log is printed.
        ASSERT_TRUE(explorer.Frame->Connected()) << explorer.Frame->LogLines().join('\n').toStdString();
        EXPECT_TRUE(explorer.RemoteViewShown());
        EXPECT_TRUE(explorer.Frame->FindItem("index.php").isValid());

        // Switching project ends the connection, returns to the local view and writes exactly one
        // log line giving the reason.
        explorer.SetActiveProject(other);
        EXPECT_FALSE(explorer.Frame->Connected());
        EXPECT_FALSE(explorer.RemoteViewShown()) << "an empty remote view left in front";
        EXPECT_EQ(explorer.Frame->LogLines().join('\n').count("another project is active"), 1)
            << explorer.Frame->LogLines().join('\n').toStdString();
    }
    AccountsIni = previousAccounts;
}

// Connect to FTP on a project whose account is gone names the account as the
// user knew it: deleted in Tools > FTP Accounts, the project remembers its
// name and host (and a project on another account remembers nothing); taken
// out of accounts.dat by hand, it has no name for it. Never its inner number.
TEST_F(ProjectDialogsTest, AProjectWhoseAccountIsGoneNamesItAsTheUserKnewIt)
{
    TIniFile *previousAccounts = AccountsIni;
    TIniFile *previousProjects = ProjectsIni;
    AccountsIni = accounts.get();
    ProjectsIni = projects.get();
    // The account is either deleted in the accounts dialog, which records its name and host in the
    // projects that use it, or erased from the file directly, which records nothing.
    const struct {
        bool inTheDialog;
        const char *said;
    } cases[] = {
        {true, "The project Shop uses the FTP account \"Gone soon\" (127.0.0.1), which no longer exists (it was "
               "deleted in Tools > FTP Accounts). Choose another one in Project Options."},
        {false, "The project Shop uses an FTP account that no longer exists (it was deleted in Tools > FTP "
                "Accounts). Choose another one in Project Options."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.inTheDialog);
        // Fresh identifiers in each case keep the two runs apart in the shared files.
        const QUuid account = CreateGUID(), kept = CreateGUID(), project = CreateGUID(), other = CreateGUID();
        TAccountRecord record;
        record.Name = "Gone soon";
        record.Host = "127.0.0.1";
        WriteAccount(*accounts, account, record);
        record.Name = "Kept";
        WriteAccount(*accounts, kept, record);
        projects->WriteString(GUIDToString(project), kProjectName, "Shop");
        projects->WriteString(GUIDToString(project), kProjectFTPAccount, GUIDToString(account));
        projects->WriteString(GUIDToString(other), kProjectName, "Blog");
        projects->WriteString(GUIDToString(other), kProjectFTPAccount, GUIDToString(kept));
        if (c.inTheDialog) {
            TFtpManagerForm manager(*accounts, *settings);
            for (int row = 0; row < manager.AccountList->count(); ++row)
                if (manager.AccountList->item(row)->text() == "Gone soon")
                    manager.AccountList->setCurrentRow(row);
            ASSERT_EQ(manager.GetSelectedAccount(), account);
            manager.DeleteAccount();
            // The project on the kept account gets no remembered name.
            EXPECT_FALSE(projects->ValueExists(GUIDToString(other), kProjectFTPAccountName));
        } else {
            // Erasing the section directly bypasses the dialog, so no name is recorded.
            accounts->EraseSection(GUIDToString(account));
        }
        ASSERT_FALSE(accounts->SectionExists(GUIDToString(account)));
        messages.clear();
        {
            TProjectExplorerForm explorer(*projects, *settings, projectPath);
            int optionsShown = 0;
            explorer.OnProjectOptions = [&] { ++optionsShown; };
            explorer.SetActiveProject(project);
            // Connecting reports the missing account once, opens the project options and does not
            // connect.
            explorer.acFTPconnect->trigger();
            EXPECT_FALSE(explorer.Frame->Connected());
            ASSERT_EQ(messages.size(), 1);
            EXPECT_EQ(messages[0].toStdString(), std::string(c.said));
            // The eight characters after the first one of the account's identifier string must not
            // appear in the message.
            EXPECT_FALSE(messages[0].contains(GUIDToString(account).mid(1, 8), Qt::CaseInsensitive));
            EXPECT_EQ(optionsShown, 1);
            // No connection is attempted with the empty host.
            EXPECT_FALSE(explorer.Frame->LogLines().join('\n').contains("No host name given"));
        }
        // Choosing the account anew in Project Options forgets the old one's name.
        TProjectOptionsForm options(*projects, *accounts, *settings, projectPath);
        options.SetSelProject(project);
        // Choosing another account removes the remembered name and stores the new identifier.
        options.cmbxFTPAccount->setCurrentIndex(options.cmbxFTPAccount->findData(kept));
        ASSERT_TRUE(options.DoApply());
        EXPECT_FALSE(projects->ValueExists(GUIDToString(project), kProjectFTPAccountName));
        EXPECT_EQ(projects->ReadString(GUIDToString(project), kProjectFTPAccount, ""), GUIDToString(kept));
    }
    AccountsIni = previousAccounts;
    ProjectsIni = previousProjects;
}

TEST_F(ProjectDialogsTest, ProjectExplorerFiltersTheDocumentRootByTheHighlightersMasks)
{
    const QString root = Folder("site");
    // The names cover case-insensitive matching (D.PHP), a file with no extension, an extension
    // that only starts a mask's (notes.ph), and a folder whose name has a dot.
    for (const char *name : {"a.php", "D.PHP", "b.html", "c", "notes.ph"}) {
        QFile file(root + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QDir().mkpath(root + "/sub.d");
    const QUuid project = CreateGUID();
    projects->WriteString(GUIDToString(project), "LocalPath", root);
    TProjectExplorerForm explorer(*projects, *settings, projectPath);
    explorer.SetActiveProject(project);
    // Before the editor data module speaks, every file shows.
    ASSERT_EQ(explorer.FilterEdit->count(), 1);
    // Before any filter text arrives, the only entry is "*.*".
    EXPECT_EQ(explorer.CurrentMasks(), "*.*");

    // The list as the data module builds it from the highlighters.
    explorer.SetFilterText("All Supported Formats|*.php;*.inc;*.htm;*.html;|PHP Formats|*.php;*.inc|"
                           "HTML Formats|*.htm;*.html|All Formats|*.*");
    ASSERT_EQ(explorer.FilterEdit->count(), 4);
    EXPECT_EQ(explorer.FilterEdit->itemText(1), "PHP Formats");
    // Lists the names the model shows directly under the root, sorted.
    const auto visible = [&] {
        QStringList names;
        const QModelIndex parent = explorer.LocalView->rootIndex();
        for (int row = 0; row < explorer.LocalModel->rowCount(parent); ++row)
            names.append(explorer.LocalModel->index(row, 0, parent).data().toString());
        names.sort();
        return names;
    };
    // Folders appear under every entry; only files are filtered.
    const struct {
        int entry;
        QStringList names;
    } cases[] = {
        {0, {"D.PHP", "a.php", "b.html", "sub.d"}},
        {1, {"D.PHP", "a.php", "sub.d"}},
        {2, {"b.html", "sub.d"}},
        {3, {"D.PHP", "a.php", "b.html", "c", "notes.ph", "sub.d"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.entry);
        explorer.FilterEdit->setCurrentIndex(c.entry);
        // The file system model fills in asynchronously, so each check waits up to kPatienceMs.
        EXPECT_TRUE(QTest::qWaitFor([&] { return visible() == c.names; }, kPatienceMs)) << visible().join(' ').toStdString();
    }

    // A new list (the options dialog applied) starts again from its first entry.
    explorer.SetFilterText("PHP Formats|*.php|All Formats|*.*");
    EXPECT_EQ(explorer.CurrentMasks(), "*.php");
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return visible() == QStringList{"D.PHP", "a.php", "sub.d"};
        },
        kPatienceMs))
        << visible().join(' ').toStdString();
}

// A name that is not valid UTF-8 cannot be listed or opened; the explorer
// says which, for the root and for each folder it opens.
TEST_F(ProjectDialogsTest, ProjectExplorerSaysWhichNamesItCannotList)
{
    const QString root = Folder("odd");
    QDir().mkpath(root + "/sub");
    // The names are written as raw bytes through the POSIX calls, because two of them are not
    // valid UTF-8.
    for (const QByteArray &name : {QByteArray("/caf\xe9.php"), QByteArray("/sub/\xff.html"), QByteArray("/fine.php")}) {
        // O_EXCL makes creation fail on an existing name, and the assertion catches that.
        const int fd = ::open((QFile::encodeName(root) + name).constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    const QUuid project = CreateGUID();
    projects->WriteString(GUIDToString(project), "LocalPath", root);
    {
        TProjectExplorerForm explorer(*projects, *settings, projectPath);
        explorer.SetActiveProject(project);
        // The note lists a name that could not be listed, with its odd byte escaped as \xe9.
        EXPECT_FALSE(explorer.NotListedNote->isHidden());
        EXPECT_TRUE(explorer.NotListedNote->text().contains("caf\\xe9.php")) << explorer.NotListedNote->text().toStdString();
        // Opening the sub-folder reads it.
        const QModelIndex sub = explorer.LocalModel->index(root + "/sub");
        explorer.LocalView->expand(sub);
        EXPECT_TRUE(QTest::qWaitFor([&] { return explorer.NotListedNote->text().contains("sub/\\xff.html"); },
                                    kPatienceMs))
            << explorer.NotListedNote->text().toStdString();
    }
    // The two odd files are unlinked by their raw byte names at the end.
    for (const QByteArray &name : {QByteArray("/caf\xe9.php"), QByteArray("/sub/\xff.html")})
        ::unlink((QFile::encodeName(root) + name).constData());
}


} // namespace

} // namespace project_dialogs_test
