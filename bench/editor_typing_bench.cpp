// One typed character in the middle of a 100,000-line PHP file: the core's
// work (insertion, undo item, caret, status) with range rescanning through the
// multi-language highlighter; the next line's range settles at once.

#include "BenchCorpus.h"
#include "highlight/MultiSynRangeHandler.h"
#include "highlight/PhpHtmlMultiSyn.h"
#include "highlight/VeHTMLSyn.h"
#include "highlight/VeMultiSyn.h"
#include "highlight/VePHPSyn.h"
#include "editcore/VeEditCore.h"

#include <benchmark/benchmark.h>

namespace {

void BM_TypeCharacter(benchmark::State &state)
{
    TVeMultiSyn multi;
    auto *html = new TVeHTMLSyn(&multi);
    auto *php = new TVePHPSyn(&multi);
    TPhpHtmlHighlighters parts;
    parts.Html = html;
    parts.Php = php;
    ConfigurePhpHtmlMultiSyn(multi, parts);
    TMultiSynRangeHandler ranges;
    ranges.SetHereDocHL(php);
    ranges.Install(&multi);
    {
        TVeEditCore edit;
        QStringList lines =
            QString::fromUtf8(benchcorpus::corpusOr(benchcorpus::generatePhp(4 * 1024 * 1024), {QStringLiteral(".php")}))
                .split(u'\n');
        while (lines.size() < 100000)
            lines += lines;
        lines = lines.mid(0, std::max<qsizetype>(100000, lines.size()));
        edit.SetText(lines.join(QStringLiteral("\r\n")));
        edit.SetEditHighlighter(&multi);
        const int middle = edit.Lines()->GetCount() / 2;
        std::int64_t typed = 0;
        for (auto _ : state) {
            // A different line each time, at its middle.
            const int line = middle + int(typed % 1000);
            edit.SetCaretXY(TBufferCoord{int(edit.Lines()->GetView(line - 1).size()) / 2 + 1, line});
            edit.CommandProcessor(ecChar, u'x');
            ++typed;
        }
        state.SetItemsProcessed(typed);
        state.SetBytesProcessed(typed * 2);
        edit.SetEditHighlighter(nullptr);
    }
    ranges.Uninstall();
}
BENCHMARK(BM_TypeCharacter)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace
