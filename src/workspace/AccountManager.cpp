/*
 * Reads and writes FTP account records in an INI store, with User and Pass passed through
 * EncryptSerpentMD5Base64 and DecryptSerpentMD5Base64. It also keeps a per-run cache of each
 * account's name and host, guarded by a mutex, so that messages can still name an account after
 * its section is gone. SeenAccount refreshes that cache whenever the section exists.
 * ReadAccountList, AccountLabel, AccountHost and DeleteAccountRecord all go through SeenAccount.
 * DeleteAccountRecord therefore takes the label before deleting the section.
 */
#include "workspace/AccountManager.h"

#include "platform/Guid.h"
#include "platform/IniFile.h"
#include "platform/VeAssert.h"
#include "workspace/Credentials.h"
#include "workspace/ProjectManager.h"

#include <QHash>

#include <mutex>
#include <optional>

TIniFile *AccountsIni = nullptr;
TAccountManager *AccountManager = nullptr;

namespace {

QString ReadCredential(const TIniFile &ini, const QString &section, const QString &key)
{
    const QString stored = ini.ReadString(section, key, QString());
    // An empty or missing value gives an empty string without calling the decryption.
    return stored.isEmpty() ? QString() : DecryptSerpentMD5Base64(stored);
}

} // namespace

TAccountRecord ReadAccount(const TIniFile &ini, const QUuid &id)
{
    const QString section = GUIDToString(id);
    // A default-built record supplies the fallbacks, so a missing key reads as the struct's
    // default, for example Port 21 or Rdir "/".
    const TAccountRecord defaults;
    TAccountRecord account;
    account.Name = ini.ReadString(section, kAccountName, defaults.Name);
    account.Host = ini.ReadString(section, kAccountHost, defaults.Host);
    account.Rdir = ini.ReadString(section, kAccountRdir, defaults.Rdir);
    account.User = ReadCredential(ini, section, kAccountUser);
    account.Pass = ReadCredential(ini, section, kAccountPass);
    account.Port = ini.ReadInteger(section, kAccountPort, defaults.Port);
    account.Pasv = ini.ReadBool(section, kAccountPasv, defaults.Pasv);
    account.Prxy = ini.ReadBool(section, kAccountPrxy, defaults.Prxy);
    return account;
}

void WriteAccount(TIniFile &ini, const QUuid &id, const TAccountRecord &account)
{
    // The section name is built from the id, so a null id would name a section that no account
    // owns.
    VE_ASSERT(!id.isNull());
    const QString section = GUIDToString(id);
    ini.WriteString(section, kAccountName, account.Name);
    ini.WriteString(section, kAccountHost, account.Host);
    ini.WriteString(section, kAccountRdir, account.Rdir);
    ini.WriteString(section, kAccountUser, EncryptSerpentMD5Base64(account.User));
    ini.WriteString(section, kAccountPass, EncryptSerpentMD5Base64(account.Pass));
    ini.WriteInteger(section, kAccountPort, account.Port);
    ini.WriteBool(section, kAccountPasv, account.Pasv);
    ini.WriteBool(section, kAccountPrxy, account.Prxy);
}


namespace {

// Each account's name and host as the store last had them in this run.
struct TSeenAccount {
    QString Name;
    QString Host;
};

std::mutex g_seenMutex;

QHash<QUuid, TSeenAccount> &SeenAccounts()
{
    // The map is created on first use and is only touched while g_seenMutex is held.
    static QHash<QUuid, TSeenAccount> seen;
    return seen;
}

// The account as the store has it now (noted), else as it was seen last.
std::optional<TSeenAccount> SeenAccount(const TIniFile &ini, const QUuid &id)
{
    const QString section = GUIDToString(id);
    // The lock covers both the INI reads and the cache write, so concurrent callers cannot
    // interleave a stale entry.
    const std::lock_guard lock(g_seenMutex);
    if (ini.SectionExists(section)) {
        // A section without Name is cached as "Untitled" and one without Host as an empty host.
        TSeenAccount now{ini.ReadString(section, kAccountName, kUntitledAccount),
                         ini.ReadString(section, kAccountHost, QString())};
        SeenAccounts()[id] = now;
        return now;
    }
    // The section is gone, so the last noted entry is returned; an id never seen in this run gives
    // nullopt.
    const auto found = SeenAccounts().constFind(id);
    if (found == SeenAccounts().constEnd())
        return std::nullopt;
    return *found;
}

} // namespace

QList<TStoreRecord> ReadAccountList(const TIniFile &ini)
{
    const QList<TStoreRecord> records = ReadStoreRecords(ini, kAccountName, kUntitledAccount);
    // As the user saw them listed: one deleted later is named so.
    for (const TStoreRecord &record : records)
        SeenAccount(ini, record.Id);
    return records;
}

bool AccountExists(const TIniFile &ini, const QUuid &id)
{
    return !id.isNull() && ini.SectionExists(GUIDToString(id));
}

QString AccountLabel(const TIniFile &ini, const QUuid &id)
{
    const std::optional<TSeenAccount> account = SeenAccount(ini, id);
    // For an account never seen, the label falls back to the identifier string from GUIDToString.
    return account ? QStringLiteral("\"%1\" (%2)").arg(account->Name, account->Host) : GUIDToString(id);
}

QString AccountHost(const TIniFile &ini, const QUuid &id)
{
    const std::optional<TSeenAccount> account = SeenAccount(ini, id);
    return account ? account->Host : QString();
}

QString MissingAccountMessage(const TIniFile &ini, const QUuid &id)
{
    return QStringLiteral("The FTP account %1 no longer exists (it was deleted in Tools > FTP Accounts).")
        .arg(AccountLabel(ini, id));
}

void DeleteAccountRecord(TIniFile &accounts, TIniFile *projects, const QUuid &id)
{
    const QString section = GUIDToString(id);
    // Read last here: the name it is given from now on is the one it has now.
    const QString label = AccountLabel(accounts, id);
    // Projects are only touched while the account still exists, and their stored account id is
    // compared case-insensitively.
    if (projects && accounts.SectionExists(section)) {
        bool remembered = false;
        for (const QString &project : projects->ReadSections())
            if (projects->ReadString(project, kProjectFTPAccount, QString()).compare(section, Qt::CaseInsensitive) ==
                0) {
                projects->WriteString(project, kProjectFTPAccountName, label);
                remembered = true;
            }
        // The projects file is written only when at least one project was changed.
        if (remembered)
            projects->UpdateFile();
    }
    // The record is deleted whether or not a projects store was given.
    DeleteStoreRecord(accounts, id);
}
