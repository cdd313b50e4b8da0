// Start-up of the main window inside a process that is already running:
// from creating it (with the editor data module) until its first paint with
// one PHP file of 1 MB open (or the corpus's PHP files, one window each).
// Offscreen platform unless QT_QPA_PLATFORM says otherwise.
//
// What this leaves out: the process start, the loading of the libraries, the
// application object, the connection to the X server and the window manager's
// part. The whole program from the command to painted pixels on an X server,
// beside a peer, is bench/e2e/run.sh (case "start").

#include "editor/CustomVeEdit.h"
#include "settings/MessageBoxes.h"
#include "shell/EditorForm.h"
#include "shell/EditorModule.h"
#include "shell/MainForm.h"
#include "shell/Startup.h"
#include "shell/VantoraApplication.h"

#include "BenchCorpus.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

namespace {

void EnsureApplication()
{
    static int argc = 1;
    static char name[] = "shell_startup_bench";
    static char *argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        new TVantoraApplication(argc, argv);
        SetMessagePresenter([](TMessageKind, const QString &, const QString &) { return int(mrNo); });
    }
}

// Quits the loop at the first paint of the editor.
class TFirstPaint : public QObject
{
public:
    explicit TFirstPaint(QEventLoop &loop) : m_loop(loop) {}
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !m_painted) {
            m_painted = true;
            // After the paint itself has run.
            QTimer::singleShot(0, &m_loop, [this] { m_loop.quit(); });
        }
        return QObject::eventFilter(watched, event);
    }
    bool Painted() const { return m_painted; }

private:
    QEventLoop &m_loop;
    bool m_painted = false;
};

void BM_StartToFirstPaint(benchmark::State &state)
{
    EnsureApplication();
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    QStringList files = benchcorpus::corpusFiles({QStringLiteral("php")});
    qint64 bytes = 0;
    if (files.isEmpty())
        files = {benchcorpus::writeTemp(benchcorpus::generatePhp(1 << 20), QStringLiteral("page.php"))};
    for (const QString &file : files)
        bytes += QFileInfo(file).size();

    for (auto _ : state) {
        QEventLoop loop;
        TFirstPaint watch(loop);
        auto form = std::make_unique<TMainForm>(ProgramFolder());
        auto module = std::make_unique<TEditorModule>();
        EditorModule = module.get();
        module->DataModuleCreate();
        TEditorForm *last = nullptr;
        for (const QString &file : files)
            last = form->LoadFile(file, false, 0);
        if (!last) {
            state.SkipWithError("the file did not open");
            break;
        }
        last->Editor->viewport()->installEventFilter(&watch);
        form->resize(1280, 800);
        form->show();
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
        if (!watch.Painted()) {
            state.SkipWithError("no paint within 10 s");
            break;
        }
        state.PauseTiming();
        for (TEditorForm *document : form->DocumentWindows())
            delete document->parentWidget();
        EditorModule = nullptr;
        module.reset();
        form.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * bytes);
    state.SetLabel(qgetenv("QT_QPA_PLATFORM").toStdString() + ", in process: no process start, libraries or X connection");
}
BENCHMARK(BM_StartToFirstPaint)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
