// The FTP client against a real FTP server (pyftpdlib) on loopback, serving a
// temporary folder: listing, byte-exact transfers both ways in both modes,
// folders, rename, delete, permissions, and a server killed mid-transfer.

#include "common/PyFtpServer.h"

#include "ftp/FtpClient.h"
#include "ftp/FtpError.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <sys/stat.h>

namespace ftpserver_test {

namespace {

const std::string kUser = "webmaster";
// TearDown fails the test if any logged line contains this text, so it must appear only where the
// client sends it.
const std::string kPassword = "pa55-w0rd!";

// The bytes depend only on the seed, so a failing run can be repeated; each byte is the low eight
// bits of one 32-bit draw.
QByteArray RandomBytes(std::size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    QByteArray bytes(qsizetype(size), Qt::Uninitialized);
    for (char &c : bytes)
        c = char(random());
    // Line breaks of every kind, which an ASCII-type transfer would change.
    bytes.replace(0, 6, "a\r\nb\nc");
    return bytes;
}

QByteArray ReadFile(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty, so a missing file never equals non-empty
    // content.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Each test gets its own temporary folder, served by a new server on loopback, and a client that
// is set up but not yet connected.
class FtpServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        server = std::make_unique<TPyFtpServer>(root.path().toStdString(), kUser, kPassword);
        // A port of zero or less means the server process did not come up, and the failed
        // assertion in SetUp ends the test before the client is used.
        ASSERT_GT(server->Port(), 0) << "the FTP server did not start (python3-pyftpdlib missing?)";
        client.Host = "127.0.0.1";
        client.Port = server->Port();
        client.Username = kUser;
        client.Password = kPassword;
        client.IdleTimeout = kPatienceMs;
        // Every log line is kept for the password check in TearDown.
        client.OnLog = [this](const std::string &line) { log.push_back(line); };
    }

    void TearDown() override
    {
        for (const std::string &line : log)
            EXPECT_EQ(line.find(kPassword), std::string::npos) << line;
    }

    QTemporaryDir root;
    std::unique_ptr<TPyFtpServer> server;
    TFtpClient client;
    std::vector<std::string> log;
};

TEST_F(FtpServerTest, UploadListDownloadByteExactInBothModes)
{
    // 3 MiB with seed 1, large enough to need many reads on the data connection.
    const QByteArray content = RandomBytes(3u << 20, 1);
    // Each mode connects and quits on its own, so nothing of the passive session carries into the
    // active one.
    for (const bool passive : {true, false}) {
        SCOPED_TRACE(passive ? "passive" : "active");
        client.Passive = passive;
        client.Connect();
        // The passive run uses a name with a space, which must reach the server and the disk as
        // one name.
        const std::string name = passive ? "site data.bin" : "active.bin";

        QByteArray upload = content;
        QBuffer source(&upload);
        source.open(QIODevice::ReadOnly);
        std::int64_t expected = 0;
        // The size the client announces before sending must be the whole buffer, not what it has
        // read so far.
        client.OnWorkBegin = [&](std::int64_t size) { expected = size; };
        client.Put(source, name);
        EXPECT_EQ(expected, content.size());
        EXPECT_EQ(ReadFile(root.filePath(QString::fromStdString(name))), content);
        EXPECT_EQ(client.Size(name), content.size());

        client.List();
        // The listing must show the uploaded file as a plain file of the same size that SIZE
        // reported.
        const TFtpListEntry *entry = FindFtpEntry(client.DirectoryListing().Entries, name);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->ItemType, ditFile);
        EXPECT_EQ(entry->Size, content.size());

        QByteArray received;
        QBuffer sink(&received);
        sink.open(QIODevice::WriteOnly);
        client.Get(name, sink);
        EXPECT_EQ(received, content);
        client.Quit();
    }
}

TEST_F(FtpServerTest, ProgressComesAtOnceThenAtMostTwentyTimesASecondAndEndsWithTheTotal)
{
    // 24 MiB with seed 4, written straight into the served folder so the download has something to
    // fetch.
    const QByteArray content = RandomBytes(24u << 20, 4);
    ASSERT_TRUE([&] {
        QFile file(root.filePath("down.bin"));
        return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
    }());
    client.Connect();
    using TClock = std::chrono::steady_clock;
    std::vector<std::pair<TClock::time_point, std::int64_t>> notices;
    // When each notice's call returned: the client decides on the next one
    // only after that. A busy machine may pause the thread between a decision
    // and its call, so the calls alone may come closer together than the
    // decisions did.
    std::vector<TClock::time_point> returned;
    // Each notice's time is taken on entry, and its return time after the push, for the spacing
    // check below.
    client.OnWork = [&](std::int64_t count) {
        notices.emplace_back(TClock::now(), count);
        returned.push_back(TClock::now());
    };
    for (const bool upload : {false, true}) {
        SCOPED_TRACE(upload ? "upload" : "download");
        notices.clear();
        returned.clear();
        const TClock::time_point began = TClock::now();
        QByteArray data = upload ? content : QByteArray();
        QBuffer buffer(&data);
        buffer.open(upload ? QIODevice::ReadOnly : QIODevice::WriteOnly);
        if (upload)
            client.Put(buffer, "up.bin");
        else
            client.Get("down.bin", buffer);
        ASSERT_FALSE(notices.empty());
        EXPECT_GT(notices.front().second, 0);
        // A first count below the total shows that progress began before the transfer ended.
        EXPECT_LT(notices.front().second, content.size()); // the first chunk, not the end
        EXPECT_EQ(notices.back().second, content.size());
        // Counts must strictly rise; a repeated count would be a wasted notice.
        for (std::size_t i = 1; i < notices.size(); ++i)
            EXPECT_GT(notices[i].second, notices[i - 1].second);
        // Decisions i..j lie at least (j - i) * 50 ms apart, and decision i
        // came after notice i - 1 returned: so notice j is called at least
        // that long after it. Only the closing total may follow sooner.
        for (std::size_t i = 1; i + 1 < notices.size(); ++i) {
            // For i = 1 the start of the transfer is the reference. Otherwise it is when notice i
            // - 2 returned: with i = 3 and j = 5, notice 5 must come at least 150 ms after notice
            // 1 returned.
            const TClock::time_point after = i >= 2 ? returned[i - 2] : began;
            // The last notice is left out, since the closing total may follow sooner.
            for (std::size_t j = i; j + 1 < notices.size(); ++j) {
                if (notices[j].first - after < std::chrono::milliseconds(50) * (j - i + 1)) {
                    ADD_FAILURE() << "notices " << i - 1 << " to " << j << " came more often than every 50 ms";
                    // Only the first failing j is reported for each i, so one early notice gives
                    // one failure per starting point.
                    break;
                }
            }
        }
    }
}

