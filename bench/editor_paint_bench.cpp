// Painting a full 50 x 120 view of highlighted PHP into an image through the
// editor control (PHP inside HTML, the multi-language highlighter).

#include "BenchApp.h"
#include "BenchCorpus.h"
#include "editor/CustomVeEdit.h"
#include "highlight/MultiSynRangeHandler.h"
#include "highlight/PhpHtmlMultiSyn.h"
#include "highlight/VeHTMLSyn.h"
#include "highlight/VeMultiSyn.h"
#include "highlight/VePHPSyn.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace {

QApplication &app() { return BenchApp<QApplication>(); }

void BM_PaintView(benchmark::State &state)
{
    // Called first so the application object exists before any widget is created.
    app();
    TVeMultiSyn multi;
    auto *html = new TVeHTMLSyn(&multi);
    auto *php = new TVePHPSyn(&multi);
    TPhpHtmlHighlighters parts;
    parts.Html = html;
    parts.Php = php;
    ConfigurePhpHtmlMultiSyn(multi, parts);
    TMultiSynRangeHandler ranges;
    // The ranges are installed before the editor exists and uninstalled only after the inner block
    // has destroyed it.
    ranges.SetHereDocHL(php);
    ranges.Install(&multi);
    {
        TVeEdit edit;
        edit.Gutter()->SetShowLineNumbers(true);
        edit.SetText(QString::fromUtf8(
            benchcorpus::corpusOr(benchcorpus::generatePhp(256 * 1024), {QStringLiteral(".php")})));
        edit.SetHighlighter(&multi);
        // 120 columns and 50 rows of text beside the gutter.
        const int width = edit.GutterWidth() + 2 + 120 * edit.CellWidth();
        const int height = 50 * edit.RowHeight();
        edit.viewport()->resize(width, height);
        edit.SetClientSize(width, height);
        edit.SizeOrFontChanged(false);
        QImage image(width, height, QImage::Format_RGB32);
        int top = 1;
        std::int64_t cells = 0;
        for (auto _ : state) {
            QPainter painter(&image);
            edit.PaintClient(painter, image.rect());
            painter.end();
            benchmark::DoNotOptimize(image.constBits());
            cells += 50 * 120;
            // Move through the file so every frame paints other lines.
            top = top + 50 > edit.Lines()->GetCount() ? 1 : top + 50;
            edit.SetTopLine(top);
        }
        state.SetItemsProcessed(state.iterations());
        state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
        // Two bytes are counted for each painted cell.
        state.SetBytesProcessed(cells * 2);
    }
    ranges.Uninstall();
}
BENCHMARK(BM_PaintView)->Unit(benchmark::kMicrosecond);

} // namespace
