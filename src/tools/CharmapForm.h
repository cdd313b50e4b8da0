#pragma once
// TCharmapForm ("HTML Entities"): the characters of the entity file
// "htmlentity.dat" (one a line: the character, a tab, the entity reference,
// a tab, a description) in a grid of 18 columns, six rows in view; a double
// click inserts the entity reference into the active document. It opens
// centred over its window, stays open beside the documents and frees itself
// when closed.

#include <QStringList>
#include <QWidget>

#include <functional>

class QLabel;
class QTableWidget;

inline constexpr const char16_t *kEntityFileName = u"htmlentity.dat";

class TCharmapForm : public QWidget
{
public:
    static constexpr int kColumns = 18;
    // Rows in view at once.
    static constexpr int kRows = 6;

    // fileName: the entity file; a missing file gives an empty map.
    explicit TCharmapForm(const QString &fileName, QWidget *parent = nullptr);

    QTableWidget *EntityGrid = nullptr;
    QLabel *DescriptionLabel = nullptr;
    // Inserts an entity reference into the active document (none: nothing).
    std::function<void(const QString &reference)> OnInsert;

    const QStringList &Lines() const { return m_lines; }
    // The parts of the line of a cell; empty outside the lines.
    QString ReferenceAt(int row, int column) const;
    QString DescriptionAt(int row, int column) const;

    void EntityGridClick(int row, int column);
    void EntityGridDblClick(int row, int column);

private:
    QString LineAt(int row, int column) const;
    QStringList m_lines;
};
