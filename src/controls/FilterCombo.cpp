/*
 * Turns pipe-separated filter text into combo entries and semicolon-separated masks into name
 * filters.
 */
#include "controls/FilterCombo.h"

#include <QComboBox>
#include <QSignalBlocker>

void SetFilterItems(QComboBox *combo, const QString &filters)
{
    const QStringList parts = filters.split(u'|');
    const QSignalBlocker blocker(combo);
    combo->clear();
    // Only whole pairs count: "A|*.a|B" gives one entry, and the trailing caption is dropped.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        combo->addItem(parts[i], parts[i + 1]);
    combo->setCurrentIndex(combo->count() > 0 ? 0 : -1);
}

QStringList NameFilterMasks(const QString &masks)
{
    QStringList result;
    for (const QString &mask : masks.split(u';', Qt::SkipEmptyParts))
        if (!mask.trimmed().isEmpty())
            result.append(mask.trimmed());
    if (result.contains(QStringLiteral("*.*")) || result.contains(QStringLiteral("*")))
        result.clear();
    return result;
}
