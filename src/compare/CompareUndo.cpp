/*
 * Records edits as items and replays them through the owning pane's own editing calls. m_position
 * splits the list: items before it are undone by DoUndo, items from it on are redone by DoRedo,
 * and Add first drops that redo tail. m_replaying is set during a replay, so any Add made
 * meanwhile is ignored. A chain of Linked items counts as one step when undone, redone and limited
 * by MaxSteps.
 */
#include "compare/CompareUndo.h"

#include "compare/CodeEditCore.h"

#include <algorithm>

void TUndo::Add(const TUndoItem &Item)
{
    // A MaxSteps of 0 or less turns recording off.
    if (m_replaying || MaxSteps <= 0)
        return;
    // Example: 5 items with position 3 keep the first 3, so the new item becomes the fourth and
    // the two undone steps can no longer be redone.
    m_items.resize(std::size_t(std::min<int>(m_position, int(m_items.size()))));
    m_items.push_back(Item);
    // The limit counts steps, and the oldest goes whole with the items linked
    // to it: half of a step undone would leave a text that never was.
    const auto steps = [this] {
        return std::count_if(m_items.begin(), m_items.end(), [](const TUndoItem &item) { return !item.Linked; });
    };
    // Example: MaxSteps 2 with A, B (linked), C, D counts 3 steps, so A and B are removed
    // together, leaving C and D. The first item always goes, even when it is itself marked Linked.
    while (steps() > MaxSteps) {
        auto end = m_items.begin() + 1;
        while (end != m_items.end() && end->Linked)
            ++end;
        m_items.erase(m_items.begin(), end);
    }
    m_position = int(m_items.size());
}

void TUndo::Clear()
{
    m_items.clear();
    m_position = 0;
}

bool TUndo::DoUndo()
{
    if (m_items.empty() || m_position <= 0)
        return false;
    // Clamps a position beyond the list before stepping back.
    m_position = std::min(m_position, int(m_items.size()));
    m_replaying = true;
    // A linked chain is undone from its last item back to its first.
    for (;;) {
        --m_position;
        const TUndoItem &item = m_items[std::size_t(m_position)];
        Undo(item);
        // Stops at an unlinked item, which heads its chain, or at the start of the list.
        if (!item.Linked || m_position == 0)
            break;
    }
    m_replaying = false;
    // The pane is told once per call, not once per replayed item.
    m_owner.Invalidate();
    return true;
}

bool TUndo::DoRedo()
{
    if (m_items.empty() || m_position >= int(m_items.size()))
        return false;
    m_replaying = true;
    do {
        Redo(m_items[std::size_t(m_position)]);
        ++m_position;
    } while (m_position < int(m_items.size()) && m_items[std::size_t(m_position)].Linked);
    m_replaying = false;
    m_owner.Invalidate();
    return true;
}

namespace {

// The key that types a recorded character: its first unit, a line break
// when it is empty.
QChar KeyOf(const QString &text)
{
    return text.isEmpty() ? QChar(13) : text[0];
}

} // namespace

void TUndo::TypeBefore(const TUndoItem &Item, QChar Key)
{
    // The selection collapses at the item's start and the caret goes where it stood before the key
    // is typed.
    m_owner.SetSelectionOffsets(Item.SelBefore, Item.SelBefore);
    m_owner.SetCaretDirect(Item.CaretBefore);
    m_owner.KeyPressWhileEditing(Key);
}

void TUndo::SelectFromBefore(const TUndoItem &Item)
{
    m_owner.SetCaretPt(Item.CaretBefore);
    m_owner.SetSelectionOffsets(Item.SelBefore, m_owner.SelCaret());
}

void TUndo::Undo(const TUndoItem &Item)
{
    switch (Item.Kind) {
    case ukCharTyped:
        TypeBefore(Item, QChar(7));
        SelectFromBefore(Item);
        break;
    case ukCharDeleted:
        TypeBefore(Item, KeyOf(Item.OldText));
        if (Item.NewText == QString(QChar(7)))
            SelectFromBefore(Item);
        break;
    case ukSelectionDeleted:
        // The deleted text is put back at the lower end of where the selection was.
        m_owner.SetSelectionOffsets(Item.SelMinAfter, Item.SelMinAfter);
        m_owner.SetCaretDirect(Item.CaretAfter);
        m_owner.SetSelection(Item.OldText);
        break;
    case ukTextInserted:
        m_owner.SetSelectionOffsets(Item.SelBefore, Item.SelAfter);
        m_owner.DeleteSelection();
        break;
    case ukRowsReplaced:
        // Undo swaps the NewRows.size() rows at FirstRow back to OldRows and redo does the
        // reverse, so the two lists need not be equally long; the caret goes to column 0 of
        // FirstRow.
        m_owner.ReplaceRowsRaw(Item.FirstRow, int(Item.NewRows.size()), Item.OldRows);
        m_owner.SetCaretPtInternal(QPoint(0, Item.FirstRow), true);
        break;
    }
}

void TUndo::Redo(const TUndoItem &Item)
{
    switch (Item.Kind) {
    case ukCharTyped:
        TypeBefore(Item, KeyOf(Item.NewText));
        break;
    case ukCharDeleted:
        TypeBefore(Item, QChar(7));
        break;
    case ukSelectionDeleted:
        // Restores the selection from its anchor to its caret before deleting it again.
        m_owner.SetSelectionOffsets(Item.AnchorBefore, Item.SelBefore);
        m_owner.DeleteSelection();
        break;
    case ukTextInserted:
        m_owner.SetCaretDirect(Item.CaretBefore);
        m_owner.SetSelectionOffsets(Item.SelBefore, Item.SelBefore);
        m_owner.SetSelection(Item.NewText);
        break;
    case ukRowsReplaced:
        m_owner.ReplaceRowsRaw(Item.FirstRow, int(Item.OldRows.size()), Item.NewRows);
        m_owner.SetCaretPtInternal(QPoint(0, Item.FirstRow), true);
        break;
    }
}
