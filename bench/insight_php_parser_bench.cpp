// Speed of the PHP structure scanner over generated PHP (or VANTORA_BENCH_CORPUS).

#include "BenchCorpus.h"
#include "insight/PhpParser.h"

#include <benchmark/benchmark.h>

namespace {

void BM_PhpParse(benchmark::State &state)
{
    // 8 << 20 is 8,388,608 bytes of generated PHP, used unless corpusOr supplies files with these
    // extensions.
    const QByteArray data = benchcorpus::corpusOr(benchcorpus::generatePhp(8 << 20), {".php", ".inc", ".html"});
    // The text is split on '\n' only, so lines from "\r\n" files keep their '\r' and a trailing
    // newline adds one empty last line.
    const QStringList lines = QString::fromUtf8(data).split(QLatin1Char('\n'));
    std::size_t items = 0;
    for (auto _ : state) {
        const auto page = _PhpParse(lines);
        items += std::size_t(page->GetCount());
        benchmark::DoNotOptimize(page.get());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * data.size());
    state.counters["items"] = double(items) / double(state.iterations());
}
BENCHMARK(BM_PhpParse)->Unit(benchmark::kMillisecond);

// Re-scan with the previous page, as the code explorer does after each typing pause.
void BM_PhpReparse(benchmark::State &state)
{
    const QByteArray data = benchcorpus::corpusOr(benchcorpus::generatePhp(8 << 20), {".php", ".inc", ".html"});
    const QStringList lines = QString::fromUtf8(data).split(QLatin1Char('\n'));
    // The old page is built once, untimed, so every timed scan gets the same previous page over
    // identical lines.
    const auto old = _PhpParse(lines);
    for (auto _ : state) {
        const auto page = _PhpParse(lines, old.get());
        benchmark::DoNotOptimize(page.get());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * data.size());
}
BENCHMARK(BM_PhpReparse)->Unit(benchmark::kMillisecond);

// Declarations on almost every line: the cost of building the model.
void BM_PhpParseDense(benchmark::State &state)
{
    QByteArray data;
    // Whole blocks are appended until the text reaches 8 MiB, so the last one can push it slightly
    // past 8,388,608 bytes; the number i keeps the class, file and function names distinct per
    // block.
    for (int i = 0; data.size() < (8 << 20); ++i) {
        data += "<?php\nclass Item" + QByteArray::number(i) + " extends Base implements Countable {\n"
                "    var $name = 'item', $count = array(1, 2);\n"
                "    function get($key, $default = array(), $flags = \"a,b\") { return $this->name; }\n"
                "    function &ref() { include_once 'lib/ref.php'; }\n"
                "}\nrequire_once dirname(__FILE__) . '/x" + QByteArray::number(i) + ".php';\n"
                "function helper" + QByteArray::number(i) + "(array $list, $n = 0) { }\n?>\n<p>html</p>\n";
    }
    const QStringList lines = QString::fromUtf8(data).split(QLatin1Char('\n'));
    for (auto _ : state) {
        const auto page = _PhpParse(lines);
        benchmark::DoNotOptimize(page.get());
    }
    // Uses the final size, including the overshoot of the last block.
    state.SetBytesProcessed(std::int64_t(state.iterations()) * data.size());
}
BENCHMARK(BM_PhpParseDense)->Unit(benchmark::kMillisecond);

} // namespace
