/*
 * A dialog that fills its fields from one account's section of the accounts INI, named by the
 * account's GUID string, and writes them back on Apply. SetAccount must run first: it fixes the
 * section and sets the two unreadable flags. Those flags decide which empty fields DoApply accepts
 * and whether StoreCredential writes over the stored value.
 */
#include "ftpui/FtpAccountForm.h"

#include "platform/Guid.h"
#include "platform/IniFile.h"
#include "controls/DialogButtons.h"
#include "controls/HeaderBand.h"
#include "workspace/AccountManager.h"
#include "workspace/Credentials.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Used as a placeholder, so it shows only while the edit holds no text and is never itself stored.
const QString kUnreadableNote = QStringLiteral("(unreadable: stored under another credential passphrase)");

} // namespace

bool ShowCredential(QLineEdit *edit, const QString &stored)
{
    QString plain;
    const bool readable = TryDecryptCredential(stored, plain);
    edit->setText(plain);
    // The placeholder is cleared when the value is readable, so a note from an account loaded
    // earlier into the same form does not linger.
    edit->setPlaceholderText(readable ? QString() : kUnreadableNote);
    return readable;
}

void StoreCredential(TIniFile &ini, const QString &section, const QString &key, const QLineEdit *edit,
                     bool unreadable)
{
    // Empty and unreadable skips the write and keeps the old protected value. Anything typed is
    // always written. An empty field whose stored value was readable is also written, encrypted.
    if (!edit->text().isEmpty() || !unreadable)
        ini.WriteString(section, key, EncryptSerpentMD5Base64(edit->text()));
}

TFtpAccountForm::TFtpAccountForm(TIniFile &accounts, QWidget *parent) : QDialog(parent), m_accounts(accounts)
{
    setObjectName(QStringLiteral("FtpAccountForm"));
    setWindowTitle(QStringLiteral("FTP Account"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    Header = new THeaderBand(QStringLiteral("FTP Account:"), QString(), this);
    layout->addWidget(Header);
    auto *form = new QFormLayout;
    form->setContentsMargins(12, 4, 12, 4);
    const auto edit = [&](QLineEdit *&field, const char *name, const QString &label, const QString &hint) {
        field = new QLineEdit(this);
        field->setObjectName(QString::fromLatin1(name));
        form->addRow(label, field);
        Header->WatchHint(field, hint);
    };
    edit(AccName, "AccName", QStringLiteral("Description"), QStringLiteral("Description of the account"));
    edit(AccHost, "AccHost", QStringLiteral("Host Name"), QStringLiteral("Name of the FTP server"));
    edit(AccRdir, "AccRdir", QStringLiteral("Remote Directory"), QStringLiteral("Folder to open after log-in"));
    edit(AccUser, "AccUser", QStringLiteral("Login"), QStringLiteral("User name"));
    edit(AccPass, "AccPass", QStringLiteral("User Password"), QStringLiteral("Password"));
    AccPass->setEchoMode(QLineEdit::Password);
    // textEdited fires only on user edits, not on setText, so the lowering here does not trigger
    // itself and stored hosts loaded by SetAccount are left as they are.
    connect(AccHost, &QLineEdit::textEdited, this, [this](const QString &text) {
        // Host names are stored in lower case; the caret stays where it was.
        const int at = AccHost->cursorPosition();
        QString lower = text;
        // Lowering char by char keeps the count of QChars, so the saved caret position stays
        // valid: "Ftp" with the caret at 2 becomes "ftp" with the caret at 2.
        for (QChar &c : lower)
            c = c.toLower();
        if (lower != text) {
            AccHost->setText(lower);
            AccHost->setCursorPosition(at);
        }
    });
    AccPort = new QSpinBox(this);
    AccPort->setObjectName(QStringLiteral("AccPort"));
    // QSpinBox clamps a stored port outside this range when SetAccount sets it.
    AccPort->setRange(1, 65535);
    form->addRow(QStringLiteral("Port"), AccPort);
    AccPasv = new QCheckBox(QStringLiteral("Passive Mode"), this);
    AccPasv->setObjectName(QStringLiteral("AccPasv"));
    AccPrxy = new QCheckBox(QStringLiteral("Use Proxy"), this);
    AccPrxy->setObjectName(QStringLiteral("AccPrxy"));
    form->addRow(QString(), AccPasv);
    form->addRow(QString(), AccPrxy);
    layout->addLayout(form);
    AddApplyCancelRow(this, layout, ApplyButton, CancelButton);
    ApplyButton->setDefault(true);
    connect(ApplyButton, &QPushButton::clicked, this, [this] { DoApply(); });
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    resize(420, sizeHint().height());
}

void TFtpAccountForm::SetAccount(const QUuid &account)
{
    m_account = account;
    const QString section = GUIDToString(account);
    AccName->setText(m_accounts.ReadString(section, kAccountName, QString()));
    AccHost->setText(m_accounts.ReadString(section, kAccountHost, QString()));
    // These defaults ("/", port 21, passive on, proxy off) apply when a key is missing, as for a
    // new account.
    AccRdir->setText(m_accounts.ReadString(section, kAccountRdir, QStringLiteral("/")));
    m_userUnreadable = !ShowCredential(AccUser, m_accounts.ReadString(section, kAccountUser, QString()));
    m_passUnreadable = !ShowCredential(AccPass, m_accounts.ReadString(section, kAccountPass, QString()));
    AccPort->setValue(m_accounts.ReadInteger(section, kAccountPort, 21));
    AccPasv->setChecked(m_accounts.ReadBool(section, kAccountPasv, true));
    AccPrxy->setChecked(m_accounts.ReadBool(section, kAccountPrxy, false));
}

bool TFtpAccountForm::DoApply()
{
    bool valid = true;
    for (QLineEdit *field : {AccName, AccHost, AccRdir, AccUser, AccPass}) {
        // Only the login or password may stay empty, and only when it loaded unreadable. The loop
        // checks every field, so every empty one turns red at once rather than just the first.
        const bool kept = (field == AccUser && m_userUnreadable) || (field == AccPass && m_passUnreadable);
        if (field->text().isEmpty() && !kept) {
            MarkInvalid(field);
            valid = false;
        }
    }
    if (!valid)
        return false;
    const QString section = GUIDToString(m_account);
    m_accounts.WriteString(section, kAccountName, AccName->text());
    m_accounts.WriteString(section, kAccountHost, AccHost->text());
    m_accounts.WriteString(section, kAccountRdir, AccRdir->text());
    StoreCredential(m_accounts, section, kAccountUser, AccUser, m_userUnreadable);
    StoreCredential(m_accounts, section, kAccountPass, AccPass, m_passUnreadable);
    m_accounts.WriteInteger(section, kAccountPort, AccPort->value());
    m_accounts.WriteBool(section, kAccountPasv, AccPasv->isChecked());
    m_accounts.WriteBool(section, kAccountPrxy, AccPrxy->isChecked());
    // The file is written before accept, so the dialog closes with OK only after the account is on
    // disk.
    m_accounts.UpdateFile();
    accept();
    return true;
}
