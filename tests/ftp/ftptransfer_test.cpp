// The editor's whole-file transfers against a real FTP server: the account's
// settings from accounts.dat, byte-exact download and upload through a
// temporary name, the replaced file's mode kept, failures that change nothing,
// and the worker thread that leaves the caller's event loop running. The
// server also misbehaves: it refuses to rename over a file or to make new
// files, sends too few or too many bytes, drops the connection mid-way, or is
// slow.

#include "common/PyFtpServer.h"

#include "platform/IniFile.h"
#include "ftp/FtpError.h"
#include "ftp/FtpTransfer.h"
#include "workspace/AccountManager.h"
#include "workspace/Credentials.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

namespace ftptransfer_test {

namespace {

const QUuid kAccount = QUuid::fromString(QStringLiteral("{12345678-1234-1234-1234-123456789ABC}"));

// Old and new texts of 1 MB, so that a connection dropped after 256 KB breaks
// off in the middle of either.
const QByteArray kOld = QByteArray(1 << 20, 'o');
const QByteArray kNew = QByteArray(1 << 20, 'n');
const QString kPage = QStringLiteral("/public_html/page.php");

QByteArray ReadFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class FtpTransferTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("public_html")));
        accounts = std::make_unique<TIniFile>(folder.filePath(QStringLiteral("accounts.dat")));
        Serve({});
    }

    // Starts the server, or gives the running one (which every transfer here
    // leaves without a connection) other misbehaviours, and points the account at it.
    void Serve(const std::vector<std::string> &options)
    {
        if (server && server->Port() > 0) {
            ASSERT_TRUE(server->Configure(options)) << "the FTP server took no new options";
        } else {
            server = std::make_unique<TPyFtpServer>(root.path().toStdString(), "site", "Site-Pass-1", options);
            ASSERT_GT(server->Port(), 0) << "the FTP server did not start (python3-pyftpdlib missing?)";
        }
        TAccountRecord account;
        account.Name = QStringLiteral("Test site");
        account.Host = QStringLiteral("127.0.0.1");
        account.User = QStringLiteral("site");
        account.Pass = QStringLiteral("Site-Pass-1");
        account.Port = server->Port();
        WriteAccount(*accounts, kAccount, account);
        EXPECT_TRUE(LoadSession(client, kAccount, *accounts, nullptr));
    }

    void Write(const QString &name, const QByteArray &bytes)
    {
        QFile file(ServedPath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QStringList Folder() const
    {
        return QDir(root.filePath(QStringLiteral("public_html")))
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    QString ServedPath(const QString &name) const { return root.filePath(QStringLiteral("public_html/") + name); }

    // Upload options that expect the stamp and, asked whether to write over
    // a file changed since, note its name in `asked` and say `answer`.
    TUploadOptions Asking(const TRemoteStamp &expected)
    {
        TUploadOptions options;
        options.Expected = &expected;
        options.AllowChanged = [this](const std::string &name) {
            asked.push_back(name);
            return answer;
        };
        return options;
    }

    // Someone else writes the file on the server, and it keeps its time.
    void WriteKeepingTime(const QString &name, const QByteArray &bytes)
    {
        struct stat before {
        };
        const QByteArray path = QFile::encodeName(ServedPath(name));
        ASSERT_EQ(::stat(path.constData(), &before), 0);
        Write(name, bytes);
        const timespec times[2] = {before.st_atim, before.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.constData(), times, 0), 0);
    }

    // Files of the user's beside page.php, bearing names an upload may work
    // with (their names and bytes), in a folder that holds nothing else; then
    // page.php uploaded: it gets the new bytes, and the user's files keep
    // theirs and are all that lies beside it.
    void UploadBesideFilesOfTheUser(const std::vector<std::pair<QString, QByteArray>> &theirs)
    {
        for (const QString &name : Folder())
            ASSERT_TRUE(QFile::remove(ServedPath(name)));
        Write(QStringLiteral("page.php"), kOld);
        QStringList expected{QStringLiteral("page.php")};
        for (const auto &[name, bytes] : theirs) {
            Write(name, bytes);
            expected.append(name);
        }
        UploadRemoteFile(client, kPage, kNew);
        EXPECT_EQ(ReadFile(ServedPath(QStringLiteral("page.php"))), kNew);
        for (const auto &[name, bytes] : theirs)
            EXPECT_EQ(ReadFile(ServedPath(name)), bytes) << name.toStdString();
        QStringList folder = Folder();
        folder.sort();
        expected.sort();
        EXPECT_EQ(folder, expected);
    }

    QTemporaryDir root;
    QTemporaryDir folder;
    std::unique_ptr<TPyFtpServer> server;
    std::unique_ptr<TIniFile> accounts;
    TFtpClient client;
    std::vector<std::string> asked;
    bool answer = false;
};

TEST_F(FtpTransferTest, SessionComesFromTheAccountAndTheProxyOptions)
{
    EXPECT_EQ(client.Host, "127.0.0.1");
    EXPECT_EQ(client.Username, "site");
    EXPECT_EQ(client.Password, "Site-Pass-1");
    EXPECT_EQ(client.Port, server->Port());
    EXPECT_TRUE(client.Passive);
    EXPECT_EQ(client.ProxySettings.ProxyType, fpcmNone);

    // A hand-made record without credentials logs in anonymously; "Prxy" brings in the proxy options.
    const QString section = kAccount.toString(QUuid::WithBraces).toUpper();
    accounts->EraseSection(section);
    accounts->WriteString(section, kAccountHost, QStringLiteral("ftp.example.org"));
    accounts->WriteBool(section, kAccountPrxy, true);
    TIniFile settings(folder.filePath(QStringLiteral("settings.ini")));
    settings.WriteInteger(kFtpClientSection, kFtpProxyType, fpcmOpen);
    settings.WriteString(kFtpClientSection, kFtpProxyHost, QStringLiteral("proxy.local"));
    settings.WriteString(kFtpClientSection, kFtpProxyUser, EncryptSerpentMD5Base64(QStringLiteral("pu")));
    settings.WriteString(kFtpClientSection, kFtpProxyPass, EncryptSerpentMD5Base64(QStringLiteral("pp")));
    TFtpClient other;
    EXPECT_TRUE(LoadSession(other, kAccount, *accounts, &settings));
    EXPECT_EQ(other.Username, kFtpAnonymousUser);
    EXPECT_EQ(other.Password, kFtpAnonymousPassword);
    EXPECT_EQ(other.Port, 21);
    EXPECT_EQ(other.ProxySettings.ProxyType, fpcmOpen);
    EXPECT_EQ(other.ProxySettings.Host, "proxy.local");
    EXPECT_EQ(other.ProxySettings.UserName, "pu");
    EXPECT_EQ(other.ProxySettings.Password, "pp");
    EXPECT_EQ(other.ProxySettings.Port, 21);
}

TEST_F(FtpTransferTest, DownloadAndUploadAreByteExactAndKeepTheMode)
{
    // UTF-16 with a byte-order mark and CR LF, as a document might hold it.
    const QByteArray original = QByteArray("\xFF\xFE<\0?\0\r\0\n\0", 10);
    {
        QFile file(ServedPath(QStringLiteral("page one.php")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(original);
    }
    ASSERT_EQ(chmod(QFile::encodeName(ServedPath(QStringLiteral("page one.php"))).constData(), 0754), 0);

    QByteArray data;
    DownloadRemoteFile(client, QStringLiteral("/public_html/page one.php"), data);
    EXPECT_EQ(data, original);
    EXPECT_FALSE(client.Connected());

    const QByteArray edited = QByteArray("\xE9t\xE9\r\n", 5); // windows-1252 bytes stay as they are
    std::vector<std::string> log;
    client.OnLog = [&log](const std::string &line) { log.push_back(line); };
    UploadRemoteFile(client, QStringLiteral("/public_html/page one.php"), edited);
    EXPECT_EQ(ReadFile(ServedPath(QStringLiteral("page one.php"))), edited);
    struct stat info {
    };
    ASSERT_EQ(stat(QFile::encodeName(ServedPath(QStringLiteral("page one.php"))).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0754u);
    // The bytes went to a temporary name first and were renamed over the file.
    EXPECT_NE(std::find(log.begin(), log.end(), "COMMAND:> STOR .page one.php.upload"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "COMMAND:> RNTO page one.php"), log.end());
    // Nothing but the file is left in the folder.
    EXPECT_EQ(QDir(root.filePath(QStringLiteral("public_html")))
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("page one.php")});

    UploadRemoteFile(client, QStringLiteral("/public_html/new.php"), edited);
    EXPECT_EQ(ReadFile(ServedPath(QStringLiteral("new.php"))), edited);
}

TEST_F(FtpTransferTest, FailuresChangeNothing)
{
    QByteArray data("kept");
    EXPECT_THROW(DownloadRemoteFile(client, QStringLiteral("/public_html/missing.php"), data), EFtpError);
    EXPECT_EQ(data, "kept");
    EXPECT_THROW(DownloadRemoteFile(client, QStringLiteral("/no/such/folder/a.php"), data), EFtpError);
    EXPECT_EQ(data, "kept");
    EXPECT_THROW(UploadRemoteFile(client, QStringLiteral("/no/such/folder/a.php"), data), EFtpError);
    EXPECT_FALSE(client.Connected());

    client.Password = "Wrong-Pass-2";
    try {
        DownloadRemoteFile(client, QStringLiteral("/public_html/a.php"), data);
        FAIL() << "log-in accepted";
    } catch (const EFtpError &error) {
        EXPECT_FALSE(error.Message().contains(QStringLiteral("Wrong-Pass-2")));
    }
    EXPECT_EQ(data, "kept");
}

TEST_F(FtpTransferTest, UploadKeepsAWholeCopyWhereTheServerRefusesToRenameOverAFile)
{
    // Even with every transfer of page.php cut off after 256 KB, the target is
    // never written directly: the old file steps aside, the new copy is
    // renamed in, the old one goes.
    Serve({"--refuse-rename-over", "--drop-after=262144"});
    Write(QStringLiteral("page.php"), kOld);
    ASSERT_EQ(chmod(QFile::encodeName(ServedPath(QStringLiteral("page.php"))).constData(), 0640), 0);
    UploadRemoteFile(client, kPage, kNew);
    EXPECT_EQ(ReadFile(ServedPath(QStringLiteral("page.php"))), kNew);
    EXPECT_EQ(Folder(), QStringList{QStringLiteral("page.php")});
    struct stat info {
    };
    ASSERT_EQ(stat(QFile::encodeName(ServedPath(QStringLiteral("page.php"))).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST_F(FtpTransferTest, ABrokenUploadNamesWhatIsOnTheServerAndTheNextOneRemovesItsCopies)
{
    struct Case {
        const char *What;
        std::vector<std::string> Options;
        QStringList Said;    // in the message
        QStringList NotSaid; // nowhere in it
        QStringList Folder;  // afterwards
        QByteArray Target;   // page.php's bytes afterwards
        QStringList Left;    // removed by the next upload, which the server lets through
    };
    const Case cases[] = {
        {"the connection drops in the middle of the temporary copy",
         {"--drop-upload-after=262144"},
         {QStringLiteral("The partial copy .page.php.upload was removed."), QStringLiteral("page.php is unchanged.")},
         {QStringLiteral("whole")},
         {QStringLiteral("page.php")},
         kOld,
         {}},
        {"the rename went through but its reply never came",
         {"--answerless=RNTO:1"},
         {QStringLiteral("page.php holds the new text (1048576 bytes).")},
         {QStringLiteral(".page.php.upload")},
         {QStringLiteral("page.php")},
         kNew,
         {}},
        {"the connection drops before the rename",
         {"--drop-on=RNFR:1"},
         {QStringLiteral("The new text is whole in .page.php.upload."), QStringLiteral("page.php is unchanged."),
          QStringLiteral("The next upload of page.php removes what it left.")},
         {},
         {QStringLiteral(".page.php.upload"), QStringLiteral("page.php")},
         kOld,
         {QStringLiteral(".page.php.upload")}},
        {"the connection drops between the renames where the old file steps aside",
         {"--refuse-rename-over", "--drop-on=RNFR:3"},
         {QStringLiteral("The new text is whole in .page.php.upload."), QStringLiteral("page.php is not on the server."),
          QStringLiteral("The previous content is in .page.php.previous.")},
         {},
         {QStringLiteral(".page.php.previous"), QStringLiteral(".page.php.upload")},
         QByteArray(),
         {QStringLiteral(".page.php.previous"), QStringLiteral(".page.php.upload")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        Serve(c.Options);
        for (const QString &name : Folder())
            ASSERT_TRUE(QFile::remove(ServedPath(name)));
        Write(QStringLiteral("page.php"), kOld);
        try {
            UploadRemoteFile(client, kPage, kNew);
            FAIL() << "the upload was reported whole";
        } catch (const EFtpError &error) {
            const QString message = error.Message();
            for (const QString &text : c.Said)
                EXPECT_TRUE(message.contains(text)) << message.toStdString();
            for (const QString &text : c.NotSaid)
                EXPECT_FALSE(message.contains(text)) << message.toStdString();
        }
        EXPECT_EQ(Folder(), c.Folder);
        EXPECT_EQ(ReadFile(ServedPath(QStringLiteral("page.php"))), c.Target);
        if (c.Folder.contains(QStringLiteral(".page.php.upload"))) {
            EXPECT_EQ(ReadFile(ServedPath(QStringLiteral(".page.php.upload"))), kNew);
        }
        if (c.Folder.contains(QStringLiteral(".page.php.previous"))) {
            EXPECT_EQ(ReadFile(ServedPath(QStringLiteral(".page.php.previous"))), kOld);
        }

        // The next save on a sound connection puts the file in place, removes
        // the copies this program left and says which.
        Serve(c.Options.front() == "--refuse-rename-over" ? std::vector<std::string>{"--refuse-rename-over"}
                                                          : std::vector<std::string>{});
        const TUploadResult result = UploadRemoteFile(client, kPage, QByteArray("third"));
        EXPECT_EQ(ReadFile(ServedPath(QStringLiteral("page.php"))), QByteArray("third"));
        EXPECT_EQ(Folder(), QStringList{QStringLiteral("page.php")});
        QStringList removed;
        for (const std::string &name : result.Removed)
            removed << QString::fromStdString(name);
        removed.sort();
        EXPECT_EQ(removed, c.Left);
    }
}

TEST_F(FtpTransferTest, AnUploadTheServerCutShortIsAFailure)
{
    // The server keeps half of what was sent and reports success all the same.
    Serve({"--cut-upload=524288"});
    Write(QStringLiteral("page.php"), kOld);
    try {
        UploadRemoteFile(client, kPage, kNew);
        FAIL() << "the upload was reported whole";
    } catch (const EFtpError &error) {
        EXPECT_TRUE(error.Message().contains(
            QStringLiteral("The server kept 524288 of the 1048576 bytes sent to .page.php.upload. page.php is unchanged.")))
            << error.Message().toStdString();
    }
    EXPECT_EQ(ReadFile(ServedPath(QStringLiteral("page.php"))), kOld);
    EXPECT_EQ(Folder(), QStringList{QStringLiteral("page.php")});

    // Written in place (no new file allowed, the user agreed), the cut is
    // still found and said.
    Serve({"--cut-upload=524288", "--no-new-files"});
    try {
        UploadRemoteFile(client, kPage, kNew, [](const std::string &) { return true; });
        FAIL() << "the upload was reported whole";
    } catch (const EFtpError &error) {
        EXPECT_TRUE(error.Message().contains(
            QStringLiteral("The server kept 524288 of the 1048576 bytes sent to page.php. page.php is incomplete.")))
            << error.Message().toStdString();
    }
}

TEST_F(FtpTransferTest, AChangeOnTheServerSinceTheDownloadIsAskedAbout)
{
    Write(QStringLiteral("page.php"), kOld);
    QByteArray data;
    TRemoteStamp stamp;
    DownloadRemoteFile(client, kPage, data, &stamp);
    EXPECT_EQ(stamp.Size, kOld.size());
    EXPECT_FALSE(stamp.Time.empty());

    // Unchanged: nothing is asked.
    TUploadOptions options = Asking(stamp);
    TUploadResult result = UploadRemoteFile(client, kPage, kNew, options);
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(result.Stamp.Size, kNew.size());
    stamp = result.Stamp; // as the document keeps it after its own save

    // Someone else's change: No keeps it, and so does an upload that cannot ask.
    Write(QStringLiteral("page.php"), "changed by someone else");
    EXPECT_THROW(UploadRemoteFile(client, kPage, QByteArray("mine"), options), EFtpDeclined);
    EXPECT_EQ(asked, std::vector<std::string>{"page.php"});
    options.AllowChanged = nullptr;
    EXPECT_THROW(UploadRemoteFile(client, kPage, QByteArray("mine"), options), EFtpDeclined);
    EXPECT_EQ(ReadFile(ServedPath(QStringLiteral("page.php"))), QByteArray("changed by someone else"));
    EXPECT_EQ(Folder(), QStringList{QStringLiteral("page.php")});

    // A file removed on the server is a change too; Yes writes.
    ASSERT_TRUE(QFile::remove(ServedPath(QStringLiteral("page.php"))));
    answer = true;
    options = Asking(stamp);
    result = UploadRemoteFile(client, kPage, QByteArray("mine"), options);
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_EQ(ReadFile(ServedPath(QStringLiteral("page.php"))), QByteArray("mine"));
    EXPECT_EQ(result.Stamp.Size, 4);
}

TEST_F(FtpTransferTest, FilesOfTheUserThatBearTheUploadsNamesAreLeftAlone)
{
    // Whether the server renames over a file or the old one has to step
    // aside, files that happen to bear the names the upload works with keep
    // their bytes; the upload takes free names beside them.
    for (const bool refuseRenameOver : {false, true}) {
        SCOPED_TRACE(refuseRenameOver ? "rename over refused" : "rename over allowed");
        Serve(refuseRenameOver ? std::vector<std::string>{"--refuse-rename-over"} : std::vector<std::string>{});
        ASSERT_NO_FATAL_FAILURE(UploadBesideFilesOfTheUser({{QStringLiteral(".page.php.upload"), "mine: upload"},
                                                            {QStringLiteral(".page.php.upload.1"), "mine: upload 1"},
                                                            {QStringLiteral(".page.php.previous"), "mine: previous"}}));
    }
}

// A name beside the file is taken for the upload only when the server says
// that nothing bears it. Where it cannot say (no SIZE, no MDTM, and dot names
// hidden from its listings), the upload takes a name of its own that no file
// of the user's bears, and leaves nothing behind.
TEST_F(FtpTransferTest, ANameIsTakenAsFreeOnlyWhenTheServerSaysSo)
{
    const std::vector<std::vector<std::string>> servers = {
        {"--no-size"},
        {"--no-size", "--hide-dot-names"},
        {"--no-size", "--no-mdtm", "--hide-dot-names"},
        {"--no-size", "--no-mdtm", "--hide-dot-names", "--refuse-rename-over"},
    };
    for (const std::vector<std::string> &options : servers) {
        std::string trace;
        for (const std::string &option : options)
            trace += option + ' ';
        SCOPED_TRACE(trace);
        Serve(options);
        ASSERT_NO_FATAL_FAILURE(UploadBesideFilesOfTheUser({{QStringLiteral(".page.php.upload"), "mine: upload"},
                                                            {QStringLiteral(".page.php.previous"), "mine: previous"}}));
    }
}

// Without MDTM the server shows a file's time only to the minute of its
// listing: a change of the same size made within it is found by the bytes,
// and not written over unasked. An unchanged file is written without a
// question.
TEST_F(FtpTransferTest, WithoutExactTimesASameSizeChangeIsFoundByItsBytes)
{
    for (const std::vector<std::string> &serverOptions :
         std::vector<std::vector<std::string>>{{"--no-mdtm"}, {"--no-mdtm", "--no-size"}}) {
        SCOPED_TRACE(serverOptions.size());
        Serve(serverOptions);
        Write(QStringLiteral("page.php"), kOld);
        QByteArray data;
        TRemoteStamp stamp;
        DownloadRemoteFile(client, kPage, data, &stamp);
        EXPECT_FALSE(stamp.Exact);
        EXPECT_FALSE(stamp.Digest.empty());

        asked.clear();
        const TUploadOptions options = Asking(stamp);
        TUploadResult result = UploadRemoteFile(client, kPage, kNew, options);
        EXPECT_TRUE(asked.empty());
        stamp = result.Stamp;

        // Someone else writes as many bytes, and the file keeps its time.
        QByteArray theirs = kNew;
        theirs[1000] = 't';
        ASSERT_NO_FATAL_FAILURE(WriteKeepingTime(QStringLiteral("page.php"), theirs));

        EXPECT_THROW(UploadRemoteFile(client, kPage, QByteArray("mine"), options), EFtpDeclined);
        EXPECT_EQ(asked, std::vector<std::string>{"page.php"});
        EXPECT_EQ(ReadFile(ServedPath(QStringLiteral("page.php"))), theirs);
    }
}

// A server that gave an exact time when the file was read and none when it
// is written (or the other way round) shows two times that cannot be
// compared: the bytes tell. The same bytes are written over without a
// question; another text of the same size is asked about.
TEST_F(FtpTransferTest, WhereTheServerTellsTheTimeOnlySometimesTheBytesTell)
{
    const struct {
        const char *Name;
        std::vector<std::string> Read, Written;
    } servers[] = {
        {"MDTM answered, then not", {}, {"--no-mdtm"}},
        {"MDTM not answered, then answered", {"--no-mdtm"}, {}},
    };
    for (const auto &server : servers) {
        SCOPED_TRACE(server.Name);
        Serve(server.Read);
        Write(QStringLiteral("page.php"), kOld);
        QByteArray data;
        TRemoteStamp stamp;
        DownloadRemoteFile(client, kPage, data, &stamp);
        Serve(server.Written);

        asked.clear();
        const TUploadOptions options = Asking(stamp);
        // Someone else writes as many bytes, and the file keeps its time.
        QByteArray theirs = kOld;
        theirs[1000] = 't';
        ASSERT_NO_FATAL_FAILURE(WriteKeepingTime(QStringLiteral("page.php"), theirs));
        EXPECT_THROW(UploadRemoteFile(client, kPage, kNew, options), EFtpDeclined);
        EXPECT_EQ(asked, std::vector<std::string>{"page.php"});
        EXPECT_EQ(ReadFile(ServedPath(QStringLiteral("page.php"))), theirs);

        // The file as it was read: written over, nothing asked.
        asked.clear();
        ASSERT_NO_FATAL_FAILURE(WriteKeepingTime(QStringLiteral("page.php"), kOld));
        UploadRemoteFile(client, kPage, kNew, options);
        EXPECT_TRUE(asked.empty());
        EXPECT_EQ(ReadFile(ServedPath(QStringLiteral("page.php"))), kNew);
    }
}

TEST_F(FtpTransferTest, WhereNoNewFileIsAllowedTheDirectWriteIsAskedFirst)
{
    Serve({"--no-new-files"});
    Write(QStringLiteral("page.php"), kOld);
    std::vector<std::string> asked;
    bool answer = false;
    const TAllowDirectWrite allow = [&](const std::string &name) {
        asked.push_back(name);
        return answer;
    };
    EXPECT_THROW(UploadRemoteFile(client, kPage, kNew, allow), EFtpError);
    EXPECT_EQ(asked, std::vector<std::string>{"page.php"});
    EXPECT_EQ(ReadFile(ServedPath(QStringLiteral("page.php"))), kOld);
    // Without anyone to ask, nothing is written either.
    EXPECT_THROW(UploadRemoteFile(client, kPage, kNew), EFtpError);
    EXPECT_EQ(ReadFile(ServedPath(QStringLiteral("page.php"))), kOld);

    answer = true;
    UploadRemoteFile(client, kPage, kNew, allow);
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_EQ(ReadFile(ServedPath(QStringLiteral("page.php"))), kNew);
    EXPECT_EQ(Folder(), QStringList{QStringLiteral("page.php")});
}

TEST_F(FtpTransferTest, ADownloadOfAnotherSizeThanTheServerGaveIsAFailure)
{
    struct Case {
        std::vector<std::string> Options;
        bool Whole;
    };
    const Case cases[] = {
        {{"--short"}, false},             // half the file, then 226
        {{"--long"}, false},              // twice the file, then 226
        {{"--drop-after=262144"}, false}, // the connection drops mid-way
        {{"--slow=262144"}, true},        // slow, but whole
    };
    Write(QStringLiteral("page.php"), kOld);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Options.front());
        Serve(c.Options);
        QByteArray data("kept");
        if (c.Whole) {
            DownloadRemoteFile(client, kPage, data);
            EXPECT_EQ(data, kOld);
        } else {
            EXPECT_THROW(DownloadRemoteFile(client, kPage, data), EFtpError);
            EXPECT_EQ(data, "kept");
        }
        EXPECT_FALSE(client.Connected());
    }
}

TEST_F(FtpTransferTest, JobRunsOnAWorkerWhileTheCallersEventsGoOn)
{
    int argc = 1;
    char name[] = "test";
    char *argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    const QByteArray big(8 << 20, 'z');
    {
        QFile file(ServedPath(QStringLiteral("big.bin")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(big);
    }
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(1);
    // The job waits for the timer so that it cannot end before the loop runs.
    QByteArray data;
    RunFtpJob([&] {
        DownloadRemoteFile(client, QStringLiteral("/public_html/big.bin"), data);
        while (ticks < 3)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    EXPECT_GE(ticks, 3);
    EXPECT_EQ(data, big);
    // An error of the job reaches the caller.
    EXPECT_THROW(RunFtpJob([&] { DownloadRemoteFile(client, QStringLiteral("/public_html/none"), data); }), EFtpError);
}

} // namespace

} // namespace ftptransfer_test
