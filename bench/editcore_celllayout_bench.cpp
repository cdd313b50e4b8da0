// The cell layout of lines: the width of every line of a file, and the
// layout of one long line with lookups into it.

#include "BenchCorpus.h"
#include "editcore/VeCellLayout.h"
#include "text/VeCellMetrics.h"

#include <QStringList>

#include <benchmark/benchmark.h>

#include <random>

namespace {

// Ideographs two cells, everything else one (as a font would answer).
class WideMetrics : public TVeCellMetrics
{
public:
    int CharCells(char16_t ch) const override { return ch >= 0x1100 && ch <= 0xFFDC ? 2 : 1; }
    int SupplementaryCharCells(char32_t) const override { return 2; }
};

QStringList corpusLines()
{
    const QByteArray source = benchcorpus::corpusOr(benchcorpus::generatePhp(8 * 1024 * 1024));
    return QString::fromUtf8(source).split(u'\n');
}

void BM_LineCells(benchmark::State &state)
{
    const QStringList lines = corpusLines();
    const WideMetrics wide;
    const TVeCellMetrics *metrics = state.range(0) ? &wide : nullptr;
    std::int64_t units = 0;
    for (auto _ : state) {
        std::int64_t total = 0;
        for (const QString &line : lines)
            total += VeLineCells(line, 4, metrics);
        benchmark::DoNotOptimize(total);
        for (const QString &line : lines)
            units += line.size();
    }
    state.SetBytesProcessed(units * 2);
}
BENCHMARK(BM_LineCells)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_LongLineLayoutAndLookups(benchmark::State &state)
{
    // A 1 MB line (half a million units) with tabs and wide characters.
    QString line;
    const QStringList lines = corpusLines();
    for (const QString &l : lines) {
        line += l;
        line += u'\t';
        line += QChar(0x4E2D);
        if (line.size() >= 512 * 1024)
            break;
    }
    const WideMetrics metrics;
    std::mt19937 rng(1);
    for (auto _ : state) {
        const TVeCellLayout layout(line, 4, &metrics);
        std::uniform_int_distribution<int> column(1, int(layout.Cells()));
        int sum = 0;
        for (int i = 0; i < 1000; ++i)
            sum += layout.ColumnToCharIndex(column(rng)) + layout.CharIndexToColumn(column(rng));
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * line.size() * 2);
}
BENCHMARK(BM_LongLineLayoutAndLookups)->Unit(benchmark::kMillisecond);

} // namespace
