#pragma once
// TTagCaseForm ("Convert Case"): converts the tags of the whole document to
// upper or lower case, as one step that Undo takes back.

#include "shell/DialogForm.h"

class QRadioButton;
class TEditorForm;

class TTagCaseForm : public TDialogForm
{
public:
    explicit TTagCaseForm(TEditorForm *form, QWidget *parent = nullptr);

    QRadioButton *rbUpper = nullptr, *rbLower = nullptr;
    // "&Apply".
    void DoChangeCase();

    // Replaces the editor's text by its tag-case conversion as one undo step;
    // the caret stays. Nothing for a read-only editor or when nothing changes.
    static void ConvertDocument(TEditorForm *form, bool lowerCase);

private:
    TEditorForm *m_form;
};
