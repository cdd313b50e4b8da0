// The main window's Find in Files command, its Search Results tool window and
// the file compare window.
#include "compareui/CompareMainForm.h"
#include "shell/CustomMainForm.h"
#include "findui/SearchResultForm.h"

TSearchResultForm *TCustomMainForm::SearchResultForm()
{
    // Made on first use, or at start-up when the stored dock layout holds it.
    auto *form = findChild<TSearchResultForm *>(QStringLiteral("SearchResultForm"), Qt::FindDirectChildrenOnly);
    if (!form) {
        form = new TSearchResultForm(*this);
        AddLaterDockableForm(form, Qt::BottomDockWidgetArea);
    }
    return form;
}

void TCustomMainForm::ExecExFind()
{
    SearchResultForm()->Execute(false);
}

void TCustomMainForm::ExecSearchResults()
{
    ShowToolWindow(SearchResultForm());
}

void TCustomMainForm::ExecCompareFile()
{
    auto *form = new TCompareMainForm(this);
    form->setWindowFlag(Qt::Window);
    form->showMaximized();
}

bool TCustomMainForm::CloseCompareWindows()
{
    const QList<TCompareMainForm *> forms = findChildren<TCompareMainForm *>(Qt::FindDirectChildrenOnly);
    for (TCompareMainForm *form : forms)
        if (!form->QueryClose())
            return false;
    for (TCompareMainForm *form : forms)
        form->close();
    return true;
}
