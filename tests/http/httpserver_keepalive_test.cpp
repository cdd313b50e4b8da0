// Connections that the built-in server keeps open between requests, with the
// real PHP CGI interpreter behind it: several requests on one connection, in
// turn and sent at once; every case that must end the connection instead;
// idle and slow kept connections; and stopping with kept connections open.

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
#include <memory>
#include <thread>
#include <vector>

namespace httpserver_keepalive_test {

using namespace std::chrono_literals;

namespace {

const QString kPhpCgi = QStringLiteral("/usr/bin/php-cgi");

void WriteFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(content);
}

class HttpKeepAliveTest : public ::testing::Test
{
protected:
    static inline QTemporaryDir *s_dir = nullptr;

    static QString Site(const QString &name = QString()) { return s_dir->filePath("site/" + name); }

    static void SetUpTestSuite()
    {
        s_dir = new QTemporaryDir;
        WriteFile(Site("hello.php"), "<?php echo 'hello ', $_SERVER['REQUEST_METHOD'], ' ', $_GET['a'] ?? '';\n");
        WriteFile(Site("input.php"), "<?php echo 'got ', file_get_contents('php://input');\n");
        // Past what the server holds back of a script's output: it goes out without a length.
        WriteFile(Site("big.php"), "<?php echo str_repeat('x', 100000);\n");
        QByteArray digits;
        for (int i = 0; i < 1000; ++i)
            digits.append(char('0' + i % 10));
        WriteFile(Site("digits.txt"), digits);
        WriteFile(Site("config.~php"), "<?php $password = 'hunter2';\n"); // never served
    }

    static void TearDownTestSuite() { delete s_dir; }

    // Kept connections wait long for their next request unless a test is
    // about that wait: a connection that ends is then ended by the rule
    // under test, not by being idle on a busy machine.
    std::unique_ptr<THttpModule> Start(int workers = 4, int keepAliveGrace = 20, int keepAliveTimeOut = 2 * kPatienceMs,
                                       int headTimeOut = 2 * kPatienceMs)
    {
        auto module = std::make_unique<THttpModule>(SourcePath(QStringLiteral("data")));
        module->OnLog = [](const std::string &) {};
        module->SettingsSource = [] {
            return TServerSettings{Site(), QString::fromLatin1(kDefaultIndexFiles), kPhpCgi,
                                   QString::fromLatin1(kDefaultPhpFilter), QString()};
        };
        module->Limits.WorkerThreads = workers;
        module->Limits.HeadTimeOut = headTimeOut;
        module->Limits.KeepAliveTimeOut = keepAliveTimeOut;
        module->Limits.KeepAliveGrace = keepAliveGrace;
        module->Limits.ReadTimeOut = 10 * kPatienceMs;
        module->Limits.WriteTimeOut = 10 * kPatienceMs;
        module->Limits.PayloadMaxLength = 1 << 20;
        module->CgiRunner().SetTimeOut(10 * kPatienceMs);
        module->SetDefaultPort(19600);
        EXPECT_TRUE(module->ActivateServer(true));
        m_port = module->DefaultPort();
        return module;
    }

    std::string Request(const std::string &method, const std::string &target, const std::string &extra = {},
                        const std::string &body = {})
    {
        return HttpRequestText(method, target, m_port, extra, body);
    }

    std::string Chunked(const std::string &body, const std::string &target = "/input.php")
    {
        return "POST " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(m_port) +
               "\r\nTransfer-Encoding: chunked\r\n\r\n" + body;
    }

