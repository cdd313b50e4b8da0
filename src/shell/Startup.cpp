#include "shell/Startup.h"

#include "controls/ThemeIconCache.h"
#include "editor/CustomVeEdit.h"
#include "highlight/VePHPSyn.h"
#include "http/HttpModule.h"
#include "http/PreviewUrl.h"
#include "http/ServerLog.h"
#include "http/ServerStrings.h"
#include "platform/CrashLog.h"
#include "platform/OwnedFile.h"
#include "platform/Paths.h"
#include "platform/SingleInstance.h"
#include "platform/UserFolder.h"
#include "projects/ProjectExplorerForm.h"
#include "settings/Configuration.h"
#include "shell/ActiveProject.h"
#include "shell/CommandLine.h"
#include "shell/EditorForm.h"
#include "shell/EditorModule.h"
#include "shell/ExceptionForm.h"
#include "shell/KeptTexts.h"
#include "shell/MainForm.h"
#include "controls/MessageDialogs.h"
#include "shell/UnfinishedSaves.h"
#include "shell/VantoraApplication.h"
#include "tools/FileExplorerForm.h"
#include "tools/OutputForm.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTextStream>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include <cstdlib>
#include <memory>
#include <utility>

namespace {

// How long the files named on the command line may keep the main window
// from showing.
constexpr qint64 kLoadBeforeShowing = 100;

// The main window while the program runs: when the program ends other than
// through its own window (the toolkit ends it when the display connection
// breaks), its unsaved documents are kept aside.
TCustomMainForm *g_keepOnExit = nullptr;
// This first instance while the program runs: it takes no hand-over once the
// program is ending (a later start waits for the end instead).
TSingleInstance *g_instance = nullptr;

void KeepOnExit()
{
    if (TCustomMainForm *form = std::exchange(g_keepOnExit, nullptr)) {
        if (g_instance)
            g_instance->EndServing();
        KeepUnsavedTexts(form->DocumentWindows());
    }
}

// The masks of the PHP highlighter's file filter ("PHP Files (...)|masks").
QString PhpFilter()
{
    if (!EditorModule || !EditorModule->PHP)
        return QString::fromLatin1(kDefaultPhpFilter);
    const QString filter = EditorModule->PHP->GetDefaultFilter();
    return filter.mid(filter.lastIndexOf(QLatin1Char('|')) + 1);
}

// The built-in server's module and its settings; its server is started
// (for a project previewed through it) once the main window is up.
std::unique_ptr<THttpModule> CreateHttpModule()
{
    // Without an interpreter of its own the program takes the one the system
    // has installed on its search path.
    if (!QFileInfo(Environment.CgiPath).isFile()) {
        const QString installed = QStandardPaths::findExecutable(QStringLiteral("php-cgi"));
        if (!installed.isEmpty())
            Environment.CgiPath = installed;
    }
    auto module = std::make_unique<THttpModule>(Paths.DataPath);
    module->DataModuleCreate(*SettingsIni, ProgramFolder());
    // Each request and what went wrong with it (the interpreter's error
    // output included) are kept where the server log window finds them.
    module->SetLogFiles(BuiltInServerLogPath(true), BuiltInServerLogPath(false));
    module->SettingsSource = [] {
        return TServerSettings{GetDocumentPath(ActiveProject, Paths.ProjectPath),
                               THttpModule::ReadIndexFiles(*SettingsIni), Environment.CgiPath, PhpFilter(),
                               LocalUrlHost(ActiveProject.LocalURL)};
    };
    ActiveProject = ReadActiveProjectSettings(*SettingsIni, *ProjectsIni, Paths.ProjectPath);
    return module;
}

// Waits until the window system shows a window just shown (or a second has
// passed), without waiting for the event loop: the toolkit paints the window
// as it is shown.
void WaitUntilShown(QWidget &form)
{
    QElapsedTimer clock;
    clock.start();
    const QWindow *window = form.windowHandle();
    while (window && !window->isExposed() && clock.elapsed() < 1000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::ExcludeUserInputEvents, 50);
}

} // namespace

