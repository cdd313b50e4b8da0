#pragma once
// TGraphicExpertForm ("Insert Image"): an <img> tag for a picture file, its
// path relative to the document, its size read from the picture.

#include "shell/DialogForm.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class TEditorForm;
struct TImageTagSpec;

// Whether inserted tags are lower case: [General] "TagCase" 0 (the default).
bool LowerCaseTags();

class TGraphicExpertForm : public TDialogForm
{
public:
    explicit TGraphicExpertForm(TEditorForm *form, QWidget *parent = nullptr);

    QLineEdit *FileNameEdit = nullptr;
    QLineEdit *AltText = nullptr;
    QComboBox *AlignEdit = nullptr;
    QSpinBox *BorderEdit = nullptr, *HeightEdit = nullptr, *WidthEdit = nullptr, *HSpaceEdit = nullptr,
             *VSpaceEdit = nullptr;
    QLabel *Preview = nullptr;

    // A new file name: the picture is shown, the name made relative to the
    // document's folder, the size and alternate text filled in. A file that
    // is no readable picture changes nothing.
    void FileNameEditChange();
    // "&OK": the tag replaces the selection or goes in at the caret.
    void DoInsertImage();
    TImageTagSpec Spec() const;

private:
    TEditorForm *m_form;
    bool m_changing = false;
};