    int m_port = 0;
};

TEST_F(HttpKeepAliveTest, OneConnectionServesRequestAfterRequest)
{
    auto module = Start();
    THttpSession session(m_port);
    ASSERT_TRUE(session.Connected());
    struct TCase {
        std::string request;
        bool headOnly;
        int status;
        std::string body;
    };
    const std::string digits = SendRawHttp(m_port, Request("GET", "/digits.txt")).Body;
    ASSERT_EQ(digits.size(), 1000u);
    const TCase cases[] = {
        {Request("GET", "/digits.txt"), false, 200, digits},
        {Request("GET", "/hello.php?a=1"), false, 200, "hello GET 1"},
        {Request("HEAD", "/digits.txt"), true, 200, ""},
        // The body is read to its end, so the next request starts right after it.
        {Request("POST", "/input.php", {}, "x=12345"), false, 200, "got x=12345"},
        {Chunked("3\r\nabc\r\n2\r\nde\r\n0\r\n\r\n"), false, 200, "got abcde"},
        // A body sent along with a request for a file is read and dropped.
        {Request("GET", "/digits.txt", {}, "dropped"), false, 200, digits},
        {Request("GET", "/digits.txt", "Range: bytes=10-14\r\n"), false, 206, "01234"},
        {Request("GET", "/missing.txt"), false, 403, "<?"},
        {Request("GET", "/config.~php"), false, 403, "<?"},
        {Request("GET", "/digits.txt"), false, 200, digits},
    };
    for (const TCase &c : cases) {
        ASSERT_TRUE(session.Send(c.request)) << c.request;
        const THttpReply reply = session.Receive(c.headOnly);
        ASSERT_EQ(reply.Status, c.status) << c.request << reply.Raw;
        if (c.body == "<?") {
            EXPECT_FALSE(reply.Body.empty()) << c.request; // the access-denied page
        } else {
            EXPECT_EQ(reply.Body, c.body) << c.request;
        }
        if (c.headOnly) {
            EXPECT_EQ(reply.Header("Content-Length"), "1000");
        }
        EXPECT_EQ(reply.HeaderCount("connection"), 0u) << c.request;
    }
    EXPECT_FALSE(session.ClosedByServer(100));
}

TEST_F(HttpKeepAliveTest, RequestsSentAtOnceAreAnsweredInOrder)
{
    auto module = Start();
    THttpSession session(m_port);
    ASSERT_TRUE(session.Send(Request("GET", "/hello.php?a=first") + Request("POST", "/input.php", {}, "second") +
                             Request("GET", "/digits.txt", "Range: bytes=0-2\r\n") +
                             Request("GET", "/hello.php?a=last")));
    EXPECT_EQ(session.Receive().Body, "hello GET first");
    EXPECT_EQ(session.Receive().Body, "got second");
    EXPECT_EQ(session.Receive().Body, "012");
    EXPECT_EQ(session.Receive().Body, "hello GET last");
    // A malformed request after good ones: the good ones are answered, then 400 and the end.
    ASSERT_TRUE(session.Send(Request("GET", "/digits.txt", "Range: bytes=3-3\r\n") + "GET /a b HTTP/1.1\r\n\r\n"));
    EXPECT_EQ(session.Receive().Body, "3");
    const THttpReply bad = session.Receive();
    EXPECT_EQ(bad.Status, 400) << bad.Raw;
    EXPECT_EQ(bad.Header("Connection"), "close");
    EXPECT_TRUE(session.ClosedByServer(kPatienceMs));
}

TEST_F(HttpKeepAliveTest, TheConnectionEndsWhereItCannotBeKeptSafely)
{
    auto module = Start();
    struct TCase {
        const char *what;
        std::string request;
        int status;
    };
    const TCase cases[] = {
        {"the client asks for it", Request("GET", "/digits.txt", "Connection: keep-alive, Close\r\n"), 200},
        {"HTTP/1.0", "GET /digits.txt HTTP/1.0\r\n\r\n", 200},
        {"output of unknown length", Request("GET", "/big.php"), 200},
        {"a refused request", Request("GET", "/hello.php", "Sec-Fetch-Site: cross-site\r\n"), 403},
        {"a body over the limit, unread", Request("GET", "/input.php", "Content-Length: 2000000\r\n"), 413},
        // The rest of a body that was not read to its end is never taken for a request.
        {"a chunk over the limit", Chunked("200000\r\n" + Request("GET", "/digits.txt"), "/digits.txt"), 413},
        {"a malformed chunk", Chunked("3\r\nabcXY" + Request("GET", "/digits.txt"), "/digits.txt"), 400},
        {"a malformed chunk to a script", Chunked("3\r\nabcXY" + Request("GET", "/digits.txt")), 400},
    };
    for (const TCase &c : cases) {
        THttpSession session(m_port);
        ASSERT_TRUE(session.Send(c.request));
        const THttpReply reply = session.Receive();
        EXPECT_EQ(reply.Status, c.status) << c.what << "\n" << reply.Raw.substr(0, 300);
        EXPECT_EQ(reply.Header("Connection"), "close") << c.what;
        EXPECT_TRUE(session.ClosedByServer(kPatienceMs)) << c.what;
    }
}

TEST_F(HttpKeepAliveTest, IdleAndSlowKeptConnectionsEnd)
{
    // A kept connection waits KeepAliveTimeOut for its next request, a new
    // one four times as long for its first.
    auto module = Start(4, 20, 1000, 4000);
    // Idle past KeepAliveTimeOut: closed without an answer, before a new
    // connection opened after it has used up its own time.
    THttpSession idle(m_port);
    ASSERT_TRUE(idle.Send(Request("GET", "/digits.txt")));
    EXPECT_EQ(idle.Receive().Status, 200);
    const auto started = std::chrono::steady_clock::now();
    THttpSession fresh(m_port);
    EXPECT_TRUE(idle.ClosedByServer(kPatienceMs));
    EXPECT_GT(std::chrono::steady_clock::now() - started, 700ms);
    EXPECT_TRUE(fresh.Receive(false, 1).Raw.empty()) << "the new connection's time ran out first";
    EXPECT_EQ(fresh.Receive().Status, 408);
    // A next head that trickles in gets 408, like a first one.
    THttpSession slow(m_port);
    ASSERT_TRUE(slow.Send(Request("GET", "/digits.txt")));
    EXPECT_EQ(slow.Receive().Status, 200);
    for (int i = 0; i < 3; ++i) {
        slow.Send(i == 0 ? "GET /digits.txt HTTP/1.1\r\n" : "X-Slow: 1\r\n");
        std::this_thread::sleep_for(200ms);
    }
    const THttpReply late = slow.Receive();
    EXPECT_EQ(late.Status, 408) << late.Raw;
    EXPECT_TRUE(slow.ClosedByServer(kPatienceMs));
}

TEST_F(HttpKeepAliveTest, KeptConnectionsHoldNoWorker)
{
    // One worker that would wait for its client's next request twice as long
    // as this test waits for an answer: it must not wait while it is the only one.
    auto module = Start(1, 2 * kPatienceMs);
    std::vector<std::unique_ptr<THttpSession>> kept;
    for (int i = 0; i < 6; ++i) {
        kept.push_back(std::make_unique<THttpSession>(m_port));
        ASSERT_TRUE(kept.back()->Send(Request("GET", "/hello.php?a=" + std::to_string(i))));
        EXPECT_EQ(kept.back()->Receive().Body, "hello GET " + std::to_string(i));
    }
    EXPECT_EQ(SendRawHttp(m_port, Request("GET", "/digits.txt")).Status, 200);
    // Every kept one still works.
    for (std::size_t i = 0; i < kept.size(); ++i) {
        ASSERT_TRUE(kept[i]->Send(Request("GET", "/digits.txt", "Range: bytes=0-2\r\n")));
        EXPECT_EQ(kept[i]->Receive().Body, "012") << i;
    }
}

TEST_F(HttpKeepAliveTest, StopEndsKeptConnectionsAtOnce)
{
    // Workers that would wait for their clients' next requests for minutes.
    const int grace = 4 * kPatienceMs;
    auto module = Start(4, grace);
    // Some kept by the acceptor, some waited for by their workers.
    std::vector<std::unique_ptr<THttpSession>> kept;
    for (int i = 0; i < 8; ++i) {
        kept.push_back(std::make_unique<THttpSession>(m_port));
        ASSERT_TRUE(kept.back()->Send(Request("GET", "/digits.txt")));
        EXPECT_EQ(kept.back()->Receive().Status, 200);
    }
    const auto started = std::chrono::steady_clock::now();
    module->ActivateServer(false);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(grace / 4));
    // Kept connections would otherwise wait twice as long as this.
    for (auto &session : kept)
        EXPECT_TRUE(session->ClosedByServer(kPatienceMs));
}

} // namespace

} // namespace httpserver_keepalive_test
