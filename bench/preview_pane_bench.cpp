// The internal preview of a small PHP page, from the command until the
// preview pane has finished loading it (source view filled), against the
// built-in server and the real php-cgi: the first preview (the browser engine
// starts) and later ones, each after the pane was closed, for a saved
// document and for one with unsaved edits (previewed through its temporary
// copy). For scale, one bare run of php-cgi on the same page.
//
// Offscreen platform unless QT_QPA_PLATFORM says otherwise; as root the
// browser engine's sandbox is switched off for this program only.

#include "settings/MessageBoxes.h"
#include "shell/ActiveProject.h"
#include "preview/BrowserFrame.h"
#include "shell/EditorForm.h"
#include "shell/EditorModule.h"
#include "shell/MainForm.h"
#include "shell/Startup.h"
#include "shell/VantoraApplication.h"
#include "http/HttpModule.h"
#include "http/ServerStrings.h"

#include "editor/CustomVeEdit.h"
#include "TestPaths.h"

#include <benchmark/benchmark.h>

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <memory>
#include <unistd.h>

namespace {

const QString kPhpCgi = QStringLiteral("/usr/bin/php-cgi");

const char kPage[] = "<?php $name = htmlspecialchars($_GET['name'] ?? 'world'); ?>\n"
                     "<!DOCTYPE html>\n<html><head><title>Hello</title></head>"
                     "<body><p>Hello, <?= $name ?>!</p></body></html>\n";

void EnsureApplication()
{
    static int argc = 1;
    static char name[] = "preview_pane_bench";
    static char *argv[] = {name, nullptr};
    if (QCoreApplication::instance())
        return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Before the application object: no sandbox as root, software drawing.
    // The engine's graphics context is left to the first preview, as in the
    // program.
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    new TVantoraApplication(argc, argv);
    SetMessagePresenter([](TMessageKind, const QString &, const QString &) { return int(mrNo); });
    TEditorForm::SetSaveQuestion([](const QString &, const QString &) { return int(mrNo); });
}

// A main window with the server running on a folder holding one small page.
class TPreviewRig
{
public:
    TPreviewRig()
    {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
        m_site = QDir(m_files.path()).filePath(QStringLiteral("site"));
        QDir().mkpath(m_site);
        QFile page(QDir(m_site).filePath(QStringLiteral("small.php")));
        if (page.open(QIODevice::WriteOnly))
            page.write(kPage);
        page.close();

        m_http = std::make_unique<THttpModule>(SourcePath(QStringLiteral("data")));
        m_http->OnLog = [](const std::string &) {};
        m_http->SettingsSource = [this] {
            return TServerSettings{m_site, QString::fromLatin1(kDefaultIndexFiles), kPhpCgi,
                                   QString::fromLatin1(kDefaultPhpFilter), QStringLiteral("127.0.0.1")};
        };
        m_http->SetDefaultPort(19800);
        m_http->ActivateServer(true);
        HttpModule = m_http.get();

        m_form = std::make_unique<TMainForm>(ProgramFolder());
        m_module = std::make_unique<TEditorModule>();
        EditorModule = m_module.get();
        m_module->DataModuleCreate();
        ActiveProject = TActiveProject();
        ActiveProject.Mode = hsmInternal;
        ActiveProject.LocalPath = m_site;
        ActiveProject.LocalURL = QStringLiteral("http://127.0.0.1");
        m_form->resize(1000, 700);
        m_form->show();
        m_document = m_form->LoadFile(QDir(m_site).filePath(QStringLiteral("small.php")));
        if (m_document)
            m_document->RequestParameters = {QStringLiteral("name=bench")};
    }

    ~TPreviewRig()
    {
        for (TEditorForm *form : m_form->DocumentWindows())
            delete form->parentWidget();
        m_form.reset();
        EditorModule = nullptr;
        m_module.reset();
        HttpModule = nullptr;
        m_http.reset();
    }

    bool Ready() const { return m_http->Active() && m_document; }
    bool Started() const { return m_form->BrowserFrame != nullptr; }
    TEditorForm *Document() const { return m_document; }
    QString Site() const { return m_site; }

    // Runs the command; the milliseconds until the pane has loaded the page, or -1.
    double Preview()
    {
        QEventLoop loop;
        int loaded = 0;
        QElapsedTimer clock;
        clock.start();
        // The pane exists from the first preview on; the hook is set as soon as it does.
        if (m_form->BrowserFrame)
            Hook(loop, loaded);
        m_form->acInternalPreview->trigger();
        if (!m_form->BrowserFrame)
            return -1;
        Hook(loop, loaded);
        QTimer::singleShot(30000, &loop, &QEventLoop::quit);
        if (!loaded)
            loop.exec();
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        m_form->BrowserFrame->OnLoadFinished = nullptr;
        return loaded == 1 ? ms : -1;
    }

