// The FTP client against a scripted server on loopback: log-in sequences of
// every proxy kind, passive and active data connections, log masking, refused
// arguments, time-outs and cancel.

#include "FakeFtpServer.h"
#include "common/Patience.h"

#include "ftp/FtpClient.h"
#include "ftp/FtpError.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace ftpclient_test {

namespace {

// Scripted replies of the fake server. Each received command line is matched by its prefix or
// whole text, and the reply to send is returned. SIZE is split by name: "SIZE missing.txt" gets
// 550 and any other SIZE gets 213 12345. Any command not matched here gets an empty reply from
// this function.
std::string LoginReplies(const std::string &line)
{
    if (line.rfind("USER ", 0) == 0)
        return "331 Password required";
    if (line.rfind("PASS ", 0) == 0)
        return "230 Logged in";
    if (line.rfind("SITE ", 0) == 0 || line.rfind("OPEN ", 0) == 0)
        return "220 Connected to the target";
    // The path inside the quotes writes each inner quote twice, so the client has to turn "/home/a
    // ""q""" back into /home/a "q" (checked in the anonymous log-in test).
    if (line == "PWD")
        return "257 \"/home/a \"\"q\"\"\" is the current directory";
    if (line.rfind("CWD ", 0) == 0 || line.rfind("DELE ", 0) == 0 || line == "NOOP")
        return "250 Okay";
    if (line.rfind("SIZE ", 0) == 0)
        return line == "SIZE missing.txt" ? "550 No such file" : "213 12345";
    return {};
}

// Before each test the fake server is started and the client is pointed at its loopback port with
// fixed credentials. Every log line the client emits is collected in log, which the masking tests
// search.
class FtpClientTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        server.Reply = LoginReplies;
        server.Start();
        client.Host = "127.0.0.1";
        client.Port = server.Port();
        client.Username = "alice";
        client.Password = "s3cret-pw";
        // Normal tests get the shared long limit. Tests about time-outs lower it themselves before
        // connecting.
        client.IdleTimeout = kPatienceMs;
        // The lambda captures this, so the fixture must outlive any client call that logs.
        client.OnLog = [this](const std::string &line) { log.push_back(line); };
    }

    TFakeFtpServer server;
    TFtpClient client;
    std::vector<std::string> log;
};

