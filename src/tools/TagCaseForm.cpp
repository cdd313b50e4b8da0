#include "tools/TagCaseForm.h"

#include "editor/CustomVeEdit.h"
#include "platform/Functions.h"
#include "controls/DialogButtons.h"
#include "shell/EditorForm.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>


TTagCaseForm::TTagCaseForm(TEditorForm *form, QWidget *parent) : TDialogForm(parent), m_form(form)
{
    setWindowTitle(QStringLiteral("Convert Case"));
    auto *group = new QGroupBox(this);
    rbUpper = new QRadioButton(QStringLiteral("Convert all tags to UPPERCASE"), group);
    rbLower = new QRadioButton(QStringLiteral("Convert all tags to lowercase"), group);
    rbUpper->setChecked(true);
    auto *groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(rbUpper);
    groupLayout->addWidget(rbLower);
    QDialogButtonBox *buttons =
        ApplyCancelButtonBox(this, QStringLiteral("&Apply"), QStringLiteral("&Cancel"), [this] { DoChangeCase(); });
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group);
    // The conversion is one step that Undo takes back.
    layout->addWidget(new QLabel(QStringLiteral("Note: Undo takes the whole conversion back"), this));
    layout->addWidget(buttons);
}

void TTagCaseForm::DoChangeCase()
{
    ConvertDocument(m_form, rbLower->isChecked());
}

void TTagCaseForm::ConvertDocument(TEditorForm *form, bool lowerCase)
{
    if (!form || !form->CanEditText())
        return;
    TCustomVeEdit *editor = form->Editor;
    // The lines joined by one break each, as the selection of the whole text
    // reads them (a tag may span lines).
    QString text;
    const int count = editor->Lines()->GetCount();
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            text += u'\n';
        text += editor->Lines()->Get(i);
    }
    const QString converted = ConvertTagCase(text, lowerCase);
    if (converted == text)
        return;
    // Only letters change case, so every line keeps its place: the changed
    // lines are given their new text, and the caret, the selection, the
    // bookmarks and the view stay; undo gives them back as they were.
    editor->ReplaceLinesInPlace(converted.split(u'\n'));
}
