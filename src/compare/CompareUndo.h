#pragma once
// The undo list of a compare pane: the last 100 editing steps, replayed through
// the pane's own editing operations. A step that belongs to the one before it
// (the text that replaced a selection) says so in Linked, and the two are
// undone and redone together.

#include "compare/CompareLines.h"

#include <QPoint>
#include <QString>
#include <vector>

enum TUndoKind : quint8 { ukCharTyped, ukCharDeleted, ukSelectionDeleted, ukTextInserted, ukRowsReplaced };

// A row as a block copy found it or left it.
struct TUndoRow {
    QString Text;
    TLineObj Obj;
};

struct TUndoItem {
    TUndoKind Kind = ukCharTyped;
    QPoint CaretBefore;
    qint64 SelBefore = 0;
    qint64 AnchorBefore = 0;
    QPoint CaretAfter;
    qint64 SelMinAfter = 0;
    qint64 SelAfter = 0;
    QString OldText;
    QString NewText;
    // Undone and redone together with the item before it.
    bool Linked = false;
    // ukRowsReplaced: rows from FirstRow on, as they were and as they became.
    int FirstRow = 0;
    std::vector<TUndoRow> OldRows;
    std::vector<TUndoRow> NewRows;
};

class TCodeEditCore;

class TUndo
{
public:
    explicit TUndo(TCodeEditCore &Owner) : m_owner(Owner) {}

    void Add(const TUndoItem &Item);
    void Clear();
    bool DoUndo();
    bool DoRedo();
    bool CanUndo() const { return !m_items.empty() && m_position >= 1; }
    bool CanRedo() const { return m_position < int(m_items.size()); }
    bool Replaying() const { return m_replaying; }
    int Position() const { return m_position; }
    int Count() const { return int(m_items.size()); }
    const TUndoItem &Item(int Index) const { return m_items[std::size_t(Index)]; }

    int MaxSteps = 100;

private:
    void Undo(const TUndoItem &Item);
    void Redo(const TUndoItem &Item);
    // Types Key with the caret where it stood before the item, nothing selected.
    void TypeBefore(const TUndoItem &Item, QChar Key);
    // Selects from where the item started to the caret.
    void SelectFromBefore(const TUndoItem &Item);

    TCodeEditCore &m_owner;
    std::vector<TUndoItem> m_items;
    int m_position = 0;
    bool m_replaying = false;
};
