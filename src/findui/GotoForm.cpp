/*
 * Builds the Go To dialog around one line edit and hands its text to ParseGotoPosition, which
 * resolves it against the caret and line count of the form's editor; the result goes to
 * TEditorForm::GotoLine.
 */
#include "findui/GotoForm.h"

#include "editcore/VeGotoPosition.h"
#include "editor/CustomVeEdit.h"
#include "shell/EditorForm.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TGotoForm::TGotoForm(TEditorForm *form, QWidget *parent) : TDialogForm(parent, Qt::Dialog), m_form(form)
{
    setWindowTitle(QStringLiteral("Go To"));
    PositionEdit = new QLineEdit(this);
    PositionEdit->setMaxLength(21);
    auto *label = new QLabel(QStringLiteral("Goto [Line:Column]"), this);
    label->setBuddy(PositionEdit);
    auto *hint = new QLabel(
        QStringLiteral("You may use +/- marks to locate caret \r\nrelatively to the current position"), this);
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *go = buttons->addButton(QStringLiteral("&Go To"), QDialogButtonBox::AcceptRole);
    go->setDefault(true);
    buttons->addButton(QStringLiteral("&Close"), QDialogButtonBox::RejectRole);
    QPushButton *help = buttons->addButton(QStringLiteral("&Help"), QDialogButtonBox::HelpRole);
    // The Go To button runs DoGotoLine before accept. The box's accepted signal is left
    // unconnected, so the jump happens only through this lambda, which Return also reaches because
    // this is the default button.
    connect(go, &QPushButton::clicked, this, [this] {
        DoGotoLine();
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [this] {
        if (OnHelp)
            OnHelp();
    });
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(PositionEdit);
    layout->addWidget(hint);
    layout->addWidget(buttons);
}

void TGotoForm::DoGotoLine()
{
    // Without a form nothing moves, yet the dialog still closes.
    if (!m_form)
        return;
    // A non-null form must carry an Editor, which is dereferenced without a check.
    TCustomVeEdit *editor = m_form->Editor;
    m_form->GotoLine(ParseGotoPosition(PositionEdit->text(), editor->CaretXY(), editor->Lines()->GetCount()));
}
