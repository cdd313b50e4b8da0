// The "Search Results" panel while Find in Files delivers 100,000 matches: the
// real main window (offscreen), the real search thread and its batches, the
// real list. Measured is the longest stretch the user-interface thread spends
// without returning to its event loop, which is what a user sees as one
// frame: it must stay under 50 ms.
//
//   ManyFiles    1,000 files with 100 matching lines each
//   OneFile      one file with 100,000 matching lines (the single file row
//                opens into all of them when the run ends)
//
// Counters: "longest_busy_ms" (CPU time of the user-interface thread) and
// "longest_gap_ms" (wall time) from the start of the search thread to the end
// of the run (batches, the final sort and the opening of a single file row),
// "batches", "matches"; "start_ms" is the action up to the start of the thread
// (the dialog, filled by the benchmark, and clearing the list), "expand_all_ms"
// the Expand All button on the finished list, "scroll_ms" one page down in it;
// "insert_ms" and "reset_ms" are the longest the model and the list took over
// one batch of rows and over one reset (the sort, Expand All).
//
// WholePath times Find in Files as the user meets it, from the command (the
// dialog, filled by the benchmark) to the finished list painted, over a real
// tree (VANTORA_BENCH_CORPUS, else /usr/include) for a case-sensitive text
// (VANTORA_BENCH_PATTERN, else "mutex") in every file ("*.*", subfolders
// too), and in the same iterations ripgrep on one thread (rg -j1 -F -n) and
// grep -rFn over the same tree, their output written to a file. Its time is
// the panel's median; "rg_ms", "grep_ms" are the tools' medians and
// "x_rg", "x_grep" the panel's time over theirs; "lines" the matching lines
// the panel lists, "rg_lines", "grep_lines" those the tools printed.

#include "settings/MessageBoxes.h"
#include "shell/EditorModule.h"
#include "findui/ExFindForm.h"
#include "shell/MainForm.h"
#include "findui/SearchResultForm.h"
#include "shell/Startup.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QProcess>
#include <QScrollBar>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <memory>
#include <vector>

namespace {

// A folder of PHP files: `files` files, each with `hits` lines holding the
// word "needle" between lines without it.
std::unique_ptr<QTemporaryDir> MakeTree(int files, int hits)
{
    auto dir = std::make_unique<QTemporaryDir>();
    for (int f = 0; f < files; ++f) {
        QByteArray text = "<?php\n";
        for (int i = 0; i < hits; ++i) {
            text += "\t$value = compute($input, " + QByteArray::number(i) + ");\n";
            text += "\tif ($value > 0) { log_needle('found', $value); }\n";
        }
        const QString folder = dir->filePath(QStringLiteral("lib%1").arg(f % 10));
        QDir().mkpath(folder);
        QFile file(QStringLiteral("%1/page%2.php").arg(folder).arg(f));
        if (file.open(QIODevice::WriteOnly))
            file.write(text);
    }
    return dir;
}

// The longest stretch without a turn of the event loop: a precise timer
// fires every millisecond; between two ticks, the thread's own CPU time is the
// time it was held up by work ("busy"), the wall time less the millisecond is
// what the screen showed, which on a loaded machine also holds the time the
// thread waited for a processor ("gap").
class TBusyMeter
{
public:
    TBusyMeter()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 cpu = ThreadCpuNs();
            m_longestGap = std::max(m_longestGap, m_clock.nsecsElapsed());
            m_longestBusy = std::max(m_longestBusy, cpu - m_cpu);
            m_clock.restart();
            m_cpu = cpu;
        });
        m_clock.start();
        m_cpu = ThreadCpuNs();
        m_timer.start();
    }
    double BusyMs() const { return double(m_longestBusy) / 1e6; }
    double GapMs() const { return std::max(0.0, double(m_longestGap) / 1e6 - 1.0); }

private:
    static qint64 ThreadCpuNs()
    {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
    }
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_cpu = 0;
    qint64 m_longestGap = 0;
    qint64 m_longestBusy = 0;
};

