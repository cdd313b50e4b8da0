// The main window's frame: its parts, set-up and end, the opening of files,
// hand-over and drops, closing, the full-screen and full-window modes, the
// dock layout and the status bar. Actions and menus: MainFormActions.cpp;
// their handlers: MainFormCommands.cpp.

#include "shell/CustomMainForm.h"

#include "controls/WaitCursor.h"
#include "editor/CustomVeEdit.h"
#include "ftp/FtpTransfer.h"
#include "ftp/FtpError.h"
#include "ftpui/FtpBrowserFrame.h"
#include "ftpui/FtpExplorerForm.h"
#include "ftpui/TransferProgressForm.h"
#include "platform/ExistingFile.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/SameFile.h"
#include "platform/UserFolder.h"
#include "print/PrintPreviewForm.h"
#include "print/PrintSettings.h"
#include "print/VeEditPrint.h"
#include "projects/ProjectExplorerForm.h"
#include "settings/Configuration.h"
#include "settings/EditorConfiguration.h"
#include "settings/MessageBoxes.h"
#include "shell/CommandLine.h"
#include "shell/DockableForm.h"
#include "shell/EditorForm.h"
#include "shell/LongWork.h"
#include "shell/MdiTabControl.h"
#include "shell/StatusBar.h"
#include "text/VeTextFile.h"
#include "workspace/AccountManager.h"
#include "workspace/ProjectManager.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDataStream>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPointer>
#include <QSaveFile>
#include <QScopeGuard>
#include <QScreen>
#include <QStatusTipEvent>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <functional>
#include <utility>

#include <unistd.h>

namespace {

const QString kDockingFileName = QStringLiteral("docking.dat");
// Marks a stored dock layout as ours, with the version of its layout data.
constexpr int kDockLayoutVersion = 1;

const QString kStartLayoutName = QStringLiteral("StartDockLayout");

// The stored dock layout while the main window finds its size. The window
// manager shows the window at a plain size first and maximizes it a moment
// later: fitted into the smaller window, the docks shrink, and the growth then
// goes to the documents. So the stored layout is fitted anew after each
// change of size, until the window fills the screen or the docks are changed,
// by the user or by the program.
class TStartLayout : public QObject
{
public:
    TStartLayout(QMainWindow *window, QByteArray state, const std::vector<TDockableForm *> &forms)
        : QObject(window), m_window(window), m_state(std::move(state))
    {
        setObjectName(kStartLayoutName);
        window->installEventFilter(this);
        for (TDockableForm *form : forms) {
            connect(form, &QDockWidget::topLevelChanged, this, [this] { Changed(); });
            connect(form, &QDockWidget::dockLocationChanged, this, [this] { Changed(); });
            connect(form->toggleViewAction(), &QAction::toggled, this, [this](bool shown) {
                if (!shown)
                    Changed();
            });
        }
    }

    // Leaves the docks as they are from now on.
    static void End(QWidget *window)
    {
        if (auto *layout = window ? window->findChild<TStartLayout *>(kStartLayoutName, Qt::FindDirectChildrenOnly)
                                  : nullptr)
            layout->Finish();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_window || m_finished)
            return false;
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Resize:
            // After the window's own layout has taken the new size.
            if (!m_queued) {
                m_queued = true;
                QMetaObject::invokeMethod(this, [this] { Apply(); }, Qt::QueuedConnection);
            }
            break;
        case QEvent::MouseButtonPress:
            // A separator between the docks is dragged.
            Finish();
            break;
        default:
            break;
        }
        return false;
    }

private:
    void Apply()
    {
        m_queued = false;
        if (m_finished || !m_window->isVisible())
            return;
        m_applying = true;
        m_window->restoreState(m_state, kDockLayoutVersion);
        m_applying = false;
        const QScreen *screen = m_window->screen();
        if ((m_window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) && screen &&
            m_window->frameGeometry().size() == screen->availableGeometry().size())
            Finish();
    }

    void Changed()
    {
        if (!m_applying)
            Finish();
    }

    void Finish()
    {
        if (m_finished)
            return;
        m_finished = true;
        m_window->removeEventFilter(this);
        deleteLater();
    }

    QMainWindow *m_window;
    QByteArray m_state;
    bool m_queued = false;
    bool m_applying = false;
    bool m_finished = false;
};

// Makes a window a tab beside one of the windows of its edge, one that shows
// where there is one.
void TabifyOnItsEdge(QMainWindow *window, const std::vector<TDockableForm *> &forms, TDockableForm *form)
{
    const Qt::DockWidgetArea area = window->dockWidgetArea(form);
    TDockableForm *beside = nullptr;
    for (TDockableForm *other : forms)
        if (other != form && window->dockWidgetArea(other) == area && !other->isFloating() &&
            (!beside || (beside->isHidden() && !other->isHidden())))
            beside = other;
    if (beside)
        window->tabifyDockWidget(beside, form);
}

QFont VerdanaFont()
{
    QFont font(QStringLiteral("Verdana"));
    font.setPointSize(8);
    return font;
}

} // namespace

