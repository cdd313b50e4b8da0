// The options dialog's Associations page: the file extensions the desktop
// opens with the program. The list changes only on the page until Apply.

#include "options/OptionsForm.h"

#include "settings/Configuration.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {

// The settings section that holds the list. OptionsForm::DoApply writes the same section under a
// literal of its own, so the two spellings must stay equal.
const QString kAssociatedFileTypes = QStringLiteral("AssociatedFileTypes");

} // namespace

QWidget *TOptionsForm::CreateAssociationsPage()
{
    auto *page = new QWidget(this);
    RegisteredFileList = new QListWidget(page);
    RegisteredFileList->setObjectName(QStringLiteral("RegisteredFileList"));
    // The list shows its items sorted, whatever order they were added in, so ListedAssociations
    // returns them in alphabetical order.
    RegisteredFileList->setSortingEnabled(true);
    RegExtEdit = new QLineEdit(page);
    RegExtEdit->setObjectName(QStringLiteral("RegExtEdit"));
    RegExtEdit->setMaxLength(32);
    // Letters and digits only, in lower case.
    RegExtEdit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[A-Za-z0-9]*")), RegExtEdit));
    // The validator lets upper-case letters through, and this handler lowers them as they are
    // typed. Lowering ASCII letters keeps the length, so the saved cursor position is still valid.
    connect(RegExtEdit, &QLineEdit::textEdited, this, [this](const QString &text) {
        const QString lower = text.toLower();
        if (lower != text) {
            const int cursor = RegExtEdit->cursorPosition();
            RegExtEdit->setText(lower);
            RegExtEdit->setCursorPosition(cursor);
        }
    });
    AddExtButton = new QPushButton(QStringLiteral("Add"), page);
    AddExtButton->setObjectName(QStringLiteral("AddExtButton"));
    RemoveExtButton = new QPushButton(QStringLiteral("Remove"), page);
    RemoveExtButton->setObjectName(QStringLiteral("RemoveExtButton"));
    connect(AddExtButton, &QPushButton::clicked, this, [this] { DoRegisterFileType(); });
    connect(RemoveExtButton, &QPushButton::clicked, this, [this] { DoUnRegisterFileType(); });

    auto *grid = new QGridLayout(page);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Associated File Types:"), page), 0, 0);
    grid->addWidget(RegisteredFileList, 1, 0, 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("Extension:"), page), 0, 1);
    grid->addWidget(RegExtEdit, 1, 1);
    auto *buttons = new QVBoxLayout;
    buttons->addWidget(AddExtButton);
    buttons->addWidget(RemoveExtButton);
    buttons->addStretch(1);
    grid->addLayout(buttons, 2, 1);
    grid->setColumnStretch(0, 1);
    grid->setRowStretch(3, 1);
    return page;
}

// Reads the list as saved. DoApply also takes it before writing, as the previous set for
// OnUpdateAssociations.
QStringList TOptionsForm::StoredAssociations() const
{
    return Configuration->SettingsIni().ReadList(kAssociatedFileTypes);
}

// The page's current list, in the sorted order it is shown in.
QStringList TOptionsForm::ListedAssociations() const
{
    QStringList listed;
    for (int i = 0; i < RegisteredFileList->count(); ++i)
        listed.append(RegisteredFileList->item(i)->text());
    return listed;
}

void TOptionsForm::LoadFileAssociationsPage()
{
    // Adds the stored entries without clearing the list first, so this must run only once per
    // dialog.
    RegisteredFileList->addItems(StoredAssociations());
}

void TOptionsForm::DoRegisterFileType()
{
    // The edit is emptied and refocused before the checks, so even an empty or duplicate entry
    // resets it for the next one.
    const QString typed = RegExtEdit->text().trimmed().toLower();
    RegExtEdit->clear();
    RegExtEdit->setFocus();
    // An empty extension would associate every file without one.
    if (typed.isEmpty())
        return;
    // The flag is set even when the entry is already listed, so Apply then rewrites the section as
    // the list stands.
    AssociationsModified = true;
    // A dot is prefixed: typing "php" lists ".php". The exact, case-sensitive match below keeps
    // ".php" from being listed twice.
    const QString extension = u'.' + typed;
    if (RegisteredFileList->findItems(extension, Qt::MatchFixedString | Qt::MatchCaseSensitive).isEmpty())
        RegisteredFileList->addItem(extension);
}

void TOptionsForm::DoUnRegisterFileType()
{
    AssociationsModified = true;
    // Deleting the item removes it from the list. With no current item this deletes null, which
    // does nothing, but the flag is still set.
    delete RegisteredFileList->currentItem();
}
