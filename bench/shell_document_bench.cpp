// Opening a 1 MB PHP file in a document window (read, encoding detection,
// highlighter choice and range scan) and saving it with a backup copy.

#include "BenchApp.h"
#include "BenchCorpus.h"
#include "NullDocumentHost.h"
#include "editor/CustomVeEdit.h"
#include "shell/DocumentHost.h"
#include "shell/EditorForm.h"
#include "shell/EditorModule.h"

#include <QApplication>
#include <QFileInfo>

#include <benchmark/benchmark.h>

namespace {

// Each benchmark calls this before making any form, so the application object exists before the
// first widget.
QApplication &app() { return BenchApp<QApplication>(); }

using NullHost = TNullDocumentHost;

QString PhpFile()
{
    // Written once per process and shared by both benchmarks; the save benchmark writes back to
    // this same file.
    static const QString file =
        benchcorpus::writeTemp(benchcorpus::corpusOr(benchcorpus::generatePhp(1024 * 1024), {QStringLiteral(".php")}),
                               QStringLiteral("document_bench.php"));
    return file;
}

void BM_OpenPhpFile(benchmark::State &state)
{
    app();
    TEditorModule module;
    // The global points at the local module only for this benchmark and is cleared below, before
    // the module goes out of scope.
    EditorModule = &module;
    NullHost host;
    const QString file = PhpFile();
    for (auto _ : state) {
        // The form is made inside the loop, so each iteration times its construction, the load and
        // its destruction.
        TEditorForm form(host);
        form.SetLocalFile(file);
        form.LoadFromFile(file, BufferCoord(1, 1));
        // The range scan is run to the end here, so that it is part of the timed open.
        form.Editor->ScanRanges();
        benchmark::DoNotOptimize(form.Editor->Lines()->GetCount());
    }
    EditorModule = nullptr;
    state.SetBytesProcessed(state.iterations() * QFileInfo(file).size());
}
BENCHMARK(BM_OpenPhpFile)->Unit(benchmark::kMillisecond);

void BM_SavePhpFileWithBackup(benchmark::State &state)
{
    app();
    NullHost host;
    const QString file = PhpFile();
    TEditorForm form(host);
    form.SetLocalFile(file);
    form.LoadFromFile(file, BufferCoord(1, 1));
    for (auto _ : state) {
        // Marked modified before every save, the state an edit would leave it in.
        form.Editor->SetModified(true);
        form.DoSaveFile(true);
    }
    state.SetBytesProcessed(state.iterations() * QFileInfo(file).size());
}
BENCHMARK(BM_SavePhpFileWithBackup)->Unit(benchmark::kMillisecond);

} // namespace
