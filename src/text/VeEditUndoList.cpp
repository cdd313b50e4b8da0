#include "text/VeEditUndoList.h"

#include <algorithm>
#include <climits>

void TVeEditUndoList::AdvanceNextNumber()
{
    fNextNumber = fNextNumber >= INT_MAX ? 1 : fNextNumber + 1;
    if (fNextNumber == 0)
        fNextNumber = 1;
}

void TVeEditUndoList::AddChange(TVeChangeReason reason, const TBufferCoord &startPos, const TBufferCoord &endPos,
                                const QString &changeText, TVeSelectionMode selMode)
{
    if (fLockCount > 0)
        return;
    auto item = std::make_unique<TVeEditUndoItem>();
    item->Reason = reason;
    item->SelectionMode = selMode;
    item->StartPos = startPos;
    item->EndPos = endPos;
    item->Text = changeText;
    AddItem(std::move(item));
}

void TVeEditUndoList::AddItem(std::unique_ptr<TVeEditUndoItem> item)
{
    if (fLockCount > 0)
        return;
    if (fBlockNumber != 0) {
        item->ChangeNumber = fBlockNumber;
    } else {
        item->ChangeNumber = fNextNumber;
        if (fBlockDepth == 0)
            AdvanceNextNumber();
    }
    PushItem(std::move(item));
}

void TVeEditUndoList::PushItem(std::unique_ptr<TVeEditUndoItem> item)
{
    const bool report = item->Reason != crGroupBreak;
    fItems.push_back(std::move(item));
    if (StartsStep(fItems.size() - 1))
        ++fStepCount;
    EnsureMaxEntries();
    if (report && OnItemAdded)
        OnItemAdded(this);
}

std::unique_ptr<TVeEditUndoItem> TVeEditUndoList::PopItem()
{
    if (fItems.empty())
        return nullptr;
    if (StartsStep(fItems.size() - 1))
        --fStepCount;
    std::unique_ptr<TVeEditUndoItem> item = std::move(fItems.back());
    fItems.pop_back();
    return item;
}

TVeEditUndoItem *TVeEditUndoList::PeekItem() const { return fItems.empty() ? nullptr : fItems.back().get(); }

void TVeEditUndoList::BeginBlock()
{
    ++fBlockDepth;
    fBlockNumber = fNextNumber;
}

void TVeEditUndoList::EndBlock()
{
    if (fBlockDepth <= 0)
        return;
    if (--fBlockDepth > 0)
        return;
    const std::int32_t block = fBlockNumber;
    fBlockNumber = 0;
    AdvanceNextNumber();
    const bool report = !fItems.empty() && fItems.back()->ChangeNumber == block;
    // The block may now be dropped by the limit, but it was added all the same.
    EnsureMaxEntries();
    if (report && OnItemAdded)
        OnItemAdded(this);
}

void TVeEditUndoList::AddGroupBreak()
{
    if (LastChangeReason() != crGroupBreak)
        AddChange(crGroupBreak, TBufferCoord{}, TBufferCoord{}, QString(), smNormal);
}

TVeChangeReason TVeEditUndoList::LastChangeReason() const
{
    return fItems.empty() ? crNothing : fItems.back()->Reason;
}

void TVeEditUndoList::Lock() { ++fLockCount; }

void TVeEditUndoList::Unlock()
{
    if (fLockCount > 0)
        --fLockCount;
}

void TVeEditUndoList::Clear()
{
    // An empty list is at the unmodified state only when the cleared one was.
    const bool wasInitial = InitialState();
    fItems.clear();
    fStepCount = 0;
    fItemsDropped = false;
    fBaseNumber = 0;
    fInitialNumber = wasInitial ? 0 : -1;
}

