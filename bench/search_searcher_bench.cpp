// Speed of the find-in-files matcher over a folder tree of PHP files, walked and
// searched file by file on one thread as the Find in Files run does, next to
// grep -rFn (case-sensitive) and grep -rFni on the same tree in the same run.
// The tree is generated (about 51 MB in 1,433 files) unless VANTORA_BENCH_CORPUS
// names a folder (or a file) to search instead.

#include "BenchCorpus.h"
#include "search/Searcher.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace {

using TTree = benchcorpus::SourceTree;
const TTree &Tree() { return benchcorpus::sourceTree(); }

const char *const kPatterns[] = {"htmlspecialchars", "No user", "zebra_crossing"};

// Walks the tree and searches every file, counting the matches.
void BM_SearchTree(benchmark::State &state)
{
    const TTree &tree = Tree();
    const QByteArray pattern = kPatterns[state.range(1)];
    const QFileInfo rootInfo(tree.root);
    qint64 matches = 0;
    int skipped = 0;
    for (auto _ : state) {
        matches = 0;
        skipped = 0;
        TSearcher searcher;
        searcher.Options = state.range(0) ? TSearcherOptions(seoCaseSensitive) : TSearcherOptions();
        searcher.SetBufSize(30000);
        searcher.OnFound = [&](TSearcher *, qint64, QByteArrayView line, qint64, qint64) {
            matches += 1;
            benchmark::DoNotOptimize(line.data());
        };
        searcher.SetPattern(pattern);
        auto searchFile = [&](const QString &path) {
            searcher.SetFileName(path);
            if (!searcher.Execute())
                ++skipped;
        };
        if (rootInfo.isFile()) {
            searchFile(tree.root);
        } else {
            QDirIterator it(tree.root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
            while (it.hasNext())
                searchFile(it.next());
        }
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * tree.bytes);
    state.counters["files"] = tree.files;
    state.counters["matches"] = double(matches);
    state.counters["skipped"] = skipped;
}
BENCHMARK(BM_SearchTree)
    ->ArgsProduct({{1, 0}, {0, 1, 2}})
    ->ArgNames({"case", "pattern"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The reference: grep -rFn (or -rFni) on the same tree, its output written to a
// file (grep stops at the first match when its output is /dev/null).
void BM_GrepTree(benchmark::State &state)
{
    const QString grep = QStandardPaths::findExecutable("grep");
    if (grep.isEmpty()) {
        state.SkipWithError("grep not found");
        return;
    }
    const TTree &tree = Tree();
    const QString out = benchcorpus::writeTemp(QByteArray(), "grep-output.txt");
    const QStringList args = {state.range(0) ? "-rFn" : "-rFni", QString::fromLatin1(kPatterns[state.range(1)]),
                              tree.root};
    qint64 lines = 0;
    for (auto _ : state) {
        QProcess process;
        process.setStandardOutputFile(out, QIODevice::Truncate);
        process.start(grep, args);
        process.waitForFinished(-1);
        state.PauseTiming();
        QFile f(out);
        lines = 0;
        if (f.open(QIODevice::ReadOnly)) {
            while (!f.atEnd()) {
                f.readLine();
                ++lines;
            }
        }
        state.ResumeTiming();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * tree.bytes);
    state.counters["files"] = tree.files;
    state.counters["lines"] = double(lines);
}
BENCHMARK(BM_GrepTree)
    ->ArgsProduct({{1, 0}, {0, 1, 2}})
    ->ArgNames({"case", "pattern"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// One large file: the matcher's own speed without the walk.
void BM_SearchOneFile(benchmark::State &state)
{
    const QByteArray data = benchcorpus::corpusOr(benchcorpus::generatePhp(64 << 20));
    const QString path = benchcorpus::writeTemp(data, "one.php");
    qint64 matches = 0;
    for (auto _ : state) {
        matches = 0;
        TSearcher searcher;
        searcher.Options = state.range(0) ? TSearcherOptions(seoCaseSensitive) : TSearcherOptions();
        if (state.range(1))
            searcher.Options |= seoWholeWord;
        searcher.SetBufSize(30000);
        searcher.OnFound = [&](TSearcher *, qint64, QByteArrayView, qint64, qint64) { ++matches; };
        searcher.SetPattern("user");
        searcher.SetFileName(path);
        searcher.Execute();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * data.size());
    state.counters["matches"] = double(matches);
}
BENCHMARK(BM_SearchOneFile)
    ->ArgsProduct({{1, 0}, {0, 1}})
    ->ArgNames({"case", "word"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
