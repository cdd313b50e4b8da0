#pragma once
// The filter box of the file views: captions and their masks from a filter
// text, and the masks turned into a file model's name filters.

#include <QString>
#include <QStringList>

class QComboBox;

// Fills the box from "Caption|masks|Caption|masks..." (each caption keeps
// its masks as data) and selects the first entry, without signals.
void SetFilterItems(QComboBox *combo, const QString &filters);

// The ";"-separated masks as name filters, trimmed, blanks dropped; empty
// (every file, also one without an extension) when none is left or one of
// them is "*.*" or "*".
QStringList NameFilterMasks(const QString &masks);
