// The code explorer's off-thread work for a 100,000-line PHP file: the
// structure scan and the sorted outline that the tree merges.

#include "insight/PhpOutline.h"
#include "insight/PhpParser.h"

#include <benchmark/benchmark.h>

namespace {

// Classes of ten methods and a variable each, and top-level functions, with
// bodies of ordinary statements: 100,000 lines.
QStringList HundredThousandLines()
{
    QStringList lines{QStringLiteral("<?php")};
    int n = 0;
    while (lines.size() < 100000) {
        lines << QStringLiteral("class Model%1 extends Base {").arg(n) << QStringLiteral("    var $items = array();");
        for (int m = 0; m < 10; ++m) {
            lines << QStringLiteral("    function method%1_%2($a, $b = 5) {").arg(n).arg(m)
                  << QStringLiteral("        $x = strlen($a) + %1; // comment").arg(m)
                  << QStringLiteral("        return \"text {$x}\" . 'single';") << QStringLiteral("    }");
        }
        lines << QStringLiteral("}") << QStringLiteral("function helper%1($value) {").arg(n)
              << QStringLiteral("    include_once 'lib/part%1.php';").arg(n) << QStringLiteral("}");
        ++n;
    }
    return lines;
}

void BM_OutlineOf100kLines(benchmark::State &state)
{
    const QStringList lines = HundredThousandLines();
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
