// Loading (read, detect, decode, split into the line buffer) and saving a large
// text file, with the peak resident memory of the process as a counter.
//
// The input is a generated PHP file of 100 MB (UTF-8: one line with a non-ASCII
// character at the top; the same text in pure ASCII, which loads as UTF-8 too;
// and with a windows-1252 line at the top, which loads as ANSI),
// or the files named by VANTORA_BENCH_CORPUS. The file is written by a child
// process, so that the peak resident memory measured here is that of holding
// and saving the text alone (getrusage ru_maxrss; Qt's own share is included).

#include "BenchCorpus.h"
#include "text/VeEditStringList.h"
#include "text/VeSavePulse.h"
#include "text/VeTextFile.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <optional>
#include <memory>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr std::size_t kGeneratedBytes = 100u * 1024 * 1024;

double PeakRssBytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) * 1024.0;
}

QTemporaryDir &Folder()
{
    static QTemporaryDir dir;
    return dir;
}

// Writes the input file in a child process and returns its path.
QString Input(const char *name, const char *firstLine)
{
    const QString path = Folder().filePath(QString::fromLatin1(name));
    if (QFileInfo::exists(path))
        return path;
    const pid_t child = fork();
    if (child == 0) {
        QByteArray text = benchcorpus::generatePhp(kGeneratedBytes);
        text.prepend(firstLine);
        text = benchcorpus::corpusOr(text);
        QFile file(path);
        const bool ok = file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
        file.close();
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return path;
}

void Counters(benchmark::State &state, const TVeEditStringList &list, qint64 fileSize)
{
    state.SetBytesProcessed(std::int64_t(state.iterations()) * fileSize);
    state.counters["file_MB"] = double(fileSize) / (1024 * 1024);
    state.counters["lines"] = list.Count();
    state.counters["peak_rss_MB"] = PeakRssBytes() / (1024 * 1024);
    state.counters["peak_rss_per_file_size"] = PeakRssBytes() / double(fileSize);
}

constexpr const char *kUtf8Line = "<?php // caf\xC3\xA9 \xE2\x82\xAC 1\n";
constexpr const char *kAnsiLine = "<?php // caf\xE9 \x80 1\n";

void Load(benchmark::State &state, const char *name, const char *firstLine, TVeEncoding expected)
{
    const QString path = Input(name, firstLine);
    const qint64 size = QFileInfo(path).size();
    auto list = std::make_unique<TVeEditStringList>();
    double first = -1;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        bool withBOM = false;
        const TVeEncoding encoding = LoadFromFile(*list, path, withBOM);
        if (first < 0)
            first = double(timer.nsecsElapsed()) / 1e6;
        if (encoding != expected && !qEnvironmentVariableIsSet("VANTORA_BENCH_CORPUS")) {
            state.SkipWithError("unexpected encoding");
            break;
        }
        benchmark::DoNotOptimize(list->Count());
        // The next load starts from an empty buffer, as opening a document does.
        state.PauseTiming();
        list = std::make_unique<TVeEditStringList>();
        state.ResumeTiming();
    }
    LoadFromFile(*list, path, *std::make_unique<bool>().get());
    Counters(state, *list, size);
    state.counters["first_load_ms"] = first;
}

void BM_LoadUtf8(benchmark::State &state) { Load(state, "utf8.php", kUtf8Line, seUTF8); }
void BM_LoadAscii(benchmark::State &state) { Load(state, "ascii.php", "", seUTF8); }
void BM_LoadAnsi(benchmark::State &state) { Load(state, "ansi.php", kAnsiLine, seAnsi); }

void Save(benchmark::State &state, TVeEncoding encoding, bool viaSaveFile, bool pulsed = false)
{
    // A save that lets the window repaint reads the text in slices and beats
    // between them (here a pulse that does nothing, every 30 ms).
    std::optional<TVeSavePulse> pulse;
    if (pulsed)
        pulse.emplace([] {});
    const QString path = Input("utf8.php", kUtf8Line);
    const qint64 size = QFileInfo(path).size();
    TVeEditStringList list;
    bool withBOM = false;
    LoadFromFile(list, path, withBOM);
    const QString out = Folder().filePath(QStringLiteral("saved.php"));
    for (auto _ : state) {
        if (viaSaveFile) {
            SaveToFile(list, out, encoding, withBOM);
        } else {
            QFile file(out);
            file.open(QIODevice::WriteOnly | QIODevice::Truncate);
            SaveToStream(list, file, encoding, withBOM);
        }
    }
    Counters(state, list, size);
    state.counters["saved_MB"] = double(QFileInfo(out).size()) / (1024 * 1024);
}

// The document save: a temporary file, synced and renamed over the old one.
void BM_SaveUtf8(benchmark::State &state) { Save(state, seUTF8, true); }
// The same bytes straight into an open file, without the sync.
void BM_SaveUtf8ToStream(benchmark::State &state) { Save(state, seUTF8, false); }
void BM_SaveUtf16(benchmark::State &state) { Save(state, seUTF16LE, true); }
// The two saves under a pulse, as the document window saves.
void BM_SaveUtf8Pulsed(benchmark::State &state) { Save(state, seUTF8, true, true); }
void BM_SaveUtf8ToStreamPulsed(benchmark::State &state) { Save(state, seUTF8, false, true); }

} // namespace

BENCHMARK(BM_LoadUtf8)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_LoadAscii)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_LoadAnsi)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_SaveUtf8)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_SaveUtf8ToStream)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_SaveUtf16)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_SaveUtf8Pulsed)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_SaveUtf8ToStreamPulsed)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
