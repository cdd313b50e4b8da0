// PHP inside HTML through the multi-language highlighter (the system's setup):
// the painter's walk and the range scan over a PHP corpus, and one long line
// (linear cost: 1 MB takes about twice 0.5 MB).

#include "highlight_bench_common.h"
#include "../tests/highlight/support/HighlighterFactories.h"

namespace {

void BM_MultiPainterWalk(benchmark::State &state)
{
    const hlbench::TCorpus &corpus = hlbench::PhpCorpus();
    hlcheck::TPhpHtmlMulti setup;
    const std::vector<TVeRange> ranges = hlbench::ScanRanges(setup.Multi, corpus.Lines);
    std::int64_t tokens = 0;
    for (auto _ : state)
        tokens += hlbench::PainterWalk(setup.Multi, corpus.Lines, ranges);
    state.SetBytesProcessed(std::int64_t(state.iterations()) * corpus.Bytes);
    state.counters["tokens"] = benchmark::Counter(double(tokens), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_MultiPainterWalk)->Unit(benchmark::kMillisecond);

void BM_MultiRangeScan(benchmark::State &state)
{
    const hlbench::TCorpus &corpus = hlbench::PhpCorpus();
    hlcheck::TPhpHtmlMulti setup;
    for (auto _ : state)
        benchmark::DoNotOptimize(hlbench::ScanRanges(setup.Multi, corpus.Lines).back());
    state.SetBytesProcessed(std::int64_t(state.iterations()) * corpus.Bytes);
}
BENCHMARK(BM_MultiRangeScan)->Unit(benchmark::kMillisecond);

void BM_MultiLongLine(benchmark::State &state)
{
    hlcheck::TPhpHtmlMulti setup;
    hlbench::LongLineScan(state, setup.Multi);
}
BENCHMARK(BM_MultiLongLine)->Arg(512 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

} // namespace
