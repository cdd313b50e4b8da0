#pragma once
// What the feature windows (options, search results, code explorer, ...) ask
// of the main window. The main window implements it; the feature rooms see
// only this, the document host and the document window, never the main
// window's own header.

#include <QList>
#include <QString>

#include <vector>

class QAction;
class QWidget;
class TCustomVeEdit;
class TEditorForm;

class TMainServices
{
public:
    virtual ~TMainServices() = default;

    // The main window itself, the parent of the dialogs the features open.
    virtual QWidget *MainWindow() = 0;

    // The active document window and its editor (null while none is open).
    virtual TEditorForm *GetActiveFrame() const = 0;
    virtual TCustomVeEdit *GetActiveEditor() const = 0;
    // Opens `fileName` (or brings its window to the front) at `line`.
    virtual TEditorForm *LoadFile(const QString &fileName, bool asNew, int line) = 0;
    virtual QList<TEditorForm *> DocumentWindows() const = 0;
    // Applies the editor settings to every open document.
    virtual void UpdateEditorConfigurations() = 0;
    // Starts, stops or re-times the timed save as the [Backup] settings say.
    virtual void UpdateBackupTimer() = 0;

    // The main window's actions and their key assignments.
    virtual QAction *FindAction(const QString &name) const = 0;
    virtual const std::vector<QAction *> &ActionList() const = 0;
    virtual void RestoreKeyMapping() = 0;
    // An action's shortcut number (virtual key plus 8192 Shift, 16384 Ctrl,
    // 32768 Alt; 0 none) and its category ("01-File", ...).
    static int ActionShortCut(const QAction *action);
    static void SetActionShortCut(QAction *action, int shortCut);
    static QString ActionCategory(const QAction *action);

    // The folder shown in the project explorer's local-path field.
    virtual QString ProjectExplorerLocalPath() const = 0;
    // The folder to propose where the user is to pick one (a search, a new
    // project): the active project's folder when the active document lies in
    // it or no document with a file is active, else that document's folder.
    QString ProposedFolder() const;
};
