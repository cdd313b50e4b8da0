// Throughput of the FTP client against a real FTP server (pyftpdlib) on
// loopback, next to curl against the same server in the same run: download
// and upload of a 100 MB file, and a listing of 50,000 files. Both write to
// /dev/null when downloading and read the same cached file when uploading, so
// the figures compare.

#include "FtpBenchServer.h"

#include "ftp/FtpClient.h"
#include "ftp/FtpListParser.h"

#include <QFile>

#include <cstdio>

#include <benchmark/benchmark.h>

namespace {

void Configure(TFtpClient &client)
{
    client.Host = "127.0.0.1";
    client.Port = FtpBenchServer().Port();
    client.Username = kFtpBenchUser;
    client.Password = kFtpBenchPassword;
}

void BM_FtpClientDownload(benchmark::State &state)
{
    if (FtpBenchServer().Port() <= 0) {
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
    state.SetBytesProcessed(state.iterations() * kFtpBenchFileSize);
}

void BM_CurlDownload(benchmark::State &state)
{
    for (auto _ : state)
        if (RunCurl({"-o", "/dev/null", FtpBenchServer().Url("big.bin")}) != 0)
            state.SkipWithError("curl failed");
    state.SetBytesProcessed(state.iterations() * kFtpBenchFileSize);
}

void BM_FtpClientUpload(benchmark::State &state)
{
    if (FtpBenchServer().Port() <= 0) {
        state.SkipWithError("the FTP server did not start");
        return;
    }
    for (auto _ : state) {
        TFtpClient client;
        Configure(client);
        QFile source(FtpBenchServer().Source);
        source.open(QIODevice::ReadOnly);
        client.Connect();
        client.Put(source, "up_client.bin");
        client.Quit();
    }
    state.SetBytesProcessed(state.iterations() * kFtpBenchFileSize);
}

void BM_CurlUpload(benchmark::State &state)
{
    for (auto _ : state)
        if (RunCurl({"-T", FtpBenchServer().Source.toStdString(), FtpBenchServer().Url("up_curl.bin")}) != 0)
            state.SkipWithError("curl failed");
    state.SetBytesProcessed(state.iterations() * kFtpBenchFileSize);
}

// A listing of 50,000 files (connect, log-in, LIST, parse) next to curl's
// (connect, log-in, LIST into /dev/null).
void BM_FtpClientList50k(benchmark::State &state)
{
    if (FtpBenchServer().Port() <= 0 || !FtpBenchServer().MakeManyFolder()) {
        state.SkipWithError("the FTP server or its folder is missing");
        return;
    }
    for (auto _ : state) {
        TFtpClient client;
        Configure(client);
        client.Connect();
        client.ChangeDir("/many");
        client.List();
        if (client.DirectoryListing().Entries.size() != std::size_t(kFtpBenchManyEntries)) {
            state.SkipWithError("the folder was not listed");
            return;
        }
        client.Quit();
    }
    state.SetItemsProcessed(state.iterations() * kFtpBenchManyEntries);
}

void BM_CurlList50k(benchmark::State &state)
{
    if (FtpBenchServer().Port() <= 0 || !FtpBenchServer().MakeManyFolder()) {
        state.SkipWithError("the FTP server or its folder is missing");
        return;
    }
    for (auto _ : state)
        if (RunCurl({"-o", "/dev/null", FtpBenchServer().Url("many/")}) != 0) {
            state.SkipWithError("curl failed");
            return;
        }
    state.SetItemsProcessed(state.iterations() * kFtpBenchManyEntries);
}

// The parse alone of a 50,000-line Unix listing, half of the dates with a
// time (this year's form), half with a year.
void BM_ParseListing50k(benchmark::State &state)
{
    std::string text;
    for (int i = 0; i < 50000; ++i) {
        char line[128];
        std::snprintf(line, sizeof line, "-rw-r--r--   1 owner group %8d %s %2d %s page-%05d.php\r\n", i * 7,
                      i % 2 ? "Mar" : "Nov", 1 + i % 28, i % 2 ? "12:34" : " 2021", i);
        text += line;
    }
    const QDateTime now(QDate(2024, 6, 1), QTime(12, 0));
    for (auto _ : state) {
        const TFtpListing listing = ParseFtpListing(text, now);
        if (listing.Entries.size() != 50000) {
            state.SkipWithError("lines were not parsed");
            return;
        }
        benchmark::DoNotOptimize(listing.Entries.data());
    }
    state.SetItemsProcessed(state.iterations() * 50000);
}

} // namespace

BENCHMARK(BM_FtpClientDownload)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_CurlDownload)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_FtpClientUpload)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_CurlUpload)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_FtpClientList50k)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_CurlList50k)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ParseListing50k)->Unit(benchmark::kMillisecond);
