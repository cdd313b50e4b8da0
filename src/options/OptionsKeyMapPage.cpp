// The options dialog's Key Mappings page: the shortcut of every action of the
// main window, changed on the actions at once. A shortcut belongs to one
// action at most: taking one that another action holds asks first and takes
// it from that action.

#include "options/OptionsForm.h"

#include "platform/VirtualKeys.h"
#include "settings/Configuration.h"
#include "settings/MessageBoxes.h"
#include "shell/MainServices.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// A caption without its accelerator marks ("&&" is one "&").
QString PlainCaption(const QString &caption)
{
    // Example: "&Save" gives "Save", "Find && Replace" gives "Find & Replace", and a trailing "&"
    // is dropped.
    QString plain;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == u'&') {
            if (i + 1 < caption.size() && caption[i + 1] == u'&')
                plain += caption[++i];
            continue;
        }
        plain += caption[i];
    }
    return plain;
}

} // namespace

QWidget *TOptionsForm::CreateKeyMappingPage()
{
    auto *page = new QWidget(this);
    CategoryList = new QListWidget(page);
    CategoryList->setObjectName(QStringLiteral("CategoryList"));
    // Sorted, so row 0 is the alphabetically first category rather than the first one added.
    CategoryList->setSortingEnabled(true);
    CategoryList->setMaximumWidth(130);
    ShortCutList = new QTreeWidget(page);
    ShortCutList->setObjectName(QStringLiteral("ShortCutList"));
    ShortCutList->setHeaderLabels({QStringLiteral("Command"), QStringLiteral("ShortCut")});
    ShortCutList->setRootIsDecorated(false);
    ShortCutList->setSelectionBehavior(QAbstractItemView::SelectRows);
    ShortCutList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ShortCutList->setColumnWidth(0, 150);
    ShortCutList->header()->setStretchLastSection(true);
    // OldHotKey is disabled because it only displays the current shortcut; NewHotKey takes the key
    // to assign.
    OldHotKey = new TVeHotKey(page);
    OldHotKey->setObjectName(QStringLiteral("OldHotKey"));
    OldHotKey->setEnabled(false);
    NewHotKey = new TVeHotKey(page);
    NewHotKey->setObjectName(QStringLiteral("NewHotKey"));
    // Nothing is shown before a command is chosen.
    OldHotKey->SetHotKey(0);
    NewHotKey->SetHotKey(0);
    AssignButton = new QPushButton(QStringLiteral("Assign"), page);
    AssignButton->setObjectName(QStringLiteral("AssignButton"));
    ClearButton = new QPushButton(QStringLiteral("Clear"), page);
    ClearButton->setObjectName(QStringLiteral("ClearButton"));

    auto *lists = new QHBoxLayout;
    lists->addWidget(CategoryList);
    lists->addWidget(ShortCutList, 1);
    auto *keys = new QGridLayout;
    keys->addWidget(new QLabel(QStringLiteral("Current ShortCut:"), page), 0, 0);
    keys->addWidget(OldHotKey, 0, 1);
    keys->addWidget(new QLabel(QStringLiteral("New ShortCut:"), page), 1, 0);
    keys->addWidget(NewHotKey, 1, 1);
    keys->addWidget(AssignButton, 1, 2);
    keys->addWidget(ClearButton, 1, 3);
    keys->setColumnStretch(1, 1);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(lists, 1);
    layout->addLayout(keys);

    connect(CategoryList, &QListWidget::currentRowChanged, this, [this] { CategoryListClick(); });
    connect(ShortCutList, &QTreeWidget::currentItemChanged, this, [this] { ShortCutListClick(); });
    connect(AssignButton, &QPushButton::clicked, this, [this] { DoAssignShortCut(); });
    connect(ClearButton, &QPushButton::clicked, this, [this] { DoClearShortCut(); });
    return page;
}

void TOptionsForm::LoadKeyMappingPage()
{
    // m_actions is the list every other method of this page iterates; it is read once per load.
    m_actions = m_mainForm.ActionList();
    const QSignalBlocker block(CategoryList);
    QStringList categories;
    for (QAction *action : m_actions) {
        const QString category = TMainServices::ActionCategory(action);
        // Each category is added once, on its first appearance, and the sorted list then reorders
        // them.
        if (!categories.contains(category)) {
            categories.append(category);
            CategoryList->addItem(category);
        }
    }
    // Signals are blocked during the fill, so the rows for row 0 are built by the explicit call
    // that follows.
    CategoryList->setCurrentRow(0);
    CategoryListClick();
}

