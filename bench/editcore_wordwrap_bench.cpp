// Wrapping a whole buffer: 200,000 lines of 100 characters at 80 columns
// (two rows a line), the cost of one line put in the middle of it, and the
// longest idle-time slice while a long text is wrapped.

#include "BenchCorpus.h"
#include "editcore/VeEditCore.h"
#include "editcore/VeWordWrapPlugin.h"
#include "editcore/VeNullEditView.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <random>

namespace {

// A window that shows nothing and has no focus.
struct SizedView : TVeNullEditView {
    SizedView() { Focused = false; }
};

// Lines of exactly `width` characters made of words of 2 to 11 letters; a
// corpus file instead when one is given.
QString benchText(int lineCount, int width)
{
    const QByteArray corpus = benchcorpus::corpusOr(QByteArray());
    if (!corpus.isEmpty())
        return QString::fromUtf8(corpus);
    std::mt19937 random(7);
    QString text;
    text.reserve(qsizetype(lineCount) * (width + 2));
    for (int i = 0; i < lineCount; ++i) {
        int filled = 0;
        while (filled < width) {
            const int word = std::min(2 + int(random() % 10), width - filled);
            for (int k = 0; k < word; ++k)
                text.append(QChar(u'a' + char16_t(random() % 26)));
            filled += word;
            if (filled < width) {
                text.append(u' ');
                ++filled;
            }
        }
        text.append(QStringLiteral("\r\n"));
    }
    return text;
}

struct WrappedEditor {
    SizedView view;
    TVeEditCore edit;
    explicit WrappedEditor(const QString &text)
    {
        edit.SetView(&view);
        edit.SetCharExtent(8, 16);
        edit.SetClientSize(2 + 80 * 8, 40 * 16);
        edit.SizeOrFontChanged(false);
        edit.SetText(text);
        edit.SetWordWrap(true);
    }
};

// A long text is wrapped lazily: a reset gives every line one row and wraps
// none of them, so it is counted in lines, not in bytes it never reads.
void BM_ResetLazyWrap(benchmark::State &state)
{
    const QString text = benchText(int(state.range(0)), 100);
    WrappedEditor editor(text);
    TVeWordWrapPlugin *wrap = editor.edit.WordWrapPlugin();
    for (auto _ : state) {
        wrap->Reset();
        benchmark::DoNotOptimize(wrap->RowCount());
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * editor.edit.Lines()->GetCount());
    state.SetLabel(QStringLiteral("%1 lines, none wrapped").arg(editor.edit.Lines()->GetCount()).toStdString());
}
BENCHMARK(BM_ResetLazyWrap)->Arg(200000)->Unit(benchmark::kMillisecond);

// The reset and then every line wrapped to its end: each character is read.
void BM_WrapAllLines(benchmark::State &state)
{
    const QString text = benchText(int(state.range(0)), 100);
    WrappedEditor editor(text);
    TVeWordWrapPlugin *wrap = editor.edit.WordWrapPlugin();
    const int count = editor.edit.Lines()->GetCount();
    for (auto _ : state) {
        wrap->Reset();
        wrap->WrapUpTo(count);
        benchmark::DoNotOptimize(wrap->RowCount());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * text.size() * 2);
    state.SetLabel(QStringLiteral("%1 lines, %2 rows").arg(count).arg(wrap->RowCount()).toStdString());
}
BENCHMARK(BM_WrapAllLines)->Arg(200000)->Unit(benchmark::kMillisecond);

// Idle-time wrapping of a long text in slices of 4 ms: the longest slice is
// what a key pressed meanwhile may wait, and must not grow with the text.
// longest_slice_cpu_ms counts this thread's own time (what a busy machine's
// preemption adds is in longest_slice_ms only).
void BM_LongestIdleWrapSlice(benchmark::State &state)
{
    const QString text = benchText(int(state.range(0)), 84);
    WrappedEditor editor(text);
    TVeWordWrapPlugin *wrap = editor.edit.WordWrapPlugin();
    const auto threadMs = [] {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
    };
    double longest = 0, longestCpu = 0;
    int slices = 0;
    for (auto _ : state) {
        wrap->Reset();
        bool pending = true;
        while (pending) {
            const auto start = std::chrono::steady_clock::now();
            const double startCpu = threadMs();
            pending = wrap->WrapSlice(4);
            longestCpu = std::max(longestCpu, threadMs() - startCpu);
            longest = std::max(longest, std::chrono::duration<double, std::milli>(
                                            std::chrono::steady_clock::now() - start).count());
            ++slices;
        }
    }
    state.counters["longest_slice_ms"] = longest;
    state.counters["longest_slice_cpu_ms"] = longestCpu;
    state.counters["slices"] = benchmark::Counter(slices, benchmark::Counter::kAvgIterations);
    state.SetLabel(QStringLiteral("%1 lines").arg(editor.edit.Lines()->GetCount()).toStdString());
}
BENCHMARK(BM_LongestIdleWrapSlice)->Arg(500000)->Arg(4000000)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_PutLineInWrappedBuffer(benchmark::State &state)
{
    const QString text = benchText(int(state.range(0)), 100);
    WrappedEditor editor(text);
    TVeEditStringList *lines = editor.edit.Lines();
    const int middle = lines->GetCount() / 2;
    const QString shortLine = QStringLiteral("short");
    const QString longLine = lines->Get(middle);
    bool flip = false;
    for (auto _ : state) {
        lines->Put(middle, flip ? longLine : shortLine);
        flip = !flip;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PutLineInWrappedBuffer)->Arg(200000)->Unit(benchmark::kMicrosecond);

} // namespace
