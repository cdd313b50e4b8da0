#pragma once
// TFtpAccountForm: edits one FTP account of "accounts.dat". Every text field
// must be filled before Apply writes; an empty one turns red. The login and
// password are stored protected. A stored credential that the passphrase in
// use cannot read is shown as unreadable (an empty field saying so): left
// empty, Apply keeps the stored value instead of writing something else over
// it; typed in again, it replaces it.

#include <QDialog>
#include <QUuid>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class TIniFile;
class THeaderBand;

class TFtpAccountForm : public QDialog
{
public:
    TFtpAccountForm(TIniFile &accounts, QWidget *parent = nullptr);

    void SetAccount(const QUuid &account);
    const QUuid &Account() const { return m_account; }
    // Validates and writes; closes with OK when it wrote.
    bool DoApply();

    QLineEdit *AccName = nullptr, *AccHost = nullptr, *AccRdir = nullptr, *AccUser = nullptr, *AccPass = nullptr;
    QSpinBox *AccPort = nullptr;
    QCheckBox *AccPasv = nullptr, *AccPrxy = nullptr;
    QPushButton *ApplyButton = nullptr, *CancelButton = nullptr;
    THeaderBand *Header = nullptr;

    bool UserUnreadable() const { return m_userUnreadable; }
    bool PassUnreadable() const { return m_passUnreadable; }

private:
    TIniFile &m_accounts;
    QUuid m_account;
    bool m_userUnreadable = false;
    bool m_passUnreadable = false;
};

// Shows a stored protected value in an edit: decrypted, or empty with a note
// when it cannot be read. Returns whether it was readable.
bool ShowCredential(QLineEdit *edit, const QString &stored);
// Stores an edit's text protected under the key; an empty edit that showed an
// unreadable value leaves that value as it is.
void StoreCredential(TIniFile &ini, const QString &section, const QString &key, const QLineEdit *edit,
                     bool unreadable);