TEST_F(FtpServerTest, FoldersRenameDeleteAndPermissions)
{
    client.Connect();
    // A fresh session starts at the served folder's root.
    EXPECT_EQ(client.RetrieveCurrentDir(), "/");
    client.MakeDir("new folder");
    EXPECT_TRUE(QFileInfo(root.filePath("new folder")).isDir());
    client.ChangeDir("new folder");
    EXPECT_EQ(client.RetrieveCurrentDir(), "/new folder");

    QByteArray text = "<?php echo 1;\n";
    QBuffer source(&text);
    source.open(QIODevice::ReadOnly);
    client.Put(source, "index.php");
    client.Rename("index.php", "home.php");
    EXPECT_FALSE(QFile::exists(root.filePath("new folder/index.php")));
    EXPECT_EQ(ReadFile(root.filePath("new folder/home.php")), text);

    // Mode 0640 is checked both on disk and as the listing shows it.
    client.Chmod(0640, "home.php");
    struct stat info {
    };
    ASSERT_EQ(stat(QFile::encodeName(root.filePath("new folder/home.php")).constData(), &info), 0);
    // The mask keeps the permission bits with setuid, setgid and sticky, and drops the file-type
    // bits.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    client.List();
    const TFtpListEntry *entry = FindFtpEntry(client.DirectoryListing().Entries, "home.php");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(FtpEntryMode(*entry), 0640);

    // A refused command raises the server's reply and keeps the session.
    try {
        client.Delete("missing.php");
        FAIL() << "deleting a missing file succeeded";
    } catch (const EFtpError &error) {
        // 550 is the server's refusal, carried in the exception.
        EXPECT_EQ(error.ReplyCode(), 550);
    }
    EXPECT_TRUE(client.Connected());
    // SIZE of a missing file yields -1 here rather than an exception.
    EXPECT_EQ(client.Size("missing.php"), -1);

    client.Delete("home.php");
    EXPECT_FALSE(QFile::exists(root.filePath("new folder/home.php")));
    client.ChangeDirUp();
    // After ChangeDirUp the relative name "new folder" is resolved from the root.
    client.RemoveDir("new folder");
    EXPECT_FALSE(QFileInfo::exists(root.filePath("new folder")));
    client.Noop();
    client.Quit();
}

TEST_F(FtpServerTest, WrongPasswordIsRefusedWithoutShowingIt)
{
    client.Password = "wrong-password-x";
    try {
        client.Connect();
        FAIL() << "log-in accepted";
    } catch (const EFtpError &error) {
        // 530 is the server's refusal of the log-in.
        EXPECT_EQ(error.ReplyCode(), 530);
        EXPECT_FALSE(error.Message().contains(QStringLiteral("wrong-password-x")));
    }
    EXPECT_FALSE(client.Connected());
    // Unlike TearDown, this checks the wrong password, which the fixture's check would not look
    // for.
    for (const std::string &line : log)
        EXPECT_EQ(line.find("wrong-password-x"), std::string::npos) << line;
}

TEST_F(FtpServerTest, ServerKilledMidTransferGivesAnError)
{
    const QByteArray content = RandomBytes(32u << 20, 2);
    ASSERT_TRUE([&] {
        QFile file(root.filePath("big.bin"));
        return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
    }());
    client.Connect();
    QByteArray received;
    QBuffer sink(&received);
    sink.open(QIODevice::WriteOnly);
    // The first notice with bytes counted kills the server, so the transfer is surely under way.
    client.OnWork = [this](std::int64_t count) {
        if (count > 0)
            server->Kill();
    };
    // The client must throw and also show itself disconnected, not keep a dead session.
    EXPECT_THROW(client.Get("big.bin", sink), EFtpError);
    EXPECT_FALSE(client.Connected());
    EXPECT_LT(received.size(), content.size());
    // The file on the server is untouched.
    EXPECT_EQ(ReadFile(root.filePath("big.bin")), content);
}

TEST_F(FtpServerTest, ServerKilledMidUploadGivesAnError)
{
    client.Connect();
    // 64 MiB, so the kill lands long before the upload could finish.
    QByteArray upload = RandomBytes(64u << 20, 3);
    QBuffer source(&upload);
    source.open(QIODevice::ReadOnly);
    client.OnWork = [this](std::int64_t count) {
        if (count > 0)
            server->Kill();
    };
    EXPECT_THROW(client.Put(source, "partial.bin"), EFtpError);
    EXPECT_FALSE(client.Connected());
}

} // namespace

} // namespace ftpserver_test
