// A second start of the real program handing a file over: from starting the
// process until the file's window exists in the first instance (this
// process, with its main window). The program is looked up beside the
// benchmark's build folder (src/app/vantora) unless VANTORA_PROGRAM names it.

#include "settings/MessageBoxes.h"
#include "platform/SingleInstance.h"
#include "shell/EditorForm.h"
#include "shell/MainForm.h"
#include "shell/Startup.h"
#include "shell/VantoraApplication.h"

#include "BenchCorpus.h"

#include <benchmark/benchmark.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>

namespace {

void EnsureApplication()
{
    // Static because the application keeps the argument count and array it is given, and they must
    // outlive it.
    static int argc = 1;
    static char name[] = "shell_handover_bench";
    static char *argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) {
        // Offscreen is used only when the environment names no platform.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        // Never deleted: the program's own application class lives for the rest of the process.
        new TVantoraApplication(argc, argv);
        // The lock names the program as the system knows it.
        QCoreApplication::setApplicationName(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
        // Every message box gets "No" at once, so nothing waits for a user.
        SetMessagePresenter([](TMessageKind, const QString &, const QString &) { return int(mrNo); });
    }
}

QString ProgramPath()
{
    const QString named = qEnvironmentVariable("VANTORA_PROGRAM");
    if (!named.isEmpty())
        return named;
    // Without VANTORA_PROGRAM, a benchmark in build/bench yields build/src/app/vantora.
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../src/app/vantora"));
}

void BM_SecondStartHandsOverAFile(benchmark::State &state)
{
    EnsureApplication();
    QTemporaryDir runtime;
    QTemporaryDir config;
    // Fresh runtime and configuration folders keep this run apart from any other running copy and
    // from the user's settings; they must be set before the environment is read for the child
    // below.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    const QString program = ProgramPath();
    if (!QFileInfo(program).isExecutable()) {
        state.SkipWithError("the program is not built");
        return;
    }
    QStringList files = benchcorpus::corpusFiles({QStringLiteral("php")});
    if (files.isEmpty())
        files = {benchcorpus::writeTemp(benchcorpus::generatePhp(64 << 10), QStringLiteral("page.php"))};
    const QString file = files.constFirst();

    TMainForm form(ProgramFolder());
    form.show();
    TSingleInstance first;
    // Only a process that became the first instance and is serving can receive the file.
    if (first.Start({}, QDir::currentPath()) != TSingleInstance::srFirstInstance || !first.IsServing()) {
        state.SkipWithError("the first instance does not serve");
        return;
    }
    first.OnFilesReceived = [&form](const QStringList &names) { form.HandOverFiles(names); };
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();

    double worst = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        QProcess second;
        second.setProcessEnvironment(environment);
        second.start(program, {file});
        // The wait gives up after ten seconds; events are processed in slices of at most 1 ms so
        // the first instance can answer the second.
        const QDeadlineTimer deadline(10000);
        while (form.DocumentWindows().isEmpty() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        const double elapsed = double(clock.nsecsElapsed()) / 1e9;
        // Manual time: only the span from the start until the window exists counts.
        state.SetIterationTime(elapsed);
        worst = std::max(worst, elapsed);
        if (form.DocumentWindows().isEmpty()) {
            state.SkipWithError("the file did not arrive");
            second.kill();
            second.waitForFinished();
            break;
        }
        // The second process is awaited with events still processed, so the first instance can
        // answer it; each document is then deleted through its parent widget so the next iteration
        // waits for a new window.
        state.PauseTiming();
        while (second.state() != QProcess::NotRunning)
            if (!second.waitForFinished(10))
                QCoreApplication::processEvents();
        for (TEditorForm *document : form.DocumentWindows())
            delete document->parentWidget();
        state.ResumeTiming();
    }
    // Cleared before the form goes out of scope, since the callback holds a reference to it.
    first.OnFilesReceived = nullptr;
    state.counters["worst_ms"] = worst * 1000;
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SecondStartHandsOverAFile)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

} // namespace