int RunProgram(int &argc, char **argv)
{
    // The toolkit takes the first thread that asks for its thread data as its
    // main thread. The reads below open files through the toolkit on threads of
    // their own, before the application object exists: this thread asks first,
    // so that it stays the main one (a reader taken for it leaves every modal
    // dialog deaf to keys and clicks).
    QThread::currentThread();

    // The files named on the command line, apart from the toolkit's options.
    TCommandLine commandLine = SplitCommandLine(argc, argv);
    const QStringList arguments = commandLine.Files;

    // Large files named on the command line are read from the start, while
    // the toolkit and the window come up; a start that hands its files over
    // to a running copy drops them again.
    for (const QString &file : arguments)
        TEditorForm::PreRead(file);

    int toolkitArgc = int(commandLine.Toolkit.size()) - 1;
    TVantoraApplication app(toolkitArgc, commandLine.Toolkit.data());
    AddUnknownOptions(commandLine, toolkitArgc, commandLine.Toolkit.data());
    QCoreApplication::setApplicationName(QStringLiteral("Vantora"));
    QCoreApplication::setOrganizationName(QStringLiteral("Tallowmere"));
    // The main window's caption already names the program ("Vantora 2010"); a
    // display name would be appended to every window title a second time.
    if (commandLine.Version) {
        TEditorForm::DropPreReads();
        QTextStream(stdout) << "Vantora " << QStringLiteral(VANTORA_VERSION) << '\n';
        return 0;
    }

    // A later start hands its files over and ends; what it cannot open is
    // said on its terminal and in the running window's Output.
    QStringList notOpened;
    for (const QString &line : commandLine.NotOpenable)
        notOpened.append(QStringLiteral("Not opened: ") + line);
    TSingleInstance instance;
    const TSingleInstance::TStartResult start = instance.Start(arguments, QDir::currentPath(), notOpened);
    if (start == TSingleInstance::srHandedOver) {
        TEditorForm::DropPreReads();
        for (const QString &line : notOpened)
            QTextStream(stderr) << line << '\n';
        return 0;
    }
    // An instance that was ending is still there: nothing runs beside it.
    if (start == TSingleInstance::srStillEnding) {
        TEditorForm::DropPreReads();
        return 1;
    }

    StartReadingThemeIcons();
    InitializeHandler();
    InstallMessageDialogs();
    const QString crashLog = UserFolderPath() + QString::fromUtf16(kCrashLogFileName);
    InstallCrashHandlers(crashLog, ApplicationTitle());

    auto mainForm = std::make_unique<TMainForm>(ProgramFolder());
    if (mainForm->TerminateRequested()) {
        TEditorForm::DropPreReads();
        return 1;
    }
    auto editorModule = std::make_unique<TEditorModule>();
    EditorModule = editorModule.get();
    editorModule->OnFiltersChanged = [form = mainForm.get()](const QString &filters) {
        form->SetFileFilters(filters);
        form->FileExplorerForm->SetFilterText(filters);
        form->ProjectExplorer->SetFilterText(filters);
    };
    // A code library that cannot be read is said in the output window; start-up goes on.
    editorModule->OnWarning = [form = mainForm.get()](const QString &message) {
        form->OutputForm->DisplayMessages({message});
        form->ExecViewOutput();
    };
    editorModule->DataModuleCreate();
    std::unique_ptr<THttpModule> httpModule = CreateHttpModule();
    HttpModule = httpModule.get();
    mainForm->TakeServerMessages(*httpModule);

    instance.OnFilesReceived = [form = mainForm.get()](const QStringList &files) { form->HandOverFiles(files); };
    // A request to end the program ends a full-window preview first (closing
    // the window there would only end the preview).
    app.OnTerminateRequest = [form = mainForm.get()] {
        form->EndFullWindowView();
        form->close();
    };
    app.OnQueryEndSession = [form = mainForm.get()] { return form->QueryCloseDocuments(); };
    // Without its terminal or its display nobody may be there to answer a
    // question: the unsaved text is kept for the next start, unasked.
    g_keepOnExit = mainForm.get();
    g_instance = &instance;
    static const bool keepRegistered = std::atexit(KeepOnExit) == 0;
    Q_UNUSED(keepRegistered);
    app.OnHangUp = [] {
        KeepOnExit();
        QCoreApplication::exit(0);
    };

    // The files named on the command line are in their windows when the main
    // window first paints, so that it paints once: small ones were read while
    // it was built, large ones go on loading in the background. After a
    // while, the window shows first and the rest of a long list loads behind
    // it.
    QElapsedTimer loading;
    loading.start();
    qsizetype next = 0;
    const auto loadNext = [&] {
        const QString &argument = arguments[next++];
        const QString why = WhyNotOpened(argument);
        if (why.isEmpty())
            mainForm->LoadFile(argument, false, 0);
        else
            commandLine.NotOpenable.append(QStringLiteral("%1: %2").arg(argument, why));
    };
    while (next < arguments.size() && loading.elapsed() < kLoadBeforeShowing)
        loadNext();
    mainForm->showMaximized();
    WaitUntilShown(*mainForm);
    while (next < arguments.size())
        loadNext();
    // The built-in server of the active project starts once the window is up.
    httpModule->ActivateServer(ActiveProject.Mode == hsmInternal);
    // A read that no window took (the file was refused) holds memory for nothing.
    TEditorForm::DropPreReads();

    // What the command line named but cannot be opened is said where it does
    // not stand in the way: the output window and the terminal.
    if (!commandLine.NotOpenable.isEmpty()) {
        QStringList lines;
        for (const QString &line : commandLine.NotOpenable)
            lines.append(QStringLiteral("Not opened: ") + line);
        mainForm->OutputForm->DisplayMessages(lines);
        mainForm->ExecViewOutput();
        QTextStream(stderr) << lines.join(u'\n') << '\n';
    }

    OfferCrashLog(crashLog);
    // The copies of unsaved texts that a preview ran, left by a start that
    // was stopped before it could remove them (killed, its display gone).
    RemoveLeftOwnedFiles();
    // A window open on a file that got its old text back offers to read it.
    if (OfferUnfinishedSaves() > 0)
        mainForm->ApplicationActivate();
    OfferKeptTexts(*mainForm);

    const QString screenshot = qEnvironmentVariable("VANTORA_SCREENSHOT");
    if (!screenshot.isEmpty())
        QTimer::singleShot(1000, mainForm.get(), [form = mainForm.get(), screenshot] {
            form->grab().save(screenshot);
            QCoreApplication::quit();
        });

    // A request to end the program that came during the questions above is
    // carried out now, as at any other time.
    const int result = app.RunMainLoop();
    g_keepOnExit = nullptr;
    g_instance = nullptr;
    instance.EndServing();
    app.OnHangUp = nullptr;
    // Newest first: the document windows, the HTTP module, the editor data
    // module, then the main window.
    app.OnTerminateRequest = nullptr;
    app.OnQueryEndSession = nullptr;
    instance.OnFilesReceived = nullptr;
    mainForm->hide();
    mainForm->CloseDocumentWindows();
    TEditorForm::DropPreReads();
    HttpModule = nullptr;
    httpModule.reset(); // stops the server
    EditorModule = nullptr;
    editorModule.reset();
    mainForm.reset();
    RemoveCrashHandlers();
    UnInitializeHandler();
    return result;
}
