// The compare of two files of 200,000 lines with 1% of the lines changed, from
// their bytes to the aligned rows of both panes: decoding and splitting, the
// comparison and the rows. Also a block copy in a long pane.

#include "BenchCorpus.h"
#include "compare/CompareModel.h"

#include <benchmark/benchmark.h>

namespace {

QByteArray Source(int lines, std::uint32_t seed)
{
    QByteArray text = benchcorpus::corpusOr(benchcorpus::generatePhp(std::size_t(lines) * 40, seed));
    QList<QByteArray> rows = text.split('\n');
    while (rows.size() < lines)
        rows += rows;
    rows.resize(lines);
    return rows.join('\n') + '\n';
}

// Every hundredth line changed.
QByteArray Changed(const QByteArray &text)
{
    QList<QByteArray> rows = text.split('\n');
    for (qsizetype i = 50; i < rows.size(); i += 100)
        rows[i] = "changed line " + QByteArray::number(i);
    return rows.join('\n');
}

void BM_CompareToRows(benchmark::State &state)
{
    const QByteArray one = Source(int(state.range(0)), 7);
    const QByteArray two = Changed(one);
    for (auto _ : state) {
        TCompareModel model;
        model.File[0].SetBytes(one);
        model.File[1].SetBytes(two);
        model.Compare(false, false);
        TCodeEditCore p1, p2;
        model.DisplayDiffs(p1, p2, false, TCompareColors());
        benchmark::DoNotOptimize(p1.Lines().Count());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * (one.size() + two.size()));
}
BENCHMARK(BM_CompareToRows)->Arg(200000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Copying a block of 2,000 rows near the top of a long pane, with its undo
// step: the rows are replaced where they stand and the offsets after them are
// brought up to date once, so the time does not grow with the rows below.
void BM_BlockCopyNearTop(benchmark::State &state)
{
    const int n = int(state.range(0));
    TCodeEditCore from, to;
    for (int i = 0; i < n; ++i) {
        TLineObj obj;
        obj.Kind = i >= 10 && i < 2010 ? rkModified : rkNormal;
        from.Lines().InsertWithObj(i, QStringLiteral("left line"), obj);
        to.Lines().InsertWithObj(i, QStringLiteral("right"), obj);
    }
    for (auto _ : state) {
        TCompareModel::CopyBlock(from, to, 10);
        benchmark::DoNotOptimize(to.Lines().Offset(to.Lines().Count() - 1));
        to.Undo();
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * 2000);
}
BENCHMARK(BM_BlockCopyNearTop)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
