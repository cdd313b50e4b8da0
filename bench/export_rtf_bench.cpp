// RTF export of PHP with the program's .php highlighter.

#include "export_bench_common.h"
#include "export/VeExporterRTF.h"

namespace {

void BM_ExportRtf(benchmark::State &state)
{
    TVeExporterRTF rtf;
    exportbench::RunExport(state, rtf);
}
BENCHMARK(BM_ExportRtf)->Unit(benchmark::kMillisecond);

} // namespace
