#pragma once
// The stack of recorded changes that the editor keeps twice, for undo and for
// redo. Items that share a change number form one step. The list bounds its
// length by whole steps and remembers which state counts as unmodified.

#include "text/VeEditTypes.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

enum TVeChangeReason : std::uint8_t {
    crInsert = 0,
    crPaste = 1,
    crDragDropInsert = 2,
    crDeleteAfterCaret = 3,
    crDelete = 4,
    crLineBreak = 5,
    crIndent = 6,
    crUnindent = 7,
    crSilentDelete = 8,
    crSilentDeleteAfterCaret = 9,
    crPasteBegin = 12,
    crPasteEnd = 13,
    crCaret = 18,
    crSelection = 19,
    crNothing = 20, // LastChangeReason of an empty list; never stored
    crGroupBreak = 21,
    crWhitespaceAdd = 23,
};

class TVeEditUndoItem
{
public:
    void Assign(const TVeEditUndoItem &source) { *this = source; }

    TVeChangeReason Reason = crNothing;
    TVeSelectionMode SelectionMode = smNormal;
    TBufferCoord StartPos;
    TBufferCoord EndPos;
    QString Text;
    std::int32_t ChangeNumber = 0;
};

class TVeEditUndoList
{
public:
    TVeEditUndoList() = default;
    TVeEditUndoList(const TVeEditUndoList &) = delete;
    TVeEditUndoList &operator=(const TVeEditUndoList &) = delete;

    // Records a change unless the list is locked.
    void AddChange(TVeChangeReason reason, const TBufferCoord &startPos, const TBufferCoord &endPos,
                   const QString &changeText, TVeSelectionMode selMode);
    // Appends, applies the limit, and reports the item unless it is a group break.
    void PushItem(std::unique_ptr<TVeEditUndoItem> item);
    // The newest item, taken off the list (null when empty).
    std::unique_ptr<TVeEditUndoItem> PopItem();
    TVeEditUndoItem *PeekItem() const;
    void BeginBlock();
    void EndBlock();
    void AddGroupBreak();
    TVeChangeReason LastChangeReason() const;
    void Lock();
    bool Locked() const { return fLockCount > 0; }
    void Unlock();
    void Clear();
    bool CanUndo() const { return !fItems.empty(); }
    int ItemCount() const { return int(fItems.size()); }
    const TVeEditUndoItem &Item(int index) const { return *fItems[std::size_t(index)]; }
    void Assign(const TVeEditUndoList &source);

    int MaxUndoActions() const { return fMaxUndoActions; }
    // Negative values become 0; a changed limit applies at once.
    void SetMaxUndoActions(int value);
    // Whether the list is at the state marked unmodified.
    bool InitialState() const;
    void SetInitialState(bool value);
    bool ItemsDropped() const { return fItemsDropped; }
    std::int32_t BlockNumber() const { return fBlockNumber; }
    void SetBlockNumber(std::int32_t value) { fBlockNumber = value; }
    int BlockDepth() const { return fBlockDepth; }
    bool InRedo() const { return fInRedo; }
    void SetInRedo(bool value) { fInRedo = value; }
    std::int32_t NextNumber() const { return fNextNumber; }
    std::int32_t InitialNumber() const { return fInitialNumber; }

    std::function<void(TVeEditUndoList *sender)> OnItemAdded;

private:
    void AdvanceNextNumber();
    void EnsureMaxEntries();

    std::int32_t fBlockNumber = 0;
    int fBlockDepth = 0;
    bool fItemsDropped = false;
    std::vector<std::unique_ptr<TVeEditUndoItem>> fItems;
    int fLockCount = 0;
    int fMaxUndoActions = 1024;
    std::int32_t fNextNumber = 1;
    std::int32_t fInitialNumber = 0;
    bool fInRedo = false;
    // The change number of the state below the oldest item: 0 at first, the
    // number of the newest step dropped by the limit afterwards.
    std::int32_t fBaseNumber = 0;
};
