// Undo and redo of a Replace All that changed 50,000 lines scattered over a
// 150,000-line text, through the editor control shown on the offscreen
// platform (the repaint requests reach a real widget), with Trim Trailing
// Spaces and group undo on as shipped. Arg 1: every other changed line ended
// in blanks, which the replacement trimmed (their cuts are items of the step
// too). Each run replays one step and lets the window paint once.

#include "BenchApp.h"
#include "HeapPeak.h"
#include "editor/CustomVeEdit.h"
#include "text/VeEditRegexSearch.h"

#include <QApplication>

#include <benchmark/benchmark.h>

namespace {

QApplication &app() { return BenchApp<QApplication>(); }

constexpr int kLines = 150000;

QString ReplayText(bool blanks)
{
    QStringList lines;
    lines.reserve(kLines);
    for (int i = 0; i < kLines; ++i) {
        QString line = i % 3 == 0 ? QStringLiteral("        return $value%1 + 1;").arg(i)
                                  : QStringLiteral("        $x%1 = helper($y, %1);").arg(i);
        if (blanks && i % 6 == 0)
            line += QStringLiteral("  ");
        lines += line;
    }
    return lines.join(u'\n');
}

struct TReplayFixture {
    TVeEdit edit;
    TVeEditRegexSearch engine;

    explicit TReplayFixture(bool blanks)
    {
        edit.resize(640, 480);
        edit.show();
        edit.SetOptions(edit.Options() | eoTrimTrailingSpaces | eoGroupUndo);
        edit.SetSearchEngine(&engine);
        edit.SetText(ReplayText(blanks));
        edit.SetCaretXY({1, 1});
        QApplication::processEvents();
        edit.SearchReplace(QStringLiteral("return"), QStringLiteral("give"),
                           TVeSearchOptions{soReplaceAll, soEntireScope});
        QApplication::processEvents();
    }
};

void BM_UndoReplaceAll(benchmark::State &state)
{
    app();
    TReplayFixture f(state.range(0) != 0);
    for (auto _ : state) {
        f.edit.Undo();
        QApplication::processEvents();
        state.PauseTiming();
        f.edit.Redo();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * (kLines / 3));
    state.SetLabel(state.range(0) ? "trimmed lines" : "no blanks");
}
BENCHMARK(BM_UndoReplaceAll)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_RedoReplaceAll(benchmark::State &state)
{
    app();
    TReplayFixture f(state.range(0) != 0);
    for (auto _ : state) {
        state.PauseTiming();
        f.edit.Undo();
        QApplication::processEvents();
        state.ResumeTiming();
        f.edit.Redo();
        QApplication::processEvents();
    }
    state.SetItemsProcessed(state.iterations() * (kLines / 3));
    state.SetLabel(state.range(0) ? "trimmed lines" : "no blanks");
}
BENCHMARK(BM_RedoReplaceAll)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond);

// The heap the text holds after loading, and what the Replace All, its undo
// and its redo add to it (the undo and redo records and the lines changed),
// in bytes per changed line.
void BM_ReplaceAllHeap(benchmark::State &state)
{
    app();
    const bool blanks = state.range(0) != 0;
    for (auto _ : state) {
        const std::ptrdiff_t start = heappeak::Current();
        TVeEdit edit;
        edit.resize(640, 480);
        edit.show();
        edit.SetOptions(edit.Options() | eoTrimTrailingSpaces | eoGroupUndo);
        TVeEditRegexSearch engine;
        edit.SetSearchEngine(&engine);
        edit.SetText(ReplayText(blanks));
        QApplication::processEvents();
        const std::ptrdiff_t loaded = heappeak::Current();
        edit.SearchReplace(QStringLiteral("return"), QStringLiteral("give"),
                           TVeSearchOptions{soReplaceAll, soEntireScope});
        QApplication::processEvents();
        const std::ptrdiff_t replaced = heappeak::Current();
        const int items = edit.UndoList()->ItemCount();
        edit.Undo();
        QApplication::processEvents();
        const std::ptrdiff_t undone = heappeak::Current();
        edit.Redo();
        QApplication::processEvents();
        const std::ptrdiff_t redone = heappeak::Current();
        edit.ClearUndo();
        const std::ptrdiff_t cleared = heappeak::Current();
        const double changed = kLines / 3;
        state.counters["records_B_per_changed"] = double(redone - cleared) / changed;
        state.counters["text_B_per_line"] = double(loaded - start) / kLines;
        state.counters["replace_B_per_changed"] = double(replaced - loaded) / changed;
        state.counters["undo_B_per_changed"] = double(undone - replaced) / changed;
        state.counters["redo_B_per_changed"] = double(redone - undone) / changed;
        state.counters["undo_items"] = items;
    }
    state.SetLabel(blanks ? "trimmed lines" : "no blanks");
}
BENCHMARK(BM_ReplaceAllHeap)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
