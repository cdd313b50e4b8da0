// The built-in server against hostile and slow clients, with the real PHP CGI
// interpreter behind it: bounded stop, bounded requests, cross-site requests,
// files that are never served, Range, and the memory of large outputs.

#include "common/ListeningSockets.h"
#include "common/TestPaths.h"

#include "HttpTestClient.h"

#include "http/HttpModule.h"
#include "http/ServerStrings.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <thread>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace httpserver_hardening_test {

using namespace std::chrono_literals;

namespace {

// What editors, IDEs, package tools, archivers and people append to a file's name.
constexpr const char *kCopySuffixes[] = {
    ".save.1", "___jb_tmp___", "___jb_old___", ".dpkg-old", ".dpkg-dist", ".ucf-old", ".1", ".bak.1",
    ".orig.1", ".txt", ".new", "_", "_old", "-", ".default", ".sample", ".example", ".in", ".gz", ".zip", ".tar",
    ".save", ".swp", ".html", "bak", "orig", "old", "x"};

} // namespace

namespace {

const QString kPhpCgi = QStringLiteral("/usr/bin/php-cgi");

void WriteFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(content);
}

// A connection that the test drives byte by byte.
class TRawClient
{
public:
    explicit TRawClient(int port)
    {
        m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(std::uint16_t(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_connected = connect(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    }
    ~TRawClient() { close(m_fd); }
    bool Connected() const { return m_connected; }
    bool Send(const std::string &data) { return send(m_fd, data.data(), data.size(), MSG_NOSIGNAL) == ssize_t(data.size()); }
    // The number of bytes that arrive until the server closes the connection
    // or timeout passes; the first bytes go to start.
    std::size_t Drain(int timeoutMs, std::string &start)
    {
        std::size_t count = 0;
        char buffer[65536];
        for (;;) {
            pollfd p{m_fd, POLLIN, 0};
            if (poll(&p, 1, timeoutMs) <= 0)
                break;
            const ssize_t n = recv(m_fd, buffer, sizeof buffer, 0);
            if (n <= 0) {
                m_reset = n < 0 && errno == ECONNRESET;
                break;
            }
            if (start.size() < 1024)
                start.append(buffer, std::min<std::size_t>(std::size_t(n), 1024));
            count += std::size_t(n);
        }
        return count;
    }
    // What arrives until the server closes the connection, until holds, or timeout passes.
    std::string Receive(int timeoutMs, const std::string &until = std::string())
    {
        std::string text;
        char buffer[65536];
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd p{m_fd, POLLIN, 0};
            if (left.count() <= 0 || poll(&p, 1, int(left.count())) <= 0)
                break;
            const ssize_t n = recv(m_fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            text.append(buffer, std::size_t(n));
            if (!until.empty() && text.find(until) != std::string::npos)
                break;
        }
        return text;
    }

    // Whether the connection is reset (or shut both ways) within timeoutMs; nothing is read.
    bool HungUp(int timeoutMs)
    {
        pollfd p{m_fd, 0, 0};
        return poll(&p, 1, timeoutMs) > 0 && (p.revents & (POLLHUP | POLLERR));
    }
    // Whether Drain ended on a reset of the connection rather than a close.
    bool WasReset() const { return m_reset; }

private:
    int m_fd = -1;
    bool m_connected = false;
    bool m_reset = false;
};

int StatusOf(const std::string &raw)
{
    return raw.compare(0, 9, "HTTP/1.1 ") == 0 ? std::atoi(raw.c_str() + 9) : 0;
}

long ResidentKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return 0;
}

class HttpHardeningTest : public ::testing::Test
{
protected:
    static inline QTemporaryDir *s_dir = nullptr;

    static QString Site(const QString &name = QString()) { return s_dir->filePath("site/" + name); }

    static void SetUpTestSuite()
    {
        s_dir = new QTemporaryDir;
        WriteFile(Site("hello.php"), "<?php echo 'hello ', $_SERVER['REQUEST_METHOD'], ' ', $_GET['a'] ?? '';\n");
        WriteFile(Site("touch.php"), "<?php touch(__DIR__ . '/../ran.txt'); echo 'ran';\n");
        WriteFile(Site("input.php"), "<?php echo strlen(file_get_contents('php://input'));\n");
        // Past what the server holds back of a script's output, so that it reaches the client at once.
        // Sleeps for longer than any test waits: only the server ends it.
        WriteFile(Site("sleep.php"), "<?php echo 'started', str_repeat(' ', 70000); flush(); sleep(600);\n");
        // More than the socket buffers hold, so that a client that reads nothing stops it.
        WriteFile(Site("huge.php"), "<?php $block = str_repeat('h', 1 << 20); for ($i = 0; $i < 64; ++$i) echo $block;\n");
        WriteFile(Site("big.php"), "<?php $line = str_repeat('x', 1023) . \"\\n\"; "
                                   "for ($i = 0; $i < 5 * 1024; ++$i) echo $line;\n");
        WriteFile(Site("fds.php"), "<?php foreach (scandir('/proc/self/fd') as $fd) "
                                   "echo $fd, ' ', @readlink('/proc/self/fd/' . $fd), \"\\n\";\n");
        WriteFile(Site("page~tmp~.php"), "<?php echo 'temporary copy';\n");
        QByteArray digits;
        for (int i = 0; i < 1000; ++i)
            digits.append(char('0' + i % 10));
        WriteFile(Site("digits.txt"), digits);
        {
            // Changed long ago: its date is a strong validator.
            QFile file(Site("digits.txt"));
            if (file.open(QIODevice::ReadWrite))
                file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-3600), QFileDevice::FileModificationTime);
        }
        for (const char *name : {"config.~php", "config.php~", ".htaccess", ".git/config", "config.php.bak",
                                 "#config.php#", "sub/.env", "backup/config.~inc"})
            WriteFile(Site(QString::fromLatin1(name)), "<?php $password = 'hunter2';\n");
        for (const char *suffix : kCopySuffixes)
            WriteFile(Site(QStringLiteral("copies/config.php") + QString::fromLatin1(suffix)),
                      "<?php $password = 'hunter2';\n");
        WriteFile(Site("copies/config.pht"), "<?php $password = 'hunter2';\n");
        WriteFile(Site("copies/config.phar"), "<?php $password = 'hunter2';\n");
        WriteFile(Site("copies/config.PHPBAK"), "<?php $password = 'hunter2';\n");
        WriteFile(Site("copies/notes.txt"), "plain notes");
    }

