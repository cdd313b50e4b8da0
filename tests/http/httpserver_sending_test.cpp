// Sending a page, with the real PHP CGI interpreter behind the server: a page
// that a stop or restart of the server cuts off is reset (the client sees an
// error, never a clean end), and the access log names its client; a client
// that takes its page slowly, or pauses, still gets all of it.

#include "common/TestPaths.h"

#include "HttpTestClient.h"

#include "http/HttpModule.h"
#include "http/ServerStrings.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

namespace httpserver_sending_test {

using namespace std::chrono_literals;

namespace {

const QString kPhpCgi = QStringLiteral("/usr/bin/php-cgi");

// The size of the pages: far more than the sockets between server and client hold.
constexpr std::size_t kScriptPage = 24u << 20;
constexpr std::size_t kFilePage = 24u << 20;

void WriteFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(content);
}

QByteArray ReadFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A client that takes the reply at the pace the test sets. Its receive buffer
// is small, so that the server has to wait for it once a few megabytes are on
// their way.
class TPacedClient
{
public:
    explicit TPacedClient(int port)
    {
        m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int size = 64 * 1024;
        setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(std::uint16_t(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_connected = connect(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    }
    ~TPacedClient() { close(m_fd); }
    TPacedClient(const TPacedClient &) = delete;
    TPacedClient &operator=(const TPacedClient &) = delete;

    bool Get(const std::string &target, int port)
    {
        const std::string request = HttpRequestText("GET", target, port, "Connection: close\r\n");
        return m_connected && send(m_fd, request.data(), request.size(), MSG_NOSIGNAL) == ssize_t(request.size());
    }
    // Reads up to `count` more bytes (fewer when the connection ends first);
    // false when it ended.
    bool Read(std::size_t count)
    {
        char buffer[65536];
        while (count > 0 && !m_ended) {
            pollfd p{m_fd, POLLIN, 0};
            if (poll(&p, 1, kPatienceMs) <= 0) {
                m_ended = true; // nothing for a whole patience: taken as the end
                break;
            }
            const ssize_t n = recv(m_fd, buffer, std::min(count, sizeof buffer), 0);
            if (n <= 0) {
                m_ended = true;
                m_reset = n < 0 && errno == ECONNRESET;
                break;
            }
            if (m_head.size() < 4096)
                m_head.append(buffer, std::min<std::size_t>(std::size_t(n), 4096 - m_head.size()));
            m_received += std::size_t(n);
            count -= std::size_t(n);
        }
        return !m_ended;
    }
    void ReadToEnd() { Read(std::size_t(-1)); }
    // Waits until the body has begun to arrive.
    bool ReadPastHead(std::size_t bodyBytes)
    {
        while (BodyReceived() < bodyBytes && Read(4096)) {
        }
        return BodyReceived() >= bodyBytes;
    }

    int Status() const { return m_head.compare(0, 9, "HTTP/1.1 ") == 0 ? std::atoi(m_head.c_str() + 9) : 0; }
    std::size_t BodyReceived() const
    {
        const std::size_t end = m_head.find("\r\n\r\n");
        return end == std::string::npos ? 0 : m_received - (end + 4);
    }
    bool Ended() const { return m_ended; }
    bool WasReset() const { return m_reset; }

private:
    int m_fd = -1;
    bool m_connected = false;
    bool m_ended = false;
    bool m_reset = false;
    std::size_t m_received = 0;
    std::string m_head;
};

class HttpSendingTest : public ::testing::Test
{
protected:
    static inline QTemporaryDir *s_dir = nullptr;

    static QString Site(const QString &name = QString()) { return s_dir->filePath("site/" + name); }

    static void SetUpTestSuite()
    {
        s_dir = new QTemporaryDir;
        // 24 MiB in blocks of 64 KiB, a little at a time: only a stop of the
        // server ends it early.
        WriteFile(Site("slow.php"), "<?php $block = str_repeat('s', 65536); for ($i = 0; $i < 384; ++$i) "
                                    "{ echo $block; flush(); usleep(100000); }\n");
        // The same at once: the client's pace alone sets how long it takes.
        WriteFile(Site("large.php"), "<?php $block = str_repeat('l', 65536); for ($i = 0; $i < 384; ++$i) "
                                     "echo $block;\n");
        WriteFile(Site("large.bin"), QByteArray(qsizetype(kFilePage), 'f'));
    }

    static void TearDownTestSuite() { delete s_dir; }

    // The waits of the server far longer than a busy machine needs, unless the test sets one.
    std::unique_ptr<THttpModule> Start(const std::function<void(THttpModule &)> &setUp = {})
    {
        auto module = std::make_unique<THttpModule>(SourcePath(QStringLiteral("data")));
        module->OnLog = [](const std::string &) {};
        module->SettingsSource = [] {
            return TServerSettings{Site(), QString::fromLatin1(kDefaultIndexFiles), kPhpCgi,
                                   QString::fromLatin1(kDefaultPhpFilter), QString()};
        };
        module->Limits.HeadTimeOut = module->Limits.ReadTimeOut = kPatienceMs;
        module->Limits.WriteTimeOut = 10 * kPatienceMs;
        module->CgiRunner().SetTimeOut(10 * kPatienceMs);
        module->SetLogFiles(QString(), m_dir.filePath(QStringLiteral("access.log")));
        module->SetDefaultPort(19700);
        if (setUp)
            setUp(*module);
        EXPECT_TRUE(module->ActivateServer(true));
        m_port = module->DefaultPort();
        return module;
    }

    QByteArray AccessLog() const { return ReadFile(m_dir.filePath(QStringLiteral("access.log"))); }

    QTemporaryDir m_dir;
    int m_port = 0;
};

// However the server goes down while a page is on its way (the project
// options applied, another project chosen, the program closing), and
// wherever the page is (a script still writing, a script or a file waiting
// for a client that has paused), the client sees the page break off.
TEST_F(HttpSendingTest, APageCutByAStopIsReset)
{
    const struct {
        const char *Way;
        std::function<void(std::unique_ptr<THttpModule> &)> Stop;
    } ways[] = {
        {"restart", [](std::unique_ptr<THttpModule> &module) { EXPECT_TRUE(module->ActivateServer(true)); }},
        {"stop", [](std::unique_ptr<THttpModule> &module) { EXPECT_FALSE(module->ActivateServer(false)); }},
        {"close", [](std::unique_ptr<THttpModule> &module) { module.reset(); }},
    };
    const struct {
        const char *Target;
        bool Reading; // the client goes on reading while the server stops
        std::size_t Size;
    } pages[] = {
        {"/slow.php", true, kScriptPage},
        {"/large.php", false, kScriptPage},
        {"/large.bin", false, kFilePage},
    };
    for (const auto &way : ways) {
        for (const auto &page : pages) {
            const std::string label = std::string(way.Way) + " " + page.Target;
            std::unique_ptr<THttpModule> module = Start();
            TPacedClient client(m_port);
            ASSERT_TRUE(client.Get(page.Target, m_port)) << label;
            ASSERT_TRUE(client.ReadPastHead(256 * 1024)) << label;
            EXPECT_EQ(client.Status(), 200) << label;
            std::thread reader;
            if (page.Reading)
                reader = std::thread([&client] { client.ReadToEnd(); });
            way.Stop(module);
            if (reader.joinable())
                reader.join();
            else
                client.ReadToEnd();
            EXPECT_LT(client.BodyReceived(), page.Size) << label;
            EXPECT_TRUE(client.WasReset()) << label << ": a clean end after " << client.BodyReceived() << " bytes";
            module.reset();
            // The line of the request names its client, and says it broke off.
            const QByteArray log = AccessLog();
            const QByteArray line = log.mid(log.lastIndexOf("\n", log.size() - 2) + 1);
            EXPECT_TRUE(line.startsWith("127.0.0.1 - - [")) << label << ": " << line.toStdString();
            EXPECT_TRUE(line.contains(QByteArray("\"GET ") + page.Target)) << label << ": " << line.toStdString();
            EXPECT_TRUE(line.trimmed().endsWith("broken off")) << label << ": " << line.toStdString();
        }
    }
}

// A client that stops reading for a while, longer than a program's browser
// pane pauses while it lays out a large page, gets the whole page with the
// server's usual limits.
TEST_F(HttpSendingTest, AClientThatPausesKeepsItsPage)
{
    auto module = Start([](THttpModule &server) { server.Limits = THttpServerLimits(); });
    const char *targets[] = {"/large.php", "/large.bin"};
    TPacedClient clients[] = {TPacedClient(m_port), TPacedClient(m_port)};
    std::vector<std::thread> readers;
    for (int i = 0; i < 2; ++i)
        readers.emplace_back([&client = clients[i], target = targets[i], this] {
            if (!client.Get(target, m_port) || !client.ReadPastHead(1 << 20))
                return;
            // Past the five seconds after which the server once gave up.
            std::this_thread::sleep_for(7s);
            client.ReadToEnd();
        });
    for (std::thread &reader : readers)
        reader.join();
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(clients[i].Status(), 200) << targets[i];
        EXPECT_EQ(clients[i].BodyReceived(), kScriptPage) << targets[i];
        EXPECT_FALSE(clients[i].WasReset()) << targets[i];
    }
}

// A client that reads slowly but steadily is never cut off: not by the wait
// for it to take more, however long the whole page takes, nor by the
// script's time-out, which counts the script's time and not the client's.
TEST_F(HttpSendingTest, ASlowButSteadyReaderKeepsItsPage)
{
    // The wait for the client is far above the pauses of a reader on a
    // loaded machine (beside two test suites and 24 busy processes on 8
    // cores, one that reads every 50 ms went over a second without taking
    // enough to be acknowledged), and still far below the time the server's
    // buffers take to empty at this pace.
    constexpr auto kLimit = 4000ms;
    // The script's own time-out is far above what a loaded machine needs to
    // run it (making 24 MiB took over 10 s of its own time there), and the
    // slow reading lasts longer still: the time the client takes must not
    // count against it.
    constexpr auto kScriptLimit = 40000ms;
    auto module = Start([kLimit, kScriptLimit](THttpModule &server) {
        server.Limits.WriteTimeOut = int(kLimit.count());
        server.CgiRunner().SetTimeOut(int(kScriptLimit.count()));
    });
    const char *targets[] = {"/large.php", "/large.bin"};
    TPacedClient clients[] = {TPacedClient(m_port), TPacedClient(m_port)};
    bool cut[2] = {false, false};
    std::vector<std::thread> readers;
    for (int i = 0; i < 2; ++i)
        readers.emplace_back([&client = clients[i], &cut = cut[i], target = targets[i], kScriptLimit, this] {
            if (!client.Get(target, m_port) || !client.ReadPastHead(4096))
                return;
            // 16 KiB every 50 ms, for longer than the script may run: the
            // server's buffers take far longer than the write limit to empty
            // at this pace.
            const auto slowUntil = std::chrono::steady_clock::now() + kScriptLimit + 2s;
            while (std::chrono::steady_clock::now() < slowUntil && client.Read(16 * 1024))
                std::this_thread::sleep_for(50ms);
            cut = client.Ended();
            client.ReadToEnd();
        });
    for (std::thread &reader : readers)
        reader.join();
    for (int i = 0; i < 2; ++i) {
        EXPECT_FALSE(cut[i]) << targets[i] << ": cut off while reading slowly";
        EXPECT_EQ(clients[i].BodyReceived(), kScriptPage) << targets[i];
        EXPECT_FALSE(clients[i].WasReset()) << targets[i];
    }
}

// A client that goes away in the middle of a page is named in the access
// log all the same, though its connection is gone by the time the line is written.
TEST_F(HttpSendingTest, AClientThatLeavesIsNamedInTheLog)
{
    auto module = Start();
    for (const char *target : {"/large.php", "/large.bin"}) {
        {
            TPacedClient client(m_port);
            ASSERT_TRUE(client.Get(target, m_port));
            ASSERT_TRUE(client.ReadPastHead(256 * 1024)) << target;
        } // closed with the rest of the page unread: the server's next write fails
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (!AccessLog().contains(target) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(20ms);
        const QByteArray log = AccessLog();
        const QByteArray line = log.mid(log.lastIndexOf("\n", log.size() - 2) + 1);
        EXPECT_TRUE(line.startsWith("127.0.0.1 - - [")) << target << ": " << line.toStdString();
        EXPECT_TRUE(line.trimmed().endsWith("broken off")) << target << ": " << line.toStdString();
    }
}

} // namespace

} // namespace httpserver_sending_test
