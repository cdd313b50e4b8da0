// The FTP explorer's transfers as the user starts them, against a real FTP
// server (pyftpdlib) on loopback, next to curl against the same server in the
// same run: Open of a 100 MB file (downloaded into the program's temporary
// folder) and Save As of 100 MB of document bytes, through the browser frame
// that both explorers embed, its worker thread and its progress window.
//
// Each case also reports the longest time the user-interface thread went
// without serving its event loop while the transfer ran
// ("longest_ui_gap_ms", the worst over the iterations). BM_IdleEventLoop
// reads the same meter while the thread has nothing to do: what the machine's
// own load adds to every figure.
//
// Curl downloads into a file of the same folder and uploads from a file (the
// page cache holds it), so both sides pay for the same disk work.
//
// BM_ExplorerList50k refreshes a folder of 50,000 files as the user does
// (the check of the connection, CWD, PWD, LIST, the parse and the filled,
// sorted list view); BM_CurlList50k fetches the same listing with curl
// (connect, log-in, LIST) into /dev/null. BM_ExplorerConnectList50kBesideCurl
// takes both in turns, each with its own connection and log-in, the frame on
// the screen, to the filled list painted; first_rows_ms is the explorer's time
// to its first rows in view.

#include "BenchApp.h"
#include "EventLoopGapMeter.h"
#include "FtpBenchServer.h"

#include "ftpui/FtpBrowserFrame.h"
#include "ftp/FtpClient.h"
#include "ftp/FtpWorker.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTreeView>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

QApplication &App()
{
    return BenchApp<QApplication>();
}

// A browser frame logged in to the benchmark server, in its root folder.
std::unique_ptr<TFtpBrowserFrame> ConnectedFrame(benchmark::State &state)
{
    App();
    if (FtpBenchServer().Port() <= 0) {
        state.SkipWithError("the FTP server did not start");
        return nullptr;
    }
    auto frame = std::make_unique<TFtpBrowserFrame>();
    TFtpClient &client = frame->Worker().Client();
    client.Host = "127.0.0.1";
    client.Port = FtpBenchServer().Port();
    client.Username = kFtpBenchUser;
    client.Password = kFtpBenchPassword;
    if (!frame->Connect(QStringLiteral("/"))) {
        state.SkipWithError("the frame did not connect");
        return nullptr;
    }
    // The user starts a transfer from the explorer on the screen: it has been
    // painted (fonts and style loaded) before any transfer begins.
    frame->resize(600, 400);
    frame->grab();
    return frame;
}

bool SameAsSource(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.size() == kFtpBenchFileSize &&
           file.readAll() == FtpBenchServer().Bytes;
}

void BM_ExplorerOpen(benchmark::State &state)
{
    auto frame = ConnectedFrame(state);
    if (!frame)
        return;
    TEventLoopGapMeter meter;
    QElapsedTimer clock;
    double longestGap = 0;
    double seconds = 0;
    bool complete = false;
    bool checkContent = true;
    frame->OnOpenFile = [&](const QString &localCopy, const QString &, const TRemoteStamp &) {
        seconds = double(clock.nsecsElapsed()) / 1e9;
        meter.Stop();
        // Checked outside the measured time; the whole content once.
        complete = checkContent ? SameAsSource(localCopy) : QFileInfo(localCopy).size() == kFtpBenchFileSize;
        checkContent = false;
    };
    for (auto _ : state) {
        complete = false;
        frame->SelectByName({QStringLiteral("big.bin")});
        meter.Start();
        clock.start();
        frame->OpenSelected();
        if (!complete) {
            state.SkipWithError("the download did not complete");
            return;
        }
        state.SetIterationTime(seconds);
        longestGap = std::max(longestGap, meter.LongestMs());
    }
    state.SetBytesProcessed(state.iterations() * kFtpBenchFileSize);
    state.counters["longest_ui_gap_ms"] = longestGap;
}

void BM_CurlDownloadToFile(benchmark::State &state)
{
    if (FtpBenchServer().Port() <= 0) {
        state.SkipWithError("the FTP server did not start");
        return;
    }
    const QString target = FtpBenchServer().SourceDir.filePath(QStringLiteral("curl.bin"));
    QElapsedTimer clock;
    for (auto _ : state) {
        clock.start();
        const int result = RunCurl({"-o", target.toStdString(), FtpBenchServer().Url("big.bin")});
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        if (result != 0 || QFileInfo(target).size() != kFtpBenchFileSize) {
            state.SkipWithError("curl failed");
            return;
        }
        QFile::remove(target);
    }
    state.SetBytesProcessed(state.iterations() * kFtpBenchFileSize);
}

void BM_ExplorerSaveAs(benchmark::State &state)
{
    auto frame = ConnectedFrame(state);
    if (!frame)
        return;
    const QString name = QStringLiteral("up_explorer.bin");
    const QString stored = FtpBenchServer().Root.filePath(name);
    TEventLoopGapMeter meter;
    QElapsedTimer clock;
    double longestGap = 0;
    bool checkContent = true;
    for (auto _ : state) {
        FtpBenchServer().Remove(name);
        meter.Start();
        clock.start();
        const QString remotePath = frame->SaveAs(name, FtpBenchServer().Bytes);
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        meter.Stop();
        const bool complete = checkContent ? SameAsSource(stored) : QFileInfo(stored).size() == kFtpBenchFileSize;
        checkContent = false;
        if (remotePath.isEmpty() || !complete) {
            state.SkipWithError("the upload did not complete");
            return;
        }
        longestGap = std::max(longestGap, meter.LongestMs());
    }
    FtpBenchServer().Remove(name);
    state.SetBytesProcessed(state.iterations() * kFtpBenchFileSize);
    state.counters["longest_ui_gap_ms"] = longestGap;
}