    static void TearDownTestSuite() { delete s_dir; }

    // A server with small limits, so that the limits are reached quickly;
    // its waits, unless a test is about one, are far longer than a busy
    // machine makes a passing run wait.
    std::unique_ptr<THttpModule> Start(int workers = 4, const QString &localHost = QStringLiteral("127.1"),
                                       int headTimeOut = 2 * kPatienceMs, int writeTimeOut = 10 * kPatienceMs)
    {
        auto module = std::make_unique<THttpModule>(SourcePath(QStringLiteral("data")));
        module->OnLog = [](const std::string &) {};
        module->SettingsSource = [localHost] {
            return TServerSettings{Site(), QString::fromLatin1(kDefaultIndexFiles), kPhpCgi,
                                   QString::fromLatin1(kDefaultPhpFilter), localHost};
        };
        module->Limits.WorkerThreads = workers;
        module->Limits.HeadTimeOut = headTimeOut;
        module->Limits.ReadTimeOut = 10 * kPatienceMs;
        module->Limits.WriteTimeOut = writeTimeOut;
        module->Limits.PayloadMaxLength = 1 << 20;
        module->CgiRunner().SetTimeOut(10 * kPatienceMs);
        module->SetDefaultPort(19500);
        EXPECT_TRUE(module->ActivateServer(true));
        m_port = module->DefaultPort();
        return module;
    }

    std::string Request(const std::string &method, const std::string &target, const std::string &extra = {},
                        const std::string &body = {})
    {
        return HttpRequestText(method, target, m_port, extra, body);
    }

    int m_port = 0;
};

