// A 100 MB PHP file in a document window inside a running program: the open
// with its first paint, the window's open, peak resident memory with
// the file open, Ctrl+End, Find Next and a typed character at the end right
// after opening, the longest idle-time slice that takes the colouring
// threads' findings, and a save with a backup copy.
//
// The file is the corpus generator's ("corpus-gen <folder> 100" writes the
// same generated.php); VANTORA_HUGE_FILE names another one. VANTORA_HUGE_SHOT
// names a PNG file that gets the last paint.

#include "BenchApp.h"
#include "BenchCorpus.h"
#include "NullDocumentHost.h"
#include "editor/CustomVeEdit.h"
#include "shell/DocumentHost.h"
#include "shell/EditorForm.h"
#include "shell/EditorModule.h"
#include "text/VeEditSearch.h"
#include "text/VeSavePulse.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <sys/statfs.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

QApplication &app() { return BenchApp<QApplication>(); }

using NullHost = TNullDocumentHost;

QString HugeFile()
{
    static const QString file = [] {
        const QString named = qEnvironmentVariable("VANTORA_HUGE_FILE");
        if (!named.isEmpty())
            return named;
        return benchcorpus::writeTemp(benchcorpus::generatePhp(std::size_t(100) << 20),
                                      QStringLiteral("generated.php"));
    }();
    return file;
}

double FileBytes() { return double(QFileInfo(HugeFile()).size()); }

// Resident memory of this process in bytes: now, and the peak since the last reset.
std::int64_t StatusKb(const char *key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').value(0).toLongLong();
    return -1;
}
// Where resident memory is now, in MiB: mapped files (the program and its
// libraries), the large buffers mapped on their own and marked for small
// pages (the text's blocks and the line handles) and the rest (heap, thread
// arenas, stacks).
struct ResidentParts {
    double Files = 0, Big = 0, Rest = 0;
};
ResidentParts ResidentNow()
{
    ResidentParts parts;
    QFile maps(QStringLiteral("/proc/self/smaps"));
    if (!maps.open(QIODevice::ReadOnly))
        return parts;
    bool file = false;
    double rss = 0;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (line.startsWith("Rss:")) {
            rss = fields.value(1).toDouble() / 1024;
        } else if (line.startsWith("VmFlags:")) {
            (file ? parts.Files : fields.contains("nh") ? parts.Big : parts.Rest) += rss;
        } else if (fields.size() >= 5 && fields[0].contains('-') && !fields[0].endsWith(':')) {
            file = fields.size() >= 6 && fields[5].startsWith('/');
            rss = 0;
        }
    }
    return parts;
}

void ResetPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

QString FileSystemOf(const QString &path)
{
    struct statfs info {};
    if (statfs(QFileInfo(path).absolutePath().toLocal8Bit().constData(), &info) != 0)
        return QStringLiteral("unknown");
    switch (info.f_type) {
    case 0xEF53:
        return QStringLiteral("ext4");
    case 0x01021994:
        return QStringLiteral("tmpfs");
    case 0x794C7630:
        return QStringLiteral("overlayfs");
    case 0x58465342:
        return QStringLiteral("xfs");
    case 0x9123683E:
        return QStringLiteral("btrfs");
    default:
        return QStringLiteral("type 0x%1").arg(qulonglong(info.f_type), 0, 16);
    }
}

