/*
 * Tests TidCGIRunner: the environment it builds for a request, a script run with a streamed body,
 * and a body of unknown length spooled to disk. Helpers build a sample POST, read one variable
 * from the environment vector and write an executable shell script. The echo script prints a
 * plain-text header, then the CONTENT_LENGTH it saw, then copies its standard input. So the
 * returned body proves both the length the script was told and the bytes that reached it.
 */
#include "http/ServerStrings.h"
#include "http/idCGIRunner.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <string>

#include <sys/stat.h>

namespace cgirunner_test {

using namespace std::string_literals;

namespace {

// A POST for /a.php with query x=1, from and to the loopback address on port 8080; headers and
// body are left for each test to add.
TCgiRequest SampleRequest()
{
    TCgiRequest request;
    request.Method = "POST";
    request.Document = "/a.php";
    request.Query = "x=1";
    request.Protocol = "HTTP/1.1";
    request.PeerAddress = "127.0.0.1";
    request.LocalAddress = "127.0.0.1";
    request.LocalPort = 8080;
    return request;
}

// Matches "name=" rather than name alone, so HTTP_X does not match HTTP_X_CUSTOM; "<absent>" marks
// no entry and equals no value a test expects.
std::string Value(const std::vector<std::string> &env, const std::string &name)
{
    for (const std::string &entry : env)
        if (entry.compare(0, name.size() + 1, name + "=") == 0)
            return entry.substr(name.size() + 1);
    return "<absent>";
}

QString Script(QTemporaryDir &dir, const char *body)
{
    // Always the same cgi.sh, so a second call in one folder overwrites the first script;
    // owner-execute lets the runner start it through its #! line.
    const QString path = dir.filePath("cgi.sh");
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(QByteArray("#!/bin/sh\n") + body);
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

} // namespace

TEST(CgiRunner, EnvironmentValuesAreCleanAndOnlyTheTable)
{
    TidCGIRunner runner;
    TCgiRunnerOptions options = runner.Options();
    TCgiRequest request = SampleRequest();
    // The s suffix keeps the NUL; the expected HTTP_USER_AGENT drops CR, LF and NUL, so
    // "a\r\nStatus: 500\0b" becomes "aStatus: 500b". Proxy and X-Custom get no variable at all.
    request.Headers = {{"user-agent", "a\r\nStatus: 500\0b"s}, {"Proxy", "http://evil"}, {"X-Custom", "1"},
                       {"Content-Type", "text/plain"}};
    // Root "/srv/site/", empty path info and content length "3"; the root's trailing slash and the
    // document's leading one still join as "/srv/site/a.php".
    const auto env = runner.Environment(options, request, "/srv/site/", "", "3");
    EXPECT_EQ(Value(env, "HTTP_USER_AGENT"), "aStatus: 500b");
    EXPECT_EQ(Value(env, "HTTP_PROXY"), "<absent>");
    EXPECT_EQ(Value(env, "HTTP_X_CUSTOM"), "<absent>");
    EXPECT_EQ(Value(env, "CONTENT_TYPE"), "text/plain");
    EXPECT_EQ(Value(env, "CONTENT_LENGTH"), "3");
    EXPECT_EQ(Value(env, "QUERY_STRING"), "x=1"); // a POST keeps the URL's query
    EXPECT_EQ(Value(env, "SCRIPT_FILENAME"), "/srv/site/a.php");
    EXPECT_EQ(Value(env, "DOCUMENT_ROOT"), "/srv/site/");
    EXPECT_EQ(Value(env, "SERVER_SOFTWARE"), "<absent>"); // no server name given
    EXPECT_EQ(Value(env, "REDIRECT_STATUS"), "200");
    // Pins the whole table with PHP support on: adding or removing a variable changes this count.
    EXPECT_EQ(env.size(), 47u);

    // With PHP support off the PHP-only variables vanish; a root without a trailing slash still
    // gives "/srv/site/a.php".
    options.PHPSupport = false;
    options.ServerSoftware = kServerSoftware;
    const auto plain = runner.Environment(options, request, "/srv/site", "/extra", "");
    EXPECT_EQ(Value(plain, "SERVER_SOFTWARE"), kServerSoftware);
    for (const char *name : {"PHPRC", "REDIRECT_STATUS", "HTTP_REDIRECT_STATUS", "REDIRECT_URL"})
        EXPECT_EQ(Value(plain, name), "<absent>") << name;
    EXPECT_EQ(Value(plain, "PATH_INFO"), "/extra");
    EXPECT_EQ(Value(plain, "SCRIPT_FILENAME"), "/srv/site/a.php");
}

TEST(CgiRunner, StreamsTheBodyAndFiresEventsEvenOnFailure)
{
    QTemporaryDir dir;
    const QString echo = Script(dir, "printf 'Content-Type: text/plain\\r\\n\\r\\n%s:' \"$CONTENT_LENGTH\"; exec cat\n");
    TidCGIRunner runner;
    runner.SetTimeOut(600000); // far above a passing run's need on a busy machine
    int before = 0, after = 0;
    runner.BeforeExecute = [&] { ++before; };
    runner.AfterExecute = [&] { ++after; };

    // Pulled in pieces with an announced length: reaches standard input as it comes.
    TCgiRequest request = SampleRequest();
    // 300000 bytes in pieces of 7000: 42 whole pieces and a last one of 6000.
    const std::string body(300000, 'b');
    request.BodyLength = body.size();
    // Stops and reports failure as soon as the receiver refuses a piece.
    request.ReadBody = [&body](const TCgiRequest::TBodyReceiver &receiver) {
        for (std::size_t at = 0; at < body.size(); at += 7000)
            if (!receiver(body.data() + at, std::min<std::size_t>(7000, body.size() - at)))
                return false;
        return true;
    };
    TCgiResponse response;
    runner.Execute(echo.toStdString(), request, response, dir.path().toStdString(), "");
    EXPECT_EQ(response.Status, 200);
    EXPECT_EQ(response.ContentType, "text/plain");
    // "300000:" is the CONTENT_LENGTH taken from BodyLength, printed before cat echoes the body.
    EXPECT_EQ(response.Body, "300000:" + body);

    // A connection that breaks off mid-body.
    request.ReadBody = [](const TCgiRequest::TBodyReceiver &receiver) {
        // Three bytes arrive, then the read reports failure; the expected answer is 400.
        receiver("abc", 3);
        return false;
    };
    runner.Execute(echo.toStdString(), request, response, dir.path().toStdString(), "");
    EXPECT_EQ(response.Status, 400);

    // A script that does not exist gives 503 with the time-out message; each of the three runs
    // still fires both events once and leaves no process behind.
    runner.Execute(dir.filePath("missing").toStdString(), request, response, dir.path().toStdString(), "");
    EXPECT_EQ(response.Status, 503);
    EXPECT_EQ(response.Body, kCgiTimeOutMsg);
    EXPECT_EQ(before, 3);
    EXPECT_EQ(after, 3);
    EXPECT_EQ(runner.Processes().Count(), 0u);
}

namespace {

// The bytes of the open files of this process that lie in the folder.
std::size_t OpenBytesIn(const QString &folder)
{
    // Each entry of /proc/self/fd is a link to an open file; its target names the file, and stat
    // on the link follows it to the file's size.
    std::size_t bytes = 0;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString &fd : fds.entryList(QDir::Files | QDir::System)) {
        const QString target = QFile::symLinkTarget(fds.filePath(fd));
        struct stat info;
        // The added '/' keeps a sibling folder whose name merely begins with folder's name from
        // counting.
        if (target.startsWith(folder + QLatin1Char('/')) && stat(fds.filePath(fd).toLocal8Bit().constData(), &info) == 0)
            bytes += std::size_t(info.st_size);
    }
    return bytes;
}

} // namespace

// A body of unknown length (chunked) goes to the spool folder as it arrives,
// not into memory, and reaches the script whole with its length.
TEST(CgiRunner, BodyOfUnknownLengthIsSpooledToDisk)
{
    QTemporaryDir dir;
    QTemporaryDir spool;
    const QString echo = Script(dir, "printf 'Content-Type: text/plain\\r\\n\\r\\n%s:' \"$CONTENT_LENGTH\"; exec cat\n");
    TidCGIRunner runner;
    TCgiRunnerOptions options = runner.Options();
    options.SpoolFolder = spool.path().toStdString();
    options.TimeOut = 600000; // far above a passing run's need on a busy machine
    runner.SetOptions(options);

    TCgiRequest request = SampleRequest();
    // 3 << 20 is 3145728 bytes; every 4099th byte becomes a letter, so a lost or misordered piece
    // changes the content.
    std::string body(3 << 20, 'c');
    for (std::size_t i = 0; i < body.size(); i += 4099)
        body[i] = char('a' + i % 26);
    std::size_t onDiskHalfWay = 0;
    request.ReadBody = [&](const TCgiRequest::TBodyReceiver &receiver) {
        // Pieces of 262144 bytes; the half, 1572864, is exactly six pieces, so the measure is
        // taken after six pieces and must find all 1572864 bytes on disk.
        for (std::size_t at = 0; at < body.size(); at += 256 << 10) {
            if (at == body.size() / 2)
                onDiskHalfWay = OpenBytesIn(spool.path());
            if (!receiver(body.data() + at, std::min<std::size_t>(256 << 10, body.size() - at)))
                return false;
        }
        return true;
    };
    TCgiResponse response;
    runner.Execute(echo.toStdString(), request, response, dir.path().toStdString(), "");
    EXPECT_EQ(onDiskHalfWay, body.size() / 2);
    EXPECT_EQ(response.Status, 200);
    // == inside EXPECT_TRUE, so a failure prints only the first 40 bytes instead of 3 MiB.
    EXPECT_TRUE(response.Body == std::to_string(body.size()) + ":" + body) << response.Body.substr(0, 40);
    EXPECT_EQ(OpenBytesIn(spool.path()), 0u); // gone with the run
    EXPECT_TRUE(QDir(spool.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).isEmpty());
}

} // namespace cgirunner_test
