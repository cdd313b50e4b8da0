// The View menu's code explorer and code library: each window is created the
// first time it is asked for, docks at the left edge, and its action follows
// whether it is shown.
#include "insightui/CodeExplorerForm.h"
#include "shell/CustomMainForm.h"
#include "insightui/LibraryForm.h"

#include "platform/Paths.h"

#include <QAction>

namespace {

void ShowTool(TDockableForm *form, QAction *action)
{
    // A checkable action says what it wants; otherwise the command toggles.
    if (action->isCheckable() ? action->isChecked() : form->isHidden()) {
        form->show();
        form->raise();
    } else {
        form->hide();
    }
}

} // namespace

void TCustomMainForm::ExecCodeExplorer()
{
    if (!CodeExplorerForm) {
        CodeExplorerForm = new TCodeExplorerForm(this, this);
        AddDockableForm(CodeExplorerForm, Qt::LeftDockWidgetArea);
        connect(CodeExplorerForm, &QDockWidget::visibilityChanged, acCodeExplorer, [this](bool) {
            if (acCodeExplorer->isCheckable())
                acCodeExplorer->setChecked(!CodeExplorerForm->isHidden());
        });
    }
    ShowTool(CodeExplorerForm, acCodeExplorer);
}

void TCustomMainForm::ExecCodeLibrary()
{
    if (!LibraryForm) {
        LibraryForm = new TLibraryForm(Paths.DataPath, [this] { return GetActiveEditor(); }, this);
        AddDockableForm(LibraryForm, Qt::LeftDockWidgetArea);
        connect(LibraryForm, &QDockWidget::visibilityChanged, acCodeLibrary, [this](bool) {
            if (acCodeLibrary->isCheckable())
                acCodeLibrary->setChecked(!LibraryForm->isHidden());
        });
    }
    ShowTool(LibraryForm, acCodeLibrary);
}