void TVeEditUndoList::Assign(const TVeEditUndoList &source)
{
    if (&source == this)
        return;
    fItems.clear();
    for (const auto &item : source.fItems)
        fItems.push_back(std::make_unique<TVeEditUndoItem>(*item));
    fStepCount = source.fStepCount;
    fGroupUndo = source.fGroupUndo;
    fBlockNumber = source.fBlockNumber;
    fBlockDepth = source.fBlockDepth;
    fItemsDropped = source.fItemsDropped;
    fLockCount = source.fLockCount;
    fMaxUndoActions = source.fMaxUndoActions;
    fNextNumber = source.fNextNumber;
    fInitialNumber = source.fInitialNumber;
    fInRedo = source.fInRedo;
    fBaseNumber = source.fBaseNumber;
}

void TVeEditUndoList::SetMaxUndoActions(int value)
{
    value = std::max(0, value);
    if (value == fMaxUndoActions)
        return;
    fMaxUndoActions = value;
    EnsureMaxEntries();
}

void TVeEditUndoList::SetGroupUndo(bool value)
{
    if (value == fGroupUndo)
        return;
    fGroupUndo = value;
    CountSteps();
    EnsureMaxEntries();
}

bool TVeEditUndoList::JoinsStep(const TVeEditUndoItem &older, std::int32_t newerNumber,
                                TVeChangeReason newerReason) const
{
    if (older.ChangeNumber == newerNumber)
        return true;
    // Two indents in a row stay two steps: each is a command of its own.
    return fGroupUndo && older.Reason == newerReason && newerReason != crIndent && newerReason != crUnindent;
}

// A step is a run of items that join their neighbours; a run of group breaks
// alone is no step (a group break is taken off with the step below it). The
// walk back ends at the first item that does not join, which is the item
// just below for nearly every item.
bool TVeEditUndoList::StartsStep(std::size_t index) const
{
    if (fItems[index]->Reason == crGroupBreak)
        return false;
    for (std::size_t i = index; i > 0; --i) {
        const TVeEditUndoItem &newer = *fItems[i];
        const TVeEditUndoItem &older = *fItems[i - 1];
        if (!JoinsStep(older, newer.ChangeNumber, newer.Reason))
            return true;
        if (older.Reason != crGroupBreak)
            return false;
    }
    return true;
}

void TVeEditUndoList::CountSteps()
{
    fStepCount = 0;
    for (std::size_t i = 0; i < fItems.size(); ++i)
        if (StartsStep(i))
            ++fStepCount;
}

// Drops the oldest whole steps while the list holds more steps than the limit,
// together with the group breaks around them. A step is never cut: undoing
// half of one (half a Replace All) would leave a text that never was. The open
// block's step stays while the block is open, even with the limit 0.
void TVeEditUndoList::EnsureMaxEntries()
{
    while (fStepCount > fMaxUndoActions) {
        if (fStepCount == 1 && fBlockDepth > 0 && fItems.back()->ChangeNumber == fBlockNumber)
            break;
        // Everything below the run that holds the second step goes.
        std::size_t cut = fItems.size();
        bool first = true;
        for (std::size_t i = 0; i < fItems.size(); ++i) {
            if (!StartsStep(i))
                continue;
            if (first) {
                first = false;
                continue;
            }
            cut = i;
            while (cut > 0 && JoinsStep(*fItems[cut - 1], fItems[cut]->ChangeNumber, fItems[cut]->Reason))
                --cut;
            break;
        }
        fBaseNumber = fItems[cut - 1]->ChangeNumber;
        fItems.erase(fItems.begin(), fItems.begin() + std::ptrdiff_t(cut));
        --fStepCount;
        fItemsDropped = true;
    }
}

bool TVeEditUndoList::InitialState() const
{
    if (fItems.empty())
        return fInitialNumber == fBaseNumber;
    return fItems.back()->ChangeNumber == fInitialNumber;
}

void TVeEditUndoList::SetInitialState(bool value)
{
    if (value)
        fInitialNumber = fItems.empty() ? fBaseNumber : fItems.back()->ChangeNumber;
    else if (InitialState())
        fInitialNumber = -1;
}
