// Throughput of the FTP client against a real FTP server (pyftpdlib) on
// loopback, next to curl against the same server in the same run: download
// and upload of a 100 MB file. Both write to /dev/null when downloading and
// read the same cached file when uploading, so the figures compare.

#include "../tests/common/PyFtpServer.h"

#include "web/FtpClient.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <random>

namespace {

// 100 << 20 is 104,857,600 bytes; the throughput figures take each transfer to move exactly this
// many.
constexpr qint64 kFileSize = 100 << 20;
const std::string kUser = "bench";
const std::string kPassword = "bench-password";

// Members are built in declaration order, so both temporary folders exist before the body writes
// into them and starts the server on Root.
struct TBenchServer {
    QTemporaryDir Root;
    QString Source; // the file to upload, outside the served folder
    QTemporaryDir SourceDir;
    std::unique_ptr<TPyFtpServer> Server;

    TBenchServer()
    {
        // A fixed seed gives the same file content in every run.
        std::mt19937 random(7);
        QByteArray bytes(kFileSize, Qt::Uninitialized);
        for (char &c : bytes)
            c = char(random());
        // The same random bytes go to big.bin inside the served root and to upload.bin outside it.
        // A file that fails to open is skipped without a message.
        for (const QString &path : {Root.filePath("big.bin"), SourceDir.filePath("upload.bin")}) {
            QFile file(path);
            if (file.open(QIODevice::WriteOnly))
                file.write(bytes);
        }
        Source = SourceDir.filePath("upload.bin");
        Server = std::make_unique<TPyFtpServer>(Root.path().toStdString(), kUser, kPassword);
    }
};

// Created by the first benchmark that calls it; the server then runs until the process exits.
TBenchServer &Server()
{
    static TBenchServer server;
    return server;
}

// Spawns curl with -s -S, which hides progress but still prints errors, waits for it, and returns
// its exit code, or -1 when the spawn fails or curl ends by a signal.
int RunCurl(const std::vector<std::string> &arguments)
{
    std::vector<std::string> args = {"/usr/bin/curl", "-s", "-S"};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char *> argv;
    for (std::string &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The user name and password travel inside the URL, with the port the server reports.
std::string CurlUrl(const std::string &name)
{
    return "ftp://" + kUser + ":" + kPassword + "@127.0.0.1:" + std::to_string(Server().Server->Port()) + "/" + name;
}

void Configure(TFtpClient &client)
{
    client.Host = "127.0.0.1";
    client.Port = Server().Server->Port();
    client.Username = kUser;
    client.Password = kPassword;
}

// A port of zero or less means the server did not start. Each pass builds a fresh client and
// connects anew, so login is timed along with the transfer, as with each curl run.
void BM_FtpClientDownload(benchmark::State &state)
{
    if (Server().Server->Port() <= 0) {
        state.SkipWithError("the FTP server did not start");
        return;
    }
    for (auto _ : state) {
        TFtpClient client;
        Configure(client);
        QFile sink(QStringLiteral("/dev/null"));
        sink.open(QIODevice::WriteOnly);
        client.Connect();
        client.Get("big.bin", sink);
        client.Quit();
    }
    state.SetBytesProcessed(state.iterations() * kFileSize);
}

void BM_CurlDownload(benchmark::State &state)
{
    for (auto _ : state)
        if (RunCurl({"-o", "/dev/null", CurlUrl("big.bin")}) != 0)
            state.SkipWithError("curl failed");
    state.SetBytesProcessed(state.iterations() * kFileSize);
}

// The client uploads under a different name than curl, so the two never write to the same file on
// the server.
void BM_FtpClientUpload(benchmark::State &state)
{
    if (Server().Server->Port() <= 0) {
        state.SkipWithError("the FTP server did not start");
        return;
    }
    for (auto _ : state) {
        TFtpClient client;
        Configure(client);
        QFile source(Server().Source);
        source.open(QIODevice::ReadOnly);
        client.Connect();
        client.Put(source, "up_client.bin");
        client.Quit();
    }
    state.SetBytesProcessed(state.iterations() * kFileSize);
}

void BM_CurlUpload(benchmark::State &state)
{
    for (auto _ : state)
        if (RunCurl({"-T", Server().Source.toStdString(), CurlUrl("up_curl.bin")}) != 0)
            state.SkipWithError("curl failed");
    state.SetBytesProcessed(state.iterations() * kFileSize);
}

} // namespace

// A fixed five passes each, measured in wall-clock time, because most of the work happens in the
// server process and on the socket.
BENCHMARK(BM_FtpClientDownload)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_CurlDownload)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_FtpClientUpload)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_CurlUpload)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
