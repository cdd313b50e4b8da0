#pragma once
// TFtpManagerForm ("FTP Accounts"): the list of FTP accounts (add, edit,
// delete) and, on a second page, the FTP proxy options of settings section
// "FTP Client" with the credential passphrase. The account dialog it opens
// is replaceable for tests (OnEditAccount).

#include <QDialog>
#include <QUuid>

#include <functional>

class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class TIniFile;
class THeaderBand;

class TFtpManagerForm : public QDialog
{
public:
    TFtpManagerForm(TIniFile &accounts, TIniFile &settings, QWidget *parent = nullptr);

    void AddAccount();
    void EditAccount();
    void DeleteAccount();
    void FtpOptions();
    void OnApply();
    void OnCancel();
    void PopulateAccountList(bool clearOnly = false);
    QUuid GetSelectedAccount() const;
    bool ProxyPageShown() const;

    // Shows the account dialog on an identifier; returns whether it wrote.
    // The default runs TFtpAccountForm modally.
    std::function<bool(const QUuid &account)> OnEditAccount;

    THeaderBand *Header = nullptr;
    QStackedWidget *Pages = nullptr;
    QListWidget *AccountList = nullptr;
    QPushButton *AddButton = nullptr, *EditButton = nullptr, *DeleteButton = nullptr, *OptionsButton = nullptr;
    QComboBox *ProxyTypeBox = nullptr;
    QLineEdit *ProxyHostEdit = nullptr, *ProxyUserEdit = nullptr, *ProxyPassEdit = nullptr;
    QLineEdit *PassphraseEdit = nullptr;
    QSpinBox *ProxyPort = nullptr;
    QPushButton *ApplyButton = nullptr, *CancelButton = nullptr;

protected:
    void reject() override; // Escape: as Cancel

private:
    TIniFile &m_accounts;
    TIniFile &m_settings;
    bool m_proxyUserUnreadable = false;
    bool m_proxyPassUnreadable = false;
};