TEST_F(HttpHardeningTest, StopIsBoundedWhateverClientsDo)
{
    // Each of these clients would hold a stop that waits for it for twice as
    // long as the stop may take: one trickles its head, one is in the middle
    // of a script, one reads no more than the start of a large response.
    const auto holds = 2 * kPatience;
    auto module = Start(4, QStringLiteral("127.1"), int(2 * holds.count()));
    // The trickler's one header line grows by a byte at a time, far from any
    // limit of the head's lines or their length.
    TRawClient trickler(m_port);
    ASSERT_TRUE(trickler.Send("GET /hello.php HTTP/1.1\r\nX-Slow: "));
    std::atomic<bool> trickling{true};
    std::thread trickle([&] {
        const auto until = std::chrono::steady_clock::now() + holds;
        while (trickling && std::chrono::steady_clock::now() < until) {
            trickler.Send("s");
            std::this_thread::sleep_for(100ms);
        }
    });
    TRawClient scripted(m_port);
    ASSERT_TRUE(scripted.Send(Request("GET", "/sleep.php")));
    EXPECT_NE(scripted.Receive(kPatienceMs, "started").find("started"), std::string::npos);
    TRawClient stalled(m_port);
    ASSERT_TRUE(stalled.Send(Request("GET", "/big.php")));
    EXPECT_NE(stalled.Receive(kPatienceMs, "xxxxxxxx").find("xxxxxxxx"), std::string::npos);

    ASSERT_TRUE(ThisProcessListensOn(m_port));
    const auto started = std::chrono::steady_clock::now();
    module->ActivateServer(false);
    const auto took = std::chrono::steady_clock::now() - started;
    trickling = false;
    trickle.join();
    EXPECT_LT(took, holds / 2);
    EXPECT_FALSE(module->Active());
    EXPECT_EQ(module->CgiRunner().Processes().Count(), 0u);
    // Other tests' servers may take the port at once; ours no longer listens.
    EXPECT_FALSE(ThisProcessListensOn(m_port));
}

TEST_F(HttpHardeningTest, SlowClientsDoNotTakeEveryWorker)
{
    // The slow clients' heads may take several times what a script's request
    // takes on this machine now.
    const int headTimeOut = int(std::max<std::int64_t>(3000, 6 * PhpCgiStartTime().count()));
    auto module = Start(4, QStringLiteral("127.1"), headTimeOut);
    // Ten times as many slow clients as workers, each sending a byte now and then.
    std::vector<std::unique_ptr<TRawClient>> slow;
    for (int i = 0; i < 40; ++i) {
        slow.push_back(std::make_unique<TRawClient>(m_port));
        ASSERT_TRUE(slow.back()->Send("G"));
    }
    for (int round = 0; round < 3; ++round) {
        for (auto &client : slow)
            client->Send("E");
        const THttpReply reply = SendRawHttp(m_port, Request("GET", "/hello.php?a=1"));
        EXPECT_EQ(reply.Status, 200);
        EXPECT_EQ(reply.Body, "hello GET 1");
        if (round == 0) {
            // Answered while every slow client still waits for its head, not
            // by a worker that their time-outs set free.
            for (auto &client : slow)
                EXPECT_EQ(client->Receive(10), std::string());
        }
        std::this_thread::sleep_for(200ms);
    }
    // The deadline is for the whole head, however the bytes trickle in.
    const std::string late = slow.front()->Receive(headTimeOut + kPatienceMs);
    EXPECT_EQ(StatusOf(late), 408) << late;
}

TEST_F(HttpHardeningTest, HeadLimitsAndMalformedHeads)
{
    auto module = Start();
    std::string manyHeaders;
    for (int i = 0; i < 150; ++i)
        manyHeaders += "X-H" + std::to_string(i) + ": v\r\n";
    std::string bigHead;
    for (int i = 0; i < 8; ++i)
        bigHead += "X-Big" + std::to_string(i) + ": " + std::string(6000, 'b') + "\r\n";
    const std::string host = "Host: 127.0.0.1:" + std::to_string(m_port) + "\r\n";
    const struct {
        std::string Text;
        int Status;
    } cases[] = {
        {"GET /hello.php HTTP/1.1\r\n" + host + manyHeaders + "\r\n", 431},
        {"GET /hello.php HTTP/1.1\r\n" + host + "X-Long: " + std::string(9000, 'l') + "\r\n\r\n", 431},
        {"GET /hello.php HTTP/1.1\r\n" + host + bigHead + "\r\n", 431},
        {"GET /" + std::string(9000, 'a') + " HTTP/1.1\r\n" + host + "\r\n", 414},
        {"GET /hello.php HTTP/1.1\r\n" + host + host + "\r\n", 400},
        {"GET /hello.php HTTP/1.1\r\n" + host + "X-A: 1\r\n folded\r\n\r\n", 400},
        {"GET /hello.php HTTP/2.0\r\n" + host + "\r\n", 505},
        {"GET /hello.php\r\n" + host + "\r\n", 400},
        {"POST /input.php HTTP/1.1\r\n" + host + "Content-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\nabc", 400},
        {"POST /input.php HTTP/1.1\r\n" + host + "Transfer-Encoding: gzip\r\n\r\n", 501},
        {"GET /hello.php HTTP/1.1\r\n" + host + "\r\n", 200},
    };
    for (const auto &test : cases) {
        const THttpReply reply = SendRawHttp(m_port, test.Text);
        EXPECT_EQ(reply.Status, test.Status) << test.Text.substr(0, 80);
    }
}

