// The output, server log and file explorer windows, and the two commands that
// run the PHP interpreter on the active document: the syntax check, whose
// messages go to the output window, and the run in a terminal window.

#include "shell/CustomMainForm.h"

#include "editor/CustomVeEdit.h"
#include "platform/Paths.h"
#include "platform/SameFile.h"
#include "settings/Configuration.h"
#include "settings/MessageBoxes.h"
#include "shell/ActiveProject.h"
#include "shell/EditorForm.h"
#include "tools/FileExplorerForm.h"
#include "http/HttpModule.h"
#include "preview/BrowserFrame.h"
#include "tools/LogForm.h"
#include "shell/MdiTabControl.h"
#include "tools/OutputForm.h"
#include "text/VeEditStringList.h"
#include "http/ConsoleRun.h"
#include "http/SyntaxCheck.h"

#include <algorithm>
#include <QCoreApplication>
#include <QPointer>
#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QListWidget>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

namespace {

// A syntax check that has not ended by then is stopped.
constexpr int kSyntaxCheckTimeout = 60000;

// %1 receives the configured interpreter path, so the user sees what was tried.
const QString kNoInterpreter = QStringLiteral("No PHP interpreter is set, or the file it names does not exist:\n%1\n\n"
                                              "Choose the interpreter in Tools > Environment Options.");

// Without the interpreter, says so and opens the environment options where it
// is set.
bool InterpreterReady(QAction *environmentOptions)
{
    // Only an existing file passes; an empty path or a folder fails.
    if (QFileInfo(Environment.CgiPath).isFile())
        return true;
    Warning(kNoInterpreter.arg(Environment.CgiPath));
    // The environment options are opened for the user, but the caller still gets false and stops.
    environmentOptions->trigger();
    return false;
}

} // namespace

void TCustomMainForm::CreateOutputToolWindows()
{
    OutputForm = new TOutputForm(this);
    OutputForm->OnLocate = [this](const TMessageLocation &place) { GotoMessagePlace(place); };
    AddDockableForm(OutputForm, Qt::BottomDockWidgetArea);

    LogForm = new TLogForm(this);
    AddDockableForm(LogForm, Qt::BottomDockWidgetArea);
    // Both windows must be docked before they can share the bottom area as tabs.
    tabifyDockWidget(OutputForm, LogForm);

    FileExplorerForm = new TFileExplorerForm(this);
    FileExplorerForm->OnOpenFile = [this](const QString &file) { LoadFile(file, false, 0); };
    // Keeps open documents pointing at their files after the file explorer renames a file or
    // folder.
    FileExplorerForm->OnRenamed = [this](const QString &oldPath, const QString &newPath) {
        // Open documents follow their file (or the folder that holds it).
        for (TEditorForm *form : DocumentWindows()) {
            // Non-local and untitled documents have no path to follow.
            if (!form->IsLocalFile() || form->IsNewDocument())
                continue;
            const QString file = form->LocalFile();
            // For example, renaming "/w/site" to "/w/web" turns "/w/site/a.php" into
            // "/w/web/a.php"; the appended '/' keeps "/w/site2/a.php" unchanged.
            if (file == oldPath)
                form->SetLocalFile(newPath);
            else if (file.startsWith(oldPath + u'/'))
                form->SetLocalFile(newPath + file.mid(oldPath.size()));
        }
    };
    AddDockableForm(FileExplorerForm, Qt::LeftDockWidgetArea);

    // Until a stored layout says otherwise, the windows start hidden.
    OutputForm->hide();
    LogForm->hide();
    FileExplorerForm->hide();
}

void TCustomMainForm::ExecViewOutput()
{
    ShowToolWindow(OutputForm);
}

void TCustomMainForm::ShowServerMessage(const QString &message)
{
    // Each line of a multi-line server message becomes its own Output message.
    ShowOutputMessages(message.split(u'\n'));
}

