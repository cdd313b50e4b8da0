// The View menu's code explorer and code library: each window is created the
// first time it is asked for (or at start-up, when the stored dock layout
// holds it) and docks at the left edge.
#include "insightui/CodeExplorerForm.h"
#include "shell/CustomMainForm.h"
#include "insightui/LibraryForm.h"

#include "platform/Paths.h"

TCodeExplorerForm *TCustomMainForm::CreateCodeExplorer()
{
    if (!CodeExplorerForm) {
        CodeExplorerForm = new TCodeExplorerForm(this, this);
        AddLaterDockableForm(CodeExplorerForm, Qt::LeftDockWidgetArea);
    }
    return CodeExplorerForm;
}

TLibraryForm *TCustomMainForm::CreateLibraryForm()
{
    if (!LibraryForm) {
        LibraryForm = new TLibraryForm(Paths.DataPath, [this] { return GetActiveEditor(); }, this);
        AddLaterDockableForm(LibraryForm, Qt::LeftDockWidgetArea);
    }
    return LibraryForm;
}

void TCustomMainForm::ExecCodeExplorer()
{
    ShowToolWindow(CreateCodeExplorer());
}

void TCustomMainForm::ExecCodeLibrary()
{
    ShowToolWindow(CreateLibraryForm());
}
