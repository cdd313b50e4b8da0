// Speed of a whole Find in Files run (the walk with its masks, the matcher,
// the batches) over a folder tree on one thread, next to ripgrep on one thread
// searching hidden and ignored files too (rg -j1 -F -n -uu) and grep -rFn on
// the same tree in the same run. VANTORA_BENCH_CORPUS names the folder to
// search (real library code, say); without it a tree of PHP files is generated.

#include "BenchCorpus.h"
#include "search/FindInFiles.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace {

using TTree = benchcorpus::SourceTree;
const TTree &Tree()
{
    return benchcorpus::sourceTree();
}

const char *const kPatterns[] = {"return", "zebra_crossing"};

void BM_FindInFiles(benchmark::State &state)
{
    const TTree &tree = Tree();
    qint64 matches = 0, skipped = 0;
    for (auto _ : state) {
        TFindInFilesRequest request;
        request.Pattern = kPatterns[state.range(1)];
        request.Options = state.range(0) ? TSearcherOptions(seoCaseSensitive) : TSearcherOptions();
        request.Directory = tree.root;
        request.Masks = QStringLiteral("*.*");
        request.Recurse = true;
        TFindInFilesJob job(request);
        matches = skipped = 0;
        job.OnBatch = [&](QList<TSearchResults> batch) {
            for (const TSearchResults &group : batch) {
                matches += group.Items.size();
                skipped += group.Skipped;
            }
        };
        job.Run();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * tree.bytes);
    state.counters["files"] = tree.files;
    state.counters["matches"] = double(matches);
    state.counters["skipped"] = double(skipped);
}
BENCHMARK(BM_FindInFiles)
    ->ArgsProduct({{1, 0}, {0, 1}})
    ->ArgNames({"case", "pattern"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// CPU time, user and system, of the child processes that have ended so far.
double ChildCpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// A reference program's run over the same tree, its output written to a file.
// Its counter "child_cpu_ms" is the CPU time the program used per run, to set
// beside this process's CPU time (a busy machine disturbs both less than the
// wall time).
void RunTool(benchmark::State &state, const char *program, QStringList args)
{
    const QString tool = QStandardPaths::findExecutable(QString::fromLatin1(program));
    if (tool.isEmpty()) {
        state.SkipWithError("program not found");
        return;
    }
    const TTree &tree = Tree();
    const QString out = benchcorpus::writeTemp(QByteArray(), "tool-output.txt");
    args << QString::fromLatin1(kPatterns[state.range(1)]) << tree.root;
    const double cpuBefore = ChildCpuMs();
    for (auto _ : state) {
        QProcess process;
        process.setStandardOutputFile(out, QIODevice::Truncate);
        process.start(tool, args);
        process.waitForFinished(-1);
    }
    state.counters["child_cpu_ms"] = (ChildCpuMs() - cpuBefore) / double(state.iterations());
    state.SetBytesProcessed(std::int64_t(state.iterations()) * tree.bytes);
    // Matching lines the program printed, to set beside "matches".
    QFile output(out);
    state.counters["lines"] = output.open(QIODevice::ReadOnly) ? double(output.readAll().count('\n')) : 0.0;
}

void BM_RipgrepOneThread(benchmark::State &state)
{
    QStringList args{QStringLiteral("-j1"), QStringLiteral("-F"), QStringLiteral("-n"), QStringLiteral("-uu")};
    if (!state.range(0))
        args << QStringLiteral("-i");
    RunTool(state, "rg", args);
}
BENCHMARK(BM_RipgrepOneThread)
    ->ArgsProduct({{1, 0}, {0, 1}})
    ->ArgNames({"case", "pattern"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_Grep(benchmark::State &state)
{
    RunTool(state, "grep", {state.range(0) ? QStringLiteral("-rFn") : QStringLiteral("-rFni")});
}
BENCHMARK(BM_Grep)
    ->ArgsProduct({{1, 0}, {0, 1}})
    ->ArgNames({"case", "pattern"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
