/*
 * Tests the account and project stores kept in INI files. They cover round trips, defaults for
 * missing or damaged keys, owner-only file modes, protected credentials, list reading and
 * deletion. Each TAccountManager or TProjectManager opens its file and sets the shared AccountsIni
 * or ProjectsIni pointer. For accounts, the pointer is null again once that manager is gone. The
 * Read/Write helpers therefore work only while a manager is alive.
 */
#include "platform/Guid.h"
#include "platform/IniFile.h"
#include "workspace/AccountManager.h"
#include "workspace/Credentials.h"
#include "workspace/ProjectManager.h"

#include "common/QtPrint.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace stores_test {

namespace {

// A file that cannot be opened reads as empty bytes, so the contains checks on it simply fail.
QByteArray ReadBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A failed open ends only this helper through the ASSERT; the calling test carries on.
void WriteBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Masking with 07777 keeps only the permission, set-id and sticky bits, so a result compares
// directly with 0600; a failed stat gives -1.
int ModeOf(const QString &path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// Compares all eight stored keys, so a round trip that loses or alters any one of them fails.
bool operator==(const TAccountRecord &a, const TAccountRecord &b)
{
    return a.Name == b.Name && a.Host == b.Host && a.Rdir == b.Rdir && a.User == b.User && a.Pass == b.Pass &&
           a.Port == b.Port && a.Pasv == b.Pasv && a.Prxy == b.Prxy;
}

bool operator==(const TProjectRecord &a, const TProjectRecord &b)
{
    return a.ProjectName == b.ProjectName && a.HttpServer == b.HttpServer && a.LocalURL == b.LocalURL &&
           a.LocalPath == b.LocalPath && a.RemoteURL == b.RemoteURL && a.RemotePath == b.RemotePath &&
           a.FTPAccount == b.FTPAccount;
}

} // namespace

TEST(AccountStore, RoundTripDefaultsAndProtectedCredentials)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("accounts.dat");
    {
        TAccountManager manager(path);
        ASSERT_EQ(AccountsIni, manager.Ini());
        const QUuid id = CreateGUID();
        // The password holds '=', ';' and CRLF, which would break an INI line if written as is;
        // the file check below shows it is not stored in the clear.
        TAccountRecord account{"My host", "ftp.example.org", "/www", "webuser", "p=ss;word\r\n", 2121, false, true};
        WriteAccount(*AccountsIni, id, account);
        EXPECT_TRUE(ReadAccount(*AccountsIni, id) == account);
        EXPECT_EQ(ModeOf(path), 0600);

        const QByteArray file = ReadBytes(path);
        EXPECT_FALSE(file.contains("webuser"));
        EXPECT_FALSE(file.contains("p=ss"));
        const QString section = GUIDToString(id);
        EXPECT_EQ(AccountsIni->ReadSection(section),
                  QStringList({"Name", "Host", "Rdir", "User", "Pass", "Port", "Pasv", "Prxy"}));
        EXPECT_EQ(DecryptSerpentMD5Base64(AccountsIni->ReadString(section, "User", "")), "webuser");
        // Booleans are stored as 0 and 1, and Port, Pasv and Prxy are written in the order the
        // section listing shows.
        EXPECT_TRUE(file.contains("Port=2121\nPasv=0\nPrxy=1\n")) << file.data();
    }
    // The manager went out of scope above, and its destruction cleared the shared pointer, so a
    // new manager must open the file before AccountsIni is used again.
    EXPECT_EQ(AccountsIni, nullptr);

    // A hand-made record with only a host: every other key has its default,
    // and the missing credentials read as empty (the anonymous log-in).
    const QUuid id = CreateGUID();
    WriteBytes(path, "[" + GUIDToString(id).toLatin1() + "]\nHost=ftp.example.org\n");
    TAccountManager manager(path);
    const TAccountRecord account = ReadAccount(*AccountsIni, id);
    // A section with only Host gives Rdir "/", port 21, passive on and proxy off, with empty user
    // and password.
    EXPECT_TRUE(account == (TAccountRecord{"", "ftp.example.org", "/", "", "", 21, true, false}));
    // An identifier with no section reads as a default-constructed record.
    EXPECT_TRUE(ReadAccount(*AccountsIni, CreateGUID()) == TAccountRecord());
}

