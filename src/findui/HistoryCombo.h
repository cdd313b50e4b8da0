#pragma once
// The text boxes of the search windows: the earlier entries are offered in
// the drop-down list, and what the user types stays as typed (no completion
// from the list, no entry added by Return).

#include <QStringList>

class QComboBox;
class QWidget;

// The width the boxes ask for, in characters, whatever their entries.
inline constexpr int kHistoryComboCharacters = 40;

QComboBox *NewHistoryCombo(QWidget *parent, const QStringList &items);
