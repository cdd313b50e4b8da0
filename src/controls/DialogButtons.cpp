/*
 * Two helpers for the Apply and Cancel buttons. The first builds a button box whose Apply runs a
 * callback and then accepts the dialog. The second only lays out two plain buttons and leaves
 * their wiring to the caller.
 */
#include "controls/DialogButtons.h"

#include <QBoxLayout>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>

QDialogButtonBox *ApplyCancelButtonBox(QDialog *dialog, const QString &applyCaption, const QString &cancelCaption,
                                       std::function<void()> apply)
{
    auto *buttons = new QDialogButtonBox(dialog);
    QPushButton *applyButton = buttons->addButton(applyCaption, QDialogButtonBox::AcceptRole);
    buttons->addButton(cancelCaption, QDialogButtonBox::RejectRole);
    // The clicked signal of Apply is used instead of the box's accepted signal, so apply runs
    // first and the dialog then closes as accepted.
    QObject::connect(applyButton, &QPushButton::clicked, dialog, [dialog, apply = std::move(apply)] {
        apply();
        dialog->accept();
    });
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

void AddApplyCancelRow(QWidget *owner, QBoxLayout *layout, QPushButton *&apply, QPushButton *&cancel)
{
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(12, 0, 12, 0);
    // The stretch before the buttons pushes them to the right edge.
    buttons->addStretch();
    apply = new QPushButton(QStringLiteral("&Apply"), owner);
    cancel = new QPushButton(QStringLiteral("&Cancel"), owner);
    buttons->addWidget(apply);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
}
