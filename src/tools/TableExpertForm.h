#pragma once
// TTableExpertForm ("Table Designer"): a <table> with its rows and cells
// typed into a grid.

#include "platform/Color.h"
#include "shell/DialogForm.h"

class QComboBox;
class QPushButton;
class QSpinBox;
class QTableWidget;
class TEditorForm;
struct TTableTagSpec;

class TTableExpertForm : public TDialogForm
{
public:
    explicit TTableExpertForm(TEditorForm *form, QWidget *parent = nullptr);

    QTableWidget *Grid = nullptr;
    QSpinBox *RowCount = nullptr, *ColCount = nullptr, *WidthEdit = nullptr, *HeightEdit = nullptr,
             *CellPadding = nullptr, *CellSpacing = nullptr, *BorderEdit = nullptr;
    QComboBox *WidthType = nullptr, *HeightType = nullptr, *Alignment = nullptr, *Frame = nullptr, *Rules = nullptr;
    QPushButton *BgColor = nullptr, *BorderColor = nullptr;

    // The chosen colour of a colour button (clNone: automatic).
    static TColor ButtonColor(const QPushButton *button);
    static void SetButtonColor(QPushButton *button, TColor color);

    // The grid takes the numbers of rows and columns.
    void UpdateGrid();
    // "%" limits the size to 100; "px" lifts the limit.
    void UnitChange(QComboBox *unit, QSpinBox *size);
    // "&Apply": the table replaces the selection or goes in at the caret.
    void DoInsertTable();
    TTableTagSpec Spec() const;

private:
    TEditorForm *m_form;
};
