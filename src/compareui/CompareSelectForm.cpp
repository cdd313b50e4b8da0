/*
 * Builds the file selection dialog: a bold header on the base colour, two rows that each hold a
 * read-only path field and a "..." browse button, and Compare and Cancel buttons. The fields are
 * read-only, so in the dialog a name gets into them only through the browse button's open-file
 * dialog. File1 and File2 hold the chosen paths when the dialog closes.
 */
#include "compareui/CompareSelectForm.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

TCompareSelectForm::TCompareSelectForm(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Select Files"));
    auto *layout = new QVBoxLayout(this);
    auto *header = new QLabel(QStringLiteral("Select Files"), this);
    QFont bold = header->font();
    bold.setBold(true);
    bold.setPointSize(bold.pointSize() + 2);
    header->setFont(bold);
    header->setAutoFillBackground(true);
    header->setBackgroundRole(QPalette::Base);
    header->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(header);
    auto *form = new QFormLayout;
    // The field pointer is taken by reference, so File1 and File2 are set to the fields this
    // lambda creates.
    const auto row = [this, form](const QString &label, QLineEdit *&edit) {
        auto *box = new QHBoxLayout;
        edit = new QLineEdit(this);
        edit->setReadOnly(true);
        edit->setMinimumWidth(300);
        auto *browse = new QToolButton(this);
        browse->setText(QStringLiteral("..."));
        box->addWidget(edit);
        box->addWidget(browse);
        form->addRow(label, box);
        QLineEdit *target = edit;
        connect(browse, &QToolButton::clicked, this, [this, target] {
            // The dialog starts at the field's current path; a cancelled dialog returns an empty
            // name, which leaves the field unchanged.
            const QString name = QFileDialog::getOpenFileName(this, QString(), target->text());
            if (!name.isEmpty())
                target->setText(name);
        });
    };
    row(QStringLiteral("1. File :"), File1);
    row(QStringLiteral("2. File :"), File2);
    layout->addLayout(form);
    auto *buttons = new QDialogButtonBox(this);
    // Compare is the default button, so Enter accepts the dialog.
    buttons->addButton(QStringLiteral("Co&mpare"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}
