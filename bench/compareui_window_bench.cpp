// The compare window with two files of 200,000 lines, 1% of them changed: from
// opening both files to the comparison painted on the screen; and one frame of
// scrolling both panes by a page. The application object lives in main(), so
// that it ends before the program's static objects do.

#include "BenchCorpus.h"
#include "compareui/CodeEdit.h"
#include "compareui/CompareMainForm.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

namespace {

// Paths of the two compare input files and their combined size, used for the bytes-processed
// figure.
struct TFiles {
    QString one, two;
    qint64 bytes = 0;
};

// Builds the inputs once, on first call, and hands the same pair to every benchmark. Seed 3 and
// about 8,000,000 generated bytes are cut to exactly 200,000 rows. The second file replaces rows
// 50, 150, 250 and so on, which changes 2,000 rows, or 1 %. Both files end with a newline.
const TFiles &Files()
{
    static QTemporaryDir dir;
    static TFiles files = [] {
        TFiles f;
        QByteArray text = benchcorpus::generatePhp(200000 * 40, 3);
        QList<QByteArray> rows = text.split('\n');
        rows.resize(200000);
        const QByteArray one = rows.join('\n') + '\n';
        for (qsizetype i = 50; i < rows.size(); i += 100)
            rows[i] = "changed line " + QByteArray::number(i);
        const QByteArray two = rows.join('\n') + '\n';
        f.one = benchcorpus::writeTemp(one, "compare-one.php");
        f.two = benchcorpus::writeTemp(two, "compare-two.php");
        f.bytes = one.size() + two.size();
        return f;
    }();
    return files;
}

// Each iteration times the whole path: a fresh window, the file pair supplied through
// OnSelectFiles in place of a dialog, the compare, a forced repaint and the queued events.
// Deleting the window is excluded from the time.
void BM_OpenCompareAndShow(benchmark::State &state)
{
    const TFiles &files = Files();
    for (auto _ : state) {
        auto *window = new TCompareMainForm;
        TCompareMainForm &form = *window;
        form.OnSelectFiles = [&](QString &a, QString &b) {
            a = files.one;
            b = files.two;
            return true;
        };
        form.resize(1200, 800);
        form.show();
        form.acNewCompareExecute();
        form.repaint();
        QApplication::processEvents();
        // The error is recorded, but the iteration still runs to its end so that the window is
        // deleted.
        if (!form.DiffsShown())
            state.SkipWithError("no comparison shown");
        state.PauseTiming();
        delete window;
        state.ResumeTiming();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * files.bytes);
}
BENCHMARK(BM_OpenCompareAndShow)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_ScrollOnePage(benchmark::State &state)
{
    const TFiles &files = Files();
    auto *window = new TCompareMainForm;
    TCompareMainForm &form = *window;
    form.OnSelectFiles = [&](QString &a, QString &b) {
        a = files.one;
        b = files.two;
        return true;
    };
    form.resize(1200, 800);
    form.show();
    form.acNewCompareExecute();
    int top = 0;
    for (auto _ : state) {
        // The top row steps a page at a time and wraps below 190,000, so it stays inside the
        // 200,000-row panes. With 40 visible lines it goes 40, 80, 120 and so on.
        top = (top + form.CodeEdit1->VisibleLines) % 190000;
        form.CodeEdit1->SetTopOffset(top);
        form.repaint();
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()));
    delete window;
}
BENCHMARK(BM_ScrollOnePage)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

// The offscreen platform applies only when none is set, so the benchmark runs without a display.
// Qt sees just the program name (appArgc 1), and every flag is left for the benchmark library.
// appArgc must outlive app.
int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int appArgc = 1;
    QApplication app(appArgc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
