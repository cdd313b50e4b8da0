#pragma once
// The code library: a tool window that shows one code-library file as a tree
// (PHP, phpDocumentor, HTML, CSS, JavaScript) filtered by a name prefix;
// double-clicking an entry inserts it into the active document.

#include "shell/DockableForm.h"

#include <QIcon>

#include <functional>

class QColor;
class QComboBox;
class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;
class TCustomVeEdit;
struct TLibraryNode;

class TLibraryForm : public TDockableForm
{
public:
    // activeEditor gives the editor of the active document, or null.
    TLibraryForm(QString dataPath, std::function<TCustomVeEdit *()> activeEditor, QWidget *parent = nullptr);

    // The colour of the grid lines between the tree's rows.
    static const QColor &GridColour();

    QComboBox *CmbxLibrary = nullptr;
    QLineEdit *EdtPattern = nullptr;
    QTreeWidget *LibraryTree = nullptr;

    void CmbxLibraryChange();
    void EdtPatternChange();
    // Inserts the item's text at the active editor's selection and places the caret.
    void LibraryTreeDblClick(QTreeWidgetItem *item);
    // Why the last library could not be read (empty when it loaded or is missing).
    const QString &LoadError() const { return m_loadError; }

private:
    // Image 0 for entries with children, 1 for the others.
    QIcon m_groupIcon, m_leafIcon;
    bool Load(const QString &fileName, const std::function<void(const TLibraryNode &root)> &fill);
    QTreeWidgetItem *AddVtChild(QTreeWidgetItem *parent, const QString &caption, const QString &insertText);
    void GetNodes(QTreeWidgetItem *parent, const TLibraryNode &element, const QString &suffix,
                  const QString &containerName);

    QString m_dataPath;
    std::function<TCustomVeEdit *()> m_activeEditor;
    QString m_loadError;
};
