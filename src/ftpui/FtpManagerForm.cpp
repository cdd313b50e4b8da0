/*
 * Manages stored FTP accounts and the client's proxy options in one dialog with two stacked pages:
 * the account list at index 0 and the proxy page at index 1. Add and Edit go through OnEditAccount
 * and reload the list only when it reports success; Delete removes the record at once. FtpOptions
 * loads the proxy settings into the second page and switches to it. Apply and Cancel act on
 * whichever page is shown: on the proxy page they return to the list, on the list page they close
 * the dialog.
 */
#include "ftpui/FtpManagerForm.h"

#include "controls/DialogButtons.h"
#include "controls/HeaderBand.h"
#include "controls/StoreListDelegate.h"
#include "ftp/FtpTransfer.h"
#include "ftpui/FtpAccountForm.h"
#include "platform/Guid.h"
#include "platform/IniFile.h"
#include "settings/MessageBoxes.h"
#include "workspace/AccountManager.h"
#include "workspace/Credentials.h"
#include "workspace/ProjectManager.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// The index of an entry here is what is stored as the proxy type, so the order must stay fixed.
const char *const kProxyTypes[] = {
    "None (Direct Connection)",
    "UserSite (Send command USER user@hostname)",
    "Site (Send command SITE (with logon))",
    "Open (Send command OPEN)'",
    "UserPass (USER / PASS)",
    "Transparent",
};

} // namespace

