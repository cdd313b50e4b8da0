// The completion list with the PHP library: opening it the first time (reading
// php.xml, building the entries, filtering them) and filtering per keystroke.
// Closing a tag on ">": reading the tag file alone (what the first ">" typed
// before the libraries are in waits for) and finding the open tag before the
// caret when the nearest "<" is far back.
// The library is the checked-in data/php.xml, found above the program's folder
// or named by VANTORA_DATA.

#include "BenchApp.h"
#include "editor/CustomVeEdit.h"
#include "insight/CodeInsight.h"
#include "insightui/CompletionProposalForm.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

#include <benchmark/benchmark.h>

namespace {

QApplication &app() { return BenchApp<QApplication>(); }

QString PhpLibrary()
{
    if (!qEnvironmentVariableIsEmpty("VANTORA_DATA"))
        return qEnvironmentVariable("VANTORA_DATA") + QStringLiteral("/php.xml");
    QDir dir(QCoreApplication::applicationDirPath());
    for (int i = 0; i < 6; ++i, dir.cdUp())
        if (QFileInfo::exists(dir.filePath(QStringLiteral("data/php.xml"))))
            return dir.filePath(QStringLiteral("data/php.xml"));
    return {};
}

// A provider target without an editor.
class Target : public TCompletionTarget
{
public:
    TVeEditCore *Editor() const override { return nullptr; }
    QStringList &ItemList() override { return Items; }
    QStringList &InsertList() override { return Inserts; }
    void SetCaseSensitive(bool) override {}
    void SetCurrentIndex(int) override {}
    QStringList Items, Inserts;
};

void Configure(TVeBaseCompletionProposalForm &form)
{
    form.LimitToMatchedText = true;
    form.UseInsertList = true;
    form.UsePrettyText = true;
    form.CaseSensitive = true;
    form.resize(300, 150);
}

void BM_FirstOpen(benchmark::State &state)
{
    app();
    const QString file = PhpLibrary();
    if (file.isEmpty()) {
        state.SkipWithError("data/php.xml not found");
        return;
    }
    for (auto _ : state) {
        TCodeInsightForPhp php(file);
        Target target;
        QString input = QStringLiteral("str");
        int x = 0, y = 0;
        bool can = true;
        php.Execute(ctCode, target, input, x, y, can);
        TVeBaseCompletionProposalForm form;
        Configure(form);
        form.InsertList = target.Inserts;
        form.SetCurrentString(input);
        form.SetItemList(target.Items);
        benchmark::DoNotOptimize(form.AssignedCount());
    }
}
BENCHMARK(BM_FirstOpen)->Unit(benchmark::kMillisecond);

void BM_FilterPerKeystroke(benchmark::State &state)
{
    app();
    const QString file = PhpLibrary();
    if (file.isEmpty()) {
        state.SkipWithError("data/php.xml not found");
        return;
    }
    TCodeInsightForPhp php(file);
    TVeBaseCompletionProposalForm form;
    Configure(form);
    form.InsertList = php.InsertTexts();
    form.SetItemList(php.DisplayStrings());
    const QString word = QStringLiteral("array_key_exists");
    qsizetype typed = 0;
    for (auto _ : state) {
        // One keystroke: one letter more, or start the word again.
        typed = typed == word.size() ? 1 : typed + 1;
        form.SetCurrentString(word.left(typed));
        benchmark::DoNotOptimize(form.AssignedCount());
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * php.InsertTexts().size());
    state.counters["entries"] = double(php.InsertTexts().size());
}
BENCHMARK(BM_FilterPerKeystroke)->Unit(benchmark::kMicrosecond);

void BM_TagFileAlone(benchmark::State &state)
{
    app();
    QString file = PhpLibrary();
    if (file.isEmpty()) {
        state.SkipWithError("data/html.xml not found");
        return;
    }
    file.replace(QStringLiteral("php.xml"), QStringLiteral("html.xml"));
    for (auto _ : state) {
        TCodeInsightForHtml html(file, QString());
        benchmark::DoNotOptimize(html.GetNodeFromObjectTree(QStringLiteral("br")));
    }
}
BENCHMARK(BM_TagFileAlone)->Unit(benchmark::kMillisecond);

// ">" typed at the end of a script of 199 lines, each 100 characters holding
// a ">" of a comparison, below its "<script>": the scan goes back to that
// "<", the nearest, and reads the tag forward to find it ended.
void BM_OpenTagFarBack(benchmark::State &state)
{
    app();
    TCustomVeEdit edit;
    QString text = QStringLiteral("<script>\n");
    for (int i = 0; i < 199; ++i)
        text += QString(49, u'x') + u'>' + QString(50, u'y') + u'\n';
    edit.SetText(text);
    edit.SetCaretXY(TBufferCoord{101, 200});
    for (auto _ : state) {
        int line = 0, column = 0;
        QString name;
        if (ExtractTagName(edit, line, column, name))
            state.SkipWithError("an open tag was found");
    }
}
BENCHMARK(BM_OpenTagFarBack)->Unit(benchmark::kMicrosecond);

} // namespace
