// The user-interface thread while the code explorer shows the outline of a
// 100,000-line PHP file: the real main window on the offscreen platform, the
// real parser thread, the outline applied to the tree in steps, and keys
// typed into the document's editor all the while (one every 25 ms).
//
// A 1 ms timer on the user-interface thread finds the longest time the thread
// stayed away from its event loop (a "frame"), in wall time and in the
// thread's own processor time (on a loaded machine the wall time also holds
// the time the thread waited for a processor); the figures are given for three
// stretches: typing alone before the explorer opens, from opening the explorer
// to the whole outline shown, and then three seconds of typing during which
// the explorer re-scans and merges the outline every half second.
//
// The benchmark's time is from opening the explorer to the whole outline
// shown (outline_shown 0: not within 30 s). Counters: <stretch>_max_ms
// (longest frame, wall), <stretch>_cpu_max_ms (most processor time spent in
// one frame), <stretch>_over16 (frames over 16 ms wall), keys (typed in all).

#include "BenchApp.h"
#include "PhpOutlineCorpus.h"
#include "editor/CustomVeEdit.h"
#include "insight/PhpOutline.h"
#include "insight/PhpParser.h"
#include "platform/Paths.h"
#include "insightui/CodeExplorerForm.h"
#include "shell/EditorForm.h"
#include "shell/EditorModule.h"
#include "shell/MainForm.h"
#include "shell/Startup.h"
#include "text/VeEditStringList.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <benchmark/benchmark.h>

#include <algorithm>

#include <time.h>

namespace {

QApplication &app()
{
    return BenchApp<QApplication>();
}

// The longest gaps between the firings of a 1 ms timer.
class TFrameProbe
{
public:
    TFrameProbe()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Tick(); });
    }
    void Start()
    {
        m_clock.start();
        m_last = 0;
        m_lastCpu = CpuNs();
        m_timer.start();
    }
    void Stop() { m_timer.stop(); }
    // A new stretch: its longest frame and the frames over 16 ms.
    void Reset()
    {
        MaxMs = 0;
        CpuMaxMs = 0;
        Over16 = 0;
        m_last = m_clock.nsecsElapsed();
        m_lastCpu = CpuNs();
    }
    double MaxMs = 0, CpuMaxMs = 0;
    int Over16 = 0;

private:
    void Tick()
    {
        const qint64 now = m_clock.nsecsElapsed();
        // The timer's own period is no work.
        const double gap = std::max(0.0, double(now - m_last) / 1e6 - 1.0);
        m_last = now;
        const qint64 cpu = CpuNs();
        CpuMaxMs = std::max(CpuMaxMs, double(cpu - m_lastCpu) / 1e6);
        m_lastCpu = cpu;
        MaxMs = std::max(MaxMs, gap);
        if (gap > 16.0)
            ++Over16;
    }
    static qint64 CpuNs()
    {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
    }
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0, m_lastCpu = 0;
};

// Types a comment, a letter each 25 ms, into an editor.
class TTypist
{
public:
    explicit TTypist(QWidget *target) : m_target(target)
    {
        m_timer.setInterval(25);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Type(); });
    }
    void Start() { m_timer.start(); }
    void Stop() { m_timer.stop(); }
    int Keys = 0;

private:
    void Type()
    {
        static const QString text = QStringLiteral("typing while the outline is built ");
        const QChar c = text[Keys % text.size()];
        const int key = c == u' ' ? Qt::Key_Space : Qt::Key_A + (c.unicode() - u'a');
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(m_target, &press);
        QApplication::sendEvent(m_target, &release);
        ++Keys;
    }
    QWidget *m_target;
    QTimer m_timer;
};

void RunEventsFor(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
}

bool RunEventsUntil(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

void BM_OutlineFramesWhileTyping(benchmark::State &state)
{
    app();
    QTemporaryDir config, files;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    const QStringList lines = HundredThousandPhpLines();
    const QString file = files.filePath(QStringLiteral("big.php"));
    {
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly)) {
            state.SkipWithError("cannot write the PHP file");
            return;
        }
        out.write(lines.join(u'\n').toUtf8());
    }
    const int expected = int(BuildOutline(*_PhpParse(lines)).size());

    TFrameProbe probe;
    double baselineMax = 0, firstMax = 0, rescanMax = 0, baselineCpu = 0, firstCpu = 0, rescanCpu = 0;
    int baselineOver = 0, firstOver = 0, rescanOver = 0, keys = 0;
    for (auto _ : state) {
        auto form = std::make_unique<TMainForm>(ProgramFolder());
        auto module = std::make_unique<TEditorModule>();
        EditorModule = module.get();
        module->DataModuleCreate();
        TEditorForm *doc = form->LoadFile(file, false, 0);
        if (!doc) {
            state.SkipWithError("the file did not open");
            break;
        }
        form->resize(1280, 800);
        form->show();
        TCustomVeEdit *edit = doc->Editor;
        edit->setFocus();
        edit->SetCaretXY(TBufferCoord{2, edit->Lines()->Count()});
        RunEventsFor(300);

        TTypist typist(edit);
        probe.Start();
        typist.Start();
        // Typing alone.
        probe.Reset();
        RunEventsFor(1000);
        baselineMax = probe.MaxMs;
        baselineCpu = probe.CpuMaxMs;
        baselineOver = probe.Over16;

        // Opening the explorer: scan and merge while typing goes on.
        probe.Reset();
        QElapsedTimer clock;
        clock.start();
        form->acCodeExplorer->trigger();
        TCodeExplorerForm *explorer = form->CodeExplorerForm;
        const bool shown = RunEventsUntil(
            [&] { return explorer->Tree()->topLevelItemCount() == expected && !explorer->Merging(); }, 30000);
        const double outlineMs = double(clock.nsecsElapsed()) / 1e6;
        firstMax = probe.MaxMs;
        firstCpu = probe.CpuMaxMs;
        firstOver = probe.Over16;

        // Typing on: re-scans and merges every half second.
        probe.Reset();
        RunEventsFor(3000);
        rescanMax = probe.MaxMs;
        rescanCpu = probe.CpuMaxMs;
        rescanOver = probe.Over16;
        typist.Stop();
        probe.Stop();
        keys = typist.Keys;
        RunEventsUntil([&] { return !explorer->Busy(); }, 30000);
        // Not shown within the time-out: the figures still say what typing felt like.
        state.SetIterationTime(outlineMs / 1000.0);
        state.counters["outline_shown"] = shown ? 1 : 0;

        for (TEditorForm *document : form->DocumentWindows())
            delete document->parentWidget();
        EditorModule = nullptr;
        module.reset();
        form.reset();
    }
    state.counters["lines"] = double(lines.size());
    state.counters["top_level_nodes"] = double(expected);
    state.counters["keys"] = double(keys);
    state.counters["typing_max_ms"] = baselineMax;
    state.counters["typing_over16"] = double(baselineOver);
    state.counters["typing_cpu_max_ms"] = baselineCpu;
    state.counters["outline_cpu_max_ms"] = firstCpu;
    state.counters["rescan_cpu_max_ms"] = rescanCpu;
    state.counters["outline_max_ms"] = firstMax;
    state.counters["outline_over16"] = double(firstOver);
    state.counters["rescan_max_ms"] = rescanMax;
    state.counters["rescan_over16"] = double(rescanOver);
}
BENCHMARK(BM_OutlineFramesWhileTyping)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

} // namespace
