// Editing large texts in the core: typing one character over a selection of
// 100,000 lines and undoing it; pasting 10 MB of text and undoing the paste;
// pasting 20,000 lines into a long coloured text with word wrap on (the
// command alone, as the key that pastes costs); Enter at the end of a line
// indented by n blanks (linear in n); a block indent of n lines after Ctrl+A
// (trimmed line ends, as shipped) and its undo.

#include "BenchCorpus.h"
#include "editcore/VeEditCore.h"
#include "editcore/VeNullEditView.h"
#include "WholeLineHighlighter.h"

#include <benchmark/benchmark.h>

#include <climits>
#include <cstdio>
#include <cstring>

#include <malloc.h>

namespace {

class MemoryClipboard : public TVeEditClipboard
{
public:
    bool HasText() const override { return !text.isEmpty(); }
    QString GetText() const override { return text; }
    bool GetBlock(QByteArray &) const override { return false; }
    void SetText(const QString &value, const QByteArray &) override { text = value; }
    QString text;
};

QString Lines(int count)
{
    QString text = QString::fromUtf8(benchcorpus::corpusOr(benchcorpus::generatePhp(std::size_t(count) * 40)));
    QStringList lines = text.split(u'\n');
    while (lines.size() < count)
        lines += lines;
    lines = lines.mid(0, count);
    return lines.join(QStringLiteral("\r\n"));
}

// Selecting 100,000 lines and typing one character over them, then undoing.
void BM_TypeOverLargeSelection(benchmark::State &state)
{
    const QString text = Lines(100000);
    TVeEditCore edit;
    edit.SetText(text);
    const bool undo = state.range(0) != 0;
    for (auto _ : state) {
        state.PauseTiming();
        edit.SetCaretAndSelection({1, 100001}, {1, 1}, {1, 100001});
        if (undo)
            edit.CommandProcessor(ecChar, u'x');
        state.ResumeTiming();
        if (undo)
            edit.Undo();
        else
            edit.CommandProcessor(ecChar, u'x');
        state.PauseTiming();
        if (!undo)
            edit.Undo();
        edit.ClearUndo();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * text.size() * 2);
    state.SetLabel(undo ? "undo" : "type");
}
BENCHMARK(BM_TypeOverLargeSelection)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A 10 MB paste and its undo.
void BM_PasteTenMegabytes(benchmark::State &state)
{
    MemoryClipboard clipboard;
    clipboard.text = QString::fromUtf8(benchcorpus::corpusOr(benchcorpus::generateText(10 * 1024 * 1024)));
    TVeEditCore edit;
    edit.SetClipboard(&clipboard);
    edit.SetText(QStringLiteral("before\r\nafter"));
    for (auto _ : state) {
        edit.SetCaretXY({3, 1});
        edit.PasteFromClipboard();
        edit.Undo();
        state.PauseTiming();
        edit.ClearUndo();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * clipboard.text.toUtf8().size());
}
BENCHMARK(BM_PasteTenMegabytes)->Unit(benchmark::kMillisecond);

// Each line's range counts the braces open so far, so that every pasted line
// is coloured anew.
class BraceHighlighter : public TWholeLineHighlighter
{
protected:
    TVeRange RangeAfter(TVeRange before, const QString &text) const override
    {
        return before + TVeRange(text.count(u'{')) - TVeRange(text.count(u'}'));
    }
};

// 20,000 lines pasted in the middle of a line of a 25,000-line text, wrapped
// at 80 columns in a window of 40 rows; the caret's end shown. Undone between
// runs (not timed), with what idle time would have done meanwhile.
void BM_PasteTwentyThousandLinesWrapped(benchmark::State &state)
{
    MemoryClipboard clipboard;
    clipboard.text = Lines(20000);
    TVeNullEditView view;
    BraceHighlighter highlighter;
    TVeEditCore edit;
    edit.SetView(&view);
    edit.SetCharExtent(8, 16);
    edit.SetClientSize(2 + 80 * 8, 40 * 16);
    edit.SizeOrFontChanged(false);
    edit.SetClipboard(&clipboard);
    edit.SetEditHighlighter(&highlighter);
    edit.SetText(Lines(25000));
    edit.SetWordWrap(true);
    for (auto _ : state) {
        edit.SetCaretXY({3, 12000});
        edit.PasteFromClipboard();
        state.PauseTiming();
        edit.Undo();
        edit.ClearUndo();
        for (int slice = 0; slice < 10000 && edit.IdleWorkPending(); ++slice) {
            edit.WrapSliceKeepingView(100);
            edit.MeasureWidthsSlice(100);
            edit.EnsureRangesScanned(INT_MAX);
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 20000);
}
BENCHMARK(BM_PasteTwentyThousandLinesWrapped)->Unit(benchmark::kMillisecond);

// Enter after a line of n tabs and spaces and a word, with auto-indent; undone.
void BM_LineBreakAfterIndentation(benchmark::State &state)
{
    const int n = int(state.range(0));
    TVeEditCore edit;
    edit.SetOptions(edit.Options() | eoAutoIndent);
    QString line;
    for (int i = 0; i < n; ++i)
        line += i % 2 ? u' ' : u'\t';
    line += QStringLiteral("word");
    edit.SetText(line);
    for (auto _ : state) {
        edit.SetCaretXY({int(line.size()) + 1, 1});
        edit.CommandProcessor(ecLineBreak, QChar());
        edit.Undo();
        state.PauseTiming();
        edit.ClearUndo();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * n);
    state.SetComplexityN(n);
}
BENCHMARK(BM_LineBreakAfterIndentation)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Complexity()
    ->Unit(benchmark::kMicrosecond);

// The process's resident memory now (VmRSS) or at its most so far (VmHWM), in MiB.
double ResidentMiB(const char *key)
{
    std::FILE *status = std::fopen("/proc/self/status", "r");
    if (!status)
        return 0;
    char line[256];
    double kib = 0;
    while (std::fgets(line, sizeof line, status))
        if (std::strncmp(line, key, std::strlen(key)) == 0)
            kib = std::atof(line + std::strlen(key));
    std::fclose(status);
    return kib / 1024;
}

// Ctrl+A and a block indent of n lines of PHP (Arg 0: the indent timed, its
// undo not; Arg 1: the undo timed), each line trimmed as shipped options do.
void BM_BlockIndentAllLines(benchmark::State &state)
{
    const int n = int(state.range(0));
    const bool undo = state.range(1) != 0;
    const QString text = Lines(n);
    TVeNullEditView view;
    TVeEditCore edit;
    edit.SetView(&view);
    edit.SetCharExtent(8, 16);
    edit.SetClientSize(2 + 80 * 8, 40 * 16);
    edit.SizeOrFontChanged(false);
    edit.SetOptions(VE_DEFAULT_OPTIONS | eoTrimTrailingSpaces);
    edit.SetText(text);
    // The memory the first indent needs above what the text held (at its
    // most, and kept after it with its undo record), with the heap's free
    // memory given back before and after.
    double peak = -1;
    double kept = -1;
    for (auto _ : state) {
        state.PauseTiming();
        edit.CommandProcessor(ecSelectAll, QChar());
        if (peak < 0) {
            malloc_trim(0);
            if (std::FILE *reset = std::fopen("/proc/self/clear_refs", "w")) {
                std::fputs("5", reset); // the peak starts again from here
                std::fclose(reset);
            }
            const double before = ResidentMiB("VmRSS:");
            edit.CommandProcessor(ecBlockIndent, QChar());
            peak = ResidentMiB("VmHWM:") - before;
            malloc_trim(0);
            kept = ResidentMiB("VmRSS:") - before;
            edit.Undo();
            edit.ClearUndo();
            edit.CommandProcessor(ecSelectAll, QChar());
        }
        if (undo)
            edit.CommandProcessor(ecBlockIndent, QChar());
        state.ResumeTiming();
        if (undo)
            edit.Undo();
        else
            edit.CommandProcessor(ecBlockIndent, QChar());
        state.PauseTiming();
        if (!undo)
            edit.Undo();
        edit.ClearUndo();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * n);
    state.SetLabel(undo ? "undo" : "indent");
    state.counters["indent_peak_mib"] = peak;
    state.counters["indent_kept_mib"] = kept;
}
BENCHMARK(BM_BlockIndentAllLines)
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->Args({1000000, 0})
    ->Args({1000000, 1})
    ->Unit(benchmark::kMillisecond);

} // namespace
