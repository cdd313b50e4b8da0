#pragma once
// TSelectSyntaxForm ("Syntax Highlighting"): the highlighter of the active
// document and the dialect of the shared SQL highlighter.

#include "shell/DialogForm.h"

class QListWidget;
class TEditorForm;

class TSelectSyntaxForm : public TDialogForm
{
public:
    explicit TSelectSyntaxForm(TEditorForm *form, QWidget *parent = nullptr);

    QListWidget *SchemeBox = nullptr;
    QListWidget *SQLSchemeBox = nullptr;
    // "Apply".
    void DoChangeScheme();

private:
    TEditorForm *m_form;
};