TCustomMainForm::TCustomMainForm(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MainForm"));
    m_codePrint = std::make_unique<TVeEditPrint>();
    setWindowTitle(QString::fromUtf16(kApplicationTitle));
    setFont(VerdanaFont());
    setDockOptions(QMainWindow::AllowTabbedDocks | QMainWindow::AnimatedDocks);

    auto *client = new QWidget(this);
    auto *layout = new QVBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_mdiArea = new QMdiArea(client);
    m_mdiArea->setViewMode(QMdiArea::SubWindowView);
    m_mdiArea->setActivationOrder(QMdiArea::CreationOrder);

    TopPanel = new QWidget(client);
    TopPanel->setObjectName(QStringLiteral("TopPanel"));
    TopPanel->setFixedHeight(25);
    auto *topLayout = new QVBoxLayout(TopPanel);
    topLayout->setContentsMargins(0, 2, 0, 0);
    topLayout->setSpacing(0);
    m_fileTabs = new TMdiTabControl(m_mdiArea, TopPanel);
    m_fileTabs->setObjectName(QStringLiteral("FileTabs"));
    topLayout->addWidget(m_fileTabs);

    layout->addWidget(TopPanel);
    layout->addWidget(m_mdiArea, 1);
    setCentralWidget(client);

    StatusBar = new TMainStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->OnClick = [this](int x) { StatusBarClick(x); };
    setStatusBar(StatusBar);

    m_backupTimer = new QTimer(this);
    m_backupTimer->setObjectName(QStringLiteral("BackupTimer"));
    connect(m_backupTimer, &QTimer::timeout, this, [this] { DoScheduledBackup(); });
    m_handOverTimer = new QTimer(this);
    m_handOverTimer->setSingleShot(true);
    m_handOverTimer->setInterval(100);
    connect(m_handOverTimer, &QTimer::timeout, this, [this] { OpenHandedOverFiles(); });

    CreateActions();
    // While a preview covers the window every action that would change,
    // close or open a document under it is off, whichever way it comes
    // (menu, shortcut, tool bar, pop-up); a disabled group keeps its actions
    // off whatever their own state says, and gives that state back after.
    m_documentActionGate = new QActionGroup(this);
    m_documentActionGate->setExclusionPolicy(QActionGroup::ExclusionPolicy::None);
    for (QAction *action : m_actionList)
        if (!FullWindowAction(action))
            m_documentActionGate->addAction(action);
    CreatePopupMenus();
    CreateMenus();
    CreateToolBar();
    m_fileTabs->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_fileTabs, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        // The pop-up acts on the document whose tab was clicked: it becomes the active one.
        if (const int index = m_fileTabs->tabAt(at); index >= 0)
            m_fileTabs->setCurrentIndex(index);
        TabPopup->popup(m_fileTabs->mapToGlobal(at));
    });

    connect(m_mdiArea, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow *window) {
        if (window)
            if (auto *form = dynamic_cast<TEditorForm *>(window->widget()))
                form->FormActivate();
        DropDocumentMessage();
        UpdateMainCaption();
    });
    connect(this, &QWidget::windowTitleChanged, this, [this] { UpdateMainCaption(); });
    OpenLongStepDoor(true);
}

TCustomMainForm::~TCustomMainForm()
{
    OpenLongStepDoor(false);
    // A print preview still shown goes before the window's actions and
    // settings it would restore on its end: nothing is restored now.
    if (TPrintPreviewForm *preview = TPrintPreviewForm::Current(); preview && isAncestorOf(preview)) {
        disconnect(preview, nullptr, this, nullptr);
        delete preview;
    }
    // The document windows go first; they use the settings.
    const QList<QMdiSubWindow *> windows = m_mdiArea->subWindowList();
    for (QMdiSubWindow *window : windows)
        delete window;
    if (!m_formCreated)
        return;
    delete Configuration;
    Configuration = nullptr;
    delete EditorConfiguration;
    EditorConfiguration = nullptr;
    delete AccountManager;
    AccountManager = nullptr;
    delete ProjectManager;
    ProjectManager = nullptr;
}

void TCustomMainForm::FormCreate(const QString &programFolder)
{
    m_untitledCount = 0;
    acFormatWin->setData(int(ffCRLF));
    acFormatUnix->setData(int(ffLF));
    acFormatMac->setData(int(ffCR));
    acEncodeUtf8->setData(int(seUTF8));
    acEncodeUtf16le->setData(int(seUTF16LE));
    acEncodeUtf16be->setData(int(seUTF16BE));
    acEncodeAnsi->setData(int(seAnsi));
    UpdateUserInterface(dcReset);

    const TFolderCheck folders = VerifyAppDirectories(programFolder);
    if (folders == TFolderCheck::fcUserFolderFailed)
        std::exit(EXIT_FAILURE);
    m_terminateRequested = folders == TFolderCheck::fcInstallationCorrupted;
    LoadActionImages();
    setAcceptDrops(true);

    m_formCreated = true;
    EditorConfiguration =
        new TEditorConfiguration(Paths.UserPath + QString::fromUtf16(kSettingsFileName), [](const QString &face) {
            return QFontDatabase::families().contains(face, Qt::CaseInsensitive);
        });
    Configuration = new TConfiguration(Paths.UserPath, programFolder);
    AccountManager = new TAccountManager(Paths.UserPath + QStringLiteral("accounts.dat"));
    ProjectManager = new TProjectManager(Paths.UserPath + QStringLiteral("projects.dat"));
    CreateProjectTools();

    acWordWrap->setChecked(EditorConfiguration->GetStates(TEditorState::eoWordWrap));
    LoadKeyMapping();
    LoadPrintOptions(*SettingsIni, CodePrint());
    CreateOutputToolWindows();
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            ApplicationActivate();
    });
    LoadScreenLayout();
    setWindowState(windowState() | Qt::WindowMaximized);
}

TFolderCheck TCustomMainForm::VerifyAppDirectories(const QString &programFolder)
{
    Paths.DataPath = programFolder + QStringLiteral("data/");
    Paths.ProjectPath = programFolder + QStringLiteral("project/");
    Paths.TemplatePath = programFolder + QStringLiteral("template/");

    int error = 0;
    const QString userPath = CreateUserFolder(&error);
    if (userPath.isEmpty()) {
        Error(QString::fromUtf16(sUnableToContinue).arg(99));
        return TFolderCheck::fcUserFolderFailed;
    }
    Paths.UserPath = userPath;

    if (!QFileInfo(Paths.DataPath).isDir() || !QFileInfo(Paths.TemplatePath).isDir()) {
        Error(QString::fromUtf16(sInstallationCorrupted));
        return TFolderCheck::fcInstallationCorrupted;
    }
    return TFolderCheck::fcOk;
}

void TCustomMainForm::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        // Documents opened before the window first showed (named on the
        // command line) have not named themselves in the caption yet.
        UpdateMainCaption();
        FormShow();
    }
}

void TCustomMainForm::FormShow()
{
    UpdateBackupTimer();
}

void TCustomMainForm::UpdateBackupTimer()
{
    if (!SettingsIni)
        return;
    const bool automaticSave = SettingsIni->ReadBool(QStringLiteral("Backup"), QStringLiteral("AutomaticSave"), false);
    const int minutes = SettingsIni->ReadInteger(QStringLiteral("Backup"), QStringLiteral("SaveInterval"), 0);
    const int interval = std::max(0, minutes) * 60000;
    // An interval of 0 never fires. A timer already running on the same
    // interval keeps its time: an Apply that changed nothing here does not
    // put the next save off.
    if (!automaticSave || interval == 0) {
        m_backupTimer->stop();
    } else if (!m_backupTimer->isActive() || m_backupTimer->interval() != interval) {
        m_backupTimer->setInterval(interval);
        m_backupTimer->start();
    }
}

// ---- documents

void TCustomMainForm::UpdateMainCaption()
{
    // The program's name, and the active document's in brackets while it
    // fills the area. The child windows put their own names in as they are
    // maximized, on a caption that may already hold another's, and not while
    // the main window is hidden: this corrects them, every time.
    QString caption = QString::fromUtf16(kApplicationTitle);
    if (QMdiSubWindow *window = m_mdiArea->currentSubWindow();
        window && window->isMaximized() && !window->windowTitle().isEmpty())
        caption += QStringLiteral(" - [%1]").arg(window->windowTitle());
    if (caption != windowTitle())
        setWindowTitle(caption);
}

TEditorForm *TCustomMainForm::GetActiveFrame() const
{
    QMdiSubWindow *window = m_mdiArea->currentSubWindow();
    return window ? dynamic_cast<TEditorForm *>(window->widget()) : nullptr;
}

TCustomVeEdit *TCustomMainForm::GetActiveEditor() const
{
    TEditorForm *form = GetActiveFrame();
    return form ? form->Editor : nullptr;
}

QList<TEditorForm *> TCustomMainForm::DocumentWindows() const
{
    QList<TEditorForm *> forms;
    const QList<QMdiSubWindow *> windows = m_mdiArea->subWindowList(QMdiArea::CreationOrder);
    for (QMdiSubWindow *window : windows)
        if (auto *form = dynamic_cast<TEditorForm *>(window->widget()))
            forms.append(form);
    return forms;
}

TEditorForm *TCustomMainForm::LocalFileWindow(const QString &fileName) const
{
    for (TEditorForm *form : DocumentWindows())
        if (form->IsLocalFile() && !form->IsNewDocument() && SameDocumentFile(form->LocalFile(), fileName))
            return form;
    return nullptr;
}

TEditorForm *TCustomMainForm::NewEditorForm()
{
    auto *form = new TEditorForm(*this);
    QMdiSubWindow *window = m_mdiArea->addSubWindow(form);
    window->setAttribute(Qt::WA_DeleteOnClose);
    // The child window's own menu brings keys of its own (Ctrl+W among them)
    // that would make the actions' keys ambiguous; the keys are the actions'.
    if (QMenu *systemMenu = window->systemMenu())
        for (QAction *action : systemMenu->actions())
            action->setShortcuts({});
    connect(window, &QWidget::windowTitleChanged, this, [this] { UpdateMainCaption(); });
    connect(window, &QMdiSubWindow::windowStateChanged, this, [this] { UpdateMainCaption(); });
    window->showMaximized();
    m_mdiArea->setActiveSubWindow(window);
    return form;
}

bool TCustomMainForm::FileToLoad(const QString &fileName)
{
    // Asked of the door for names, which neither waits on a pipe nor opens a
    // device: what it refuses (also through a link) is said in its words, as
    // a reload says it.
    const TExistingFile opened =
        OpenExistingFile(QFile::encodeName(fileName), O_RDONLY, TFileWhose::Anyone, TFileLinks::Follow);
    if (opened) {
        ::close(opened.Fd);
        return true;
    }
    if (opened.Refusal == TFileRefusal::System && opened.Error == ENOENT)
        Warning(QString::fromUtf16(sDocumentNotFound).arg(fileName));
    else
        ShowLoadFailure(FileOpenMessage(fileName, opened.Reason()));
    return false;
}

TEditorForm *TCustomMainForm::LoadFile(const QString &fileName, bool asNew, int line)
{
    const TWaitCursor wait;
    // A window keeps the name it is given, absolute and clean, its links
    // kept as names: where a link leads is decided at each read and save, by
    // their rules, never once here for the window's life. Its file's other
    // names find the same window.
    const QString name = DocumentFileName(fileName);
    if (!FileToLoad(name))
        return nullptr;
    const QFileInfo info(name);
    if (!asNew)
        for (TEditorForm *form : DocumentWindows())
            if (form->AlreadyOpened(name, QString(), TFtpSession()))
                return form;

    m_mdiArea->setUpdatesEnabled(false);
    TEditorForm *form = NewEditorForm();
    if (asNew) {
        const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
        form->SetNewDocument(QString::fromUtf16(sUntitled) + QString::number(m_untitledCount) + suffix);
        ++m_untitledCount;
    } else {
        form->SetLocalFile(name);
    }
    if (!LoadNewWindow(form, name, BufferCoord(1, std::max(line, 0))))
        return nullptr;
    // A new document has no file of its own yet.
    if (asNew)
        form->SetLastWriteDateTime(QDateTime());
    return form;
}

TEditorForm *TCustomMainForm::LoadFile(const QString &fileName, const QString &remoteFile, const QUuid &session,
                                       const TRemoteStamp &stamp)
{
    const TWaitCursor wait;
    const QFileInfo info(fileName);
    if (!FileToLoad(fileName))
        return nullptr;
    const QString name = info.fileName();
    for (TEditorForm *form : DocumentWindows())
        if (form->AlreadyOpened(name, remoteFile, session))
            return form;

    m_mdiArea->setUpdatesEnabled(false);
    TEditorForm *form = NewEditorForm();
    form->SetSession(session);
    form->SetRemoteFile(remoteFile);
    form->SetRemoteStamp(stamp);
    form->SetLocalFile(name);
    return LoadNewWindow(form, info.absoluteFilePath(), BufferCoord(1, 1)) ? form : nullptr;
}

bool TCustomMainForm::LoadNewWindow(TEditorForm *form, const QString &fileName, const TBufferCoord &position)
{
    m_fileTabs->AddTab(form);
    try {
        form->BeginLoadFromFile(fileName, position);
    } catch (const std::exception &error) {
        // A window for a file that could not be read would save an empty
        // text over it: it goes again, and the reason is shown.
        m_mdiArea->setUpdatesEnabled(true);
        CloseDocumentWindow(form);
        ShowLoadFailure(TEditorForm::LoadFailure(fileName, error));
        return false;
    }
    m_mdiArea->setUpdatesEnabled(true);
    m_mdiArea->update();
    return true;
}

void TCustomMainForm::CloseDocumentWindow(TEditorForm *form)
{
    // Without its close query and the recent files: the window never held
    // the document. It leaves the window area and its tab at once; it is
    // deleted later, from the event loop, as code that still holds it may run.
    // The other windows stay as they were: where it was the active one, the
    // window active before it comes forward again, filling the area as it
    // did (the area itself would leave it as it was when it went behind).
    m_fileTabs->RemoveTab(form);
    QWidget *window = form->parentWidget();
    form->hide();
    if (auto *sub = qobject_cast<QMdiSubWindow *>(window)) {
        QMdiSubWindow *previous = nullptr;
        const bool maximized = sub->isMaximized();
        if (m_mdiArea->currentSubWindow() == sub) {
            const QList<QMdiSubWindow *> history = m_mdiArea->subWindowList(QMdiArea::ActivationHistoryOrder);
            for (auto it = history.rbegin(); it != history.rend() && !previous; ++it)
                if (*it != sub && !(*it)->isHidden())
                    previous = *it;
        }
        sub->hide();
        m_mdiArea->removeSubWindow(sub);
        sub->setParent(this, Qt::Widget); // goes with the main window at the latest
        sub->deleteLater();
        if (previous) {
            if (maximized)
                previous->showMaximized();
            m_mdiArea->setActiveSubWindow(previous);
        }
    } else {
        form->deleteLater();
    }
    UpdateMainCaption();
    UpdateUserInterface(dcClosed);
}

void TCustomMainForm::DocumentLoadFailed(QWidget *document, const QString &message)
{
    // After the document's own call has returned and long work is done: the
    // window goes, as one whose file could not be opened, and the reason is
    // shown.
    QMetaObject::invokeMethod(
        this,
        [this, window = QPointer<QWidget>(document), message] {
            TLongWork::WhenDone(this, [this, window, message] {
                if (auto *form = dynamic_cast<TEditorForm *>(window.data()))
                    CloseDocumentWindow(form);
                ShowLoadFailure(message);
            });
        },
        Qt::QueuedConnection);
}

void TCustomMainForm::ShowLoadFailure(const QString &message)
{
    // Over the main window, so not before it is there (a file named on the
    // command line is loaded before it shows).
    if (m_kioskMode)
        m_kioskMessages.append(message);
    else if (isVisible())
        Error(message);
    else
        QMetaObject::invokeMethod(
            this, [message] { Error(message); }, Qt::QueuedConnection);
}

void TCustomMainForm::UpdateEditorConfigurations()
{
    for (TEditorForm *form : DocumentWindows())
        form->LoadEditorOptions();
}

void TCustomMainForm::HandOverFiles(const QStringList &files)
{
    m_handOverQueue += files;
    m_handOverFront = true;
    OpenHandedOverFiles();
}

void TCustomMainForm::OpenHandedOverFiles()
{
    // A hand-over arrives through the event loop, also the one of an open
    // question or dialog; opening files there would stack a second question
    // on the first. Such files wait until the program is free again, and
    // until long work (a save of the very file) is done.
    if (m_handingOver || QApplication::activeModalWidget() || QApplication::activePopupWidget()) {
        m_handOverTimer->start();
        return;
    }
    if (TLongWork::Running()) {
        TLongWork::WhenDone(this, [this] { OpenHandedOverFiles(); });
        return;
    }
    m_handingOver = true;
    const auto done = qScopeGuard([this] { m_handingOver = false; });
    // What cannot be opened is listed in the Output window, asking nothing.
    QStringList notOpened;
    while (!m_handOverQueue.isEmpty()) {
        const QString file = m_handOverQueue.takeFirst();
        if (file.isEmpty())
            continue;
        if (!file.startsWith(u'/')) {
            notOpened.append(file); // said by the later start
            continue;
        }
        if (const QString why = WhyNotOpened(file); !why.isEmpty()) {
            notOpened.append(QStringLiteral("Not opened: %1: %2").arg(file, why));
            continue;
        }
        // One file that cannot be opened is said; the others still open.
        try {
            LoadFile(file, false, 0);
        } catch (const std::exception &error) {
            ShowLoadFailure(TEditorForm::LoadFailure(file, error));
        }
    }
    if (!notOpened.isEmpty())
        ShowOutputMessages(notOpened);
    if (m_handOverFront) {
        m_handOverFront = false;
        setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
        show();
        raise();
        activateWindow();
    }
}

void TCustomMainForm::CloseDocumentWindows()
{
    for (TEditorForm *form : DocumentWindows()) {
        QWidget *window = form->parentWidget();
        form->FormClose();
        delete (window ? window : static_cast<QWidget *>(form));
    }
}

bool TCustomMainForm::QueryCloseDocuments()
{
    // The questions and the saves they start are one long work: a window
    // that goes meanwhile is passed over.
    const TLongWork work;
    for (const QPointer<TEditorForm> &form : GuardedDocumentWindows())
        if (form && !form->FormCloseQuery())
            return false;
    return true;
}

QList<QPointer<TEditorForm>> TCustomMainForm::GuardedDocumentWindows() const
{
    QList<QPointer<TEditorForm>> forms;
    for (TEditorForm *form : DocumentWindows())
        forms.append(form);
    return forms;
}

void TCustomMainForm::EndFullWindowView()
{
    if (!m_kioskMode)
        return;
    if (TPrintPreviewForm *preview = TPrintPreviewForm::Current())
        preview->close();
    BrowserFrameCloseButtonClick();
    SetKioskMode(false);
}

void TCustomMainForm::closeEvent(QCloseEvent *event)
{
    // A request to end (a signal, the window manager) that comes during long
    // work (a save that lets the window repaint, a Replace All, the questions
    // of an earlier request) comes back once the work is done.
    if (TLongWork::Running()) {
        event->ignore();
        TLongWork::WhenDone(this, [this] { close(); });
        return;
    }
    if (!QueryCloseDocuments()) {
        event->ignore();
        return;
    }
    if (m_kioskMode) {
        // Closing only ends the preview; the documents stay open.
        EndFullWindowView();
        event->ignore();
        return;
    }
    if (!CloseCompareWindows()) {
        event->ignore();
        return;
    }
    StoreScreenLayout();
    event->accept();
}

// ---- drops

void TCustomMainForm::dragEnterEvent(QDragEnterEvent *event)
{
    // Nothing opens under a full-window view.
    if (event->mimeData()->hasUrls() && !m_kioskMode)
        event->acceptProposedAction();
}

void TCustomMainForm::dropEvent(QDropEvent *event)
{
    if (m_kioskMode) {
        event->ignore();
        return;
    }
    const QList<QUrl> urls = event->mimeData()->urls();
    event->acceptProposedAction();
    QStringList files;
    for (const QUrl &url : urls)
        if (url.isLocalFile())
            files.append(url.toLocalFile());
    // Opened once long work (a save of the very file) is done.
    TLongWork::WhenDone(this, [this, files] {
        for (const QString &file : files)
            LoadFile(file, false, 0);
    });
}

// ---- modes

bool TCustomMainForm::FullWindowAction(const QAction *action) const
{
    // Those that neither touch the documents nor show what the preview covers.
    for (const QAction *allowed : {acFullScreen, acHelpTopics, acHomePage, acCustomerSupport, acCredits})
        if (action == allowed)
            return true;
    return false;
}

void TCustomMainForm::SetKioskMode(bool value)
{
    if (value == m_kioskMode)
        return;
    TStartLayout::End(this);
    setUpdatesEnabled(false);
    m_kioskMode = value;
    // Actions that the final class added since belong to the gate too.
    for (QAction *action : m_actionList)
        if (!action->actionGroup() && !FullWindowAction(action))
            m_documentActionGate->addAction(action);
    m_documentActionGate->setEnabled(!value);
    // The text the view shows stays as it is, whatever asks to change it.
    // Once it ends, what the documents allow (undo, redo) is theirs again.
    for (TEditorForm *form : DocumentWindows())
        if (!form->Loading()) {
            form->Editor->SetTextFrozen(value);
            if (!value)
                form->DoEditorChange();
        }
    // The documents lie hidden under the view: keys typed there (Space and
    // BackSpace, as in a browser) do not reach them. A document window
    // disabled so cannot become the active one: one opened behind the view
    // shows on top with its tab chosen, and becomes the active one, which
    // takes the keys and the commands, once the view has ended.
    if (QWidget *documents = centralWidget())
        documents->setEnabled(!value);
    if (!value)
        if (TEditorForm *shown = m_fileTabs->FormAt(m_fileTabs->currentIndex()); shown && shown != GetActiveFrame())
            m_fileTabs->ActivateForm(shown);
    if (value)
        m_kioskWindowStates = windowState();
    ToolBar->setVisible(!value);
    TopPanel->setVisible(!value);
    StatusBar->setVisible(!value);
    if (value) {
        m_kioskDockVisible.clear();
        for (TDockableForm *form : m_dockableForms) {
            m_kioskDockVisible.append(form->isVisible());
            form->hide();
        }
    } else {
        for (qsizetype i = 0; i < m_kioskDockVisible.size() && i < qsizetype(m_dockableForms.size()); ++i)
            if (m_kioskDockVisible[i])
                m_dockableForms[i]->show();
    }
    menuBar()->setVisible(!value);
    setUpdatesEnabled(true);
    update();
    if (!value) {
        RestoreKioskWindowState();
        // What could not be opened behind the view is said now.
        const QStringList messages = std::exchange(m_kioskMessages, QStringList());
        for (const QString &message : messages)
            Error(message);
    }
}

void TCustomMainForm::RestoreKioskWindowState()
{
    // The first browser pane makes the system create the window anew (its
    // drawing surface changes), and the window manager may place the new
    // one as a plain window of the old size: it gets back the state it had.
    const Qt::WindowStates lost = m_kioskWindowStates & ~windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen);
    if (lost && isVisible())
        setWindowState((windowState() & ~Qt::WindowMinimized) | lost);
}

void TCustomMainForm::ExecFullScreen()
{
    if (acFullScreen->isChecked()) {
        m_fullScreenBounds = geometry();
        m_fullScreenStates = windowState();
        // The client area covers the screen; the menu bar stays.
        setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowFullScreen);
    } else {
        setWindowState(m_fullScreenStates);
        if (!(m_fullScreenStates & (Qt::WindowMaximized | Qt::WindowFullScreen)))
            setGeometry(m_fullScreenBounds);
    }
}

// ---- dock layout

void TCustomMainForm::AddDockableForm(TDockableForm *form, Qt::DockWidgetArea area)
{
    m_dockableForms.push_back(form);
    addDockWidget(area, form);
    if (m_defaultDockLayout)
        PlaceByDefault(form);
}

void TCustomMainForm::AddLaterDockableForm(TDockableForm *form, Qt::DockWidgetArea area)
{
    TStartLayout::End(this);
    // The layout in use keeps the places of the windows it was read with.
    const bool known = LayoutHolds(saveState(kDockLayoutVersion), form->objectName());
    AddDockableForm(form, area);
    if (known && restoreDockWidget(form))
        return;
    // Unknown to the layout: a tab beside the windows of its edge, taking
    // room from none of them.
    if (!m_defaultDockLayout)
        TabifyOnItsEdge(this, m_dockableForms, form);
    form->hide();
}

void TCustomMainForm::ShowToolWindow(QDockWidget *form)
{
    TStartLayout::End(form->parentWidget());
    form->show();
    // Raising a docked window selects its tab where it shares its place.
    form->raise();
}

void TCustomMainForm::PlaceByDefault(TDockableForm *form)
{
    // The windows of one edge share it as tabs, each with the edge's whole
    // length, rather than as ever narrower strips.
    TabifyOnItsEdge(this, m_dockableForms, form);
    // Each edge gets room for its messages and trees the first time one of
    // its windows shows.
    connect(form, &QDockWidget::visibilityChanged, this, [this, form](bool visible) {
        if (!visible || !m_defaultDockLayout || m_sizedDockAreas.count(int(dockWidgetArea(form))) > 0)
            return;
        QTimer::singleShot(0, this, [this, form] { SizeDockAreaByDefault(form); });
    });
}

void TCustomMainForm::SizeDockAreaByDefault(TDockableForm *form)
{
    const Qt::DockWidgetArea area = dockWidgetArea(form);
    if (form->isHidden() || form->isFloating() || m_sizedDockAreas.count(int(area)) > 0)
        return;
    m_sizedDockAreas.insert(int(area));
    const QSize room = DefaultDockSize(size());
    if (area == Qt::BottomDockWidgetArea || area == Qt::TopDockWidgetArea)
        resizeDocks({form}, {room.height()}, Qt::Vertical);
    else
        resizeDocks({form}, {room.width()}, Qt::Horizontal);
}

QSize TCustomMainForm::DefaultDockSize(const QSize &window)
{
    // A side window about a fifth of the window's width, the bottom one about
    // a quarter of its height, never less than their messages need.
    return QSize(std::max(280, window.width() / 5), std::max(200, window.height() / 4));
}

bool TCustomMainForm::LayoutHolds(const QByteArray &state, const QString &objectName)
{
    // The layout names each window by its object name, as a data stream
    // writes a string (its length, then UTF-16).
    QByteArray name;
    QDataStream stream(&name, QIODevice::WriteOnly);
    stream << objectName;
    return state.contains(name);
}

void TCustomMainForm::StoreScreenLayout()
{
    if (Paths.UserPath.isEmpty())
        return;
    QSaveFile file(Paths.UserPath + kDockingFileName);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(saveState(kDockLayoutVersion));
    file.commit();
}

void TCustomMainForm::LoadScreenLayout()
{
    QString name = Paths.UserPath + kDockingFileName;
    if (Paths.UserPath.isEmpty() || !QFileInfo(name).isFile())
        name = Paths.DataPath + kDockingFileName;
    QFile file(name);
    if (Paths.DataPath.isEmpty() && Paths.UserPath.isEmpty())
        return;
    const QByteArray state = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    // The windows made on demand that the layout holds are made first, so
    // that they come back where and as they were.
    if (LayoutHolds(state, QStringLiteral("CodeExplorer")))
        CreateCodeExplorer();
    if (LayoutHolds(state, QStringLiteral("LibraryForm")))
        CreateLibraryForm();
    if (LayoutHolds(state, QStringLiteral("SearchResultForm")))
        SearchResultForm();
    // Without a layout, or with one that cannot be read, the windows take
    // their default places.
    TStartLayout::End(this);
    if (!state.isEmpty() && restoreState(state, kDockLayoutVersion)) {
        new TStartLayout(this, state, m_dockableForms);
        return;
    }
    m_defaultDockLayout = true;
    for (TDockableForm *form : m_dockableForms)
        PlaceByDefault(form);
    for (TDockableForm *form : m_dockableForms)
        if (form->isVisible())
            QTimer::singleShot(0, this, [this, form] { SizeDockAreaByDefault(form); });
}

void TCustomMainForm::BrowseWeb(const QString &address)
{
    const QUrl url = QUrl::fromUserInput(address);
    OpenDesktopUrl(url, QStringLiteral("The web page %1").arg(url.toString()),
                   QStringLiteral("Open it in a web browser, or make a browser the desktop's default for web pages "
                                  "(xdg-settings set default-web-browser NAME.desktop)."));
}

// ---- status bar and hints

void TCustomMainForm::StatusBarClick(int x)
{
    if (StatusBar->SimplePanel())
        return;
    const QPoint top = StatusBar->mapToGlobal(QPoint(0, 0));
    if (x >= 0 && x <= 79) {
        acGoto->trigger();
    } else if (x >= 80 && x <= 159) {
        LineEndingPopup->popup(QPoint(top.x() + 80, top.y()));
    } else if (x >= 160 && x <= 240) {
        EncodingPopup->popup(QPoint(top.x() + 160, top.y()));
    } else if (x >= 400 && x <= 560) {
        acChangeSyntax->trigger();
    }
}

void TCustomMainForm::ApplicationHint(const QString &hint)
{
    m_messageOwner = nullptr;
    const qsizetype bar = hint.indexOf(QLatin1Char('|'));
    const QString text = bar < 0 ? hint : hint.mid(bar + 1);
    if (StatusBar->SimplePanel())
        StatusBar->SetSimpleText(text);
    else
        StatusBar->SetPanelText(6, text);
}

bool TCustomMainForm::event(QEvent *event)
{
    if (event->type() == QEvent::StatusTip) {
        ApplicationHint(static_cast<QStatusTipEvent *>(event)->tip());
        return true;
    }
    return QMainWindow::event(event);
}

// ---- what the document windows ask

void TCustomMainForm::UpdateStatusPanel(int index, const QString &text)
{
    StatusBar->SetPanelText(index, text);
}

void TCustomMainForm::ShowStatusNow(const QString &text)
{
    m_messageOwner = nullptr;
    StatusBar->SetPanelText(6, text);
    StatusBar->repaint();
}

void TCustomMainForm::ShowDocumentMessage(const QWidget *document, const QString &text, bool now)
{
    // A background document's news would stand beside another's caret.
    if (!document || document != GetActiveFrame())
        return;
    StatusBar->SetPanelText(6, text);
    m_messageOwner = text.isEmpty() ? nullptr : document;
    if (now)
        StatusBar->repaint();
}

void TCustomMainForm::DropDocumentMessage()
{
    // The owner is only compared, never used: it may be gone.
    if (!m_messageOwner || m_messageOwner == GetActiveFrame())
        return;
    m_messageOwner = nullptr;
    StatusBar->SetPanelText(6, QString());
}

bool TCustomMainForm::WordWrapChecked() const
{
    return acWordWrap->isChecked();
}

QString TCustomMainForm::ProjectExplorerLocalPath() const
{
    return ProjectExplorer ? ProjectExplorer->LocalPathText() : QString();
}

QString TMainServices::ProposedFolder() const
{
    const QString project = ProjectExplorerLocalPath();
    const TEditorForm *form = GetActiveFrame();
    if (!form || !form->IsLocalFile() || form->IsNewDocument() || form->LocalFile().isEmpty())
        return project;
    const QString folder = QFileInfo(form->LocalFile()).absolutePath();
    if (!project.isEmpty()) {
        const QString root = QDir::cleanPath(QFileInfo(project).absoluteFilePath());
        if (folder == root || folder.startsWith(root + u'/') || root == QStringLiteral("/"))
            return project;
    }
    return folder;
}

