#include "workspace/AccountManager.h"

#include "platform/Guid.h"
#include "platform/IniFile.h"
#include "platform/VeAssert.h"
#include "workspace/Credentials.h"
#include "workspace/ProjectManager.h"

TIniFile *AccountsIni = nullptr;
TAccountManager *AccountManager = nullptr;

namespace {

QString ReadCredential(const TIniFile &ini, const QString &section, const QString &key)
{
    const QString stored = ini.ReadString(section, key, QString());
    return stored.isEmpty() ? QString() : DecryptSerpentMD5Base64(stored);
}

} // namespace

TAccountRecord ReadAccount(const TIniFile &ini, const QUuid &id)
{
    const QString section = GUIDToString(id);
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

QList<TStoreRecord> ReadAccountList(const TIniFile &ini)
{
    return ReadStoreRecords(ini, kAccountName, kUntitledAccount);
}

QString AccountLabel(const TIniFile &ini, const QUuid &id)
{
    const QString section = GUIDToString(id);
    return QStringLiteral("\"%1\" (%2)")
        .arg(ini.ReadString(section, kAccountName, kUntitledAccount), ini.ReadString(section, kAccountHost, QString()));
}

void DeleteAccountRecord(TIniFile &accounts, TIniFile *projects, const QUuid &id)
{
    const QString section = GUIDToString(id);
    if (projects && accounts.SectionExists(section)) {
        const QString label = AccountLabel(accounts, id);
        bool remembered = false;
        for (const QString &project : projects->ReadSections())
            if (projects->ReadString(project, kProjectFTPAccount, QString()).compare(section, Qt::CaseInsensitive) ==
                0) {
                projects->WriteString(project, kProjectFTPAccountName, label);
                remembered = true;
            }
        if (remembered)
            projects->UpdateFile();
    }
    DeleteStoreRecord(accounts, id);
}
