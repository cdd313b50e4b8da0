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

#include "BenchApp.h"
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
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <memory>

namespace {

QApplication &app()
{
    return BenchApp<QApplication>();
}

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
    app();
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

BENCHMARK_CAPTURE(Run, ManyFiles, 1000, 100)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_CAPTURE(Run, OneFile, 1, 100000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
