// The PHP highlighter alone: the painter's walk and the editor's range scan over
// a PHP corpus, and one long line (linear cost: 1 MB takes about twice 0.5 MB).

#include "highlight_bench_common.h"
#include "highlight/VePHPSyn.h"

namespace {

void BM_PhpPainterWalk(benchmark::State &state)
{
    const hlbench::TCorpus &corpus = hlbench::PhpCorpus();
    TVePHPSyn php;
    const std::vector<TVeRange> ranges = hlbench::ScanRanges(php, corpus.Lines);
    std::int64_t tokens = 0;
    for (auto _ : state)
        tokens += hlbench::PainterWalk(php, corpus.Lines, ranges);
    state.SetBytesProcessed(std::int64_t(state.iterations()) * corpus.Bytes);
    state.counters["tokens"] = benchmark::Counter(double(tokens), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PhpPainterWalk)->Unit(benchmark::kMillisecond);

void BM_PhpRangeScan(benchmark::State &state)
{
    const hlbench::TCorpus &corpus = hlbench::PhpCorpus();
    TVePHPSyn php;
    for (auto _ : state)
        benchmark::DoNotOptimize(hlbench::ScanRanges(php, corpus.Lines).back());
    state.SetBytesProcessed(std::int64_t(state.iterations()) * corpus.Bytes);
}
BENCHMARK(BM_PhpRangeScan)->Unit(benchmark::kMillisecond);

void BM_PhpLongLine(benchmark::State &state)
{
    TVePHPSyn php;
    hlbench::LongLineScan(state, php);
}
BENCHMARK(BM_PhpLongLine)->Arg(512 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

} // namespace
