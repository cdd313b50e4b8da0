#include "findui/HistoryCombo.h"

#include <QComboBox>

QComboBox *NewHistoryCombo(QWidget *parent, const QStringList &items)
{
    auto *combo = new QComboBox(parent);
    combo->setEditable(true);
    // An editable box completes from its items by default: "echo 4" would
    // become "echo 45;" from the history.
    combo->setCompleter(nullptr);
    combo->setInsertPolicy(QComboBox::NoInsert);
    // A long entry in the history must not widen the box (and its window)
    // beyond the screen: the box asks for room for a few dozen characters.
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMinimumContentsLength(kHistoryComboCharacters);
    combo->addItems(items);
    combo->setCurrentIndex(-1);
    combo->setEditText(QString());
    return combo;
}
