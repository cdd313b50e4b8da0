// The built-in server with the real PHP CGI interpreter behind it.

#include "common/HelperStart.h"
#include "common/ListeningSockets.h"
#include "common/TestPaths.h"

#include "HttpTestClient.h"

#include "platform/ChildProcess.h"
#include "http/HttpModule.h"
#include "http/ServerStrings.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <chrono>
#include <fstream>
#include <signal.h>
#include <thread>

namespace httpserver_test {

using namespace std::chrono_literals;

namespace {

// The interpreter that every test of the shared suite starts from; tests that swap in a shell
// script or another path pass their own settings, and SetUp's call to UpdateServerSettings() with
// no arguments brings the suite's settings back before the next test.
const QString kPhpCgi = QStringLiteral("/usr/bin/php-cgi");
// A time limit far above what any passing run needs.
constexpr int kNoLimitMs = 600000;

// Creates the parent folders first, so a path such as site/sub/index.php works on a fresh
// temporary folder. A failed open is a fatal failure inside this helper, which in gtest ends only
// the helper and not the calling test.
void WriteFile(const QString &path, const QByteArray &content, bool executable = false)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(content);
    // Closed before the permissions change, so the whole content is written out before the file is
    // made executable and the server runs it as an interpreter.
    file.close();
    // Owner read, write and execute only; the shell scripts passed as the interpreter must be
    // executable, and the site files never are.
    if (executable)
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Gives an empty array when the file is missing. pids.txt that was never written therefore splits
// into fewer than two parts, and pid.txt that is not yet written converts to 0, which the waits
// treat as "not yet".
QByteArray ReadFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Polls every 10 ms for up to kPatience. A process counts as ended once kill() reports ESRCH, or
// once /proc shows it as a zombie: it has ended and only waits for its parent to reap it.
bool ProcessEnded(pid_t pid)
{
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < deadline) {
        // Signal 0 sends nothing and only checks the pid. Any other failure, or success, means the
        // process is still there, so the /proc check runs next.
        if (kill(pid, 0) != 0 && errno == ESRCH)
            return true;
        // When the process vanishes between the two checks, the file does not open, the line stays
        // empty and rfind gives npos; the next round's kill() then reports ESRCH.
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        std::getline(stat, line);
        // The state letter comes after the last ')', because the command name in parentheses may
        // itself hold ')' or spaces. In "1234 (php-cgi) Z 1 ...", close + 1 is the space and close
        // + 2 is 'Z'.
        const auto close = line.rfind(')');
        if (close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z')
            return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

// True while the process runs and has no signal pending: a signal that ends
// it stays pending until it has ended.
bool RunningAndUnsignalled(pid_t pid)
{
    // Read once, with no wait. If the process is gone the file does not open, running stays false,
    // and the function returns false.
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    bool running = false, unsignalled = true;
    for (std::string line; std::getline(status, line);) {
        // "State:" is six characters long. Z (zombie) and X (dead) after it mean ended; any other
        // letter, sleeping or stopped included, counts as running.
        if (line.rfind("State:", 0) == 0)
            running = line.find_first_of("ZX", 6) == std::string::npos;
        else if (line.rfind("SigPnd:", 0) == 0 || line.rfind("ShdPnd:", 0) == 0)
            unsignalled = unsignalled && line.find_first_not_of("0 \t", 7) == std::string::npos;
    }
    return running && unsignalled;
}

// A body that is not a JSON object gives an empty object. Lookups on it then yield empty strings
// and zeros, so the checks that follow fail with visible values instead of crashing.
QJsonObject Json(const THttpReply &reply)
{
    return QJsonDocument::fromJson(QByteArray::fromStdString(reply.Body)).object();
}

// One site and one running server for the whole suite.
class HttpServerTest : public ::testing::Test
{
protected:
    // Suite-wide state, created in SetUpTestSuite and deleted in TearDownTestSuite; all tests of
    // the fixture share one site folder, one server and one log.
    static inline QTemporaryDir *s_dir = nullptr;
    static inline THttpModule *s_module = nullptr;
    static inline int s_port = 0;
    // Messages from OnLog can come from the server's own threads while the test thread reads them,
    // so every access goes through s_logLock.
    static inline std::vector<std::string> *s_log = nullptr;
    static inline std::mutex s_logLock;

    // The document root is the site folder inside the temporary folder. Files written beside it
    // (secret.txt, pids.txt, ran.txt, the two logs) are outside the root; scripts reach them
    // through __DIR__ . '/../'.
    static QString Site(const QString &name = QString()) { return s_dir->filePath("site/" + name); }

    // Writes the whole site, then starts the one server. A failed ASSERT here ends only this
    // function; SetUp's check of Active() then makes every test fail instead of running against no
    // server.
    static void SetUpTestSuite()
    {
        s_dir = new QTemporaryDir;
        s_log = new std::vector<std::string>;
        // What a script saw of its request, as JSON.
        WriteFile(Site("show.php"), R"(<?php
header('Content-Type: application/json');
$files = [];
foreach ($_FILES as $k => $f) $files[$k] = ['name' => $f['name'], 'size' => $f['size'], 'error' => $f['error']];
echo json_encode(['get' => $_GET, 'post' => array_map(fn($v) => strlen($v) > 64 ? 'len:' . strlen($v) : $v, $_POST),
    'files' => $files, 'method' => $_SERVER['REQUEST_METHOD'], 'self' => $_SERVER['PHP_SELF'],
    'script' => $_SERVER['SCRIPT_NAME'], 'input' => strlen(file_get_contents('php://input'))]);
)");
        // The environment the interpreter was started with (it edits its own later).
        WriteFile(Site("env.php"), "<?php header('Content-Type: text/plain');\n"
                                   "echo str_replace(\"\\0\", \"\\n\", file_get_contents('/proc/self/environ'));\n");
        // The CGI Status header sets the reply's status; the body is a single "x", so the test can
        // also check the length and the content.
        WriteFile(Site("status.php"), "<?php header('Status: 404 Not Found'); header('Content-type: text/html'); "
                                      "echo 'x';\n");
        // A Location header alone gets PHP's default redirect status, 302; moved.php sets 301
        // explicitly, so both ways of giving a status are covered.
        WriteFile(Site("redirect.php"), "<?php header('Location: /a.php');\n");
        WriteFile(Site("moved.php"), "<?php header('Location: /b.php', true, 301);\n");
        // Two cookies give two Set-Cookie headers, which must reach the client as two separate
        // headers and not be merged into one.
        WriteFile(Site("cookies.php"), "<?php setcookie('a', '1'); setcookie('b', '2'); echo 'ok';\n");
        WriteFile(Site("stderr.php"), "<?php file_put_contents('php://stderr', 'to the log'); echo 'page';\n");
        // Leaves ran.txt beside the root whenever the script runs. The HEAD and Origin tests
        // remove the file first, then use its presence to tell whether PHP actually ran.
        WriteFile(Site("touch.php"), "<?php touch(__DIR__ . '/../ran.txt'); echo 'ran';\n");
        // Writes its own pid and a grandchild's, then outlives any time-out and
        // any wait of a test: only a kill ends either of them.
        WriteFile(Site("sleep.php"), "<?php $child = trim(shell_exec('sleep 600 > /dev/null 2>&1 & echo $!'));\n"
                                     "file_put_contents(__DIR__ . '/../pids.txt', getmypid() . ' ' . $child);\n"
                                     "sleep(600);\n");
        WriteFile(Site("index.php"), "<?php echo 'root index ', $_SERVER['SCRIPT_NAME'];\n");
        WriteFile(Site("sub/index.php"), "<?php echo 'sub index ', $_SERVER['SCRIPT_NAME'];\n");
        // Echoes method, posted fields and query string, so the 308 test can see that both the
        // body and the query survive the move.
        WriteFile(Site("form/index.php"), "<?php echo $_SERVER['REQUEST_METHOD'], ' ', json_encode($_POST), ' ', "
                                          "$_SERVER['QUERY_STRING'];\n");
        WriteFile(Site("html/index.html"), "<p>static index</p>");
        WriteFile(Site("two words/index.html"), "<p>spaced</p>");
        WriteFile(Site("fatal.php"), "<?php echo 'before';\nnope();\n");
        // A folder whose name ends like a program's; the script inside it must still be run as a
        // script.
        WriteFile(Site("tools.exe/page.php"), "<?php echo $_SERVER['SCRIPT_NAME'];\n");
        // A folder with no index file, which must be refused rather than listed.
        QDir(Site()).mkpath("noindex");
        // Exactly 1024 bytes, the size that the access-log check expects after the 200.
        WriteFile(Site("static.txt"), QByteArray(1024, 's'));
        WriteFile(s_dir->filePath("secret.txt"), "secret");
        QFile::link(s_dir->path(), Site("up"));
        QFile::link(s_dir->filePath("secret.txt"), Site("secret-link.txt"));

        // Built on the source tree's data folder, which holds the accessdenied.html and
        // notfound.html pages that the tests compare bodies against.
        s_module = new THttpModule(SourcePath(QStringLiteral("data")));
        s_module->OnLog = [](const std::string &message) {
            std::lock_guard lock(s_logLock);
            s_log->push_back(message);
        };
        s_module->SettingsSource = [] {
            return TServerSettings{Site(), QString::fromLatin1(kDefaultIndexFiles), kPhpCgi,
                                   QString::fromLatin1(kDefaultPhpFilter), QStringLiteral("127.1")};
        };
        // Both logs are in the temporary folder, where ErrorOutputAndRequestsAreLogged reads them
        // back.
        s_module->SetLogFiles(s_dir->filePath("error.log"), s_dir->filePath("access.log"));
        // A client or a script may be slow on a busy machine: no wait of the
        // server's is the subject of these tests.
        s_module->Limits.ReadTimeOut = kNoLimitMs;
        s_module->Limits.WriteTimeOut = kNoLimitMs;
        // Only a starting point: a busy port moves the server to a later one (see
        // BusyPortMovesToTheNextOne), so the real port is read back after activation.
        s_module->SetDefaultPort(18080);
        ASSERT_TRUE(s_module->ActivateServer(true));
        s_port = s_module->DefaultPort();
    }

    // The module is deleted before the folder, so the server stops while its root and log files
    // still exist.
    static void TearDownTestSuite()
    {
        delete s_module;
        delete s_dir;
        delete s_log;
    }

    // Settings and the script time-out changed by one test would otherwise carry over to the next,
    // because all tests share the module; here the settings are re-read from SettingsSource and
    // the time-out is set back to the long one.
    void SetUp() override
    {
        ASSERT_TRUE(s_module && s_module->Active());
        s_module->UpdateServerSettings();
        s_module->CgiRunner().SetTimeOut(kNoLimitMs);
    }

    // A substring match against every message collected so far;
    // TimeOutAfterThePageBeganBreaksItOff clears the list first, so it only sees messages from its
    // own attempt.
    static bool Logged(const std::string &text)
    {
        std::lock_guard lock(s_logLock);
        for (const std::string &line : *s_log)
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }
};

TEST_F(HttpServerTest, GetWithQueryRunsTheScript)
{
    // %20 must be decoded into a space in $_GET; PHP_SELF and SCRIPT_NAME must both be the
    // script's own path.
    const THttpReply reply = HttpGet(s_port, "/show.php?a=1&b=two%20words");
    ASSERT_EQ(reply.Status, 200) << reply.Raw;
    EXPECT_EQ(reply.Header("Content-Type"), "application/json");
    EXPECT_EQ(reply.Header("Cache-Control"), kNoStoreCacheControl);
    EXPECT_EQ(reply.Header("Server"), kServerSoftware);
    const QJsonObject json = Json(reply);
    EXPECT_EQ(json["get"].toObject()["a"].toString(), "1");
    EXPECT_EQ(json["get"].toObject()["b"].toString(), "two words");
    EXPECT_EQ(json["method"].toString(), "GET");
    EXPECT_EQ(json["self"].toString(), "/show.php");
    EXPECT_EQ(json["script"].toString(), "/show.php");
}

TEST_F(HttpServerTest, PostFormLargerThanTheLibraryFormLimit)
{
    // 20000 bytes for one field. show.php reports any value longer than 64 bytes as "len:N", so
    // the reply stays short and the expected value is "len:20000".
    const std::string body = "a=" + std::string(20000, 'x') + "&b=2";
    const THttpReply reply = SendRawHttp(
        s_port, HttpRequestText("POST", "/show.php?q=1", s_port,
                                "Content-Type: application/x-www-form-urlencoded\r\n", body));
    ASSERT_EQ(reply.Status, 200) << reply.Raw;
    const QJsonObject json = Json(reply);
    EXPECT_EQ(json["post"].toObject()["a"].toString(), "len:20000");
    EXPECT_EQ(json["post"].toObject()["b"].toString(), "2");
    EXPECT_EQ(json["get"].toObject()["q"].toString(), "1"); // the URL's query reaches a POST too
    EXPECT_EQ(json["method"].toString(), "POST");
}

TEST_F(HttpServerTest, MultipartPostReachesTheScriptRaw)
{
    const std::string boundary = "----vantora-boundary";
    const std::string file(50000, 'f');
    // The server hands this body to PHP as it is; PHP itself splits it into $_POST and $_FILES. An
    // error of 0 is PHP's code for an upload that succeeded.
    const std::string body = "--" + boundary + "\r\nContent-Disposition: form-data; name=\"field\"\r\n\r\nvalue\r\n" +
                             "--" + boundary +
                             "\r\nContent-Disposition: form-data; name=\"upload\"; filename=\"a.bin\"\r\n"
                             "Content-Type: application/octet-stream\r\n\r\n" +
                             file + "\r\n--" + boundary + "--\r\n";
    const THttpReply reply = SendRawHttp(
        s_port, HttpRequestText("POST", "/show.php", s_port,
                                "Content-Type: multipart/form-data; boundary=" + boundary + "\r\n", body));
    ASSERT_EQ(reply.Status, 200) << reply.Raw;
    const QJsonObject json = Json(reply);
    EXPECT_EQ(json["post"].toObject()["field"].toString(), "value");
    const QJsonObject upload = json["files"].toObject()["upload"].toObject();
    EXPECT_EQ(upload["name"].toString(), "a.bin");
    EXPECT_EQ(upload["size"].toInt(), 50000);
    EXPECT_EQ(upload["error"].toInt(), 0);
}

TEST_F(HttpServerTest, ChunkedBodyIsCollectedWithItsLength)
{
    const std::string request = "POST /show.php HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(s_port) +
                                "\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n";
    const THttpReply reply = SendRawHttp(s_port, request);
    ASSERT_EQ(reply.Status, 200) << reply.Raw;
    EXPECT_EQ(Json(reply)["input"].toInt(), 11);
    EXPECT_EQ(Json(reply)["method"].toString(), "POST");
}

TEST_F(HttpServerTest, StatusLocationAndRepeatedHeaders)
{
    const THttpReply notFound = HttpGet(s_port, "/status.php");
    EXPECT_EQ(notFound.Status, 404);
    EXPECT_EQ(notFound.Header("Content-Type").rfind("text/html", 0), 0u); // PHP adds its charset
    EXPECT_EQ(notFound.Body, "x");

    const THttpReply redirect = HttpGet(s_port, "/redirect.php");
    EXPECT_EQ(redirect.Status, 302);
    EXPECT_EQ(redirect.Header("Location"), "/a.php");

    const THttpReply moved = HttpGet(s_port, "/moved.php");
    EXPECT_EQ(moved.Status, 301);
    EXPECT_EQ(moved.Header("Location"), "/b.php");

    const THttpReply cookies = HttpGet(s_port, "/cookies.php");
    EXPECT_EQ(cookies.Status, 200);
    EXPECT_EQ(cookies.HeaderCount("set-cookie"), 2u);
    // Exactly one Content-Length, even though the script sent several headers.
    EXPECT_EQ(cookies.HeaderCount("content-length"), 1u);
    EXPECT_EQ(cookies.Body, "ok");
}

// PATH and HTTP_PROXY are changed in this process, and Proxy, X-Other and Cache_Control headers
// are sent. The expected names have no HTTP_PROXY and no HTTP_X_OTHER, while PATH must carry the
// long value of this moment.
TEST_F(HttpServerTest, EnvironmentIsTheFixedTable)
{
    const std::string longPath = "/usr/bin:/bin:" + std::string(5000, 'p');
    const char *oldPath = getenv("PATH");
    const std::string savedPath = oldPath ? oldPath : "";
    setenv("PATH", longPath.c_str(), 1);
    setenv("HTTP_PROXY", "http://proxy.invalid", 1); // our own variable must not leak in either
    const THttpReply reply = HttpGet(s_port, "/env.php?a=1",
                                     "Proxy: http://evil.invalid\r\nUser-Agent: test-agent\r\nCookie: c=1\r\n"
                                     "Accept-Language: en\r\nX-Other: no\r\nCache_Control: written\r\n");
    // Restored right after the request and before any ASSERT, so a failed check cannot leave the
    // process with the changed environment.
    setenv("PATH", savedPath.c_str(), 1);
    unsetenv("HTTP_PROXY");
    ASSERT_EQ(reply.Status, 200) << reply.Raw;

    std::vector<std::string> names;
    std::map<std::string, std::string> values;
    std::size_t pos = 0;
    // Splits the body into lines at '\n'. env.php ends every variable with one, so for
    // "A=1\nB=2\n" the loop yields A and B and stops exactly at the end of the body, with no empty
    // last name.
    while (pos < reply.Body.size()) {
        const std::size_t end = reply.Body.find('\n', pos);
        const std::string line = reply.Body.substr(pos, end - pos);
        pos = end == std::string::npos ? reply.Body.size() : end + 1;
        const std::size_t eq = line.find('=');
        names.push_back(line.substr(0, eq));
        values[line.substr(0, eq)] = line.substr(eq + 1);
    }
    // Compared as an ordered list, so a variable that is added, dropped or moved fails the test,
    // not only a wrong value.
    const std::vector<std::string> want{
        "SERVER_SOFTWARE", "HTTP_CONTENT_TYPE", "CONTENT_TYPE", "URL", "PHPRC", "REDIRECT_STATUS",
        "HTTP_REDIRECT_STATUS", "REDIRECT_URL", "CONTENT_LENGTH", "HTTP_CONTENT_LENGTH", "SERVER_NAME",
        "SERVER_PROTOCOL", "SERVER_PORT", "GATEWAY_INTERFACE", "REQUEST_METHOD", "SCRIPT_NAME", "QUERY_STRING",
        "REMOTE_ADDR", "REMOTE_HOST", "SystemRoot", "COMSPEC", "WINDIR", "PATH", "PATH_INFO", "REQUEST_URI",
        "PATH_TRANSLATED", "SCRIPT_FILENAME", "HTTP_DATE", "HTTP_CACHE_CONTROL", "HTTP_ACCEPT", "HTTP_FROM",
        "HTTP_HOST", "HTTP_IF_MODIFIED_SINCE", "HTTP_REFERER", "HTTP_CONTENT_ENCODING", "HTTP_CONTENT_VERSION",
        "HTTP_DERIVED_FROM", "HTTP_EXPIRES", "HTTP_TITLE", "HTTP_CONNECTION", "HTTP_AUTHORIZATION",
        "HTTP_ACCEPT_LANGUAGE", "HTTP_ACCEPT_ENCODING", "HTTP_USER_AGENT", "HTTP_COOKIE", "SERVER_ADDR",
        "DOCUMENT_ROOT", "SERVER_ADMIN"};
    EXPECT_EQ(names, want);
    const std::string script = Site("env.php").toStdString();
    const std::string port = std::to_string(s_port);
    // Only these values are pinned: CONTENT_LENGTH and PATH_INFO are empty for this GET, and the
    // underscore header Cache_Control arrives as HTTP_CACHE_CONTROL.
    const std::map<std::string, std::string> expected{
        {"SERVER_SOFTWARE", "T+HTTP Server"},
        {"URL", "/env.php"},
        {"REDIRECT_STATUS", "200"},
        {"REDIRECT_URL", "/env.php"},
        {"CONTENT_LENGTH", ""},
        {"SERVER_NAME", "127.0.0.1:" + port},
        {"SERVER_PROTOCOL", "HTTP/1.1"},
        {"SERVER_PORT", port},
        {"GATEWAY_INTERFACE", "CGI/1.1"},
        {"REQUEST_METHOD", "GET"},
        {"SCRIPT_NAME", "/env.php"},
        {"QUERY_STRING", "a=1"},
        {"REMOTE_ADDR", "127.0.0.1"},
        {"PATH", longPath},
        {"PATH_INFO", ""},
        {"REQUEST_URI", "/env.php"},
        {"PATH_TRANSLATED", script},
        {"SCRIPT_FILENAME", script},
        {"HTTP_CACHE_CONTROL", "written"},
        {"HTTP_HOST", "127.0.0.1:" + port},
        {"HTTP_ACCEPT_LANGUAGE", "en"},
        {"HTTP_USER_AGENT", "test-agent"},
        {"HTTP_COOKIE", "c=1"},
        {"SERVER_ADDR", "127.0.0.1"},
        {"DOCUMENT_ROOT", Site().toStdString()},
        {"SERVER_ADMIN", kCgiServerAdmin},
    };
    // operator[] inserts an empty string for a missing name, so a variable that is absent compares
    // as "" instead of throwing.
    for (const auto &[name, value] : expected)
        EXPECT_EQ(values[name], value) << name;
    EXPECT_FALSE(values["REMOTE_HOST"].empty());
}

TEST_F(HttpServerTest, NoHeaderSeparatorIsA502WithTheRawText)
{
    const QString fake = s_dir->filePath("fake-cgi.sh");
    // Prints one line and never the blank line that ends the headers; the server must answer 502
    // with that raw text as a plain-text body.
    WriteFile(fake, "#!/bin/sh\necho 'no headers here'\n", true);
    // Not restored here; SetUp restores the settings before the next test.
    s_module->UpdateServerSettings({Site(), "index.php", fake, "*.php", QString()});
    const THttpReply reply = HttpGet(s_port, "/show.php");
    EXPECT_EQ(reply.Status, 502);
    EXPECT_EQ(reply.Header("Content-Type"), "text/plain");
    EXPECT_EQ(reply.Body, "no headers here\n");
}

// Output streams to the client once it passes what is held back, so a cap
// can only cut the body short; the run ends, the client sees the failure and
// the log says why.
TEST_F(HttpServerTest, OutputOverTheCapEndsTheRun)
{
    const QString flood = s_dir->filePath("flood-cgi.sh");
    // Sends a valid head, then never-ending output from yes; only the MaxOutput cap of 1 MiB can
    // end the run.
    WriteFile(flood, "#!/bin/sh\nprintf 'Content-Type: text/plain\\r\\n\\r\\n'; exec yes\n", true);
    s_module->UpdateServerSettings({Site(), "index.php", flood, "*.php", QString()});
    TCgiRunnerOptions saved = s_module->CgiRunner().Options();
    TCgiRunnerOptions small = saved;
    small.MaxOutput = 1 << 20;
    s_module->CgiRunner().SetOptions(small);
    const THttpReply reply = HttpGet(s_port, "/show.php");
    // Set back right after the request and before the checks, so a failing check cannot leave the
    // small cap for later tests.
    s_module->CgiRunner().SetOptions(saved);
    EXPECT_EQ(reply.Status, 200);
    // The page was streamed, so no length could be announced in advance.
    EXPECT_TRUE(reply.Header("Content-Length").empty());
    // At most the cap shows the cap stopped the run; more than 64 KiB shows the body had already
    // started going out before that.
    EXPECT_LE(reply.Body.size(), std::size_t(1 << 20));
    EXPECT_GT(reply.Body.size(), std::size_t(64 * 1024));
    // The client learns that the page broke off: the connection is reset,
    // not closed as if the page were complete.
    EXPECT_TRUE(reply.Reset);
    // The cap must leave no interpreter running behind the failed request.
    EXPECT_EQ(s_module->CgiRunner().Processes().Count(), 0u);
    std::lock_guard lock(s_logLock);
    EXPECT_TRUE(std::any_of(s_log->begin(), s_log->end(),
                            [](const std::string &line) { return line.find("output larger than") != std::string::npos; }));
}

// A page of any size reaches the client whole (the server holds none of it).
TEST_F(HttpServerTest, LargeOutputIsDeliveredWhole)
{
    // 70,000,000 bytes, which is more than 64 MiB = 67,108,864 bytes.
    constexpr std::size_t kSize = 70'000'000; // past 64 MiB
    const QString large = s_dir->filePath("large-cgi.sh");
    WriteFile(large,
              "#!/bin/sh\nprintf 'Content-Type: application/octet-stream\\r\\n\\r\\n'; exec head -c " +
                  QByteArray::number(qulonglong(kSize)) + " /dev/zero\n",
              true);
    s_module->UpdateServerSettings({Site(), "index.php", large, "*.php", QString()});
    const THttpReply reply = HttpGet(s_port, "/show.php");
    // Back to the suite's settings at once, before the checks.
    s_module->UpdateServerSettings();
    EXPECT_EQ(reply.Status, 200);
    EXPECT_FALSE(reply.Reset);
    EXPECT_EQ(reply.Body.size(), kSize);
}

// The interpreter's error output (php-cgi logs to it, with display_errors
// off) reaches the server's error log with its request, and each request the
// access log; neither goes into the page.
TEST_F(HttpServerTest, ErrorOutputAndRequestsAreLogged)
{
    const THttpReply reply = HttpGet(s_port, "/fatal.php?x=1");
    EXPECT_EQ(reply.Status, 500);
    EXPECT_EQ(reply.Body.find("nope"), std::string::npos);
    // The error-log message is prefixed with the method, the target and its query.
    EXPECT_TRUE(Logged("GET /fatal.php?x=1: PHP Fatal error:"));
    HttpGet(s_port, "/static.txt");
    auto read = [](const char *name) {
        QFile file(s_dir->filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
    };
    // A request is logged once its answer has gone out: a moment after the client has it.
    auto waitFor = [&read](const char *name, const std::string &text) {
        // Polls every 50 ms until the text appears or kPatience has passed. It returns quietly
        // either way, so the checks after it report what is missing.
        for (const auto deadline = std::chrono::steady_clock::now() + kPatience;
             read(name).find(text) == std::string::npos && std::chrono::steady_clock::now() < deadline;)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    };
    // Each request's worker logs it: the second may be logged before the first.
    waitFor("access.log", "\"GET /fatal.php?x=1 HTTP/1.1\"");
    waitFor("access.log", "\"GET /static.txt HTTP/1.1\"");
    const std::string errors = read("error.log");
    EXPECT_NE(errors.find("] GET /fatal.php?x=1: PHP Fatal error:  Uncaught Error: Call to undefined function nope()"),
              std::string::npos)
        << errors;
    EXPECT_NE(errors.find("fatal.php on line 2"), std::string::npos) << errors;
    const std::string requests = read("access.log");
    EXPECT_NE(requests.find("127.0.0.1 - - ["), std::string::npos) << requests;
    EXPECT_NE(requests.find("\"GET /fatal.php?x=1 HTTP/1.1\" 500 "), std::string::npos) << requests;
    // The status, then the byte count of static.txt, then the end of the line.
    EXPECT_NE(requests.find("\"GET /static.txt HTTP/1.1\" 200 1024\n"), std::string::npos) << requests;
    // A target cannot forge a line of its own.
    HttpGet(s_port, "/x%0d%0a\"forged");
    waitFor("access.log", "forged");
    EXPECT_NE(read("access.log").find("\"GET /x%0d%0a\\x22forged HTTP/1.1\" "), std::string::npos);
}

TEST_F(HttpServerTest, ErrorOutputGoesToTheLogNotTheResponse)
{
    const THttpReply reply = HttpGet(s_port, "/stderr.php");
    EXPECT_EQ(reply.Status, 200);
    EXPECT_EQ(reply.Body, "page");
    EXPECT_EQ(reply.Raw.find("to the log"), std::string::npos);
    EXPECT_TRUE(Logged("/stderr.php: to the log"));
}

TEST_F(HttpServerTest, ScriptPastTheTimeOutLeavesNoProcessBehind)
{
    // The time-out must leave the interpreter time to reach the script; on a
    // slow machine the next, longer one is tried.
    QList<QByteArray> pids;
    THttpReply reply;
    // Each try sets a longer time-out; the loop stops once pids.txt holds two numbers, which shows
    // the script ran before the time-out ended it.
    for (int timeOut : {1500, 5000, 15000, 60000}) {
        QFile::remove(s_dir->filePath("pids.txt"));
        s_module->CgiRunner().SetTimeOut(timeOut);
        const auto started = std::chrono::steady_clock::now();
        reply = HttpGet(s_port, "/sleep.php");
        // Each try must end within its time-out plus half of kPatience, even though the script
        // sleeps 600 s.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(timeOut) + kPatience / 2);
        // "interpreter-pid child-pid"; a file the script never wrote splits into fewer than two
        // parts.
        pids = ReadFile(s_dir->filePath("pids.txt")).split(' ');
        if (pids.size() == 2)
            break;
    }
    EXPECT_EQ(reply.Status, 500);
    EXPECT_EQ(reply.Body, kCgiTimeOutMsg);
    EXPECT_TRUE(Logged("GET /sleep.php: the script ran past the time-out ("));
    ASSERT_EQ(pids.size(), 2) << "the script did not get to write its pids";
    EXPECT_TRUE(ProcessEnded(pid_t(pids[0].toInt()))); // the interpreter
    // The background sleep started through shell_exec must be ended as well, not only the
    // interpreter.
    EXPECT_TRUE(ProcessEnded(pid_t(pids[1].toInt()))); // and what it started
    // The runner's process list must be empty afterwards.
    EXPECT_EQ(s_module->CgiRunner().Processes().Count(), 0u);
}

// A script that the time-out ends after its page began: the client sees the
// page break off (a reset, not a plain close), and the log says why.
TEST_F(HttpServerTest, TimeOutAfterThePageBeganBreaksItOff)
{
    const QString slow = s_dir->filePath("slow-cgi.sh");
    // Past what the server holds back, so that the head goes out; then it outlives any time-out.
    WriteFile(slow,
              "#!/bin/sh\nprintf 'Content-Type: text/plain\\r\\n\\r\\n'; head -c 200000 /dev/zero; exec sleep 600\n",
              true);
    s_module->UpdateServerSettings({Site(), "index.php", slow, "*.php", QString()});
    THttpReply reply;
    bool began = false;
    // The time-out must leave the page time to begin; on a slow machine the next, longer one is tried.
    for (int timeOut : {1500, 5000, 15000, 60000}) {
        {
            std::lock_guard lock(s_logLock);
            // Cleared before each try, so Logged can only match the messages of this try.
            s_log->clear();
        }
        s_module->CgiRunner().SetTimeOut(timeOut);
        reply = HttpGet(s_port, "/show.php");
        // Both messages are needed: the time-out alone may come before any of the page has gone
        // out.
        began = Logged("GET /show.php: the script ran past the time-out (") && Logged("the page sent so far broke off");
        if (began)
            break;
    }
    s_module->UpdateServerSettings();
    ASSERT_TRUE(began) << "the page never began";
    EXPECT_TRUE(reply.Reset) << reply.Raw.substr(0, 200);
    EXPECT_TRUE(reply.Header("Content-Length").empty());
    EXPECT_EQ(s_module->CgiRunner().Processes().Count(), 0u);
}

TEST_F(HttpServerTest, InterpreterPathWithSpacesAndShellCharacters)
{
    // A link to the real interpreter whose name is full of shell syntax. Started as a program
    // path, it simply runs PHP; run through a shell, the touch commands would create the pwned
    // files.
    const QString odd = s_dir->filePath("my php; touch pwned & $(touch pwned2) `touch pwned3` 'q\".cgi");
    ASSERT_TRUE(QFile::link(kPhpCgi, odd));
    s_module->UpdateServerSettings({Site(), "index.php", odd, "*.php", QString()});
    const THttpReply reply = HttpGet(s_port, "/show.php?x=1");
    EXPECT_EQ(reply.Status, 200) << reply.Raw;
    EXPECT_EQ(Json(reply)["get"].toObject()["x"].toString(), "1");
    for (const char *name : {"pwned", "pwned2", "pwned3"}) {
        // Both the temporary folder and the working directory are checked, the places where a
        // shell's touch could have created the files.
        EXPECT_FALSE(QFile::exists(s_dir->filePath(name)));
        EXPECT_FALSE(QFile::exists(QDir::current().filePath(name)));
    }
}

TEST_F(HttpServerTest, MissingInterpreterIs503)
{
    s_module->UpdateServerSettings({Site(), "index.php", s_dir->filePath("no-such-php-cgi"), "*.php", QString()});
    const THttpReply reply = HttpGet(s_port, "/show.php");
    EXPECT_EQ(reply.Status, 503);
    // The body is the bundled notfound.html page, byte for byte.
    EXPECT_EQ(reply.Body, ReadFile(SourcePath(QStringLiteral("data/notfound.html"))).toStdString());
    EXPECT_EQ(HttpGet(s_port, "/static.txt").Status, 200); // static files are still served
}

TEST_F(HttpServerTest, TraversalIsRefused)
{
    const std::string denied = ReadFile(SourcePath(QStringLiteral("data/accessdenied.html"))).toStdString();
    // In order: plain and encoded dot segments, an encoded slash, a NUL byte, backslashes, links
    // that lead out of the root, a name whose case does not match, a missing file, a folder
    // without an index, and extra path after a script. Each gets the same 403 page, so a missing
    // file is not answered with 404.
    for (const char *target : {"/../secret.txt", "/%2e%2e/secret.txt", "/%2E%2E%2Fsecret.txt", "/sub/..%2f..%2fsecret.txt",
                               "/static.txt%00.php", "/sub\\..\\..\\secret.txt", "/sub%5c..%5c..%5csecret.txt",
                               "/up/secret.txt", "/secret-link.txt", "/STATIC.TXT", "/missing.html", "/noindex/",
                               "/show.php/extra"}) {
        const THttpReply reply = HttpGet(s_port, target);
        EXPECT_EQ(reply.Status, 403) << target;
        EXPECT_EQ(reply.Body, denied) << target;
        EXPECT_EQ(reply.Raw.find("secret\r"), std::string::npos) << target;
    }
    // A dot segment that stays inside the root is resolved and served.
    EXPECT_EQ(HttpGet(s_port, "/sub/../static.txt").Status, 200); // resolving inside the root is fine
}

TEST_F(HttpServerTest, IndexFilesForFolders)
{
    EXPECT_EQ(HttpGet(s_port, "/").Body, "root index /index.php");
    EXPECT_EQ(HttpGet(s_port, "/sub/").Body, "sub index /sub/index.php");
    // Without its "/" a folder's page would resolve its relative links one
    // level up: the client is sent to the address with it, query and all.
    const struct {
        const char *Target;
        const char *Location;
    } moves[] = {
        {"/sub", "/sub/"},
        {"/sub?a=1&b=2", "/sub/?a=1&b=2"},
        {"/two%20words", "/two%20words/"},
        {"/noindex", "/noindex/"},
        {"/sub/../html", "/html/"},
    };
    // A redirect must not run the folder's index page: its output must not appear in the body.
    for (const auto &move : moves) {
        const THttpReply reply = HttpGet(s_port, move.Target);
        EXPECT_EQ(reply.Status, 301) << move.Target;
        EXPECT_EQ(reply.Header("Location"), move.Location) << move.Target;
        EXPECT_EQ(reply.Body.find("sub index"), std::string::npos) << move.Target;
    }
    // The page that names the new address is no place for markup from the query.
    const THttpReply hostile = HttpGet(s_port, "/sub?a=\"><script>alert(1)</script>");
    EXPECT_EQ(hostile.Status, 301) << hostile.Raw;
    EXPECT_EQ(hostile.Body.find("<script>"), std::string::npos) << hostile.Body;
    EXPECT_NE(hostile.Body.find("href=\"/sub/?a=&quot;&gt;&lt;script&gt;alert(1)&lt;/script&gt;\""), std::string::npos)
        << hostile.Body;
    EXPECT_EQ(HttpGet(s_port, "/two%20words/").Body, "<p>spaced</p>");
    // A link out of the root stays refused, redirected or not.
    EXPECT_EQ(HttpGet(s_port, "/up").Status, 403);
    // A folder with only index.html gets that file, served as static HTML.
    const THttpReply html = HttpGet(s_port, "/html/");
    EXPECT_EQ(html.Body, "<p>static index</p>");
    EXPECT_EQ(html.Header("Content-Type"), "text/html");
}

// A form posted to a folder named without its "/" keeps its data: the client
// is sent on with a status that keeps the method and the body, and the folder's
// page gets the form.
TEST_F(HttpServerTest, FormPostedToAFolderKeepsItsData)
{
    const std::string form = "Content-Type: application/x-www-form-urlencoded\r\n";
    const THttpReply moved = SendRawHttp(s_port, HttpRequestText("POST", "/form?x=2", s_port, form, "a=1&b=two"));
    // 308, unlike 301, tells the client to repeat the same method with the same body. The test
    // client does not follow it, so the test posts again to the Location.
    EXPECT_EQ(moved.Status, 308) << moved.Raw;
    ASSERT_EQ(moved.Header("Location"), "/form/?x=2");
    const THttpReply page =
        SendRawHttp(s_port, HttpRequestText("POST", moved.Header("Location"), s_port, form, "a=1&b=two"));
    // Method, then the posted fields as JSON, then the query string from the moved address.
    EXPECT_EQ(page.Body, "POST {\"a\":\"1\",\"b\":\"two\"} x=2");
    // A page asked for with GET moves for good, as before.
    EXPECT_EQ(HttpGet(s_port, "/form").Status, 301);
}

TEST_F(HttpServerTest, ScriptInAFolderNamedLikeAProgram)
{
    // SCRIPT_NAME holds the whole path through the folder.
    EXPECT_EQ(HttpGet(s_port, "/tools.exe/page.php").Body, "/tools.exe/page.php");
}

TEST_F(HttpServerTest, HeadDoesNotRunPhp)
{
    QFile::remove(s_dir->filePath("ran.txt"));
    // HEAD on a script returns the script file's own size as Content-Length and runs nothing;
    // ran.txt must stay absent.
    const THttpReply head = SendRawHttp(s_port, HttpRequestText("HEAD", "/touch.php", s_port));
    EXPECT_EQ(head.Status, 200);
    EXPECT_EQ(head.Header("Content-Length"), std::to_string(QFileInfo(Site("touch.php")).size()));
    EXPECT_TRUE(head.Body.empty());
    EXPECT_FALSE(QFile::exists(s_dir->filePath("ran.txt")));
    EXPECT_EQ(HttpGet(s_port, "/touch.php").Body, "ran"); // the control: GET does run it
    EXPECT_TRUE(QFile::exists(s_dir->filePath("ran.txt")));

    // A file's head is the head its GET has, validators included.
    const THttpReply get = HttpGet(s_port, "/static.txt");
    const THttpReply fileHead = SendRawHttp(s_port, HttpRequestText("HEAD", "/static.txt", s_port));
    EXPECT_EQ(fileHead.Status, 200);
    // Every validator the GET reply has must appear in the HEAD reply with the same value.
    for (const char *name : {"Content-Type", "Content-Length", "ETag", "Last-Modified", "Accept-Ranges"}) {
        EXPECT_FALSE(get.Header(name).empty()) << name;
        EXPECT_EQ(fileHead.Header(name), get.Header(name)) << name;
    }
    EXPECT_TRUE(fileHead.Body.empty());
}

// A target in absolute form is served when it names this server, and refused
// like a foreign Host otherwise.
TEST_F(HttpServerTest, AbsoluteTargetNamingThisServer)
{
    const std::string port = std::to_string(s_port);
    const std::string self = "http://127.0.0.1:" + port;
    EXPECT_EQ(HttpGet(s_port, self + "/static.txt").Body, std::string(1024, 's'));
    EXPECT_EQ(HttpGet(s_port, self).Body, "root index /index.php");
    // The scheme is matched without regard to case, and the name localhost counts as this server.
    const THttpReply script = HttpGet(s_port, "HTTP://localhost:" + port + "/show.php?x=1");
    EXPECT_EQ(Json(script)["get"].toObject()["x"].toString(), "1") << script.Raw;
    EXPECT_EQ(Json(script)["script"].toString(), "/show.php");
    // Refused in turn: another host, another port, a name before '@' (which makes the host the one
    // after it), https, and a dot segment that leaves the root.
    for (const std::string &target : std::vector<std::string>{"http://example.com/static.txt", "http://127.0.0.1:1/static.txt",
                                      "http://127.0.0.1:" + port + "@example.com/static.txt",
                                      "https://127.0.0.1:" + port + "/static.txt",
                                      self + "/../secret.txt"}) {
        const THttpReply reply = HttpGet(s_port, target);
        EXPECT_EQ(reply.Status, 403) << target;
        EXPECT_EQ(reply.Body.find("secret\r"), std::string::npos) << target;
    }
}

TEST_F(HttpServerTest, StaticFilesSmallAndLarge)
{
    const THttpReply small = HttpGet(s_port, "/static.txt");
    EXPECT_EQ(small.Status, 200);
    EXPECT_EQ(small.Header("Content-Type"), "text/plain");
    EXPECT_EQ(small.Body, std::string(1024, 's'));

    // 3 MiB with a pattern that repeats every 251 bytes. No power-of-two buffer size is a multiple
    // of 251, so a lost or repeated buffer changes the bytes.
    QByteArray big(3 << 20, '\0');
    for (int i = 0; i < big.size(); ++i)
        big[i] = char(i * 7 % 251);
    // Written while the server runs; the file stays in the site for later tests.
    WriteFile(Site("big.bin"), big);
    const THttpReply large = HttpGet(s_port, "/big.bin");
    EXPECT_EQ(large.Status, 200);
    EXPECT_EQ(large.Header("Content-Length"), std::to_string(big.size()));
    // Compared inside EXPECT_TRUE, so a failure does not print both 3 MiB bodies.
    EXPECT_TRUE(large.Body == big.toStdString());
}

TEST_F(HttpServerTest, ForeignHostAndOriginAreRefused)
{
    const std::string port = std::to_string(s_port);
    // A raw request with only a Host header, so each case tests nothing but the Host value.
    auto get = [&](const std::string &host) {
        return SendRawHttp(s_port, "GET /static.txt HTTP/1.1\r\nHost: " + host + "\r\n\r\n").Status;
    };
    EXPECT_EQ(get("127.0.0.1:" + port), 200);
    EXPECT_EQ(get("localhost:" + port), 200);
    EXPECT_EQ(get("LocalHost:" + port), 200);
    EXPECT_EQ(get("127.1.2.3:" + port), 200);
    EXPECT_EQ(get("evil.example:" + port), 403); // DNS rebinding
    EXPECT_EQ(get("localhost.evil.example:" + port), 403);
    EXPECT_EQ(get("127.0.0.1:" + std::to_string(s_port + 1)), 403);
    EXPECT_EQ(get("127.0.0.1"), 403);
    EXPECT_EQ(get("127.0.0.256:" + port), 403);
    // HTTP/1.1 requires Host, so a request without one gets 400; HTTP/1.0 does not require it and
    // is served.
    EXPECT_EQ(SendRawHttp(s_port, "GET /static.txt HTTP/1.1\r\n\r\n").Status, 400);
    EXPECT_EQ(SendRawHttp(s_port, "GET /static.txt HTTP/1.0\r\n\r\n").Status, 200);

    QFile::remove(s_dir->filePath("ran.txt"));
    // A POST with an Origin and, if given, a Sec-Fetch-Site header; ran.txt shows whether the
    // script ran or was refused first.
    auto post = [&](const std::string &origin, const std::string &fetchSite = std::string()) {
        const std::string headers =
            "Origin: " + origin + "\r\n" + (fetchSite.empty() ? "" : "Sec-Fetch-Site: " + fetchSite + "\r\n");
        return SendRawHttp(s_port, HttpRequestText("POST", "/touch.php", s_port, headers, "a=1")).Status;
    };
    EXPECT_EQ(post("http://evil.example"), 403);
    EXPECT_EQ(post("http://evil.example", "none"), 403);
    EXPECT_EQ(post("null"), 403);
    EXPECT_EQ(post("null", "cross-site"), 403); // a sandboxed frame or a local file's form
    EXPECT_EQ(post("http://127.0.0.1:" + std::to_string(s_port + 1)), 403);
    // None of the five refused posts ran the script.
    EXPECT_FALSE(QFile::exists(s_dir->filePath("ran.txt")));
    EXPECT_EQ(post("http://localhost:" + port), 200);
    EXPECT_TRUE(QFile::exists(s_dir->filePath("ran.txt")));
    QFile::remove(s_dir->filePath("ran.txt"));
    // The one "null" origin that is accepted comes with Sec-Fetch-Site: none.
    EXPECT_EQ(post("null", "none"), 200); // the embedded browser's own preview POST
    EXPECT_TRUE(QFile::exists(s_dir->filePath("ran.txt")));
}

TEST_F(HttpServerTest, SettingsChangeReachesOnlyLaterRequests)
{
    WriteFile(s_dir->filePath("other/static.txt"), "other root");
    // Marks slow-started beside the root once it runs, then takes 300 ms, which leaves time to
    // change the settings while it is in flight.
    WriteFile(Site("slow.php"), "<?php touch(__DIR__ . '/../slow-started'); usleep(300000); echo 'first root';\n");
    THttpReply slow;
    // The reply is written by the thread and read only after join().
    std::thread request([&] { slow = HttpGet(s_port, "/slow.php"); });
    // Once the script runs, its request has long taken its copy of the settings.
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (!QFile::exists(s_dir->filePath("slow-started")) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    // Moves the root to other/; SetUp of the next test brings the site back.
    s_module->UpdateServerSettings({s_dir->filePath("other"), "index.php", kPhpCgi, "*.php", QString()});
    request.join();
    EXPECT_EQ(slow.Body, "first root");
    // The same target is now served from the new root.
    EXPECT_EQ(HttpGet(s_port, "/static.txt").Body, "other root");
}

TEST(HttpServer, BusyPortMovesToTheNextOne)
{
    // A socket that allows port sharing: a server that also asked for it would
    // bind beside it instead of moving on.
    const int blocker = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int yes = 1;
    setsockopt(blocker, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    setsockopt(blocker, SOL_SOCKET, SO_REUSEPORT, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int busy = 0;
    // Takes the first port in 19080 to 19179 that binds and listens; busy stays 0 only if none of
    // them does.
    for (int port = 19080; port < 19180 && !busy; ++port) {
        address.sin_port = htons(std::uint16_t(port));
        if (bind(blocker, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 && listen(blocker, 4) == 0)
            busy = port;
    }
    ASSERT_NE(busy, 0);

    QTemporaryDir dir;
    THttpModule first(dir.path());
    // Captures dir by reference; the second module copies this lambda and shares dir, which lives
    // until the end of the test.
    first.SettingsSource = [&] { return TServerSettings{dir.path(), "index.html", kPhpCgi, "*.php", QString()}; };
    first.SetDefaultPort(busy);
    ASSERT_TRUE(first.ActivateServer(true));
    EXPECT_GT(first.DefaultPort(), busy);
    // The blocker is gone, but first still holds its port, so second, starting there, must move
    // past it.
    close(blocker);

    // Another of our servers, started at the first one's port, moves on as well.
    THttpModule second(dir.path());
    second.SettingsSource = first.SettingsSource;
    second.SetDefaultPort(first.DefaultPort());
    ASSERT_TRUE(second.ActivateServer(true));
    EXPECT_GT(second.DefaultPort(), first.DefaultPort());

    // A restart tries the port last used first; stopping frees it.
    const int used = first.DefaultPort();
    EXPECT_TRUE(first.ActivateServer(true));
    EXPECT_EQ(first.DefaultPort(), used);
    // The restart took the same port and this process listens on it; after the stop it no longer
    // does.
    EXPECT_TRUE(ThisProcessListensOn(used));
    EXPECT_FALSE(first.ActivateServer(false));
    EXPECT_FALSE(first.Active());
    // Another test's server may take the port at once; ours no longer listens.
    EXPECT_FALSE(ThisProcessListensOn(used));
}

TEST(HttpServer, StoppingEndsOurInterpretersOnly)
{
    QTemporaryDir dir;
    WriteFile(dir.filePath("site/sleep.php"), "<?php file_put_contents(__DIR__ . '/../pid.txt', getmypid()); "
                                              "sleep(600);\n");
    // An interpreter that somebody else started.
    WriteFile(dir.filePath("other.php"), "<?php sleep(600);\n");
    // An interpreter started by the test, not by the server: stopping the server must leave it
    // running.
    TChildProcess other;
    other.Program = "/usr/bin/php-cgi";
    other.Arguments = {dir.filePath("other.php").toStdString()};
    ASSERT_TRUE(StartHelper("php-cgi", [&] {
        return other.Start() ? std::string() : "it could not be started: " + other.StartError();
    }));

    THttpModule module(dir.path());
    module.OnLog = [](const std::string &) {};
    module.SettingsSource = [&] { return TServerSettings{dir.filePath("site"), "index.php", kPhpCgi, "*.php", QString()}; };
    // With a ten-minute script time-out, only the server's stop can end the script in time.
    module.CgiRunner().SetTimeOut(kNoLimitMs); // stopping the server, not the time-out, ends the script
    module.SetDefaultPort(19280);
    ASSERT_TRUE(module.ActivateServer(true));
    const int port = module.DefaultPort();
    THttpReply reply;
    std::thread request([&] { reply = HttpGet(port, "/sleep.php"); });
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    // The file is there before its number is.
    while (ReadFile(dir.filePath("pid.txt")).toInt() <= 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    const pid_t script = pid_t(ReadFile(dir.filePath("pid.txt")).toInt());
    ASSERT_GT(script, 0);

    const auto started = std::chrono::steady_clock::now();
    // Stopping ends the request in flight; join() returns once the client thread has its reply or
    // a closed connection.
    module.ActivateServer(false);
    request.join();
    EXPECT_LT(std::chrono::steady_clock::now() - started, kPatience); // the script sleeps ten times as long
    // Either a 500, or no reply the client could parse (status 0).
    EXPECT_TRUE(reply.Status == 500 || reply.Status == 0) << reply.Raw;
    EXPECT_TRUE(ProcessEnded(script));
    // Still running, and no signal on its way to it: only our own deadline ends it.
    EXPECT_TRUE(RunningAndUnsignalled(other.Pid()));
    // A zero deadline returns at once: ceTimedOut shows the process was still running at this
    // point.
    EXPECT_EQ(other.Finish(TChildProcess::DeadlineAfter(0ms)), TChildProcess::EChildEnd::ceTimedOut);
}

TEST(HttpServer, BundledIniIsUsedWhenTheStoredOneIsMissing)
{
    QTemporaryDir dir;
    const QString stored = dir.filePath("custom.ini");
    // The stored path is kept when it exists. Otherwise php5/php.ini under the given folder is
    // used if that file exists, and if neither exists the stored path is kept. The three checks go
    // through those cases in turn.
    EXPECT_EQ(THttpModule::ResolvePHPIniPath(stored, dir.path()), stored); // neither exists: keep
    WriteFile(dir.filePath("php5/php.ini"), "");
    EXPECT_EQ(THttpModule::ResolvePHPIniPath(stored, dir.path()), dir.filePath("php5/php.ini"));
    WriteFile(stored, "");
    EXPECT_EQ(THttpModule::ResolvePHPIniPath(stored, dir.path()), stored);
}

} // namespace

} // namespace httpserver_test