TEST(ProjectStore, RoundTripAndTheDefaultProject)
{
    QTemporaryDir dir;
    TProjectManager manager(dir.filePath("projects.dat"));
    ASSERT_EQ(ProjectsIni, manager.Ini());
    const QString projectPath = "/usr/share/vantora/project/";

    // The all-zero identifier has no section: every default.
    const TProjectRecord none = ReadProject(*ProjectsIni, GUID_NULL, projectPath);
    EXPECT_EQ(none.ProjectName, "Untitled Project");
    EXPECT_EQ(none.HttpServer, hsmInternal);
    EXPECT_EQ(none.LocalURL, "http://127.0.0.1");
    EXPECT_EQ(none.LocalPath, projectPath);
    EXPECT_EQ(none.RemoteURL, "http://www.");
    EXPECT_EQ(none.RemotePath, "/public_html/");
    EXPECT_TRUE(none.FTPAccount.isNull());

    const QUuid id = CreateGUID();
    const TProjectRecord project{"Shop", hsmInternal,         "http://127.0.0.1/shop", "/home/me/shop",
                                 "http://www.shop.example", "/htdocs/",            CreateGUID()};
    WriteProject(*ProjectsIni, id, project);
    EXPECT_TRUE(ReadProject(*ProjectsIni, id, projectPath) == project);
    EXPECT_EQ(ModeOf(dir.filePath("projects.dat")), 0600);

    // In the other modes the base address and root are not per project.
    const QUuid other = CreateGUID();
    TProjectRecord external = project;
    external.HttpServer = hsmThirdParty;
    WriteProject(*ProjectsIni, other, external);
    // With a third-party server, LocalURL and LocalPath are not written at all.
    EXPECT_EQ(ProjectsIni->ReadSection(GUIDToString(other)),
              QStringList({"ProjectName", "HttpServer", "RemoteURL", "RemotePath", "FTPAccount"}));

    // Damaged values read as the defaults.
    const QString section = GUIDToString(other);
    ProjectsIni->WriteInteger(section, "HttpServer", 7);
    ProjectsIni->WriteString(section, "FTPAccount", "none");
    const TProjectRecord damaged = ReadProject(*ProjectsIni, other, projectPath);
    // The out-of-range mode 7 falls back to internal. LocalPath was never stored for this section,
    // so it still comes from projectPath.
    EXPECT_EQ(damaged.HttpServer, hsmInternal);
    EXPECT_TRUE(damaged.FTPAccount.isNull());
    EXPECT_EQ(damaged.LocalPath, projectPath);
}

TEST(Stores, ListsSkipInvalidSectionsAndDeleteLeavesReferences)
{
    QTemporaryDir dir;
    const QUuid a = CreateGUID(), b = CreateGUID(), p = CreateGUID();
    // The second section name is lower case, yet list[1].Id matches b, so section names are parsed
    // without regard to case.
    WriteBytes(dir.filePath("accounts.dat"), "[" + GUIDToString(a).toLatin1() + "]\nName=First\n"
                                             "[not a guid]\nName=Broken\n"
                                             "[" + GUIDToString(b).toLower().toLatin1() + "]\nHost=h\n");
    TAccountManager accounts(dir.filePath("accounts.dat"));
    TProjectManager projects(dir.filePath("projects.dat"));

    // The handler is a captureless lambda so that it converts to a function pointer, which is why
    // the list it fills must be static.
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext &, const QString &message) {
            if (type == QtWarningMsg)
                warnings.append(message);
        });
    const QList<TStoreRecord> list = ReadAccountList(*AccountsIni);
    // The previous handler is restored before any ASSERT can leave the test, so later tests log
    // normally.
    qInstallMessageHandler(previous);
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].contains("[not a guid]")) << warnings[0].toStdString();
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].Id, a);
    EXPECT_EQ(list[0].Text, "First");
    EXPECT_EQ(list[1].Id, b);
    // A valid section without Name is listed as "Untitled".
    EXPECT_EQ(list[1].Text, "Untitled");

    TProjectRecord project;
    project.FTPAccount = a;
    WriteProject(*ProjectsIni, p, project);
    // Removing ProjectName makes the project list fall back to "Untitled Project".
    ProjectsIni->DeleteKey(GUIDToString(p), "ProjectName");
    const QList<TStoreRecord> projectList = ReadProjectList(*ProjectsIni);
    ASSERT_EQ(projectList.size(), 1);
    EXPECT_EQ(projectList[0].Text, "Untitled Project");

    // Deleting a removes only its own section. The broken section stays in the file, and project p
    // still names a as its account.
    DeleteStoreRecord(*AccountsIni, a);
    EXPECT_EQ(ReadAccountList(*AccountsIni).size(), 1);
    EXPECT_FALSE(ReadBytes(dir.filePath("accounts.dat")).contains("First"));
    EXPECT_TRUE(ReadBytes(dir.filePath("accounts.dat")).contains("[not a guid]"));
    EXPECT_EQ(ReadProject(*ProjectsIni, p, "").FTPAccount, a);
}

TEST(Stores, ActiveProjectSetting)
{
    QTemporaryDir dir;
    TIniFile settings(dir.filePath("settings.dat"));
    EXPECT_TRUE(ReadActiveProject(settings).isNull());
    const QUuid id = CreateGUID();
    WriteActiveProject(settings, id);
    EXPECT_EQ(settings.ReadString("Application", "Project", ""), GUIDToString(id));
    EXPECT_EQ(ReadActiveProject(settings), id);
    // A value that is not a GUID reads back as a null identifier.
    settings.WriteString("Application", "Project", "garbage");
    EXPECT_TRUE(ReadActiveProject(settings).isNull());
}

} // namespace stores_test