TEST_F(HttpHardeningTest, BodiesAreBoundedSizedOrChunked)
{
    auto module = Start();
    // An announced body over the limit is refused before it is sent.
    TRawClient announced(m_port);
    ASSERT_TRUE(announced.Send("POST /input.php HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(m_port) +
                               "\r\nContent-Length: 419430400\r\n\r\n"));
    const std::string refused = announced.Receive(kPatienceMs);
    EXPECT_EQ(StatusOf(refused), 413) << refused;

    // A chunked body gets the same limit; under it, the script gets it whole.
    auto chunked = [&](std::size_t chunks, std::size_t size) {
        std::string text = "POST /input.php HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(m_port) +
                           "\r\nTransfer-Encoding: chunked\r\n\r\n";
        char length[32];
        std::snprintf(length, sizeof length, "%zx\r\n", size);
        for (std::size_t i = 0; i < chunks; ++i)
            text += length + std::string(size, 'c') + "\r\n";
        return SendRawHttp(m_port, text + "0\r\n\r\n");
    };
    const THttpReply small = chunked(4, 1000);
    EXPECT_EQ(small.Status, 200);
    EXPECT_EQ(small.Body, "4000");
    EXPECT_EQ(chunked(40, 64 * 1024).Status, 413); // 2.5 MiB
    const THttpReply over = chunked(1, 2 << 20); // one chunk over the limit
    EXPECT_EQ(over.Status, 413);
    EXPECT_EQ(over.Body, "Payload Too Large");
    // A bad chunk size: 400 with the page that says so.
    for (const char *body : {"zz\r\n", "5\r\nhello\r\n-1\r\n", "5;x\r\nhello\r\nfffffffffffffffffffff\r\n"}) {
        const THttpReply bad = SendRawHttp(m_port, "POST /input.php HTTP/1.1\r\nHost: 127.0.0.1:" +
                                                       std::to_string(m_port) +
                                                       "\r\nTransfer-Encoding: chunked\r\n\r\n" + body);
        EXPECT_EQ(bad.Status, 400) << body;
        EXPECT_EQ(bad.Body, "Bad Request") << body;
    }
    EXPECT_EQ(module->CgiRunner().Processes().Count(), 0u);
}

