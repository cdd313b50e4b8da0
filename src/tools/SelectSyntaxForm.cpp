/*
 * Fills one list with every highlighter of EditorModule plus a final "-- None --" entry, each
 * carrying its highlighter pointer (null for None). Fills a second list with the SQL dialect
 * names. It preselects the active document's highlighter and the shared SQL dialect.
 * DoChangeScheme, run by Apply, sets the chosen highlighter on the document's editor and the
 * chosen row as the dialect.
 */
#include "tools/SelectSyntaxForm.h"

#include "editor/CustomVeEdit.h"
#include "highlight/VeMultiSyn.h"
#include "highlight/VeSQLSyn.h"
#include "controls/DialogButtons.h"
#include "shell/EditorForm.h"
#include "shell/EditorModule.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// In the order of the SQL dialects, without the last one.
const char16_t *const kDialectNames[] = {u"Standard ", u"Interbase 6 ", u"MS SQL7 ", u"MySQL ",
                                         u"Oracle",    u"Sybase ",      u"Ingres ",  u"MS SQL2K"};

} // namespace

TSelectSyntaxForm::TSelectSyntaxForm(TEditorForm *form, QWidget *parent) : TDialogForm(parent), m_form(form)
{
    setWindowTitle(QStringLiteral("Syntax Highlighting"));
    SchemeBox = new QListWidget(this);
    SQLSchemeBox = new QListWidget(this);
    // Without a form there is no current highlighter, so "-- None --" starts chosen.
    TVeCustomHighlighter *current = form ? form->Editor->Highlighter() : nullptr;
    if (EditorModule) {
        for (TVeCustomHighlighter *highlighter : EditorModule->Highlighters()) {
            // Multi-syntax highlighters show their component name with each underscore turned into
            // a plus; the others show their language name.
            const QString name = dynamic_cast<TVeMultiSyn *>(highlighter)
                                     ? TEditorModule::ComponentName(highlighter).replace(u'_', u'+')
                                     : highlighter->GetFriendlyLanguageName();
            auto *item = new QListWidgetItem(name, SchemeBox);
            item->setData(Qt::UserRole, QVariant::fromValue(static_cast<void *>(highlighter)));
            if (highlighter == current)
                SchemeBox->setCurrentItem(item);
        }
    }
    auto *none = new QListWidgetItem(QStringLiteral("-- None --"), SchemeBox);
    none->setData(Qt::UserRole, QVariant::fromValue(static_cast<void *>(nullptr)));
    if (!current)
        SchemeBox->setCurrentItem(none);
    for (const char16_t *name : kDialectNames)
        SQLSchemeBox->addItem(QString::fromUtf16(name));
    // A dialect past the listed names leaves no row chosen.
    if (EditorModule && EditorModule->SQL && EditorModule->SQL->SQLDialect() < std::size(kDialectNames))
        SQLSchemeBox->setCurrentRow(int(EditorModule->SQL->SQLDialect()));

    QDialogButtonBox *buttons =
        ApplyCancelButtonBox(this, QStringLiteral("Apply"), QStringLiteral("Cancel"), [this] { DoChangeScheme(); });
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Select Syntax Scheme:"), this));
    layout->addWidget(SchemeBox, 2);
    layout->addWidget(new QLabel(QStringLiteral("Select SQL Dialect:"), this));
    layout->addWidget(SQLSchemeBox, 1);
    layout->addWidget(buttons);
    resize(186, 360);
}

void TSelectSyntaxForm::DoChangeScheme()
{
    // Without a document nothing is applied, not even the SQL dialect.
    if (!m_form)
        return;
    if (QListWidgetItem *item = SchemeBox->currentItem()) {
        m_form->Editor->SetHighlighter(static_cast<TVeCustomHighlighter *>(item->data(Qt::UserRole).value<void *>()));
        m_form->UpdateStatusPanel(5, m_form->GetHighlighterName());
    }
    if (EditorModule && EditorModule->SQL && SQLSchemeBox->currentRow() >= 0)
        EditorModule->SQL->SetSQLDialect(TSQLDialect(SQLSchemeBox->currentRow()));
}
