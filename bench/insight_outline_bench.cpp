// The code explorer's off-thread work for a 100,000-line PHP file: the
// structure scan and the sorted outline that the tree merges.

#include "PhpOutlineCorpus.h"
#include "insight/PhpOutline.h"
#include "insight/PhpParser.h"

#include <benchmark/benchmark.h>

namespace {

void BM_OutlineOf100kLines(benchmark::State &state)
{
    const QStringList lines = HundredThousandPhpLines();
    std::size_t nodes = 0;
    for (auto _ : state) {
        const auto page = _PhpParse(lines);
        const std::vector<TOutlineNode> outline = BuildOutline(*page);
        nodes = outline.size();
        benchmark::DoNotOptimize(outline.data());
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * lines.size());
    state.counters["lines"] = double(lines.size());
    state.counters["top_level_nodes"] = double(nodes);
}
BENCHMARK(BM_OutlineOf100kLines)->Unit(benchmark::kMillisecond);

} // namespace