void TOptionsForm::CategoryListClick()
{
    QListWidgetItem *category = CategoryList->currentItem();
    if (!category)
        return;
    // The selected action's objectName is kept across the rebuild, so after Assign or Clear the
    // same row stays selected. Rows of another category never match, so switching category leaves
    // no row current.
    const QString selectedAction =
        ShortCutList->currentItem() ? ShortCutList->currentItem()->data(0, Qt::UserRole).toString() : QString();
    // Blocked so that clearing and refilling do not run ShortCutListClick, which would reset both
    // hot key fields.
    const QSignalBlocker block(ShortCutList);
    ShortCutList->clear();
    for (QAction *action : m_actions) {
        if (TMainServices::ActionCategory(action).compare(category->text(), Qt::CaseInsensitive) != 0)
            continue;
        auto *row = new QTreeWidgetItem(
            ShortCutList, {PlainCaption(action->text()), ShortCutToText(TMainServices::ActionShortCut(action))});
        // Each row stores its action's objectName, which FindAction uses to get the action back.
        row->setData(0, Qt::UserRole, action->objectName());
        row->setIcon(0, action->icon());
        if (action->objectName() == selectedAction)
            ShortCutList->setCurrentItem(row);
    }
    ShortCutList->resizeColumnToContents(0);
    // Sized to fit the captions, but never narrower than 150.
    ShortCutList->setColumnWidth(0, std::max(150, ShortCutList->columnWidth(0)));
}

void TOptionsForm::ShortCutListClick()
{
    QTreeWidgetItem *row = ShortCutList->currentItem();
    if (!row)
        return;
    const QAction *action = m_mainForm.FindAction(row->data(0, Qt::UserRole).toString());
    // An action that can no longer be found shows no shortcut.
    OldHotKey->SetHotKey(action ? TShortCut(TMainServices::ActionShortCut(action)) : 0);
    NewHotKey->SetHotKey(0);
}

void TOptionsForm::DoAssignShortCut()
{
    QTreeWidgetItem *row = ShortCutList->currentItem();
    const int shortCut = NewHotKey->HotKey();
    // No shortcut is nothing to assign (Clear takes one off).
    if (!row || shortCut == 0 || shortCut == int(OldHotKey->HotKey()))
        return;
    // Set before the action lookup and the confirmation, so it stays set even if the user
    // declines.
    KeyMapModified = true;
    QAction *target = m_mainForm.FindAction(row->data(0, Qt::UserRole).toString());
    if (!target)
        return;
    // Every other action holding the key is collected, but the question names only the first of
    // them.
    std::vector<QAction *> holders;
    for (QAction *action : m_actions)
        if (action != target && TMainServices::ActionShortCut(action) == shortCut)
            holders.push_back(action);
    if (!holders.empty()) {
        const QString text = QString::fromUtf16(sShortcutAssigned)
                                 .arg(ShortCutToText(TShortCut(shortCut)), PlainCaption(holders.front()->text()));
        if (Question(text, QStringLiteral("Confirmation")) != mrYes)
            return;
        // A key map written by hand may give the shortcut to several actions.
        for (QAction *holder : holders)
            TMainServices::SetActionShortCut(holder, 0);
    }
    // The current-shortcut field is updated and the list rebuilt, so the row shows the new key and
    // any former holder in the same category shows none.
    TMainServices::SetActionShortCut(target, shortCut);
    OldHotKey->SetHotKey(TShortCut(shortCut));
    CategoryListClick();
}

void TOptionsForm::DoClearShortCut()
{
    QTreeWidgetItem *row = ShortCutList->currentItem();
    if (!row)
        return;
    KeyMapModified = true;
    if (QAction *action = m_mainForm.FindAction(row->data(0, Qt::UserRole).toString()))
        TMainServices::SetActionShortCut(action, 0);
    OldHotKey->SetHotKey(0);
    CategoryListClick();
}

void TOptionsForm::StoreKeyMappingPage()
{
    const QString section = QStringLiteral("Keymap");
    // The section is erased first so that only the current actions remain. Each action is written
    // under its objectName, with 0 meaning no shortcut.
    KeymapIni->EraseSection(section);
    for (QAction *action : m_actions)
        KeymapIni->WriteInteger(section, action->objectName(), TMainServices::ActionShortCut(action));
}