TEST_F(FtpClientTest, EachProxyKindSendsItsLogInSequence)
{
    struct TCase {
        TFtpProxyType Type;
        std::string ProxyUser;
        std::vector<std::string> Expected;
    };
    // The target is "ftp.example.org:2121" (port not 21), the proxy is the fake server.
    const std::string target = "ftp.example.org:2121";
    // Where a proxy user (pu) is given, the proxy log-in comes first. fpcmUserSite and
    // fpcmUserPass carry the target inside USER as user@host:port. fpcmSite and fpcmOpen name it
    // in a SITE or OPEN command. fpcmTransparent never mentions the target.
    const std::vector<TCase> cases = {
        {fpcmUserSite, "", {"USER alice@" + target, "PASS s3cret-pw"}},
        {fpcmSite, "pu", {"USER pu", "PASS proxy-pw", "SITE " + target, "USER alice", "PASS s3cret-pw"}},
        {fpcmSite, "", {"SITE " + target, "USER alice", "PASS s3cret-pw"}},
        {fpcmOpen, "pu", {"USER pu", "PASS proxy-pw", "OPEN " + target, "USER alice", "PASS s3cret-pw"}},
        {fpcmOpen, "", {"OPEN " + target, "USER alice", "PASS s3cret-pw"}},
        {fpcmUserPass, "pu", {"USER pu", "PASS proxy-pw", "USER alice@" + target, "PASS s3cret-pw"}},
        {fpcmTransparent, "pu", {"USER pu", "PASS proxy-pw", "USER alice", "PASS s3cret-pw"}},
        {fpcmTransparent, "", {"USER alice", "PASS s3cret-pw"}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(int(c.Type));
        // The fixture's server is stopped. Each case gets its own fake proxy, so Commands() holds
        // only that case's traffic.
        server.Stop();
        TFakeFtpServer proxy;
        proxy.Reply = LoginReplies;
        proxy.Start();
        TFtpClient viaProxy;
        viaProxy.Host = "ftp.example.org";
        viaProxy.Port = 2121;
        viaProxy.Username = "alice";
        viaProxy.Password = "s3cret-pw";
        // Fields in order: proxy kind, proxy host, proxy user, proxy password, proxy port. The
        // client therefore reaches the loopback proxy, and ftp.example.org only appears inside the
        // commands.
        viaProxy.ProxySettings = {c.Type, "127.0.0.1", c.ProxyUser, "proxy-pw", proxy.Port()};
        bool loggedIn = false;
        viaProxy.OnAfterClientLogin = [&] { loggedIn = true; };
        viaProxy.Connect();
        EXPECT_TRUE(loggedIn);
        viaProxy.Quit();
        std::vector<std::string> received = proxy.Commands();
        ASSERT_FALSE(received.empty());
        // QUIT is checked and removed so the comparison below covers only the log-in sequence.
        EXPECT_EQ(received.back(), "QUIT");
        received.pop_back();
        EXPECT_EQ(received, c.Expected);
    }
}

TEST_F(FtpClientTest, DirectLogInAnonymousAndRefused)
{
    // Empty credentials make the client log in as anonymous, with kFtpAnonymousPassword as the
    // password (checked below).
    client.Username.clear();
    client.Password.clear();
    client.Connect();
    EXPECT_TRUE(client.Connected());
    EXPECT_EQ(client.RetrieveCurrentDir(), "/home/a \"q\"");
    client.Quit();
    EXPECT_FALSE(client.Connected());
    const auto commands = server.Commands();
    ASSERT_GE(commands.size(), 2u);
    EXPECT_EQ(commands[0], "USER anonymous");
    EXPECT_EQ(commands[1], "PASS " + std::string(kFtpAnonymousPassword));

    // A refused log-in raises the server's reply and closes the connection.
    server.Reply = [](const std::string &line) -> std::string {
        if (line.rfind("USER", 0) == 0)
            return "331 Password please";
        if (line.rfind("PASS", 0) == 0)
            return "530 Login incorrect";
        return {};
    };
    client.Username = "alice";
    client.Password = "s3cret-pw";
    // The thrown error must carry both the numeric code and the server's reply line unchanged.
    try {
        client.Connect();
        FAIL() << "log-in accepted";
    } catch (const EFtpError &error) {
        EXPECT_EQ(error.ReplyCode(), 530);
        EXPECT_EQ(error.Message(), QStringLiteral("530 Login incorrect"));
    }
    EXPECT_FALSE(client.Connected());
}

TEST_F(FtpClientTest, PassiveAndActiveTransfers)
{
    // The listing has three raw lines but only two entries, because the "total 8" line is not an
    // entry.
    server.ListData = "total 8\r\n"
                      "drwxr-xr-x   2 owner group     4096 Jan 10  2023 docs\r\n"
                      "-rw-r--r--   1 owner group       11 Jan 10  2023 a b.txt\r\n";
    // Each of the 300000 bytes is computed from its index, so a lost, repeated or shifted byte
    // breaks the comparison. Index 0 gives a NUL byte, so NUL must survive the binary download.
    std::string payload(300000, '\0');
    for (std::size_t i = 0; i < payload.size(); ++i)
        payload[i] = char(i * 7 + i / 251);
    server.FileData = payload;

    for (const bool passive : {true, false}) {
        SCOPED_TRACE(passive ? "passive" : "active");
        client.Passive = passive;
        client.Connect();
        const std::vector<std::string> lines = client.List();
        EXPECT_EQ(lines.size(), 3u);
        ASSERT_EQ(client.DirectoryListing().Entries.size(), 2u);
        EXPECT_EQ(client.DirectoryListing().Entries[1].FileName, "a b.txt");
        // After a listing the session is in ASCII type; after Get it must have switched to binary.
        EXPECT_EQ(client.TransferType(), ftASCII);

        QByteArray received;
        QBuffer sink(&received);
        sink.open(QIODevice::WriteOnly);
        std::int64_t lastWork = 0;
        // OnWork gets the running byte count, so its last value must equal the full payload size.
        client.OnWork = [&](std::int64_t count) { lastWork = count; };
        client.Get("data.bin", sink);
        EXPECT_EQ(received.toStdString(), payload);
        EXPECT_EQ(lastWork, std::int64_t(payload.size()));
        EXPECT_EQ(client.TransferType(), ftBinary);

        // The upload is a 200001-byte prefix, a different length from the download, so Stored
        // cannot match the server's own FileData by accident.
        QByteArray upload = QByteArray::fromStdString(payload).left(200001);
        QBuffer source(&upload);
        source.open(QIODevice::ReadOnly);
        client.Put(source, "up load.bin");
        client.Quit();
        EXPECT_EQ(server.LastStorName, "up load.bin");
        EXPECT_EQ(server.Stored, upload.toStdString());
        // The callback is cleared because it captures lastWork, a local of this loop pass.
        client.OnWork = nullptr;
    }
    // Both modes must really have run: a PASV command for passive, and a PORT command announcing
    // 127,0,0,1 for active.
    const auto commands = server.Commands();
    EXPECT_NE(std::find(commands.begin(), commands.end(), "PASV"), commands.end());
    EXPECT_NE(std::find_if(commands.begin(), commands.end(),
                           [](const std::string &c) { return c.rfind("PORT 127,0,0,1,", 0) == 0; }),
              commands.end());
}

TEST_F(FtpClientTest, PassiveFallsBackToEpsvWhenPasvIsRefused)
{
    // The server answers PASV with a refusal.
    server.RefusePasv = true;
    server.FileData = "hello";
    client.Connect();
    // Two downloads are made. The first tries PASV and falls back to EPSV; the second must go
    // straight to EPSV, as the counts below require.
    for (int i = 0; i < 2; ++i) {
        QByteArray received;
        QBuffer sink(&received);
        sink.open(QIODevice::WriteOnly);
        client.Get("hello.txt", sink);
        EXPECT_EQ(received, "hello");
    }
    client.Quit();
    const auto commands = server.Commands();
    // PASV is tried once; after its refusal the session goes on with EPSV.
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "PASV"), 1);
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "EPSV"), 2);
}

