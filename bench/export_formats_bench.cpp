// The three exporters in one program, so that their speeds are taken side by
// side under the same load (run with --benchmark_repetitions and
// --benchmark_enable_random_interleaving on a shared machine).

#include "export/VeExporterHTML.h"
#include "export/VeExporterRTF.h"
#include "export/VeExporterTeX.h"
#include "export_bench_common.h"

#include <memory>

namespace {

void BM_ExportFormat(benchmark::State &state)
{
    std::unique_ptr<TVeCustomExporter> exporter;
    switch (state.range(0)) {
    case 0:
        exporter = std::make_unique<TVeExporterHTML>();
        state.SetLabel("HTML");
        break;
    case 1:
        exporter = std::make_unique<TVeExporterTeX>();
        state.SetLabel("TeX");
        break;
    default:
        exporter = std::make_unique<TVeExporterRTF>();
        state.SetLabel("RTF");
        break;
    }
    exportbench::RunExport(state, *exporter);
}
BENCHMARK(BM_ExportFormat)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace
