#pragma once
#include <memory>
// The main window: the document windows in a child-window area under their
// tab strip, the tool bar, the status bar, the docked tool windows, the
// actions with their menus, and the opening of files. TMainForm (MainForm.h)
// is the program's final class.
//
// Construction builds the window's parts; FormCreate (called by the final
// class once its own parts exist) sets the program up: folders, settings, key
// map, tool windows and their layout.

#include "shell/DocumentHost.h"
#include "shell/MainServices.h"
#include "text/VeEditSearchCustom.h"
#include "text/VeEditTypes.h"

#include <QMainWindow>
#include <QMap>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <set>
#include <vector>

class QAction;
class QLabel;
class QMdiSubWindow;
class QMenu;
class QProcess;
class QTimer;
class QToolBar;
class TBrowserFrame;
class TCustomVeEdit;
class TDockableForm;
class TEditorForm;
class TFileExplorerForm;
class THttpModule;
class TLogForm;
class TMainStatusBar;
class TOutputForm;
struct TMessageLocation;
class TSearchResultForm;

// What VerifyAppDirectories found.
enum class TFolderCheck { fcOk, fcUserFolderFailed, fcInstallationCorrupted };

class TVeEditPrint;
class TProjectExplorerForm;
class TFtpExplorerForm;

class TCustomMainForm : public QMainWindow, public TDocumentHost, public TMainServices
{
public:
    explicit TCustomMainForm(QWidget *parent = nullptr);
    ~TCustomMainForm() override;

    // The program's set-up; see the file comment. programFolder holds the
    // "data/", "template/" and "project/" folders (ending in "/").
    void FormCreate(const QString &programFolder);
    // Whether FormCreate found the installation unusable: the program ends
    // instead of entering its event loop.
    bool TerminateRequested() const { return m_terminateRequested; }

    // Documents.
    QWidget *MainWindow() override { return this; }
    TEditorForm *GetActiveFrame() const override;
    TCustomVeEdit *GetActiveEditor() const override;
    // Opens a local file; with asNew it becomes a new "Untitled" document of
    // the same extension. Returns the window that shows it, or null.
    TEditorForm *LoadFile(const QString &fileName, bool asNew = false, int line = 0) override;
    // Opens a remote document from its downloaded copy fileName.
    TEditorForm *LoadFile(const QString &fileName, const QString &remoteFile, const QUuid &session,
                          const TRemoteStamp &stamp = {});
    // Every document window, in window (creation) order.
    QList<TEditorForm *> DocumentWindows() const override;
    // The window of a local document whose name leads to the same file as
    // fileName now (SameDocumentFile), if any.
    TEditorForm *LocalFileWindow(const QString &fileName) const;
    // The same, guarded: a walk that lets the event loop run (a question, a
    // save) passes over the windows gone meanwhile.
    QList<QPointer<TEditorForm>> GuardedDocumentWindows() const;
    void UpdateEditorConfigurations() override;
    void UpdateBackupTimer() override;

    // Files handed over by a later start: each line that names an existing
    // file is opened; then the window comes to the front. While the program
    // is busy with a question, another modal window or an earlier hand-over,
    // the files wait in a queue and are opened once it is free. A name that
    // cannot be opened, and each line that is no absolute name (what the
    // later start could not open, in its words), is listed in the Output
    // window.
    void HandOverFiles(const QStringList &files);
    // Whether handed-over files are still waiting.
    bool HandOverPending() const { return !m_handOverQueue.isEmpty() || m_handOverFront; }
    // At the end of the program, after the close questions: every document
    // window's close step (the file goes on the recent-files list), then the
    // window goes.
    void CloseDocumentWindows();
    // Asks each document about its unsaved changes, in window order; false
    // when one answer (or a save that did not happen) keeps the program open.
    bool QueryCloseDocuments();

    // Full-window mode of the previews. While it lasts only the actions of
    // FullWindowAction are enabled.
    void SetKioskMode(bool value);
    bool FullWindowAction(const QAction *action) const;
    // Gives the window back the maximized or full-screen state it had when
    // the full-window mode began, where it lost it meanwhile.
    void RestoreKioskWindowState();
    bool KioskMode() const { return m_kioskMode; }
    bool TextFrozen() const override { return m_kioskMode; }
    // Ends a full-window preview (print or browser), if one is shown.
    void EndFullWindowView();

    void StoreScreenLayout();
    void LoadScreenLayout();
    // Whether a stored dock layout holds the window of that object name.
    static bool LayoutHolds(const QByteArray &state, const QString &objectName);
    void BrowseWeb(const QString &address);

    // The tool windows that dock (their layout is stored in "docking.dat").
    void AddDockableForm(TDockableForm *form, Qt::DockWidgetArea area);
    // A tool window made on demand, after the layout was read: it takes the
    // place the layout keeps for it, else it starts hidden, as a tab beside
    // the windows of its edge.
    void AddLaterDockableForm(TDockableForm *form, Qt::DockWidgetArea area);
    // Shows a docked tool window where it was last docked and brings its tab
    // to the front, also when it is a tab behind another.
    static void ShowToolWindow(QDockWidget *form);
    // The windows made on demand, made now where they are not yet.
    class TCodeExplorerForm *CreateCodeExplorer();
    class TLibraryForm *CreateLibraryForm();
    // The room a docked window gets at first in a window of the given size
    // when no layout was stored: width at the sides, height at the bottom.
    static QSize DefaultDockSize(const QSize &window);
    const std::vector<TDockableForm *> &DockableForms() const { return m_dockableForms; }

    // The status bar: a click at x from its left edge, and the hint shown in
    // its last panel.
    void StatusBarClick(int x);
    void ApplicationHint(const QString &hint);

    // Actions, menus and tool bar.
    void UpdateUserInterface(TDocumentChange change) override;
    void UpdateDocumentState(const QWidget *document, const TDocumentState &state) override;
    void LoadKeyMapping();
    int DocumentCount() const { return m_documentCount; }
    QAction *FindAction(const QString &name) const override;
    const std::vector<QAction *> &ActionList() const override { return m_actionList; }

    // TDocumentHost
    void UpdateStatusPanel(int index, const QString &text) override;
    void ShowStatusNow(const QString &text) override;
    void ShowDocumentMessage(const QWidget *document, const QString &text, bool now) override;
    bool WordWrapChecked() const override;
    QMenu *TextEditorPopup() const override { return m_textEditorPopup; }
    QMdiArea *MdiArea() const override { return m_mdiArea; }
    TMdiTabControl *FileTabs() const override { return m_fileTabs; }
    QString PromptSaveFileName(const QString &proposedName, const QString &startFolder) override;
    QString ProjectExplorerLocalPath() const override;
    QString AccountHostName(const QUuid &session) const override;
    bool DownloadFile(const QUuid &session, const QString &remoteFile, QByteArray &data,
                      TRemoteStamp &stamp) override;
    bool UploadFile(const QUuid &session, const QString &remoteFile, const QByteArray &data, TRemoteStamp &stamp,
                    const TUploadCall &call) override;
    void DocumentLoadFailed(QWidget *document, const QString &message) override;

    // The file dialogs; tests replace them. Each returns the chosen names,
    // none when cancelled.
    std::function<QStringList(const QString &startFolder)> OnOpenFileDialog;
    std::function<QString(const QString &proposedName, const QString &startFolder)> OnSaveFileDialog;
    // The file-type filters of both dialogs (";;"-separated).
    void SetFileFilters(const QString &filters) { m_filters = filters; }
    const QString &FileFilters() const { return m_filters; }

    // The actions (named as in the key map).
    QAction *acNewFile = nullptr, *acOpenFile = nullptr, *acReload = nullptr, *acSave = nullptr, *acSaveAs = nullptr,
         *acSaveCopy = nullptr, *acSaveAsTemplate = nullptr, *acSaveAll = nullptr, *acClose = nullptr,
         *acCloseAll = nullptr, *acPrint = nullptr, *acPrintPreview = nullptr, *acExit = nullptr,
         *acOpenRemote = nullptr, *acSaveAsRemote = nullptr, *acCloseOther = nullptr, *acPageSetup = nullptr,
         *acOpenFileAtCursor = nullptr, *acExport = nullptr, *acFormatWin = nullptr, *acFormatUnix = nullptr,
         *acFormatMac = nullptr, *acEncodeAnsi = nullptr, *acEncodeUtf8 = nullptr, *acEncodeUtf16le = nullptr,
         *acEncodeUtf16be = nullptr, *acEncodeWithBOM = nullptr, *acUndo = nullptr, *acRedo = nullptr,
         *acCut = nullptr, *acCopy = nullptr, *acPaste = nullptr, *acSelectAll = nullptr, *acIndent = nullptr,
         *acOutdent = nullptr, *acCutAppend = nullptr, *acCopyAppend = nullptr, *acConvertTagCase = nullptr,
         *acWordWrap = nullptr, *acFind = nullptr, *acFindNext = nullptr, *acFindPrevious = nullptr,
         *acReplace = nullptr, *acGoto = nullptr, *acToggleBookmark = nullptr, *acPreviousBookmark = nullptr,
         *acNextBookmark = nullptr, *acRemoveBookmarks = nullptr, *acExFind = nullptr, *acProjectExplorer = nullptr,
         *acFileExplorer = nullptr, *acFTPExplorer = nullptr, *acCodeExplorer = nullptr, *acCodeLibrary = nullptr,
         *acFullScreen = nullptr, *acViewOutput = nullptr, *acSearchResults = nullptr, *acServerLogs = nullptr,
         *acChangeSyntax = nullptr, *acInsertColor = nullptr, *acInsertEntity = nullptr, *acInsertDate = nullptr,
         *acInsertTable = nullptr, *acInsertGraphics = nullptr, *acProjectOptions = nullptr, *acNewProject = nullptr,
         *acOpenProject = nullptr, *acInternalPreview = nullptr, *acExternalPreview = nullptr,
         *acRunConsole = nullptr, *acSyntaxCheck = nullptr, *acScriptParameters = nullptr,
         *acEnvironmentOptions = nullptr, *acApplicationOptions = nullptr, *acCompareFile = nullptr,
         *acFTPAccounts = nullptr, *acWndNext = nullptr, *acWndPrevious = nullptr, *acWndCascade = nullptr,
         *acWndTileHorz = nullptr, *acWndTileVert = nullptr, *acWndArrange = nullptr, *acWndMinimizeAll = nullptr,
         *acHelpTopics = nullptr, *acHomePage = nullptr, *acCustomerSupport = nullptr, *acCredits = nullptr;
    QMenu *MainFileMenu = nullptr, *MainEditMenu = nullptr, *MainSearchMenu = nullptr, *MainViewMenu = nullptr,
          *MainInsertMenu = nullptr, *MainProjectMenu = nullptr, *MainRunMenu = nullptr, *MainToolsMenu = nullptr,
          *MainWindowMenu = nullptr, *MainHelpMenu = nullptr;
    QMenu *ReopenMenu = nullptr, *FileFormatMenu = nullptr, *FileEncodingMenu = nullptr;
    QMenu *ReopenPopup = nullptr, *TabPopup = nullptr, *EncodingPopup = nullptr, *LineEndingPopup = nullptr;
    QToolBar *ToolBar = nullptr;
    QWidget *TopPanel = nullptr;
    TMainStatusBar *StatusBar = nullptr;

    // Handlers of the actions.
    void ExecNewFile();
    void ExecPrint();
    void ExecPrintPreview();
    void ExecPageSetup();
    // The main window's one print engine.
    TVeEditPrint &CodePrint() { return *m_codePrint; }
    void ExecOpenFile();
    void ExecReloadFile();
    void ExecSaveFile();
    void ExecSaveFileAs();
    void ExecSaveAll();
    void ExecCloseFile();
    void ExecCloseAll();
    void ExecCloseOther();
    void ExecExit();
    // The editors' door for steps of many lines (TVeEditCore::SetLongStepDoor):
    // long work under the pulse that repaints, opened while the window lives.
    static void OpenLongStepDoor(bool open);
    void ExecUndo();
    void ExecRedo();
    void ExecCut();
    void ExecCopy();
    void ExecPaste();
    void ExecSelectAll();
    void ExecIndent();
    void ExecOutdent();
    void ExecExport();
    void ChangeFileFormat();
    void ChangeEncoding();
    void EncodeWithBOM();
    void UpdateEncodingMenus();
    void UpdateFileFormatMenus();
    void CreateRecentMenu(QMenu *menu);
    // Options dialogs (MainFormOptions.cpp).
    void ExecOptions();
    void ExecEnvironmentOptions();
    // Opens the environment options, as the run commands do when no
    // interpreter is set; true when the user applied them.
    bool ShowEnvironmentOptions();
    // Every action's shortcut from the key map, else its built-in one.
    void RestoreKeyMapping() override;
    static int BuiltInShortCut(const QAction *action);
    // Previews: the browser pane in full-window mode, the system's browser, and the script parameters.
    void ExecInternalPreview();
    void ExecExternalPreview();
    void ExecScriptParameters();
    void BrowserFrameCloseButtonClick();
    QUrl GetTestingURL();
    // CreateTemporaryFile for the preview: the copy is kept until the preview
    // closes or runs another copy.
    QString CreatePreviewTemporaryFile();
    TBrowserFrame *BrowserFrame = nullptr; // created by the first preview
    QString PreviewTemporaryFile;          // the copy that the open preview runs, removed when it closes
    // Editing tools: find and replace, go to, bookmarks, append to clipboard,
    // tag case, syntax, templates, file at cursor, the Insert menu.
    void ExecSaveCopy();
    void ExecSaveAsTemplate();
    void ExecOpenFileAtCursor();
    void ExecCutAppend();
    void ExecCopyAppend();
    void ExecConvertTagCase();
    void ExecFind();
    void ExecFindNext();
    void ExecFindPrevious();
    void ExecReplace();
    void ExecGoto();
    void ExecToggleBookmark();
    void ExecPreviousBookmark();
    void ExecNextBookmark();
    void ExecRemoveBookmarks();
    void ExecChangeSyntax();
    void ExecInsertColor();
    void ExecInsertEntity();
    void ExecInsertDate();
    void ExecInsertTable();
    void ExecInsertGraphics();
    // An empty "Untitled" document (New when there is no template).
    TEditorForm *NewDocument();
    // An empty window of a file on an FTP server, named and saved as the
    // document the explorers open from there, with the file as it was read
    // or written last: for a text the caller puts in (nothing is downloaded).
    TEditorForm *RemoteDocument(const QString &remoteFile, const QUuid &session, const TRemoteStamp &stamp);
    // Opens a template as a new document; a missing or unreadable one is a warning.
    TEditorForm *OpenTemplate(const QString &fileName);
    // The template folders that New lists: the program's, then the user's.
    static QStringList TemplateFolders();
    // Searches the active editor for the current search text; false when
    // nothing was found (the user was told).
    bool FindReplaceText(const QString &replace, TVeSearchOptions options);
    // Find Next and Find Previous: the last search again, from the caret.
    void FindAgain(bool backwards);
    // The Help buttons of the find, replace and go-to dialogs: Help Topics.
    void ShowHelpTopics();
    // The file named at the caret (or selected) of the active document, as
    // a full path; empty when there is none.
    // The names the word at the caret (or the selection) may mean, most
    // likely first; and the first of them that is a file (else the first).
    QStringList FileNamesAtCursor() const;
    QString FileNameAtCursor() const;
    QPointer<QObject> m_searchScopeEditor;
    TBufferCoord m_searchScopeBegin, m_searchScopeEnd;
    // Output, server log and file explorer windows; syntax check, console run,
    // help, the scheduled backup and the check for changes made by others.
    TOutputForm *OutputForm = nullptr;
    TLogForm *LogForm = nullptr;
    TFileExplorerForm *FileExplorerForm = nullptr;
    void CreateOutputToolWindows();
    void ExecViewOutput();
    void ExecServerLogs();
    void ExecFileExplorer();
    void ExecSyntaxCheck();
    void ExecRunConsole();
    void ExecHelpTopics();
    void ExecHomePage();
    void ExecCustomerSupport();
    void ExecCredits();
    // Opens a page of the program's help in the browser ("index.html": the contents).
    void ShowHelpTopic(const QString &page);
    // What keeps the desktop from opening url (no opener, no default browser
    // or mail program), said for the user and handed to `answer` once the
    // desktop has told (through the event loop, never waited for); empty
    // when it can be opened.
    void FindMissingDesktopProgram(const QUrl &url, std::function<void(const QString &)> answer);
    // Opens url with the desktop's program for it; otherwise tells the user
    // that what cannot be opened, why, and what to do instead.
    void OpenDesktopUrl(const QUrl &url, const QString &what, const QString &instead);
    // Starts the desktop's opener for url and watches it for a while: when it
    // (or the browser it runs) fails, the user is told, with its error
    // output. Returns why it could not be started, empty when it started.
    QString LaunchDesktopOpener(const QUrl &url, const QString &what, const QString &instead);
    // Replaces FindMissingDesktopProgram and the opener: addresses go through
    // QDesktopServices (tests that take the addresses themselves).
    std::function<QString(const QUrl &url)> OnCheckDesktopProgram;
    // The file a syntax check or console run works on (the document itself,
    // or a "~tmp~" copy of its unsaved text).
    QString CreateTemporaryFile();
    // Opens the file an output message names and puts the caret on its line.
    void GotoMessagePlace(const TMessageLocation &place);
    bool SyntaxCheckRunning() const;
    // A message of the built-in server (the interpreter's error output for a
    // request, a port it could not bind): added to the Output window, which
    // shows, or shows once a full-window preview ends.
    void ShowServerMessage(const QString &message);
    // Lines added to the Output window in the same way.
    void ShowOutputMessages(const QStringList &lines);
    // Takes the server's messages (they come on its connection threads) to
    // ShowServerMessage on the window's own thread.
    void TakeServerMessages(THttpModule &module);
    void DoScheduledBackup();
    // The backups so far that found a dialog open and were put off.
    int BackupsPutOff() const { return m_backupsPutOff; }
    void ApplicationActivate();
    // Starts a program that outlives us (the console run); tests replace it.
    std::function<bool(const QStringList &arguments, const QString &folder)> OnStartDetached;

private:
    void SyntaxCheckFinished();
    QPointer<QProcess> m_syntaxCheck;
    QString m_checkedFile;
    QPointer<TEditorForm> m_checkedForm;
    bool m_backupRunning = false;
    // One whole-file transfer of a document (see UploadFile).
    bool RunTransfer(const QUuid &session, const QString &text, const std::function<void(TFtpClient &)> &transfer,
                     bool unasked);
    bool m_backupWaiting = false;
    int m_backupsPutOff = 0;
    bool m_activating = false;

public:
    // Find in files and the file compare.
    void ExecExFind();
    void ExecSearchResults();
    void ExecCompareFile();
    // Asks every open compare window about its unsaved panes and closes them
    // all; false, with every window left open, when the user cancels.
    bool CloseCompareWindows();
    TSearchResultForm *SearchResultForm();
    // Projects and FTP (MainFormProjects.cpp).
    TProjectExplorerForm *ProjectExplorer = nullptr;
    TFtpExplorerForm *FtpExplorer = nullptr;
    void CreateProjectTools();
    bool ShowFtpAccounts();
    bool ShowProjectOptions(const QUuid &project);
    void ExecProjectExplorer();
    void ExecFTPExplorer();
    void ExecOpenRemote();
    void ExecSaveAsRemote();
    void ExecProjectOptions();
    void ExecNewProject();
    void ExecOpenProject();
    void ExecFTPAccounts();
    // Code intelligence: the code explorer and the code library windows (MainFormCodeInsight.cpp).
    void ExecCodeExplorer();
    void ExecCodeLibrary();
    class TCodeExplorerForm *CodeExplorerForm = nullptr;
    class TLibraryForm *LibraryForm = nullptr;
    void ExecWordWrap();
    void ExecFullScreen();
    void ExecNextWindow();
    void ExecPreviousWindow();
    void ExecCascade();
    void ExecTileHorizontally();
    void ExecTileVertically();
    void ExecArrangeIcons();
    void ExecMinimizeAll();

    // The action whose handler runs (the handler's sender).
    QAction *ActionSender() const { return m_sender; }

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    // Sets the caption from the active document (see the definition).
    void UpdateMainCaption();
    void closeEvent(QCloseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

    using THandler = void (TCustomMainForm::*)();
    // Adds an action to the list and binds its handler (null: none yet).
    QAction *AddAction(const QString &category, const QString &name, const QString &caption, int shortCut,
                       const QString &hint, THandler handler);

    virtual void FormShow();
    TFolderCheck VerifyAppDirectories(const QString &programFolder);

private:
    void CreateActions();
    void CreateMenus();
    void CreatePopupMenus();
    void CreateToolBar();
    // The actions' pictures and the program's icon from the data folder.
    void LoadActionImages();
    void RebuildWindowMenu();
    void SetDocumentActionsEnabled(bool open);
    void ApplyDocumentState(const TDocumentState &state);
    TEditorForm *NewEditorForm();
    void ForEachDocumentBackwards(const std::function<void(TEditorForm *)> &body);
    void CloseDocumentWindow(TEditorForm *form);
    // Adds the tab of a window just made and loads its text, then lets the
    // window area draw again. A file that cannot be read takes its window
    // with it and is reported; the result says whether it loaded.
    bool LoadNewWindow(TEditorForm *form, const QString &fileName, const TBufferCoord &position);
    void OpenHandedOverFiles();
    // Clears the message panel when its text is about a document that is
    // no longer the active one (or no longer there).
    void DropDocumentMessage();
    const QWidget *m_messageOwner = nullptr;

    QMdiArea *m_mdiArea = nullptr;
    TMdiTabControl *m_fileTabs = nullptr;
    QMenu *m_textEditorPopup = nullptr;
    std::vector<QAction *> m_actionList;
    std::vector<TDockableForm *> m_dockableForms;
    // No stored dock layout: the windows of an edge share it as tabs, and the
    // edge is sized once when its first window shows.
    bool m_defaultDockLayout = false;
    std::set<int> m_sizedDockAreas;
    void PlaceByDefault(TDockableForm *form);
    void SizeDockAreaByDefault(TDockableForm *form);
    std::vector<QAction *> m_windowListActions;
    QAction *m_sender = nullptr;
    bool m_kioskMode = false;
    // What went wrong while a full-window view showed: said once it ends,
    // not in a box over the view.
    QStringList m_kioskMessages;
    // Says why a document did not open: after the full-window view, over the
    // main window once it is there.
    void ShowLoadFailure(const QString &message);
    // Whether fileName leads to a file that may be loaded; says why not.
    bool FileToLoad(const QString &fileName);
    Qt::WindowStates m_kioskWindowStates;
    class QActionGroup *m_documentActionGate = nullptr; // every action but the full-window ones
    bool m_terminateRequested = false;
    bool m_formCreated = false;
    bool m_shown = false;
    int m_untitledCount = 0;
    int m_documentCount = 0;
    int m_previousDocumentCount = 0;
    QRect m_fullScreenBounds;
    Qt::WindowStates m_fullScreenStates;
    QList<bool> m_kioskDockVisible;
    QTimer *m_backupTimer = nullptr;
    QTimer *m_handOverTimer = nullptr;
    QStringList m_handOverQueue;
    bool m_handOverFront = false;
    bool m_handingOver = false;
    QString m_filters;
    QString m_openFolder;
    std::unique_ptr<TVeEditPrint> m_codePrint;
    void PreparePrint(bool fileNameTitle);
};
