#pragma once
// TGotoForm ("Go To"): moves the caret of a document to "[+|-]line[:[+|-]col]".

#include "shell/DialogForm.h"

class QLineEdit;
class TEditorForm;

class TGotoForm : public TDialogForm
{
public:
    explicit TGotoForm(TEditorForm *form, QWidget *parent = nullptr);

    QLineEdit *PositionEdit = nullptr;
    // "&Go To": moves the caret to the position typed.
    void DoGotoLine();
    // "&Help" runs this when set.
    std::function<void()> OnHelp;

private:
    TEditorForm *m_form;
};
