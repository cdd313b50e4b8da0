#pragma once
// The FTP account store "accounts.dat": one section per account, named by the
// account's identifier. Credentials ("User", "Pass") are stored protected
// (Credentials.h). The file is written with owner-only permissions.

#include "workspace/StoreRecord.h"

#include <QString>
#include <QUuid>

class TIniFile;

inline const QString kAccountsFileName = QStringLiteral("accounts.dat");

inline const QString kAccountName = QStringLiteral("Name");
inline const QString kAccountHost = QStringLiteral("Host");
inline const QString kAccountRdir = QStringLiteral("Rdir");
inline const QString kAccountUser = QStringLiteral("User");
inline const QString kAccountPass = QStringLiteral("Pass");
inline const QString kAccountPort = QStringLiteral("Port");
inline const QString kAccountPasv = QStringLiteral("Pasv");
inline const QString kAccountPrxy = QStringLiteral("Prxy");

// Name shown in account lists for an account without one.
inline const QString kUntitledAccount = QStringLiteral("Untitled");

extern TIniFile *AccountsIni;

// Owns the INI object on the file and publishes it as AccountsIni.
class TAccountManager : public TStoreFile
{
public:
    explicit TAccountManager(const QString &fileName) : TStoreFile(fileName, AccountsIni) {}
};

extern TAccountManager *AccountManager;

// One account with the defaults of the account dialog; User and Pass in
// clear text.
struct TAccountRecord {
    QString Name;
    QString Host;
    QString Rdir = QStringLiteral("/");
    QString User;
    QString Pass;
    int Port = 21;
    bool Pasv = true;
    bool Prxy = false;
};

// Missing keys give the defaults above; User and Pass are read back from
// their protected form.
TAccountRecord ReadAccount(const TIniFile &ini, const QUuid &id);
// Writes all keys in the dialog's order, User and Pass protected.
void WriteAccount(TIniFile &ini, const QUuid &id, const TAccountRecord &account);
// The accounts in file order, shown by "Name" ("Untitled" when missing).
QList<TStoreRecord> ReadAccountList(const TIniFile &ini);
// Whether the store holds the account.
bool AccountExists(const TIniFile &ini, const QUuid &id);
// How messages name an account: its name in quotes and its host,
// "\"Live site\" (ftp.example.org)", as the store has them at the time of the
// message (the last name the user gave). An account no longer in the store is
// named as the store last had it in this run (when it was deleted, or read
// last), else by its identifier.
QString AccountLabel(const TIniFile &ini, const QUuid &id);
// The account's host in the same way; empty where it was never seen.
QString AccountHost(const TIniFile &ini, const QUuid &id);
// What a command that would use an account no longer in the store says.
QString MissingAccountMessage(const TIniFile &ini, const QUuid &id);
// Deletes an account. Each project of `projects` that uses it remembers it
// by its label (kProjectFTPAccountName), so that the project can name the
// account the user knew when it is gone.
void DeleteAccountRecord(TIniFile &accounts, TIniFile *projects, const QUuid &id);
