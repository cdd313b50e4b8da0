#pragma once
// The stack of recorded changes that the editor keeps twice, for undo and for
// redo. Items that share a change number form one step; with group undo so do
// neighbours of one kind. The list bounds the number of steps it keeps (a step
// is kept or dropped whole, never cut) and remembers which state counts as
// unmodified.

#include "text/VeEditTypes.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <deque>
#include <memory>
#include <utility>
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

// A block indent or unindent of any number of lines as one record, the same
// for its undo and its redo: on each line the piece of leading blanks put in
// (an indent) or taken out (an unindent) at one column, and the blanks that
// trimming then cut from the line's end. A few bytes a line, not a copy of
// the lines.
struct TVeLineShift {
    int FirstLine = 1;
    int LineCount = 0;
    // Where each piece goes in or comes out.
    int Column = 1;
    // The step put the pieces in, else it took them out.
    bool Indents = true;
    // An indent's piece, the same on every line.
    QString Piece;
    // Lines of an indent shorter than Column, filled up to it with blanks
    // before the piece: the line (counted from FirstLine) and the blanks.
    std::vector<std::pair<int, int>> Fills;
    // An unindent's piece of each line: its blanks times two, plus one when a
    // tab follows them (0: the line was left as it was).
    std::vector<std::uint16_t> Taken;
    // Lines whose end blanks trimming cut after the change, in line order:
    // the line (counted from FirstLine) and how many; the blanks themselves
    // one after the other in CutText.
    std::vector<std::pair<int, int>> Cuts;
    QString CutText;
    // The caret and the selection before the step and after it.
    TBufferCoord CaretBefore, BeginBefore, EndBefore;
    TBufferCoord CaretAfter, BeginAfter, EndAfter;

    static std::uint16_t TakenCode(int blanks, bool tab) { return std::uint16_t((blanks << 1) | (tab ? 1 : 0)); }
    static int TakenLength(std::uint16_t code) { return (code >> 1) + (code & 1); }
};

class TVeEditUndoItem
{
public:
    TVeEditUndoItem() = default;
    TVeEditUndoItem(const TVeEditUndoItem &other) { *this = other; }
    TVeEditUndoItem &operator=(const TVeEditUndoItem &other)
    {
        if (this == &other)
            return *this;
        Reason = other.Reason;
        SelectionMode = other.SelectionMode;
        StartPos = other.StartPos;
        EndPos = other.EndPos;
        Text = other.Text;
        ChangeNumber = other.ChangeNumber;
        Shift = other.Shift ? std::make_unique<TVeLineShift>(*other.Shift) : nullptr;
        return *this;
    }
    void Assign(const TVeEditUndoItem &source) { *this = source; }

    TVeChangeReason Reason = crNothing;
    TVeSelectionMode SelectionMode = smNormal;
    TBufferCoord StartPos;
    TBufferCoord EndPos;
    QString Text;
    std::int32_t ChangeNumber = 0;
    // Of a block indent (crIndent) or unindent (crUnindent) of lines: the
    // whole step.
    std::unique_ptr<TVeLineShift> Shift;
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
    // Records a change made up beforehand (its change number given here)
    // unless the list is locked.
    void AddItem(std::unique_ptr<TVeEditUndoItem> item);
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
    // Whether a step is held: group breaks alone change nothing.
    bool CanUndo() const { return fStepCount > 0; }
    // The number of steps held (what one undo takes off each).
    int StepCount() const { return fStepCount; }
    int ItemCount() const { return int(fItems.size()); }
    const TVeEditUndoItem &Item(int index) const { return *fItems[std::size_t(index)]; }
    void Assign(const TVeEditUndoList &source);

    // The most steps kept; the oldest whole steps go beyond it.
    int MaxUndoActions() const { return fMaxUndoActions; }
    // Negative values become 0; a changed limit applies at once.
    void SetMaxUndoActions(int value);
    // Whether neighbouring items of one kind (other than indents) belong to
    // one step, as the editor's group undo replays them.
    bool GroupUndo() const { return fGroupUndo; }
    void SetGroupUndo(bool value);
    // Whether older, the item below a newer item of the given change number
    // and reason, belongs to the newer item's step. The replay and the limit
    // both draw the steps' borders with it.
    bool JoinsStep(const TVeEditUndoItem &older, std::int32_t newerNumber, TVeChangeReason newerReason) const;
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
    // Whether the item at index (not a group break) starts a step of its own.
    bool StartsStep(std::size_t index) const;
    void CountSteps();

    std::int32_t fBlockNumber = 0;
    int fBlockDepth = 0;
    bool fItemsDropped = false;
    std::deque<std::unique_ptr<TVeEditUndoItem>> fItems;
    // The steps among fItems: runs of joined items holding more than group breaks.
    int fStepCount = 0;
    bool fGroupUndo = false;
    int fLockCount = 0;
    int fMaxUndoActions = 1024;
    std::int32_t fNextNumber = 1;
    std::int32_t fInitialNumber = 0;
    bool fInRedo = false;
    // The change number of the state below the oldest item: 0 at first, the
    // number of the newest step dropped by the limit afterwards.
    std::int32_t fBaseNumber = 0;
};