// Pages are added list first, then proxy; ProxyPageShown and the page switches depend on this
// order.
TFtpManagerForm::TFtpManagerForm(TIniFile &accounts, TIniFile &settings, QWidget *parent)
    : QDialog(parent), m_accounts(accounts), m_settings(settings)
{
    setObjectName(QStringLiteral("FtpManagerForm"));
    setWindowTitle(QStringLiteral("FTP Accounts"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    Header = new THeaderBand(QStringLiteral("FTP Account:"), QStringLiteral("Manage your FTP accounts"), this);
    layout->addWidget(Header);
    Pages = new QStackedWidget(this);
    layout->addWidget(Pages, 1);

    auto *listPage = new QWidget(Pages);
    listPage->setObjectName(QStringLiteral("ListPage"));
    auto *listLayout = new QHBoxLayout(listPage);
    AccountList = new QListWidget(listPage);
    AccountList->setObjectName(QStringLiteral("AccountList"));
    AccountList->setSortingEnabled(true);
    TStoreListDelegate::Install(AccountList, AccountListIcon());
    // A double click does the same as the Edit button.
    connect(AccountList, &QListWidget::itemDoubleClicked, this, [this] { EditAccount(); });
    listLayout->addWidget(AccountList, 1);
    auto *listButtons = new QVBoxLayout;
    AddButton = new QPushButton(QStringLiteral("&Add Account"), listPage);
    EditButton = new QPushButton(QStringLiteral("&Edit Account "), listPage);
    DeleteButton = new QPushButton(QStringLiteral("&Delete"), listPage);
    OptionsButton = new QPushButton(QStringLiteral("&FTP Options"), listPage);
    for (QPushButton *button : {AddButton, EditButton, DeleteButton, OptionsButton})
        listButtons->addWidget(button);
    listButtons->addStretch();
    listLayout->addLayout(listButtons);
    connect(AddButton, &QPushButton::clicked, this, [this] { AddAccount(); });
    connect(EditButton, &QPushButton::clicked, this, [this] { EditAccount(); });
    connect(DeleteButton, &QPushButton::clicked, this, [this] { DeleteAccount(); });
    connect(OptionsButton, &QPushButton::clicked, this, [this] { FtpOptions(); });
    Pages->addWidget(listPage);

    auto *proxyPage = new QWidget(Pages);
    proxyPage->setObjectName(QStringLiteral("ProxyPage"));
    auto *form = new QFormLayout(proxyPage);
    ProxyTypeBox = new QComboBox(proxyPage);
    ProxyTypeBox->setObjectName(QStringLiteral("ProxyTypeBox"));
    for (const char *type : kProxyTypes)
        ProxyTypeBox->addItem(QString::fromLatin1(type));
    ProxyHostEdit = new QLineEdit(proxyPage);
    ProxyHostEdit->setObjectName(QStringLiteral("ProxyHostEdit"));
    ProxyUserEdit = new QLineEdit(proxyPage);
    ProxyUserEdit->setObjectName(QStringLiteral("ProxyUserEdit"));
    ProxyPassEdit = new QLineEdit(proxyPage);
    ProxyPassEdit->setObjectName(QStringLiteral("ProxyPassEdit"));
    ProxyPassEdit->setEchoMode(QLineEdit::Password);
    ProxyPort = new QSpinBox(proxyPage);
    ProxyPort->setObjectName(QStringLiteral("ProxyPort"));
    // The spin box limits the port to 1..65535.
    ProxyPort->setRange(1, 65535);
    PassphraseEdit = new QLineEdit(proxyPage);
    PassphraseEdit->setObjectName(QStringLiteral("PassphraseEdit"));
    PassphraseEdit->setEchoMode(QLineEdit::Password);
    PassphraseEdit->setPlaceholderText(QStringLiteral("(built in)"));
    form->addRow(QStringLiteral("Proxy Type"), ProxyTypeBox);
    form->addRow(QStringLiteral("Proxy Host"), ProxyHostEdit);
    form->addRow(QStringLiteral("Proxy User ID"), ProxyUserEdit);
    form->addRow(QStringLiteral("Proxy Password"), ProxyPassEdit);
    form->addRow(QStringLiteral("Proxy Port"), ProxyPort);
    form->addRow(QStringLiteral("Credential Passphrase"), PassphraseEdit);
    Pages->addWidget(proxyPage);

    // Fills ApplyButton and CancelButton, which are connected on the next lines.
    AddApplyCancelRow(this, layout, ApplyButton, CancelButton);
    connect(ApplyButton, &QPushButton::clicked, this, [this] { OnApply(); });
    connect(CancelButton, &QPushButton::clicked, this, [this] { OnCancel(); });

    // The default editor is a modal account form on the same accounts store, and it counts as done
    // only when accepted. The member can be replaced, since Add and Edit call it only through
    // OnEditAccount.
    OnEditAccount = [this](const QUuid &account) {
        TFtpAccountForm dialog(m_accounts, this);
        dialog.SetAccount(account);
        return dialog.exec() == QDialog::Accepted;
    };
    PopulateAccountList();
    resize(480, 340);
}

// With clearOnly, the list is emptied without reading the store.
void TFtpManagerForm::PopulateAccountList(bool clearOnly)
{
    AccountList->clear();
    if (!clearOnly)
        FillStoreList(AccountList, ReadAccountList(m_accounts));
}

QUuid TFtpManagerForm::GetSelectedAccount() const
{
    return SelectedStoreId(AccountList);
}

bool TFtpManagerForm::ProxyPageShown() const
{
    return Pages->currentIndex() == 1;
}

void TFtpManagerForm::AddAccount()
{
    // A fresh GUID makes the editor work on a new record; the list is reloaded only when it
    // reports success.
    if (OnEditAccount(CreateGUID()))
        PopulateAccountList();
}

void TFtpManagerForm::EditAccount()
{
    const QUuid account = GetSelectedAccount();
    // The id is null when nothing is selected, and then nothing happens.
    if (!account.isNull() && OnEditAccount(account))
        PopulateAccountList();
}

void TFtpManagerForm::DeleteAccount()
{
    const QUuid account = GetSelectedAccount();
    if (account.isNull())
        return;
    // Removes the account's record from both the accounts store and ProjectsIni, with no prompt.
    DeleteAccountRecord(m_accounts, ProjectsIni, account);
    PopulateAccountList();
}

void TFtpManagerForm::FtpOptions()
{
    const int type = m_settings.ReadInteger(kFtpClientSection, kFtpProxyType, 0);
    // A stored type outside the list falls back to 0; for example, 7 with six entries shows
    // "None".
    ProxyTypeBox->setCurrentIndex(type >= 0 && type < ProxyTypeBox->count() ? type : 0);
    ProxyHostEdit->setText(m_settings.ReadString(kFtpClientSection, kFtpProxyHost, QString()));
    // The unreadable flags are kept for OnApply, which passes them to StoreCredential with the
    // field contents.
    m_proxyUserUnreadable =
        !ShowCredential(ProxyUserEdit, m_settings.ReadString(kFtpClientSection, kFtpProxyUser, QString()));
    m_proxyPassUnreadable =
        !ShowCredential(ProxyPassEdit, m_settings.ReadString(kFtpClientSection, kFtpProxyPass, QString()));
    // With no stored port, the field shows 21.
    ProxyPort->setValue(m_settings.ReadInteger(kFtpClientSection, kFtpProxyPort, 21));
    PassphraseEdit->setText(m_settings.ReadString(kCredentialSection, kCredentialPassphraseKey, QString()));
    Pages->setCurrentIndex(1);
}

void TFtpManagerForm::OnApply()
{
    // On the list page, Apply writes the accounts store to its file and accepts the dialog.
    if (!ProxyPageShown()) {
        m_accounts.UpdateFile();
        accept();
        return;
    }
    // A new passphrase first: the stored credentials move to it, and the
    // proxy credentials below are written under it.
    const QString passphrase = PassphraseEdit->text();
    if (passphrase != m_settings.ReadString(kCredentialSection, kCredentialPassphraseKey, QString())) {
        const int unreadable = ChangeCredentialPassphrase(m_settings, &m_accounts, passphrase);
        if (unreadable > 0)
            Warning(QStringLiteral("%1 stored credentials could not be read with the old passphrase; they were "
                                   "left as they were and must be entered again.")
                        .arg(unreadable));
        // The proxy credentials are tried again under the new passphrase, which refreshes their
        // unreadable flags; the decrypted text itself is not used.
        QString plain;
        m_proxyUserUnreadable =
            !TryDecryptCredential(m_settings.ReadString(kFtpClientSection, kFtpProxyUser, QString()), plain);
        m_proxyPassUnreadable =
            !TryDecryptCredential(m_settings.ReadString(kFtpClientSection, kFtpProxyPass, QString()), plain);
    }
    m_settings.WriteInteger(kFtpClientSection, kFtpProxyType, ProxyTypeBox->currentIndex());
    m_settings.WriteString(kFtpClientSection, kFtpProxyHost, ProxyHostEdit->text());
    StoreCredential(m_settings, kFtpClientSection, kFtpProxyUser, ProxyUserEdit, m_proxyUserUnreadable);
    StoreCredential(m_settings, kFtpClientSection, kFtpProxyPass, ProxyPassEdit, m_proxyPassUnreadable);
    m_settings.WriteInteger(kFtpClientSection, kFtpProxyPort, ProxyPort->value());
    // The settings file is written, and the dialog goes back to the list page instead of closing.
    m_settings.UpdateFile();
    Pages->setCurrentIndex(0);
}

void TFtpManagerForm::OnCancel()
{
    // On the proxy page, Cancel only leaves the page; nothing is written, and FtpOptions reloads
    // the fields from settings next time.
    if (ProxyPageShown())
        Pages->setCurrentIndex(0);
    else
        QDialog::reject();
}

void TFtpManagerForm::reject()
{
    // Escape and the window's close route through OnCancel, so on the proxy page they return to
    // the list instead of rejecting the dialog.
    OnCancel();
}
