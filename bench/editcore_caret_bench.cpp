// Moving the caret along one long line: each move costs the same on a 64 KB
// and on a 1 MB line, the line's cell layout being computed once.

#include "BenchCorpus.h"
#include "editcore/VeEditCore.h"

#include <benchmark/benchmark.h>

namespace {

class OneCellMetrics : public TVeCellMetrics
{
public:
    int CharCells(char16_t ch) const override { return ch >= 0x1100 && ch < 0xA000 ? 2 : 1; }
    int SupplementaryCharCells(char32_t) const override { return 2; }
};

void BM_CaretAlongLongLine(benchmark::State &state)
{
    OneCellMetrics metrics;
    TVeEditCore edit;
    edit.SetCellMetrics(&metrics);
    edit.SetOptions(edit.Options() | eoAutoSizeMaxScrollWidth);
    QString line = QString::fromUtf8(benchcorpus::corpusOr(benchcorpus::generateText(std::size_t(state.range(0)))));
    line.replace(u'\n', u'\t');
    line.resize(state.range(0) / 2, u'x');
    edit.SetText(line + QStringLiteral("\r\nshort"));
    std::int64_t moves = 0;
    for (auto _ : state) {
        edit.CommandProcessor(ecRight, QChar());
        benchmark::DoNotOptimize(edit.DisplayX());
        if (edit.CaretX() > line.size())
            edit.SetCaretXY(TBufferCoord{1, 1});
        ++moves;
    }
    state.SetItemsProcessed(moves);
    state.SetLabel(QStringLiteral("%1 KB line").arg(state.range(0) / 1024).toStdString());
}
BENCHMARK(BM_CaretAlongLongLine)->Arg(64 * 1024)->Arg(1024 * 1024);

} // namespace