TEST_F(FtpClientTest, SizeIsAskedInBinaryTypeAndMissingFilesGiveMinusOne)
{
    client.Connect();
    EXPECT_EQ(client.Size("index.php"), 12345);
    // A 550 reply to SIZE yields -1 instead of an exception.
    EXPECT_EQ(client.Size("missing.txt"), -1);
    client.Quit();
    const auto commands = server.Commands();
    const auto type = std::find(commands.begin(), commands.end(), "TYPE I");
    const auto size = std::find(commands.begin(), commands.end(), "SIZE index.php");
    ASSERT_NE(type, commands.end());
    EXPECT_LT(type, size);
}

TEST_F(FtpClientTest, LineBreaksAndNulInArgumentsAreRefusedBeforeSending)
{
    client.Connect();
    // Three forms of hostile name: CR LF, a lone LF, and an embedded NUL. The NUL case is built
    // with an explicit length of 3, because a string literal would stop at the NUL.
    const std::vector<std::string> hostile = {"a\r\nDELE b", "a\nDELE b", std::string("a\0b", 3)};
    for (const std::string &name : hostile) {
        EXPECT_THROW(client.Delete(name), EFtpError);
        EXPECT_THROW(client.Rename("x", name), EFtpError);
        EXPECT_THROW(client.Rename(name, "x"), EFtpError);
        EXPECT_THROW(client.MakeDir(name), EFtpError);
        // Quote is checked with the bad part appended to an otherwise valid command.
        EXPECT_THROW(client.Quote("NOOP" + name), EFtpError);
    }
    EXPECT_TRUE(client.Connected()); // a refused argument does not cost the connection
    client.Delete("fine.txt");
    client.Quit();
    // None of the hostile commands reached the server. No DELE b was injected, and no RNFR was
    // sent at all, because each rename was refused before its first command.
    for (const std::string &c : server.Commands()) {
        EXPECT_EQ(c.find("DELE b"), std::string::npos);
        EXPECT_EQ(c.rfind("RNFR", 0), std::string::npos);
    }
}