TEST_F(HttpHardeningTest, CrossSiteRequestsRunNothing)
{
    auto module = Start();
    const QString ran = s_dir->filePath("ran.txt");
    QFile::remove(ran);
    const struct {
        std::string Method;
        std::string Extra;
        int Status;
    } cases[] = {
        {"GET", "Sec-Fetch-Site: cross-site\r\n", 403},
        {"POST", "Sec-Fetch-Site: cross-site\r\n", 403},
        {"GET", "Origin: http://evil.example\r\n", 403},
        {"GET", "Origin: null\r\n", 403},
        // another port of this machine is another origin, though the same site
        {"GET", "Sec-Fetch-Site: same-site\r\n", 403},
        {"POST", "Sec-Fetch-Site: same-site\r\n", 403},
        {"GET", "Referer: http://127.0.0.1:8080/page.html\r\n", 403},
        {"POST", "Referer: http://evil.example/form.html\r\n", 403},
        {"GET", "Referer: https://127.0.0.1/\r\n", 403},
        {"PUT", "", 405},
        {"DELETE", "", 405},
        {"OPTIONS", "", 405},
        {"PATCH", "", 405},
        {"PROPFIND", "", 405},
    };
    for (const auto &test : cases) {
        const THttpReply reply = SendRawHttp(m_port, Request(test.Method, "/touch.php", test.Extra));
        EXPECT_EQ(reply.Status, test.Status) << test.Method << " " << test.Extra;
        if (test.Status == 405) {
            EXPECT_EQ(reply.Header("Allow"), "GET, HEAD, POST");
        }
    }
    EXPECT_FALSE(QFile::exists(ran));
    // The site's own pages and the user's own address bar still run it.
    EXPECT_EQ(SendRawHttp(m_port, Request("GET", "/touch.php", "Sec-Fetch-Site: same-origin\r\n")).Status, 200);
    EXPECT_EQ(SendRawHttp(m_port, Request("GET", "/touch.php", "Sec-Fetch-Site: none\r\n")).Status, 200);
    EXPECT_EQ(SendRawHttp(m_port, Request("GET", "/touch.php",
                                          "Origin: http://127.0.0.1:" + std::to_string(m_port) + "\r\n"))
                  .Status,
              200);
    for (const std::string path : {"/", "/page.php?a=1", ""})
        EXPECT_EQ(SendRawHttp(m_port, Request("GET", "/touch.php",
                                              "Referer: http://127.0.0.1:" + std::to_string(m_port) + path + "\r\n"))
                      .Status,
                  200)
            << path;
    EXPECT_TRUE(QFile::exists(ran));
}

TEST_F(HttpHardeningTest, BackupsAndDotFilesAreNeverServed)
{
    auto module = Start();
    for (const char *target : {"/config.~php", "/config.php~", "/.htaccess", "/.git/config", "/config.php.bak",
                               "/%23config.php%23", "/sub/.env", "/backup/config.~inc", "/%2Ehtaccess",
                               "/sub/../.htaccess", "/.git/"}) {
        const THttpReply reply = HttpGet(m_port, target);
        EXPECT_EQ(reply.Status, 403) << target;
        EXPECT_EQ(reply.Body.find("hunter2"), std::string::npos) << target;
    }
    // Copies that tools and people make of a script under any other name.
    std::vector<std::string> copies{"/copies/config.pht", "/copies/config.phar", "/copies/config.PHPBAK"};
    for (const char *suffix : kCopySuffixes)
        copies.push_back("/copies/config.php" + std::string(suffix));
    for (const std::string &target : copies) {
        const THttpReply reply = HttpGet(m_port, target);
        EXPECT_EQ(reply.Status, 403) << target;
        EXPECT_EQ(reply.Body.find("hunter2"), std::string::npos) << target;
    }
    EXPECT_EQ(HttpGet(m_port, "/copies/notes.txt").Body, "plain notes");
    const THttpReply copy = HttpGet(m_port, "/page~tmp~.php");
    EXPECT_EQ(copy.Status, 200);
    EXPECT_EQ(copy.Body, "temporary copy");
}