void Run(benchmark::State &state, int files, int hits)
{
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    const TMessagePresenter previous =
        SetMessagePresenter([](TMessageKind, const QString &, const QString &) { return int(mrNo); });
    const auto tree = MakeTree(files, hits);
    {
        auto form = std::make_unique<TMainForm>(ProgramFolder());
        auto module = std::make_unique<TEditorModule>();
        EditorModule = module.get();
        module->DataModuleCreate();
        form->resize(1000, 700);
        form->show();
        TSearchResultForm *panel = form->SearchResultForm();
        panel->show();
        bool finished = false;
        panel->OnRunFinished = [&] { finished = true; };
        panel->OnShowDialog = [&](TExFindForm &dialog) {
            dialog.cmPattern->setCurrentText(QStringLiteral("needle"));
            dialog.cmExtensions->setCurrentText(QStringLiteral("*.php"));
            dialog.cmPath->setText(tree->path());
            dialog.ckbxSubDirs->setChecked(true);
            dialog.SetScope(scpDirectories);
            return true;
        };
        // How long the model and the list take over each change.
        int batches = 0;
        double longestInsert = 0, longestReset = 0;
        QElapsedTimer change;
        const TSearchResultModel *model = &panel->Model();
        QObject::connect(model, &QAbstractItemModel::rowsAboutToBeInserted, [&] { change.start(); });
        QObject::connect(model, &QAbstractItemModel::rowsInserted, [&] {
            ++batches;
            longestInsert = std::max(longestInsert, double(change.nsecsElapsed()) / 1e6);
        });
        QObject::connect(model, &QAbstractItemModel::modelAboutToBeReset, [&] { change.start(); });
        QObject::connect(model, &QAbstractItemModel::modelReset,
                         [&] { longestReset = std::max(longestReset, double(change.nsecsElapsed()) / 1e6); });

        double longest = 0;
        double longestGap = 0;
        double expandAll = 0;
        double startMs = 0;
        double scroll = 0;
        for (auto _ : state) {
            batches = 0;
            finished = false;
            QElapsedTimer start;
            start.start();
            form->acExFind->trigger();
            startMs = std::max(startMs, double(start.nsecsElapsed()) / 1e6);
            TBusyMeter meter;
            while (!finished)
                QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
            // Let the finished list paint before the meter stops.
            QApplication::processEvents();
            longest = std::max(longest, meter.BusyMs());
            longestGap = std::max(longestGap, meter.GapMs());

            state.PauseTiming();
            QElapsedTimer clock;
            clock.start();
            panel->acExpand->trigger();
            panel->ResultList->repaint();
            expandAll = std::max(expandAll, double(clock.nsecsElapsed()) / 1e6);
            clock.restart();
            QScrollBar *bar = panel->ResultList->verticalScrollBar();
            bar->setValue(bar->value() + bar->pageStep());
            panel->ResultList->repaint();
            scroll = std::max(scroll, double(clock.nsecsElapsed()) / 1e6);
            state.ResumeTiming();
        }
        state.counters["longest_busy_ms"] = longest;
        state.counters["longest_gap_ms"] = longestGap;
        state.counters["expand_all_ms"] = expandAll;
        state.counters["start_ms"] = startMs;
        state.counters["insert_ms"] = longestInsert;
        state.counters["reset_ms"] = longestReset;
        state.counters["scroll_ms"] = scroll;
        state.counters["batches"] = batches;
        state.counters["matches"] = panel->Model().MatchCount();
        state.SetItemsProcessed(state.iterations() * std::int64_t(files) * hits);
        if (panel->Model().MatchCount() != files * hits)
            state.SkipWithError("wrong number of matches");
        form.reset();
        EditorModule = nullptr;
    }
    SetMessagePresenter(previous);
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// One run of a reference tool, its output to a file: the wall time in ms and
// the lines it printed.
std::pair<double, qint64> RunTool(const QString &tool, const QStringList &args, const QString &out)
{
    QElapsedTimer clock;
    QProcess process;
    process.setStandardOutputFile(out, QIODevice::Truncate);
    clock.start();
    process.start(tool, args);
    process.waitForFinished(-1);
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    QFile output(out);
    return {ms, output.open(QIODevice::ReadOnly) ? output.readAll().count('\n') : 0};
}

void WholePath(benchmark::State &state)
{
    const QString root = qEnvironmentVariableIsEmpty("VANTORA_BENCH_CORPUS")
                             ? QStringLiteral("/usr/include")
                             : qEnvironmentVariable("VANTORA_BENCH_CORPUS");
    const QString pattern = qEnvironmentVariableIsEmpty("VANTORA_BENCH_PATTERN")
                                ? QStringLiteral("mutex")
                                : qEnvironmentVariable("VANTORA_BENCH_PATTERN");
    const QString rg = QStandardPaths::findExecutable(QStringLiteral("rg"));
    const QString grep = QStandardPaths::findExecutable(QStringLiteral("grep"));
    if (!QDir(root).exists() || rg.isEmpty() || grep.isEmpty()) {
        state.SkipWithError("no tree to search, or rg or grep missing");
        return;
    }
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    const TMessagePresenter previous =
        SetMessagePresenter([](TMessageKind, const QString &, const QString &) { return int(mrNo); });
    const QString out = config.filePath(QStringLiteral("tool-output.txt"));
    std::vector<double> ours, rgTimes, grepTimes;
    qint64 rgLines = 0, grepLines = 0, lines = 0;
    int files = 0;
    {
        auto form = std::make_unique<TMainForm>(ProgramFolder());
        auto module = std::make_unique<TEditorModule>();
        EditorModule = module.get();
        module->DataModuleCreate();
        form->resize(1000, 700);
        form->show();
        TSearchResultForm *panel = form->SearchResultForm();
        panel->show();
        // The run is awaited in an event loop that sleeps between events, as
        // the program's own does (processEvents with a time limit never sleeps,
        // and its spinning would take a processor from the search).
        bool finished = false;
        QEventLoop loop;
        panel->OnRunFinished = [&] {
            finished = true;
            loop.quit();
        };
        panel->OnShowDialog = [&](TExFindForm &dialog) {
            dialog.cmPattern->setCurrentText(pattern);
            dialog.cmExtensions->setCurrentText(QStringLiteral("*.*"));
            dialog.cmPath->setText(root);
            dialog.ckbxSubDirs->setChecked(true);
            dialog.ckbxNoCase->setChecked(true);
            dialog.SetScope(scpDirectories);
            return true;
        };
        QApplication::processEvents();
        for (auto _ : state) {
            finished = false;
            QElapsedTimer clock;
            clock.start();
            form->acExFind->trigger();
            if (!finished)
                loop.exec();
            panel->ResultList->repaint();
            const double ms = double(clock.nsecsElapsed()) / 1e6;
            ours.push_back(ms);
            state.SetIterationTime(ms / 1000);

            const auto [rgMs, rgCount] =
                RunTool(rg, {QStringLiteral("-j1"), QStringLiteral("-F"), QStringLiteral("-n"), pattern, root}, out);
            rgTimes.push_back(rgMs);
            rgLines = rgCount;
            const auto [grepMs, grepCount] = RunTool(grep, {QStringLiteral("-rFn"), pattern, root}, out);
            grepTimes.push_back(grepMs);
            grepLines = grepCount;
        }
        const TSearchResultModel &model = panel->Model();
        files = model.FileCount();
        lines = 0;
        for (const TSearchResults &group : model.Groups()) {
            QSet<qint32> seen;
            for (const TSearchResult &item : group.Items)
                seen.insert(item.LineNo);
            lines += seen.size();
        }
        form.reset();
        EditorModule = nullptr;
    }
    SetMessagePresenter(previous);
    const double median = Median(ours);
    state.counters["ms"] = median;
    state.counters["rg_ms"] = Median(rgTimes);
    state.counters["grep_ms"] = Median(grepTimes);
    state.counters["x_rg"] = median / Median(rgTimes);
    state.counters["x_grep"] = median / Median(grepTimes);
    state.counters["files"] = files;
    state.counters["lines"] = double(lines);
    state.counters["rg_lines"] = double(rgLines);
    state.counters["grep_lines"] = double(grepLines);
}

BENCHMARK_CAPTURE(Run, ManyFiles, 1000, 100)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_CAPTURE(Run, OneFile, 1, 100000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(WholePath)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(7);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int appArgc = 1;
    char name[] = "vantora_bench";
    char *appArgv[] = {name, nullptr};
    // Made before the benchmarks and destroyed after them, while Qt's own
    // state still stands (a static one would outlive it).
    auto app = std::make_unique<QApplication>(appArgc, appArgv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    app.reset();
    return 0;
}