TEST_F(FtpClientTest, LogMasksThePasswordEverywhere)
{
    server.Reply = [](const std::string &line) -> std::string {
        if (line.rfind("USER", 0) == 0)
            return "331 Password please";
        if (line.rfind("PASS", 0) == 0)
            return "530-Password s3cret-pw refused\r\n530 Login incorrect for s3cret-pw";
        return {};
    };
    std::string message;
    try {
        client.Connect();
    } catch (const EFtpError &error) {
        message = error.Message().toStdString();
        // LogException appends the error to the log; it must be the last line, as checked below.
        client.LogException(error);
    }
    EXPECT_EQ(message.find("s3cret-pw"), std::string::npos);
    EXPECT_FALSE(message.empty());
    bool maskedPass = false;
    for (const std::string &line : log) {
        EXPECT_EQ(line.find("s3cret-pw"), std::string::npos) << line;
        // The PASS argument must appear only as a single asterisk.
        maskedPass = maskedPass || line == "COMMAND:> PASS *";
    }
    EXPECT_TRUE(maskedPass);
    // The first log line is the connection status, and the server's greeting is logged as
    // received.
    EXPECT_EQ(log.front(), "STATUS:> Connecting to 127.0.0.1:" + std::to_string(server.Port()) + ".");
    EXPECT_NE(std::find(log.begin(), log.end(), "220 Fake FTP ready"), log.end());
    EXPECT_EQ(log.back().rfind("EXCEPTION:> ", 0), 0u);
}

TEST_F(FtpClientTest, MultiLineRepliesAndTrailingBlanksInTheLog)
{
    server.Reply = [](const std::string &line) -> std::string {
        // The trailing blanks here must not appear in the log line "230 Welcome".
        if (line.rfind("USER", 0) == 0)
            return "230 Welcome   ";
        if (line == "HELP")
            return "214-The following commands are recognized:\r\n USER PASS\r\n214 Help OK.";
        return {};
    };
    client.Connect();
    const TFtpReply help = client.Quote("HELP");
    EXPECT_EQ(help.Code, 214);
    // All three lines of the multi-line reply are kept: the opening line, the inner line and the
    // closing line.
    EXPECT_EQ(help.Lines.size(), 3u);
    EXPECT_NE(std::find(log.begin(), log.end(), "230 Welcome"), log.end());
    // The inner line is logged with its leading blank intact.
    EXPECT_NE(std::find(log.begin(), log.end(), " USER PASS"), log.end());
    // A hand-typed pass command in lower case must still be logged masked, as "COMMAND:> PASS *".
    client.Quote("pass typed by hand");
    EXPECT_NE(std::find(log.begin(), log.end(), "COMMAND:> PASS *"), log.end());
    client.Quit();
}

TEST_F(FtpClientTest, IdleTimeOutEndsASilentServerAndAStalledTransfer)
{
    // With no greeting, Connect waits for a 220 reply that never comes.
    server.SendGreeting = false;
    client.IdleTimeout = 300;
    const auto started = std::chrono::steady_clock::now();
    EXPECT_THROW(client.Connect(), EFtpTimeout);
    EXPECT_FALSE(client.Connected());
    // Ending in under half of kPatience shows that the 300 ms idle limit fired.
    EXPECT_LT(std::chrono::steady_clock::now() - started, kPatience / 2); // not the fixture's time-out

    // The stalled transfer: the limit is set far above what the replies
    // before the stall take on this machine now, measured on a transfer
    // that does not stall.
    server.SendGreeting = true;
    server.FileData = std::string(100000, 'x');
    client.IdleTimeout = kPatienceMs;
    const auto before = std::chrono::steady_clock::now();
    client.Connect();
    {
        QByteArray whole;
        QBuffer wholeSink(&whole);
        wholeSink.open(QIODevice::WriteOnly);
        client.Get("big.bin", wholeSink);
        ASSERT_EQ(whole.size(), 100000);
    }
    // The time of a connect plus a full download that does not stall.
    const auto normal = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - before);
    client.Quit();
    // The server sends the first 5000 bytes and then goes silent.
    server.StallAfter = 5000;
    // The limit is ten times the measured time, with a floor of 300 ms. For example, a normal run
    // of 12 ms gives 300, and one of 80 ms gives 800.
    client.IdleTimeout = int(std::max<qint64>(300, 10 * normal.count()));
    client.Connect();
    QByteArray received;
    QBuffer sink(&received);
    sink.open(QIODevice::WriteOnly);
    EXPECT_THROW(client.Get("big.bin", sink), EFtpTimeout);
    EXPECT_FALSE(client.Connected());
    // The bytes that arrived before the stall stay in the sink.
    EXPECT_EQ(received.size(), 5000);
}

