#pragma once
// The script parameters dialog ("Script Parameters"): the request method and
// the name=value parameters that the previews of a document send. Apply
// writes them back to the document window; Cancel changes nothing.

#include <QDialog>

class QAction;
class QComboBox;
class QTableWidget;
class TEditorForm;

class TScriptParametersForm : public QDialog
{
public:
    TScriptParametersForm(TEditorForm &document, QWidget *parent = nullptr);

    QComboBox *ParameterType() const { return m_type; }
    QTableWidget *ParameterEditor() const { return m_grid; }
    QAction *acAdd = nullptr;
    QAction *acDelete = nullptr;
    QAction *acDeleteAll = nullptr;

    // The grid's rows as "name=value" entries; rows without a name are left out.
    QStringList Parameters() const;
    // Writes the grid and the method to the document (the Apply button).
    void Apply();

private:
    // A name that another row already has is refused: the edit is undone.
    void CheckUniqueName(int row);

    TEditorForm &m_document;
    QComboBox *m_type = nullptr;
    QTableWidget *m_grid = nullptr;
    QString m_editedName;
};
