/*
 * Shows a dialog that edits a document's request method and its name=value parameters in a
 * two-column grid, filled from the document when it is built. Tool bar actions add, delete and
 * clear rows. An edit that gives a row another row's name is undone, using the name the cell held
 * when it became current. Only the Apply button writes back to the document, through Parameters,
 * which rebuilds the entries from the grid.
 */
#include "preview/ScriptParametersForm.h"

#include "shell/EditorForm.h"

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

TScriptParametersForm::TScriptParametersForm(TEditorForm &document, QWidget *parent)
    : QDialog(parent), m_document(document)
{
    setWindowTitle(QStringLiteral("Script Parameters"));
    auto *layout = new QVBoxLayout(this);
    auto *toolBar = new QToolBar(this);
    toolBar->addWidget(new QLabel(QStringLiteral("Request Type "), toolBar));
    m_type = new QComboBox(toolBar);
    m_type->addItems({QStringLiteral("GET"), QStringLiteral("POST")});
    toolBar->addWidget(m_type);
    toolBar->addSeparator();
    acAdd = toolBar->addAction(QIcon::fromTheme(QStringLiteral("list-add")), QStringLiteral("Add Parameter"));
    acDelete = toolBar->addAction(QIcon::fromTheme(QStringLiteral("list-remove")), QStringLiteral("Delete Parameter"));
    acDeleteAll = toolBar->addAction(QIcon::fromTheme(QStringLiteral("edit-clear")), QStringLiteral("Clear All Parameters"));
    layout->addWidget(toolBar);

    m_grid = new QTableWidget(0, 2, this);
    m_grid->setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Value")});
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->verticalHeader()->hide();
    layout->addWidget(m_grid, 1);

    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("Apply"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    // Apply runs before accept, so the document changes only through this button; Cancel just
    // rejects.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        Apply();
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // Each entry splits at its first '=', so "a=b=c" gives name "a" and value "b=c". An entry
    // without '=' becomes a name with an empty value.
    for (const QString &entry : document.RequestParameters) {
        const qsizetype equals = entry.indexOf(u'=');
        const int row = m_grid->rowCount();
        m_grid->insertRow(row);
        m_grid->setItem(row, 0, new QTableWidgetItem(equals < 0 ? entry : entry.left(equals)));
        m_grid->setItem(row, 1, new QTableWidgetItem(equals < 0 ? QString() : entry.mid(equals + 1)));
    }
    // Index 1 is POST because of the order the items were added in above.
    m_type->setCurrentIndex(document.RequestMethod == rmPost ? 1 : 0);

    // Both cells get items at once, so the new row has cells to edit; editing then opens in the
    // name cell.
    connect(acAdd, &QAction::triggered, this, [this] {
        const int row = m_grid->rowCount();
        m_grid->insertRow(row);
        m_grid->setItem(row, 0, new QTableWidgetItem);
        m_grid->setItem(row, 1, new QTableWidgetItem);
        m_grid->setCurrentCell(row, 0);
        m_grid->editItem(m_grid->item(row, 0));
    });
    connect(acDelete, &QAction::triggered, this, [this] {
        if (m_grid->rowCount() > 0 && m_grid->currentRow() >= 0)
            m_grid->removeRow(m_grid->currentRow());
    });
    connect(acDeleteAll, &QAction::triggered, this, [this] { m_grid->setRowCount(0); });
    // Remembers the text of a name cell when it becomes current; CheckUniqueName puts it back when
    // an edit would duplicate another row.
    connect(m_grid, &QTableWidget::currentItemChanged, this, [this](QTableWidgetItem *item) {
        m_editedName = item && item->column() == 0 ? item->text() : QString();
    });
    // Connected after the rows were loaded, so loading does not run the duplicate check.
    connect(m_grid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        if (item->column() == 0)
            CheckUniqueName(item->row());
    });
    // Wide enough for the whole tool bar, whose buttons would otherwise hide in its overflow.
    resize(std::max(420, sizeHint().width()), 300);
}

// A non-empty name that another row already has is replaced by m_editedName. The grid's signals
// are blocked meanwhile, so the restoring setText does not raise itemChanged and run this check
// again. An accepted name becomes the remembered one. Empty names never count as duplicates, so
// several rows may be blank.
void TScriptParametersForm::CheckUniqueName(int row)
{
    QTableWidgetItem *item = m_grid->item(row, 0);
    const QString name = item->text();
    for (int other = 0; other < m_grid->rowCount(); ++other) {
        if (other != row && m_grid->item(other, 0) && !name.isEmpty() && m_grid->item(other, 0)->text() == name) {
            const QSignalBlocker blocker(m_grid);
            item->setText(m_editedName);
            return;
        }
    }
    m_editedName = name;
}

// A row with a name but no value cell still gives "name=".
QStringList TScriptParametersForm::Parameters() const
{
    QStringList result;
    for (int row = 0; row < m_grid->rowCount(); ++row) {
        const QString name = m_grid->item(row, 0) ? m_grid->item(row, 0)->text() : QString();
        if (name.isEmpty())
            continue;
        result += name + u'=' + (m_grid->item(row, 1) ? m_grid->item(row, 1)->text() : QString());
    }
    return result;
}

// Any method index other than 1 maps to rmGet.
void TScriptParametersForm::Apply()
{
    m_document.RequestParameters = Parameters();
    m_document.RequestMethod = m_type->currentIndex() == 1 ? rmPost : rmGet;
}