void TCustomMainForm::ShowOutputMessages(const QStringList &lines)
{
    OutputForm->AppendMessages(lines);
    if (!m_kioskMode) {
        ShowToolWindow(OutputForm);
        return;
    }
    // The preview covers the window: its status bar says it, the Output
    // window shows all of it once the preview ends.
    if (BrowserFrame && BrowserFrame->isVisible() && !lines.isEmpty())
        BrowserFrame->ShowServerNote(lines.constFirst() +
                                     QStringLiteral(" (the Output window shows it when the preview closes)"));
    // m_kioskDockVisible is indexed in step with m_dockableForms; the size check skips the mark
    // when the two lists differ in length.
    const auto found = std::find(m_dockableForms.begin(), m_dockableForms.end(), OutputForm);
    const qsizetype at = found - m_dockableForms.begin();
    if (found != m_dockableForms.end() && at < m_kioskDockVisible.size())
        m_kioskDockVisible[at] = true;
}

void TCustomMainForm::TakeServerMessages(THttpModule &module)
{
    // The text is copied into a QString at once and delivered through a queued call on qApp, so
    // ShowServerMessage runs in the application's thread; the QPointer drops the message if the
    // main window is gone by then.
    module.OnLog = [form = QPointer<TCustomMainForm>(this)](const std::string &message) {
        QMetaObject::invokeMethod(
            qApp,
            [form, text = QString::fromUtf8(message.data(), qsizetype(message.size()))] {
                if (form)
                    form->ShowServerMessage(text);
            },
            Qt::QueuedConnection);
    };
}

void TCustomMainForm::ExecServerLogs()
{
    ShowToolWindow(LogForm);
    // The error log is loaded only while the list is empty, so reopening the window keeps what it
    // already shows.
    if (LogForm->LogListBox->count() == 0)
        LogForm->DoShowErrorLog();
}

void TCustomMainForm::ExecFileExplorer()
{
    ShowToolWindow(FileExplorerForm);
}

QString TCustomMainForm::CreateTemporaryFile()
{
    TEditorForm *form = GetActiveFrame();
    if (!form)
        return QString();
    // Returns an empty string when no document is active; callers catch std::exception, which the
    // save may throw.
    return form->SaveToTemporaryFile(GetDocumentPath(ActiveProject, Paths.ProjectPath));
}

bool TCustomMainForm::SyntaxCheckRunning() const
{
    return m_syntaxCheck && m_syntaxCheck->state() != QProcess::NotRunning;
}

void TCustomMainForm::ExecSyntaxCheck()
{
    TEditorForm *form = GetActiveFrame();
    if (!form || !InterpreterReady(acEnvironmentOptions))
        return;
    QString file;
    // The wait cursor covers writing the temporary copy and is restored both on failure and after
    // the start.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        file = CreateTemporaryFile();
    } catch (const std::exception &error) {
        QGuiApplication::restoreOverrideCursor();
        Error(QString::fromUtf8(error.what()));
        return;
    }
    // A check still running gives way to the new one; it goes once it has
    // ended, so that the window never waits for it.
    if (m_syntaxCheck) {
        QProcess *old = m_syntaxCheck;
        // Cutting the old process off from this window keeps its finished signal away from
        // SyntaxCheckFinished, which reads m_syntaxCheck and would take the new process.
        old->disconnect(this);
        if (old->state() == QProcess::NotRunning) {
            old->deleteLater();
        } else {
            connect(old, &QProcess::finished, old, &QObject::deleteLater);
            // A process that failed to start emits no finished signal, so it is deleted on that
            // error instead.
            connect(old, &QProcess::errorOccurred, old, [old](QProcess::ProcessError error) {
                if (error == QProcess::FailedToStart)
                    old->deleteLater();
            });
            old->kill();
        }
    }
    // The copy's path and the form it came from let GotoMessagePlace map messages about the copy
    // back to the document.
    m_checkedFile = file;
    m_checkedForm = form;
    auto *process = new QProcess(this);
    m_syntaxCheck = process;
    // Error output is merged with standard output, so readAll in SyntaxCheckFinished gets both.
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->setWorkingDirectory(QFileInfo(file).absolutePath());
    connect(process, &QProcess::finished, this, [this] { SyntaxCheckFinished(); });
    // Only a failed start is handled here; other errors end in finished and are reported by
    // SyntaxCheckFinished.
    connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        OutputForm->DisplayMessages(
            {QStringLiteral("Error: %1 could not be started: %2").arg(process->program(), process->errorString())});
        process->deleteLater();
    });
    // With the process as context, the timer is dropped if the process is deleted first; a kill
    // ends in finished with CrashExit, so a timeout is reported as an abnormal end.
    QTimer::singleShot(kSyntaxCheckTimeout, process, [process] {
        if (process->state() != QProcess::NotRunning)
            process->kill();
    });
    // Clears the previous check's messages before the new one starts.
    OutputForm->DisplayMessages({});
    // The first element is the program and the rest are its arguments.
    const QStringList arguments = SyntaxCheckArguments(Environment.CgiPath, file);
    process->start(arguments.first(), arguments.mid(1));
    QGuiApplication::restoreOverrideCursor();
    ExecViewOutput();
}