// Whether a name runs, is refused as a copy of a script or is served as a
// file is decided by one list of script extensions, whatever the form the
// extension takes in the name (alone, before another, glued to more), and
// the list follows the PHP filter.
TEST_F(HttpHardeningTest, ScriptNamesRunOrAreRefusedByOneList)
{
    enum EFate { fRun, fRefused, fServed };
    const struct {
        const char *Filter;
        const char *Name;
        EFate Fate;
    } cases[] = {
        {kDefaultPhpFilter, "config.php", fRun},
        {kDefaultPhpFilter, "config.PHP", fRun},
        {kDefaultPhpFilter, "config.php3", fRun},
        {kDefaultPhpFilter, "page.phtml", fRun},
        {kDefaultPhpFilter, "lib.inc", fRun},
        {kDefaultPhpFilter, "view.tpl", fRun},
        {kDefaultPhpFilter, "config.bak.php", fRun},
        {kDefaultPhpFilter, "config.phtbak", fRefused},
        {kDefaultPhpFilter, "config.pharbak", fRefused},
        {kDefaultPhpFilter, "config.PHTBAK", fRefused},
        {kDefaultPhpFilter, "config.phpsbak", fRefused},
        {kDefaultPhpFilter, "config.php5bak", fRefused},
        {kDefaultPhpFilter, "config.phpbak", fRefused},
        {kDefaultPhpFilter, "config.php.bak", fRefused},
        {kDefaultPhpFilter, "config.pht", fRefused},
        {kDefaultPhpFilter, "config.phar", fRefused},
        {kDefaultPhpFilter, "config.phps", fRefused},
        {kDefaultPhpFilter, "config.php5", fRefused},
        {kDefaultPhpFilter, "config.pht.txt", fRefused},
        {kDefaultPhpFilter, "config.phar.gz", fRefused},
        {kDefaultPhpFilter, "config.phtml.old", fRefused},
        {kDefaultPhpFilter, "config.phtmlold", fRefused},
        {kDefaultPhpFilter, "lib.incold", fRefused},
        {kDefaultPhpFilter, "lib.inc.1", fRefused},
        {kDefaultPhpFilter, "view.tpl~", fRefused},
        {kDefaultPhpFilter, "config.php.", fRefused},
        {kDefaultPhpFilter, "config.php ", fRefused},
        {kDefaultPhpFilter, "pht.txt", fServed},
        {kDefaultPhpFilter, "phar-notes.txt", fServed},
        {kDefaultPhpFilter, "view.twig.bak", fRefused}, // a backup, whatever it copies
        {kDefaultPhpFilter, "view.twigold", fServed},   // not a script here
        // A filter that runs more: its extensions join the list in every form.
        {"*.php;*.php5;*.twig", "config.php5", fRun},
        {"*.php;*.php5;*.twig", "view.twig", fRun},
        {"*.php;*.php5;*.twig", "view.twigold", fRefused},
        {"*.php;*.php5;*.twig", "view.twig.txt", fRefused},
        {"*.php;*.php5;*.twig", "config.php5.txt", fRefused},
        {"*.php;*.php5;*.twig", "config.phtbak", fRefused},
        // One that runs less: what it leaves out is a copy.
        {"*.phtml", "config.php", fRefused},
        {"*.phtml", "page.phtml", fRun},
    };
    auto module = Start();
    for (const auto &entry : cases) {
        const QString name = QString::fromLatin1(entry.Name);
        WriteFile(Site(QStringLiteral("names/") + name),
                  QByteArray("<?php echo 'ran ', basename(__FILE__); // $password = 'hunter2';\n"));
        const QString filter = QString::fromLatin1(entry.Filter);
        module->SettingsSource = [filter] {
            return TServerSettings{Site(), QString::fromLatin1(kDefaultIndexFiles), kPhpCgi, filter,
                                   QStringLiteral("127.1")};
        };
        module->UpdateServerSettings();
        const std::string label = std::string(entry.Filter) + " " + entry.Name;
        const THttpReply reply = HttpGet(m_port, "/names/" + QUrl::toPercentEncoding(name).toStdString());
        switch (entry.Fate) {
        case fRun:
            EXPECT_EQ(reply.Status, 200) << label;
            EXPECT_EQ(reply.Body, "ran " + std::string(entry.Name)) << label;
            break;
        case fRefused:
            EXPECT_EQ(reply.Status, 403) << label;
            EXPECT_EQ(reply.Body.find("hunter2"), std::string::npos) << label;
            break;
        case fServed:
            EXPECT_EQ(reply.Status, 200) << label;
            EXPECT_NE(reply.Body.find("hunter2"), std::string::npos) << label;
            break;
        }
    }
}

TEST_F(HttpHardeningTest, HostMayBeTheProjectsLoopbackName)
{
    auto get = [this](const std::string &host) {
        return SendRawHttp(m_port, "GET /hello.php HTTP/1.1\r\nHost: " + host + "\r\n\r\n").Status;
    };
    {
        auto module = Start(2, QStringLiteral("127.1")); // resolves to 127.0.0.1
        EXPECT_EQ(get("127.1:" + std::to_string(m_port)), 200);
        EXPECT_EQ(get("127.1:" + std::to_string(m_port + 1)), 403);
    }
    {
        auto module = Start(2, QStringLiteral("192.0.2.7")); // not loopback
        EXPECT_EQ(get("192.0.2.7:" + std::to_string(m_port)), 403);
        EXPECT_EQ(get("127.1:" + std::to_string(m_port)), 403);
        EXPECT_EQ(get("localhost:" + std::to_string(m_port)), 200);
    }
}