QString TCustomMainForm::AccountHostName(const QUuid &session) const
{
    // As the store has it now; a deleted account's as it had it last.
    const QString host = AccountsIni ? AccountHost(*AccountsIni, session) : QString();
    return host.isEmpty() ? QStringLiteral("ftp") : host;
}

// The user's own transfer runs behind the progress window (which keeps the
// other windows disabled and can cancel); a failure is shown with Error and
// gives false. An unasked one (the timed save's) comes while the user types:
// it shows no window and takes no focus, so that no key meant for the text
// goes elsewhere, and its failure is raised with the reason.
bool TCustomMainForm::RunTransfer(const QUuid &session, const QString &text,
                                  const std::function<void(TFtpClient &)> &transfer, bool unasked)
{
    // Every transfer of a document takes its account from the store here:
    // none goes through an account deleted since the document was opened.
    TFtpClient client;
    QString refused;
    if (!AccountsIni)
        refused = QStringLiteral("No FTP accounts");
    else if (!LoadSession(client, session, *AccountsIni, SettingsIni))
        refused = QStringLiteral("%1: the FTP account %2 no longer exists. Save the text with Save As.")
                      .arg(text, AccountLabel(*AccountsIni, session));
    if (!refused.isEmpty()) {
        if (unasked)
            throw EVeError(refused);
        Error(refused);
        return false;
    }
    std::unique_ptr<TTransferProgressForm> progress;
    if (!unasked) {
        progress = std::make_unique<TTransferProgressForm>(this);
        progress->SetText(text);
        progress->SetRange(-1);
        progress->OnCancel = [&client] { client.Cancel(); };
        client.OnWork = [window = progress.get()](std::int64_t count) { window->Post(count); };
        progress->show();
    }
    try {
        RunFtpJob([&] { transfer(client); });
        return true;
    } catch (const EFtpDeclined &) {
        // The user said no, or an unasked upload could not ask.
        if (unasked)
            throw;
    } catch (const EVeError &error) {
        if (progress)
            progress->hide();
        if (unasked)
            throw;
        Error(error.Message());
    } catch (const std::exception &error) {
        if (progress)
            progress->hide();
        if (unasked)
            throw;
        Error(QString::fromLocal8Bit(error.what()));
    }
    return false;
}

bool TCustomMainForm::DownloadFile(const QUuid &session, const QString &remoteFile, QByteArray &data,
                                   TRemoteStamp &stamp)
{
    return RunTransfer(
        session, QStringLiteral("Downloading %1").arg(remoteFile),
        [&](TFtpClient &client) { DownloadRemoteFile(client, remoteFile, data, &stamp); }, false);
}

bool TCustomMainForm::UploadFile(const QUuid &session, const QString &remoteFile, const QByteArray &data,
                                 TRemoteStamp &stamp, const TUploadCall &call)
{
    // Asked from the transfer's thread, which waits for the answer; the
    // timed save asks nothing and leaves such a file alone.
    const bool unasked = call.Unasked;
    const TAllowDirectWrite allowDirect = [this, unasked](const std::string &name) {
        bool yes = false;
        if (!unasked)
            QMetaObject::invokeMethod(
                this, [&] { yes = QuestionDefaultNo(DirectWriteQuestion(QString::fromStdString(name))) == mrYes; },
                Qt::BlockingQueuedConnection);
        return yes;
    };
    TUploadOptions options;
    options.AllowDirect = allowDirect;
    options.Expected = &stamp;
    // Asked on this thread, while the transfer waits for the answer.
    options.AllowChanged = [this, unasked, &call](const std::string &) {
        bool yes = false;
        if (!unasked && call.AllowChanged)
            QMetaObject::invokeMethod(
                this, [&] { yes = call.AllowChanged(); }, Qt::BlockingQueuedConnection);
        return yes;
    };
    const QString uploading = QStringLiteral("Uploading %1").arg(remoteFile);
    if (unasked)
        ShowDocumentMessage(call.Document, uploading + QStringLiteral("..."), true);
    TUploadResult result;
    bool done = false;
    try {
        done = RunTransfer(
            session, uploading,
            [&](TFtpClient &client) { result = UploadRemoteFile(client, remoteFile, data, options); }, unasked);
    } catch (...) {
        ShowDocumentMessage(call.Document, QString(), false);
        throw;
    }
    if (!done) {
        ShowDocumentMessage(call.Document, QString(), false);
        return false;
    }
    stamp = result.Stamp;
    QString saved = QStringLiteral("Saved %1").arg(RemoteName(remoteFile));
    if (!result.Removed.empty()) {
        QStringList names;
        for (const std::string &name : result.Removed)
            names << QString::fromStdString(name);
        saved += QStringLiteral("; removed %1, left on the server by an earlier upload that broke off")
                     .arg(names.join(QStringLiteral(", ")));
    }
    // The document's news: it goes when another document becomes active.
    ShowDocumentMessage(call.Document, saved, false);
    // The explorers that show the file's folder show its new size and date.
    for (TFtpBrowserFrame *frame : {FtpExplorer ? FtpExplorer->Frame : nullptr,
                                    ProjectExplorer ? ProjectExplorer->Frame : nullptr})
        if (frame)
            frame->RemoteFileChanged(session, remoteFile);
    return true;
}
