// Throughput of the FTP client against a real FTP server (pyftpdlib) on
// loopback, next to curl against the same server in the same run: download
// and upload of a 100 MB file. Both write to /dev/null when downloading and
// read the same cached file when uploading, so the figures compare.

#include "FtpBenchServer.h"

#include "ftp/FtpClient.h"

#include <QFile>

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

} // namespace

BENCHMARK(BM_FtpClientDownload)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_CurlDownload)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_FtpClientUpload)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_CurlUpload)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