void BM_CurlUploadFromFile(benchmark::State &state)
{
    if (FtpBenchServer().Port() <= 0) {
        state.SkipWithError("the FTP server did not start");
        return;
    }
    const QString name = QStringLiteral("up_curl.bin");
    QElapsedTimer clock;
    for (auto _ : state) {
        FtpBenchServer().Remove(name);
        clock.start();
        const int result =
            RunCurl({"-T", FtpBenchServer().Source.toStdString(), FtpBenchServer().Url(name.toStdString())});
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        if (result != 0 || QFileInfo(FtpBenchServer().Root.filePath(name)).size() != kFtpBenchFileSize) {
            state.SkipWithError("curl failed");
            return;
        }
    }
    FtpBenchServer().Remove(name);
    state.SetBytesProcessed(state.iterations() * kFtpBenchFileSize);
}

void BM_ExplorerList50k(benchmark::State &state)
{
    if (!FtpBenchServer().MakeManyFolder()) {
        state.SkipWithError("the folder of many files could not be made");
        return;
    }
    auto frame = ConnectedFrame(state);
    if (!frame)
        return;
    frame->ChangeDir(QStringLiteral("many"));
    if (frame->ItemCount() != kFtpBenchManyEntries) {
        state.SkipWithError("the folder was not listed");
        return;
    }
    for (auto _ : state) {
        frame->Refresh();
        if (frame->ItemCount() != kFtpBenchManyEntries) {
            state.SkipWithError("the folder was not listed");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * kFtpBenchManyEntries);
}

void BM_CurlList50k(benchmark::State &state)
{
    if (!FtpBenchServer().MakeManyFolder() || FtpBenchServer().Port() <= 0) {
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

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Like with like, taken in turns so that the machine's load drifts over both
// alike: the explorer opens a new connection, logs in, changes to the folder
// of 50,000 files and lists it (PWD, LIST, the parse and the filled, sorted
// list view, whose previous 50,000 rows it clears first); curl opens a new
// connection, logs in and fetches the same listing into /dev/null (it starts
// a process too, but neither parses nor shows anything). The iteration time is
// the explorer's; the counters give the medians of both and of their ratio.
void BM_ExplorerConnectList50kBesideCurl(benchmark::State &state)
{
    if (!FtpBenchServer().MakeManyFolder()) {
        state.SkipWithError("the folder of many files could not be made");
        return;
    }
    auto frame = ConnectedFrame(state);
    if (!frame)
        return;
    const QString folder = QStringLiteral("/many");
    frame->ChangeDir(folder);
    if (frame->ItemCount() != kFtpBenchManyEntries) {
        state.SkipWithError("the folder was not listed");
        return;
    }
    std::vector<double> explorerMs;
    std::vector<double> firstRowsMs;
    std::vector<double> curlMs;
    std::vector<double> ratios;
    QElapsedTimer clock;
    // On the screen, as the user has it: the rows are painted as they come.
    frame->show();
    double firstRows = -1;
    // A new listing's first rows replace the old ones (a reset of the model).
    const QMetaObject::Connection watch =
        QObject::connect(frame->RemoteView->model(), &QAbstractItemModel::modelReset, frame.get(), [&] {
            if (firstRows < 0)
                firstRows = double(clock.nsecsElapsed()) / 1e6;
        });
    for (auto _ : state) {
        // The connection is closed, the list of the last turn still filled.
        frame->Worker().Run([](TFtpClient &client) { client.Quit(); });
        double explorer = 0;
        double curl = 0;
        const bool curlFirst = state.iterations() % 2 == 0;
        for (int turn = 0; turn < 2; ++turn) {
            clock.start();
            if ((turn == 0) == curlFirst) {
                if (RunCurl({"-o", "/dev/null", FtpBenchServer().Url("many/")}) != 0) {
                    state.SkipWithError("curl failed");
                    return;
                }
                curl = double(clock.nsecsElapsed()) / 1e6;
            } else {
                firstRows = -1;
                if (!frame->Connect(folder) || frame->ItemCount() != kFtpBenchManyEntries) {
                    state.SkipWithError("the folder was not listed");
                    return;
                }
                // To the filled list painted.
                frame->repaint();
                explorer = double(clock.nsecsElapsed()) / 1e6;
            }
        }
        state.SetIterationTime(explorer / 1e3);
        explorerMs.push_back(explorer);
        firstRowsMs.push_back(firstRows);
        curlMs.push_back(curl);
        ratios.push_back(explorer / curl);
    }
    state.SetItemsProcessed(state.iterations() * kFtpBenchManyEntries);
    QObject::disconnect(watch);
    state.counters["explorer_ms"] = Median(explorerMs);
    state.counters["first_rows_ms"] = Median(firstRowsMs);
    state.counters["curl_ms"] = Median(curlMs);
    state.counters["explorer_per_curl"] = Median(ratios);
    state.counters["worst_ratio"] = *std::max_element(ratios.begin(), ratios.end());
}

void BM_IdleEventLoop(benchmark::State &state)
{
    App();
    TEventLoopGapMeter meter;
    double longestGap = 0;
    for (auto _ : state) {
        QEventLoop loop;
        QTimer::singleShot(150, &loop, &QEventLoop::quit);
        meter.Start();
        loop.exec();
        meter.Stop();
        longestGap = std::max(longestGap, meter.LongestMs());
    }
    state.counters["longest_ui_gap_ms"] = longestGap;
}

} // namespace

BENCHMARK(BM_IdleEventLoop)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ExplorerOpen)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_CurlDownloadToFile)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_ExplorerSaveAs)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_CurlUploadFromFile)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_ExplorerList50k)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_CurlList50k)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ExplorerConnectList50kBesideCurl)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