void TCustomMainForm::SyntaxCheckFinished()
{
    QProcess *process = m_syntaxCheck;
    if (!process)
        return;
    QStringList lines = OutputMessageLines(process->readAll());
    // The window is never left blank: a crash, the timeout kill included, adds an error line, and
    // a normal exit without output reports its exit code.
    if (process->exitStatus() == QProcess::CrashExit)
        lines.append(QStringLiteral("Error: the interpreter ended abnormally (%1)").arg(process->errorString()));
    else if (lines.isEmpty())
        lines.append(QStringLiteral("The interpreter gave no output (exit code %1)").arg(process->exitCode()));
    OutputForm->DisplayMessages(lines);
    process->deleteLater();
    ExecViewOutput();
}

void TCustomMainForm::GotoMessagePlace(const TMessageLocation &place)
{
    // A message's file is matched first against the checked copy, then against an open window, and
    // finally opened from disk if it exists.
    TEditorForm *target = nullptr;
    // The checked copy of a document's unsaved text stands for the document.
    if (m_checkedForm && SameDocumentFile(place.File, m_checkedFile))
        target = m_checkedForm;
    if (!target)
        target = LocalFileWindow(place.File);
    if (!target && QFileInfo(place.File).isFile())
        target = LoadFile(place.File, false, 0);
    if (!target)
        return;
    TMdiTabControl::ActivateForm(target);
    const int count = std::max(1, target->Editor->Lines()->GetCount());
    target->GotoLine(BufferCoord(1, std::clamp(place.Line, 1, count)));
    target->Editor->setFocus();
}

void TCustomMainForm::ExecRunConsole()
{
    TEditorForm *form = GetActiveFrame();
    if (!form || !InterpreterReady(acEnvironmentOptions))
        return;
    // The terminal comes from the "Terminal" key of the "Environment" section; without
    // Configuration the setting is empty.
    const QString setting =
        Configuration ? Configuration->Read(QStringLiteral("Environment"), QStringLiteral("Terminal"), QString())
                      : QString();
    // ChooseTerminal checks candidates with findExecutable, which searches the PATH.
    const QString terminal =
        ChooseTerminal(setting, [](const QString &name) { return QStandardPaths::findExecutable(name); });
    if (terminal.isEmpty()) {
        Error(QStringLiteral("No terminal program was found. Install xterm, or name a terminal program in the "
                             "settings (section \"Environment\", key \"Terminal\")."));
        return;
    }
    QString file;
    try {
        file = CreateTemporaryFile();
    } catch (const std::exception &error) {
        Error(QString::fromUtf8(error.what()));
        return;
    }
    const QStringList arguments = ConsoleRunArguments(terminal, Environment.CgiPath, file);
    const QString folder = QFileInfo(file).absolutePath();
    // OnStartDetached, when set, replaces QProcess::startDetached; either way the terminal runs
    // detached in the copy's folder, so the window does not wait for it.
    const bool started = OnStartDetached ? OnStartDetached(arguments, folder)
                                         : QProcess::startDetached(arguments.first(), arguments.mid(1), folder);
    if (!started)
        Error(QStringLiteral("%1 could not be started.").arg(terminal));
}