TEST_F(HttpHardeningTest, RangeGivesThePartOrTheWhole)
{
    auto module = Start();
    QByteArray digits;
    for (int i = 0; i < 1000; ++i)
        digits.append(char('0' + i % 10));
    const struct {
        std::string Range;
        int Status;
        std::string Body;
        std::string ContentRange;
    } cases[] = {
        {"bytes=0-9", 206, digits.mid(0, 10).toStdString(), "bytes 0-9/1000"},
        {"bytes=995-", 206, digits.mid(995).toStdString(), "bytes 995-999/1000"},
        {"bytes=-3", 206, digits.right(3).toStdString(), "bytes 997-999/1000"},
        {"bytes=990-5000", 206, digits.mid(990).toStdString(), "bytes 990-999/1000"},
        {"bytes=0-1,5-6", 200, digits.toStdString(), ""},
        {"bytes=9-2", 200, digits.toStdString(), ""},
        {"items=0-1", 200, digits.toStdString(), ""},
        {"bytes=1000-", 416, "", "bytes */1000"},
    };
    for (const auto &test : cases) {
        const THttpReply reply = HttpGet(m_port, "/digits.txt", "Range: " + test.Range + "\r\n");
        EXPECT_EQ(reply.Status, test.Status) << test.Range;
        EXPECT_EQ(reply.Header("Content-Range"), test.ContentRange) << test.Range;
        if (test.Status != 416) {
            EXPECT_EQ(reply.Body, test.Body) << test.Range;
            EXPECT_EQ(reply.Header("Content-Length"), std::to_string(test.Body.size())) << test.Range;
        }
    }
    // "If-Range": the part only of the file the client has part of; for any
    // other validator (a changed file, a weak tag) the whole file, 200.
    const THttpReply whole = HttpGet(m_port, "/digits.txt");
    const std::string tag = whole.Header("ETag");
    const std::string date = whole.Header("Last-Modified");
    ASSERT_FALSE(tag.empty());
    ASSERT_FALSE(date.empty());
    EXPECT_EQ(tag.front(), '"');
    const struct {
        std::string IfRange;
        int Status;
    } validators[] = {
        {tag, 206},
        {date, 206},
        {"\"other\"", 200},
        {"W/" + tag, 200},
        {"Thu, 01 Jan 1970 00:00:00 GMT", 200},
        {"garbage", 200},
    };
    for (const auto &test : validators) {
        const THttpReply reply =
            HttpGet(m_port, "/digits.txt", "Range: bytes=0-9\r\nIf-Range: " + test.IfRange + "\r\n");
        EXPECT_EQ(reply.Status, test.Status) << test.IfRange;
        EXPECT_EQ(reply.Body, test.Status == 206 ? digits.left(10).toStdString() : digits.toStdString())
            << test.IfRange;
    }
    // A script's output is never cut: the whole page, with 200.
    const THttpReply script = HttpGet(m_port, "/hello.php?a=2", "Range: bytes=0-1\r\n");
    EXPECT_EQ(script.Status, 200);
    EXPECT_EQ(script.Body, "hello GET 2");
}