TEST_F(FtpClientTest, ConnectTimeOutWhenTheServerNeverAccepts)
{
    // A listener whose queue is full: further connection attempts are left hanging.
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The zeroed address asks for port 0, so the kernel picks a free port; getsockname reads it
    // back. The backlog is 0.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address);
    listen(listener, 0);
    socklen_t length = sizeof address;
    getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length);
    std::vector<int> fillers;
    // Non-blocking connects queue up without waiting, so their return values are not checked.
    for (int i = 0; i < 4; ++i) {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
        fillers.push_back(fd);
    }
    // The queue is full once it holds more than its backlog (for a listener
    // the kernel reports the queue's length and its backlog in these fields).
    const auto queueFull = [listener] {
        tcp_info info{};
        socklen_t size = sizeof info;
        return getsockopt(listener, IPPROTO_TCP, TCP_INFO, &info, &size) == 0 && info.tcpi_unacked > info.tcpi_sacked;
    };
    // Handshakes complete asynchronously, so the queue is polled every 5 ms for up to kPatience.
    for (const auto deadline = std::chrono::steady_clock::now() + kPatience;
         !queueFull() && std::chrono::steady_clock::now() < deadline;)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(queueFull());
    client.Port = ntohs(address.sin_port);
    client.ConnectTimeout = 300;
    client.IdleTimeout = 300;
    // Either the connection attempt or the wait for the greeting runs out.
    EXPECT_THROW(client.Connect(), EFtpTimeout);
    EXPECT_FALSE(client.Connected());
    for (const int fd : fillers)
        close(fd);
    close(listener);
}

TEST_F(FtpClientTest, CancelFromAnotherThreadEndsATransfer)
{
    server.FileData = std::string(100000, 'y');
    server.StallAfter = 1000;
    client.IdleTimeout = 0; // no time-out: only the cancel ends the wait
    client.Connect();
    QByteArray received;
    QBuffer sink(&received);
    sink.open(QIODevice::WriteOnly);
    // The cancel comes once the transfer runs: every byte the server sends
    // has arrived, and the client waits for more.
    std::atomic<std::int64_t> arrived{0};
    client.OnWork = [&](std::int64_t count) { arrived = count; };
    // The thread polls arrived every 5 ms and calls Cancel once 1000 bytes are counted. It also
    // cancels after kPatience regardless, so the test cannot hang.
    std::thread canceller([&] {
        for (const auto deadline = std::chrono::steady_clock::now() + kPatience;
             arrived < 1000 && std::chrono::steady_clock::now() < deadline;)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        client.Cancel();
    });
    EXPECT_THROW(client.Get("big.bin", sink), EFtpCancelled);
    // The thread is joined before arrived is read, so its last write is complete.
    canceller.join();
    client.OnWork = nullptr;
    // Exactly the StallAfter bytes arrived, and all of them reached the sink.
    EXPECT_EQ(arrived, 1000);
    EXPECT_EQ(received.size(), 1000);
    EXPECT_FALSE(client.Connected());
    // A new connection clears the request.
    server.StallAfter = std::string::npos;
    client.Connect();
    client.Noop();
    client.Quit();
}

} // namespace

} // namespace ftpclient_test