// One document window as the program has it, with its first paint.
struct Window {
    explicit Window(bool wordWrap = false)
    {
        host.WordWrap = wordWrap;
        EditorModule = &Module();
        form = std::make_unique<TEditorForm>(host);
        // Shown (off screen) so that the editor has its real size: about 40 rows.
        form->setAttribute(Qt::WA_DontShowOnScreen);
        form->resize(1000, 700);
        form->show();
    }
    ~Window() { form.reset(); }
    // The editor data module lives as long as the program.
    static TEditorModule &Module()
    {
        static TEditorModule module;
        return module;
    }
    void Open()
    {
        form->SetLocalFile(HugeFile());
        form->LoadFromFile(HugeFile(), BufferCoord(1, 1));
    }
    // What a paint event of the whole window does.
    void Paint()
    {
        TCustomVeEdit *edit = form->Editor;
        QImage image(edit->viewport()->size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
        QPainter painter(&image);
        edit->PaintClient(painter, image.rect());
        painter.end();
        // A look at what was painted, when asked for.
        const QString shot = qEnvironmentVariable("VANTORA_HUGE_SHOT");
        if (!shot.isEmpty())
            image.save(shot);
    }
    NullHost host;
    std::unique_ptr<TEditorForm> form;
};

// The set-up of the cases that time what comes after the open: a window made,
// the file opened and painted once, all with the clock paused, which stays
// paused for the case's own set-up.
std::unique_ptr<Window> OpenedWithClockPaused(benchmark::State &state)
{
    state.PauseTiming();
    auto window = std::make_unique<Window>();
    window->Open();
    window->Paint();
    return window;
}

// Closing the window is not part of what is timed.
void CloseWithClockPaused(benchmark::State &state, Window &window)
{
    state.PauseTiming();
    window.form.reset();
    state.ResumeTiming();
}

// The open and the first paint inside a running program: a document window
// made, the file read and the visible rows painted. The program's start, its
// window on the screen and a peer's whole process are measured beside each
// other by bench/e2e/run.sh (big100, big1g), not here.
void BM_OpenAndFirstPaintInProcess(benchmark::State &state)
{
    app();
    HugeFile();
    for (auto _ : state) {
        Window::Module();
        QElapsedTimer clock;
        clock.start();
        Window window(state.range(0) != 0);
        window.Open();
        window.Paint();
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        CloseWithClockPaused(state, window);
    }
    state.SetBytesProcessed(std::int64_t(double(state.iterations()) * FileBytes()));
}
BENCHMARK(BM_OpenAndFirstPaintInProcess)->Arg(0)->Arg(1)->ArgName("wrap")->UseManualTime()->Iterations(3)->Unit(
    benchmark::kMillisecond);

void BM_OpenDocumentWindow(benchmark::State &state)
{
    app();
    HugeFile();
    for (auto _ : state) {
        Window window;
        window.Open();
        benchmark::DoNotOptimize(window.form->Editor->Lines()->GetCount());
        CloseWithClockPaused(state, window);
    }
    state.SetBytesProcessed(std::int64_t(double(state.iterations()) * FileBytes()));
}
BENCHMARK(BM_OpenDocumentWindow)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_PeakMemoryWithFileOpen(benchmark::State &state)
{
    app();
    HugeFile();
    for (auto _ : state) {
        ResetPeak();
        const std::int64_t before = StatusKb("VmRSS:");
        Window window;
        window.Open();
        window.Paint();
        // The idle-time scan to its end: ranges are part of an open file.
        window.form->Editor->EnsureRangesScanned(INT_MAX);
        const std::int64_t peak = StatusKb("VmHWM:");
        const double size = FileBytes();
        state.counters["peak_MiB"] = double(peak) / 1024;
        state.counters["peak_to_file"] = double(peak) * 1024 / size;
        state.counters["added_MiB"] = double(peak - before) / 1024;
        state.counters["added_to_file"] = double(peak - before) * 1024 / size;
        const ResidentParts parts = ResidentNow();
        state.counters["now_files_MiB"] = parts.Files;
        state.counters["now_big_MiB"] = parts.Big;
        state.counters["now_rest_MiB"] = parts.Rest;
    }
}
BENCHMARK(BM_PeakMemoryWithFileOpen)->Iterations(1)->Unit(benchmark::kMillisecond);

// Ctrl+End and then a typed character, each with the paint that shows it,
// right after the first paint (no idle time in between).
void BM_CtrlEndAndTypeRightAfterOpening(benchmark::State &state)
{
    app();
    HugeFile();
    double ctrlEnd = 0, typed = 0, typedAgain = 0, threaded = 0;
    for (auto _ : state) {
        const std::unique_ptr<Window> window = OpenedWithClockPaused(state);
        TCustomVeEdit *edit = window->form->Editor;
        threaded += edit->RangeWorkerRunning() ? 1 : 0;
        state.ResumeTiming();
        QElapsedTimer clock;
        clock.start();
        edit->CommandProcessor(ecEditorBottom, QChar());
        window->Paint();
        ctrlEnd += double(clock.nsecsElapsed()) / 1e9;
        clock.restart();
        edit->CommandProcessor(ecChar, u'x');
        window->Paint();
        typed += double(clock.nsecsElapsed()) / 1e9;
        clock.restart();
        edit->CommandProcessor(ecChar, u'y');
        window->Paint();
        typedAgain += double(clock.nsecsElapsed()) / 1e9;
        CloseWithClockPaused(state, *window);
    }
    const double n = double(state.iterations());
    state.counters["ctrl_end_ms"] = ctrlEnd / n * 1e3;
    state.counters["typed_ms"] = typed / n * 1e3;
    state.counters["typed_again_ms"] = typedAgain / n * 1e3;
    // Whether threads were scanning the ranges when Ctrl+End came (1: always).
    state.counters["threads_scanning"] = threaded / n;
}
BENCHMARK(BM_CtrlEndAndTypeRightAfterOpening)->Iterations(3)->Unit(benchmark::kMillisecond);

// The same once idle time has scanned the rest: what the jump itself costs.
void BM_CtrlEndAfterIdleScan(benchmark::State &state)
{
    app();
    HugeFile();
    double ctrlEnd = 0, idle = 0;
    for (auto _ : state) {
        const std::unique_ptr<Window> window = OpenedWithClockPaused(state);
        TCustomVeEdit *edit = window->form->Editor;
        QElapsedTimer clock;
        clock.start();
        while (edit->IdleWorkPending())
            QApplication::processEvents();
        idle += double(clock.nsecsElapsed()) / 1e9;
        state.ResumeTiming();
        clock.restart();
        edit->CommandProcessor(ecEditorBottom, QChar());
        window->Paint();
        ctrlEnd += double(clock.nsecsElapsed()) / 1e9;
        CloseWithClockPaused(state, *window);
    }
    const double n = double(state.iterations());
    state.counters["ctrl_end_ms"] = ctrlEnd / n * 1e3;
    state.counters["idle_scan_s"] = idle / n;
}
BENCHMARK(BM_CtrlEndAfterIdleScan)->Iterations(2)->Unit(benchmark::kMillisecond);

double ThreadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Idle time taking what the colouring threads found: once they have finished
// the whole text, each slice with no time to spare takes the smallest step it
// can. The longest of those steps is how late a slice can return to the event
// loop past its time (a repaint waits that long, several times longer on a
// processor shared with busy programs); the time per line is the cost.
void BM_IdleSliceOverrun(benchmark::State &state)
{
    app();
    HugeFile();
    double longest = 0, total = 0, slices = 0, lines = 0;
    for (auto _ : state) {
        const std::unique_ptr<Window> window = OpenedWithClockPaused(state);
        TCustomVeEdit *edit = window->form->Editor;
        QElapsedTimer wait;
        wait.start();
        while (edit->RangeWorkerRunning() && !edit->RangeWorkerFinished() && wait.elapsed() < 600000)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const int from = edit->RangesScannedTo();
        state.ResumeTiming();
        for (bool more = true; more && edit->RangeWorkerRunning();) {
            // The thread's own time: what another program's turns add on a
            // loaded machine is not the slice's.
            const double start = ThreadCpuMs();
            more = edit->ScanRangesSlice(0);
            const double ms = ThreadCpuMs() - start;
            longest = std::max(longest, ms);
            total += ms;
            ++slices;
        }
        lines += edit->RangesScannedTo() - from;
        CloseWithClockPaused(state, *window);
    }
    state.counters["longest_slice_cpu_ms"] = longest;
    state.counters["mean_slice_cpu_ms"] = slices > 0 ? total / slices : 0;
    state.counters["ns_per_line"] = lines > 0 ? total * 1e6 / lines : 0;
}
BENCHMARK(BM_IdleSliceOverrun)->Iterations(2)->Unit(benchmark::kMillisecond);

// Find Next right after opening, with the paint that shows the hit: a hit far
// down (the jump scans the ranges up to it) and one a screen below the caret.
// The searched word is put into a line before the clock starts, so that it
// occurs once only.
void BM_FindNextRightAfterOpening(benchmark::State &state)
{
    app();
    HugeFile();
    const bool farDown = state.range(0) != 0;
    const QString word = QStringLiteral("zqxjvmarker");
    double found = 0;
    int hitLine = 0;
    for (auto _ : state) {
        const std::unique_ptr<Window> window = OpenedWithClockPaused(state);
        TCustomVeEdit *edit = window->form->Editor;
        TVeEditSearch engine;
        edit->SetSearchEngine(&engine);
        const int count = edit->Lines()->GetCount();
        const int target = farDown ? count - 20 : 60; // 0-based
        edit->Lines()->Put(target, edit->Lines()->Get(target) + QStringLiteral(" // ") + word);
        edit->SetCaretXY(BufferCoord(1, 1));
        window->Paint();
        state.ResumeTiming();
        QElapsedTimer clock;
        clock.start();
        const int hits = edit->SearchReplace(word, QString(), TVeSearchOptions());
        window->Paint();
        found += double(clock.nsecsElapsed()) / 1e9;
        state.PauseTiming();
        if (hits != 1 || edit->CaretY() != target + 1) {
            state.SkipWithError("Find Next missed the word");
            return;
        }
        hitLine = edit->CaretY();
        edit->SetSearchEngine(nullptr);
        window->form.reset();
        state.ResumeTiming();
    }
    state.counters["find_next_ms"] = found / double(state.iterations()) * 1e3;
    state.counters["hit_line"] = hitLine;
}
BENCHMARK(BM_FindNextRightAfterOpening)->Arg(1)->Arg(0)->ArgName("far")->Iterations(3)->Unit(benchmark::kMillisecond);

// A typed character at the end without Ctrl+End's paint: the caret placed
// there, one character typed and its line painted.
void BM_TypeAtEndRightAfterOpening(benchmark::State &state)
{
    app();
    HugeFile();
    double typed = 0;
    for (auto _ : state) {
        const std::unique_ptr<Window> window = OpenedWithClockPaused(state);
        TCustomVeEdit *edit = window->form->Editor;
        const int last = edit->Lines()->GetCount();
        state.ResumeTiming();
        QElapsedTimer clock;
        clock.start();
        edit->SetCaretXY({int(edit->Lines()->GetView(last - 1).size()) + 1, last});
        edit->CommandProcessor(ecChar, u'x');
        typed += double(clock.nsecsElapsed()) / 1e9;
        CloseWithClockPaused(state, *window);
    }
    state.counters["typed_ms"] = typed / double(state.iterations()) * 1e3;
}
BENCHMARK(BM_TypeAtEndRightAfterOpening)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_SaveWithBackup(benchmark::State &state)
{
    app();
    // A copy of its own: the save replaces the file.
    const QString file = benchcorpus::writeTemp(QByteArray(), QStringLiteral("saved.php"));
    QFile::remove(file);
    QFile::copy(HugeFile(), file);
    NullHost host;
    TEditorForm form(host);
    form.SetLocalFile(file);
    form.LoadFromFile(file, BufferCoord(1, 1));
    for (auto _ : state) {
        form.Editor->SetModified(true);
        form.DoSaveFile(true);
    }
    state.SetBytesProcessed(std::int64_t(double(state.iterations()) * double(QFileInfo(file).size())));
    state.SetLabel(QStringLiteral("on %1").arg(FileSystemOf(file)).toStdString());
}
BENCHMARK(BM_SaveWithBackup)->Iterations(3)->Unit(benchmark::kMillisecond);

// Ctrl+A and a block indent (Ctrl+Shift+I) of the file's first 1,000,000
// lines in a document window, shipped options (trimmed line ends), each step
// with the paint that shows it; then its undo and its redo. The memory the
// indent needs above the open file (at its most, and held after the step),
// and the longest time in any of the steps that the window's pulse did not
// beat (the window could not repaint).
void BM_BlockIndentOfAMillionLines(benchmark::State &state)
{
    app();
    static const QString file = [] {
        QFile huge(HugeFile());
        huge.open(QIODevice::ReadOnly);
        QByteArray head;
        for (int line = 0; line < 1000000 && !huge.atEnd(); ++line)
            head += huge.readLine();
        return benchcorpus::writeTemp(head, QStringLiteral("million.php"));
    }();
    double indent = 0, undo = 0, redo = 0, peak = 0, held = 0, gap = 0;
    // The window's pulse, as the main window gives it to these steps: here
    // it notes the longest time the window could not have repainted.
    QElapsedTimer sinceBeat;
    const auto noteGap = [&] {
        gap = std::max(gap, double(sinceBeat.nsecsElapsed()) / 1e6);
        sinceBeat.restart();
    };
    const TVeSavePulse pulse(noteGap);
    for (auto _ : state) {
        state.PauseTiming();
        Window window;
        window.form->SetLocalFile(file);
        window.form->LoadFromFile(file, BufferCoord(1, 1));
        window.Paint();
        TCustomVeEdit *edit = window.form->Editor;
        edit->SetOptions(edit->Options() | eoTrimTrailingSpaces);
        edit->CommandProcessor(ecSelectAll, QChar());
        ResetPeak();
        const std::int64_t before = StatusKb("VmRSS:");
        state.ResumeTiming();
        QElapsedTimer clock;
        clock.start();
        sinceBeat.start();
        edit->CommandProcessor(ecBlockIndent, QChar());
        window.Paint();
        noteGap();
        indent += double(clock.nsecsElapsed()) / 1e6;
        state.PauseTiming();
        peak += double(StatusKb("VmHWM:") - before) / 1024;
        held += double(StatusKb("VmRSS:") - before) / 1024;
        state.ResumeTiming();
        clock.restart();
        sinceBeat.restart();
        edit->Undo();
        window.Paint();
        noteGap();
        undo += double(clock.nsecsElapsed()) / 1e6;
        clock.restart();
        sinceBeat.restart();
        edit->Redo();
        window.Paint();
        noteGap();
        redo += double(clock.nsecsElapsed()) / 1e6;
        CloseWithClockPaused(state, window);
    }
    const double n = double(state.iterations());
    state.counters["indent_ms"] = indent / n;
    state.counters["undo_ms"] = undo / n;
    state.counters["redo_ms"] = redo / n;
    state.counters["indent_peak_MiB"] = peak / n;
    state.counters["indent_held_MiB"] = held / n;
    state.counters["longest_gap_ms"] = gap;
}
BENCHMARK(BM_BlockIndentOfAMillionLines)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