TEST_F(HttpHardeningTest, SocketsAreCloseOnExec)
{
    auto module = Start();
    // A connection waiting for its head, and one in a script.
    TRawClient scripted(m_port);
    ASSERT_TRUE(scripted.Send(Request("GET", "/sleep.php")));
    EXPECT_NE(scripted.Receive(kPatienceMs, "started").find("started"), std::string::npos);
    TRawClient waiting(m_port);
    ASSERT_TRUE(waiting.Send("GET /"));

    // The sockets of this process, and those of them without close-on-exec.
    const auto sockets = [] {
        std::vector<int> all, inherited;
        DIR *dir = opendir("/proc/self/fd");
        while (dirent *entry = dir ? readdir(dir) : nullptr) {
            const int fd = std::atoi(entry->d_name);
            struct stat info;
            if (entry->d_name[0] == '.' || fd == dirfd(dir) || fstat(fd, &info) != 0 || !S_ISSOCK(info.st_mode))
                continue;
            all.push_back(fd);
            if (!(fcntl(fd, F_GETFD) & FD_CLOEXEC))
                inherited.push_back(fd);
        }
        if (dir)
            closedir(dir);
        return std::make_pair(all, inherited);
    };
    // The listener, two accepted, two of our own clients (the second one is
    // accepted once the server gets to it).
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (sockets().first.size() < 5 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    const auto [all, inherited] = sockets();
    EXPECT_GE(all.size(), 5u);
    EXPECT_TRUE(inherited.empty()) << inherited.size() << " of " << all.size() << " sockets without close-on-exec";
    // And the interpreter inherits none of them.
    const std::string fds = HttpGet(m_port, "/fds.php").Body;
    EXPECT_NE(fds.find("\n0 "), std::string::npos) << fds;
    EXPECT_EQ(fds.find("socket:"), std::string::npos) << fds;
}

TEST_F(HttpHardeningTest, LargeOutputsAreStreamedNotHeld)
{
    auto module = Start(8);
    const long before = ResidentKiB();
    std::vector<std::thread> clients;
    std::atomic<int> complete{0};
    for (int i = 0; i < 8; ++i)
        clients.emplace_back([&] {
            // Counted, not kept: only the server's memory is of interest.
            TRawClient client(m_port);
            client.Send(Request("GET", "/big.php"));
            std::string head;
            const std::size_t size = client.Drain(kPatienceMs, head);
            const std::size_t headLength = head.find("\r\n\r\n") + 4;
            if (StatusOf(head) == 200 && size - headLength == 5u << 20)
                ++complete;
        });
    for (std::thread &client : clients)
        client.join();
    EXPECT_EQ(complete, 8);
    // Pipe and socket buffers, never whole pages (40 MiB here).
    const long after = ResidentKiB();
    EXPECT_LT(after - before, 16 * 1024) << before << " KiB before, " << after << " KiB after";
}

// A client that stops taking a page is cut off by the write time-out: the
// connection is reset, so that what it got is not taken for the whole page.
TEST_F(HttpHardeningTest, AClientThatStopsReadingSeesThePageBreakOff)
{
    auto module = Start(4, QStringLiteral("127.1"), 2 * kPatienceMs, 300);
    TRawClient stalled(m_port);
    ASSERT_TRUE(stalled.Send(Request("GET", "/huge.php")));
    // A reset shows as a hang-up while the client still reads nothing; a
    // plain close would not.
    EXPECT_TRUE(stalled.HungUp(kPatienceMs));
    std::string start;
    const std::size_t got = stalled.Drain(kPatienceMs, start);
    EXPECT_LT(got, std::size_t(64) << 20);
    EXPECT_TRUE(stalled.WasReset()) << got << " bytes and a plain close";
    // The script ended with the response.
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (module->CgiRunner().Processes().Count() != 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(module->CgiRunner().Processes().Count(), 0u);
}

TEST_F(HttpHardeningTest, ThePreviewsMainRequestIsKept)
{
    auto module = Start();
    const std::string mark = std::string(kPreviewRequestHeader) + ": 41\r\n";
    const THttpReply page = SendRawHttp(m_port, Request("POST", "/hello.php?a=p", mark, "x=1"));
    ASSERT_EQ(page.Status, 200);
    // The page's own requests after it (style sheets, images) carry no mark.
    EXPECT_EQ(HttpGet(m_port, "/digits.txt").Status, 200);
    TPreviewCapture capture;
    ASSERT_TRUE(module->PreviewCapture(41, capture));
    EXPECT_EQ(capture.Body, page.Body);
    EXPECT_EQ(capture.Body, "hello POST p");
    EXPECT_EQ(capture.Status, 200);
    EXPECT_FALSE(module->PreviewCapture(42, capture));
    // A later marked request replaces it.
    EXPECT_EQ(SendRawHttp(m_port, Request("GET", "/digits.txt", std::string(kPreviewRequestHeader) + ": 42\r\n")).Status,
              200);
    EXPECT_FALSE(module->PreviewCapture(41, capture));
    ASSERT_TRUE(module->PreviewCapture(42, capture));
    EXPECT_EQ(capture.Body.size(), 1000u);
}

} // namespace

} // namespace httpserver_hardening_test
