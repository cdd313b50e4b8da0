// Opening a 1 MB PHP file in a document window (read, encoding detection,
// highlighter choice and range scan) and saving it with a backup copy.

#include "BenchCorpus.h"
#include "editor/CustomVeEdit.h"
#include "shell/DocumentHost.h"
#include "shell/EditorForm.h"
#include "shell/EditorModule.h"

#include <QApplication>
#include <QFileInfo>

#include <benchmark/benchmark.h>

namespace {

QApplication &app()
{
    static int argc = 1;
    static char name[] = "shell_document_bench";
    static char *argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication instance(argc, argv);
    return instance;
}

class NullHost : public TDocumentHost
{
public:
    void UpdateUserInterface(TDocumentChange) override {}
    void UpdateStatusPanel(int, const QString &) override {}
    bool WordWrapChecked() const override { return false; }
    QMenu *TextEditorPopup() const override { return nullptr; }
    QMdiArea *MdiArea() const override { return nullptr; }
    TMdiTabControl *FileTabs() const override { return nullptr; }
    QString PromptSaveFileName(const QString &, const QString &) override { return QString(); }
    QString ProjectExplorerLocalPath() const override { return QString(); }
    QString AccountHostName(const QUuid &) const override { return QStringLiteral("ftp"); }
    bool DownloadFile(const QUuid &, const QString &, QByteArray &) override { return false; }
    bool UploadFile(const QUuid &, const QString &, const QByteArray &) override { return false; }
};

QString PhpFile()
{
    static const QString file =
        benchcorpus::writeTemp(benchcorpus::corpusOr(benchcorpus::generatePhp(1024 * 1024), {QStringLiteral(".php")}),
                               QStringLiteral("document_bench.php"));
    return file;
}

void BM_OpenPhpFile(benchmark::State &state)
{
    app();
    TEditorModule module;
    EditorModule = &module;
    NullHost host;
    const QString file = PhpFile();
    for (auto _ : state) {
        TEditorForm form(host);
        form.SetLocalFile(file);
        form.LoadFromFile(file, BufferCoord(1, 1));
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
        form.Editor->SetModified(true);
        form.DoSaveFile(true);
    }
    state.SetBytesProcessed(state.iterations() * QFileInfo(file).size());
}
BENCHMARK(BM_SavePhpFileWithBackup)->Unit(benchmark::kMillisecond);

} // namespace
