// HTML export of PHP with the program's .php highlighter, in UTF-8 and UTF-16,
// beside the token walk alone.

#include "export_bench_common.h"
#include "export/VeExporterHTML.h"

namespace {

void BM_ExportHtmlUtf8(benchmark::State &state)
{
    TVeExporterHTML html;
    exportbench::RunExport(state, html);
}
BENCHMARK(BM_ExportHtmlUtf8)->Unit(benchmark::kMillisecond);

void BM_ExportHtmlUtf16(benchmark::State &state)
{
    TVeExporterHTML html;
    html.SetEncoding(seUTF16LE);
    exportbench::RunExport(state, html);
}
BENCHMARK(BM_ExportHtmlUtf16)->Unit(benchmark::kMillisecond);

void BM_ExportTokenWalk(benchmark::State &state) { exportbench::RunWalk(state); }
BENCHMARK(BM_ExportTokenWalk)->Unit(benchmark::kMillisecond);

} // namespace
