#include "text/VeEditUndoList.h"

#include <gtest/gtest.h>

namespace undolist_test {

namespace {

void AddItem(TVeEditUndoList &list, TVeChangeReason reason = crInsert, const QString &text = u"x"_qs)
{
    list.AddChange(reason, BufferCoord(1, 1), BufferCoord(2, 1), text, smNormal);
}

std::vector<int> Numbers(const TVeEditUndoList &list)
{
    std::vector<int> out;
    for (int i = 0; i < list.ItemCount(); ++i)
        out.push_back(list.Item(i).ChangeNumber);
    return out;
}

// Undoes one whole step.
void UndoStep(TVeEditUndoList &list)
{
    const int number = list.PeekItem()->ChangeNumber;
    while (list.PeekItem() && list.PeekItem()->ChangeNumber == number)
        list.PopItem();
}

} // namespace

TEST(UndoList, NumberingBlocksAndGroupBreaks)
{
    TVeEditUndoList list;
    int added = 0;
    list.OnItemAdded = [&](TVeEditUndoList *) { ++added; };
    EXPECT_EQ(list.LastChangeReason(), crNothing);
    AddItem(list);
    list.BeginBlock();
    AddItem(list, crDelete);
    list.BeginBlock(); // nested: the same step
    AddItem(list, crInsert);
    list.EndBlock();
    AddItem(list, crPaste);
    list.EndBlock();
    AddItem(list);
    EXPECT_EQ(Numbers(list), (std::vector<int>{1, 2, 2, 2, 3}));
    EXPECT_EQ(added, 6); // each push, and the block once more when it closes
    list.AddGroupBreak();
    list.AddGroupBreak();
    EXPECT_EQ(list.ItemCount(), 6);
    EXPECT_EQ(list.LastChangeReason(), crGroupBreak);
    EXPECT_EQ(added, 6); // group breaks are not reported
    const auto item = list.PopItem();
    EXPECT_EQ(item->Reason, crGroupBreak);
    EXPECT_EQ(list.PeekItem()->Text, u"x"_qs);
    EXPECT_EQ(list.PeekItem()->EndPos, BufferCoord(2, 1));

    list.Lock();
    list.Lock();
    AddItem(list);
    list.Unlock();
    AddItem(list);
    EXPECT_EQ(list.ItemCount(), 5); // locked twice, unlocked once
    list.Unlock();
    list.Unlock(); // never below 0
    AddItem(list);
    EXPECT_EQ(list.ItemCount(), 6);

    TVeEditUndoList copy;
    copy.Assign(list);
    EXPECT_EQ(Numbers(copy), Numbers(list));
    EXPECT_EQ(copy.NextNumber(), list.NextNumber());
    list.Clear();
    EXPECT_EQ(copy.ItemCount(), 6);
    EXPECT_FALSE(list.CanUndo());
}

TEST(UndoList, LimitCountsWholeSteps)
{
    TVeEditUndoList list;
    list.SetMaxUndoActions(2);
    for (int i = 0; i < 3; ++i)
        AddItem(list);
    EXPECT_EQ(Numbers(list), (std::vector<int>{2, 3}));
    EXPECT_TRUE(list.ItemsDropped());

    list.Clear();
    EXPECT_FALSE(list.ItemsDropped());
    EXPECT_EQ(list.StepCount(), 0);
    // Steps of more items than the limit stay whole: the limit counts steps.
    for (int step = 0; step < 2; ++step) {
        list.BeginBlock();
        for (int i = 0; i < 3; ++i)
            AddItem(list);
        list.EndBlock();
    }
    EXPECT_EQ(Numbers(list), (std::vector<int>{4, 4, 4, 5, 5, 5}));
    EXPECT_EQ(list.StepCount(), 2);
    // A group break (a save, a caret move) is no step: it goes with the step below it.
    list.AddGroupBreak();
    EXPECT_EQ(list.StepCount(), 2);
    EXPECT_FALSE(list.ItemsDropped());
    AddItem(list);
    EXPECT_EQ(Numbers(list), (std::vector<int>{5, 5, 5, 6, 7}));
    AddItem(list); // step 5 goes with its group break, never a part of it
    EXPECT_EQ(Numbers(list), (std::vector<int>{7, 8}));
    EXPECT_TRUE(list.ItemsDropped());

    // Lowering the limit drops at once; an open block is never cut.
    list.SetMaxUndoActions(1);
    EXPECT_EQ(Numbers(list), (std::vector<int>{8}));
    list.BeginBlock();
    for (int i = 0; i < 4; ++i)
        AddItem(list);
    EXPECT_EQ(list.ItemCount(), 4); // the older step went, the open block stays
    list.EndBlock();
    EXPECT_EQ(Numbers(list), (std::vector<int>{9, 9, 9, 9}));
    list.SetMaxUndoActions(-5);
    EXPECT_EQ(list.MaxUndoActions(), 0);
    EXPECT_EQ(list.ItemCount(), 0);
    EXPECT_FALSE(list.CanUndo());
}

TEST(UndoList, GroupBreaksAloneAreNothingToUndo)
{
    TVeEditUndoList list;
    list.AddGroupBreak();
    EXPECT_EQ(list.ItemCount(), 1);
    EXPECT_FALSE(list.CanUndo());
    AddItem(list);
    EXPECT_TRUE(list.CanUndo());
    list.AddGroupBreak();
    list.PopItem();
    EXPECT_TRUE(list.CanUndo());
    list.PopItem();
    EXPECT_FALSE(list.CanUndo());
    // Inside a block a group break shares the block's number and its step.
    list.BeginBlock();
    list.AddGroupBreak();
    EXPECT_FALSE(list.CanUndo());
    AddItem(list);
    list.EndBlock();
    EXPECT_EQ(list.StepCount(), 1);
    list.PopItem();
    EXPECT_FALSE(list.CanUndo());
}

// With group undo one undo takes a run of items of one kind; the limit counts
// such a run as the one step it is.
TEST(UndoList, GroupUndoStepsAreCountedAsTheyAreUndone)
{
    TVeEditUndoList list;
    list.SetGroupUndo(true);
    list.SetMaxUndoActions(2);
    for (int i = 0; i < 5; ++i)
        AddItem(list); // five keys typed
    EXPECT_EQ(list.StepCount(), 1);
    AddItem(list, crDelete);
    EXPECT_EQ(list.StepCount(), 2);
    EXPECT_FALSE(list.ItemsDropped());
    list.AddGroupBreak();
    AddItem(list); // typing after a caret move is a step of its own
    EXPECT_EQ(Numbers(list), (std::vector<int>{6, 7, 8}));
    EXPECT_TRUE(list.JoinsStep(list.Item(0), 9, crDelete));
    EXPECT_FALSE(list.JoinsStep(list.Item(0), 9, crInsert));
    // Two indents in a row are two steps even with group undo.
    AddItem(list, crIndent);
    AddItem(list, crIndent);
    EXPECT_EQ(Numbers(list), (std::vector<int>{9, 10}));
    EXPECT_FALSE(list.JoinsStep(list.Item(0), 10, crIndent));
    // Turning group undo off counts every change number, and the copy keeps the count.
    for (int i = 0; i < 3; ++i)
        AddItem(list);
    EXPECT_EQ(list.StepCount(), 2);
    TVeEditUndoList copy;
    copy.Assign(list);
    EXPECT_EQ(copy.StepCount(), 2);
    list.SetGroupUndo(false);
    EXPECT_EQ(Numbers(list), (std::vector<int>{12, 13}));
}

TEST(UndoList, InitialStateTellsTheTruth)
{
    TVeEditUndoList list;
    EXPECT_TRUE(list.InitialState());
    list.SetInitialState(true);
    AddItem(list);
    EXPECT_FALSE(list.InitialState());
    list.PopItem();
    EXPECT_TRUE(list.InitialState()); // undone back to the marked state
    AddItem(list);
    AddItem(list);
    list.SetInitialState(true); // saved here
    AddItem(list);
    EXPECT_FALSE(list.InitialState());
    list.PopItem();
    EXPECT_TRUE(list.InitialState());
    list.SetInitialState(false);
    EXPECT_FALSE(list.InitialState());
    list.SetInitialState(true);
    AddItem(list);
    list.SetInitialState(false); // not at the marked state: the mark stays
    list.PopItem();
    EXPECT_TRUE(list.InitialState());

    // After items were dropped, undoing all that remains is not the unmodified state...
    TVeEditUndoList limited;
    limited.SetMaxUndoActions(2);
    limited.SetInitialState(true);
    for (int i = 0; i < 3; ++i)
        AddItem(limited);
    UndoStep(limited);
    UndoStep(limited);
    EXPECT_FALSE(limited.CanUndo());
    EXPECT_FALSE(limited.InitialState());
    // ...unless the marked state is exactly the one below the oldest item left.
    TVeEditUndoList marked;
    marked.SetMaxUndoActions(2);
    AddItem(marked);
    marked.SetInitialState(true);
    AddItem(marked);
    AddItem(marked);
    AddItem(marked); // drops the step that was marked: unreachable
    EXPECT_FALSE(marked.InitialState());
    TVeEditUndoList base;
    base.SetMaxUndoActions(2);
    AddItem(base);
    base.SetInitialState(true);
    AddItem(base);
    AddItem(base);
    AddItem(base); // drops steps 1 and 2
    UndoStep(base);
    UndoStep(base);
    EXPECT_FALSE(base.InitialState()); // below step 3 is step 2's state, not the marked one
    base.SetInitialState(true);
    EXPECT_TRUE(base.InitialState());

    // With the limit 0 nothing is kept, yet a change is a change.
    TVeEditUndoList none;
    int added = 0;
    none.OnItemAdded = [&](TVeEditUndoList *sender) {
        ++added;
        EXPECT_FALSE(sender->InitialState());
    };
    none.SetMaxUndoActions(0);
    none.SetInitialState(true);
    AddItem(none);
    EXPECT_EQ(none.ItemCount(), 0);
    EXPECT_FALSE(none.InitialState());
    none.BeginBlock();
    AddItem(none);
    AddItem(none);
    EXPECT_EQ(none.ItemCount(), 2); // kept while the block is open
    none.EndBlock();
    EXPECT_EQ(none.ItemCount(), 0);
    EXPECT_EQ(added, 4);
    none.SetInitialState(true); // saved
    EXPECT_TRUE(none.InitialState());

    // Clearing keeps what the state was.
    TVeEditUndoList cleared;
    AddItem(cleared);
    cleared.SetInitialState(true);
    cleared.Clear();
    EXPECT_TRUE(cleared.InitialState());
    AddItem(cleared);
    cleared.Clear();
    EXPECT_FALSE(cleared.InitialState());
}

} // namespace undolist_test