    // Closes the pane and waits until its blank page has loaded.
    void ClosePreview()
    {
        if (!m_form->BrowserFrame)
            return;
        QEventLoop loop;
        int loaded = 0;
        Hook(loop, loaded);
        m_form->BrowserFrame->CloseButton()->click();
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        if (!loaded)
            loop.exec();
        m_form->BrowserFrame->OnLoadFinished = nullptr;
    }

private:
    void Hook(QEventLoop &loop, int &loaded)
    {
        m_form->BrowserFrame->OnLoadFinished = [&loop, &loaded](bool ok) {
            loaded = ok ? 1 : -1;
            loop.quit();
        };
    }

    QTemporaryDir m_config;
    QTemporaryDir m_files;
    QString m_site;
    std::unique_ptr<THttpModule> m_http;
    std::unique_ptr<TMainForm> m_form;
    std::unique_ptr<TEditorModule> m_module;
    TEditorForm *m_document = nullptr;
};

// Made by the first benchmark, ended before main returns (while Qt still runs).
std::unique_ptr<TPreviewRig> g_rig;

TPreviewRig &Rig()
{
    EnsureApplication();
    if (!g_rig)
        g_rig = std::make_unique<TPreviewRig>();
    return *g_rig;
}

void Report(benchmark::State &state, const std::vector<double> &times)
{
    if (times.empty())
        return;
    std::vector<double> sorted = times;
    std::sort(sorted.begin(), sorted.end());
    state.counters["median_ms"] = sorted[sorted.size() / 2];
    state.counters["max_ms"] = sorted.back();
    state.counters["over_300ms"] =
        double(std::count_if(sorted.begin(), sorted.end(), [](double t) { return t > 300; }));
}

// The first preview of the program's run: the browser engine starts.
void BM_FirstPreview(benchmark::State &state)
{
    TPreviewRig &rig = Rig();
    if (!rig.Ready()) {
        state.SkipWithError("the server or the document is missing");
        return;
    }
    std::vector<double> times;
    for (auto _ : state) {
        const double ms = rig.Preview();
        if (ms < 0) {
            state.SkipWithError("the preview did not load");
            break;
        }
        times.push_back(ms);
        state.SetIterationTime(ms / 1000);
        state.PauseTiming();
        rig.ClosePreview();
        state.ResumeTiming();
    }
    Report(state, times);
}
BENCHMARK(BM_FirstPreview)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Later previews; Arg 1: the document has unsaved edits each time.
void BM_LaterPreview(benchmark::State &state)
{
    TPreviewRig &rig = Rig();
    if (!rig.Ready()) {
        state.SkipWithError("the server or the document is missing");
        return;
    }
    const bool edited = state.range(0) == 1;
    // Run alone, the first preview of the program comes first, untimed.
    if (!rig.Started()) {
        if (rig.Preview() < 0) {
            state.SkipWithError("the preview did not load");
            return;
        }
        rig.ClosePreview();
    }
    std::vector<double> times;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (edited) {
            TVeEdit *editor = rig.Document()->Editor;
            editor->SelectAll();
            editor->SetSelText(QString::fromLatin1(kPage) + QStringLiteral("<!-- %1 -->\n").arg(++round));
        }
        state.ResumeTiming();
        const double ms = rig.Preview();
        if (ms < 0) {
            state.SkipWithError("the preview did not load");
            break;
        }
        times.push_back(ms);
        state.SetIterationTime(ms / 1000);
        state.PauseTiming();
        rig.ClosePreview();
        state.ResumeTiming();
    }
    Report(state, times);
}
BENCHMARK(BM_LaterPreview)->Arg(0)->Arg(1)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

// One bare run of the interpreter on the same page, as the server starts it.
void BM_BarePhpCgiRun(benchmark::State &state)
{
    TPreviewRig &rig = Rig();
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("GATEWAY_INTERFACE"), QStringLiteral("CGI/1.1"));
    environment.insert(QStringLiteral("REDIRECT_STATUS"), QStringLiteral("200"));
    environment.insert(QStringLiteral("REQUEST_METHOD"), QStringLiteral("GET"));
    environment.insert(QStringLiteral("QUERY_STRING"), QStringLiteral("name=bench"));
    environment.insert(QStringLiteral("SCRIPT_FILENAME"), QDir(rig.Site()).filePath(QStringLiteral("small.php")));
    environment.insert(QStringLiteral("SCRIPT_NAME"), QStringLiteral("/small.php"));
    environment.insert(QStringLiteral("SERVER_PROTOCOL"), QStringLiteral("HTTP/1.1"));
    std::vector<double> times;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        QProcess php;
        php.setProcessEnvironment(environment);
        php.start(kPhpCgi, {});
        if (!php.waitForFinished(30000) || !php.readAllStandardOutput().contains("Hello, bench!")) {
            state.SkipWithError("php-cgi did not answer");
            break;
        }
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        times.push_back(ms);
        state.SetIterationTime(ms / 1000);
    }
    Report(state, times);
}
BENCHMARK(BM_BarePhpCgiRun)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    g_rig.reset();
    benchmark::Shutdown();
    return 0;
}
