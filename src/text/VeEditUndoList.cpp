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
    EnsureMaxEntries();
    if (report && OnItemAdded)
        OnItemAdded(this);
}

std::unique_ptr<TVeEditUndoItem> TVeEditUndoList::PopItem()
{
    if (fItems.empty())
        return nullptr;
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
    fItemsDropped = false;
    fBaseNumber = 0;
    fInitialNumber = wasInitial ? 0 : -1;
}

void TVeEditUndoList::Assign(const TVeEditUndoList &source)
{
    if (&source == this)
        return;
    fItems.clear();
    fItems.reserve(source.fItems.size());
    for (const auto &item : source.fItems)
        fItems.push_back(std::make_unique<TVeEditUndoItem>(*item));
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

// Drops the oldest whole steps while the list is over its limit. A step inside
// an open block is never dropped; with a limit above 0 the newest step stays
// even when it alone is longer than the limit.
void TVeEditUndoList::EnsureMaxEntries()
{
    while (fItems.size() > std::size_t(fMaxUndoActions)) {
        // A step's items lie together: the oldest step is the newest too when
        // the last item carries its number. Both tests come before measuring
        // the step, so that a long step grows in linear time.
        const std::int32_t number = fItems.front()->ChangeNumber;
        if (fBlockDepth > 0 && number == fBlockNumber)
            break;
        if (fMaxUndoActions > 0 && fItems.back()->ChangeNumber == number)
            break;
        std::size_t step = 1;
        while (step < fItems.size() && fItems[step]->ChangeNumber == number)
            ++step;
        if (fMaxUndoActions > 0 && step == fItems.size())
            break;
        fItems.erase(fItems.begin(), fItems.begin() + std::ptrdiff_t(step));
        fBaseNumber = number;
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
