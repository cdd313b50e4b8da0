#pragma once
// Shared walk of the export benchmarks: the PHP corpus (real files through
// VANTORA_BENCH_CORPUS, else generated PHP and HTML) exported with the
// multi-language highlighter the program uses for .php files.

#include "highlight_bench_common.h"
#include "HeapPeak.h"
#include "../tests/highlight/support/FullPhpHtmlMulti.h"

#include "export/VeCustomExporter.h"

namespace exportbench {

// Bytes per second of source; counters: output size, the buffer's capacity
// over the output size (the memory the export holds on to), and the peak of
// the heap over the exports (from before the first, the exporter empty) over
// the output size (the memory an export needs).
inline void RunExport(benchmark::State &state, TVeCustomExporter &exporter)
{
    const hlbench::TCorpus &corpus = hlbench::PhpCorpus();
    hlcheck::TFullPhpHtmlMulti setup;
    exporter.SetExportAsText(true);
    exporter.SetHighlighter(setup.Highlighter);
    const std::ptrdiff_t before = heappeak::Current();
    heappeak::ResetPeak();
    for (auto _ : state) {
        exporter.ExportAll(corpus.Lines);
        benchmark::DoNotOptimize(exporter.Buffer().constData());
    }
    const double peak = double(heappeak::Peak() - before);
    const double output = double(exporter.GetBufferSize());
    state.SetBytesProcessed(std::int64_t(state.iterations()) * corpus.Bytes);
    state.counters["output_MB"] = output / (1 << 20);
    state.counters["capacity_ratio"] = double(exporter.GetBufferCapacity()) / output;
    if (heappeak::Enabled()) {
        state.counters["peak_MB"] = peak / (1 << 20);
        state.counters["peak_ratio"] = peak / output;
    }
}

// The token walk alone, as the export makes it (for comparison).
inline void RunWalk(benchmark::State &state)
{
    const hlbench::TCorpus &corpus = hlbench::PhpCorpus();
    hlcheck::TFullPhpHtmlMulti setup;
    TVeCustomHighlighter &hl = setup.Multi;
    for (auto _ : state) {
        hl.ResetRange();
        for (int i = 0; i < corpus.Lines.size(); ++i) {
            hl.SetLine(corpus.Lines[i], i);
            while (!hl.GetEol()) {
                benchmark::DoNotOptimize(hl.GetTokenAttribute());
                benchmark::DoNotOptimize(hl.GetTokenPos() + hl.GetTokenLen());
                hl.Next();
            }
        }
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * corpus.Bytes);
}

} // namespace exportbench
