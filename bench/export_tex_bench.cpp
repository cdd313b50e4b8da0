// TeX export of PHP with the program's .php highlighter.

#include "export_bench_common.h"
#include "export/VeExporterTeX.h"

namespace {

void BM_ExportTex(benchmark::State &state)
{
    TVeExporterTeX tex;
    exportbench::RunExport(state, tex);
}
BENCHMARK(BM_ExportTex)->Unit(benchmark::kMillisecond);

} // namespace
